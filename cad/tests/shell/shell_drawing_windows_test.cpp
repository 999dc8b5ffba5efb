// The picture window of ZK_COPYWMF and the layer panel of ZK_LAYERSW and
// ZK_LAYERHI in the test's own process: where they open, the view reshaped
// to the capture's proportions, the fade on the process clock, the options
// kept, translucency, keys that do not close them, the panel's ticks.
#include <afxwin.h>

#include <cmath>
#include <string>
#include <vector>

#include "AcLayerOpr.h"
#include "AcOpr.h"
#include "DataFile.h"
#include "DlgLayerLock.h"
#include "DlgSubToolBar.h"
#include "DlgWmfout.h"
#include "GridCellCheck.h"
#include "PravikGlobeInfo.h"
#include "dbents.h"
#include "dbsymtb.h"
#include "rxmfcapi.h"
#include "shell_support.h"
#include "test_support.h"
#include "zkwin.h"

namespace shell_drawing_windows_test {

namespace {

// Gives 0 to 255, or -1 when the attributes can't be read, so a window that is not layered can't
// be mistaken for a fully transparent one.
int Alpha(CWnd* w) {
  BYTE a = 0;
  COLORREF key = 0;
  DWORD flags = 0;
  return GetLayeredWindowAttributes(w->GetSafeHwnd(), &key, &a, &flags) ? a : -1;
}

CRect Screen(CWnd* w) {
  CRect rc;
  w->GetWindowRect(&rc);
  return rc;
}

// The drawing view's frame given a size (the view fills it).
CView* ViewOfSize(int cx, int cy) {
  CView* view = acedGetAcadDwgView();
  if (!view) return nullptr;
  CWnd* child = view->GetParent();
  // Restored first, so that a maximised or minimised frame takes the size set next. The view is
  // then moved by hand to the frame's new client area.
  child->ShowWindow(SW_SHOWNORMAL);
  child->SetWindowPos(nullptr, 40, 30, cx, cy, SWP_NOZORDER);
  CRect client;
  child->GetClientRect(&client);
  view->MoveWindow(&client);
  return view;
}

// Each test runs on a started shell with the clock held by an override, which is why elapsed times
// can be compared for equality instead of within a tolerance.
class DrawingWindows : public ShellStarted {
protected:
  void SetUp() override {
    ShellStarted::SetUp();
    Start();
    ZkSetClockOverride(133000000000000000ULL, 1000000);
  }
  void TearDown() override {
    ZkClearClockOverride();
    ShellStarted::TearDown();
  }
  // suiteLock picks one of three states: -1 leaves the layer without a ZK_LOCK marker, 0 writes
  // "0" and 1 writes "1". The record belongs to the database once added, so it is closed and not
  // deleted, and the id stays usable afterwards.
  AcDbObjectId layer(const wchar_t* name, int suiteLock = -1) {
    AcDbLayerTable* table = nullptr;
    EXPECT_EQ(Acad::eOk, db->getLayerTable(table, AcDb::kForWrite));
    auto* rec = new AcDbLayerTableRecord;
    rec->setName(name);
    AcDbObjectId id;
    EXPECT_EQ(Acad::eOk, table->add(id, rec));
    if (suiteLock >= 0) {
      CStringArray marker;
      marker.Add(suiteLock ? L"1" : L"0");
      CAcOpr::SetXdata(rec, L"ZK_LOCK", marker);
    }
    rec->close();
    table->close();
    return id;
  }
  // The layer is found by name, so tests create it with layer() before drawing on it.
  void line(const wchar_t* layerName, double x0, double y0, double x1, double y1) {
    auto* l = new AcDbLine(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0));
    l->setLayer(layerName);
    addToModel(db, l);
  }
};

}  // namespace

