// The tab strip: items and the selection through insertions and deletions,
// clicks on tabs and buttons and what they tell the parent, the strip as a
// bar of its frame, tool tips, and what it draws where.
#include <gtest/gtest.h>

#include <vector>

#include "CustomTabCtrl.h"
#include "kits_render.h"

using namespace kits_test;

namespace {

const UINT ID_TABS = 30033;
const DWORD kFrameStrip = WS_CHILD | WS_VISIBLE | 0x26E;

struct Heard {
  UINT id;
  UINT code;
  int item;
  bool operator==(const Heard& o) const { return id == o.id && code == o.code && item == o.item; }
};

// A frame that records its strips' notifications; it may delete the current
// tab when the close button is clicked, as the suite's tabbed frames do.
class CTabFrame : public CFrameWnd {
 public:
  CCustomTabCtrl m_tabs;
  CWnd m_pane;
  std::vector<Heard> m_heard;
  bool m_closeDeletes = false;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    const CTC_NMHDR* nm = (const CTC_NMHDR*)lParam;
    if (nm->hdr.hwndFrom == m_tabs.m_hWnd) {
      m_heard.push_back(Heard{(UINT)wParam, nm->hdr.code, nm->nItem});
      if (m_closeDeletes && nm->hdr.code == (UINT)NM_CLICK && nm->nItem == CTCHT_CLOSE)
        m_tabs.DeleteItem(m_tabs.GetCurSel());
      *pResult = 0;
      return TRUE;
    }
    return CFrameWnd::OnNotify(wParam, lParam, pResult);
  }
};

class CustomTabTest : public ::testing::Test {
 protected:
  CTabFrame* f = nullptr;
  CFrameWnd* watched = nullptr;
  void SetUp() override {
    f = OpenFrame<CTabFrame>(watched, L"Tabs", CRect(0, 0, 640, 480));
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->m_pane.CreateEx(0, AFX_WND, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), f, AFX_IDW_PANE_FIRST));
  }
  void TearDown() override {
    CloseFrame(watched);
    EXPECT_EQ(watched, nullptr);
  }
  void Make(DWORD style, std::initializer_list<const wchar_t*> labels) {
    ASSERT_NE(f->m_tabs.Create(style, CRect(0, 0, 20, 20), f, ID_TABS), 0);
    int i = 0;
    for (const wchar_t* l : labels) {
      ASSERT_EQ(f->m_tabs.InsertItem(f->m_tabs.GetItemCount(), l, (LPARAM)(1000 + i)), i);
      ++i;
    }
    f->RecalcLayout();
  }
  DWORD_PTR Data(int i) {
    DWORD_PTR d = 0;
    EXPECT_TRUE(f->m_tabs.GetItemData(i, d));
    return d;
  }
  // Where the strip drew a label or a button: its rectangle in the strip's client area.
  CRect Drawn(const wchar_t* op, const wchar_t* text = nullptr, size_t nth = 0) {
    Rendered r;
    Render(f->m_hWnd, r);
    auto v = Find(r, f->m_tabs.m_hWnd, op, text);
    if (v.size() <= nth) return CRect(0, 0, 0, 0);
    CRect rc = v[nth]->rect;
    CRect c = InTop(f->m_hWnd, f->m_tabs.m_hWnd, true);
    rc.OffsetRect(-c.left, -c.top);
    return rc;
  }
  void Click(CPoint p) {
    ZkAdvanceAndPump(2000);
    ZkClick(f->m_tabs.m_hWnd, p.x, p.y);
  }
};

