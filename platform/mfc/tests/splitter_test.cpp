// Splitter windows inside a frame: a static grid made in OnCreateClient,
// pane ids, sizes after layout and after dragging a bar with the mouse,
// hidden and shown columns, nested splitters, shared scroll bars and a
// dynamic splitter that splits and joins again.
#include <afxext.h>
#include <gtest/gtest.h>

namespace {

class CDocA : public CDocument {
  DECLARE_DYNCREATE(CDocA)
};
IMPLEMENT_DYNCREATE(CDocA, CDocument)

int g_initialUpdates = 0;
class CPaneView : public CView {
  DECLARE_DYNCREATE(CPaneView)
 public:
  int m_vscroll = 0, m_hscroll = 0;
  UINT m_lastCode = 0;
  void OnDraw(CDC*) override {}
  void OnInitialUpdate() override { ++g_initialUpdates; }
  afx_msg void OnVScroll(UINT code, UINT, CScrollBar*) {
    ++m_vscroll;
    m_lastCode = code;
  }
  afx_msg void OnHScroll(UINT code, UINT, CScrollBar*) {
    ++m_hscroll;
    m_lastCode = code;
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CPaneView, CView)
BEGIN_MESSAGE_MAP(CPaneView, CView)
  ON_WM_VSCROLL()
  ON_WM_HSCROLL()
END_MESSAGE_MAP()

// A frame whose client is a splitter of rows × cols made from its context.
class CSplitFrame : public CFrameWnd {
 public:
  CSplitterWnd m_split;
  int m_rows = 1, m_cols = 2;
  BOOL m_dynamic = FALSE;
  BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* ctx) override {
    if (m_dynamic) return m_split.Create(this, 2, 2, CSize(30, 30), ctx);
    if (!m_split.CreateStatic(this, m_rows, m_cols)) return FALSE;
    for (int r = 0; r < m_rows; ++r)
      for (int c = 0; c < m_cols; ++c)
        if (!m_split.CreateView(r, c, RUNTIME_CLASS(CPaneView), CSize(150, 100), ctx)) return FALSE;
    return TRUE;
  }
};

class SplitterTest : public ::testing::Test {
 protected:
  CSplitFrame* f = nullptr;
  CFrameWnd* watched = nullptr;
  CDocA* doc = nullptr;
  void Make(int rows, int cols, BOOL dynamic = FALSE) {
    f = new CSplitFrame;
    f->m_rows = rows;
    f->m_cols = cols;
    f->m_dynamic = dynamic;
    ZkWatchFrame(f, &watched);
    doc = new CDocA;
    doc->m_bAutoDelete = FALSE;
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(CPaneView);
    ctx.m_pCurrentDoc = doc;
    ASSERT_TRUE(f->Create(NULL, L"Split", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480), NULL, NULL, 0, &ctx));
    f->ShowWindow(SW_SHOW);
    f->RecalcLayout();
  }
  void TearDown() override {
    if (watched) watched->DestroyWindow();
    EXPECT_EQ(watched, nullptr);
    delete doc;
  }
  CRect PaneRect(int r, int c) {
    CWnd* p = f->m_split.GetPane(r, c);
    EXPECT_NE(p, nullptr);
    CRect rc;
    if (!p) return rc;
    p->GetWindowRect(&rc);
    f->m_split.ScreenToClient(&rc);
    return rc;
  }
  int ColCur(int c) {
    int cur = 0, mn = 0;
    f->m_split.GetColumnInfo(c, cur, mn);
    return cur;
  }
  int RowCur(int r) {
    int cur = 0, mn = 0;
    f->m_split.GetRowInfo(r, cur, mn);
    return cur;
  }
};