TEST_F(DrawingWindows, TheWindowOpensAtTheViewsTopRightForTwoViewSizes) {
  for (CSize size : {CSize(700, 500), CSize(420, 260)}) {
    CView* view = ViewOfSize(size.cx, size.cy);
    ASSERT_NE(nullptr, view);
    PravikOpenWmfout();
    CDlgWmfout* dlg = PravikWmfout();
    ASSERT_NE(nullptr, dlg);
    // Both rectangles are in screen coordinates, so their edges compare directly. "at" also serves
    // below as the position before the layout changes.
    const CRect at = Screen(dlg), in = Screen(view);
    EXPECT_EQ(in.right, at.right) << size.cx;
    EXPECT_EQ(in.top, at.top) << size.cx;
    // options layout: the group shown, its bottom 10 pixels above the window's
    CRect group;
    dlg->GetDlgItem(CDlgWmfout::IDC_OPTIONS)->GetWindowRect(&group);
    EXPECT_TRUE(dlg->GetDlgItem(CDlgWmfout::IDC_OPTIONS)->IsWindowVisible());
    EXPECT_EQ(group.bottom + 10, at.bottom);
    EXPECT_FALSE(dlg->GetDlgItem(CDlgWmfout::IDC_PICTURE)->IsWindowVisible());
    for (int id : {(int)CDlgWmfout::IDC_COLOUR, (int)CDlgWmfout::IDC_BKLABEL, (int)CDlgWmfout::IDC_WHITE,
                   (int)CDlgWmfout::IDC_BLACK})
      EXPECT_TRUE(dlg->GetDlgItem(id)->IsWindowVisible()) << "option " << id << " hidden";
    // picture layout: the group goes, the window ends 5 below the picture area
    dlg->ShowPictureLayout(1);
    CRect picture;
    dlg->GetDlgItem(CDlgWmfout::IDC_PICTURE)->GetWindowRect(&picture);
    EXPECT_FALSE(dlg->GetDlgItem(CDlgWmfout::IDC_OPTIONS)->IsWindowVisible());
    EXPECT_FALSE(dlg->GetDlgItem(CDlgWmfout::IDC_COLOUR)->IsWindowVisible());
    EXPECT_EQ(picture.bottom + 5, Screen(dlg).bottom);
    // Switching the layout may only move the bottom edge; left and width still match the rectangle
    // taken on opening.
    EXPECT_EQ(at.left, Screen(dlg).left);
    EXPECT_EQ(at.Width(), Screen(dlg).Width());
    // Closed inside the loop so that the next size gets a window placed afresh. dlg must not be
    // used after this.
    PravikCloseWmfout();
    EXPECT_EQ(nullptr, PravikWmfout());
  }
}

TEST_F(DrawingWindows, CaptureExtentsGiveTheViewTheirProportions) {
  CView* view = ViewOfSize(600, 400);
  ASSERT_NE(nullptr, view);
  // Extents of 200 x 100 are wider than high, so the height is recomputed; 100 x 300 are higher
  // than wide, so the width is. With no height, as in the last two cases, there is no proportion
  // to apply and the view keeps its rectangle.
  struct Case {
    double w, h;
    int changes;  // 1: the bottom follows the width, 2: the right follows the height, 0: nothing
  } cases[] = {{200, 100, 1}, {100, 300, 2}, {0, 0, 0}, {50, 0, 0}};
  for (const Case& c : cases) {
    PravikOpenWmfout();
    CDlgWmfout* dlg = PravikWmfout();
    ASSERT_NE(nullptr, dlg);
    // The length member has to be filled in before GetWindowPlacement is called.
    WINDOWPLACEMENT before = {sizeof before};
    view->GetWindowPlacement(&before);
    AcDbExtents e;
    e.addPoint(AcGePoint3d(10, 20, 0));
    e.addPoint(AcGePoint3d(10 + c.w, 20 + c.h, 0));
    dlg->SetCaptureExtents(e);
    EXPECT_EQ(1, dlg->m_bExtents);
    EXPECT_FALSE(view->GetParent()->IsWindowVisible());
    // The window keeps the placement from before the reshaping, which is what allows the view to
    // be put back below.
    EXPECT_EQ(0, memcmp(&before.rcNormalPosition, &dlg->m_wpView.rcNormalPosition, sizeof(RECT)));
    WINDOWPLACEMENT after = {sizeof after};
    view->GetWindowPlacement(&after);
    const RECT& n = before.rcNormalPosition;
    // The sums work on the view's size plus 12 across and 46 down. For 200 x 100, a view 588 wide
    // gives 600 / 200 * 100 = 300 high; for 100 x 300, one 354 high gives 400 / 300 * 100 = 133
    // wide, the fraction cut off.
    const int e12 = n.right - n.left + 12, f46 = n.bottom - n.top + 46;
    RECT want = n;
    if (c.changes == 1) want.bottom = n.top + static_cast<int>(e12 / c.w * c.h);
    if (c.changes == 2) want.right = n.left + static_cast<int>(f46 / c.h * c.w);
    EXPECT_EQ(CRect(want), CRect(after.rcNormalPosition)) << c.w << " x " << c.h;
    // the placement comes back for the next case
    view->GetParent()->ShowWindow(SW_SHOW);
    // Must come before the close, because the saved placement lives in the dialog.
    view->SetWindowPlacement(&dlg->m_wpView);
    PravikCloseWmfout();
  }
}