TEST_F(CustomTabTest, InsertionKeepsTheCurrentTabAndRejectsBadIndexes) {
  CCustomTabCtrl loose;
  EXPECT_EQ(loose.InsertItem(0, L"x", 1), -1);  // no window yet
  EXPECT_EQ(loose.Create(kFrameStrip, CRect(0, 0, 20, 20), nullptr, 1), 0);
  Make(kFrameStrip, {L"A", L"B"});
  EXPECT_EQ(f->m_tabs.GetCurSel(), -1);  // inserting selects nothing
  EXPECT_EQ(f->m_tabs.SetCurSel(1), -1);
  EXPECT_EQ(f->m_tabs.GetCurSel(), 1);
  EXPECT_EQ(f->m_tabs.InsertItem(0, L"Z", 7), 0);  // before the current one
  EXPECT_EQ(f->m_tabs.GetCurSel(), 2);
  EXPECT_EQ(Data(2), (DWORD_PTR)1001);
  EXPECT_EQ(f->m_tabs.InsertItem(99, L"end", 8), 3);  // past the end appends
  EXPECT_EQ(f->m_tabs.InsertItem(-1, L"bad", 9), -1);
  EXPECT_EQ(f->m_tabs.GetItemCount(), 4);
  EXPECT_EQ(f->m_tabs.SetCurSel(4), -1);
  EXPECT_EQ(f->m_tabs.SetCurSel(-1), -1);
  EXPECT_EQ(f->m_tabs.GetCurSel(), 2);
  DWORD_PTR d = 5;
  EXPECT_FALSE(f->m_tabs.GetItemData(4, d));
  EXPECT_EQ(d, (DWORD_PTR)5);
  // a whole pointer survives as item data
  CWnd* view = &f->m_pane;
  f->m_tabs.InsertItem(0, L"view", (LPARAM)view);
  EXPECT_EQ((CWnd*)Data(0), view);
  EXPECT_TRUE(f->m_heard.empty());  // nothing from code tells the parent
}

TEST_F(CustomTabTest, DeletingMovesTheSelectionToTheFollowingOrPrecedingTab) {
  struct Case {
    int count, sel, del;
    int selAfter;       // -1: none
    DWORD_PTR current;  // item data of the tab current afterwards
  };
  const Case cases[] = {
      {3, 1, 1, 1, 1002},  // the middle one: the following becomes current
      {3, 2, 2, 1, 1001},  // the last one: the preceding
      {3, 0, 0, 0, 1001},  // the first one: the following, now first
      {3, 2, 0, 1, 1002},  // one before the current: the same tab stays
      {3, 0, 2, 0, 1000},  // one after it: nothing moves
      {1, 0, 0, -1, 0},    // the only one: none
      {2, -1, 1, -1, 0},   // without a selection there is none after
  };
  Make(kFrameStrip, {});
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.count << " tabs, current " << k.sel << ", delete " << k.del);
    f->m_tabs.DeleteAllItems();
    EXPECT_EQ(f->m_tabs.GetCurSel(), -1);
    for (int i = 0; i < k.count; ++i) f->m_tabs.InsertItem(i, L"tab", (LPARAM)(1000 + i));
    if (k.sel >= 0) f->m_tabs.SetCurSel(k.sel);
    EXPECT_TRUE(f->m_tabs.DeleteItem(k.del));
    EXPECT_EQ(f->m_tabs.GetItemCount(), k.count - 1);
    EXPECT_EQ(f->m_tabs.GetCurSel(), k.selAfter);
    if (k.selAfter >= 0) {
      EXPECT_EQ(Data(k.selAfter), k.current);
    }
  }
  EXPECT_FALSE(f->m_tabs.DeleteItem(5));
  EXPECT_FALSE(f->m_tabs.DeleteItem(-1));
  EXPECT_TRUE(f->m_heard.empty());
}

