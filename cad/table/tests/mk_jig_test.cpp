// The table jig and the placing, redraw and image commands, answered from
// typed input against an editor that stands in for the table editor.
#include "mk_support.h"

#include <map>

#include "AcEntOpr.h"
#include "AcOpr.h"
#include "JigTable.h"
#include "MKCommands.h"
#include "acedads.h"
#include "dbgroup.h"
#include "dbents.h"

namespace mk_jig_test {

using namespace mk;

// What the commands ask of the editor, answered from its members.
struct FakeEditor : CMKEditors {
  CTableParam table;
  CLinkExcelInfo link;
  // What EditorComplete answers. With 0 and a partly picked table, MK_TABLE_EDIT writes the texts
  // onto the old grid; with 1 it drags a new table.
  int complete = 1;
  // Serves both as the answer of HasEditor and as the result of EditorTable and EditorLink, so
  // setting it to 0 makes the three agree that no editor is there.
  int open = 1;
  int minimised = 0, restored = 0;
  std::vector<ImageSetup> images;
  CArray<sCellText, const sCellText&> selected;
  int HasEditor() override { return open; }
  void OpenEditor() override {}
  int MayReplaceTable() override { return 1; }
  void NewTable() override {}
  void ShowPicked(CTableParam&, CLinkExcelInfo&, int) override {}
  void MinimiseEditor() override { minimised++; }
  void ImportExcel() override {}
  int EditorTable(CTableParam& t) override {
    // The caller's table is overwritten even when open is 0; the result alone tells whether it
    // counts.
    t = table;
    return open;
  }
  int EditorLink(CLinkExcelInfo& l) override {
    l = link;
    return open;
  }
  int EditorComplete() override { return complete; }
  void RestoreEditor() override { restored++; }
  void SetCellImage(const ImageSetup& image) override { images.push_back(image); }
  int SelectedCells(CArray<sCellText, const sCellText&>& cells) override {
    // Copy replaces what the caller's array held, so the size returned is that of the selection.
    cells.Copy(selected);
    return (int)cells.GetSize();
  }
  void OpenRegistered(CTableParam&, CString, CString) override {}
  void Close() override {}
};

// One drawn text: its string and the middle of its extents.
struct Placed {
  std::wstring text;
  double x, y;
};

class Jig : public Drawing {
 protected:
  void SetUp() override {
    Drawing::SetUp();
    // A new fake for each test, with its counters at 0. SwapEditors hands back the editor that was
    // installed, which is kept for TearDown.
    editor = new FakeEditor;
    saved = MKGlobeInfo()->SwapEditors(editor);
  }
  void TearDown() override {
    // Putting the saved editor back returns the fake, which is deleted here. From then on the
    // member editor points at freed memory until the next SetUp.
    delete MKGlobeInfo()->SwapEditors(saved);
    Drawing::TearDown();
  }
  // The live texts of model space, by string.
  std::vector<Placed> Texts() {
    std::vector<Placed> out;
    for (AcDbObjectId id : modelIds(db)) {
      Open<AcDbText> t(id);
      // The open fails for entities of another type and for erased ones, so lines and replaced
      // texts drop out here.
      if (!t) continue;
      AcDbExtents ext;
      CAcEntOpr::GetGeomExtents(id, ext);
      ACHAR* text = t->textString();  // a copy that is ours to free
      // The middle of the extents is independent of how the text is anchored. For a text centred
      // in a cell from (50, 70) to (70, 80) it is (60, 75), which is how the tests work out where
      // a text should land.
      out.push_back({std::wstring(text), (ext.minPoint().x + ext.maxPoint().x) / 2,
                     (ext.minPoint().y + ext.maxPoint().y) / 2});
      acutDelString(text);
    }
    return out;
  }
  // The extents of the live lines of model space.
  AcDbExtents LineExtents() {
    AcDbObjectIdArray lines;
    for (AcDbObjectId id : modelIds(db))
      if (Open<AcDbLine>(id)) lines.append(id);
    return CAcEntOpr::GetGeomExtents(lines);
  }
  int Count(const wchar_t* text) {
    int n = 0;
    // Whole strings are compared, and the drawing is read again on each call, so the count
    // reflects the moment of the call.
    for (const Placed& p : Texts()) n += p.text == text;
    return n;
  }
  // A new drawing and editor for the next case of a table.
  void Fresh() {
    // The drawing and the fake editor are both replaced. What a case needs has to be set after
    // this call, and object ids from the case before no longer apply. The framework's own TearDown
    // at the end then matches the last SetUp made here.
    TearDown();
    SetUp();
  }
  FakeEditor* editor = nullptr;
  CMKEditors* saved = nullptr;
};

// A table of rows 10 high in one column 20 wide, "r<row>" in each row.
CTableParam Rows(int rows, int header) {
  CTableParam t = Table(std::vector<double>(rows, 10), {20});
  for (int r = 0; r < rows; r++) t[r][0].sText = (L"r" + std::to_wstring(r)).c_str();
  t.SetTitleCount(header);
  return t;
}

// The first pair is the lower left corner and the second the upper right, while tables are placed
// by their top-left. A table 50 wide and 18 high placed at (100, 50) is therefore given as 100,
// 32, 150, 50.
void ExpectBox(const AcDbExtents& ext, double x1, double y1, double x2, double y2, const char* what) {
  EXPECT_NEAR(x1, ext.minPoint().x, 1e-6) << what;
  EXPECT_NEAR(y1, ext.minPoint().y, 1e-6) << what;
  EXPECT_NEAR(x2, ext.maxPoint().x, 1e-6) << what;
  EXPECT_NEAR(y2, ext.maxPoint().y, 1e-6) << what;
}

TEST_F(Jig, AShortTableIsPlacedWholeWithOnePick) {
  editor->table = Table({8, 10}, {20, 30});
  editor->table[1][1].sText = L"B";
  std::wstring log;
  {
    // The second answer is there to be left over: a command that asked for another point would
    // take it, and the queue would be empty.
    TypedInput input({L"100,50", L"should stay unread"}, &log);
    MKTableDrawCommand();
    EXPECT_EQ(1u, input.q.size()) << "the command ends after the only part";
  }
  ExpectBox(LineExtents(), 100, 32, 150, 50, "frame");
  EXPECT_NE(std::wstring::npos, log.find(L"指定放置点或[表头行列数(C)/拆分表(S)/退出(X)] <退出>"));
  EXPECT_EQ(1, editor->minimised);
  ASSERT_EQ(1, Count(L"B"));
}

// Ten rows with two header rows split at 55: the rows after the header are
// taken while their total stays below 35.
TEST_F(Jig, ALongTableSplitsIntoPartsRepeatingTheHeader) {
  // The table itself has no header rows; the two come from the typed C and 2, so the result also
  // shows that the count typed in the command is used.
  editor->table = Rows(10, 0);
  std::wstring log;
  {
    // After S the first point places the first part and the second sets the split height: 55 less
    // 20 of header leaves 35, room for three rows of 10. The parts take r2 to r4, r5 to r7, and r8
    // with r9. The last two points place the second and third part.
    TypedInput input({L"C", L"2", L"S", L"0,0", L"0,-55", L"100,0", L"200,0", L"unread"}, &log);
    MKTableDrawCommand();
    EXPECT_EQ(1u, input.q.size()) << "the command ends after the third part";
  }
  EXPECT_NE(std::wstring::npos, log.find(L"请输入表头行列数:<0>"));
  EXPECT_NE(std::wstring::npos, log.find(L"指定拆分点或[表头行列数(C)/放弃拆分表(S)/退出(X)] <退出>"));
  std::map<std::wstring, std::vector<double>> at;  // text -> part left edges
  // Brings a text's middle back to its part's left edge: the column is 20 wide, so a text in the
  // part at 100 has its middle at 110, which gives 100.
  for (const Placed& p : Texts()) at[p.text].push_back(std::floor(p.x / 100) * 100);
  for (auto& e : at) std::sort(e.second.begin(), e.second.end());
  const std::vector<double> all{0, 100, 200};
  EXPECT_EQ(all, at[L"r0"]);
  EXPECT_EQ(all, at[L"r1"]);
  for (int r = 2; r < 10; r++) {
    const std::wstring key = L"r" + std::to_wstring(r);
    // Looking up a text that was not drawn adds an empty list, so a missing row fails here with
    // size 0, and the ASSERT keeps the next line from reading an element that is not there.
    ASSERT_EQ(1u, at[key].size()) << r;
    // The last part holds r0, r1, r8, r9 in that order. As its fourth row r9 lies between -30 and
    // -40, hence the middle of -35 checked below.
    EXPECT_EQ(r <= 4 ? 0 : r <= 7 ? 100 : 200, at[key][0]) << r;
  }
  // each part's top-left where it was picked; the last part is 4 rows high
  for (const Placed& p : Texts())
    if (p.text == L"r9") EXPECT_NEAR(-35, p.y, 1e-6);
}

// Split sideways with the cursor left of the placement point: every part is
// mirrored left-right (the header column on its right) and placed leftwards.
TEST_F(Jig, ASidewaysSplitLeftOfThePointMirrorsEachPart) {
  CTableParam t = Table({10, 10}, {10, 10, 10, 10, 10, 10});
  for (int c = 0; c < 6; c++) t[0][c].sText = (L"c" + std::to_wstring(c)).c_str();
  t.SetTitleCount(1);
  editor->table = t;
  {
    // The split point is 35 left of the placement point. The header column takes 10, and of the 25
    // left two columns of 10 fit, a third would not. The parts so hold c1 with c2, c3 with c4, and
    // c5 alone. The next points, 50 and 0, are the right edges of the second and third part.
    TypedInput input({L"S", L"100,0", L"65,-2", L"50,0", L"0,0"});
    MKTableDrawCommand();
    EXPECT_TRUE(input.q.empty());
  }
  std::map<std::wstring, std::vector<double>> xs;
  // Rounded so that the middles, which come from computed extents, can be compared as whole
  // numbers.
  for (const Placed& p : Texts()) xs[p.text].push_back(std::round(p.x));
  for (auto& e : xs) std::sort(e.second.begin(), e.second.end());
  // parts [70,100] (c0 c1 c2), [20,50] (c0 c3 c4), [-20,0] (c0 c5), header rightmost
  EXPECT_EQ((std::vector<double>{-5, 45, 95}), xs[L"c0"]);
  EXPECT_EQ((std::vector<double>{85}), xs[L"c1"]);
  EXPECT_EQ((std::vector<double>{75}), xs[L"c2"]);
  EXPECT_EQ((std::vector<double>{35}), xs[L"c3"]);
  EXPECT_EQ((std::vector<double>{25}), xs[L"c4"]);
  EXPECT_EQ((std::vector<double>{-15}), xs[L"c5"]);
}

// In the typed input "~30,40" moves the cursor without picking, and "" is Enter. The first case so
// draws three rows of 10 and a width of 20 with the top-left at the cursor, a box from (30, 10) to
// (50, 40). The same Enter after S draws nothing.
TEST_F(Jig, EnterEscapeAndXEndThePlacement) {
  struct Case {
    const char* name;
    std::vector<std::wstring> input;
    // Used as a yes or no, not as a number of lines: with 1 the box is checked against left and
    // top, with 0 the model space must be empty.
    int lines;  // 0: nothing drawn
    double left, top;
  } cases[] = {
      {"Enter in state 0 draws where the preview was", {L"~30,40", L""}, 1, 30, 40},
      {"Enter in state 1 ends without drawing", {L"~30,40", L"S", L""}, 0, 0, 0},
      {"X ends without drawing", {L"~30,40", L"X"}, 0, 0, 0},
      {"Esc ends without drawing", {L"~30,40", L"ESC"}, 0, 0, 0},
      {"C answered with Esc keeps the count", {L"C", L"ESC", L"5,5"}, 1, 5, 5},
  };
  for (const Case& c : cases) {
    Fresh();
    editor->table = Rows(3, 1);
    {
      TypedInput input(c.input);
      MKTableDrawCommand();
      EXPECT_TRUE(input.q.empty()) << c.name;
    }
    if (c.lines)
      ExpectBox(LineExtents(), c.left, c.top - 30, c.left + 20, c.top, c.name);
    else
      EXPECT_TRUE(modelIds(db).empty()) << c.name;
  }
}

TEST_F(Jig, APickAtThePreviousSampleStillPlacesThere) {
  // The first run only prepares the second. Nothing of it is checked, and Fresh drops its drawing,
  // so the box measured at the end can come from the second run alone.
  editor->table = Rows(2, 0);
  {
    TypedInput input({L"40,40"});
    MKTableDrawCommand();
  }
  Fresh();
  // the same point again: the sampler sees no change, the part still goes there
  editor->table = Rows(2, 0);
  {
    TypedInput input({L"40,40"});
    MKTableDrawCommand();
  }
  ExpectBox(LineExtents(), 40, 20, 60, 40, "second run");
}

TEST_F(Jig, GroupedDrawingKeepsTheLink) {
  // With this setting on, the command puts the drawn table into a group, and the link is stored as
  // text in that group's extension dictionary.
  CJSysVar::SetVar(L"SYS_MK_DRAW_GROUP", 1);
  editor->table = Rows(2, 0);
  editor->link.sFilePath = L"/books/a.xlsx";
  editor->link.nSheet = 1;
  {
    TypedInput input({L"0,0"});
    MKTableDrawCommand();
  }
  AcDbDictionary* groups = nullptr;
  ASSERT_EQ(Acad::eOk, db->getGroupDictionary(groups, AcDb::kForRead));
  AcDbDictionaryIterator* it = groups->newIterator();
  int found = 0;
  // Groups without such an entry are passed over. The stored text must equal the editor's link in
  // its saved form, and one group has to carry it.
  for (; !it->done(); it->next()) {
    CString text;
    if (CAcOpr::GetXDict(it->objectId(), MK_LINK_XDICT, text) && text == editor->link.SaveString()) found++;
  }
  // The iterator works on the open dictionary, so it goes first and the dictionary is closed after
  // it.
  delete it;
  groups->close();
  EXPECT_EQ(1, found);
}

TEST_F(Jig, WithoutTheEditorTheCommandsSaySo) {
  editor->open = 0;
  std::wstring log;
  {
    // The point is offered so that a placement which went on without the editor would have
    // something to draw with; the empty model space at the end then shows that none did.
    TypedInput input({L"0,0"}, &log);
    MKTableDrawCommand();
    MKTableEditCommand();
    MKImageSelectCommand();
    MKImageDrawCommand();
  }
  size_t said = 0;
  // Counts how often the message appears, one for each of the four commands.
  for (size_t at = log.find(L"表格编辑器没有打开"); at != std::wstring::npos; at = log.find(L"表格编辑器没有打开", at + 1))
    said++;
  EXPECT_EQ(4u, said);
  EXPECT_TRUE(modelIds(db).empty());
}

// ---- redraw -------------------------------------------------------------------

class Redraw : public Jig {
 protected:
  // A 2 x 2 table drawn with its top-left at (50, 80) and picked.
  void DrawAndPick(bool withStray = false) {
    CTableParam t = Table({10, 10}, {20, 20});
    t[0][0].sText = L"old";
    // The table covers (50, 60) to (90, 80). The ids are kept so that a test can tell the old grid
    // from a new one.
    drawn = Draw(t, 0, 0, AcGePoint3d(50, 80, 0));
    // The line starts at the table's corner and runs to x = 200, far beyond its right edge at 90.
    // Added before the ids are gathered, it is part of the pick and makes the table count as
    // incomplete.
    if (withStray) addToModel(db, new AcDbLine(AcGePoint3d(50, 80, 0), AcGePoint3d(200, 80, 0)));
    AcDbObjectIdArray ids;
    for (AcDbObjectId id : modelIds(db)) ids.append(id);
    CTableParam back;
    TypedInput quiet({});
    // The pick is remembered in the shared m_cPickTable, and MK_TABLE_EDIT works on that, so this
    // has to come before the command.
    ASSERT_EQ(1, MKGlobeInfo()->m_cPickTable.PickTable(back, ids, nullptr));
    // The editor gets the table as it was read back from the drawing, with one text changed. "old"
    // then stands for what was drawn before and "new" for what the command writes.
    editor->table = back;
    editor->table[0][0].sText = L"new";
  }
  AcDbObjectIdArray drawn;
};

// The text sits in the first cell, 20 wide and 10 high, so its middle is 10 right of and 5 below
// the table's top-left: (50, 80) gives (60, 75), (0, 0) gives (10, -5) and (300, 0) gives (310,
// -5). In the cancelled case both texts are expected, the old one in its place and the new one at
// (10, -5).
TEST_F(Redraw, TheThreeCasesOfTableEdit) {
  struct Case {
    const char* name;
    bool stray;     // the picked lines reach beyond the table
    int complete;   // the editor's flag
    std::vector<std::wstring> input;
    int olds, news;
    double newX, newY;  // where "new" lands
    bool oldGridKept;
  } cases[] = {
      {"complete, Enter: the old place", false, 1, {L""}, 0, 1, 60, 75, false},
      {"complete, a picked point", false, 1, {L"0,0"}, 0, 1, 10, -5, false},
      {"complete, cancelled: the old one back", false, 1, {L"ESC"}, 1, 1, 10, -5, true},
      {"part of a table: texts onto the old grid", true, 0, {}, 0, 1, 60, 75, true},
      {"part, editor complete: a new table dragged", true, 1, {L"300,0"}, 1, 1, 310, -5, true},
  };
  for (const Case& c : cases) {
    Fresh();
    // Has to follow Fresh, since the pick and the ids in drawn belong to the current drawing.
    DrawAndPick(c.stray);
    editor->complete = c.complete;
    std::wstring log;
    {
      TypedInput input(c.input, &log);
      MKTableEditCommand();
      EXPECT_TRUE(input.q.empty()) << c.name;
    }
    EXPECT_EQ(c.olds, Count(L"old")) << c.name;
    ASSERT_EQ(c.news, Count(L"new")) << c.name;
    for (const Placed& p : Texts())
      if (p.text == L"new") {
        // Half a unit is allowed because a text's extents need not lie exactly about the middle of
        // its cell.
        EXPECT_NEAR(c.newX, p.x, 0.5) << c.name;
        EXPECT_NEAR(c.newY, p.y, 0.5) << c.name;
      }
    int liveOld = 0;
    // An erased line cannot be opened, so this counts what is left of the old grid. Texts are not
    // counted: when they are written onto the old grid the old text goes while the lines stay.
    for (int i = 0; i < drawn.length(); i++) liveOld += Open<AcDbLine>(drawn[i]) ? 1 : 0;
    if (c.oldGridKept)
      EXPECT_GT(liveOld, 0) << c.name;
    else
      EXPECT_EQ(0, liveOld) << c.name;
    EXPECT_EQ(1, editor->minimised) << c.name;
    // The question for an insertion point with Enter for the old place belongs to a completely
    // picked table; a pick with the stray line is not checked for it.
    if (c.complete && !c.stray) EXPECT_NE(std::wstring::npos, log.find(L"拖动或输入插入点<回车放回原位置>:")) << c.name;
  }
}


// ---- MK_LINK ---------------------------------------------------------------------

// Answers prompts while alive: message boxes recorded and answered with
// their default.
struct Messages {
  ZkAnswerer before;
  std::vector<std::wstring> texts;
  Messages() {
    // Dialogs and message boxes are treated alike here, so a test that expects silence can simply
    // check that texts is empty. The handler holds this object's address and is taken out by the
    // destructor.
    before = ZkSetAnswerer([this](const ZkPrompt& p) {
      texts.push_back(p.text);
      ZkAnswer a;
      a.id = p.defaultId ? p.defaultId : IDOK;
      return a;
    });
  }
  ~Messages() { ZkSetAnswerer(before); }
};

class Link : public Jig {
 protected:
  // A 2 x 2 table linked to A1:B2 of a workbook, drawn grouped with its top-left
  // at (50, 80) of a UCS turned by 90 degrees, the way the jig draws it.
  void DrawLinked(bool group = true, bool stray = false) {
    // The x axis points along the world's y and the y axis along minus x, so a UCS point (x, y) is
    // (-y, x) in the world. The table from (50, 60) to (90, 80) becomes (-80, 50) to (-60, 90),
    // and its top-left turns into the world's lower left corner.
    ASSERT_EQ(Acad::eOk, db->setUcs(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 0), AcGeVector3d(-1, 0, 0)));
    book = dir.file("linked.xlsx");
    std::string out;
    ASSERT_EQ(0, runPython("import openpyxl\nwb = openpyxl.Workbook()\nws = wb.active\n"
                           "ws['A1'] = 'a1'\nws['B1'] = 'b1'\nws['A2'] = 'a2'\nws['B2'] = 'b2'\nwb.save('" +
                               book + "')\n",
                           out))
        << out;
    link.Reset();
    link.sFilePath = book.c_str();
    link.nSheet = 1;
    // Rows and columns count from 1; this is the range of the four cells written above.
    link.nStartRow = 1, link.nEndRow = 2, link.nStartCol = 1, link.nEndCol = 2;
    CJSysVar::SetVar(L"SYS_MK_DRAW_GROUP", group ? 1 : 0);
    CTableParam t = Table({10, 10}, {20, 20});
    t[0][0].sText = L"old";
    drawn = Draw(t, 0, 0, AcGePoint3d(50, 80, 0));
    // The table is drawn in UCS numbers and then moved to the world. The stray line below is given
    // in world numbers, starting at the table's corner, and so must be added after this step.
    CAcOpr::Ucs2Wcs(drawn, nullptr);
    if (stray) addToModel(db, new AcDbLine(AcGePoint3d(-80, 50, 0), AcGePoint3d(-200, 50, 0)));
    // Grouping is on for the drawing of the old table only; the command under test runs with it
    // off.
    CJSysVar::SetVar(L"SYS_MK_DRAW_GROUP", 0);
    // The number to compare with later: after a cancel or a refusal as many of the old entities
    // must be live as right after drawing.
    drawnLive = LiveOld();
  }
  // The workbook changed behind the drawing's back.
  void ChangeBook() {
    std::string out;
    // A1 alone changes. The drawn table has the single text "old", so "b2" in a refreshed table
    // can come only from the workbook, as "fresh" does.
    ASSERT_EQ(0, runPython("import openpyxl\nwb = openpyxl.load_workbook('" + book +
                               "')\nwb.active['A1'] = 'fresh'\nwb.save('" + book + "')\n",
                           out))
        << out;
  }
  int LiveOld() {
    int n = 0;
    // Opened as any entity, so that texts count as well as lines; erased ones fail to open.
    for (int i = 0; i < drawn.length(); i++) n += Open<AcDbEntity>(drawn[i]) ? 1 : 0;
    return n;
  }
  TempDir dir;
  std::string book;
  AcDbObjectIdArray drawn;
  int drawnLive = 0;
};