TEST_F(SplitterTest, PanesHaveTheirIdsAndFillTheFrameClient) {
  Make(2, 3);
  CSplitterWnd& s = f->m_split;
  EXPECT_EQ(AFX_IDW_PANE_FIRST, s.GetDlgCtrlID());
  EXPECT_EQ(2, s.GetRowCount());
  EXPECT_EQ(3, s.GetColumnCount());
  CRect client, sr;
  f->GetClientRect(&client);
  s.GetWindowRect(&sr);
  f->ScreenToClient(&sr);
  EXPECT_EQ(client, sr);
  struct {
    int r, c, id;
  } cases[] = {{0, 0, 59648}, {0, 2, 59650}, {1, 0, 59664}, {1, 2, 59666}};
  for (auto& k : cases) {
    EXPECT_EQ(k.id, s.IdFromRowCol(k.r, k.c));
    CWnd* p = s.GetPane(k.r, k.c);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(k.id, p->GetDlgCtrlID());
    EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(CPaneView)));
    EXPECT_EQ(doc, ((CView*)p)->GetDocument());
    int row = -1, col = -1;
    EXPECT_TRUE(s.IsChildPane(p, &row, &col));
    EXPECT_EQ(k.r, row);
    EXPECT_EQ(k.c, col);
  }
  EXPECT_EQ(nullptr, s.GetPane(2, 0));
  EXPECT_FALSE(s.IsChildPane(f, nullptr, nullptr));
  // the first view is the frame's active view
  EXPECT_EQ(s.GetPane(0, 0), (CWnd*)f->GetActiveView());
  // ideal sizes for all columns but the last, which takes the rest; panes do not overlap
  EXPECT_EQ(150, ColCur(0));
  EXPECT_EQ(150, ColCur(1));
  EXPECT_EQ(100, RowCur(0));
  CRect a = PaneRect(0, 0), b = PaneRect(0, 1), c = PaneRect(0, 2), d = PaneRect(1, 2);
  EXPECT_EQ(150, a.Width());
  EXPECT_EQ(100, a.Height());
  EXPECT_GT(b.left, a.right);
  EXPECT_GT(c.left, b.right);
  EXPECT_GT(d.top, c.bottom);
  EXPECT_EQ(ColCur(2), c.Width());
  EXPECT_EQ(RowCur(1), d.Height());
  CRect in;
  s.GetClientRect(&in);
  EXPECT_LE(c.right, in.right);
  EXPECT_LE(d.bottom, in.bottom);
  EXPECT_GT(c.right, in.right - 5);  // the last column reaches the edge
}

// A click in a pane of the active frame makes it the active view with the
// keyboard, as a text view relies on to be typed into; a click in the
// active view whose focus went elsewhere brings the focus back.
TEST_F(SplitterTest, AClickInAPaneOfTheActiveFrameGivesItTheFocus) {
  Make(1, 2);
  SetActiveWindow(f->m_hWnd);
  CWnd* left = f->m_split.GetPane(0, 0);
  CWnd* right = f->m_split.GetPane(0, 1);
  ASSERT_TRUE(left && right);
  left->SetFocus();
  ASSERT_EQ(left, (CWnd*)f->GetActiveView());
  ASSERT_EQ(GetActiveWindow(), f->m_hWnd);
  ZkClick(right->m_hWnd, 20, 20);
  EXPECT_EQ(right, (CWnd*)f->GetActiveView());
  EXPECT_EQ(right->m_hWnd, ::GetFocus());
  // the focus elsewhere in the frame, the active view clicked again
  ::SetFocus(f->m_split.m_hWnd);
  ASSERT_EQ(f->m_split.m_hWnd, ::GetFocus());
  ZkClick(right->m_hWnd, 30, 30);
  EXPECT_EQ(right, (CWnd*)f->GetActiveView());
  EXPECT_EQ(right->m_hWnd, ::GetFocus());
}

TEST_F(SplitterTest, ColumnInfoAndResizingFollowTheRules) {
  Make(1, 3);
  CSplitterWnd& s = f->m_split;
  CRect client;
  s.GetClientRect(&client);
  struct {
    int ideal0, min0, ideal1, min1;
    int want0, want1;  // current sizes after layout
  } cases[] = {
      {200, 10, 100, 10, 200, 100},
      {20, 50, 100, 10, 0, 100},      // under its minimum: collapses
      {600, 10, 100, 10, 600, -1},    // the first takes what it wants, the second what is left
      {5000, 10, 100, 10, -2, 0},     // a too-wide column gets all the room
  };
  for (auto& k : cases) {
    s.SetColumnInfo(0, k.ideal0, k.min0);
    s.SetColumnInfo(1, k.ideal1, k.min1);
    s.RecalcLayout();
    int cur = 0, mn = 0;
    s.GetColumnInfo(0, cur, mn);
    EXPECT_EQ(k.min0, mn);
    if (k.want0 >= 0) EXPECT_EQ(k.want0, cur) << k.ideal0;
    else EXPECT_GT(cur, client.Width() - 20);
    s.GetColumnInfo(1, cur, mn);
    if (k.want1 >= 0) EXPECT_EQ(k.want1, cur) << k.ideal0;
    else EXPECT_LT(cur, 100);
    // a collapsed pane is hidden, a sized one shown
    EXPECT_EQ(ColCur(0) > 0, s.GetPane(0, 0)->IsWindowVisible() != FALSE) << k.ideal0;
  }
  // growing the frame grows only the last column
  s.SetColumnInfo(0, 120, 10);
  s.SetColumnInfo(1, 130, 10);
  s.RecalcLayout();
  int last = ColCur(2);
  f->MoveWindow(0, 0, 740, 480);
  EXPECT_EQ(120, ColCur(0));
  EXPECT_EQ(130, ColCur(1));
  EXPECT_EQ(last + 100, ColCur(2));
}

