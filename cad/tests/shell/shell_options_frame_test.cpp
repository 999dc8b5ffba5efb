// ZK_OPTIONS in the host: the module's options frame, its tree of pages and
// their settings, and the layer and text-style pages' menu operations on the
// current drawing.
#include <afxcmn.h>

#include <deque>

#include "AcLayerOpr.h"
#include "CmdTreeCtrl.h"
#include "FrameAcOption.h"
#include "FrameGlobeInfo.h"
#include "GridCtrl.h"
#include "PravikGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "ViewCmdTree.h"
#include "ViewFont.h"
#include "ViewLayer.h"
#include "dbsymtb.h"
#include "layout_check.h"

#include <functional>
#include "shell_options_support.h"
#include "zkwin.h"
#include "screen_dpi.h"

namespace shell_options_frame_test {

// Holds what the drawing's command line printed, outside any test, so that a lambda without
// captures can append to it from the print sink. The static outlives a test, so clear it before
// each use.
std::wstring& TextStylePrinted() {
  static std::wstring text;
  return text;
}

// Fixture for tests that open the real options frame. ZK_OPTIONS stores the frame in
// FrameGlobeInfo()->m_pOptionFrame, and the helpers fetch it from there on every call instead of
// keeping a pointer. Tree() and Page() use the result of Frame() unchecked, so a test must have
// opened the frame before it calls them.
class OptionsFrame : public ShellStarted {
 protected:
  void SetUp() override {
    ShellStarted::SetUp();
    // Fixes the screen at 1600 by 1000 before a frame is made, so the layout tests measure against
    // a known size.
    ZkSetScreenSize(1600, 1000);
  }
  void TearDown() override {
    // The holder is null when a test never opened the frame or has closed it itself. A frame still
    // open is destroyed before the base class takes the shell down.
    if (CWnd* frame = FrameGlobeInfo()->m_pOptionFrame)
      if (frame->GetSafeHwnd()) frame->DestroyWindow();
    ShellStarted::TearDown();
  }
  // Calls the registered command's function directly, with no command line in between. The ASSERT
  // leaves only this helper when the command is unknown and the calling test runs on, which is why
  // tests check Frame() or the page afterwards.
  void Type(const wchar_t* command) {
    AcEdCommand* c = acedRegCmds->lookupCmd(command);
    ASSERT_NE(nullptr, c) << command;
    c->functionAddr()();
  }
  // Gives null when no frame is held, and also when the held window is not a CFrameOptions.
  CFrameOptions* Frame() { return DYNAMIC_DOWNCAST(CFrameOptions, FrameGlobeInfo()->m_pOptionFrame); }
  // "caption" for a top-level item, "  caption" for a child.
  std::vector<std::wstring> Tree() {
    // Walks two levels only; an item below a child would not be listed.
    std::vector<std::wstring> out;
    CCmdTreeCtrl* tree = Frame()->GetTree();
    for (HTREEITEM top = tree->GetRootItem(); top; top = tree->GetNextSiblingItem(top)) {
      out.push_back(tree->GetItemText(top).GetString());
      for (HTREEITEM c = tree->GetChildItem(top); c; c = tree->GetNextSiblingItem(c))
        out.push_back(L"  " + std::wstring(tree->GetItemText(c).GetString()));
    }
    return out;
  }
  // Finds a page by class and by page name together, because the user page and the system page of
  // one kind share a class: CViewLayer serves both FKEY_LAYER_USER and FKEY_LAYER_SYSTEM. Returns
  // null when no view matches both.
  template <class View>
  View* Page(const wchar_t* pageName) {
    CArray<CView*, CView*> views;
    Frame()->GetPageViews(views);
    for (INT_PTR i = 0; i < views.GetSize(); ++i)
      if (auto* v = dynamic_cast<View*>(views[i]))
        if (v->m_sPageName == pageName) return v;
    return nullptr;
  }
  AcDbObjectId Layer(const wchar_t* name, int colour, const wchar_t* lineType = L"Continuous") {
    return CAcLayerOpr::AddLayer(name, colour, lineType, db, 0, nullptr);
  }
  AcDbObjectId LineOn(AcDbObjectId layer) {
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    line->setLayer(layer);
    return addToModel(db, line);
  }
  // Runs a menu entry by its number without showing the menu. In the tests below 0 picks an entity
  // in the drawing, 1 creates layers, 2 needs selected layers, 3 replaces layers and 5 opens the
  // chooser for importing.
  void RunMenu(CViewOptions* page, int entry) { page->OnClickRMenu(entry); }
};

TEST_F(OptionsFrame, ZkOptionsOpensTheHostFrameWithItsPagesOnce) {
  Start();
  PravikGlobeInfo()->SetWindowHooks(nullptr);
  Type(L"ZK_OPTIONS");
  CFrameOptions* frame = Frame();
  ASSERT_NE(nullptr, frame);
  EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CFrameAcOption)));
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_EQ(TRUE, frame->SendMessage(0x7101));
  // Five top-level items and two children, in tree order; the two leading spaces come from Tree()
  // and mark the system pages as children of their user pages.
  const std::vector<std::wstring> want = {L"基础设置", L"用户图层", L"  系统图层", L"用户文字样式", L"  系统文字样式",
                                          L"标注样式", L"简化命令"};
  EXPECT_EQ(want, Tree());
  // A second ZK_OPTIONS must bring back the minimized frame: the same pointer, no longer an icon.
  frame->ShowWindow(SW_MINIMIZE);
  Type(L"ZK_OPTIONS");
  EXPECT_EQ(frame, Frame());
  EXPECT_FALSE(frame->IsIconic());
  // Closing clears the holder; the next ZK_OPTIONS makes a new frame.
  frame->DestroyWindow();
  EXPECT_EQ(nullptr, FrameGlobeInfo()->m_pOptionFrame);
}

