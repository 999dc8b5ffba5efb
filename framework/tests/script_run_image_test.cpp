/*
 * Drives the text commands of scripts against a small image database: one entry point creates or
 * edits images and reports 1 or 0, the other answers queries as a script assignment to
 * g_sJResult0. Fields are parted by "=|=" and image ids by colons. Each test starts from the same
 * five images, and new images take the next ids, so the order of additions decides the ids used
 * later. Images with an owner are read and set through a function registered under the owner's
 * prefix, which a recording hook stands in for here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "JDatabase.h"
#include "JGeometry.h"
#include "JImage.h"
#include "JStyle.h"
#include "RunJImage.h"
#include "STDGlobeInfo.h"

namespace {

// What the owner hook of entity images saw.
struct HookLog {
  int calls = 0;
  CString operation;
  CStringArray params;
  // Result the hook hands back; when empty, it sets no result at all.
  CString answer;
};
// Global because the function table takes a plain function pointer, which cannot carry a fixture.
// SetUp resets it for each test.
HookLog g_hook;

// Records the call from the shared call state: the image as its object, the command in the image's
// m_sOperation and two parameters. The count adds up, while the other fields hold just the latest
// call.
void EntityOperation() {
  CSTDGlobeInfo* info = STDGlobeInfo();
  JImage* img = static_cast<JImage*>(info->GetObjectW());
  g_hook.calls++;
  g_hook.operation = img ? img->m_sOperation : CString();
  g_hook.params.RemoveAll();
  for (int i = 0; i < 2; i++) g_hook.params.Add(info->GetParameter(i));
  if (!g_hook.answer.IsEmpty()) info->SetResult(g_hook.answer);
}

// Builds the expected assignment without escaping, so it suits values free of quotes, backslashes
// and control characters.
CString Answer(const wchar_t* collected) {
  return CString(L"g_sJResult0 = \"") + collected + L"\";";
}

class RunImageTest : public ::testing::Test {
 protected:
  JDatabase db;
  void SetUp() override {
    g_hook.calls = 0;
    g_hook.operation.Empty();
    g_hook.params.RemoveAll();
    g_hook.answer.Empty();
    // ids 1..5
    Add(L"LINE=|=10=|=0,0,0=|=11=|=10,0,0=|=8=|=A=|=62=|=2");
    Add(L"CIRCLE=|=10=|=5,5,0=|=40=|=2=|=62=|=3");
    Add(L"LINE=|=10=|=1,1,0=|=11=|=3,2,0=|=8=|=B=|=62=|=1");
    Add(L"TEXT=|=10=|=5,5,0=|=1=|=abc=|=40=|=3.5");
    Add(L"CIRCLE=|=10=|=0,0,0=|=40=|=1=|=62=|=7");
    // m_nCurId is the last id given out. The tests address images by number, so a failed addition
    // must stop them here.
    ASSERT_EQ(5, db.m_nCurId);
    // The registered name is the owner prefix "AcDb" followed by "EntityOperation"; a hook under
    // another prefix would not be found for these images.
    STDGlobeInfo()->AddFunction(L"AcDbEntityOperation", &EntityOperation, 0);
  }
  void TearDown() override { STDGlobeInfo()->DelFunction(L"AcDbEntityOperation", 0); }
  void Add(const wchar_t* line) { ASSERT_EQ(1, CRunJImage::OutPutToImage(&db, line)) << line; }
  JImage* Img(int id) { return db.m_aImage.OpenId(id); }
  // Null when the image is missing or is not a line, so use it just for ids known to be lines.
  JLine* Line(int id) { return dynamic_cast<JLine*>(Img(id)); }
  CString Query(const wchar_t* line) { return CRunJImage::OutPutFromImage(&db, line); }
};

// A key may be given as its number or as a word in any case. An id without an image is skipped,
// and the command still reports 1.
TEST_F(RunImageTest, SetLayerOnListedImagesWithKeyInAnyCase) {
  EXPECT_EQ(1, CRunJImage::OutPutToImage(&db, L"SETENT=|=3:5=|=8=|=WALL"));
  EXPECT_EQ(CString(L"WALL"), Img(3)->m_sLayer);
  EXPECT_EQ(CString(L"WALL"), Img(5)->m_sLayer);
  EXPECT_EQ(CString(L"A"), Img(1)->m_sLayer);
  EXPECT_EQ(1, CRunJImage::OutPutToImage(&db, L"SETENT=|=1:99=|=layer=|=DOOR"));  // 99 is skipped
  EXPECT_EQ(CString(L"DOOR"), Img(1)->m_sLayer);
  EXPECT_EQ(1, CRunJImage::OutPutToImage(&db, L"SETENT=|=2=|=color=|=5"));
  EXPECT_EQ(5, Img(2)->m_nColor);
}

// Setting reports 1 even when the key does not apply to that kind of image, so each case reads the
// value back. The cases share one database and their edits add up; their order matters if a key is
// used twice.
TEST_F(RunImageTest, SetEntKeysByKind) {
  struct Case {
    int id;
    const wchar_t* key;
    const wchar_t* value;
    const wchar_t* readKey;
    const wchar_t* want;  // what GETENT answers afterwards
  } cases[] = {
      {1, L"11", L"20,5,0", L"11", L"20,5,0"},
      {1, L"48", L"2.5", L"48", L"2.5"},
      {1, L"6", L"DASHED", L"6", L"DASHED"},
      {2, L"40", L"4", L"40", L"4"},
      {4, L"50", L"0.5", L"50", L"0.5"},
      {4, L"1", L"changed", L"KIND", L"TEXT"},  // the text is not reached
      {4, L"1", L"changed", L"1", L""},
      {1, L"40", L"9", L"40", L""},            // no radius on a line
      {1, L"0", L"CIRCLE", L"0", L"LINE"},     // the kind is read only
      {1, L"60", L"1", L"60", L"1"},
  };
  for (const Case& c : cases) {
    CString set;
    set.Format(L"SETENT=|=%d=|=%s=|=%s", c.id, c.key, c.value);
    EXPECT_EQ(1, CRunJImage::OutPutToImage(&db, set)) << (LPCWSTR)set;
    CString get;
    get.Format(L"GETENT=|=%d=|=%s", c.id, c.readKey);
    EXPECT_EQ(Answer(c.want), Query(get)) << (LPCWSTR)set;
  }
  // The query answers empty for key 1 either way, so the text itself is checked to prove it was
  // not changed.
  EXPECT_EQ(CString(L"abc"), dynamic_cast<JText*>(Img(4))->m_sText);
}

// Values come back in the order the ids are listed: 2:99:1 gives CIRCLE then LINE, with nothing in
// the place of the missing 99. A malformed query still yields an assignment of empty text. The
// command word is case-sensitive although the keys are not, and surrounding blanks and line ends
// are dropped.
TEST_F(RunImageTest, QueriesCollectValuesJoinedBySeparator) {
  struct Case {
    const wchar_t* line;
    const wchar_t* want;
  } cases[] = {
      {L"GETENT=|=3:5=|=62", L"1=|=7"},
      {L"GETENT=|=3:5=|=COLOR", L"1=|=7"},
      {L"GETENT=|=1:3=|=LAYER", L"A=|=B"},
      {L"GETENT=|=1=|=kind", L"LINE"},
      {L"GETENT=|=2:99:1=|=KIND", L"CIRCLE=|=LINE"},
      {L"GETENT=|=2=|=40", L"2"},
      {L"GETENT=|=2=|=99", L""},
      {L"GETENT=|=1=|=POINT", L"0,0,0;10,0,0"},
      {L"GETENT=|=2=|=POINT", L"5,5,0"},
      {L"GETENT=|=-1=|=62", L""},
      {L"GETENT=|=3=|=", L""},
      {L"GETENT=|=3", L""},
      {L"GETENT=|=3=|=62=|=x", L""},
      {L"getent=|=3=|=62", L""},
      {L"GETENT=|=98:99=|=62", L""},
      {L"  GETENT=|=3=|=62\r\n", L"1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Answer(c.want), Query(c.line)) << c.line;
  // Spelled out in full so that the exact form is checked apart from the Answer helper.
  EXPECT_EQ(CString(L"g_sJResult0 = \"\";"), Query(L"GETENT=|=-1=|=62"));
}

TEST_F(RunImageTest, RectAnswerIsTheImageExtent) {
  EXPECT_EQ(Answer(Img(2)->GetRect().GetDataToString()), Query(L"GETENT=|=2=|=RECT"));
}

// Trimming takes any run of "=" and "|" off the end, not one whole separator. For 1:3 the values
// join to "X==|=WALL|=", and the final "|=", which belongs to the layer name, goes too. Reversed,
// the same characters sit in the middle and stay, while X loses its "=".
TEST_F(RunImageTest, TrailingSeparatorCharactersOfTheLastValueGo) {
  Img(1)->m_sLayer = L"X=";
  Img(3)->m_sLayer = L"WALL|=";
  EXPECT_EQ(Answer(L"X==|=WALL"), Query(L"GETENT=|=1:3=|=LAYER"));
  EXPECT_EQ(Answer(L"WALL|==|=X"), Query(L"GETENT=|=3:1=|=LAYER"));  // only the end is trimmed
}

// A quote inside a value must not end the literal, or the rest of the value would run as script.
// The second layer name therefore stays text within the quotes.
TEST_F(RunImageTest, AnswerValuesAreEscapedForTheLiteral) {
  Img(1)->m_sLayer = L"a\"b\\c\nd";
  EXPECT_EQ(CString(L"g_sJResult0 = \"a\\\"b\\\\c\\nd\";"), Query(L"GETENT=|=1=|=8"));
  Img(1)->m_sLayer = L"\"; system(\"x\"); //";
  const CString stmt = Query(L"GETENT=|=1=|=8");
  EXPECT_EQ(CString(L"g_sJResult0 = \"\\\"; system(\\\"x\\\"); //\";"), stmt);
  // Control characters become three octal digits. A shorter form would absorb the digit that
  // follows: "\1" before "1" would read as a different character. The C++ literals are split for a
  // similar reason.
  EXPECT_EQ(CString(L"\\001" L"1"), CRunJImage::EscapeLiteral(CString(L"\x01") + L"1"));
}

TEST_F(RunImageTest, ScaleByOneFactorOrAPointOfFactors) {
  EXPECT_EQ(1, CRunJImage::OutPutToImage(&db, L"SCALEENT=|=3=|=0,0,0=|=2"));
  EXPECT_TRUE(Line(3)->m_ptStart.isEqualTo(JPoint3d(2, 2, 0)));
  EXPECT_TRUE(Line(3)->m_ptEnd.isEqualTo(JPoint3d(6, 4, 0)));
  EXPECT_EQ(CString(L"SCALEENT=|=3=|=0,0,0=|=2"), Img(3)->m_sOperation);
  // 0 in a factor becomes 1
  EXPECT_EQ(1, CRunJImage::OutPutToImage(&db, L"SCALEENT=|=3=|=0,0,0=|=2,0,1"));
  EXPECT_TRUE(Line(3)->m_ptStart.isEqualTo(JPoint3d(4, 2, 0)));
  EXPECT_TRUE(Line(3)->m_ptEnd.isEqualTo(JPoint3d(12, 4, 0)));
  // a zero single factor scales by 1
  EXPECT_EQ(1, CRunJImage::OutPutToImage(&db, L"SCALEENT=|=3=|=0,0,0=|=0"));
  EXPECT_TRUE(Line(3)->m_ptEnd.isEqualTo(JPoint3d(12, 4, 0)));
}

// The mirrored line is a new image with the next id, and the last field decides whether the
// original is hidden. Across the y axis, 1,1 becomes -1,1 and 3,2 becomes -3,2.
TEST_F(RunImageTest, MirrorKeepsOrHidesTheOriginal) {
  EXPECT_EQ(1, CRunJImage::OutPutToImage(&db, L"MIRRORENT=|=3=|=0,0,0=|=0,10,0=|=1"));
  ASSERT_EQ(6, db.m_nCurId);
  EXPECT_EQ(1, Img(3)->m_nHide);
  EXPECT_EQ(0, Img(6)->m_nHide);
  EXPECT_TRUE(Line(6)->m_ptStart.isEqualTo(JPoint3d(-1, 1, 0)));
  EXPECT_TRUE(Line(6)->m_ptEnd.isEqualTo(JPoint3d(-3, 2, 0)));
  EXPECT_TRUE(Line(3)->m_ptStart.isEqualTo(JPoint3d(1, 1, 0)));  // the original did not move
  EXPECT_EQ(1, CRunJImage::OutPutToImage(&db, L"MIRRORENT=|=1=|=0,0,0=|=10,0,0=|=0"));
  ASSERT_EQ(7, db.m_nCurId);
  EXPECT_EQ(0, Img(1)->m_nHide);
  EXPECT_EQ(0, Img(7)->m_nHide);
}

TEST_F(RunImageTest, CopyAddsMovedClonesAndMoveMovesInPlace) {
  const wchar_t* copy = L"COPYENT=|=1:99:3=|=0,0,0=|=5,1,0";
  EXPECT_EQ(1, CRunJImage::OutPutToImage(&db, copy));
  ASSERT_EQ(7, db.m_nCurId);
  EXPECT_TRUE(Line(6)->m_ptStart.isEqualTo(JPoint3d(5, 1, 0)));
  EXPECT_TRUE(Line(7)->m_ptEnd.isEqualTo(JPoint3d(8, 3, 0)));
  EXPECT_EQ(CString(copy), Img(6)->m_sOperation);
  EXPECT_EQ(CString(), Img(1)->m_sOperation);
  EXPECT_TRUE(Line(1)->m_ptStart.isEqualTo(JPoint3d(0, 0, 0)));

  EXPECT_EQ(1, CRunJImage::OutPutToImage(&db, L"MOVEENT=|=1=|=0,0,0=|=0,2,0"));
  EXPECT_EQ(7, db.m_nCurId);
  EXPECT_TRUE(Line(1)->m_ptEnd.isEqualTo(JPoint3d(10, 2, 0)));
}

// The angle is in radians, a quarter turn that takes 10,0 to 0,10; the tolerance absorbs the
// rounding of the cosine. DELENT just sets the hide flag, so field 0 brings the image back.
TEST_F(RunImageTest, RotateAndDelete) {
  EXPECT_EQ(1, CRunJImage::OutPutToImage(&db, L"ROTATEENT=|=1=|=0,0,0=|=1.5707963267948966"));
  EXPECT_TRUE(Line(1)->m_ptEnd.isEqualTo(JPoint3d(0, 10, 0), 1e-9));
  EXPECT_EQ(1, CRunJImage::OutPutToImage(&db, L"DELENT=|=2:4=|=1"));
  EXPECT_EQ(1, Img(2)->m_nHide);
  EXPECT_EQ(1, Img(4)->m_nHide);
  EXPECT_EQ(1, CRunJImage::OutPutToImage(&db, L"DELENT=|=2=|=0"));
  EXPECT_EQ(0, Img(2)->m_nHide);
}

TEST_F(RunImageTest, DimensionScaleIsAppended) {
  EXPECT_EQ(1, CRunJImage::OutPutToImage(&db, L"dimTextScale=|=1:100=|=STD=|=100=|=2.5=|=0.5"));
  ASSERT_EQ(1, db.m_aDimScale.GetSize());
  const JDimScale& s = db.m_aDimScale[0];
  EXPECT_EQ(CString(L"1:100"), s.m_sSymbol);
  EXPECT_EQ(CString(L"STD"), s.m_sDimStyle);
  EXPECT_DOUBLE_EQ(100, s.m_dF1);
  EXPECT_DOUBLE_EQ(2.5, s.m_dF2);
  EXPECT_DOUBLE_EQ(0.5, s.m_dF3);
}

// The field count must match exactly, and command words are case-sensitive, which is why setent
// and DIMTEXTSCALE fail. Image 3, the target in most of these lines, is compared with a snapshot,
// and the counts show that nothing was added. A null database is refused with 0.
TEST_F(RunImageTest, UnknownWordsAndWrongFieldCountsChangeNothing) {
  const wchar_t* lines[] = {
      L"setent=|=3=|=8=|=WALL",
      L"SETENT=|=3=|=8",
      L"SETENT=|=3=|=8=|=WALL=|=x",
      L"MOVEENT=|=3=|=0,0,0",
      L"COPYENT=|=3=|=0,0,0=|=1,0,0=|=x",
      L"MIRRORENT=|=3=|=0,0,0=|=0,1,0",
      L"ROTATEENT=|=3=|=0,0,0",
      L"SCALEENT=|=3=|=0,0,0",
      L"DELENT=|=3",
      L"dimTextScale=|=a=|=b=|=1=|=2",
      L"DIMTEXTSCALE=|=a=|=b=|=1=|=2=|=3",
      L"NOSUCH=|=3",
      L"",
      L"   ",
  };
  const CString before = Img(3)->GetImageString();
  for (const wchar_t* line : lines) EXPECT_EQ(0, CRunJImage::OutPutToImage(&db, line)) << line;
  EXPECT_EQ(before, Img(3)->GetImageString());
  EXPECT_EQ(5, db.m_nCurId);
  EXPECT_EQ(0, db.m_aDimScale.GetSize());
  EXPECT_EQ(0, CRunJImage::OutPutToImage(nullptr, L"LINE=|=10=|=0,0,0"));
}

// Definitions take ids 6 to 11 and the blocks 12 to 15. A block without a name searches the
// definitions from the newest back for the same field 71, each match replacing the last, until one
// with field 70 set to 1 ends the search. For 7 that is C, then B, and A is not reached; for 9 it
// is E, then D.
TEST_F(RunImageTest, UnnamedBlockTakesTheNameOfItsDefinition) {
  Add(L"DEFBLOCK=|=70=|=0=|=2=|=A=|=71=|=7");
  Add(L"DEFBLOCK=|=70=|=1=|=2=|=B=|=71=|=7");
  Add(L"DEFBLOCK=|=70=|=0=|=2=|=C=|=71=|=7");
  Add(L"DEFBLOCK=|=70=|=0=|=2=|=X=|=71=|=8");
  Add(L"DEFBLOCK=|=70=|=0=|=2=|=D=|=71=|=9");
  Add(L"DEFBLOCK=|=70=|=0=|=2=|=E=|=71=|=9");
  Add(L"BLOCK=|=10=|=0,0,0=|=71=|=7");  // C, then B redefines: the search stops
  Add(L"BLOCK=|=10=|=0,0,0=|=71=|=9");  // E, then the earlier D replaces it
  Add(L"BLOCK=|=10=|=0,0,0=|=71=|=5");  // no definition
  Add(L"BLOCK=|=2=|=OWN=|=71=|=7");     // a named block keeps its name
  EXPECT_EQ(CString(L"B"), dynamic_cast<JBlock*>(Img(12))->m_sName);
  EXPECT_EQ(CString(L"D"), dynamic_cast<JBlock*>(Img(13))->m_sName);
  EXPECT_EQ(CString(L""), dynamic_cast<JBlock*>(Img(14))->m_sName);
  EXPECT_EQ(CString(L"OWN"), dynamic_cast<JBlock*>(Img(15))->m_sName);
}

// Word keys reach the hook as numbers, COLOR as 62 and layer as 8, while a number such as 370
// passes through. Queries by word use their own operations, such as GETKIND; numeric ones share
// GETDXF.
TEST_F(RunImageTest, EntityImagesGoThroughTheirOwnersHook) {
  Add(L"IMAGE=|=2=|=door");  // id 6, owner prefix AcDb
  ASSERT_EQ(CString(L"AcDb"), Img(6)->m_sOwner);

  EXPECT_EQ(1, CRunJImage::OutPutToImage(&db, L"SETENT=|=6=|=COLOR=|=3"));
  EXPECT_EQ(1, g_hook.calls);
  EXPECT_EQ(CString(L"SETDXF"), g_hook.operation);
  EXPECT_EQ(CString(L"62"), g_hook.params[0]);
  EXPECT_EQ(CString(L"3"), g_hook.params[1]);
  CRunJImage::OutPutToImage(&db, L"SETENT=|=6=|=layer=|=WALL");
  EXPECT_EQ(CString(L"8"), g_hook.params[0]);
  EXPECT_EQ(CString(L"WALL"), g_hook.params[1]);
  CRunJImage::OutPutToImage(&db, L"SETENT=|=6=|=370=|=25");
  EXPECT_EQ(CString(L"370"), g_hook.params[0]);

  g_hook.answer = L"ARC";
  // Hooked and plain images mix in one query: image 6 answers through the hook, image 1 from its
  // own data.
  EXPECT_EQ(Answer(L"ARC=|=LINE"), Query(L"GETENT=|=6:1=|=KIND"));
  EXPECT_EQ(CString(L"GETKIND"), g_hook.operation);
  g_hook.answer = L"0,0,10,10";
  EXPECT_EQ(Answer(L"0,0,10,10"), Query(L"GETENT=|=6=|=RECT"));
  EXPECT_EQ(CString(L"GETRECT"), g_hook.operation);
  Query(L"GETENT=|=6=|=POINT");
  EXPECT_EQ(CString(L"GETPOINT"), g_hook.operation);
  Query(L"GETENT=|=6=|=62");
  EXPECT_EQ(CString(L"GETDXF"), g_hook.operation);
  EXPECT_EQ(CString(L"62"), g_hook.params[0]);
  // A hook that answers nothing gives an empty value, not an earlier answer.
  g_hook.answer.Empty();
  // The last answer was a rectangle, which would show up here if the result were not cleared
  // before the call. The empty first value still keeps its separator, so positions match the
  // listed ids.
  EXPECT_EQ(Answer(L"=|=1"), Query(L"GETENT=|=6:3=|=COLOR"));
  EXPECT_EQ(CString(L"GETCOLOR"), g_hook.operation);

  // An entity image is transformed by the library and told the command.
  CRunJImage::OutPutToImage(&db, L"MOVEENT=|=6=|=0,0,0=|=1,0,0");
  EXPECT_EQ(CString(L"MOVEENT=|=6=|=0,0,0=|=1,0,0"), Img(6)->m_sOperation);
}

// An empty field 100 leaves the image without an owner. Setting still reports 1 and reading gives
// an empty value, in both cases without calling the hook registered for AcDb.
TEST_F(RunImageTest, EntityImageWithoutOwnerHasNoHook) {
  Add(L"IMAGE=|=2=|=door=|=100=|=");
  ASSERT_EQ(CString(), Img(6)->m_sOwner);
  EXPECT_EQ(1, CRunJImage::OutPutToImage(&db, L"SETENT=|=6=|=COLOR=|=3"));
  EXPECT_EQ(Answer(L"=|=1"), Query(L"GETENT=|=6:3=|=COLOR"));
  EXPECT_EQ(0, g_hook.calls);
}

}  // namespace

namespace {

// What POINT answers depends on the kind: the insertion point of a text, the vertices of a
// polyline, the three defining points of a dimension, and nothing for a block. The added images
// take ids 6 to 9.
TEST_F(RunImageTest, PointQueryByKind) {
  Add(L"ARC=|=10=|=0,0,0=|=40=|=5=|=50=|=0=|=51=|=1.5707963267948966");                 // 6
  Add(L"POLYLINE=|=10=|=0,0,0;10,0,0;10,5,0");                                           // 7
  Add(L"DIM=|=70=|=0=|=12=|=0,0,0=|=13=|=100,0,0=|=10=|=50,10,0");                       // 8
  Add(L"BLOCK=|=2=|=B=|=10=|=20,0,0");                                                   // 9
  struct Case {
    const wchar_t* line;
    const wchar_t* want;
  } cases[] = {
      {L"GETENT=|=4=|=POINT", L"5,5,0"},
      {L"GETENT=|=7=|=POINT", L"0,0,0;10,0,0;10,5,0"},
      {L"GETENT=|=8=|=POINT", L"0,0,0;100,0,0;50,10,0"},
      {L"GETENT=|=9=|=POINT", L""},
      {L"GETENT=|=6=|=40", L"5"},
      {L"GETENT=|=6=|=51", L"1.570796"},  // six decimals
      {L"GETENT=|=7=|=14", L"0"},
      {L"GETENT=|=9=|=10", L""},  // not a key of the protocol for blocks
      {L"GETENT=|=9=|=8", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(Answer(c.want), Query(c.line)) << c.line;
  // The arc answers its centre, start and end points.
  const CString arc = Query(L"GETENT=|=6=|=POINT");
  // With radius 5 and start angle 0, the start point is 5,0,0. A find result of 0 compares the
  // beginning alone and leaves the end point's exact digits open.
  EXPECT_EQ(0, arc.Find(L"g_sJResult0 = \"0,0,0;5,0,0;")) << (LPCWSTR)arc;
}

}  // namespace