TEST_F(SplitterTest, DraggingABarResizesThePanes) {
  Make(2, 2);
  CSplitterWnd& s = f->m_split;
  HWND h = s.GetSafeHwnd();
  struct {
    bool column;
    int from, to;  // mouse positions along the dragged direction
  } cases[] = {{true, 0, 260}, {true, 0, 90}, {false, 0, 200}};
  for (auto& k : cases) {
    CRect bar = k.column ? s.GetColumnBarRect(0) : s.GetRowBarRect(0);
    ASSERT_FALSE(bar.IsRectEmpty());
    CPoint down = bar.CenterPoint();
    int offset = k.column ? down.x - bar.left : down.y - bar.top;
    ZkMouseDown(h, down.x, down.y);
    EXPECT_TRUE(s.IsTracking());
    CPoint to = k.column ? CPoint(k.to, down.y) : CPoint(down.x, k.to);
    ZkMouseMoveTo(h, to.x, to.y);
    ZkMouseUp(h, to.x, to.y);
    EXPECT_FALSE(s.IsTracking());
    // the bar's near edge lands where the mouse let go (minus where it was grabbed)
    CRect now = k.column ? s.GetColumnBarRect(0) : s.GetRowBarRect(0);
    int edge = k.column ? now.left : now.top;
    EXPECT_NEAR((k.column ? to.x : to.y), edge, offset + 1) << k.to;
    CRect p = PaneRect(0, 0);
    EXPECT_EQ(k.column ? ColCur(0) : RowCur(0), k.column ? p.Width() : p.Height());
    EXPECT_EQ(k.column ? now.left : now.top, k.column ? p.right : p.bottom);
    EXPECT_EQ(PaneRect(1, 1).left, PaneRect(0, 1).left);
  }
  // a drag cancelled by Escape changes nothing
  CRect before = s.GetColumnBarRect(0);
  CPoint down = before.CenterPoint();
  ZkMouseDown(h, down.x, down.y);
  ZkMouseMoveTo(h, down.x + 80, down.y);
  s.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  ZkMouseUp(h, down.x + 80, down.y);
  EXPECT_EQ(before, s.GetColumnBarRect(0));
  EXPECT_FALSE(s.IsTracking());
}

TEST_F(SplitterTest, HiddenColumnKeepsItsPanesAndComesBackInPlace) {
  Make(2, 3);
  CSplitterWnd& s = f->m_split;
  CWnd* panes[2][3];
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) panes[r][c] = s.GetPane(r, c);
  s.SetActivePane(0, 1);
  ASSERT_EQ(panes[0][1], (CWnd*)f->GetActiveView());
  s.HideColumn(1);
  EXPECT_EQ(2, s.GetColumnCount());
  EXPECT_EQ(1, s.GetHiddenColumn());
  EXPECT_FALSE(panes[0][1]->IsWindowVisible());
  EXPECT_FALSE(panes[1][1]->IsWindowVisible());
  // the right column moved into the gap, the active view left the hidden pane
  EXPECT_EQ(panes[0][2], s.GetPane(0, 1));
  EXPECT_EQ(panes[1][2], s.GetPane(1, 1));
  EXPECT_NE(panes[0][1], (CWnd*)f->GetActiveView());
  EXPECT_FALSE(s.IsChildPane(panes[0][1], nullptr, nullptr));
  EXPECT_GT(PaneRect(0, 1).right, 400);
  s.RecalcLayout();  // layout keeps hidden panes hidden
  EXPECT_FALSE(panes[0][1]->IsWindowVisible());
  s.ShowColumn();
  EXPECT_EQ(3, s.GetColumnCount());
  EXPECT_EQ(-1, s.GetHiddenColumn());
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(panes[r][c], s.GetPane(r, c)) << r << c;
      EXPECT_TRUE(panes[r][c]->IsWindowVisible()) << r << c;
    }
  EXPECT_EQ(150, ColCur(1));
  // rows the same way
  s.HideRow(0);
  EXPECT_EQ(1, s.GetRowCount());
  EXPECT_EQ(panes[1][0], s.GetPane(0, 0));
  EXPECT_FALSE(panes[0][0]->IsWindowVisible());
  s.ShowRow();
  EXPECT_EQ(panes[0][0], s.GetPane(0, 0));
  EXPECT_TRUE(panes[0][0]->IsWindowVisible());
  // the only column cannot hide
  s.HideColumn(5);
  EXPECT_EQ(3, s.GetColumnCount());
}

