// The word frame's ruler over a stand-in view: twips and pixels, clicks
// that add tab stops, drags that move, merge and remove them, the indent
// markers' bounds, the block drag, the tracking line and the painted face.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <richmodel.h>
#include <wnddc.h>
#include <wndzk.h>

#include <vector>

#include "RulerBar.h"
#include "views_draw_util.h"
#include "test_folder.h"

namespace views_word_ruler_test {

// A view with a rich edit over its client area that lends the ruler its
// page and paragraph format.
class FakeView : public CView, public CRulerClient {
 public:
  CRichEditCtrl edit;
  PARAFORMAT2 pf{};
  CRect margins{0, 0, 0, 0};
  int applied = 0;
  FakeView() { pf.cbSize = sizeof pf; }
  void OnDraw(CDC*) override {}
  CSize GetPaperSize() const override { return CSize(12240, 15840); }
  CRect GetMargins() const override { return margins; }
  PARAFORMAT2& GetParaFormatSelection() override {
    pf.cbSize = sizeof pf;
    edit.GetParaFormat(pf);
    return pf;
  }
  BOOL SetParaFormat(PARAFORMAT2& p) override {
    ++applied;
    return edit.SetParaFormat(p);
  }
  CRichEditCtrl& GetRichEditCtrl() override { return edit; }
  CWnd* GetRulerClientWnd() override { return this; }
};

class RulerTest : public ::testing::Test {
 protected:
  CFrameWnd* frame = nullptr;
  FakeView* view = nullptr;
  CRulerBar* ruler = nullptr;
  void SetUp() override {
    frame = new CFrameWnd();
    ASSERT_TRUE(frame->Create(nullptr, L"ruler", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 1000, 500)));
    view = new FakeView();
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 400), frame, AFX_IDW_PANE_FIRST));
    ASSERT_TRUE(view->edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 900, 400), view, 50869));
    CRect fmt(15, 0, 880, 380);
    view->edit.SetRect(&fmt);
    view->edit.SetWindowText(L"one paragraph");
    frame->SetActiveView(view);
    ruler = new CRulerBar(TRUE);
    ASSERT_TRUE(ruler->Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 59401));
    frame->RecalcLayout();
    Update();
  }
  void TearDown() override {
    if (frame->GetSafeHwnd()) frame->DestroyWindow();
    delete ruler;
  }
  void Update() { ruler->OnUpdateCmdUI(frame, FALSE); }
  // The bar pixel of a position in twips, on a row of the band.
  CPoint At(int twips, int row = 8) {
    CPoint o = ruler->GetOrigin();
    return CPoint(o.x + ruler->XTwipsToRuler(twips), o.y + row);
  }
  void Send(UINT msg, CPoint pt) { ruler->SendMessage(msg, 0, MAKELPARAM(pt.x, pt.y)); }
  void Drag(CPoint from, CPoint to) {
    Send(WM_LBUTTONDOWN, from);
    Send(WM_MOUSEMOVE, to);
    Send(WM_LBUTTONUP, to);
  }
  void SetPara(std::vector<LONG> tabs, LONG start = 0, LONG offset = 0, LONG right = 0) {
    PARAFORMAT2 p{};
    p.cbSize = sizeof p;
    p.dwMask = PFM_TABSTOPS | PFM_STARTINDENT | PFM_OFFSET | PFM_RIGHTINDENT;
    p.cTabCount = (SHORT)tabs.size();
    for (size_t i = 0; i < tabs.size(); ++i) p.rgxTabs[i] = tabs[i];
    p.dxStartIndent = start;
    p.dxOffset = offset;
    p.dxRightIndent = right;
    view->edit.SetSel(0, 0);
    view->edit.SetParaFormat(p);
    Update();
  }
  std::vector<LONG> Tabs() {
    PARAFORMAT2& p = view->GetParaFormatSelection();
    return std::vector<LONG>(p.rgxTabs, p.rgxTabs + p.cTabCount);
  }
};

TEST_F(RulerTest, TwipsAndPixelsOfTheScreen) {
  ASSERT_EQ(ruler->m_logx, ZkScreenDpi());
  struct {
    int twips, pixels;
  } cases[] = {{0, 0}, {1440, 96}, {567, 38}, {15, 1}, {7, 0}, {12240, 816}};  // rounded as MulDiv does
  for (auto& c : cases) EXPECT_EQ(ruler->XTwipsToRuler(c.twips), c.pixels) << c.twips;
  EXPECT_EQ(ruler->XRulerToTwips(96), 1440);
  EXPECT_EQ(ruler->XRulerToTwips(37), 555);
  // the page and the unit come from the view; the text area starts where
  // the control's formatting rectangle does
  EXPECT_EQ(ruler->m_nTextWidth, 12240);
  EXPECT_EQ(ruler->m_unit.m_nTPU, 568);
  EXPECT_EQ(ruler->m_unit.m_strAbbrev, CString(L"cm"));
  CPoint p(15, 0);
  view->edit.ClientToScreen(&p);
  ruler->ScreenToClient(&p);
  EXPECT_EQ(ruler->m_nLinePos, p.x);
  // 17 pixels, the 4 and 6 pixel borders and the line under a bar docked at the top
  EXPECT_EQ(ruler->CalcFixedLayout(TRUE, TRUE).cy, 17 + 4 + 6 + 1);
}

