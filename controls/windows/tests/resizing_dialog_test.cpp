// The dialog base: resize rules on a test dialog driven by real size
// changes, minimum tracking size, the size grip, the small icon and the
// placement kept in a settings file under the caption.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ResizingDialog.h"
#include "STDGlobeInfo.h"
#include "ctrl_test_util.h"

using namespace ctrl_test;

namespace {

const UINT kTemplate = 34101;
const DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

// The rule is a set of bits, as Expected shows. Taken alone, 0x01 and 0x02 move right and down by
// the full change, 0x04 and 0x08 grow width and height by it, and 0x10 and 0x20 grow them by half.
// Bits combine, as in 0x03 or 0x28.
struct Rule {
  int id;
  WORD rule;
};
// One control per rule (ids 1000 + i), laid out apart from each other.
const std::vector<Rule>& Rules() {
  static const std::vector<Rule> rules = {
      {1000, 0x00}, {1001, 0x01}, {1002, 0x02}, {1003, 0x03}, {1004, 0x04}, {1005, 0x08},
      {1006, 0x0C}, {1007, 0x10}, {1008, 0x11}, {1009, 0x20}, {1010, 0x22}, {1011, 0x06},
      {1012, 0x14}, {1013, 0x28},
  };
  return rules;
}

// Each test dialog calls this from its constructor, so the flag keeps the template from being
// registered twice under one number.
void RegisterTemplate() {
  static bool done = false;
  if (done) return;
  done = true;
  ZkDlgTemplate t(kTemplate, L"Resizing test", 10, 10, 300, 200, kStyle);
  // Five controls to a row, 50 dialog units apart, with rows 40 apart: index 7 lands at x 104, y
  // 44. At 40 by 20 they do not overlap.
  for (size_t i = 0; i < Rules().size(); i++)
    t.LText(L"x", Rules()[i].id, 4 + static_cast<int>(i % 5) * 50, 4 + static_cast<int>(i / 5) * 40, 40, 20);
  t.LText(L"no rule", 1099, 200, 150, 40, 20);
  AfxRegisterDialog(NULL, t);
}

// Registers its rules in OnInitDialog, as the suite's dialogs do.
class CTestDialog : public CResizingDialog {
 public:
  explicit CTestDialog(BOOL bGrip = TRUE) : CResizingDialog(kTemplate) {
    RegisterTemplate();
    m_bShowGrip = bGrip;
  }
  BOOL OnInitDialog() override {
    CResizingDialog::OnInitDialog();
    // This runs again for each window the object creates; SetControlInfo ignores exact repeats,
    // which keeps the table from growing.
    for (const Rule& r : Rules()) SetControlInfo(static_cast<WORD>(r.id), r.rule);
    SetControlInfo(4321, 3);  // no such control: skipped at every size change
    return TRUE;
  }
};

// In client coordinates, so moving the dialog changes nothing. A missing control gives a rectangle
// of -1s, which differs from that of a control in place.
CRect ChildRect(CWnd* dlg, int id) {
  CRect r;
  CWnd* c = dlg->GetDlgItem(id);
  if (!c) return CRect(-1, -1, -1, -1);
  c->GetWindowRect(&r);
  dlg->ScreenToClient(&r);
  return r;
}

CSize WindowSize(CWnd* w) {
  CRect r;
  w->GetWindowRect(&r);
  return r.Size();
}

// The change is given for the outer window; the frame keeps its thickness, so the client area
// changes by the same amount unless the minimum tracking size holds it.
void Resize(CWnd* w, int dcx, int dcy) {
  const CSize s = WindowSize(w);
  w->SetWindowPos(NULL, 0, 0, s.cx + dcx, s.cy + dcy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

class ResizingDialog : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override { ZkSetScreenSize(1920, 1080); }
};

// Edges moved (left, top, right, bottom) by a growth of dx, dy.
CRect Expected(WORD rule, int dx, int dy) {
  CRect d(0, 0, 0, 0);
  // The casts cut toward zero: 101 gives 50 and -101 gives -50, so growing and shrinking by an odd
  // amount cancel out. A shift or a floor would give -51.
  const int hx = static_cast<int>(dx / 2.0), hy = static_cast<int>(dy / 2.0);
  switch (rule) {
    case 0x00: break;
    case 0x01: d = CRect(dx, 0, dx, 0); break;
    case 0x02: d = CRect(0, dy, 0, dy); break;
    case 0x03: d = CRect(dx, dy, dx, dy); break;
    case 0x04: d = CRect(0, 0, dx, 0); break;
    case 0x08: d = CRect(0, 0, 0, dy); break;
    case 0x0C: d = CRect(0, 0, dx, dy); break;
    case 0x10: d = CRect(0, 0, hx, 0); break;
    // The right edge takes the full change and the left edge what the half growth leaves: for 101
    // the left moves 51 and the right 101, so the width grows by 50.
    case 0x11: d = CRect(dx - hx, 0, dx, 0); break;
    case 0x20: d = CRect(0, 0, 0, hy); break;
    // Vertically, move and half growth add up instead: for 61 the top moves 61 and the bottom 91.
    // Rule 0x11 above works differently, so the two axes cannot share one formula.
    case 0x22: d = CRect(0, dy, 0, dy + hy); break;
    case 0x06: d = CRect(0, dy, dx, dy); break;
    case 0x14: d = CRect(0, 0, dx + hx, 0); break;
    case 0x28: d = CRect(0, 0, 0, dy + hy); break;
  }
  return d;
}

TEST_F(ResizingDialog, RulesMoveAndGrowControlsByTheChangeSinceTheLastSize) {
  CTestDialog dlg;
  ASSERT_TRUE(dlg.Create(kTemplate));
  std::vector<CRect> start;
  for (const Rule& r : Rules()) start.push_back(ChildRect(&dlg, r.id));
  // Creation's size message only records the client size.
  for (size_t i = 0; i < Rules().size(); i++) EXPECT_EQ(start[i], ChildRect(&dlg, Rules()[i].id)) << i;
  EXPECT_FALSE(dlg.m_bSized);
  CRect client;
  dlg.GetClientRect(&client);
  EXPECT_EQ(client.Width(), dlg.m_nOldCx);
  EXPECT_EQ(client.Height(), dlg.m_nOldCy);

  // Growth by 101 x 61 (odd: halves truncate), then back (halves of -101 are -50).
  const struct {
    int dx, dy;
  } steps[] = {{101, 61}, {-101, -61}, {40, 0}, {0, 33}};
  std::vector<CRect> before = start;
  // Each step counts from the size before it. The first two cancel out, so the dialog returns to
  // its creation size and does not go below it, where the minimum would hold it; the last two
  // change one axis each.
  for (const auto& s : steps) {
    Resize(&dlg, s.dx, s.dy);
    for (size_t i = 0; i < Rules().size(); i++) {
      const CRect d = Expected(Rules()[i].rule, s.dx, s.dy);
      const CRect want(before[i].left + d.left, before[i].top + d.top, before[i].right + d.right,
                       before[i].bottom + d.bottom);
      EXPECT_EQ(want, ChildRect(&dlg, Rules()[i].id)) << "rule " << Rules()[i].rule << " step " << s.dx << "," << s.dy;
      // The actual rectangle is carried on, not the expected one, so one wrong step does not make
      // the later ones fail too.
      before[i] = ChildRect(&dlg, Rules()[i].id);
    }
  }
  EXPECT_TRUE(dlg.m_bSized);
  dlg.DestroyWindow();
}

TEST_F(ResizingDialog, HalfGrowthWithMoveKeepsTheRightEdgeAndTakesHalf) {
  CTestDialog dlg;
  ASSERT_TRUE(dlg.Create(kTemplate));
  const CRect a = ChildRect(&dlg, 1008);  // rule 0x11
  Resize(&dlg, 101, 0);
  const CRect b = ChildRect(&dlg, 1008);
  EXPECT_EQ(a.right + 101, b.right);
  EXPECT_EQ(a.left + 51, b.left);
  dlg.DestroyWindow();
}

TEST_F(ResizingDialog, ControlsShrunkPastNothingGetTheirSizesBackWhenTheDialogGrowsAgain) {
  CTestDialog dlg;
  ASSERT_TRUE(dlg.Create(kTemplate));
  const CRect widened = ChildRect(&dlg, 1004), heightened = ChildRect(&dlg, 1006);  // rules 0x04 and 0x0C
  // More than the controls have: the width would come to -40 and the height to -30. They show as
  // 0, but the shortfall has to be kept, or growing back would give 40 and 30 too much.
  const int dx = widened.Width() + 40, dy = heightened.Height() + 30;
  // laid out as a page in a narrow pane is (its creation size holds a dragged window only)
  CRect client;
  dlg.GetClientRect(&client);
  // Sent by hand because a real resize would stop at the creation size; the window itself keeps
  // its size and just the layout hears the smaller one.
  dlg.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width() - dx, client.Height() - dy));
  EXPECT_EQ(0, ChildRect(&dlg, 1004).Width()) << "nothing of it shows";
  EXPECT_EQ(0, ChildRect(&dlg, 1006).Height());
  dlg.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
  EXPECT_EQ(widened, ChildRect(&dlg, 1004));
  EXPECT_EQ(heightened, ChildRect(&dlg, 1006));
  dlg.DestroyWindow();
}

