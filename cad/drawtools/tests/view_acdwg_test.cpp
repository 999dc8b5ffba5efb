// The library's preview pane in a splitter as the frame holds it: shown
// with reload, nothing read while its pane is hidden, an unreadable drawing
// shown empty, a right click fitting the whole picture.
#include "vl_support.h"

#include "ST_SplitterWnd.h"
#include "ViewAcDwg.h"
#include "wndzk.h"

namespace {

class PreviewPane : public vl::Module {
 protected:
  void SetUp() override {
    vl::Module::SetUp();
    frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(NULL, L"图库浏览器", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 500)));
    ASSERT_TRUE(splitter.Create(frame, RUNTIME_CLASS(CViewAcDwg), RUNTIME_CLASS(CViewAcDwg), nullptr, false));
    frame->ShowWindow(SW_SHOW);
    splitter.MoveWindow(0, 0, 600, 500);
    view = dynamic_cast<CViewAcDwg*>(splitter.GetDlgItem(AFX_IDW_PANE_FIRST + 16));
    ASSERT_NE(nullptr, view);
    AcDbDatabase drawing;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(ms, drawing.modelSpaceId(), AcDb::kForWrite));
    auto* l = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 40, 0));
    ms->appendAcDbEntity(l);
    l->close();
    ms->close();
    lines = CString((files.path + "/lines.dwg").c_str());
    ASSERT_EQ(Acad::eOk, drawing.saveAs(lines, false));
    broken = CString((files.path + "/broken.dwg").c_str());
    writeText(files.path + "/broken.dwg", "not a drawing");
  }
  void TearDown() override {
    if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
    vl::Module::TearDown();
  }
  TempDir files;
  CFrameWnd* frame = nullptr;
  ST_SplitterWnd splitter;
  CViewAcDwg* view = nullptr;
  CString lines, broken;
};

TEST_F(PreviewPane, ShownWithReloadAndNothingReadWhileHidden) {
  const int before = CViewAcDwg::s_nDrawingsRead;
  view->Show(lines, TRUE);
  EXPECT_EQ(before + 1, CViewAcDwg::s_nDrawingsRead);
  EXPECT_FALSE(view->m_cPreview.m_ImageSetup.IsEmpty());
  // without reload only the path changes
  view->Show(broken, FALSE);
  EXPECT_EQ(before + 1, CViewAcDwg::s_nDrawingsRead);
  EXPECT_FALSE(view->m_cPreview.m_ImageSetup.IsEmpty());
  // an unreadable drawing shows nothing
  view->Show(broken, TRUE);
  EXPECT_TRUE(view->m_cPreview.m_ImageSetup.IsEmpty());
  // the preview pane hidden: nothing is read
  splitter.ToggleSide(1);
  ASSERT_TRUE(splitter.IsSideHidden(1));
  const int hidden = CViewAcDwg::s_nDrawingsRead;
  view->Show(lines, TRUE);
  EXPECT_EQ(hidden, CViewAcDwg::s_nDrawingsRead);
  EXPECT_EQ(lines, view->m_sPath);
  // shown again, the next selection reads
  splitter.ToggleSide(1);
  view->Show(lines, TRUE);
  EXPECT_EQ(hidden + 1, CViewAcDwg::s_nDrawingsRead);
  EXPECT_FALSE(view->m_cPreview.m_ImageSetup.IsEmpty());
}

TEST_F(PreviewPane, ARightClickFitsTheWholePicture) {
  view->Show(lines, TRUE);
  const double fitted = view->m_cPreview.GetZoomLevel();
  view->m_cPreview.SetZoomLevel(fitted * 8);
  ZkClickWindow(view->m_cPreview.GetSafeHwnd(), ZkRight);
  EXPECT_NEAR(fitted, view->m_cPreview.GetZoomLevel(), fitted * 1e-9);
}

}  // namespace
