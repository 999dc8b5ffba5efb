// A frame built of the bar, tab and splitter kits, as the suite's tabbed
// frames with view bars are: its picture has ink where each kit drew, and it
// is written as a PNG file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CustomTabCtrl.h"
#include "ST_SplitterWnd.h"
#include "SizingControlBarCF.h"
#include "kits_render.h"
#include "test_folder.h"

using namespace kits_test;

namespace {

class CNotesView : public CView {
  DECLARE_DYNCREATE(CNotesView)
 public:
  void OnDraw(CDC* pDC) override { pDC->TextOut(4, 4, L"notes"); }
};
IMPLEMENT_DYNCREATE(CNotesView, CView)

class CEveryKitFrame : public CFrameWnd {
 public:
  CSizingControlBarCF m_barDebug;
  CSizingControlBarG m_barQuick;
  CCustomTabCtrl m_ctrlTab;
  ST_SplitterWnd m_split;
  BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* ctx) override {
    return m_split.Create(this, RUNTIME_CLASS(CNotesView), RUNTIME_CLASS(CNotesView), ctx, true);
  }
};

TEST(FramePicture, EveryKitInksWhatItsLayoutGaveIt) {
  CFrameWnd* watched = nullptr;
  CEveryKitFrame* f = OpenFrame<CEveryKitFrame>(watched, L"Kits", CRect(0, 0, 900, 650));
  ASSERT_TRUE(f);
  // as the tabbed frames do: docking first, then the bars, the strip last
  f->EnableDocking(CBRS_ALIGN_ANY);
  const DWORD bar = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_SIZE_DYNAMIC;
  ASSERT_TRUE(f->m_barDebug.Create(L"调试信息", f, 59681, bar));
  ASSERT_TRUE(f->m_barQuick.Create(L"快捷参数", f, 59684, bar));
  ASSERT_TRUE(f->m_ctrlTab.Create(WS_CHILD | WS_VISIBLE | 0x26E, CRect(0, 0, 20, 20), f, 30033));
  f->m_ctrlTab.InsertItem(0, L"绘图", 1);
  f->m_ctrlTab.InsertItem(1, L"文本", 2);
  f->m_ctrlTab.SetCurSel(0);
  f->m_barDebug.EnableDocking(CBRS_ALIGN_ANY);
  f->m_barQuick.EnableDocking(CBRS_ALIGN_ANY);
  f->DockControlBar(&f->m_barDebug, AFX_IDW_DOCKBAR_RIGHT);
  f->DockControlBar(&f->m_barQuick, AFX_IDW_DOCKBAR_BOTTOM);
  f->RecalcLayout();

  Rendered r;
  Render(f->m_hWnd, r);
  ASSERT_TRUE(r.bmp);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // the caption band of the view bar, with its title inside it
  CRect dbg = InTop(f->m_hWnd, f->m_barDebug.m_hWnd);
  CRect band(dbg.left + CSizingControlBar::kEdge, dbg.top, dbg.right, dbg.top + CSizingControlBarCF::kCaption);
  EXPECT_GT(Inked(r.bmp, band, face), 20);
  auto title = Find(r, f->m_barDebug.m_hWnd, L"DrawText", L"调试信息");
  ASSERT_EQ(title.size(), 1u);
  EXPECT_TRUE(band.PtInRect(CRect(title[0]->rect).TopLeft()));
  // the gripper of the other bar
  CRect quick = InTop(f->m_hWnd, f->m_barQuick.m_hWnd);
  EXPECT_GT(Inked(r.bmp, CRect(quick.left, quick.top + CSizingControlBar::kEdge,
                               quick.left + CSizingControlBarG::kGripper, quick.bottom), face), 20);
  // the tab labels inside the strip, which lies along the bottom of the view area
  CRect strip = InTop(f->m_hWnd, f->m_ctrlTab.m_hWnd);
  for (const wchar_t* label : {L"绘图", L"文本"}) {
    auto t = Find(r, f->m_ctrlTab.m_hWnd, L"DrawText", label);
    ASSERT_EQ(t.size(), 1u) << label;
    CRect lr = t[0]->rect;
    CRect both;
    both.IntersectRect(&lr, &strip);
    EXPECT_EQ(both, lr);
    EXPECT_GT(Inked(r.bmp, lr, At(r.bmp, lr.left + 1, lr.top + 1)), 5) << label;
  }
  EXPECT_EQ(strip.bottom, quick.top);
  // both panes of the splitter draw in their own rectangles
  for (int c = 0; c < 2; ++c) {
    CWnd* pane = f->m_split.GetPane(0, c);
    ASSERT_TRUE(pane);
    CRect pr = InTop(f->m_hWnd, pane->m_hWnd, true);
    auto t = Find(r, pane->m_hWnd, L"TextOut", L"notes");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_TRUE(pr.PtInRect(t[0]->points[0]));
    EXPECT_GT(Inked(r.bmp, pr, At(r.bmp, pr.right - 2, pr.bottom - 2)), 5);
  }
  // the picture as a PNG file
  const ZkTestFolder temp("zkkits-");
  const std::string path = temp / "kits_every_kit.png";
  const std::wstring wpath = ZkFromNative(path);
  ASSERT_TRUE(ZkWindowToPng(f->m_hWnd, wpath.c_str()));
  FILE* fp = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(fp);
  unsigned char sig[8] = {};
  EXPECT_EQ(std::fread(sig, 1, 8, fp), 8u);
  std::fclose(fp);
  EXPECT_EQ(sig[0], 0x89);
  EXPECT_EQ(std::string((const char*)sig + 1, 3), "PNG");
  CloseFrame(watched);
  EXPECT_EQ(watched, nullptr);
}

}  // namespace