TEST_F(ResizingDialog, AnEmptyClientLaysNothingOutAndIsNotRemembered) {
  // a page placed in a pane that has no size yet
  CTestDialog dlg;
  ASSERT_TRUE(dlg.Create(kTemplate));
  std::vector<CRect> start;
  for (const Rule& r : Rules()) start.push_back(ChildRect(&dlg, r.id));
  const int oldCx = dlg.m_nOldCx, oldCy = dlg.m_nOldCy;
  dlg.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(0, 0));
  // Growth is measured from these two values. Had 0 been remembered, the next real size would
  // count as growth from nothing and push the controls out by the whole client size.
  EXPECT_EQ(oldCx, dlg.m_nOldCx);
  EXPECT_EQ(oldCy, dlg.m_nOldCy);
  for (size_t i = 0; i < Rules().size(); i++) EXPECT_EQ(start[i], ChildRect(&dlg, Rules()[i].id)) << i;
  dlg.DestroyWindow();
}

TEST_F(ResizingDialog, MinimiseAndRestoreMoveNothing) {
  CTestDialog dlg;
  ASSERT_TRUE(dlg.Create(kTemplate));
  dlg.ShowWindow(SW_SHOW);
  Resize(&dlg, 30, 20);
  const CRect before = ChildRect(&dlg, 1003);
  const int oldCx = dlg.m_nOldCx, oldCy = dlg.m_nOldCy;
  dlg.ShowWindow(SW_MINIMIZE);
  // Minimising sends a size message with an empty client, which must not replace the remembered
  // size.
  EXPECT_EQ(oldCx, dlg.m_nOldCx);
  EXPECT_EQ(oldCy, dlg.m_nOldCy);
  dlg.ShowWindow(SW_RESTORE);
  EXPECT_EQ(before, ChildRect(&dlg, 1003));
  dlg.DestroyWindow();
}