TEST_F(Link, TheTableIsRefreshedInPlaceUnderATurnedUcs) {
  DrawLinked();
  ChangeBook();
  const AcDbExtents before = LineExtents();
  Messages messages;
  std::wstring log;
  {
    // ALL and the first Enter make the selection; the second Enter answers the insertion point and
    // puts the table back in its old place.
    TypedInput input({L"ALL", L"", L""}, &log);
    MKLinkCommand();
    EXPECT_TRUE(input.q.empty());
  }
  // The text after << is worked out only when the check fails, and then there is a first message
  // to show.
  EXPECT_TRUE(messages.texts.empty()) << std::string(messages.texts[0].begin(), messages.texts[0].end());
  EXPECT_EQ(0, LiveOld());
  EXPECT_EQ(1, Count(L"fresh"));
  EXPECT_EQ(0, Count(L"old"));
  EXPECT_EQ(1, Count(L"b2"));
  // the top-left corner stays: (50, 80) of the UCS is (-80, 50) of the world
  const AcDbExtents after = LineExtents();
  EXPECT_NEAR(before.minPoint().x, after.minPoint().x, 1e-6);
  EXPECT_NEAR(before.minPoint().y, after.minPoint().y, 1e-6);
  EXPECT_NEAR(-80, after.minPoint().x, 1e-6);
  EXPECT_NEAR(50, after.minPoint().y, 1e-6);
  EXPECT_NE(std::wstring::npos, log.find(L"拖动或输入插入点<回车放回原位置>:"));
  // Excel was started for this and is gone again
  EXPECT_EQ(nullptr, CTableParam::FindExcelApp());
}