TEST_F(RulerTest, AClickAddsATabStopSnappedToTheQuarterCentimetre) {
  SetPara({});
  Send(WM_LBUTTONDOWN, At(1500));
  EXPECT_NE(ruler->GetDraggedItem(), nullptr);
  Send(WM_LBUTTONUP, At(1500));
  EXPECT_EQ(ruler->GetDraggedItem(), nullptr);
  EXPECT_EQ(view->applied, 1);
  // 1500 twips is 100 pixels, 1500 twips again; the nearest multiple of 142 is 1562
  EXPECT_EQ(Tabs(), std::vector<LONG>({1562}));
  PARAFORMAT2 filled{};
  filled.cbSize = sizeof filled;
  ruler->FillParaFormat(filled);
  EXPECT_EQ(filled.cTabCount, 1);
  EXPECT_EQ(filled.rgxTabs[0], 1562);
  EXPECT_EQ(filled.dwMask, (DWORD)(PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_TABSTOPS));
}

TEST_F(RulerTest, TabStopsDraggedOffTheBandGoAndOntoEachOtherBecomeOne) {
  SetPara({1136, 1420, 2840});
  Drag(At(1420, 10), CPoint(At(1420).x, ruler->GetOrigin().y + 40));  // below the band
  EXPECT_EQ(Tabs(), std::vector<LONG>({1136, 2840}));
  Drag(At(2840, 10), At(1136, 10));
  EXPECT_EQ(Tabs(), std::vector<LONG>({1136}));
}

TEST_F(RulerTest, WithAllTabStopsSetAClickOnNothingDoesNothing) {
  std::vector<LONG> tabs;
  for (int i = 1; i <= 32; ++i) tabs.push_back(i * 284);
  SetPara(tabs);
  Send(WM_LBUTTONDOWN, At(9500));  // past the last tab stop
  EXPECT_EQ(ruler->GetDraggedItem(), nullptr);
  EXPECT_NE(CWnd::GetCapture(), ruler);
  Send(WM_LBUTTONUP, At(9500));
  EXPECT_EQ(view->applied, 0);
  EXPECT_EQ(Tabs(), tabs);
}

TEST_F(RulerTest, IndentMarkersStayWithinEachOther) {
  SetPara({}, 1420, 0, 12240 - 5680);  // first line and left at 1420, right at 5680
  EXPECT_EQ(ruler->m_rightmargin.GetPos(), 5680);
  // the right indent cannot pass the left ones
  Drag(At(5680, 12), At(0, 12));
  EXPECT_EQ(ruler->m_rightmargin.GetPos(), 1420);
  // the first-line marker cannot pass the right one
  Drag(At(1420, 2), At(9000, 2));
  EXPECT_EQ(ruler->m_indent.GetPos(), 1420);
  // a new tab stop dragged past the band's right end is gone again
  Drag(At(300, 10), At(20000, 10));
  EXPECT_EQ(Tabs().size(), 0u);
  PARAFORMAT2& p = view->GetParaFormatSelection();
  EXPECT_EQ(p.dxRightIndent, 12240 - 1420);
}

TEST_F(RulerTest, TheBlockMovesTheFirstLineMarkerWithTheLeftIndent) {
  SetPara({}, 1420, 568, 12240 - 5680);  // first line 1420, left 1988, right 5680
  CRect block = ruler->m_leftmargin.GetHitRectPix();
  CPoint grab = block.CenterPoint();
  Drag(grab, CPoint(grab.x + ruler->XTwipsToRuler(1136), grab.y));
  EXPECT_EQ(ruler->m_leftmargin.GetPos(), 1988 + 1136);
  EXPECT_EQ(ruler->m_indent.GetPos(), 1420 + 1136);
  PARAFORMAT2& p = view->GetParaFormatSelection();
  EXPECT_EQ(p.dxStartIndent, 2556);
  EXPECT_EQ(p.dxOffset, 568);
  // far right: the left indent stops at the right marker, the pair keeps its distance
  block = ruler->m_leftmargin.GetHitRectPix();
  grab = block.CenterPoint();
  Drag(grab, CPoint(grab.x + 400, grab.y));
  EXPECT_EQ(ruler->m_leftmargin.GetPos(), 5680);
  EXPECT_EQ(ruler->m_indent.GetPos(), 5680 - 568);
  // far left: the first-line marker stops at 0
  block = ruler->m_leftmargin.GetHitRectPix();
  grab = block.CenterPoint();
  Drag(grab, CPoint(grab.x - 600, grab.y));
  EXPECT_EQ(ruler->m_indent.GetPos(), 0);
  EXPECT_EQ(ruler->m_leftmargin.GetPos(), 568);
}