// Every page as the tree shows it: its texts whole, its controls inside
// the frame and none over another; the unit box shows one drop button; the
// first item's picture stands whole in the tree.
TEST_F(OptionsFrame, EveryPageShowsItsTextsWholeInTheFrame) {
  Start();
  PravikGlobeInfo()->SetWindowHooks(nullptr);
  Type(L"ZK_OPTIONS");
  CFrameOptions* frame = Frame();
  ASSERT_NE(nullptr, frame);
  ZkPumpMessages();
  CCmdTreeCtrl* tree = frame->GetTree();
  // The items are collected before any is selected, parents ahead of their children, so items[0]
  // is the first top-level item used again further down.
  std::vector<HTREEITEM> items;
  for (HTREEITEM top = tree->GetRootItem(); top; top = tree->GetNextSiblingItem(top)) {
    items.push_back(top);
    for (HTREEITEM c = tree->GetChildItem(top); c; c = tree->GetNextSiblingItem(c)) items.push_back(c);
  }
  ASSERT_FALSE(items.empty());
  for (HTREEITEM item : items) {
    const std::wstring page = tree->GetItemText(item).GetString();
    SCOPED_TRACE(page);
    tree->SelectItem(item);
    // Selecting an item switches the page; the pending messages have to run before the windows are
    // measured.
    ZkPumpMessages();
    std::vector<std::wstring> faults = layout_check::CheckWindow(frame->m_hWnd, L"options frame at " + page);
    EXPECT_TRUE(faults.empty()) << layout_check::Joined(faults);
  }
  // the first item's picture and text lie inside the tree
  CRect text, client;
  // TRUE asks for the rectangle of the text alone. The picture stands to its left, so its left
  // edge is worked out as text.left - cx: with a 16 pixel picture the text has to start at least
  // 16 pixels into the tree.
  ASSERT_TRUE(tree->GetItemRect(items[0], &text, TRUE));
  tree->GetClientRect(&client);
  // Stays 0 without an image list, and then the check covers only the text.
  int cx = 0, cy = 0;
  if (CImageList* images = tree->GetImageList(TVSIL_NORMAL)) ImageList_GetIconSize(images->m_hImageList, &cx, &cy);
  EXPECT_GE(text.left - cx, client.left);
  EXPECT_GE(text.top, client.top);
  // the base page's unit box: a drop-down list without a scroll bar of its field
  tree->SelectItem(items[0]);
  ZkPumpMessages();
  CArray<CView*, CView*> views;
  frame->GetPageViews(views);
  // Keeps the loop from passing unnoticed when no page has a control 222. GetDlgItem looks only at
  // direct children, so it is asked of each child window of a view, not of the view itself.
  bool seen = false;
  for (INT_PTR i = 0; i < views.GetSize(); ++i)
    for (CWnd* w = views[i]->GetWindow(GW_CHILD); w; w = w->GetNextWindow())
      if (CWnd* unit = w->GetDlgItem(222)) {
        seen = true;
        EXPECT_EQ(0u, unit->GetStyle() & (WS_VSCROLL | WS_HSCROLL));
        CRect outer, inner;
        unit->GetWindowRect(&outer);
        unit->GetClientRect(&inner);
        // A scroll bar would take its width out of the client area, so the difference may be no
        // more than a thin border, 2 pixels on each side.
        EXPECT_LE(outer.Width() - inner.Width(), 4) << "the field is the box less its border";
      }
  EXPECT_TRUE(seen) << "the base page's unit box";
}