TEST_F(SplitterTest, NestedSplitterIsAPaneOfTheOuterOne) {
  Make(1, 2);
  CSplitterWnd& outer = f->m_split;
  // replace the right pane by a splitter of two rows
  outer.DeleteView(0, 1);
  EXPECT_EQ(nullptr, outer.GetPane(0, 1));
  CSplitterWnd inner;
  ASSERT_TRUE(inner.CreateStatic(&outer, 2, 1, WS_CHILD | WS_VISIBLE, outer.IdFromRowCol(0, 1)));
  ASSERT_TRUE(inner.CreateView(0, 0, RUNTIME_CLASS(CPaneView), CSize(0, 120), nullptr));
  ASSERT_TRUE(inner.CreateView(1, 0, RUNTIME_CLASS(CPaneView), CSize(0, 0), nullptr));
  outer.RecalcLayout();
  EXPECT_EQ(&inner, outer.GetPane(0, 1));
  // the inner views show the document of the outer pane
  EXPECT_EQ(doc, ((CView*)inner.GetPane(1, 0))->GetDocument());
  CRect ir;
  inner.GetWindowRect(&ir);
  outer.ScreenToClient(&ir);
  EXPECT_EQ(PaneRect(0, 1), ir);
  int cur = 0, mn = 0;
  inner.GetRowInfo(0, cur, mn);
  EXPECT_EQ(120, cur);
  EXPECT_EQ(f, inner.GetPane(0, 0)->GetParentFrame());
  inner.DestroyWindow();
}

TEST_F(SplitterTest, SharedScrollBarsReachEveryPaneOfTheirRowOrColumn) {
  Make(2, 2);
  CSplitterWnd& s = f->m_split;
  s.SetScrollStyle(WS_HSCROLL | WS_VSCROLL);
  s.RecalcLayout();
  EXPECT_EQ((DWORD)(WS_HSCROLL | WS_VSCROLL), s.GetScrollStyle());
  CView* v01 = (CView*)s.GetPane(0, 1);
  CScrollBar* vbar = v01->GetScrollBarCtrl(SB_VERT);
  ASSERT_NE(vbar, nullptr);
  EXPECT_EQ(AFX_IDW_VSCROLL_FIRST, vbar->GetDlgCtrlID());
  EXPECT_EQ(AFX_IDW_HSCROLL_FIRST + 1, v01->GetScrollBarCtrl(SB_HORZ)->GetDlgCtrlID());
  // the view's scroll calls land on the shared bar
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  v01->SetScrollInfo(SB_VERT, &si);
  v01->SetScrollPos(SB_VERT, 42);
  EXPECT_EQ(42, ((CView*)s.GetPane(0, 0))->GetScrollPos(SB_VERT));
  EXPECT_EQ(42, vbar->GetScrollPos());
  // the bar's message goes to both panes of row 0 and no other
  s.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), (LPARAM)vbar->GetSafeHwnd());
  EXPECT_EQ(1, ((CPaneView*)s.GetPane(0, 0))->m_vscroll);
  EXPECT_EQ(1, ((CPaneView*)s.GetPane(0, 1))->m_vscroll);
  EXPECT_EQ(0, ((CPaneView*)s.GetPane(1, 0))->m_vscroll);
  EXPECT_EQ((UINT)SB_LINEDOWN, ((CPaneView*)s.GetPane(0, 1))->m_lastCode);
  // a vertical bar sits right of its row
  CRect br, pr = PaneRect(1, 1);
  s.GetPaneScrollBar(SB_VERT, 1, 0)->GetWindowRect(&br);
  s.ScreenToClient(&br);
  EXPECT_EQ(pr.top, br.top);
  EXPECT_EQ(pr.Height(), br.Height());
  EXPECT_GE(br.left, pr.right);
  // without shared bars the view has none
  s.SetScrollStyle(0);
  EXPECT_EQ(nullptr, v01->GetScrollBarCtrl(SB_VERT));
}

