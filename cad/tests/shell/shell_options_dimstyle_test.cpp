// The dimension-style page: a picked dimension's values per plot scale,
// creating and overwriting styles in the drawing, the unit in the name, the
// binding's lazy reload and the preview's figure as data and as pixels.
#include <afxcmn.h>
#include <cairo.h>

#include <cstdlib>

#include "AcDimOpr.h"
#include "AcDwgSet.h"
#include "DlgOpDimStyle.h"
#include "JImage.h"
#include "StringOpr.h"
#include "ViewOptions.h"
#include "dbdim.h"
#include "dbsymtb.h"
#include "shell_options_support.h"

namespace shell_options_dimstyle_test {

class DimStylePage : public OptionPageTest<CDlgOpDimStyle> {
 protected:
  AcDbObjectId DimStyle(const wchar_t* name, double arrow) {
    AcDbDimStyleTable* t = nullptr;
    EXPECT_EQ(Acad::eOk, db->getDimStyleTable(t, AcDb::kForWrite));
    auto* r = new AcDbDimStyleTableRecord;
    r->setName(name);
    r->setDimasz(arrow);
    AcDbObjectId id;
    EXPECT_EQ(Acad::eOk, t->add(id, r));
    r->close();
    t->close();
    return id;
  }
  double ArrowOf(AcDbObjectId id) {
    AcDbDimStyleTableRecord* r = nullptr;
    if (acdbOpenObject(r, id, AcDb::kForRead) != Acad::eOk) return -1;
    const double v = r->dimasz();
    r->close();
    return v;
  }
  void SetScales(const wchar_t* plot) {
    page->GetDlgItem(CDlgOpDimStyle::IDC_EDIT_PLOT_SCALE)->SetWindowText(plot);
  }
};

TEST_F(DimStylePage, APickedDimensionIsReadPerPlotScaleAndWrittenBack) {
  Start();
  const AcDbObjectId style = DimStyle(L"PICKME", 250);
  const AcDbObjectId dim = addToModel(db, new AcDbRotatedDimension(0, AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0),
                                                            AcGePoint3d(50, 20, 0), nullptr, style));
  OpenPage();
  page->OnSetActive();
  struct Case {
    const wchar_t* plot;
    const wchar_t* shown;
  } cases[] = {{L"100", L"2.5"}, {L"0", L"250"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::wstring(c.plot));
    SetScales(c.plot);
    // A line first: not a dimension, the prompt comes again.
    const AcDbObjectId line = addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
    TypedAnswers typed({HandleText(line), HandleText(dim)});
    page->PickDimension();
    EXPECT_EQ(CString(c.shown), page->m_Grid.GetItemText(3, 1));
  }
  // Overwriting the drawing's "ZKCAD_" styles with plot scale 100 writes 250 again.
  page->GetDlgItem(CDlgOpDimStyle::IDC_EDIT_PLOT_SCALE)->SetWindowText(L"100");
  page->m_Grid.SetItemText(3, 1, L"2.5");
  const AcDbObjectId a = DimStyle(L"ZKCAD_1", 1), b = DimStyle(L"ZKCAD_2", 1), other = DimStyle(L"OTHER", 1);
  CZkUiScript script;
  script.MessageAnswer(IDYES);
  script.MessageAnswer(IDNO);
  page->OverwriteInDrawing();
  EXPECT_EQ(2u, script.m_log.size());
  EXPECT_DOUBLE_EQ(250, ArrowOf(a));
  EXPECT_DOUBLE_EQ(1, ArrowOf(b));
  EXPECT_DOUBLE_EQ(1, ArrowOf(other));
}

TEST_F(DimStylePage, CreateNamesTheStyleWithTheUnitAndTwiceChangesNothing) {
  Start();
  OpenPage();
  page->OnSetActive();
  ZkComboPick(page->GetDlgItem(CDlgOpDimStyle::IDC_COMBO_UNIT)->GetSafeHwnd(), 1);
  const CString name = page->GetStyleName();
  EXPECT_EQ(L"_10", name.Right(3));
  EXPECT_EQ(page->m_Style.GetDimStyleName(page->m_dDrawScale, page->m_dPlotScale, 10), name);
  // The preview's first text line names it.
  JImageArray& images = page->m_wndPreview.m_ImageSetup.m_aImage;
  bool named = false;
  for (INT_PTR i = 0; i < images.GetSize(); ++i)
    if (auto* t = dynamic_cast<JText*>(images[i])) named = named || t->m_sText == L"样式名称：" + name;
  EXPECT_TRUE(named);
  for (int round = 0; round < 2; ++round) {
    CZkUiScript script;
    page->CreateInDrawing();
    ASSERT_EQ(1u, script.m_log.size());
    EXPECT_NE(-1, script.m_log[0].Find(L"创建[" + name + L"]标注样式成功!"));
  }
  EXPECT_FALSE(CAcDimOpr::GetDimStyleId(name, db).isNull());
  EXPECT_EQ(1, CAcDimOpr::GetDatabaseDimStyle(name, db).length());
}

