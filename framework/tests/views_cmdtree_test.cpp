// The options frame's command tree view: the colour-index swatches of its
// image list, the tree's place and the first item selected at the start.
#include <gtest/gtest.h>

#include <afxwin.h>

#include "StringOpr.h"
#include "ViewCmdTree.h"

namespace views_cmdtree_test {

// Builds the command tree view inside a bare popup window and checks it through its public
// members. One test draws swatches from the view's image list into a memory bitmap and compares
// single pixels with the system colours and GetRGBByIndex. The other reads the tree's window
// rectangle before and after a border is added, then sends WM_INITIALUPDATE to see the selection
// appear. Each test gets a new parent and view, so changes of size or style do not carry over.
class CmdTreeView : public ::testing::Test {
 protected:
  void SetUp() override {
    parent.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 400), nullptr, 0);
    view = new CViewCmdTree;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 300), &parent, 1));
  }
  void TearDown() override {
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
  }
  CWnd parent;
  CViewCmdTree* view = nullptr;
};

TEST_F(CmdTreeView, TheSwatchesOfTheColourIndexes) {
  EXPECT_EQ(256, view->m_imgList.GetImageCount());
  // Equal handles show that the tree draws from the view's own list, not from a copy.
  EXPECT_EQ(view->m_imgList.GetSafeHandle(), view->m_wndCmdTree.GetImageList(TVSIL_NORMAL)->GetSafeHandle());
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(dc, 16, 16);
  HGDIOBJ old = SelectObject(dc, canvas);
  const COLORREF white = RGB(255, 255, 255);
  for (int index : {1, 7, 255}) {
    ASSERT_TRUE(ImageList_Draw(view->m_imgList.GetSafeHandle(), index, dc, 0, 0, ILD_NORMAL));
    for (int x = 0; x < 16; x++) {
      // Rows 0 to 2 and 14 to 15 must stay white over the full width, which leaves rows 3 to 13
      // for the swatch.
      for (int y : {0, 1, 2, 14, 15}) EXPECT_EQ(white, GetPixel(dc, x, y)) << index << " " << x << "," << y;
    }
    EXPECT_EQ(GetSysColor(COLOR_3DLIGHT), GetPixel(dc, 0, 3)) << index;
    EXPECT_EQ(GetSysColor(COLOR_3DLIGHT), GetPixel(dc, 8, 3)) << index;
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), GetPixel(dc, 15, 13)) << index;
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), GetPixel(dc, 8, 13)) << index;
    EXPECT_EQ(GetRGBByIndex(index, 0), GetPixel(dc, 8, 8)) << index;
  }
  EXPECT_EQ(RGB(255, 0, 0), GetRGBByIndex(1, 0));
  // The old bitmap goes back in first, because GDI does not delete a bitmap that is still selected
  // into a device context.
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
}

TEST_F(CmdTreeView, TheTreesBorderSitsJustOutsideTheViewAndTheFirstItemIsChosen) {
  // the tree is made without a border: its first row and column of pixels
  // (its first item's picture) stay in the view
  CRect r;
  view->m_wndCmdTree.GetWindowRect(&r);
  view->ScreenToClient(&r);
  EXPECT_EQ(CRect(0, 0, 200, 300), r);
  EXPECT_EQ((UINT)CViewCmdTree::IDC_TREE, (UINT)view->m_wndCmdTree.GetDlgCtrlID());
  view->m_wndCmdTree.ModifyStyle(0, WS_BORDER, SWP_FRAMECHANGED);
  view->MoveWindow(0, 0, 150, 120);
  view->m_wndCmdTree.GetWindowRect(&r);
  view->ScreenToClient(&r);
  // The tree keeps the view's size of 150 by 120 but starts at -1,-1, so its right and bottom
  // edges fall at 149 and 119.
  EXPECT_EQ(CRect(-1, -1, 149, 119), r) << "a border lies just outside";
  HTREEITEM first = view->m_wndCmdTree.InsertItem(L"图层");
  view->m_wndCmdTree.InsertItem(L"文字");
  // With nothing selected beforehand, the selection found below must come from the message.
  EXPECT_EQ(nullptr, view->m_wndCmdTree.GetSelectedItem());
  view->SendMessage(WM_INITIALUPDATE);
  EXPECT_EQ(first, view->m_wndCmdTree.GetSelectedItem());
}

}  // namespace views_cmdtree_test