// Every page that holds a dialog, in a frame made as small as it may be
// and at twice the resolution: the dialog keeps the size it was made at,
// none of its controls over another, and the page scrolls it: the bars
// reach its far corner, and the focus given to its last control brings that
// control into view.
TEST_F(OptionsFrame, EveryDialogPageSmallerThanItsDialogScrollsItWhole) {
  // 192 is twice the usual 96 dots per inch. It is set before Start() so that the windows are
  // already made at that resolution.
  ZkScreenDpiForTest twice(192);
  Start();
  PravikGlobeInfo()->SetWindowHooks(nullptr);
  Type(L"ZK_OPTIONS");
  CFrameOptions* frame = Frame();
  ASSERT_NE(nullptr, frame);
  // Asks for 1 by 1 so that the frame's own minimum decides the size it ends up with.
  frame->MoveWindow(0, 0, 1, 1);
  ZkPumpMessages();
  CCmdTreeCtrl* tree = frame->GetTree();
  int pages = 0;
  // Visits an item's children, then the item, then its next sibling. The lambda needs a name to
  // call itself, hence std::function and the capture by reference. An ASSERT in it ends only the
  // current level of the walk; the levels above go on.
  std::function<void(HTREEITEM)> each = [&](HTREEITEM item) {
    for (; item; item = tree->GetNextSiblingItem(item)) {
      each(tree->GetChildItem(item));
      const std::wstring title = tree->GetItemText(item).GetString();
      SCOPED_TRACE(title);
      tree->SelectItem(item);
      ZkPumpMessages();
      auto* page = DYNAMIC_DOWNCAST(CViewOptions, frame->GetSelectedPage());
      CDlgOptions* dlg = page ? page->GetDialog() : nullptr;
      // Pages without a dialog are passed over and not counted in pages.
      if (!dlg || !dlg->GetSafeHwnd()) continue;
      ++pages;
      // Starts at zero, so a dialog that states no minimum passes the two size checks below.
      MINMAXINFO least{};
      dlg->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&least));
      CRect made, view;
      dlg->GetWindowRect(&made);
      page->GetClientRect(&view);
      // GetWindowRect gives screen coordinates and GetClientRect does not, so the view is
      // converted before the two are compared. It stays valid while the dialog scrolls, because
      // only the dialog moves.
      page->ClientToScreen(&view);
      EXPECT_GE(made.Width(), least.ptMinTrackSize.x) << "the dialog is squeezed";
      EXPECT_GE(made.Height(), least.ptMinTrackSize.y) << "the dialog is squeezed";
      std::vector<std::wstring> faults = layout_check::CheckWindow(dlg->m_hWnd, L"the page " + title);
      EXPECT_TRUE(faults.empty()) << layout_check::Joined(faults);
      // Without an overflow in at least one direction the scrolling checks below would prove
      // nothing.
      ASSERT_TRUE(made.Height() > view.Height() || made.Width() > view.Width())
          << "the page holds its dialog at the frame's least size";
      // Each bar must be there exactly when its direction overflows. The client area already
      // excludes the bars, so a dialog 900 high in a view 600 high needs the vertical one, while
      // one that fits must not have it.
      EXPECT_EQ(made.Height() > view.Height(), (page->GetStyle() & WS_VSCROLL) != 0);
      EXPECT_EQ(made.Width() > view.Width(), (page->GetStyle() & WS_HSCROLL) != 0);
      // the last control Tab reaches, out of view, comes into view with the focus
      page->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
      // SB_TOP has the same value as SB_LEFT, and SB_BOTTOM the same as SB_RIGHT, so these
      // requests also work for the horizontal bar.
      page->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
      // Tab follows the order of the child windows, so the last visible, enabled tab stop met in
      // this walk is the one furthest along.
      HWND last = nullptr;
      for (HWND c = ::GetWindow(dlg->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        if (::IsWindowVisible(c) && ::IsWindowEnabled(c) && (::GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP)) last = c;
      ASSERT_NE(nullptr, last);
      ::SetFocus(last);
      CRect r;
      ::GetWindowRect(last, &r);
      // The intersection equals the control only when the control lies wholly in view. One taller
      // than the view can never do so and passes when its top edge is at the view's top.
      CRect both;
      both.IntersectRect(&r, &view);
      EXPECT_TRUE(both == r || (r.Height() > view.Height() && r.top == view.top))
          << "the focused control at " << r.left << "," << r.top << " " << r.Width() << "x" << r.Height()
          << ", the page showing " << view.left << "," << view.top << " " << view.Width() << "x" << view.Height();
      // the bars reach the dialog's far corner
      page->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
      page->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
      // Scrolling moves the dialog's window, so its rectangle has to be read again.
      dlg->GetWindowRect(&made);
      EXPECT_LE(made.bottom, view.bottom) << "its bottom stays out of reach";
      EXPECT_LE(made.right, view.right) << "its right side stays out of reach";
    }
  };
  each(tree->GetRootItem());
  // Guards against a walk that skipped every page and so checked nothing.
  EXPECT_GE(pages, 3) << "the base, dimension style and short command pages hold dialogs";
}