TEST_F(SplitterTest, DynamicSplitterSplitsAndJoinsWithViewsOfTheSameDocument) {
  Make(1, 1, TRUE);
  CSplitterWnd& s = f->m_split;
  EXPECT_EQ(1, s.GetRowCount());
  EXPECT_EQ(1, s.GetColumnCount());
  EXPECT_EQ(2, s.GetMaxColumnCount());
  CWnd* first = s.GetPane(0, 0);
  ASSERT_NE(first, nullptr);
  g_initialUpdates = 0;
  ASSERT_TRUE(s.SplitColumn(200));
  EXPECT_EQ(2, s.GetColumnCount());
  CView* second = (CView*)s.GetPane(0, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->IsKindOf(RUNTIME_CLASS(CPaneView)));
  EXPECT_EQ(doc, second->GetDocument());
  EXPECT_EQ(1, g_initialUpdates);
  EXPECT_FALSE(s.SplitColumn(300));  // at its maximum
  ASSERT_TRUE(s.SplitRow(150));
  EXPECT_EQ(2, s.GetRowCount());
  int views = 0;
  for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
    doc->GetNextView(pos);
    ++views;
  }
  EXPECT_EQ(4, views);
  // dragging the column bar almost to the left edge joins the columns
  HWND h = s.GetSafeHwnd();
  CPoint down = s.GetColumnBarRect(0).CenterPoint();
  ZkMouseDown(h, down.x, down.y);
  ZkMouseMoveTo(h, 10, down.y);
  ZkMouseUp(h, 10, down.y);
  EXPECT_EQ(1, s.GetColumnCount());
  // a double click on the row bar joins the rows
  CPoint bar = s.GetRowBarRect(0).CenterPoint();
  ZkDoubleClick(h, bar.x, bar.y);
  EXPECT_EQ(1, s.GetRowCount());
  views = 0;
  for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
    doc->GetNextView(pos);
    ++views;
  }
  EXPECT_EQ(1, views);
  EXPECT_NE(nullptr, f->GetActiveView());
  // a static splitter never splits
  CSplitterWnd fixed;
  ASSERT_TRUE(fixed.CreateStatic(f, 1, 1, WS_CHILD, 0x1234));
  EXPECT_FALSE(fixed.SplitColumn(100));
}

TEST(SplitterCreate, RefusesBadGridsAndParents) {
  CSplitterWnd s;
  EXPECT_FALSE(s.CreateStatic(nullptr, 1, 2));
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AFX_WND, L"", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), NULL, 0));
  struct {
    int rows, cols;
    bool ok;
  } cases[] = {{0, 1, false}, {1, 17, false}, {-1, 2, false}, {16, 16, true}};
  for (auto& k : cases) {
    CSplitterWnd t;
    EXPECT_EQ(k.ok, t.CreateStatic(&parent, k.rows, k.cols) != FALSE) << k.rows << "x" << k.cols;
  }
  CSplitterWnd d;
  CCreateContext ctx;  // no view class
  EXPECT_FALSE(d.Create(&parent, 2, 2, CSize(10, 10), &ctx));
  ctx.m_pNewViewClass = RUNTIME_CLASS(CPaneView);
  EXPECT_FALSE(d.Create(&parent, 3, 1, CSize(10, 10), &ctx));
  // a pane place can be filled once
  CSplitterWnd t;
  ASSERT_TRUE(t.CreateStatic(&parent, 1, 2));
  EXPECT_TRUE(t.CreateView(0, 0, RUNTIME_CLASS(CPaneView), CSize(50, 50), nullptr));
  EXPECT_FALSE(t.CreateView(0, 0, RUNTIME_CLASS(CPaneView), CSize(50, 50), nullptr));
  EXPECT_FALSE(t.CreateView(0, 2, RUNTIME_CLASS(CPaneView), CSize(50, 50), nullptr));
  t.DestroyWindow();
  parent.DestroyWindow();
}

}  // namespace
