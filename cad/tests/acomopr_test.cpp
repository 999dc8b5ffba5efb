// CAcComOpr against the host's automation objects: tool bars of the "Acad"
// menu group and the support path.
#include <afxdisp.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "AcComOpr.h"
#include "JButtonParam.h"
#include "STDGlobeInfo.h"
#include "acaxapp.h"
#include "acedads.h"
#include "adscodes.h"
#include "opr_support.h"

namespace {
// A private registry store (the host keeps its tool bars beside it) and a
// private install root whose menu folder defines the suite's tool bars.
class ComOprTest : public ::testing::Test {
protected:
  // STDGlobeInfo is shared by the whole test program, so the old root is kept and put back in
  // TearDown; otherwise later tests would go on using this test's private folder.
  void SetUp() override {
    saved = STDGlobeInfo()->m_sRootPath;
    STDGlobeInfo()->SetRootPath(CString(root.path.c_str()) + L"/");
  }
  void TearDown() override { STDGlobeInfo()->SetRootPath(saved); }
  // Writes the menu file that says which bars are the suite's. A line with *** starts a bar, and
  // each line below it is one button: name, macro, tip and two bitmaps, split by bars. The folder
  // has to be made first because ofstream does not create directories.
  void Define(const std::string& mns) {
    STDGlobeInfo()->GetMenuPath();   // makes the folder
    std::ofstream(root.path + "/Support/Menu/suite.mns", std::ios::binary) << mns;
  }
  // As members, the registry and the folder exist before SetUp runs and last until after TearDown,
  // so each test starts with its own store.
  PrivateRegistry registry;
  TempDir root;
  CString saved;
};

// Derives every field from the button's name so that results can be foretold: "A" gets the tip
// "tip A", the macro "^C^CZK_A " with its closing blank, and the icons A32.bmp and A16.bmp.
JButtonArray Bar(const wchar_t* name, std::vector<const wchar_t*> buttons) {
  JButtonArray bar;
  bar.m_sGroupName = name;
  for (const wchar_t* b : buttons) {
    CString n(b);
    CJButtonParam p(n, L"tip " + n, L"^C^CZK_" + n + L" ", n + L"32.bmp", n + L"16.bmp", L"", 0);
    bar.Add(p);
  }
  return bar;
}

// Looks the member up by name at run time and invokes it as method and property at once, so that
// one helper can read Name as well as GetBitmaps.
CString Text(COleDispatchDriver& d, const wchar_t* name) {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR n = const_cast<LPOLESTR>(name);
  EXPECT_EQ(d.m_lpDispatch->GetIDsOfNames(IID_NULL, &n, 1, 0, &id), S_OK);
  CString s;
  d.InvokeHelper(id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, VT_BSTR, &s, (const BYTE*)VTS_NONE);
  return s;
}
long Long(COleDispatchDriver& d, DISPID id) {
  LONG n = -1;
  d.InvokeHelper(id, DISPATCH_PROPERTYGET, VT_I4, &n, (const BYTE*)VTS_NONE);
  return n;
}
// The index may be a position or a name, as the variant holds. The driver returned owns the
// reference it was given and releases it when it goes out of scope.
COleDispatchDriver Item(COleDispatchDriver& d, DISPID id, const COleVariant& index) {
  LPDISPATCH out = nullptr;
  d.InvokeHelper(id, DISPATCH_METHOD, VT_DISPATCH, &out, (const BYTE*)VTS_VARIANT, (const VARIANT*)&index);
  return COleDispatchDriver(out);
}
// The group's driver releases the menu group on return; the tool bars stay usable through the
// reference held by the driver handed back.
COleDispatchDriver Toolbars() {
  IDispatch* g = nullptr;
  EXPECT_TRUE(CAcComOpr::getAcadMenuGroup(&g));
  COleDispatchDriver group(g);
  LPDISPATCH bars = nullptr;
  group.InvokeHelper(kAcAxGroupToolbars, DISPATCH_PROPERTYGET, VT_DISPATCH, &bars, (const BYTE*)VTS_NONE);
  return COleDispatchDriver(bars);
}
// A host tool bar as "name:visible:dock" and its items as "name|help|macro|small;large".
struct HostBar {
  std::wstring head;
  std::vector<std::wstring> items;
};
// Reads the bars afresh from the host on every call, so a result taken before a change does not
// follow it; tests call this again after each step.
std::vector<HostBar> HostBars() {
  std::vector<HostBar> out;
  COleDispatchDriver bars = Toolbars();
  for (long i = 0, n = Long(bars, kAcAxBarsCount); i < n; i++) {
    COleDispatchDriver bar = Item(bars, kAcAxBarsItem, COleVariant(i));
    BOOL visible = FALSE;
    bar.InvokeHelper(kAcAxBarVisible, DISPATCH_PROPERTYGET, VT_BOOL, &visible, (const BYTE*)VTS_NONE);
    HostBar h;
    // The last number is the dock status: 3 is the right side, where new bars go, and 0 is what
    // the tests get after docking a bar with 0.
    h.head = std::wstring((LPCWSTR)Text(bar, L"Name")) + (visible ? L":1:" : L":0:") +
             std::to_wstring(Long(bar, kAcAxBarDockStatus));
    for (long k = 0, m = Long(bar, kAcAxBarCount); k < m; k++) {
      COleDispatchDriver it = Item(bar, kAcAxBarItem, COleVariant(k));
      h.items.push_back(std::wstring((LPCWSTR)(Text(it, L"Name") + L"|" + Text(it, L"HelpString") + L"|" +
                                               Text(it, L"Macro") + L"|" + Text(it, L"GetBitmaps"))));
    }
    out.push_back(h);
  }
  return out;
}
std::vector<std::wstring> Names(const HostBar& bar) {
  std::vector<std::wstring> names;
  for (auto& i : bar.items) names.push_back(i.substr(0, i.find(L'|')));
  return names;
}
// Adds a host item directly, as a user customising the bar would.
void AddHostItem(const wchar_t* barName, const wchar_t* name) {
  COleDispatchDriver bars = Toolbars();
  COleDispatchDriver bar = Item(bars, kAcAxBarsItem, COleVariant(barName));
  LPDISPATCH made = nullptr;
  // Help and macro are left empty, so a test can see whether a later update fills them in.
  bar.InvokeHelper(kAcAxBarAddToolbarButton, DISPATCH_METHOD, VT_DISPATCH, &made,
                   (const BYTE*)(VTS_I4 VTS_BSTR VTS_BSTR VTS_BSTR), 0, name, L"", L"");
  // The call hands back a reference to the new button that is not needed here; the item itself
  // stays in the bar.
  if (made) made->Release();
}
std::vector<std::wstring> Folders(const CStringArray& a) {
  std::vector<std::wstring> out;
  for (INT_PTR i = 0; i < a.GetSize(); i++) out.push_back((LPCWSTR)a[i]);
  return out;
}
}  // namespace