TEST_F(Link, ACancelledDragBringsTheOldTableBack) {
  DrawLinked();
  ChangeBook();
  Messages messages;
  {
    // Here Esc answers the insertion point after the selection is complete, so the workbook has
    // been asked for by then and the old table has to come back whole.
    TypedInput input({L"ALL", L"", L"ESC"});
    MKLinkCommand();
  }
  EXPECT_EQ(drawnLive, LiveOld());
  EXPECT_EQ(1, Count(L"old"));
}

// Each case ends with exactly one message and leaves the old table as it was. The answers cover
// the selection alone and must be used up, so none of the cases gets as far as asking for an
// insertion point.
TEST_F(Link, WhatCannotBeRefreshedIsSaid) {
  struct Case {
    const char* name;
    bool draw, group, stray;
    std::vector<std::wstring> input;
    const wchar_t* said;
  } cases[] = {
      {"nothing picked", false, true, false, {L"ESC"}, L"找不到表格，无法更新！"},
      {"part of a table", true, true, true, {L"ALL", L""}, L"无法更新局部表格，请选择完整表格！"},
      {"drawn without a group", true, false, false, {L"ALL", L""}, L"找不到邦定的Excel文件！请导入绘制带组特性的表格！"},
  };
  for (const Case& c : cases) {
    Fresh();
    if (c.draw) DrawLinked(c.group, c.stray);
    Messages messages;
    {
      TypedInput input(c.input);
      MKLinkCommand();
      EXPECT_TRUE(input.q.empty()) << c.name;
    }
    ASSERT_EQ(1u, messages.texts.size()) << c.name;
    EXPECT_EQ(std::wstring(c.said), messages.texts[0]) << c.name;
    if (c.draw) EXPECT_EQ(drawnLive, LiveOld()) << c.name;
  }
}