TEST_F(DrawingWindows, TheTimerFadesTheWindowOutAndTheOptionsAreKept) {
  PravikOpenWmfout();
  CDlgWmfout* dlg = PravikWmfout();
  ASSERT_NE(nullptr, dlg);
  dlg->CheckDlgButton(CDlgWmfout::IDC_COLOUR, BST_CHECKED);
  dlg->CheckDlgButton(CDlgWmfout::IDC_WHITE, BST_UNCHECKED);
  dlg->CheckDlgButton(CDlgWmfout::IDC_BLACK, BST_CHECKED);
  dlg->SetTimer(CDlgWmfout::TIMER_CLOSE, 500, nullptr);
  const ULONGLONG start = GetTickCount64();
  // One millisecond short of the 500 set above: the window must still be there and visible, and
  // the next single millisecond sets off the close.
  ZkAdvanceAndPump(499);
  ASSERT_EQ(dlg, PravikWmfout());
  EXPECT_TRUE(dlg->IsWindowVisible());
  ZkAdvanceAndPump(1);
  ZkPumpMessages();
  EXPECT_EQ(nullptr, PravikWmfout());
  // closed after the timer and its 300 ms fade
  EXPECT_EQ(800u, GetTickCount64() - start);
  // The default of -1 tells a missing entry from a stored 0 or 1. The test itself moved the clock
  // by only 500, so the other 300 of the 800 passed during the fade.
  CDataFile sett(PravikGlobeInfo()->GetSettFile());
  EXPECT_EQ(1, sett.GetData(L"Wmfout", L"BGColore", -1));
  EXPECT_EQ(1, sett.GetData(L"Wmfout", L"BKBlack", -1));
  // read back by the next window
  PravikOpenWmfout();
  ASSERT_NE(nullptr, PravikWmfout());
  EXPECT_EQ(BST_CHECKED, PravikWmfout()->IsDlgButtonChecked(CDlgWmfout::IDC_COLOUR));
  EXPECT_EQ(BST_CHECKED, PravikWmfout()->IsDlgButtonChecked(CDlgWmfout::IDC_BLACK));
  // The file holds 1 from the first close, so the 0 read after Stop() can only come from the save
  // made on unloading.
  PravikWmfout()->CheckDlgButton(CDlgWmfout::IDC_COLOUR, BST_UNCHECKED);
  // Unloading the module closes it and keeps the last options.
  Stop();
  EXPECT_EQ(0, CDataFile(PravikGlobeInfo()->GetSettFile()).GetData(L"Wmfout", L"BGColore", -1));
}