// Runs page factories and menu functions by name with no ZK_OPTIONS before them. Each must return
// without a frame to work on and must not make one.
TEST_F(OptionsFrame, PageFactoriesBuildNothingWithoutAFrame) {
  Start();
  CSTDGlobeInfo* base = STDGlobeInfo();
  for (const wchar_t* name : {L"OPTION_FRAME_ADD_BASE", L"OPTION_FRAME_ADD_DIMSTYLE", L"OPTION_FRAME_ADD_SIMCMD",
                              L"FUN_OPTION_LAYER_RMENU_0", L"FUN_OPTION_FONT_RMENU_4"}) {
    SCOPED_TRACE(std::wstring(name));
    base->RunFunction(name, L"", L"", L"", L"", L"", L"");
    EXPECT_EQ(nullptr, FrameGlobeInfo()->m_pOptionFrame);
  }
}

TEST_F(OptionsFrame, UserAndSystemPagesCarryTheirFlags) {
  Start();
  PravikGlobeInfo()->SetWindowHooks(nullptr);
  Type(L"ZK_OPTIONS");
  ASSERT_NE(nullptr, Frame());
  CFrameGlobeInfo* fg = FrameGlobeInfo();
  auto* userLayers = Page<CViewLayer>(L"FKEY_LAYER_USER");
  auto* sysLayers = Page<CViewLayer>(L"FKEY_LAYER_SYSTEM");
  auto* userFonts = Page<CViewFont>(L"FKEY_FONT_USER");
  auto* sysFonts = Page<CViewFont>(L"FKEY_FONT_SYSTEM");
  ASSERT_TRUE(userLayers && sysLayers && userFonts && sysFonts);
  // The void pointers let layer and font pages share one table and compare identity, not content:
  // each page must point at the very array in FrameGlobeInfo(). A system page also refers to the
  // user page and its array, has no new-entry row and shows the logic setting; a user page is the
  // opposite and refers to nothing.
  struct Row {
    const char* page;
    void* data;
    int newRow, logic;
    void* refView;
    void* refData;
    void* wantData;
    void* wantRefView;
    void* wantRefData;
    int wantNew, wantLogic;
  } rows[] = {
      {"user layers", userLayers->m_pData, userLayers->m_bNewRow, userLayers->m_bShowLogic, userLayers->m_pRefView,
       userLayers->m_pRefData, &fg->m_arrUserLayer, nullptr, nullptr, 1, 0},
      {"system layers", sysLayers->m_pData, sysLayers->m_bNewRow, sysLayers->m_bShowLogic, sysLayers->m_pRefView,
       sysLayers->m_pRefData, &fg->m_arrSysLayer, userLayers, &fg->m_arrUserLayer, 0, 1},
      {"user fonts", userFonts->m_pData, userFonts->m_bNewRow, userFonts->m_bShowLogic, userFonts->m_pRefView,
       userFonts->m_pRefData, &fg->m_arrUserFont, nullptr, nullptr, 1, 0},
      {"system fonts", sysFonts->m_pData, sysFonts->m_bNewRow, sysFonts->m_bShowLogic, sysFonts->m_pRefView,
       sysFonts->m_pRefData, &fg->m_arrSysFont, userFonts, &fg->m_arrUserFont, 0, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.page);
    EXPECT_EQ(r.wantData, r.data);
    EXPECT_EQ(r.wantNew, r.newRow);
    EXPECT_EQ(r.wantLogic, r.logic);
    EXPECT_EQ(r.wantRefView, r.refView);
    EXPECT_EQ(r.wantRefData, r.refData);
  }
}

