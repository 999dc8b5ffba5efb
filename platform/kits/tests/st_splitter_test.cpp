// The splitter kit in a frame: an outer splitter without views whose right
// side is divided again, a window set into a pane, sides hidden and shown,
// pane sizes remembered after a drag, and what it refuses.
#include <gtest/gtest.h>

#include "ST_SplitterWnd.h"
#include "kits_render.h"

using namespace kits_test;

namespace {

class CListPaneView : public CView {
  DECLARE_DYNCREATE(CListPaneView)
 public:
  void OnDraw(CDC* pDC) override { pDC->TextOut(2, 2, L"list"); }
};
IMPLEMENT_DYNCREATE(CListPaneView, CView)

class CPreviewPaneView : public CView {
  DECLARE_DYNCREATE(CPreviewPaneView)
 public:
  void OnDraw(CDC* pDC) override { pDC->TextOut(2, 2, L"preview"); }
};
IMPLEMENT_DYNCREATE(CPreviewPaneView, CView)

// As the library frames build their client area: the outer splitter side by
// side without views, its right side divided top and bottom, a bordered
// child window set into its left pane.
class CLibFrame : public CFrameWnd {
 public:
  ST_SplitterWnd* m_pSplitter = nullptr;
  ST_SplitterWnd* m_pRight = nullptr;
  CWnd m_tree;
  ~CLibFrame() override { delete m_pSplitter; }
  BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* ctx) override {
    m_pSplitter = new ST_SplitterWnd(0);
    if (!m_pSplitter->Create(this, NULL, NULL, ctx, true, AFX_IDW_PANE_FIRST)) return FALSE;
    m_pRight = m_pSplitter->AddSubDivision(1, RUNTIME_CLASS(CListPaneView), RUNTIME_CLASS(CPreviewPaneView), ctx, false);
    if (!m_pRight) return FALSE;
    if (!m_tree.CreateEx(0, AFX_WND, L"", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 10, 10), m_pSplitter, 59659))
      return FALSE;
    return m_pSplitter->SetView(0, 0, &m_tree);
  }
};

class StSplitterTest : public ::testing::Test {
 protected:
  CLibFrame* f = nullptr;
  CFrameWnd* watched = nullptr;
  ST_SplitterWnd* outer = nullptr;
  ST_SplitterWnd* inner = nullptr;
  void SetUp() override {
    f = OpenFrame<CLibFrame>(watched, L"图库", CRect(0, 0, 800, 600));
    ASSERT_TRUE(f);
    f->RecalcLayout();
    outer = f->m_pSplitter;
    inner = f->m_pRight;
  }
  void TearDown() override {
    CloseFrame(watched);
    EXPECT_EQ(watched, nullptr);
  }
};

TEST_F(StSplitterTest, NestedSubdivisionAndASetWindowFillTheirPanes) {
  ASSERT_TRUE(outer && inner);
  EXPECT_EQ(outer->GetRowCount(), 1);
  EXPECT_EQ(outer->GetColumnCount(), 2);
  EXPECT_EQ(inner->GetRowCount(), 2);
  EXPECT_EQ(inner->GetColumnCount(), 1);
  EXPECT_EQ(outer->m_nLevel, 0);
  EXPECT_EQ(inner->m_nLevel, 1);
  EXPECT_EQ(outer->GetSubDivision(1), inner);
  EXPECT_EQ(outer->GetPane(0, 0), &f->m_tree);
  EXPECT_EQ(outer->GetPane(0, 1), inner);
  ASSERT_TRUE(inner->GetPane(0, 0) && inner->GetPane(1, 0));
  EXPECT_TRUE(inner->GetPane(0, 0)->IsKindOf(RUNTIME_CLASS(CListPaneView)));
  EXPECT_TRUE(inner->GetPane(1, 0)->IsKindOf(RUNTIME_CLASS(CPreviewPaneView)));
  // the left pane at its ideal width, the inner splitter beside it, its top pane 150 high
  CRect tree = InClient(outer, &f->m_tree), right = InClient(outer, inner);
  EXPECT_EQ(tree.Width(), 150);
  EXPECT_GT(right.left, tree.right);
  CRect client;
  outer->GetClientRect(&client);
  EXPECT_LE(right.right, client.right);
  EXPECT_EQ(InClient(inner, inner->GetPane(0, 0)).Height(), 150);
  EXPECT_GT(InClient(inner, inner->GetPane(1, 0)).top, InClient(inner, inner->GetPane(0, 0)).bottom);
  // the state members start as the settings expect them
  EXPECT_EQ(outer->m_strSection, CString(L"SplitterWnd"));
  EXPECT_TRUE(outer->m_strFile.IsEmpty());
  EXPECT_FALSE(outer->IsSideHidden(0));
  EXPECT_FALSE(outer->IsSideHidden(1));
  outer->SetRegistryKey("Framelib_SplitterWnd");
  EXPECT_EQ(outer->m_strSection, CString(L"Framelib_SplitterWnd"));
}