// ---- cell images -------------------------------------------------------------------

TEST_F(Jig, ACircleBecomesTheCellImageAndIsInsertedAsABlock) {
  addToModel(db, new AcDbCircle(AcGePoint3d(300, 300, 0), AcGeVector3d::kZAxis, 5));
  {
    TypedInput input({L"ALL", L""});
    MKImageSelectCommand();
  }
  ASSERT_EQ(1u, editor->images.size());
  const ImageSetup& image = editor->images[0];
  EXPECT_GT(image.m_aBytes.GetSize(), 0);
  // A result of 0 means that the name begins with this word, not merely that it contains it.
  EXPECT_EQ(0, image.m_sName.Find(L"Morlacke"));
  EXPECT_GT(image.m_aImage.GetSize(), 0);
  EXPECT_EQ(1, editor->minimised);
  EXPECT_EQ(1, editor->restored);

  // a text cell and the image cell selected: one insertion, dragged to (10, 20)
  sCellText text;
  text.sText = L"t";
  sCellText picture;
  // Assigns the image part of the cell and leaves its other fields alone, so the kind has to be
  // set separately to make it an image cell.
  static_cast<ImageSetup&>(picture) = image;
  picture.nKind = 1;
  editor->selected.Add(text);
  editor->selected.Add(picture);
  const size_t before = modelIds(db).size();
  {
    TypedInput input({L"10,20"});
    MKImageDrawCommand();
    EXPECT_TRUE(input.q.empty());
  }
  std::vector<AcDbObjectId> refs;
  for (AcDbObjectId id : modelIds(db))
    if (Open<AcDbBlockReference>(id)) refs.push_back(id);
  ASSERT_EQ(1u, refs.size());
  // One entity more in total: the selected text cell adds nothing to the drawing.
  EXPECT_EQ(before + 1, modelIds(db).size());
  AcDbExtents ext;
  ASSERT_TRUE(CAcEntOpr::GetGeomExtents(refs[0], ext));
  // The circle of radius 5 was drawn about (300, 300). Inserted, its box starts at the picked
  // point and is 10 wide, so the block hangs on the lower left corner of its extents, not on the
  // circle's centre.
  EXPECT_NEAR(10, ext.minPoint().x, 1e-6);
  EXPECT_NEAR(20, ext.minPoint().y, 1e-6);
  EXPECT_NEAR(10, ext.maxPoint().x - ext.minPoint().x, 1e-6);
  {
    Open<AcDbBlockReference> ref(refs[0]);
    AcDbBlockTableRecord* rec = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(rec, ref->blockTableRecord(), AcDb::kForRead));
    const ACHAR* name = nullptr;
    rec->getName(name);
    // The name is compared while the record is open, because getName hands out a pointer into the
    // record and not a copy.
    EXPECT_EQ(0, std::wstring(name).find(L"Morlacke"));
    rec->close();
  }
  // One more than after the selection: the draw command brings the editor back as well.
  EXPECT_EQ(2, editor->restored);
}

// Esc at the selection must hand no image to the editor, yet still bring its window back, or the
// user would be left without it.
TEST_F(Jig, ACancelledSelectionBringsTheEditorBackWithoutAnImage) {
  {
    TypedInput input({L"ESC"});
    MKImageSelectCommand();
  }
  EXPECT_TRUE(editor->images.empty());
  EXPECT_EQ(1, editor->restored);
}

}  // namespace mk_jig_test