TEST_F(ComOprTest, NewButtonsGoInFrontAndKnownOnesAreUpdatedInPlace) {
  JButtonArray ab = Bar(L"Zarnek", {L"A", L"B"});
  ASSERT_EQ(CAcComOpr::ADDToolbarButton(ab), 1);
  std::vector<HostBar> host = HostBars();
  ASSERT_EQ(host.size(), 1u);
  EXPECT_EQ(host[0].head, L"Zarnek:1:3");   // a new bar docks at the right
  // Each new button is put in front of the last one, so A followed by B ends up as B, A.
  EXPECT_EQ(Names(host[0]), (std::vector<std::wstring>{L"B", L"A"}));
  const std::wstring icons = (LPCWSTR)STDGlobeInfo()->GetMenuICONPath();
  EXPECT_EQ(host[0].items[1], L"A|tip A|^C^CZK_A |" + icons + L"A16.bmp;" + icons + L"A32.bmp");

  // The bar, hidden and moved by the user, is shown again and keeps its place.
  {
    COleDispatchDriver bars = Toolbars();
    COleDispatchDriver bar = Item(bars, kAcAxBarsItem, COleVariant(L"Zarnek"));
    bar.SetProperty(kAcAxBarVisible, VT_BOOL, FALSE);
    bar.InvokeHelper(kAcAxBarDock, DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)VTS_I4, 0);
  }
  // The bar's name differs only in case and must find the existing bar: there is still one bar
  // afterwards, and it keeps its first spelling.
  JButtonArray abc = Bar(L"ZARNEK", {L"A", L"B", L"C"});
  abc[0].m_sTip = L"new tip";
  ASSERT_EQ(CAcComOpr::ADDToolbarButton(abc), 1);
  host = HostBars();
  ASSERT_EQ(host.size(), 1u);
  // Visible again, while dock status 0 shows that the move was kept and the bar was not sent back
  // to the right side.
  EXPECT_EQ(host[0].head, L"Zarnek:1:0");
  EXPECT_EQ(Names(host[0]), (std::vector<std::wstring>{L"C", L"B", L"A"}));
  EXPECT_EQ(host[0].items[2].substr(0, 10), L"A|new tip|");
}