TEST_F(DrawingWindows, TranslucentAwayFromTheMouseAndKeysDoNotCloseThem) {
  PravikOpenWmfout();
  PravikOpenLayerLock();
  CWnd* windows[] = {PravikWmfout(), PravikLayerLock()};
  for (CWnd* w : windows) {
    ASSERT_NE(nullptr, w);
    const CRect rc = Screen(w);
    // The pointer is put well outside the window before the first poll, whose answer is ignored;
    // the second poll shows the flag already cleared.
    SetCursorPos(rc.right + 200, rc.bottom + 200);
    w->SendMessage(WM_ACAD_KEEPFOCUS);
    EXPECT_EQ(168, Alpha(w));
    // the poll's answer: the flag as it was, cleared while the mouse is away
    EXPECT_EQ(0, static_cast<int>(w->SendMessage(WM_ACAD_KEEPFOCUS)));
    SetCursorPos(rc.left + 5, rc.bottom - 3);
    MSG move = {w->GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {rc.left + 5, rc.bottom - 3}};
    // The move is handed straight to the window's message filter rather than posted, so its effect
    // is in place before the next poll, which must answer 1 with the window opaque again.
    w->PreTranslateMessage(&move);
    EXPECT_EQ(1, static_cast<int>(w->SendMessage(WM_ACAD_KEEPFOCUS)));
    EXPECT_EQ(255, Alpha(w));
    // Enter and Escape stand for OK and Cancel in a dialog by default, so both are pressed with
    // the focus on the window. The checks after the loop show that both windows outlived them.
    for (UINT key : {VK_RETURN, VK_ESCAPE}) {
      w->SetActiveWindow();
      w->SetFocus();
      ZkPressKey(key);
      ZkPumpMessages();
    }
  }
  EXPECT_NE(nullptr, PravikWmfout());
  EXPECT_NE(nullptr, PravikLayerLock());
  EXPECT_TRUE(PravikWmfout()->GetSafeHwnd() && PravikLayerLock()->GetSafeHwnd());
  // Closing fades over 300 ms and ends the object with its window.
  const ULONGLONG start = GetTickCount64();
  // SendMessage returns only when the close is handled, so the whole fade has run and the pointer
  // is already null on the next line, with no pumping.
  PravikLayerLock()->SendMessage(WM_CLOSE);
  EXPECT_EQ(nullptr, PravikLayerLock());
  EXPECT_EQ(300u, GetTickCount64() - start);
  PravikCloseWmfout();
  EXPECT_EQ(nullptr, PravikWmfout());
}

TEST_F(DrawingWindows, ThePanelListsTheLayersWithTheSuitesLocksAndFitsTheView) {
  // L3, L13, L23 and L33 are marked locked, L4, L14, L24 and L34 marked unlocked, and the rest
  // carry no marker.
  for (int i = 0; i < 40; i++) layer((L"L" + std::to_wstring(i)).c_str(), i % 10 == 3 ? 1 : i % 10 == 4 ? 0 : -1);
  // locked by AutoCAD's own flag, not by the suite
  AcDbObjectId own = layer(L"OWN", 0);
  AcDbLayerTableRecord* rec = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(rec, own, AcDb::kForWrite));
  rec->setIsLocked(true);
  rec->close();
  CView* view = ViewOfSize(500, 220);
  ASSERT_NE(nullptr, view);
  PravikOpenLayerLock();
  CDlgLayerLock* panel = PravikLayerLock();
  ASSERT_NE(nullptr, panel);
  EXPECT_EQ(168, Alpha(panel));
  const CRect at = Screen(panel), in = Screen(view);
  // The 42 rows don't fit into a view this low, so the panel stops at the view's height.
  EXPECT_EQ(in.Height(), at.Height());
  EXPECT_EQ(in.right, at.right);
  EXPECT_EQ(in.top, at.top);
  CStringArray names;
  CIntArray locks;
  panel->GetLockLayers(names, locks);
  // Layer 0, the 40 made in the loop and OWN. They are listed in order of creation, so entry i is
  // L(i-1): entry 4 is L3 and locked, entry 5 is L4, whose "0" reads the same as no marker.
  ASSERT_EQ(42, names.GetSize());
  EXPECT_EQ(CString(L"0"), names[0]);
  for (INT_PTR i = 1; i <= 40; i++) EXPECT_EQ((i - 1) % 10 == 3 ? 1 : 0, locks[i]) << names[i].GetString();
  EXPECT_EQ(CString(L"OWN"), names[41]);
  // AutoCAD's own lock flag is set on this layer, yet the list reports 0 because only the suite's
  // marker counts.
  EXPECT_EQ(0, locks[41]);
  // the grid below the button, the names read-only
  CRect grid;
  panel->m_wndGrid.GetWindowRect(&grid);
  CRect client;
  panel->GetClientRect(&client);
  panel->ClientToScreen(&client);
  EXPECT_EQ(client.top + 16, grid.top);
  EXPECT_EQ(client.bottom, grid.bottom);
  EXPECT_TRUE(panel->m_wndGrid.GetItemState(1, 1) & GVIS_READONLY);
  PravikCloseLayerLock();
  EXPECT_EQ(nullptr, PravikLayerLock());

}