TEST_F(ResizingDialog, CannotBeDraggedSmallerThanItsCreationSize) {
  CTestDialog dlg;
  ASSERT_TRUE(dlg.Create(kTemplate));
  const CSize created = WindowSize(&dlg);
  EXPECT_EQ(created, dlg.m_szMinTrack);
  MINMAXINFO mmi{};
  mmi.ptMaxTrackSize = POINT{5000, 4000};
  dlg.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  EXPECT_EQ(created.cx, mmi.ptMinTrackSize.x);
  EXPECT_EQ(created.cy, mmi.ptMinTrackSize.y);
  EXPECT_EQ(5000, mmi.ptMaxTrackSize.x);  // the rest stays as filled
  Resize(&dlg, -80, -50);
  EXPECT_EQ(created, WindowSize(&dlg));
  // The axes are held separately: the width may grow by 60 while the height stays at the creation
  // size.
  Resize(&dlg, 60, -50);
  EXPECT_EQ(CSize(created.cx + 60, created.cy), WindowSize(&dlg));
  dlg.DestroyWindow();
  EXPECT_EQ(CSize(0, 0), dlg.m_szMinTrack);
  EXPECT_EQ(0, dlg.m_nOldCx);
}

TEST_F(ResizingDialog, SizeGripSitsInTheCornerAndFollowsIt) {
  CTestDialog dlg;
  ASSERT_TRUE(dlg.Create(kTemplate));
  CWnd* grip = dlg.GetDlgItem(50);
  ASSERT_NE(nullptr, grip);
  EXPECT_EQ(grip, &dlg.m_wndGrip);
  EXPECT_TRUE(grip->GetStyle() & WS_VISIBLE);
  EXPECT_EQ(static_cast<DWORD>(SS_BITMAP), grip->GetStyle() & SS_TYPEMASK);
  EXPECT_NE(nullptr, dlg.m_wndGrip.GetBitmap());
  // The grip's picture: the button face with ridges toward the corner, no black square.
  {
    CBitmap* bitmap = CBitmap::FromHandle(dlg.m_wndGrip.GetBitmap());
    DWORD px[13 * 13] = {};
    ASSERT_EQ(sizeof px, bitmap->GetBitmapBits(sizeof px, px));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // A COLORREF keeps red in its low byte and the bitmap's pixels keep blue there, so the face
    // colour is rearranged before comparing.
    const DWORD faceRgb = (DWORD)((GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face));
    EXPECT_EQ(faceRgb, px[0] & 0xFFFFFF) << "the upper left stays the face";
    int ridge = 0, black = 0;
    for (DWORD p : px) {
      if ((p & 0xFFFFFF) != faceRgb) ++ridge;
      if ((p & 0xFFFFFF) == 0) ++black;
    }
    // Loose bounds for 169 pixels: more than 10 and fewer than 84 differ from the face, and fewer
    // than 42 are black.
    EXPECT_GT(ridge, 10);
    EXPECT_LT(ridge, 13 * 13 / 2);
    EXPECT_LT(black, 13 * 13 / 4);
  }
  CRect client;
  dlg.GetClientRect(&client);
  const CRect g = ChildRect(&dlg, 50);
  EXPECT_EQ(client.right, g.right);
  EXPECT_EQ(client.bottom, g.bottom);
  EXPECT_EQ(13, g.Width());
  CRect screenClient = client;
  dlg.ClientToScreen(&screenClient);
  EXPECT_EQ(screenClient, dlg.m_rcInitClient);
  EXPECT_EQ(screenClient, dlg.m_rcInitClient2);
  // Registered with rule 3: it follows the lower right corner.
  bool found = false;
  // An entry packs the rule into the high word and the control's id into the low one. The table is
  // searched, so the test does not depend on the grip's place in it.
  for (INT_PTR i = 0; i < dlg.m_arrCtrlInfo.GetSize(); i++)
    if (dlg.m_arrCtrlInfo[i] == ((3u << 16) | 50u)) found = true;
  EXPECT_TRUE(found);
  Resize(&dlg, 70, 45);
  dlg.GetClientRect(&client);
  EXPECT_EQ(CRect(client.right - 13, client.bottom - 13, client.right, client.bottom), ChildRect(&dlg, 50));
  dlg.DestroyWindow();

  CTestDialog bare(FALSE);
  ASSERT_TRUE(bare.Create(kTemplate));
  EXPECT_EQ(nullptr, bare.GetDlgItem(50));
  bare.DestroyWindow();
}