TEST_F(OptionsFrame, LayerPickFillsTheSelectedRowsOrAppends) {
  Start();
  PravikGlobeInfo()->SetWindowHooks(nullptr);
  CFrameGlobeInfo* fg = FrameGlobeInfo();
  // The list is filled before ZK_OPTIONS because the page takes its rows from it when it opens.
  fg->m_arrUserLayer.RemoveAll();
  for (const wchar_t* meaning : {L"轴线", L"墙线", L"门窗"}) {
    JLayer l;
    l.m_sDesc = meaning;
    l.m_sName = meaning;
    l.m_nColor = 7;
    fg->m_arrUserLayer.Add(l);
  }
  const AcDbObjectId picked = LineOn(Layer(L"PICKED", 3, L"Continuous"));
  Type(L"ZK_OPTIONS");
  auto* page = Page<CViewLayer>(L"FKEY_LAYER_USER");
  ASSERT_NE(nullptr, page);
  ASSERT_EQ(5, page->m_pGrid->GetRowCount());  // header, three layers, the new-entry row
  // The new-entry row: the picked layer is appended.
  CIntArray rows;
  // Row 0 is the header, so layer i stands in row i + 1. Three layers fill rows 1 to 3, row 4 is
  // the new-entry row, and the appended layer gets index 3.
  rows.Add(4);
  page->m_pGrid->SetSelectRows(rows);
  {
    TypedAnswers typed({HandleText(picked)});
    RunMenu(page, 0);
  }
  ASSERT_EQ(4, page->m_arrLayers.GetSize());
  EXPECT_EQ(CString(L"PICKED"), page->m_arrLayers[3].m_sName);
  EXPECT_EQ(3, page->m_arrLayers[3].m_nColor);
  EXPECT_TRUE(Frame()->IsWindowVisible());
  // Three rows: all take name, colour and line type, and keep their meanings.
  rows.RemoveAll();
  // A single picked entity serves all three rows, so only one answer is queued.
  for (int r : {1, 2, 3}) rows.Add(r);
  page->m_pGrid->SetSelectRows(rows);
  {
    TypedAnswers typed({HandleText(picked)});
    RunMenu(page, 0);
  }
  const wchar_t* meanings[] = {L"轴线", L"墙线", L"门窗"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CString(meanings[i]), page->m_arrLayers[i].m_sDesc);
    EXPECT_EQ(CString(L"PICKED"), page->m_arrLayers[i].m_sName);
    EXPECT_EQ(3, page->m_arrLayers[i].m_nColor);
    EXPECT_EQ(0, page->m_arrLayers[i].m_nLogic);
  }
  // The selection has to survive the refill of the rows, so that a further menu entry works on the
  // same layers.
  CIntArray after;
  page->m_pGrid->GetSelectRows(after);
  EXPECT_EQ(3, after.GetSize());
  // No row selected: a message and nothing else.
  rows.RemoveAll();
  page->m_pGrid->SetSelectRows(rows);
  // -1 for all four bounds clears the grid's cell range as well, so no selection of either kind is
  // left.
  page->m_pGrid->SetSelectedRange(-1, -1, -1, -1);
  CZkUiScript script;
  RunMenu(page, 0);
  ASSERT_EQ(1u, script.m_log.size());
  EXPECT_NE(-1, script.m_log[0].Find(L"请选择需要确定的图层!"));
}