TEST_F(DrawingWindows, PickingEntitiesTicksTheirLayersOnce) {
  layer(L"A");
  layer(L"B", 0);
  layer(L"C", 1);
  line(L"A", 0, 0, 10, 0);
  line(L"A", 0, 5, 10, 5);
  line(L"C", 0, 8, 10, 8);
  // Lies at x 100 to 110, outside the window picked below, so B must stay unticked.
  line(L"B", 100, 0, 110, 0);
  PravikOpenLayerLock();
  CDlgLayerLock* panel = PravikLayerLock();
  ASSERT_NE(nullptr, panel);
  auto ticks = [&]() {
    CStringArray names;
    CIntArray locks;
    panel->GetLockLayers(names, locks);
    std::wstring out;
    for (INT_PTR i = 0; i < names.GetSize(); i++) out += std::wstring(names[i]) + L"=" + std::to_wstring(locks[i]) + L" ";
    return out;
  };
  EXPECT_EQ(L"0=0 A=0 B=0 C=1 ", ticks());
  // a few layers: the panel is as tall as its rows
  EXPECT_EQ(panel->m_wndGrid.GetRowHeight(0) * 4 + 24, Screen(panel).Height());
  {
    // two entities on A and one on the ticked C; cancelled picks change nothing
    TypedInput input({L"C", L"-1,-1", L"11,9", L""});
    // Runs the whole pick before returning, while the typed input is still in scope. The crossing
    // window from -1,-1 to 11,9 takes both lines on A and the one on C. A ends at 1 despite two
    // hits and C stays at 1, so a pick sets the tick and doesn't toggle it.
    panel->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgLayerLock::IDC_PICK, BN_CLICKED));
  }
  EXPECT_EQ(L"0=0 A=1 B=0 C=1 ", ticks());
  {
    TypedInput input({L"ESC"});
    panel->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgLayerLock::IDC_PICK, BN_CLICKED));
  }
  EXPECT_EQ(L"0=0 A=1 B=0 C=1 ", ticks());
  // a tick given by hand during the command is left alone by it: B stays
  // off while Enter turns every other layer on
  AcDbLayerTableRecord* rec = nullptr;
  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(Acad::eOk, db->getLayerTable(table, AcDb::kForRead));
  ASSERT_EQ(Acad::eOk, table->getAt(L"B", rec, AcDb::kForWrite));
  table->close();
  rec->setIsOff(true);
  rec->close();
  // The ticks picked so far go with this panel: A had 1 here, but the last check finds it at 0.
  PravikCloseLayerLock();
  bool ticked = false;
  // Called when the command asks for input, while its panel is open. It finds B by the name in
  // column 1 and ticks column 0; ticked stays true once SetCheck has answered 0. The empty line
  // then acts as Enter.
  acedSetInputReader([&](std::wstring& l) {
    if (CDlgLayerLock* p = PravikLayerLock())
      for (int row = 0; row < p->m_wndGrid.GetRowCount(); row++)
        if (p->m_wndGrid.GetItemText(row, 1) == L"B")
          if (auto* tick = DYNAMIC_DOWNCAST(CGridCellCheck, p->m_wndGrid.GetCell(row, 0))) ticked = tick->SetCheck(1) == 0 || ticked;
    l = L"";
    return true;
  });
  acedRegCmds->lookupCmd(L"ZK_LAYERSW")->functionAddr()();
  // The reader refers to locals of this test, so it is removed as soon as the command returns.
  acedSetInputReader(nullptr);
  EXPECT_TRUE(ticked);
  EXPECT_EQ(nullptr, PravikLayerLock());
  CStringArray names;
  CIntArray held;
  CAcLayerOpr::GetAllLayerName(names, held, db);
  std::wstring seen;
  for (INT_PTR i = 0; i < names.GetSize(); i++) {
    AcDbObjectId id = CAcLayerOpr::GetLayerId(names[i], db);
    ASSERT_EQ(Acad::eOk, acdbOpenObject(rec, id, AcDb::kForRead));
    seen += std::wstring(names[i]) + (rec->isOff() ? L"off" : L"on") + std::to_wstring(held[i]) + L" ";
    rec->close();
  }
  // B was ticked by hand, so it is still off and its tick is now stored with the layer; C keeps
  // the marker it was created with.
  EXPECT_EQ(L"0on0 Aon0 Boff1 Con1 ", seen);
}

}  // namespace shell_drawing_windows_test