TEST_F(RulerTest, TheTrackingLineIsDrawnOverTheViewAndErased) {
  SetPara({2840});
  Send(WM_LBUTTONDOWN, At(2840, 10));
  CRulerItem* item = ruler->GetDraggedItem();
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->m_pDC, nullptr);
  EXPECT_FALSE(item->m_rcTrack.IsRectEmpty());
  HDC dc = item->m_pDC->GetSafeHdc();
  ZkDcSetRecording(dc, TRUE);
  Send(WM_MOUSEMOVE, At(4260, 10));
  std::vector<ZkDcRecord> recs = ZkDcRecords(dc);
  std::vector<ZkDcRecord> lines;
  for (auto& r : recs)
    if (r.op == L"LineTo") lines.push_back(r);
  ASSERT_EQ(lines.size(), 2u);  // the old line erased, the new one drawn
  for (auto& l : lines) EXPECT_EQ(l.flags, (UINT)R2_XORPEN);
  CRect client;
  view->GetClientRect(&client);
  EXPECT_EQ(lines[1].rect.top, client.top);
  EXPECT_EQ(lines[1].rect.bottom, client.bottom);
  EXPECT_EQ(lines[1].rect.left - lines[0].rect.left, ruler->XTwipsToRuler(4260) - ruler->XTwipsToRuler(2840));
  Send(WM_LBUTTONUP, At(4260, 10));
  EXPECT_EQ(item->m_pDC, nullptr);
  EXPECT_TRUE(item->m_rcTrack.IsRectNull());
  EXPECT_EQ(Tabs(), std::vector<LONG>({4260}));
}

TEST_F(RulerTest, TheFaceTheScaleAndTheDefaultTabTicks) {
  view->margins = CRect(0, 0, 1440, 0);  // a right margin of an inch
  Update();
  ASSERT_EQ(ruler->m_nTextWidth, 12240 - 1440);
  SetPara({});
  CClientDC dc(ruler);
  ZkDcSetRecording(dc.GetSafeHdc(), TRUE);
  ruler->DoPaint(&dc);
  std::vector<ZkDcRecord> recs = ZkDcRecords(dc.GetSafeHdc());
  CPoint o = ruler->GetOrigin();
  // default tab ticks every 720 twips from 720 up to the text width, rows 16 to 17
  std::vector<int> ticks;
  for (auto& r : recs)
    if (r.op == L"LineTo" && r.rect.top == o.y + 16 && r.rect.bottom == o.y + 18) ticks.push_back(r.rect.left - o.x);
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.front(), ruler->XTwipsToRuler(720));
  EXPECT_EQ((int)ticks.size(), (12240 - 1440 - 1) / 720);
  // numbers at each centimetre up to the margin's end
  std::vector<std::wstring> numbers;
  for (auto& r : recs)
    if (r.op == L"ExtTextOut" || r.op == L"TextOut") numbers.push_back(r.text);
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers.front(), L"1");
  EXPECT_EQ(numbers.back(), std::to_wstring((12240 - 1) / 568));
  // a tab stop set: its marker drawn (mask and, and colour xor) and the ticks after it
  SetPara({3000});
  ruler->DoPaint(&dc);
  recs = ZkDcRecords(dc.GetSafeHdc());
  int ands = 0, xors = 0, firstTick = -1;
  for (auto& r : recs) {
    if (r.op == L"BitBlt" && r.flags == SRCAND) ++ands;
    if (r.op == L"BitBlt" && r.flags == SRCINVERT) ++xors;
    if (firstTick < 0 && r.op == L"LineTo" && r.rect.top == o.y + 16 && r.rect.bottom == o.y + 18) firstTick = r.rect.left - o.x;
  }
  EXPECT_EQ(ands, 5);  // the tab, the block, its arrow, first line, right
  EXPECT_EQ(xors, 5);
  EXPECT_EQ(firstTick, ruler->XTwipsToRuler(3600));
}

TEST_F(RulerTest, ThePaintedBandShowsTextAreaMarginAndRows) {
  view->margins = CRect(0, 0, 1440, 0);
  Update();
  frame->RecalcLayout();
  const ZkTestFolder temp("zk-ruler-");
  CString png = CString((temp / "ruler_band.png").c_str());
  ASSERT_TRUE(ZkWindowToPng(ruler->m_hWnd, png));
  CPoint o = ruler->GetOrigin();
  int T = ruler->XTwipsToRuler(ruler->m_nTextWidth), M = ruler->XTwipsToRuler(12240);
  COLORREF window = GetSysColor(COLOR_WINDOW), face = GetSysColor(COLOR_BTNFACE);
  // probe between the ticks: text area, margin area, the two strips below
  int x = o.x + ruler->XTwipsToRuler(100);
  EXPECT_EQ(views_draw::PixelAt(ruler->m_hWnd, x, o.y + 12), window);
  EXPECT_EQ(views_draw::PixelAt(ruler->m_hWnd, o.x + (T + M) / 2, o.y + 14), face);
  EXPECT_EQ(views_draw::PixelAt(ruler->m_hWnd, x, o.y + 17), face);
  EXPECT_EQ(views_draw::PixelAt(ruler->m_hWnd, x + 200, o.y + 23), window);
}

}  // namespace views_word_ruler_test