TEST_F(CustomTabTest, ClicksTellTheParentWhatWasHitThenTheNewSelection) {
  Make(kFrameStrip, {L"Alpha", L"Beta", L"Gamma"});
  f->m_tabs.SetCurSel(0);
  const UINT click = (UINT)NM_CLICK;
  CRect beta = Drawn(L"DrawText", L"Beta");
  ASSERT_FALSE(beta.IsRectEmpty());
  Click(beta.CenterPoint());
  EXPECT_EQ(f->m_heard, (std::vector<Heard>{{ID_TABS, click, 1}, {ID_TABS, CTCN_SELCHANGE, 1}}));
  EXPECT_EQ(f->m_tabs.GetCurSel(), 1);
  f->m_heard.clear();
  Click(beta.CenterPoint());  // the current tab: a click, no change
  EXPECT_EQ(f->m_heard, (std::vector<Heard>{{ID_TABS, click, 1}}));
  f->m_heard.clear();
  // the close button (before the tabs: no 0x400 here): the frame deletes the current tab
  f->m_closeDeletes = true;
  CRect close;
  Rendered r;
  Render(f->m_hWnd, r);
  auto buttons = Find(r, f->m_tabs.m_hWnd, L"DrawFrameControl");
  ASSERT_FALSE(buttons.empty());
  for (auto* b : buttons)
    if ((b->flags >> 16) == DFC_CAPTION) close = b->rect;
  CRect c = InTop(f->m_hWnd, f->m_tabs.m_hWnd, true);
  close.OffsetRect(-c.left, -c.top);
  EXPECT_LE(close.right, beta.left);
  Click(close.CenterPoint());
  EXPECT_EQ(f->m_heard, (std::vector<Heard>{{ID_TABS, click, CTCHT_CLOSE}}));
  EXPECT_EQ(f->m_tabs.GetItemCount(), 2);
  EXPECT_EQ(f->m_tabs.GetCurSel(), 1);
  EXPECT_EQ(Data(1), (DWORD_PTR)1002);
  // an empty part of the strip says nothing
  f->m_heard.clear();
  Click(CPoint(c.Width() - 5, 5));
  EXPECT_TRUE(f->m_heard.empty());
}

TEST_F(CustomTabTest, ScrollButtonsReportTheirIdsAndScrollTheTabs) {
  // buttons before the tabs; the strip too narrow for all of them
  ASSERT_TRUE(f->m_tabs.Create(WS_CHILD | WS_VISIBLE | 0x2 | 0x200, CRect(0, 0, 200, 20), f, ID_TABS));
  for (int i = 0; i < 12; ++i) {
    CString label;
    label.Format(L"Sheet %d", i);
    f->m_tabs.InsertItem(i, label, i);
  }
  f->RecalcLayout();
  f->SetWindowPos(NULL, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  Rendered r;
  Render(f->m_hWnd, r);
  auto buttons = Find(r, f->m_tabs.m_hWnd, L"DrawFrameControl");
  ASSERT_EQ(buttons.size(), 5u);  // first, previous, next, last, close
  CRect c = InTop(f->m_hWnd, f->m_tabs.m_hWnd, true);
  std::vector<CRect> at;
  for (auto* b : buttons) {
    CRect br = b->rect;
    br.OffsetRect(-c.left, -c.top);
    at.push_back(br);
  }
  EXPECT_EQ(at[0].left, 0);
  for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i].left, at[i - 1].right);
  EXPECT_FALSE(Drawn(L"DrawText", L"Sheet 0").IsRectEmpty());
  struct Step {
    int button;
    const wchar_t* firstShown;
  };
  const Step steps[] = {{CTCHT_NEXT, L"Sheet 1"}, {CTCHT_NEXT, L"Sheet 2"}, {CTCHT_PREV, L"Sheet 1"},
                        {CTCHT_LAST, nullptr},    {CTCHT_FIRST, L"Sheet 0"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.button);
    f->m_heard.clear();
    Click(at[-s.button - 1].CenterPoint());
    EXPECT_EQ(f->m_heard, (std::vector<Heard>{{ID_TABS, (UINT)NM_CLICK, s.button}}));
    Rendered now;
    Render(f->m_hWnd, now);
    auto labels = Find(now, f->m_tabs.m_hWnd, L"DrawText");
    ASSERT_FALSE(labels.empty());
    if (s.firstShown) {
      EXPECT_EQ(labels[0]->text, s.firstShown);
    } else {
      EXPECT_EQ(labels.back()->text, L"Sheet 11");  // the last tab in view
    }
  }
  EXPECT_EQ(f->m_tabs.GetCurSel(), -1);  // scrolling selects nothing
  // selecting from code brings the tab into view
  f->m_tabs.SetCurSel(9);
  Rendered sel;
  Render(f->m_hWnd, sel);
  EXPECT_EQ(Find(sel, f->m_tabs.m_hWnd, L"DrawText", L"Sheet 9").size(), 1u);
}