TEST_F(ResizingDialog, RuleZeroIsNotStoredAndExactRepeatsAreIgnored) {
  CTestDialog dlg;
  dlg.SetControlInfo(7, 0);
  EXPECT_EQ(0, dlg.m_arrCtrlInfo.GetSize());
  dlg.SetControlInfo(7, 3);
  dlg.SetControlInfo(7, 3);
  dlg.SetControlInfo(7, 4);  // another rule for the same control applies as well
  ASSERT_EQ(2, dlg.m_arrCtrlInfo.GetSize());
  EXPECT_EQ((3u << 16) | 7u, dlg.m_arrCtrlInfo[0]);
  EXPECT_EQ((4u << 16) | 7u, dlg.m_arrCtrlInfo[1]);
}

TEST_F(ResizingDialog, ASecondWindowOfTheSameObjectDoesNotDoubleTheRules) {
  CTestDialog dlg;
  ASSERT_TRUE(dlg.Create(kTemplate));
  // Includes the grip's own rule. Doubled rules would move control 1003 by 50 and 30 instead of 25
  // and 15.
  const INT_PTR rules = dlg.m_arrCtrlInfo.GetSize();
  dlg.DestroyWindow();
  ASSERT_TRUE(dlg.Create(kTemplate));
  EXPECT_EQ(rules, dlg.m_arrCtrlInfo.GetSize());
  const CRect a = ChildRect(&dlg, 1003), g = ChildRect(&dlg, 50);
  Resize(&dlg, 25, 15);
  EXPECT_EQ(CRect(a.left + 25, a.top + 15, a.right + 25, a.bottom + 15), ChildRect(&dlg, 1003));
  EXPECT_EQ(CRect(g.left + 25, g.top + 15, g.right + 25, g.bottom + 15), ChildRect(&dlg, 50));
  dlg.DestroyWindow();
}