TEST_F(OptionsFrame, TextStylePickTakesADimensionsTextStyleAndAsksAgainOnALine) {
  Start();
  PravikGlobeInfo()->SetWindowHooks(nullptr);
  CFrameGlobeInfo* fg = FrameGlobeInfo();
  fg->m_arrUserFont.RemoveAll();
  JFont own;
  own.m_sDesc = L"标注文字";
  own.m_sStyleName = L"OLD";
  own.m_sFontFile = L"txt.shx";
  own.m_dHeight = 3.5;
  own.m_dWidthFactor = 1;
  fg->m_arrUserFont.Add(own);
  // A style without a fixed height, reached through a dimension's style.
  const AcDbObjectId text = addStyle(db, L"DIMTEXT", L"simplex.shx");
  AcDbDimStyleTable* table = nullptr;
  ASSERT_EQ(Acad::eOk, db->getDimStyleTable(table, AcDb::kForWrite));
  auto* record = new AcDbDimStyleTableRecord;
  record->setName(L"DS");
  // This is the link the pick has to follow: from the dimension to its dimension style, and from
  // there to the text style DIMTEXT.
  record->setDimtxsty(text);
  AcDbObjectId dimStyle;
  table->add(dimStyle, record);
  // The table owns the record once it is added, so the record is closed and not deleted. Both were
  // open for writing and must be closed before the dimension can use the style.
  record->close();
  table->close();
  const AcDbObjectId dim = addToModel(db, new AcDbRotatedDimension(0, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0),
                                                                   AcGePoint3d(5, 5, 0), nullptr, dimStyle));
  const AcDbObjectId line = LineOn(db->clayer());
  Type(L"ZK_OPTIONS");
  auto* page = Page<CViewFont>(L"FKEY_FONT_USER");
  ASSERT_NE(nullptr, page);
  CIntArray rows;
  rows.Add(1);
  page->m_pGrid->SetSelectRows(rows);
  // The earlier sink is kept and put back right after the menu call, ahead of the checks, so that
  // a failing ASSERT cannot leave this one installed.
  AcutPrintSink before = acutSetPrintSink([](const ACHAR* t) { TextStylePrinted() += t; });
  TextStylePrinted().clear();
  {
    // Two answers for one menu call: the line is refused with a message, the prompt comes again,
    // and the dimension is accepted.
    TypedAnswers typed({HandleText(line), HandleText(dim)});
    RunMenu(page, 0);
  }
  acutSetPrintSink(before);
  EXPECT_NE(std::wstring::npos, TextStylePrinted().find(L"您选择的是AcDbLine, 不是文字!")) << TextStylePrinted();
  ASSERT_EQ(1, page->m_arrFonts.GetSize());
  EXPECT_EQ(CString(L"标注文字"), page->m_arrFonts[0].m_sDesc);
  EXPECT_EQ(CString(L"DIMTEXT"), page->m_arrFonts[0].m_sStyleName);
  EXPECT_EQ(CString(L"simplex.shx"), page->m_arrFonts[0].m_sFontFile);
  EXPECT_DOUBLE_EQ(3.5, page->m_arrFonts[0].m_dHeight);  // height 0 picked: the row keeps its own
}