// The two suffix checks name the style (preview and create button alike),
// and the page saves and loads them with the style.
TEST_F(DimStylePage, TheSuffixChecksNameTheStyleAndAreSaved) {
  Start();
  OpenPage();
  page->OnSetActive();
  // A fresh style names itself with every part.
  EXPECT_EQ(BST_CHECKED, page->IsDlgButtonChecked(CDlgOpDimStyle::IDC_CHECK_SCALE_SUFFIX));
  EXPECT_EQ(BST_CHECKED, page->IsDlgButtonChecked(CDlgOpDimStyle::IDC_CHECK_UNIT_SUFFIX));
  page->GetDlgItem(CDlgOpDimStyle::IDC_EDIT_DRAW_SCALE)->SetWindowText(L"50");
  page->GetDlgItem(CDlgOpDimStyle::IDC_EDIT_PLOT_SCALE)->SetWindowText(L"100");
  ZkComboPick(page->GetDlgItem(CDlgOpDimStyle::IDC_COMBO_UNIT)->GetSafeHwnd(), 1);
  struct Case {
    int click;
    const wchar_t* name;
  } cases[] = {{0, L"ZKCAD__50_100_10"},
               {CDlgOpDimStyle::IDC_CHECK_UNIT_SUFFIX, L"ZKCAD__50_100"},
               {CDlgOpDimStyle::IDC_CHECK_SCALE_SUFFIX, L"ZKCAD_"},
               {CDlgOpDimStyle::IDC_CHECK_UNIT_SUFFIX, L"ZKCAD__10"},
               {CDlgOpDimStyle::IDC_CHECK_UNIT_SUFFIX, L"ZKCAD_"}};
  JImageArray& images = page->m_wndPreview.m_ImageSetup.m_aImage;
  for (const Case& c : cases) {
    if (c.click) ZkClickWindow(page->GetDlgItem(c.click)->GetSafeHwnd());
    else page->UpdateDataFromView(), page->UpdatePreview();
    EXPECT_EQ(CString(c.name), page->GetStyleName());
    bool named = false;
    for (INT_PTR i = 0; i < images.GetSize(); ++i)
      if (auto* t = dynamic_cast<JText*>(images[i])) named = named || t->m_sText == CString(L"样式名称：") + c.name;
    EXPECT_TRUE(named) << CStringA(c.name).GetString();
  }
  CZkUiScript script;
  page->CreateInDrawing();
  EXPECT_FALSE(CAcDimOpr::GetDimStyleId(L"ZKCAD_", db).isNull());
  // Saved with both off; a reset turns them back on; loading brings them back.
  const CString file = CString((root.path + "/dimstyle.ini").c_str());
  page->SaveFile(CString(), file);
  EXPECT_EQ(0, FrameGlobeInfo()->m_SysDimStyle.m_nScaleSuffix);
  page->OnReset();
  EXPECT_EQ(BST_CHECKED, page->IsDlgButtonChecked(CDlgOpDimStyle::IDC_CHECK_SCALE_SUFFIX));
  page->LoadFile(CString(), file);
  EXPECT_EQ(BST_UNCHECKED, page->IsDlgButtonChecked(CDlgOpDimStyle::IDC_CHECK_SCALE_SUFFIX));
  EXPECT_EQ(BST_UNCHECKED, page->IsDlgButtonChecked(CDlgOpDimStyle::IDC_CHECK_UNIT_SUFFIX));
  EXPECT_EQ(0, page->m_Style.m_nUnitSuffix);
}

TEST_F(DimStylePage, NoStyleOfTheBaseNameIsReported) {
  Start();
  OpenPage();
  page->OnSetActive();
  CZkUiScript script;
  page->OverwriteInDrawing();
  ASSERT_EQ(1u, script.m_log.size());
  EXPECT_NE(-1, script.m_log[0].Find(L"没有找到以[ZKCAD_]开头的标注样式, 请先创建!"));
}