TEST_F(ComOprTest, StaleItemsGoAndItemsDifferingOnlyInCaseStay) {
  JButtonArray ab = Bar(L"Zarnek", {L"A", L"B"});
  ASSERT_EQ(CAcComOpr::ADDToolbarButton(ab), 1);
  AddHostItem(L"Zarnek", L"Stale");
  AddHostItem(L"Zarnek", L"d");
  // The host bar now holds d, Stale, B and A. Matching ignores case, so D takes over the item d, A
  // is matched as it is, and the other two have no button in the new list.
  JButtonArray next = Bar(L"Zarnek", {L"D", L"A"});
  ASSERT_EQ(CAcComOpr::ADDToolbarButton(next), 1);
  std::vector<HostBar> host = HostBars();
  ASSERT_EQ(host.size(), 1u);
  // B and Stale are gone; "d" stays, renamed to the button's "D" and filled in.
  EXPECT_EQ(Names(host[0]), (std::vector<std::wstring>{L"D", L"A"}));
  EXPECT_EQ(host[0].items[0].substr(0, 17), L"D|tip D|^C^CZK_D ");
}

TEST_F(ComOprTest, AllBarsAddedAndCleanUpTouchesOnlyTheSuitesBars) {
  Define("***Zarnek|Z|\nA|^C^CZK_A |tip|a.bmp|a.bmp|\n***Tools|Z|\nT|^C^CZK_T |tip|t.bmp|t.bmp|\n");
  CJToolBarParam all;
  CJToolBarParam::LoadToolbar(all);
  ASSERT_EQ(all.GetSize(), 2);
  ASSERT_EQ(CAcComOpr::ADDToolbarButton(all), 1);
  {
    COleDispatchDriver bars = Toolbars();
    LPDISPATCH mine = nullptr;
    // A bar that the menu file does not define, standing in for one the user made; both clean-ups
    // below must leave it as it is.
    bars.InvokeHelper(kAcAxBarsAdd, DISPATCH_METHOD, VT_DISPATCH, &mine, (const BYTE*)VTS_BSTR, L"User's own");
    if (mine) mine->Release();
  }
  struct Case {
    int hideOnly;
    std::vector<std::wstring> heads;
  } cases[] = {
      {1, {L"Zarnek:0:3", L"Tools:0:3", L"User's own:1:0"}},
      {0, {L"User's own:1:0"}},
  };
  // The order of the cases matters, as both work on the same bars: the first hides them and the
  // second removes them, after which there would be nothing left to hide.
  for (auto& c : cases) {
    SCOPED_TRACE(c.hideOnly);
    CAcComOpr::CleanUpToolbars(c.hideOnly);
    std::vector<std::wstring> heads;
    for (auto& h : HostBars()) heads.push_back(h.head);
    EXPECT_EQ(heads, c.heads);
  }
}

