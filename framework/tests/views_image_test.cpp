// The preview pane: its control kept at the client size, the picture asked
// of the loader the CAD core installs, and the path kept in any case.
#include <gtest/gtest.h>

#include "ViewImage.h"
#include "views_draw_util.h"

namespace views_image {

using views_draw::CountIn;
using views_draw::Host;

// The loader is a plain function with no context argument, so what it was asked for is kept in
// globals that SetUp clears before each test.
CString g_asked;
int g_calls = 0;
// Stands in for the CAD core: the path's last four characters alone decide, with case mattering,
// and no file is opened. "a.dwg" gives one line and 1; "part.txt" or an empty path gives 0 and
// leaves the picture untouched.
int LineLoader(const CString& path, ImageSetup& picture) {
  g_asked = path;
  ++g_calls;
  if (path.Right(4) != L".dwg") return 0;
  picture.m_aImage.Add(new JLine(JPoint3d(0, 0, 0), JPoint3d(100, 100, 0)));
  return 1;
}

class ViewImageTest : public ::testing::Test {
 protected:
  Host host;
  CViewImage* view = nullptr;
  void SetUp() override {
    g_calls = 0;
    g_asked.Empty();
    view = static_cast<CViewImage*>(RUNTIME_CLASS(CViewImage)->CreateObject());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host.wnd, AFX_IDW_PANE_FIRST));
  }
  // The loader belongs to the class, not to a view, so one left installed would reach the next
  // test.
  void TearDown() override { CViewImage::SetPreviewLoader(nullptr); }
  CRect PreviewRect() {
    CRect r;
    view->GetDlgItem(CViewImage::IDC_PREVIEW)->GetWindowRect(&r);
    view->ScreenToClient(&r);
    return r;
  }
  // CountIn is handed the host window, so the view's rectangle is first mapped from the screen
  // into the host's client coordinates.
  int Ink() {
    CRect r;
    view->GetWindowRect(&r);
    host.wnd.ScreenToClient(&r);
    return CountIn(host.wnd.m_hWnd, r, RGB(255, 255, 255));
  }
};

TEST_F(ViewImageTest, PreviewControlFillsTheClientAreaAndFollowsItsSize) {
  CWnd* child = view->GetDlgItem(CViewImage::IDC_PREVIEW);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child, view->GetPreviewCtrl());
  EXPECT_TRUE(child->GetStyle() & WS_VISIBLE);
  EXPECT_EQ(CRect(0, 0, 300, 200), PreviewRect());
  view->MoveWindow(0, 0, 410, 170);
  EXPECT_EQ(CRect(0, 0, 410, 170), PreviewRect());
  EXPECT_TRUE(view->m_strPreviewFile.IsEmpty());
}

TEST_F(ViewImageTest, PictureComesFromTheLoaderOrStaysEmpty) {
  struct Case {
    bool loader;
    const wchar_t* path;
    int images;
  } cases[] = {
      {true, L"/nowhere/part.dwg", 1},  // the loader's picture, whether or not the file exists
      {true, L"/nowhere/part.txt", 0},  // the loader could not read it
      {false, L"/nowhere/part.dwg", 0}, // no CAD core loaded
      {true, L"", 0},                   // selection cleared
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CStringA(c.path).GetString());
    CViewImage::SetPreviewLoader(c.loader ? LineLoader : nullptr);
    // An earlier picture is asked for first, so that a count of 0 after the second call shows the
    // old picture was dropped and not merely that none was loaded.
    view->UpdatePreview(CString(L"/nowhere/old.dwg"), 1);
    view->UpdatePreview(CString(c.path), 1);
    EXPECT_EQ(CString(c.path), view->m_strPreviewFile);
    EXPECT_EQ(c.images, (int)view->GetPreviewCtrl()->m_ImageSetup.m_aImage.GetSize());
    if (c.images) EXPECT_GT(Ink(), 50);
    else EXPECT_EQ(0, Ink());
  }
}

TEST_F(ViewImageTest, RefreshWithoutPathKeepsThePicture) {
  CViewImage::SetPreviewLoader(LineLoader);
  view->UpdatePreview(CString(L"a.dwg"), 1);
  int calls = g_calls;
  // The overload without a path redraws what is held: the call count stays the same and the one
  // image remains.
  view->UpdatePreview(1);
  EXPECT_EQ(calls, g_calls);
  EXPECT_EQ(CString(L"a.dwg"), g_asked);
  EXPECT_EQ(1, (int)view->GetPreviewCtrl()->m_ImageSetup.m_aImage.GetSize());
}

}  // namespace views_image
