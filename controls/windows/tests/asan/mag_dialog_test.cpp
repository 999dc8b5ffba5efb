// Magnetic dialogs driven by drags as the system's move loop makes them
// (WM_MOVING with the proposed rectangle, then the move): docking per side
// code, sliding along the master's edge, undocking, being carried by the
// master, coming back when shown, and no list left pointing at a dialog
// that is gone.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <memory>

#include "MagDialog.h"

namespace {

const UINT kMaster = 34201, kPartner = 34202;

void RegisterTemplates() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialog(NULL, ZkDlgTemplate(kMaster, L"Master", 0, 0, 200, 150, WS_POPUP | WS_CAPTION | WS_THICKFRAME));
  AfxRegisterDialog(NULL, ZkDlgTemplate(kPartner, L"Partner", 0, 0, 20, 20, WS_POPUP | WS_BORDER));
}

const CRect kMasterRect(500, 300, 900, 600);
const int kW = 60, kH = 60;  // the partner's size

class CTestMag : public CMagDialog {
 public:
  explicit CTestMag(UINT id) : CMagDialog(id) {}
};

CRect Rect(CWnd* w) {
  CRect r;
  w->GetWindowRect(&r);
  return r;
}

// One step of a drag to the proposed top-left corner.
void DragTo(CWnd* w, int x, int y) {
  CRect r = Rect(w);
  r.OffsetRect(x - r.left, y - r.top);
  w->SendMessage(WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
  w->SetWindowPos(NULL, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

struct Pair {
  std::unique_ptr<CTestMag> master, partner;
  Pair(DWORD sides, CPoint partnerAt = CPoint(100, 100)) {
    ZkSetScreenSize(1920, 1080);
    RegisterTemplates();
    master = std::make_unique<CTestMag>(kMaster);
    partner = std::make_unique<CTestMag>(kPartner);
    master->Create(kMaster);
    partner->Create(kPartner);
    master->SetWindowPos(NULL, kMasterRect.left, kMasterRect.top, kMasterRect.Width(), kMasterRect.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
    partner->SetWindowPos(NULL, partnerAt.x, partnerAt.y, kW, kH, SWP_NOZORDER | SWP_NOACTIVATE);
    master->ShowWindow(SW_SHOWNA);
    partner->ShowWindow(SW_SHOWNA);
    master->AddMagneticDialog(partner.get(), FALSE, 0);
    partner->EnableMagnetic(sides, master.get());
  }
  ~Pair() {
    if (partner && partner->GetSafeHwnd()) partner->DestroyWindow();
    if (master && master->GetSafeHwnd()) master->DestroyWindow();
  }
};

TEST(MagDialog, DocksOnTheSidesItMayTakeAndSnapsFlush) {
  const CRect& m = kMasterRect;
  const struct {
    const char* what;
    DWORD sides;
    CPoint to;       // proposed top-left corner
    DWORD side;      // docked side, 0 none
    CPoint at;       // where it ends
  } cases[] = {
      {"right, allowed right", 4, {m.right + 30, m.top + 10}, 4, {m.right, m.top + 10}},
      {"right, any side", 1, {m.right - 20, m.top + 10}, 4, {m.right, m.top + 10}},
      {"right, only left allowed", 2, {m.right + 30, m.top + 10}, 0, {m.right + 30, m.top + 10}},
      {"right, sides 6 match none", 6, {m.right + 30, m.top + 10}, 0, {m.right + 30, m.top + 10}},
      {"left", 2, {m.left - kW + 20, m.top + 50}, 2, {m.left - kW, m.top + 50}},
      {"above", 8, {m.left + 40, m.top - kH - 30}, 8, {m.left + 40, m.top - kH}},
      {"below", 16, {m.left + 40, m.bottom + 45}, 16, {m.left + 40, m.bottom}},
      // The test point must lie inside the zone: right edge + 49 docks, + 50 does not.
      {"zone edge inside", 4, {m.right + 49, m.top}, 4, {m.right, m.top}},
      {"zone edge outside", 4, {m.right + 50, m.top}, 0, {m.right + 50, m.top}},
      // Beyond the master's height extended by 50 (test point: the left middle).
      {"below the right zone", 4, {m.right + 10, m.bottom + 50 - kH / 2}, 0, {m.right + 10, m.bottom + 50 - kH / 2}},
      {"just inside the right zone", 4, {m.right + 10, m.bottom + 49 - kH / 2}, 4, {m.right, m.bottom + 49 - kH / 2}},
      // At the top-right corner both the right and the upper zone match: the last in the order 4, 2, 8, 16 stays.
      {"corner, any side", 1, {m.right + 10, m.top - kH + 10}, 8, {m.right + 10, m.top - kH}},
      {"corner, right only", 4, {m.right + 10, m.top - kH + 10}, 4, {m.right, m.top - kH + 10}},
  };
  for (const auto& c : cases) {
    Pair p(c.sides);
    DragTo(p.partner.get(), c.to.x, c.to.y);
    EXPECT_EQ(c.side != 0, p.partner->m_bDocked != 0) << c.what;
    EXPECT_EQ(c.side, p.partner->m_dwDockSide) << c.what;
    ASSERT_EQ(1u, p.master->m_arrMagDialogs.size());
    EXPECT_EQ(c.side != 0, p.master->m_arrMagDialogs[0].bDocked != 0) << c.what;
    EXPECT_EQ(c.side, p.master->m_arrMagDialogs[0].dwSide) << c.what;
    EXPECT_EQ(CRect(c.at.x, c.at.y, c.at.x + kW, c.at.y + kH), Rect(p.partner.get())) << c.what;
    EXPECT_EQ(kMasterRect, Rect(p.master.get())) << c.what;
  }
}

TEST(MagDialog, ADockedPartnerSlidesAlongTheEdgeAndUndocksBeyondTheZone) {
  Pair p(4);
  const CRect& m = kMasterRect;
  DragTo(p.partner.get(), m.right + 20, m.top);
  ASSERT_TRUE(p.partner->m_bDocked);
  const struct {
    int x, y;
  } steps[] = {{m.right + 40, m.top + 100}, {m.right - 45, m.top - 30}, {m.right + 49, m.bottom}, {m.right, m.top + 7}};
  for (const auto& s : steps) {
    DragTo(p.partner.get(), s.x, s.y);
    EXPECT_TRUE(p.partner->m_bDocked) << s.x << "," << s.y;
    EXPECT_EQ(CRect(m.right, s.y, m.right + kW, s.y + kH), Rect(p.partner.get())) << s.x << "," << s.y;
  }
  // The offset is the master's top less the partner's top before the step.
  DragTo(p.partner.get(), m.right, m.top + 7);
  EXPECT_EQ(-7, p.partner->m_nDockOffset);
  // Out of the zone: undocked, and the step goes where it was dragged.
  DragTo(p.partner.get(), m.right + 50, m.top + 20);
  EXPECT_FALSE(p.partner->m_bDocked);
  EXPECT_EQ(0u, p.partner->m_dwDockSide);
  EXPECT_EQ(0, p.partner->m_nDockOffset);
  EXPECT_FALSE(p.master->m_arrMagDialogs[0].bDocked);
  EXPECT_EQ(CRect(m.right + 50, m.top + 20, m.right + 50 + kW, m.top + 20 + kH), Rect(p.partner.get()));
  // It may dock again.
  DragTo(p.partner.get(), m.right + 10, m.top + 20);
  EXPECT_TRUE(p.partner->m_bDocked);
}

TEST(MagDialog, DraggingTheMasterCarriesVisibleDockedPartnersFlush) {
  Pair p(1);
  RegisterTemplates();
  CTestMag below(kPartner), hidden(kPartner), loose(kPartner);
  for (CTestMag* d : {&below, &hidden, &loose}) {
    ASSERT_TRUE(d->Create(kPartner));
    d->SetWindowPos(NULL, 10, 10, kW, kH, SWP_NOZORDER | SWP_NOACTIVATE);
    d->ShowWindow(SW_SHOWNA);
    p.master->AddMagneticDialog(d, FALSE, 0);
    d->EnableMagnetic(1, p.master.get());
  }
  const CRect& m = kMasterRect;
  DragTo(p.partner.get(), m.right + 5, m.top + 80);   // right, 80 below the master's top
  DragTo(&below, m.left + 100, m.bottom + 5);          // below, 100 right of its left
  DragTo(&hidden, m.left - kW - 5, m.top + 30);        // left, then hidden
  hidden.ShowWindow(SW_HIDE);
  const CRect hiddenAt = Rect(&hidden), looseAt = Rect(&loose);
  ASSERT_TRUE(p.partner->m_bDocked && below.m_bDocked && hidden.m_bDocked);
  EXPECT_FALSE(loose.m_bDocked);

  DragTo(p.master.get(), 300, 200);
  const CRect nm = Rect(p.master.get());
  EXPECT_EQ(CPoint(300, 200), nm.TopLeft());
  // Aligned with the master's top (right) and left (below); offsets are not kept.
  EXPECT_EQ(CRect(nm.right, nm.top, nm.right + kW, nm.top + kH), Rect(p.partner.get()));
  EXPECT_EQ(CRect(nm.left, nm.bottom, nm.left + kW, nm.bottom + kH), Rect(&below));
  EXPECT_EQ(hiddenAt, Rect(&hidden));
  EXPECT_EQ(looseAt, Rect(&loose));
  EXPECT_FALSE(p.partner->m_bMovedByMaster);
  EXPECT_FALSE(below.m_bMovedByMaster);
  for (CTestMag* d : {&below, &hidden, &loose}) d->DestroyWindow();
}

TEST(MagDialog, AShownPartnerReturnsAgainstTheMasterAtItsOffset) {
  Pair p(4);
  const CRect& m = kMasterRect;
  DragTo(p.partner.get(), m.right + 5, m.top + 40);
  DragTo(p.partner.get(), m.right + 5, m.top + 40);
  ASSERT_EQ(-40, p.partner->m_nDockOffset);
  p.partner->ShowWindow(SW_HIDE);
  DragTo(p.master.get(), 200, 100);
  p.partner->SetWindowPos(NULL, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  p.partner->ShowWindow(SW_SHOWNA);
  const CRect nm = Rect(p.master.get());
  EXPECT_EQ(CRect(nm.right, nm.top + 40, nm.right + kW, nm.top + 40 + kH), Rect(p.partner.get()));
}

TEST(MagDialog, MoveMagDialogHidesMovesAndShows) {
  Pair p(4);
  p.partner->MoveMagDialog(20, 30, 70, 80, TRUE);
  EXPECT_EQ(CRect(20, 30, 90, 110), Rect(p.partner.get()));
  EXPECT_TRUE(p.partner->IsWindowVisible());
}

TEST(MagDialog, AddingAPartnerSetsItsDockDataButNotItsMaster) {
  RegisterTemplates();
  CTestMag master(kMaster), partner(kPartner);
  partner.EnableMagnetic(16, nullptr);
  master.AddMagneticDialog(&partner, TRUE, 8);
  ASSERT_EQ(1u, master.m_arrMagDialogs.size());
  const CMagDialog::dk_window& d = master.m_arrMagDialogs[0];
  EXPECT_EQ(&partner, d.pDialog);
  EXPECT_TRUE(d.bDocked);
  EXPECT_EQ(8u, d.dwSide);
  EXPECT_EQ(1u, d.dwMagSides);
  EXPECT_EQ(0, d.nOffset);
  EXPECT_EQ(1u, partner.m_dwMagSides);
  EXPECT_EQ(8u, partner.m_dwDockSide);
  EXPECT_TRUE(partner.m_bDocked);
  EXPECT_EQ(nullptr, partner.m_pMagMaster);
  partner.EnableMagnetic(2, &master);  // later: replaces the allowed sides
  EXPECT_EQ(2u, partner.m_dwMagSides);
  EXPECT_EQ(&master, partner.m_pMagMaster);
}

TEST(MagDialog, WithoutAMasterPositionChangesAreNotPassedOn) {
  // The default handling would hold the dialog at its creation size; without
  // a master it never runs, so the dialog may be made smaller.
  RegisterTemplates();
  CTestMag alone(kMaster), partner(kMaster), master(kMaster);
  ASSERT_TRUE(alone.Create(kMaster));
  ASSERT_TRUE(partner.Create(kMaster));
  ASSERT_TRUE(master.Create(kMaster));
  partner.EnableMagnetic(4, &master);
  const CRect created = Rect(&alone);
  for (CTestMag* d : {&alone, &partner})
    d->SetWindowPos(NULL, 0, 0, created.Width() - 40, created.Height() - 30, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(created.Width() - 40, Rect(&alone).Width());
  EXPECT_EQ(created.Width(), Rect(&partner).Width());
  // Dragging a dialog without a master (and without partners) changes nothing of it.
  DragTo(&alone, 700, 20);
  EXPECT_FALSE(alone.m_bDocked);
  EXPECT_EQ(CPoint(700, 20), Rect(&alone).TopLeft());
  for (CTestMag* d : {&alone, &partner, &master}) d->DestroyWindow();
}

TEST(MagDialog, ADestroyedPartnerOrMasterLeavesNothingDangling) {
  Pair p(4);
  DragTo(p.partner.get(), kMasterRect.right + 5, kMasterRect.top);
  ASSERT_TRUE(p.partner->m_bDocked);
  p.partner->DestroyWindow();
  p.partner.reset();
  EXPECT_TRUE(p.master->m_arrMagDialogs.empty());
  DragTo(p.master.get(), 100, 100);  // walks its (now empty) list

  Pair q(4);
  DragTo(q.partner.get(), kMasterRect.right + 5, kMasterRect.top);
  q.master->DestroyWindow();
  q.master.reset();
  EXPECT_EQ(nullptr, q.partner->m_pMagMaster);
  DragTo(q.partner.get(), 50, 60);
  q.partner->ShowWindow(SW_HIDE);
  q.partner->ShowWindow(SW_SHOWNA);
  EXPECT_EQ(CPoint(50, 60), Rect(q.partner.get()).TopLeft());
}

}  // namespace