TEST_F(ComOprTest, InitializeOnceAndUninitializeHidesTheSuitesBars) {
  Define("***Zarnek|Z|\nA|^C^CZK_A |tip|a.bmp|a.bmp|\n");
  CJToolBarParam all;
  CJToolBarParam::LoadToolbar(all);
  CAcComOpr::ADDToolbarButton(all);
  EXPECT_FALSE(CAcComOpr::isInitialized());
  CAcComOpr::uninitialize();   // not initialised: nothing happens
  EXPECT_EQ(HostBars()[0].head, L"Zarnek:1:3");
  CAcComOpr::initialize();
  // The second call must not add up: the single uninitialize below is enough to end the
  // initialised state.
  CAcComOpr::initialize();
  EXPECT_TRUE(CAcComOpr::isInitialized());
  CAcComOpr::uninitialize();
  EXPECT_FALSE(CAcComOpr::isInitialized());
  // Uninitialising hides the bar but leaves it in the host with its dock status; it takes the
  // clean-up call that follows to remove it.
  EXPECT_EQ(HostBars()[0].head, L"Zarnek:0:3");
  CAcComOpr::CleanUpUserInterfaceForZKMA();
  EXPECT_TRUE(HostBars().empty());
}

TEST_F(ComOprTest, SupportPathGetAddAndSet) {
  TempDir lib;
  std::ofstream(lib.path + "/zk.shx", std::ios::binary) << "x";
  const CString folder(lib.path.c_str());
  CStringArray start;
  start.Add(L"/opt/One");
  start.Add(L"/opt/Two");
  ASSERT_EQ(CAcComOpr::SetSupportPath(start), 1);
  ACHAR found[1024];
  // The file exists but its folder is not on the path yet, so finding it later can be put down to
  // the folder being added.
  EXPECT_EQ(acedFindFile(L"zk.shx", found), RTERROR);

  // added is what the call reports as appended, and after is the whole support path that must
  // result.
  struct Case {
    const char* name;
    std::vector<const wchar_t*> given;
    std::vector<std::wstring> added;
    std::vector<std::wstring> after;
  } cases[] = {
      {"a case-different duplicate adds nothing", {L"/OPT/one"}, {}, {L"/opt/One", L"/opt/Two"}},
      {"new ones in order, checked against the path before the call",
       {L"/opt/Three", L"/opt/two", L"/opt/Three"},
       {L"/opt/Three", L"/opt/Three"},
       {L"/opt/One", L"/opt/Two", L"/opt/Three", L"/opt/Three"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    CStringArray given, added, now;
    for (auto g : c.given) given.Add(g);
    // This form skips folders already on the path, ignoring case, and reports the rest. The path
    // is not read again between entries, so /opt/two is dropped while /opt/Three, given twice, is
    // appended twice.
    ASSERT_EQ(CAcComOpr::AddSupportPath(given, added), 1);
    EXPECT_EQ(Folders(added), c.added);
    ASSERT_EQ(CAcComOpr::GetSupportPath(now), 1);
    EXPECT_EQ(Folders(now), c.after);
    // Back to the two starting folders, so that the next case and the checks after the loop do not
    // see what this case added.
    ASSERT_EQ(CAcComOpr::SetSupportPath(start), 1);
  }

  // The plain form appends duplicates too, and the file search sees the new folder.
  CStringArray plain, now;
  plain.Add(L"/opt/One");
  plain.Add(folder);
  ASSERT_EQ(CAcComOpr::AddSupportPath(plain), 1);
  ASSERT_EQ(CAcComOpr::GetSupportPath(now), 1);
  EXPECT_EQ(Folders(now), (std::vector<std::wstring>{L"/opt/One", L"/opt/Two", L"/opt/One", (LPCWSTR)folder}));
  ASSERT_EQ(acedFindFile(L"zk.shx", found), RTNORM);
  EXPECT_EQ(std::wstring(found), std::wstring((LPCWSTR)folder) + L"/zk.shx");

  CStringArray none, empty;
  ASSERT_EQ(CAcComOpr::SetSupportPath(none), 1);
  // Starts as a non-empty string, so that the empty value compared below must have been written by
  // acedGetEnv.
  ACHAR env[64] = L"?";
  acedGetEnv(L"ACAD", env);
  EXPECT_EQ(std::wstring(env), L"");
  ASSERT_EQ(CAcComOpr::GetSupportPath(empty), 1);
  EXPECT_EQ(empty.GetSize(), 0);
  // With the path emptied the folder is no longer searched, although the file is still there.
  EXPECT_EQ(acedFindFile(L"zk.shx", found), RTERROR);
}