TEST_F(StSplitterTest, HidingASideTwiceBringsItBackAtItsSize) {
  struct Case {
    bool outerSplitter;
    int side;
  };
  const Case cases[] = {{true, 0}, {true, 1}, {false, 0}, {false, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << (k.outerSplitter ? "outer " : "inner ") << k.side);
    ST_SplitterWnd* s = k.outerSplitter ? outer : inner;
    CWnd* hidden = k.outerSplitter ? (k.side == 0 ? (CWnd*)&f->m_tree : inner) : inner->GetPane(k.side, 0);
    CWnd* other = k.outerSplitter ? (k.side == 0 ? (CWnd*)inner : &f->m_tree) : inner->GetPane(1 - k.side, 0);
    CRect before = InClient(s, hidden);
    CRect client;
    s->GetClientRect(&client);
    s->ToggleSide(k.side);
    EXPECT_TRUE(s->IsSideHidden(k.side));
    EXPECT_FALSE(s->IsSideHidden(1 - k.side));
    EXPECT_FALSE(hidden->IsWindowVisible());
    // the other side takes the whole splitter
    CRect o = InClient(s, other);
    if (s->IsVertical()) {
      EXPECT_GE(client.Width() - o.Width(), 0);
      EXPECT_LE(client.Width() - o.Width(), 4);
    } else {
      EXPECT_LE(client.Height() - o.Height(), 4);
    }
    s->ToggleSide(k.side);
    EXPECT_FALSE(s->IsSideHidden(k.side));
    EXPECT_TRUE(hidden->IsWindowVisible());
    EXPECT_EQ(InClient(s, hidden), before);
  }
  // Hiding the one side left shown shows the other instead.
  inner->ToggleSide(1);
  inner->ToggleSide(0);
  EXPECT_TRUE(inner->IsSideHidden(0));
  EXPECT_FALSE(inner->IsSideHidden(1));
  EXPECT_TRUE(inner->GetPane(1, 0)->IsWindowVisible() || inner->GetPane(0, 0)->IsWindowVisible());
  inner->ToggleSide(0);
  EXPECT_FALSE(inner->IsSideHidden(0));
  outer->ToggleSide(2);  // no such side
  outer->ToggleSide(-1);
  EXPECT_FALSE(outer->IsSideHidden(0) || outer->IsSideHidden(1));
}

TEST_F(StSplitterTest, RememberSizeRecordsTheSizesADragLeft) {
  CRect bar = outer->GetColumnBarRect(0);
  ASSERT_FALSE(bar.IsRectEmpty());
  CPoint down = bar.CenterPoint();
  ZkMouseDown(outer->m_hWnd, down.x, down.y);
  ZkMouseMoveTo(outer->m_hWnd, down.x + 60, down.y);
  ZkMouseUp(outer->m_hWnd, down.x + 60, down.y);
  int cur0 = 0, cur1 = 0, mn = 0;
  outer->GetColumnInfo(0, cur0, mn);
  outer->GetColumnInfo(1, cur1, mn);
  EXPECT_NEAR(cur0, 210, 4);
  outer->RememberSize();
  EXPECT_EQ(outer->m_nSize1, cur0);
  EXPECT_EQ(outer->m_nSize2, cur1);
  // hidden, it keeps what it had
  outer->ToggleSide(0);
  outer->RememberSize();
  EXPECT_EQ(outer->m_nSize1, cur0);
  outer->ToggleSide(0);
  EXPECT_EQ(InClient(outer, &f->m_tree).Width(), cur0);
}

TEST_F(StSplitterTest, SetViewSwapsWindowsAndRefusesWhatItCannotPlace) {
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, AFX_WND, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), outer, 59668));
  CWnd* before = outer->GetPane(0, 0);
  ASSERT_TRUE(outer->SetView(0, 0, &other));
  EXPECT_EQ(outer->GetPane(0, 0), &other);
  EXPECT_FALSE(before->IsWindowVisible());
  EXPECT_EQ(before->GetDlgCtrlID(), 59659);  // its own id back
  EXPECT_EQ(InClient(outer, &other).Width(), 150);
  ASSERT_TRUE(outer->SetView(0, 0, &f->m_tree));
  EXPECT_EQ(other.GetDlgCtrlID(), 59668);
  EXPECT_TRUE(f->m_tree.IsWindowVisible());
  // into a hidden side: placed, but not shown until the side is
  outer->ToggleSide(0);
  ASSERT_TRUE(outer->SetView(0, 0, &other));
  EXPECT_FALSE(other.IsWindowVisible());
  outer->ToggleSide(0);
  EXPECT_TRUE(other.IsWindowVisible());
  EXPECT_EQ(outer->GetPane(0, 0), &other);
  // refusals
  EXPECT_FALSE(outer->SetView(0, 2, &other));
  EXPECT_FALSE(outer->SetView(1, 0, &other));
  EXPECT_FALSE(outer->SetView(0, 0, nullptr));
  EXPECT_EQ(outer->AddSubDivision(1, NULL, NULL, NULL, true), nullptr);  // divided already
  EXPECT_EQ(outer->AddSubDivision(0, NULL, NULL, NULL, true), nullptr);  // holds a window
  EXPECT_EQ(outer->AddSubDivision(2, NULL, NULL, NULL, true), nullptr);
  ST_SplitterWnd loose;
  EXPECT_FALSE(loose.Create(nullptr, NULL, NULL, NULL, true));
  EXPECT_EQ(loose.AddSubDivision(0, NULL, NULL, NULL, true), nullptr);
  EXPECT_FALSE(loose.Create(f, RUNTIME_CLASS(CListPaneView), NULL, NULL, true, 0xE90F));  // one view of two
  other.DestroyWindow();
}

TEST_F(StSplitterTest, PanesDrawInsideTheirRectangles) {
  Rendered r;
  Render(f->m_hWnd, r);
  ASSERT_TRUE(r.bmp);
  for (CWnd* pane : {inner->GetPane(0, 0), inner->GetPane(1, 0)}) {
    CRect pr = InTop(f->m_hWnd, pane->m_hWnd, true);
    auto text = Find(r, pane->m_hWnd, L"TextOut");
    ASSERT_FALSE(text.empty());
    ASSERT_FALSE(text[0]->points.empty());
    EXPECT_TRUE(pr.PtInRect(text[0]->points[0]));
    EXPECT_GT(Inked(r.bmp, pr, At(r.bmp, pr.right - 2, pr.bottom - 2)), 10);
  }
}

}  // namespace