TEST_F(OptionsFrame, CreateReplaceAndImportLayers) {
  Start();
  PravikGlobeInfo()->SetWindowHooks(nullptr);
  CFrameGlobeInfo* fg = FrameGlobeInfo();
  fg->m_arrUserLayer.RemoveAll();
  JLayer wall;
  wall.m_sDesc = L"墙线";
  wall.m_sName = L"WALL";
  wall.m_nColor = 1;
  fg->m_arrUserLayer.Add(wall);
  // The drawing's WALL has colour 5 and the settings' WALL colour 1, so the colour tells which
  // side won: 5 after creating, 1 after replacing.
  Layer(L"WALL", 5);
  Type(L"ZK_OPTIONS");
  auto* page = Page<CViewLayer>(L"FKEY_LAYER_USER");
  ASSERT_NE(nullptr, page);
  auto colourOf = [&](const wchar_t* name) {
    JLayer l;
    CAcLayerOpr::GetLayer(l, CAcLayerOpr::GetLayerId(name, db), db);
    return l.m_nColor;
  };
  {
    // Only the new-entry row selected: nothing to create.
    CIntArray rows;
    // The header is row 0 and WALL row 1, so row 2 is the new-entry row and stands for no layer.
    rows.Add(2);
    page->m_pGrid->SetSelectRows(rows);
    CZkUiScript script;
    RunMenu(page, 2);
    ASSERT_EQ(1u, script.m_log.size());
    EXPECT_NE(-1, script.m_log[0].Find(L"请选择需要的图层!"));
  }
  {
    // Creating a layer that exists changes nothing, yet succeeds.
    CZkUiScript script;
    // Row 2 is still selected here, yet the entry reports success, so it does not need a selected
    // layer as entry 2 does.
    RunMenu(page, 1);
    ASSERT_EQ(1u, script.m_log.size());
    EXPECT_NE(-1, script.m_log[0].Find(L"创建成功!"));
    EXPECT_EQ(5, colourOf(L"WALL"));
  }
  {
    CZkUiScript script;
    RunMenu(page, 3);
    EXPECT_EQ(1, colourOf(L"WALL"));
  }
  // The replaced layer as another program reads the saved drawing.
  TempDir out;
  ASSERT_EQ(Acad::eOk, db->saveAs(CString(out.file("replaced.dxf").c_str())));
  std::string said;
  // The script prints colour and line type separated by a space, so the replaced layer must read
  // back as "1 Continuous".
  EXPECT_EQ(0, runPython("import ezdxf\n"
                         "doc = ezdxf.readfile('" + out.file("replaced.dxf") + "')\n"
                         "l = doc.layers.get('WALL')\n"
                         "print(l.color, l.dxf.linetype)\n",
                         said))
      << said;
  EXPECT_NE(std::string::npos, said.find("1 Continuous")) << said;
  // Importing all twice doubles the entries; "导入选中" without rows imports all.
  const int inDrawing = [&] {
    JLayerArray all;
    CAcLayerOpr::GetLayer(all, db);
    return static_cast<int>(all.GetSize());
  }();
  for (int id : {249, 250}) {
    CZkUiScript script;
    script.PressOnDialog(id);
    RunMenu(page, 5);
  }
  EXPECT_EQ(1 + 2 * inDrawing, page->m_arrLayers.GetSize());
}

TEST_F(OptionsFrame, TheChooserReopensWhereItWasClosed) {
  Start();
  PravikGlobeInfo()->SetWindowHooks(nullptr);
  Type(L"ZK_OPTIONS");
  auto* page = Page<CViewFont>(L"FKEY_FONT_USER");
  ASSERT_NE(nullptr, page);
  CRect first, second;
  {
    CZkUiScript script;
    script.OnDialog([&](CWnd* dlg) {
      EXPECT_EQ(CString(L"当前图的文字样式"), [&] {
        CString t;
        dlg->GetWindowText(t);
        return t;
      }());
      // Moves the chooser away from its first position and then cancels, so the position must be
      // remembered even when nothing is imported. The rectangle is read back after the move, so it
      // holds what the window really took.
      dlg->MoveWindow(120, 80, 640, 480);
      dlg->GetWindowRect(&first);
      return IDCANCEL;
    });
    RunMenu(page, 5);
  }
  {
    CZkUiScript script;
    // The second opening only measures; all four edges must match the first.
    script.OnDialog([&](CWnd* dlg) {
      dlg->GetWindowRect(&second);
      return IDCANCEL;
    });
    RunMenu(page, 5);
  }
  EXPECT_EQ(first, second);
}

}  // namespace shell_options_frame_test