TEST_F(ResizingDialog, SendsTheSuitesSmallIcon) {
  // Registered before Create, so the dialog can find it while it is set up. The 20 by 20 size is
  // what the checks below recognise the icon by.
  AfxRegisterIcon(STDGlobeInfo()->m_hModule[1], 128, 20, 20);
  CTestDialog dlg;
  ASSERT_TRUE(dlg.Create(kTemplate));
  HICON icon = dlg.GetIcon(FALSE);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ZkIconSize(icon, &cx, &cy));
  EXPECT_EQ(20, cx);
  EXPECT_EQ(20, cy);
  EXPECT_EQ(nullptr, dlg.GetIcon(TRUE));
  dlg.DestroyWindow();
}

TEST_F(ResizingDialog, PlacementIsWrittenOnCloseAndRestoredOnTheNextOpen) {
  const CString file = dir.W("Place.ini");
  {
    CTestDialog dlg;
    dlg.m_strPlaceFile = file;
    ASSERT_TRUE(dlg.Create(kTemplate));
    dlg.SetWindowPos(NULL, 333, 222, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Resize(&dlg, 50, 40);
    dlg.DestroyWindow();
  }
  const std::string text = ReadFile(dir / "Place.ini");
  EXPECT_NE(std::string::npos, text.find("[Resizing test]\r\nVer=3.1.60513\r\n")) << text;
  EXPECT_NE(std::string::npos, text.find("left=333\r\ntop=222\r\n")) << text;
  CRect saved;
  {
    CTestDialog dlg;
    dlg.m_strPlaceFile = file;
    ASSERT_TRUE(dlg.Create(kTemplate));
    dlg.GetWindowRect(&saved);
    EXPECT_EQ(CPoint(333, 222), saved.TopLeft());
    // Not remembered: the template's place, but written at the end all the same.
    dlg.SetWindowPos(NULL, 444, 111, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg.DestroyWindow();
  }
  {
    CTestDialog dlg;
    dlg.m_strPlaceFile = file;
    dlg.SetRememberSize(FALSE);
    EXPECT_EQ(FALSE, dlg.GetRememberSize());
    ASSERT_TRUE(dlg.Create(kTemplate));
    CRect r;
    dlg.GetWindowRect(&r);
    // The file holds 444, 111 from the dialog before, so a different corner shows that it was not
    // applied.
    EXPECT_NE(CPoint(444, 111), r.TopLeft());
    dlg.SetWindowPos(NULL, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg.DestroyWindow();
  }
  EXPECT_NE(std::string::npos, ReadFile(dir / "Place.ini").find("left=10\r\ntop=20\r\n"));
  // Without a settings file nothing is read or written.
  {
    CTestDialog dlg;
    ASSERT_TRUE(dlg.Create(kTemplate));
    dlg.DestroyWindow();
  }
  size_t files = 0;
  // Adds 1 for each entry other than Place.ini, so 0 means that no other file appeared in the
  // folder.
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) files += e.path().filename() != "Place.ini";
  EXPECT_EQ(0u, files);
}

}  // namespace
