// The options frame with page functions of the test's own: the tree and its
// pages, the binding check boxes, what closing writes into "Frame.ini", the
// page context menu, the size limit, and the command bar driven as a user
// would.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxwin.h>
#include <wnddc.h>
#include <wndsizing.h>
#include <wndzk.h>
#include <zkwin.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CmdTreeCtrl.h"
#include "DataFile.h"
#include "FrameGlobeInfo.h"
#include "FrameOptions.h"
#include "STDGlobeInfo.h"
#include "ViewCmdTree.h"
#include "ViewOptions.h"
#include "script_frame_test_util.h"
#include "screen_dpi.h"

namespace editor_options_test {

// Shared by all recording pages. SetUp empties it, and tests empty it again just before the action
// they measure, so that lines logged while the frame opened don't count.
std::vector<std::wstring> g_log;  // "<page> <call> [args]"

// The brackets appear once either argument has text, so a save with an empty key still logs as
// "PAGE_B save [|file]". A page without a name gives a line that begins with the space, such as "
// ok", and the expected lists rely on that.
void Log(const CString& page, const wchar_t* call, const CString& a = CString(), const CString& b = CString()) {
  std::wstring line = std::wstring(page.GetString()) + L" " + call;
  if (!a.IsEmpty() || !b.IsEmpty()) line += L" [" + std::wstring(a.GetString()) + L"|" + std::wstring(b.GetString()) + L"]";
  g_log.push_back(line);
}

// A negative position appends; zero or more inserts before the item at that index. Position
// decides the order in which the page functions run, so inserting at 0 makes a page the first in
// the tree.
void Put(BillRecord& list, const CString& name, const CString& value, const CString& info, INT_PTR at = -1) {
  BillItem item(name, value, info);
  if (at < 0) list.Add(item);
  else list.InsertAt(at, item);
}

// Compares whole lines: "PAGE_A active" doesn't count "PAGE_A active-bound", nor a line that
// carries arguments.
int Count(const std::wstring& line) {
  int n = 0;
  for (const auto& l : g_log) n += l == line;
  return n;
}

// A page that writes one key of its own into the files it is given.
class RecordingPage : public CViewOptions {
 public:
  // Logs before the base class acts and reads m_bBinding at that moment, so the line tells whether
  // the page was already marked as bound when it was activated.
  int OnSetActive() override {
    Log(m_sPageName, m_bBinding ? L"active-bound" : L"active");
    return CViewOptions::OnSetActive();
  }
  void OnInitialUpdate() override {
    Log(m_sPageName, L"refresh");
    CViewOptions::OnInitialUpdate();
  }
  // This and the next two overrides replace the base behaviour entirely; the log line is their
  // whole effect.
  void OnOK() override { Log(m_sPageName, L"ok"); }
  void OnCancel() override { Log(m_sPageName, L"cancel"); }
  void OnReset() override { Log(m_sPageName, L"reset"); }
  void SaveFile(CString key, CString file) override {
    Log(m_sPageName, L"save", key, file);
    // Leaves a mark in the file besides the log, so a test can prove that the page wrote to the
    // very file it was handed. The cast gives both branches of the conditional the same type.
    CDataFile(file).SetData(L"PAGES", m_sPageName.IsEmpty() ? L"UNNAMED" : (LPCWSTR)m_sPageName, L"saved");
  }
  void LoadFile(CString key, CString file) override { Log(m_sPageName, L"load", key, file); }
};

// Null when no frame is open or the pointer holds a window of another class, so it doubles as the
// test for "is the frame there".
CFrameOptions* Frame() { return DYNAMIC_DOWNCAST(CFrameOptions, FrameGlobeInfo()->m_pOptionFrame); }

// Makes a page on the heap and hands it to the open frame; nothing is made when there is no frame.
// The page name is set before AddView, so it is in place from the first call the frame makes on
// the page. The new tree item comes back through the last argument, for hanging children under it.
RecordingPage* Add(HTREEITEM parent, const wchar_t* title, const wchar_t* page, HTREEITEM* item = nullptr) {
  CFrameOptions* frame = Frame();
  if (!frame) return nullptr;
  auto* view = new RecordingPage;
  view->m_sPageName = page;
  HTREEITEM added = frame->AddView(parent, title, title, -1, view);
  if (item) *item = added;
  return view;
}

// 甲 alone; 乙 with the child 丙 (a page of its own function's making, not
// listed in the binding); 丁, a page without a page name.
void AddFirst() { Add(nullptr, L"甲", L"PAGE_A"); }
// The handle of 乙 is needed as the parent of 丙, so the two pages have to be added in this order.
void AddSecond() {
  HTREEITEM second = nullptr;
  Add(nullptr, L"乙", L"PAGE_B", &second);
  Add(second, L"丙", L"PAGE_C");
}
void AddUnnamed() { Add(nullptr, L"丁", L""); }
// One counter for each of the eleven menu entries the menu test makes; functions exist just for 0,
// 3 and 9.
int g_menuRuns[11];
void MenuFunction0() { ++g_menuRuns[0]; }
void MenuFunction3() { ++g_menuRuns[3]; }
void MenuFunction9() { ++g_menuRuns[9]; }

class OptionsFrame : public frametest::StagedTree {
 protected:
  // The base class sets up first, as the globals changed here are used on top of it. The functions
  // are registered by name because the binding holds just names: each entry is the page title,
  // "TRUE" or "FALSE" for bound or not, and the function that adds the page. 丙 has no entry of its
  // own, which several tests build on.
  void SetUp() override {
    StagedTree::SetUp();
    g_log.clear();
    for (int& n : g_menuRuns) n = 0;
    CSTDGlobeInfo* base = STDGlobeInfo();
    base->AddFunction(L"TEST_OPTIONS_ADD_A", AddFirst, 0);
    base->AddFunction(L"TEST_OPTIONS_ADD_B", AddSecond, 0);
    base->AddFunction(L"TEST_OPTIONS_ADD_D", AddUnnamed, 0);
    base->AddFunction(L"TEST_OPTIONS_MENU_0", MenuFunction0, 0);
    base->AddFunction(L"TEST_OPTIONS_MENU_3", MenuFunction3, 0);
    base->AddFunction(L"TEST_OPTIONS_MENU_9", MenuFunction9, 0);
    BillRecord& pages = FrameGlobeInfo()->m_OptionBinding.m_arrOpsLoad;
    Put(pages, L"甲", L"TRUE", L"TEST_OPTIONS_ADD_A");
    Put(pages, L"乙", L"FALSE", L"TEST_OPTIONS_ADD_B");
    Put(pages, L"丁", L"TRUE", L"TEST_OPTIONS_ADD_D");
    sett = FrameGlobeInfo()->GetSettFile();
  }
  // Copes with a test that left its frame open as well as one that closed it. The frame has to go
  // before the base class tears down, because closing writes into the settings file, and the
  // messages it leaves behind are pumped while the functions are still registered.
  void TearDown() override {
    if (CWnd* w = FrameGlobeInfo()->m_pOptionFrame)
      if (w->GetSafeHwnd()) w->DestroyWindow();
    ZkPumpMessages();
    for (const wchar_t* name : {L"TEST_OPTIONS_ADD_A", L"TEST_OPTIONS_ADD_B", L"TEST_OPTIONS_ADD_D",
                                L"TEST_OPTIONS_MENU_0", L"TEST_OPTIONS_MENU_3", L"TEST_OPTIONS_MENU_9"})
      STDGlobeInfo()->DelFunction(name, 0);
    StagedTree::TearDown();
  }
  // Hands CreateFrame the current frame pointer, so a second call while a frame is open brings
  // that one back instead of making another. Pumping lets posted messages finish before a test
  // looks at the result.
  CFrameOptions* Open() {
    CFrameOptions* frame = CFrameOptions::CreateFrame(FrameGlobeInfo()->m_pOptionFrame, nullptr);
    ZkPumpMessages();
    return frame;
  }
  // Destroys the window as closing it would, which writes the tree position, the placement and the
  // binding. Afterwards m_pOptionFrame is null, so calling it twice is harmless.
  void Close() {
    if (CWnd* w = FrameGlobeInfo()->m_pOptionFrame) w->DestroyWindow();
    ZkPumpMessages();
  }
  // Dereferences Frame() without a check, so a frame must be open. Tests assert that Open() gave
  // one before they use this, Item() or Page().
  CCmdTreeCtrl& Tree() { return *Frame()->GetTree(); }
  // Searches the whole tree with a stack of sibling runs: a run is scanned to its end and the
  // first child of each item passed is kept for later. With 甲, 乙 (child 丙) and 丁 the order is 甲,
  // 乙, 丁, 丙. An item without children pushes null, which the inner loop skips, and an empty tree
  // returns null at once.
  HTREEITEM Item(const wchar_t* text) {
    std::vector<HTREEITEM> todo{Tree().GetRootItem()};
    while (!todo.empty()) {
      HTREEITEM i = todo.back();
      todo.pop_back();
      for (; i; i = Tree().GetNextSiblingItem(i)) {
        if (Tree().GetItemText(i) == text) return i;
        todo.push_back(Tree().GetChildItem(i));
      }
    }
    return nullptr;
  }
  // Null when the item is missing or when its page isn't a RecordingPage, as with the dialog page
  // further down, which tests have to cast themselves.
  RecordingPage* Page(const wchar_t* text) {
    HTREEITEM i = Item(text);
    if (!i) return nullptr;
    return dynamic_cast<RecordingPage*>(Tree().GetCmdItemData(i)->m_pView);
  }
  CString Ini(const wchar_t* section, const wchar_t* key) { return CDataFile(sett).GetData(section, key, CString(L"<none>")); }
  // Reads the bytes unchanged, without line end conversion. A file that can't be opened gives an
  // empty string.
  std::string ReadAll(const CString& path) {
    std::ifstream in(ZkNativePath(path.GetString()), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  CString sett;
};

TEST_F(OptionsFrame, OpensWithTheRootSelectedAndPagesCreatedHiddenOneShownAtATime) {
  CFrameOptions* frame = Open();
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ(frame, FrameGlobeInfo()->m_pOptionFrame);
  EXPECT_EQ(CString(L"初始设置[图层、字体、标注样式请使用院标] —— [Zarnek软件]"), [&] {
    CString t;
    frame->GetWindowText(t);
    return t;
  }());
  // The page functions ran in the binding's order and made four pages.
  ASSERT_NE(nullptr, Item(L"丙"));
  EXPECT_EQ(Tree().GetChildItem(Item(L"乙")), Item(L"丙"));
  const wchar_t* order[] = {L"甲", L"乙", L"丙", L"丁"};
  // Pages get control ids counting up from here in the order they were added: 乙 has ID_FIRST_PAGE
  // + 1, 丙 + 2 and 丁 + 3.
  UINT id = CFrameOptions::ID_FIRST_PAGE;
  for (const wchar_t* t : order) {
    TCmdItemData* data = Tree().GetCmdItemData(Item(t));
    EXPECT_EQ(CString(ZK_OPTIONS_SELECT_FUNCTION), data->m_sFunction) << t;
    EXPECT_EQ(CString(t), data->m_sToolTip) << t;
    EXPECT_EQ(frame->m_wndSplitter.GetSafeHwnd(), data->m_pView->GetParent()->GetSafeHwnd()) << t;
    // The shown page sits in the splitter's right pane, and a splitter finds its panes by control
    // id, so 甲 carries the pane's id instead of its own. The count still moves past it.
    if (std::wstring(t) != L"甲") {
      EXPECT_EQ(id, (UINT)data->m_pView->GetDlgCtrlID()) << t;
    }
    ++id;
  }
  // No TREEPOS: the root item and its page, the only page shown.
  EXPECT_EQ(Item(L"甲"), Tree().GetSelectedItem());
  EXPECT_EQ(Page(L"甲"), frame->m_wndSplitter.GetPane(0, 1));
  for (const wchar_t* t : order) EXPECT_EQ(std::wstring(t) == L"甲", Page(t)->IsWindowVisible() != 0) << t;
  // Opening may activate the first page more than once, so just a minimum is asked here. After the
  // log is cleared below, one selection must give exactly one activation.
  EXPECT_GE(Count(L"PAGE_A active"), 1);

  // Choosing another page hides the first and activates the chosen one.
  g_log.clear();
  Tree().SelectItem(Item(L"丙"));
  ZkPumpMessages();
  EXPECT_TRUE(Page(L"丙")->IsWindowVisible());
  EXPECT_FALSE(Page(L"甲")->IsWindowVisible());
  EXPECT_EQ(Page(L"丙"), frame->m_wndSplitter.GetPane(0, 1));
  EXPECT_EQ(1, Count(L"PAGE_C active"));
  EXPECT_EQ(Page(L"丙"), CWnd::GetFocus());
  EXPECT_EQ(1, frame->SendMessage(0x7101));

  // Page pictures come after the tree's 256 colour swatches.
  CBitmap picture;
  CClientDC dc(frame);
  picture.CreateCompatibleBitmap(&dc, 16, 16);
  // The swatches take the indices 0 to 255, so the first picture gets 256 and the next 257. A
  // change in the number of swatches would shift every page picture.
  EXPECT_EQ(256, frame->AddImage(&picture));
  EXPECT_EQ(257, frame->AddImage(&picture));
  // A frame object that never got a window has no tree to add to, and must answer with -1 and null
  // instead of failing. It lives on the stack, so its deleting itself is switched off.
  CFrameOptions windowless;
  windowless.m_bAutoDelete = FALSE;
  EXPECT_EQ(-1, windowless.AddImage(&picture));
  EXPECT_EQ(nullptr, windowless.AddView(nullptr, L"戊", L"戊", -1, nullptr));
}

// At twice the usual resolution the tree's pictures are twice as large, as
// its rows' text: a page's picture (drawn at 96 dots an inch) grows with them.
TEST_F(OptionsFrame, AtTwiceTheResolutionThePagePicturesGrowWithTheTree) {
  // Has to stand before Open(), since the frame builds its picture list while it is created, and
  // stays in force until the test ends. 192 is twice 96, so a picture of 16 pixels must come out
  // at 32.
  ZkScreenDpiForTest twice(192);
  CFrameOptions* frame = Open();
  ASSERT_NE(nullptr, frame);
  CImageList* list = Tree().GetImageList(TVSIL_NORMAL);
  ASSERT_NE(nullptr, list);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(list->GetSafeHandle(), &cx, &cy));
  EXPECT_EQ(32, cx);
  EXPECT_EQ(32, cy);
  // white, its top left quarter red
  CClientDC dc(frame);
  CDC mem;
  mem.CreateCompatibleDC(&dc);
  CBitmap picture;
  picture.CreateCompatibleBitmap(&dc, 16, 16);
  CBitmap* old = mem.SelectObject(&picture);
  mem.FillSolidRect(0, 0, 16, 16, RGB(255, 255, 255));
  mem.FillSolidRect(0, 0, 8, 8, RGB(255, 0, 0));
  // A bitmap can be selected into one device context at a time, so the picture is released before
  // the frame gets to use it.
  mem.SelectObject(old);
  const int index = frame->AddImage(&picture);
  ASSERT_EQ(256, index);
  CBitmap shown;
  shown.CreateCompatibleBitmap(&dc, 40, 40);
  old = mem.SelectObject(&shown);
  // The canvas is 40 wide, larger than the 32 expected, and blue: whatever stays blue was not
  // covered by the picture.
  mem.FillSolidRect(0, 0, 40, 40, RGB(0, 0, 255));
  ASSERT_TRUE(list->Draw(&mem, index, CPoint(0, 0), ILD_NORMAL));
  // The red quarter of 8 by 8 should grow to 16 by 16. The point (13,13) would be white if the
  // picture were not enlarged, (19,19) lies just past the red part, the points at 29 are inside
  // the 32 pixels, and (35,35) is outside and must stay blue.
  const struct {
    int x, y;
    COLORREF colour;
  } at[] = {{2, 2, RGB(255, 0, 0)},       {13, 13, RGB(255, 0, 0)},  {19, 19, RGB(255, 255, 255)},
            {29, 29, RGB(255, 255, 255)}, {29, 2, RGB(255, 255, 255)}, {35, 35, RGB(0, 0, 255)}};
  for (const auto& p : at) EXPECT_EQ(p.colour, mem.GetPixel(p.x, p.y)) << p.x << "," << p.y;
  // The canvas is destroyed before the device context, as it was declared later, so it must be
  // deselected first.
  mem.SelectObject(old);
}

TEST_F(OptionsFrame, TheSavedTreePositionIsFoundDepthFirstAndWrittenBack) {
  // Written before the frame opens, because the position is read then. 丙 is a child, so a search
  // of the top level alone would miss it.
  CDataFile(sett).SetData(L"FRAMEOPTIONS", L"TREEPOS", L"丙");
  ASSERT_NE(nullptr, Open());
  EXPECT_EQ(Item(L"丙"), Tree().GetSelectedItem());
  EXPECT_TRUE(Page(L"丙")->IsWindowVisible());
  EXPECT_FALSE(Page(L"甲")->IsWindowVisible());
  Tree().SelectItem(Item(L"丁"));
  Close();
  EXPECT_EQ(nullptr, FrameGlobeInfo()->m_pOptionFrame);
  EXPECT_EQ(CString(L"丁"), Ini(L"FRAMEOPTIONS", L"TREEPOS"));
  // A position no item has any more falls back to nothing chosen by the frame.
  CDataFile(sett).SetData(L"FRAMEOPTIONS", L"TREEPOS", L"gone");
  ASSERT_NE(nullptr, Open());
  // Rules out just the item stored earlier; which item the tree picks by itself is left open.
  EXPECT_NE(Item(L"丙"), Tree().GetSelectedItem());
}

TEST_F(OptionsFrame, BindingChecksFollowTheBindingAndClosingStoresAValueForEveryPage) {
  struct Case {
    int binding;
    bool boxes;
  } cases[] = {{1, true}, {0, false}};
  // The order of the cases matters. The first one, with binding on, stores its changed checks in
  // the global binding, and the second opens on that list and must leave it alone.
  for (const Case& c : cases) {
    FrameGlobeInfo()->m_OptionBinding.m_bBindingFile = c.binding;
    FrameGlobeInfo()->m_OptionBinding.m_sBindingFile = L"/office/common.ini";
    ASSERT_NE(nullptr, Open());
    CFrameOptions* frame = Frame();
    EXPECT_EQ(c.boxes, (Tree().GetStyle() & TVS_CHECKBOXES) != 0) << c.binding;
    EXPECT_EQ(c.binding, frame->m_wndDlgOpr.m_btnBinding.GetCheck()) << c.binding;
    EXPECT_EQ(CString(L"/office/common.ini"), frame->m_wndDlgOpr.m_wndBrowse.GetPathName());
    EXPECT_EQ(c.binding != 0, frame->m_wndDlgOpr.m_wndBrowse.IsWindowEnabled() != 0) << c.binding;
    if (c.binding) {
      EXPECT_TRUE(Tree().GetCheck(Item(L"甲")));
      EXPECT_FALSE(Tree().GetCheck(Item(L"乙")));
      EXPECT_FALSE(Tree().GetCheck(Item(L"丙"))) << "a page missing from the binding";
      EXPECT_TRUE(Tree().GetCheck(Item(L"丁")));
      EXPECT_EQ(1, Count(L"PAGE_A active-bound"));
      // Both boxes are turned against their earlier values, so a store that merely copied the old
      // list would fail: 丙 goes from unchecked to checked, 甲 the other way.
      Tree().SetCheck(Item(L"丙"), TRUE);
      Tree().SetCheck(Item(L"甲"), FALSE);
    }
    Close();
    const BillRecord& stored = FrameGlobeInfo()->m_OptionBinding.m_arrOpsLoad;
    if (c.binding) {
      // Three entries were listed before; closing adds the fourth for 丙, which until then was
      // known to the tree alone.
      ASSERT_EQ(4, stored.GetSize());
      EXPECT_EQ(CString(L"FALSE"), stored.GetValueByName(L"甲"));
      EXPECT_EQ(CString(L"FALSE"), stored.GetValueByName(L"乙"));
      EXPECT_EQ(CString(L"TRUE"), stored.GetValueByName(L"丙"));
      EXPECT_EQ(CString(L"TRUE"), stored.GetValueByName(L"丁"));
    } else {
      // Switched off, the choices made while it was on are kept.
      EXPECT_EQ(CString(L"FALSE"), stored.GetValueByName(L"甲"));
      EXPECT_EQ(CString(L"TRUE"), stored.GetValueByName(L"丙"));
    }
  }
}

TEST_F(OptionsFrame, ClosingWritesTheBindingPlacementAndPosition) {
  FrameGlobeInfo()->m_OptionBinding.m_bBindingFile = 1;
  FrameGlobeInfo()->m_OptionBinding.m_sDefaultFile = L"/inst/default.ini";
  ASSERT_NE(nullptr, Open());
  Frame()->MoveWindow(40, 30, 820, 560);
  Close();
  // Items are numbered from 0 in list order. 丙 comes last, as number 3, because closing appends it
  // behind the three listed pages, and its info is empty since no function is listed for it. The
  // binding file is empty too, as the test sets just the default file.
  struct Key {
    const wchar_t* key;
    const wchar_t* value;
  } keys[] = {{L"SYSOPTIONSLOADnCount", L"4"},
              {L"SYSOPTIONSLOADItem0m_sName", L"甲"},
              {L"SYSOPTIONSLOADItem0m_sValue", L"TRUE"},
              {L"SYSOPTIONSLOADItem0m_sInfo", L"TEST_OPTIONS_ADD_A"},
              {L"SYSOPTIONSLOADItem1m_sValue", L"FALSE"},
              {L"SYSOPTIONSLOADItem3m_sName", L"丙"},
              {L"SYSOPTIONSLOADItem3m_sValue", L"FALSE"},
              {L"SYSOPTIONSLOADItem3m_sInfo", L""},
              {L"SYSm_bBindingFile", L"1"},
              {L"SYSm_sBindingFile", L""},
              {L"SYSm_sDefaultFile", L"/inst/default.ini"},
              {L"TREEPOS", L"甲"}};
  for (const Key& k : keys) EXPECT_EQ(CString(k.value), Ini(L"FRAMEOPTIONS", k.key)) << k.key;
  const std::string text = ReadAll(sett);
  EXPECT_NE(std::string::npos, text.find("[FRAMEOPTIONS]"));
  EXPECT_NE(std::string::npos, text.find("[FrameOptions_SplitterWnd]"));
  // The next frame comes back where this one was.
  CFrameOptions* again = Open();
  ASSERT_NE(nullptr, again);
  CRect r;
  again->GetWindowRect(&r);
  // MoveWindow takes a width and a height while the rectangle holds edges: 40 + 820 = 860 and 30 +
  // 560 = 590.
  EXPECT_EQ(CRect(40, 30, 860, 590), r);
}

TEST_F(OptionsFrame, ElevenMenuEntriesGiveTenCommandsWithSeparatorsAndTheCurrentViewIsCleared) {
  ASSERT_NE(nullptr, Open());
  RecordingPage* page = Page(L"甲");
  CMenu none;
  EXPECT_FALSE(page->LoadRMenu(none)) << "a page without entries shows no menu";
  // One function name for each entry; an empty one gives a menu item that runs nothing. The
  // eleventh entry names function 0 again, so running it by mistake would show in that counter.
  const wchar_t* functions[] = {L"TEST_OPTIONS_MENU_0", L"", L"", L"TEST_OPTIONS_MENU_3", L"", L"",
                                L"", L"", L"", L"TEST_OPTIONS_MENU_9", L"TEST_OPTIONS_MENU_0"};
  for (int i = 0; i < 11; i++) {
    CString name;
    // The "-" on entries 0 and 3 puts a separator after each of them in the menu.
    name.Format(L"操作%d", i);
    Put(page->m_arrRMenu, name, functions[i], i == 0 || i == 3 ? L"-" : L"");
  }
  CMenu menu;
  ASSERT_TRUE(page->LoadRMenu(menu));
  std::vector<UINT> ids;
  std::vector<CString> texts;
  for (UINT k = 0; k < menu.GetMenuItemCount(); k++) {
    ids.push_back(menu.GetMenuItemID((int)k));
    CString t;
    menu.GetMenuString(k, t, MF_BYPOSITION);
    texts.push_back(t);
  }
  // A command id is 32987 plus the entry's index, so entry 3 has 32990 and entry 9 has 32996.
  // Separators report the id 0. Ten commands and two separators make twelve items, which is why
  // 操作9 stands at index 11; the eleventh entry is dropped.
  EXPECT_EQ((std::vector<UINT>{32987, 0, 32988, 32989, 32990, 0, 32991, 32992, 32993, 32994, 32995, 32996}), ids);
  EXPECT_EQ(CString(L"操作0"), texts[0]);
  EXPECT_EQ(CString(L"操作9"), texts[11]);

  // The user picks the fourth entry from the menu.
  {
    // The answer is scripted before the message is sent, as the menu waits for a choice inside
    // that call.
    CZkUiScript ui;
    ui.MenuAnswer(32990);
    page->SendMessage(WM_CONTEXTMENU, (WPARAM)page->m_hWnd, MAKELPARAM(100, 100));
    ZkPumpMessages();
  }
  EXPECT_EQ(1, g_menuRuns[3]);
  // The global points at the page whose menu was used. It must be null again after closing, or it
  // would outlive the page.
  EXPECT_EQ(page, FrameGlobeInfo()->m_pOptionView);
  page->SendMessage(WM_COMMAND, 32996);
  EXPECT_EQ(1, g_menuRuns[9]);
  // 11 is one past the last entry and -1 lies before the first; neither may run anything. Entries
  // 0 and 10 both name function 0, so clamping the index at either end would show in counter 0.
  page->OnClickRMenu(11);
  page->OnClickRMenu(-1);
  EXPECT_EQ(0, g_menuRuns[0]);
  Close();
  EXPECT_EQ(nullptr, FrameGlobeInfo()->m_pOptionView);
  EXPECT_EQ(nullptr, FrameGlobeInfo()->m_pOptionFrame);
}

TEST_F(OptionsFrame, SizingStopsAtSixHundredAndASecondCreateRestores) {
  CFrameOptions* frame = Open();
  ASSERT_NE(nullptr, frame);
  // The edge being dragged gives way and the opposite one stays. Dragging the right edge to a
  // width of 400 sets it to 100 + 600 = 700; dragging the left edge sets it to 700 - 600 = 100.
  // Corners follow their left or right part. The height of 350 is left as asked, and so is the
  // last case, 700 wide.
  struct Case {
    UINT side;
    CRect asked, given;
  } cases[] = {{WMSZ_RIGHT, CRect(100, 50, 500, 400), CRect(100, 50, 700, 400)},
               {WMSZ_LEFT, CRect(300, 50, 700, 400), CRect(100, 50, 700, 400)},
               {WMSZ_BOTTOMLEFT, CRect(450, 50, 700, 400), CRect(100, 50, 700, 400)},
               {WMSZ_TOPRIGHT, CRect(100, 50, 300, 400), CRect(100, 50, 700, 400)},
               {WMSZ_RIGHT, CRect(100, 50, 800, 400), CRect(100, 50, 800, 400)}};
  for (const Case& c : cases) {
    CRect r = c.asked;
    // The message carries a pointer to the rectangle, and the frame corrects it in place.
    frame->SendMessage(WM_SIZING, c.side, (LPARAM)(LPRECT)&r);
    EXPECT_EQ(c.given, r) << c.side;
  }
  frame->ShowWindow(SW_MINIMIZE);
  EXPECT_TRUE(frame->IsIconic());
  // The frame is minimised but still exists, so the call must return the same object and restore
  // it, not open a second one.
  EXPECT_EQ(frame, CFrameOptions::CreateFrame(FrameGlobeInfo()->m_pOptionFrame, nullptr));
  EXPECT_FALSE(frame->IsIconic());
  EXPECT_EQ(frame, FrameGlobeInfo()->m_pOptionFrame);
}

// --- the command bar ---------------------------------------------------------------------
class OptionsBar : public OptionsFrame {
 protected:
  CDlgOptionsOpr& Bar() { return Frame()->m_wndDlgOpr; }
  // Finds lines that contain the text and keeps their order, with arguments included, unlike
  // Count. Callers pass a leading space so that the match begins at the call and not inside a page
  // name.
  std::vector<std::wstring> Of(const wchar_t* call) {
    std::vector<std::wstring> out;
    for (const auto& l : g_log)
      if (l.find(call) != std::wstring::npos) out.push_back(l);
    return out;
  }
};

TEST_F(OptionsBar, EnterAndEscapeInTheFileBoxDoNothing) {
  ASSERT_NE(nullptr, Open());
  g_log.clear();
  CEdit& edit = Bar().m_wndBrowse.GetEditCtrl();
  // In a plain dialog Enter would act as OK and Escape as Cancel, even from an edit box. Here
  // either would close the whole frame, so the keys are sent with the focus in the box.
  edit.SetFocus();
  ZkPressKey(VK_RETURN);
  ZkPressKey(VK_ESCAPE);
  ZkPumpMessages();
  ASSERT_NE(nullptr, Frame());
  EXPECT_TRUE(Bar().IsWindowVisible());
  EXPECT_TRUE(Of(L" ok").empty());
  EXPECT_TRUE(Of(L" cancel").empty());
}

TEST_F(OptionsBar, ApplyLeavesBoundAndUnnamedPagesOutOfTheConfigurationButRefreshesThem) {
  FrameGlobeInfo()->m_OptionBinding.m_bBindingFile = 1;
  ASSERT_NE(nullptr, Open());
  // 甲 is bound but was never shown; 丙 gets bound by its box now.
  Tree().SelectItem(Item(L"乙"));
  Tree().SetCheck(Item(L"丙"), TRUE);
  ZkPumpMessages();
  g_log.clear();
  ZkPressButton(&Bar(), CDlgOptionsOpr::IDC_APPLY);
  const CString cfgs = STDGlobeInfo()->GetCfgsFile();
  // Of the four pages just 乙 is left: 甲 is bound, 丙 was bound by its box a moment ago, and 丁 is
  // bound and has no name. The key is empty, hence nothing before the bar.
  EXPECT_EQ((std::vector<std::wstring>{L"PAGE_B save [|" + std::wstring(cfgs.GetString()) + L"]"}), Of(L" save"));
  // The pages' OnOK runs for all four, bound and unnamed ones too; just the saving is selective.
  EXPECT_EQ(4u, Of(L" ok").size());
  // Every page showed its settings again, bound ones included.
  EXPECT_EQ((std::vector<std::wstring>{L"PAGE_A refresh", L"PAGE_B refresh", L"PAGE_C refresh", L" refresh"}),
            Of(L" refresh"));
  EXPECT_EQ(1, Page(L"甲")->m_bBinding);
  EXPECT_EQ(1, Page(L"丙")->m_bBinding);
  EXPECT_EQ(0, Page(L"乙")->m_bBinding);
  EXPECT_EQ(CString(L"saved"), CDataFile(cfgs).GetData(L"PAGES", L"PAGE_B", CString()));
  EXPECT_EQ(CString(), CDataFile(cfgs).GetData(L"PAGES", L"PAGE_A", CString()));
  ASSERT_NE(nullptr, Frame()) << "apply keeps the frame";
}

TEST_F(OptionsBar, OkAppliesAndClosesCancelClosesWithoutSaving) {
  // Binding is off here, so OK saves 甲, 乙 and 丙 and leaves out just the unnamed 丁: 4 - 1 = 3.
  // Cancel still tells all four pages but saves none.
  struct Case {
    int button;
    const wchar_t* call;
    size_t saves;
  } cases[] = {{CDlgOptionsOpr::IDC_OK, L" ok", 3}, {CDlgOptionsOpr::IDC_CANCEL, L" cancel", 0}};
  for (const Case& c : cases) {
    ASSERT_NE(nullptr, Open());
    g_log.clear();
    ZkPressButton(&Bar(), c.button);
    ZkPumpMessages();
    EXPECT_EQ(nullptr, FrameGlobeInfo()->m_pOptionFrame) << c.button;
    EXPECT_EQ(4u, Of(c.call).size()) << c.button;
    EXPECT_EQ(c.saves, Of(L" save").size()) << c.button;
  }
}

TEST_F(OptionsBar, RestoringDefaultsAsksFirstAndNeedsTheDefaultFile) {
  WriteFile("defaults.ini", "[X]\r\n");
  const CString defaults = CString(root_.c_str()) + L"/defaults.ini";
  // The first message is the question, the second the complaint about a missing file. No gives one
  // message; Yes with an empty or nonexistent path gives both; Yes with a real file gives the
  // question alone, and then the page is loaded before it is reset. Just 甲, the page shown, takes
  // part.
  struct Case {
    int answer;
    const wchar_t* file;
    std::vector<std::wstring> calls;
    size_t messages;
  } cases[] = {{IDNO, L"", {}, 1},
               {IDYES, L"", {}, 2},
               {IDYES, L"/nowhere/defaults.ini", {}, 2},
               {IDYES, defaults.GetString(), {L"PAGE_A load [|" + std::wstring(defaults.GetString()) + L"]", L"PAGE_A reset"}, 1}};
  for (const Case& c : cases) {
    FrameGlobeInfo()->m_OptionBinding.m_sDefaultFile = c.file;
    ASSERT_NE(nullptr, Open());
    g_log.clear();
    CZkUiScript ui;
    ui.MessageAnswer(c.answer);
    // Queued for the second message and left unused in the cases where that one doesn't come.
    ui.MessageAnswer(IDOK);
    ZkPressButton(&Bar(), CDlgOptionsOpr::IDC_RESET);
    std::vector<std::wstring> calls;
    for (const auto& l : g_log)
      if (l.find(L" load") != std::wstring::npos || l.find(L" reset") != std::wstring::npos) calls.push_back(l);
    EXPECT_EQ(c.calls, calls) << c.file;
    ASSERT_EQ(c.messages, ui.m_log.size()) << c.file;
    EXPECT_NE(-1, ui.m_log[0].Find(L"确定要恢复系统默认值吗？"));
    if (c.messages == 2) {
      EXPECT_NE(-1, ui.m_log[1].Find(L"找不到默认值文件, 请重新安装!"));
    }
    Close();
  }
}

TEST_F(OptionsBar, SaveAndLoadTouchOnlyNamedUnboundPages) {
  FrameGlobeInfo()->m_OptionBinding.m_bBindingFile = 1;
  ASSERT_NE(nullptr, Open());
  const CString chosen = CString(root_.c_str()) + L"/mine.ini";
  // Saving comes first, so the file to load from exists by the time the second case picks it.
  struct Case {
    int button;
    const wchar_t* call;
  } cases[] = {{CDlgOptionsOpr::IDC_SAVE, L" save"}, {CDlgOptionsOpr::IDC_LOAD, L" load"}};
  for (const Case& c : cases) {
    g_log.clear();
    {
      // The inner block ends this script before the next begins, which keeps the cancelling answer
      // away from the second press.
      CZkUiScript ui;
      ui.Cancel();
      ZkPressButton(&Bar(), c.button);
    }
    EXPECT_TRUE(g_log.empty()) << "a cancelled file dialog";
    CZkUiScript ui;
    ui.FileAnswer(chosen);
    ZkPressButton(&Bar(), c.button);
    // All four pages get OnOK before either action, for loading as well as for saving, though just
    // two of them take part in the file.
    EXPECT_EQ(4u, Of(L" ok").size());
    // 乙 and 丙 are unbound and named; 甲 is bound, 丁 has no name.
    const std::wstring args = L" [|" + std::wstring(chosen.GetString()) + L"]";
    EXPECT_EQ((std::vector<std::wstring>{L"PAGE_B" + std::wstring(c.call) + args, L"PAGE_C" + std::wstring(c.call) + args}),
              Of(c.call));
  }
  EXPECT_EQ(CString(L"saved"), CDataFile(chosen).GetData(L"PAGES", L"PAGE_B", CString()));
}

TEST_F(OptionsBar, TheBindBoxSwitchesTheChecksAndTheFileBox) {
  ASSERT_NE(nullptr, Open());
  ASSERT_FALSE(Tree().GetStyle() & TVS_CHECKBOXES);
  ZkPressButton(&Bar(), CDlgOptionsOpr::IDC_BINDING);
  EXPECT_TRUE(Tree().GetStyle() & TVS_CHECKBOXES);
  EXPECT_TRUE(Bar().m_wndBrowse.IsWindowEnabled());
  // The boxes are filled from the binding's stored values the moment they appear.
  EXPECT_TRUE(Tree().GetCheck(Item(L"甲")));
  EXPECT_FALSE(Tree().GetCheck(Item(L"乙")));
  Tree().SetCheck(Item(L"乙"), TRUE);
  ZkPressButton(&Bar(), CDlgOptionsOpr::IDC_BINDING);
  EXPECT_FALSE(Tree().GetStyle() & TVS_CHECKBOXES);
  EXPECT_FALSE(Bar().m_wndBrowse.IsWindowEnabled());
  // Taking the style away doesn't by itself remove the state images of existing items, so they are
  // cleared item by item. 丙 is a child, which proves that the clearing goes below the top level.
  EXPECT_EQ(0u, Tree().GetItemState(Item(L"丙"), TVIS_STATEIMAGEMASK)) << "state images cleared below the top";
  // Switching the boxes off stores the checks in the frame's own copy of the binding straight
  // away, without waiting for the frame to close.
  EXPECT_EQ(CString(L"TRUE"), Frame()->m_OptionBinding.m_arrOpsLoad.GetValueByName(L"乙"));

  // A chosen file becomes the binding's and every page shows its settings again.
  g_log.clear();
  // Setting the path by code has the same effect as choosing a file, so no dialog needs to be
  // scripted.
  Bar().m_wndBrowse.SetPathName(L"/office/院标.ini");
  EXPECT_EQ(CString(L"/office/院标.ini"), Frame()->m_OptionBinding.m_sBindingFile);
  EXPECT_EQ(4u, Of(L" refresh").size());

  // On an empty tree unchecking leaves the file box enabled. The tree owns its
  // items' data: emptied the way its owner empties it.
  Tree().CleanItemData();
  Tree().DeleteAllItems();
  ZkPressButton(&Bar(), CDlgOptionsOpr::IDC_BINDING);
  ZkPressButton(&Bar(), CDlgOptionsOpr::IDC_BINDING);
  EXPECT_FALSE(Tree().GetStyle() & TVS_CHECKBOXES);
  EXPECT_TRUE(Bar().m_wndBrowse.IsWindowEnabled());
  g_log.clear();
  ZkPressButton(&Bar(), CDlgOptionsOpr::IDC_HELP_BTN);
  EXPECT_TRUE(g_log.empty());
}

// --- the picture of the frame ------------------------------------------------------------------
struct PageDlg : public CDlgOptions {
  enum { IDD = 9884 };
  PageDlg() : CDlgOptions(IDD) {}
};
// Registers the dialog from memory under PageDlg's id, so one of these must exist before a dialog
// with that id is created. The style is WS_CHILD without WS_VISIBLE: the dialog lives inside a
// page and has to be shown by its owner.
struct PageTemplate {
  PageTemplate() {
    ZkDlgTemplate t(PageDlg::IDD, L"", 0, 0, 200, 120, DS_SETFONT | DS_CONTROL | WS_CHILD, L"宋体", 9);
    t.GroupBox(L"比例", 1001, 6, 6, 180, 60);
    t.AutoCheckBox(L"打印比例", 1002, 14, 20, 80, 12);
    t.EditText(1003, 14, 40, 120, 14);
    AfxRegisterDialog(NULL, t);
  }
};
void AddDialogPage() {
  CFrameOptions* frame = Frame();
  if (!frame) return;
  // Built on the first call and kept, so the template is registered before Create below looks for
  // it and not again when another test adds the page.
  static const PageTemplate once;
  auto* view = new CViewOptions;
  view->m_sPageName = L"PAGE_DLG";
  // The page goes into the frame first, because its window must exist before the dialog can be
  // created as its child. Next the page is given the dialog, which is then shown, and last the
  // page fits it to its own size.
  frame->AddView(nullptr, L"基础设置", L"基础设置", -1, view);
  auto* dlg = new PageDlg;
  dlg->Create(PageDlg::IDD, view);
  view->SetDialog(dlg);
  dlg->ShowWindow(SW_SHOW);
  view->SizeView();
}

TEST_F(OptionsFrame, APictureShowsTheTreeThePageAndTheBar) {
  STDGlobeInfo()->AddFunction(L"TEST_OPTIONS_ADD_DLG", AddDialogPage, 0);
  BillRecord& pages = FrameGlobeInfo()->m_OptionBinding.m_arrOpsLoad;
  // Put at the front, so this page becomes the root item and is the one shown when the frame
  // opens.
  Put(pages, L"基础设置", L"TRUE", L"TEST_OPTIONS_ADD_DLG", 0);
  CFrameOptions* frame = Open();
  ASSERT_NE(nullptr, frame);
  frame->MoveWindow(0, 0, 900, 600);
  ZkPumpMessages();
  const CString png = CString(root_.c_str()) + L"/options.png";
  ASSERT_TRUE(ZkWindowToPng(frame->m_hWnd, png));
  EXPECT_GT(ReadAll(png).size(), 1000u);
  // The bitmap belongs to the caller and is deleted below, once the three areas have been
  // measured.
  HBITMAP bmp = ZkRenderWindow(frame->m_hWnd);
  ASSERT_NE(nullptr, bmp);
  auto inFrame = [&](CWnd* w) { return frametest::InTop(frame, w); };
  CViewOptions* page = dynamic_cast<CViewOptions*>(Tree().GetCmdItemData(Item(L"基础设置"))->m_pView);
  ASSERT_NE(nullptr, page);
  EXPECT_TRUE(page->IsWindowVisible());
  EXPECT_GT(frametest::Inked(bmp, inFrame(&Tree()), GetSysColor(COLOR_WINDOW)), 20) << "the tree's texts";
  EXPECT_GT(frametest::Inked(bmp, inFrame(page->GetDialog()), GetSysColor(COLOR_BTNFACE)), 20) << "the page's controls";
  EXPECT_GT(frametest::Inked(bmp, inFrame(&Frame()->m_wndDlgOpr), GetSysColor(COLOR_BTNFACE)), 50) << "the bar's buttons";
  DeleteObject(bmp);
  Close();
  // The fixture's TearDown doesn't know this function, so the test that registered it takes it out
  // again.
  STDGlobeInfo()->DelFunction(L"TEST_OPTIONS_ADD_DLG", 0);
}

// Tab goes round the shown page, the bar's buttons and the tree as in one
// dialog; Shift+Tab goes the other way; Space presses the button it reached.
TEST_F(OptionsBar, TabGoesRoundThePageTheBarAndTheTree) {
  STDGlobeInfo()->AddFunction(L"TEST_OPTIONS_ADD_DLG", AddDialogPage, 0);
  Put(FrameGlobeInfo()->m_OptionBinding.m_arrOpsLoad, L"基础设置", L"TRUE", L"TEST_OPTIONS_ADD_DLG", 0);
  CFrameOptions* frame = Open();
  ASSERT_NE(nullptr, frame);
  Tree().SelectItem(Item(L"基础设置"));
  ZkPumpMessages();
  CViewOptions* page = dynamic_cast<CViewOptions*>(Tree().GetCmdItemData(Item(L"基础设置"))->m_pView);
  ASSERT_TRUE(page && page->IsWindowVisible() && page->GetDialog());
  // 1002 is the check box and 1003 the edit box of the page's template; the group box, 1001, takes
  // no focus.
  const HWND first = page->GetDialog()->GetDlgItem(1002)->m_hWnd;
  const HWND edit = page->GetDialog()->GetDlgItem(1003)->m_hWnd;
  const HWND ok = Bar().GetDlgItem(CDlgOptionsOpr::IDC_OK)->m_hWnd;
  const HWND help = Bar().GetDlgItem(CDlgOptionsOpr::IDC_HELP_BTN)->m_hWnd;
  const HWND tree = Tree().m_hWnd;
  ::SetFocus(first);
  std::vector<HWND> round;
  // Records each stop up to and including the return to the first one. The limit of 40 ends the
  // loop if Tab gets stuck elsewhere, and the assertion after it then fails.
  for (int i = 0; i < 40; ++i) {
    ZkPressKey(VK_TAB);
    round.push_back(::GetFocus());
    if (round.back() == first) break;
  }
  ASSERT_EQ(first, round.back()) << "Tab comes back to where it started";
  // Index of a window in the recorded round. One that was never reached gives the round's length,
  // so it can't pass as coming before another.
  auto at = [&](HWND h) { return std::find(round.begin(), round.end(), h) - round.begin(); };
  EXPECT_LT(at(edit), at(ok));
  EXPECT_LT(at(ok), at(help));
  EXPECT_LT(at(help), at(tree));
  // The last entry is the starting control itself, at size - 1, so the tree must stand at size -
  // 2.
  EXPECT_EQ(at(tree) + 1, (long)round.size() - 1) << "the tree comes just before the page";
  struct Step {
    HWND from;
    UINT mods;
    HWND to;
  };
  // Each step sets the focus afresh, so one failure doesn't spoil the next. The first two go
  // backwards across the seams between page, tree and bar, the next two forwards. The last takes
  // its target from the recorded round, as the stop after the edit box has no name here.
  const Step steps[] = {
      {first, MK_SHIFT, tree}, {tree, MK_SHIFT, help}, {tree, 0, first}, {help, 0, tree}, {edit, 0, round[at(edit) + 1]}};
  for (const Step& s : steps) {
    ::SetFocus(s.from);
    ZkPressKey(VK_TAB, s.mods);
    EXPECT_EQ(s.to, ::GetFocus()) << "from " << at(s.from) << (s.mods ? " with Shift" : "");
  }
  // Space on 确定 reached by Tab closes the frame
  ::SetFocus(help);
  // Two steps back from the help button reach 确定, so exactly one stop lies between them.
  ZkPressKey(VK_TAB, MK_SHIFT);
  ZkPressKey(VK_TAB, MK_SHIFT);
  ASSERT_EQ(ok, ::GetFocus());
  ZkPressKey(VK_SPACE);
  ZkPumpMessages();
  EXPECT_FALSE(::IsWindow(frame->GetSafeHwnd()) && frame->IsWindowVisible());
  STDGlobeInfo()->DelFunction(L"TEST_OPTIONS_ADD_DLG", 0);
}

// A page dialog that tells what reached it and when it goes.
struct CountingDlg : public CDlgOptions {
  // Both pointers belong to the test and must outlive the dialog, as the destructor still writes
  // through one of them.
  CountingDlg(std::vector<std::wstring>* calls, bool* gone) : CDlgOptions(PageDlg::IDD), calls(calls), gone(gone) {}
  ~CountingDlg() override { *gone = true; }
  // This and the other int overrides return 0 on purpose: the page is expected to answer 1
  // whatever its dialog says.
  int OnApply() override { calls->push_back(L"apply"); return 0; }
  void OnReset() override { calls->push_back(L"reset"); }
  int OnSetActive() override { calls->push_back(L"active"); return 0; }
  int OnKillActive() override { calls->push_back(L"kill"); return 0; }
  int OnQueryCancel() override { calls->push_back(L"query"); return 0; }
  void SaveFile(CString key, CString file) override { calls->push_back(L"save " + std::wstring((key + L"|" + file).GetString())); }
  void LoadFile(CString key, CString file) override { calls->push_back(L"load " + std::wstring((key + L"|" + file).GetString())); }
  std::vector<std::wstring>* calls;
  bool* gone;
};

TEST(OptionsPage, ThePageForwardsToItsDialogAndOwnsIt) {
  static const PageTemplate once;
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  auto* page = new CViewOptions;
  ASSERT_TRUE(page->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 1));
  // Without a dialog the answers are still 1.
  EXPECT_EQ(1, page->OnApply());
  EXPECT_EQ(1, page->OnSetActive());
  std::vector<std::wstring> calls;
  bool firstGone = false, secondGone = false;
  auto* first = new CountingDlg(&calls, &firstGone);
  ASSERT_TRUE(first->Create(PageDlg::IDD, page));
  // Links both ways: the page keeps the dialog and the dialog's m_pView is set to the page. From
  // here on the page owns it and the test must not delete it.
  page->SetDialog(first);
  EXPECT_EQ(page, first->m_pView);
  EXPECT_EQ(first, page->GetDialog());
  EXPECT_EQ(1, page->OnApply());
  page->OnReset();
  EXPECT_EQ(1, page->OnSetActive());
  EXPECT_EQ(1, page->OnKillActive());
  EXPECT_EQ(1, page->OnQueryCancel());
  page->SaveFile(L"K", L"f.ini");
  page->LoadFile(L"", L"g.ini");
  // The initial update reaches the dialog as another OnSetActive, which is the second "active" at
  // the end of the expected list.
  page->SendMessage(WM_INITIALUPDATE);
  EXPECT_EQ((std::vector<std::wstring>{L"apply", L"reset", L"active", L"kill", L"query", L"save K|f.ini", L"load |g.ini",
                                       L"active"}),
            calls);
  // The dialog fills the page, also after a resize; a page smaller than the
  // dialog was made keeps it whole and scrolls it.
  page->MoveWindow(0, 0, 460, 380);
  CRect r;
  first->GetWindowRect(&r);
  EXPECT_EQ(CSize(460, 380), r.Size());
  EXPECT_FALSE(page->GetStyle() & (WS_VSCROLL | WS_HSCROLL));
  // Smaller than the dialog's 300 by 240 in both directions, so both scroll bars have to appear.
  page->MoveWindow(0, 0, 260, 180);
  first->GetWindowRect(&r);
  EXPECT_EQ(CSize(300, 240), r.Size()) << "the dialog is squeezed below the size it was made at";
  EXPECT_EQ(WS_VSCROLL | WS_HSCROLL, page->GetStyle() & (WS_VSCROLL | WS_HSCROLL));
  page->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
  // SB_BOTTOM has the same value as SB_RIGHT, so it means the far end for the horizontal bar too.
  page->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
  CRect view;
  page->GetClientRect(&view);
  // The client area leaves out the scroll bars but is in the page's own coordinates; it is
  // converted because GetWindowRect answers in screen coordinates.
  page->ClientToScreen(&view);
  first->GetWindowRect(&r);
  EXPECT_EQ(view.BottomRight(), r.BottomRight()) << "scrolled to its end, the dialog's far corner shows";
  // OK and Cancel of the dialog itself never close it.
  first->SendMessage(WM_COMMAND, IDOK);
  first->SendMessage(WM_COMMAND, IDCANCEL);
  EXPECT_NE(nullptr, first->GetSafeHwnd());
  // A second dialog takes the place of the first, which goes.
  auto* second = new CountingDlg(&calls, &secondGone);
  ASSERT_TRUE(second->Create(PageDlg::IDD, page));
  // Replacing deletes the first dialog at once, which its destructor reports through firstGone, so
  // no pointer to it may be used after this.
  page->SetDialog(second);
  EXPECT_TRUE(firstGone);
  EXPECT_FALSE(secondGone);
  // Destroying the host takes its child windows along: the page, and with it the second dialog,
  // whose object must be deleted and not just lose its window.
  host.DestroyWindow();
  EXPECT_TRUE(secondGone) << "the page's dialog goes with the page";
}

}  // namespace editor_options_test