TEST_F(DimStylePage, ABoundPageIsDisabledAndReloadsOnlyWhenTheBindingChanges) {
  Start();
  OpenPage();
  CViewOptions view;
  page->m_pView = &view;
  const CString bindingFile = CString((root.path + "/binding.ini").c_str());
  FrameGlobeInfo()->m_OptionBinding.m_sBindingFile = bindingFile;
  JDimStyle bound;
  bound.m_dArrowSize = 7;
  bound.SaveAllData(L"FKEY_DIMSTYLE_SYSTEM", bindingFile);
  page->OnSetActive();
  EXPECT_TRUE(page->m_Grid.IsWindowEnabled());
  page->m_Grid.SetItemText(3, 1, L"4");
  page->OnSetActive();  // same state: not read again
  EXPECT_EQ(CString(L"4"), page->m_Grid.GetItemText(3, 1));
  view.m_bBinding = 1;
  page->OnSetActive();
  EXPECT_FALSE(page->m_Grid.IsWindowEnabled());
  EXPECT_EQ(CString(L"7"), page->m_Grid.GetItemText(3, 1));
  page->m_pView = nullptr;
}

// At the usual scale the names take their 160 pixels, the values at least
// their 80 and what their longest needs, and the grid holds both without a
// sideways scroll.
TEST_F(DimStylePage, TheGridShowsItsNamesAndValuesColumnsWholeAtTheirUsualWidths) {
  Start();
  OpenPage();
  page->OnSetActive();
  CGridCtrl& grid = page->m_Grid;
  CRect client;
  grid.GetClientRect(&client);
  const int names = grid.GetColumnWidth(0), values = grid.GetColumnWidth(1);
  EXPECT_EQ(160, names);
  EXPECT_LE(80, values);
  EXPECT_LE(names + values, client.Width());
  grid.AutoSizeColumn(1, GVS_BOTH, FALSE);
  EXPECT_LE(grid.GetColumnWidth(1), values);
}

TEST_F(DimStylePage, ThePreviewHoldsTheSampleFigure) {
  Start();
  OpenPage();
  page->OnSetActive();
  page->GetDlgItem(CDlgOpDimStyle::IDC_EDIT_PLOT_SCALE)->SetWindowText(L"1");
  page->UpdateDataFromView();
  page->UpdatePreview();
  JImageArray& images = page->m_wndPreview.m_ImageSetup.m_aImage;
  int polylines = 0, circles = 0, dims = 0, texts = 0;
  for (INT_PTR i = 0; i < images.GetSize(); ++i) {
    if (auto* p = dynamic_cast<JPolyLine*>(images[i])) {
      ++polylines;
      ASSERT_EQ(7, p->m_aPoint.GetSize());
      EXPECT_NEAR(-16.66666666, p->m_aPoint[1].y, 1e-6);  // B
      EXPECT_NEAR(41.16666666, p->m_aPoint[3].x, 1e-6);   // D
      EXPECT_DOUBLE_EQ(0.5, p->GetBulge(1));
      EXPECT_EQ(42, p->m_nColor);
    }
    if (dynamic_cast<JCircle*>(images[i])) ++circles;
    if (dynamic_cast<JDimLinear*>(images[i])) ++dims;
    if (dynamic_cast<JText*>(images[i])) ++texts;
  }
  EXPECT_EQ(1, polylines);
  EXPECT_EQ(1, circles);
  EXPECT_EQ(5, dims);
  EXPECT_EQ(4, texts);
  // The figure is drawn: the page's image has the figure's colour inside the preview.
  CRect r;
  page->m_wndPreview.GetClientRect(&r);
  page->m_wndPreview.SetClientRect(r.Width(), r.Height());
  const CString png = CString((root.path + "/preview.png").c_str());
  ASSERT_TRUE(page->m_wndPreview.SavePng(png));
  cairo_surface_t* surface = cairo_image_surface_create_from_png(ZkNativePath(std::wstring(png.GetString())).c_str());
  ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(surface));
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* px = cairo_image_surface_get_data(surface);
  const COLORREF figure = GetRGBByIndex(42, 0);
  int hits = 0, white = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = px + y * stride + x * 4;  // B, G, R, A
      // Lines are smoothed: a pixel near the figure's colour counts.
      if (std::abs(p[2] - GetRValue(figure)) < 48 && std::abs(p[1] - GetGValue(figure)) < 48 &&
          std::abs(p[0] - GetBValue(figure)) < 48)
        ++hits;
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) ++white;
    }
  cairo_surface_destroy(surface);
  EXPECT_GT(hits, 20);       // the outline and the circle are drawn
  EXPECT_GT(white, w * h / 2);  // on the white ground, fitted inside
}

}  // namespace shell_options_dimstyle_test