TEST_F(CustomTabTest, TheStripIsABandAlongTheBottomOrTheTop) {
  CToolBar tool;
  ASSERT_TRUE(tool.CreateEx(f, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP));
  const UINT ids[] = {ID_FILE_NEW};
  tool.SetButtons(ids, 1);
  Make(kFrameStrip, {L"One"});
  CRect client;
  f->GetClientRect(&client);
  const int W = client.Width(), H = client.Height();
  int th = InClient(f, &tool).Height();
  EXPECT_EQ(InClient(f, &f->m_tabs), CRect(0, H - CCustomTabCtrl::kHeight, W, H));
  EXPECT_EQ(InClient(f, &f->m_pane), CRect(0, th, W, H - CCustomTabCtrl::kHeight));
  f->m_tabs.ShowWindow(SW_HIDE);
  f->RecalcLayout();
  EXPECT_EQ(InClient(f, &f->m_pane).bottom, H);
  f->m_tabs.ShowWindow(SW_SHOW);
  f->m_tabs.ModifyStyle(0, CTCS_TOP);
  f->RecalcLayout();
  EXPECT_EQ(InClient(f, &f->m_tabs), CRect(0, th, W, th + CCustomTabCtrl::kHeight));
  EXPECT_EQ(InClient(f, &f->m_pane), CRect(0, th + CCustomTabCtrl::kHeight, W, H));
}

TEST_F(CustomTabTest, ToolTipsForTabsAndButtons) {
  Make(kFrameStrip, {L"One", L"Two"});
  const wchar_t* tips[] = {L"首", L"前", L"后", L"末", L"关闭"};
  for (int b = 1; b <= 5; ++b) EXPECT_TRUE(f->m_tabs.SetItemTooltipText(-b, tips[b - 1]));
  EXPECT_TRUE(f->m_tabs.SetItemTooltipText(1, L"the second"));
  EXPECT_FALSE(f->m_tabs.SetItemTooltipText(2, L"none"));
  EXPECT_FALSE(f->m_tabs.SetItemTooltipText(-6, L"none"));
  ASSERT_TRUE(f->m_tabs.m_ctrlToolTip.m_hWnd);
  CString s;
  f->m_tabs.m_ctrlToolTip.GetText(s, &f->m_tabs, 105);
  EXPECT_EQ(s, CString(L"关闭"));
  f->m_tabs.m_ctrlToolTip.GetText(s, &f->m_tabs, 2);
  EXPECT_EQ(s, CString(L"the second"));
  // the tips follow their tabs when one is inserted before them
  f->m_tabs.InsertItem(0, L"Zero", 0);
  f->m_tabs.m_ctrlToolTip.GetText(s, &f->m_tabs, 3);
  EXPECT_EQ(s, CString(L"the second"));
  // a strip without the tool-tip style keeps the texts but shows no tip
  CCustomTabCtrl plain;
  ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | 0x40, CRect(0, 0, 200, 20), f, 33333));
  EXPECT_TRUE(plain.SetItemTooltipText(-1, L"首"));
  EXPECT_EQ(plain.m_ctrlToolTip.m_hWnd, nullptr);
}

