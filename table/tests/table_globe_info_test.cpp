// The table library's global object: the symbol list read from "Table.ini"
// (the defaults when it holds none), written back in one save, and the two
// conversions between drawing and dialog forms.
#include <gtest/gtest.h>

#include <windows.h>
#include <winprofile.h>
#include <zkwin.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "STDGlobeInfo.h"
#include "TableGlobeInfo.h"
#include "test_folder.h"

namespace {

// Points the process-wide root path at a fresh folder for one test and puts the old one back at
// the end. Declare it before the first call that asks for the settings file, since that path is
// taken from the base library's object.
struct Root {
  Root() {
    path = ZkMakeTestFolder("zk-tableglobe-");
    saved = STDGlobeInfo()->m_sRootPath;
    STDGlobeInfo()->SetRootPath(CString(path.c_str()) + L"/");
  }
  ~Root() {
    // The old path is restored before the folder is deleted, so the base library's object does not
    // point at a folder that is gone.
    STDGlobeInfo()->SetRootPath(saved);
    (void)!system(("rm -rf '" + path + "'").c_str());
  }
  std::string path;
  CString saved;
};

// A file that can't be opened gives an empty string rather than a failure, which lets the "no
// file" case compare its state before and after a load.
std::string ReadFile(const CString& path) {
  std::ifstream in(ZkNativePath(static_cast<LPCWSTR>(path)), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Item {
  std::wstring name, value, info;
};
// Copies the record into plain strings, in list order, so that a whole list can be compared in one
// EXPECT_EQ.
std::vector<Item> Items(const BillRecord& r) {
  std::vector<Item> out;
  for (INT_PTR i = 0; i < r.GetSize(); i++)
    out.push_back({std::wstring(r[i].m_sName), std::wstring(r[i].m_sValue), std::wstring(r[i].m_sInfo)});
  return out;
}
// Needed by the comparison of two Item vectors, which checks the sizes and then the elements
// pairwise; a different order therefore counts as a difference.
bool operator==(const Item& a, const Item& b) { return a.name == b.name && a.value == b.value && a.info == b.info; }

// name is the form shown in dialogs, value the form used in drawings, info the description. The
// order is part of what the load test expects.
const std::vector<Item> kDefaults = {
    {L"(d)", L"%%d", L"度数符号"}, {L"(p)", L"%%p", L"正负符号"}, {L"(c)", L"%%c", L"直径符号"}};

void AddItem(BillRecord& r, const wchar_t* name, const CString& value, const wchar_t* info) {
  BillItem item(name, value, info);
  r.Add(item);
}

// Writes a key straight into the section the list is stored in, without going through the object,
// so a test can stage incomplete lists or foreign keys.
void Put(const CString& file, const wchar_t* key, const wchar_t* value) {
  WritePrivateProfileStringW(L"AcDlgVar", key, value, file);
}

}  // namespace

// Looks at the object the library itself started, before any Root redirects the path. Its list may
// come from a stored file, so only a size above zero can be expected, not the defaults themselves.
TEST(TableGlobeInfo, TheLibraryStartedItsObjectWithTheDefaultsOrAStoredList) {
  CTableGlobeInfo* g = TableGlobeInfo();
  ASSERT_NE(nullptr, g);
  EXPECT_EQ(GorselInstance(), STDGlobeInfo()->m_hModule[4]);
  // Slot 4 must hold the module that really contains the accessor, so the handle is compared with
  // the one found from the function's address.
  EXPECT_EQ(ZkModuleOf(reinterpret_cast<const void*>(&TableGlobeInfo)), GorselInstance());
  EXPECT_EQ(STDGlobeInfo()->GetLangPath() + L"Gorsel\\", g->m_Language.m_sLangPath);
  EXPECT_GT(g->m_TurnText.GetSize(), 0);
  EXPECT_EQ(0, g->m_bDragStarted);
}

TEST(TableGlobeInfo, ConstructionStartsEmptyAndCopiesTakeEveryMember) {
  CTableGlobeInfo fresh;
  EXPECT_EQ(0, fresh.m_TurnText.GetSize());
  EXPECT_EQ(0, fresh.m_bDragStarted);
  EXPECT_EQ(0, fresh.m_nDragGridID);
  EXPECT_TRUE(fresh.m_LinkExcel.sFilePath.IsEmpty());
  EXPECT_EQ(1, fresh.m_DragImage.m_nHAlign);

  // The members checked below get values unlike those of a new object, so one forgotten by a copy
  // shows up as a difference.
  fresh.m_Language.m_sLangPath = L"lang\\";
  fresh.m_DragCell.sText = L"cell";
  fresh.m_DragImage.m_sName = L"picture";
  fresh.m_nDragGridID = 1002;
  fresh.m_bDragStarted = 1;
  fresh.m_LinkExcel.sFilePath = L"book.xlsx";
  AddItem(fresh.m_TurnText, L"a", CString(L"b"), L"c");
  fresh.m_CopyTable.sName = L"copied";
  CTableGlobeInfo copy(fresh);
  CTableGlobeInfo assigned;
  // Assigned to an object that already exists, so this runs operator= and not the copy constructor
  // tested one step earlier.
  assigned = fresh;
  for (const CTableGlobeInfo* c : {&copy, &assigned}) {
    EXPECT_EQ(CString(L"lang\\"), c->m_Language.m_sLangPath);
    EXPECT_EQ(CString(L"cell"), c->m_DragCell.sText);
    EXPECT_EQ(CString(L"picture"), c->m_DragImage.m_sName);
    EXPECT_EQ(1002, c->m_nDragGridID);
    EXPECT_EQ(1, c->m_bDragStarted);
    EXPECT_EQ(CString(L"book.xlsx"), c->m_LinkExcel.sFilePath);
    EXPECT_EQ(CString(L"copied"), c->m_CopyTable.sName);
    ASSERT_EQ(1, c->m_TurnText.GetSize());
    EXPECT_EQ(CString(L"b"), c->m_TurnText[0].m_sValue);
  }
}

TEST(TableGlobeInfo, SettingsFileLiesInTheBaseLibrarysSettingsFolder) {
  Root root;
  CTableGlobeInfo g;
  EXPECT_EQ(STDGlobeInfo()->GetLocaPath() + L"Table.ini", g.GetSettFile());
}

TEST(TableGlobeInfo, LoadingGivesTheDefaultsOnlyWhenTheFileHoldsNoItems) {
  struct Case {
    const char* what;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> keys;
    std::vector<Item> expected;
  } cases[] = {
      {"no file", {}, kDefaults},
      {"count 0", {{L"TurnTextnCount", L"0"}}, kDefaults},
      {"count without items", {{L"TurnTextnCount", L"2"}}, kDefaults},
      {"one stored item",
       {{L"TurnTextnCount", L"1"},
        {L"TurnTextItem0m_sName", L"(s)"},
        {L"TurnTextItem0m_sValue", L"%%s"},
        {L"TurnTextItem0m_sInfo", L"x"}},
       {{L"(s)", L"%%s", L"x"}}},
  };
  for (const Case& c : cases) {
    // A new folder for each case; otherwise the keys staged for one case would still be in the
    // file for the next.
    Root root;
    CTableGlobeInfo g;
    for (const auto& k : c.keys) Put(g.GetSettFile(), k.first, k.second);
    // Taken after the keys are staged, so the later comparison sees only what loading itself did
    // to the file.
    const std::string before = ReadFile(g.GetSettFile());
    g.LoadTurnText();
    EXPECT_EQ(c.expected, Items(g.m_TurnText)) << c.what;
    // The defaults are not written at load.
    EXPECT_EQ(before, ReadFile(g.GetSettFile())) << c.what;
  }
}

TEST(TableGlobeInfo, ASavedListReadsBackExactlyAndEmptiedItGivesTheDefaultsAgain) {
  Root root;
  CTableGlobeInfo g;
  // A key that isn't part of the list; it has to survive both the first save and the later save of
  // an emptied list.
  Put(g.GetSettFile(), L"Other", L"kept");
  AddItem(g.m_TurnText, L"(a)", CString(L"%%a"), L"甲");
  AddItem(g.m_TurnText, L"[b]", CString(L"%%b"), L"");
  AddItem(g.m_TurnText, L"(c)", CString(L"%%c"), L"直径符号");
  AddItem(g.m_TurnText, L"(e)", CString(L"%%e"), L"e");
  g.SaveTurnText();
  const std::string text = ReadFile(g.GetSettFile());
  for (const char* key : {"TurnTextm_sName=", "TurnTextnCount=4", "TurnTextItem0m_sName=(a)", "TurnTextItem0m_sValue=%%a",
                          "TurnTextItem3m_sInfo=e", "Other=kept"})
    EXPECT_NE(std::string::npos, text.find(key)) << key << "\n" << text;

  // A second object starts with an empty list, so whatever it holds after loading came from the
  // file and not from memory.
  CTableGlobeInfo other;
  other.LoadTurnText();
  EXPECT_EQ(Items(g.m_TurnText), Items(other.m_TurnText));

  // A shorter list replaces the longer one's keys.
  other.m_TurnText.SetSize(1);
  other.SaveTurnText();
  // Four items were stored as 0 to 3 and one is left, so a remaining item 3 would be a leftover of
  // the longer list.
  EXPECT_EQ(std::string::npos, ReadFile(g.GetSettFile()).find("TurnTextItem3")) << ReadFile(g.GetSettFile());
  CTableGlobeInfo third;
  third.LoadTurnText();
  EXPECT_EQ((std::vector<Item>{{L"(a)", L"%%a", L"甲"}}), Items(third.m_TurnText));

  // The symbol dialog's reset: empty, save, load.
  third.m_TurnText.RemoveAll();
  third.SaveTurnText();
  third.LoadTurnText();
  EXPECT_EQ(kDefaults, Items(third.m_TurnText));
  // The fallback of -1 tells a missing key from a stored 0. The 0 also shows that loading the
  // three defaults left the count in the file alone.
  EXPECT_EQ(0, GetPrivateProfileIntW(L"AcDlgVar", L"TurnTextnCount", -1, g.GetSettFile()));
  EXPECT_NE(std::string::npos, ReadFile(g.GetSettFile()).find("Other=kept"));
}

TEST(TableGlobeInfo, AFailedSaveLeavesTheOldFile) {
  Root root;
  CTableGlobeInfo g;
  // The new folder has no settings file, so this takes the three defaults and the save below
  // stores them with a count of 3.
  g.LoadTurnText();
  g.SaveTurnText();
  const std::string before = ReadFile(g.GetSettFile());
  ASSERT_NE(std::string::npos, before.find("TurnTextnCount=3"));
  g.m_TurnText.RemoveAll();
  AddItem(g.m_TurnText, L"x", CString(L"y"), L"z");
  ZkFailNextSaves(1);
  g.SaveTurnText();
  // Switched off before the check, so no pending failure can reach a later save.
  ZkFailNextSaves(0);
  EXPECT_EQ(before, ReadFile(g.GetSettFile()));
}

TEST(TableGlobeInfo, ConversionsFollowTheListInOrder) {
  CTableGlobeInfo g;
  for (const Item& i : kDefaults)
    AddItem(g.m_TurnText, i.name.c_str(), CString(i.value.c_str()), i.info.c_str());
  // Both results start from the same text; toDlg is not the conversion of toDwg. A text already in
  // the wanted form comes back unchanged.
  struct Case {
    const wchar_t* text;
    const wchar_t* toDwg;
    const wchar_t* toDlg;
  } cases[] = {
      {L"30(d)", L"30%%d", L"30(d)"},
      {L"%%c20 %%p0.1", L"%%c20 %%p0.1", L"(c)20 (p)0.1"},
      {L"%%D (D) 45", L"%%D (D) 45", L"%%D (D) 45"},  // with case
      {L"(d)(d)%%d", L"%%d%%d%%d", L"(d)(d)(d)"},
      {L"", L"", L""},
      {L"plain", L"plain", L"plain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CString(c.toDwg), g.TurnTextDlg2Dwg(c.text)) << c.text;
    EXPECT_EQ(CString(c.toDlg), g.TurnTextDwg2Dlg(c.text)) << c.text;
  }
}

TEST(TableGlobeInfo, LaterItemsWorkOnWhatEarlierOnesPutInAndEmptyFormsConvertNothing) {
  CTableGlobeInfo g;
  AddItem(g.m_TurnText, L"<x>", CString(L"%%a"), L"");
  AddItem(g.m_TurnText, L"y", CString(L"x"), L"");     // finds the "x" the first item put in
  AddItem(g.m_TurnText, L"", CString(L"%%z"), L"");    // no dialog form
  AddItem(g.m_TurnText, L"(q)", CString(L""), L"");    // no drawing form
  // Item by item: "%%a" becomes "<x>", its x becomes y, "%%z" is replaced by nothing and leaves
  // two spaces. The last item has no drawing form to look for, so "(q)" stays.
  EXPECT_EQ(CString(L"<y>  (q)"), g.TurnTextDwg2Dlg(L"%%a %%z (q)"));
  // The other way: "<x>" becomes "%%a", the y becomes x, the item without a dialog form is
  // skipped, and "(q)" is removed because its drawing form is empty.
  EXPECT_EQ(CString(L"%%a  x"), g.TurnTextDlg2Dwg(L"<x> (q) y"));
}