TEST_F(CustomTabTest, LabelsAreDrawnInsideTheirTabsInOrder) {
  Make(kFrameStrip, {L"绘图", L"文本", L"表格"});
  f->m_tabs.SetCurSel(1);
  Rendered r;
  Render(f->m_hWnd, r);
  CRect strip = InTop(f->m_hWnd, f->m_tabs.m_hWnd, true);
  auto labels = Find(r, f->m_tabs.m_hWnd, L"DrawText");
  ASSERT_EQ(labels.size(), 3u);
  const wchar_t* want[] = {L"绘图", L"文本", L"表格"};
  CRect prev(strip.left, strip.top, strip.left, strip.bottom);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    CRect lr = labels[i]->rect;
    EXPECT_EQ(labels[i]->text, want[i]);
    EXPECT_GE(lr.left, prev.right);
    EXPECT_GE(lr.top, strip.top);
    EXPECT_LE(lr.bottom, strip.bottom);
    EXPECT_LE(lr.right, strip.right);
    // the label's ink lies within its tab
    COLORREF ground = GetSysColor(i == 1 ? COLOR_WINDOW : COLOR_BTNFACE);
    EXPECT_GT(Inked(r.bmp, lr, ground), 10);
    prev = lr;
  }
  // the current tab stands out in the window colour
  CRect cur = labels[1]->rect;
  EXPECT_EQ(At(r.bmp, cur.left + 1, cur.top + 2), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(At(r.bmp, CRect(labels[0]->rect).left + 1, CRect(labels[0]->rect).top + 2), GetSysColor(COLOR_BTNFACE));
  // a larger font makes wider tabs
  CFont big;
  ASSERT_TRUE(big.CreatePointFont(200, L"Sans"));
  f->m_tabs.SetFont(&big);
  Rendered larger;
  Render(f->m_hWnd, larger);
  auto wide = Find(larger, f->m_tabs.m_hWnd, L"DrawText", L"绘图");
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_GT(CRect(wide[0]->rect).Width(), CRect(labels[0]->rect).Width());
  f->m_tabs.SetFont(nullptr, FALSE);
}

TEST_F(CustomTabTest, ButtonsSitBeforeOrAfterTheTabsAndHideWhenTheTabsFit) {
  struct Case {
    DWORD style;
    size_t buttons;  // drawn
    bool after;
  };
  const Case cases[] = {
      {0x2 | 0x200, 5, false}, {0x2 | 0x200 | 0x400, 5, true}, {0x2 | 0x4 | 0x200, 1, false},
      {0x2 | 0x4 | 0x400, 0, true}, {0x48, 0, false},
  };
  UINT id = 40000;
  // bits dropped after creation, as the script frame drops editing and the close button
  {
    CCustomTabCtrl strip;
    ASSERT_TRUE(strip.Create(kFrameStrip, CRect(0, 0, 400, 20), f, id++));
    strip.InsertItem(0, L"One", 1);
    Rendered before;
    Render(f->m_hWnd, before);
    EXPECT_EQ(Find(before, strip.m_hWnd, L"DrawFrameControl").size(), 1u);
    strip.ModifyStyle(0x20 | 0x200, 0);
    Rendered after;
    Render(f->m_hWnd, after);
    EXPECT_TRUE(Find(after, strip.m_hWnd, L"DrawFrameControl").empty());
    EXPECT_EQ(strip.GetStyle() & (0x20 | 0x200), 0u);
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.style);
    CCustomTabCtrl strip;
    ASSERT_TRUE(strip.Create(WS_CHILD | WS_VISIBLE | k.style, CRect(0, 0, 400, 20), f, id++));
    strip.InsertItem(0, L"One", 1);
    strip.InsertItem(1, L"Two", 2);
    Rendered r;
    Render(f->m_hWnd, r);
    auto buttons = Find(r, strip.m_hWnd, L"DrawFrameControl");
    auto labels = Find(r, strip.m_hWnd, L"DrawText");
    ASSERT_EQ(buttons.size(), k.buttons);
    ASSERT_EQ(labels.size(), 2u);
    CRect c = InTop(f->m_hWnd, strip.m_hWnd, true);
    for (auto* b : buttons) {
      CRect br = b->rect;
      if (k.after) {
        EXPECT_GE(br.left, CRect(labels[1]->rect).right);
        EXPECT_LE(br.right, c.right);
      } else {
        EXPECT_LE(br.right, CRect(labels[0]->rect).left);
        EXPECT_GE(br.left, c.left);
      }
    }
  }
}

}  // namespace
