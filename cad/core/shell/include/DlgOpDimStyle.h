#pragma once
// CDlgOpDimStyle: the page "标注样式" of the options frame. The suite's one
// system dimension style in a property grid with a live preview of a sample
// figure; it creates the style named for the drawing's scales, overwrites the
// drawing's styles of the same base name, or takes a picked dimension's values.
#include <afxwin.h>

#include "GridCtrl.h"
#include "JPicture.h"
#include "JStyle.h"
#include "PravikExport.h"
#include "ViewOptions.h"

class PRAVIK_API CDlgOpDimStyle : public CDlgOptions {
  DECLARE_DYNAMIC(CDlgOpDimStyle)
 public:
  enum { IDD = 615 };
  enum {
    IDC_PREVIEW = 200, IDC_EDIT_PLOT_SCALE = 201, IDC_EDIT_DRAW_SCALE = 202, IDC_SPIN_PLOT_SCALE = 204,
    IDC_SPIN_DRAW_SCALE = 205, IDC_PLACE = 213, IDC_COMBO_UNIT = 222, IDC_CHECK_SCALE_SUFFIX = 232,
    IDC_CHECK_UNIT_SUFFIX = 233, IDC_EDIT_NAME = 281, IDC_PICK = 472, IDC_CREATE = 498, IDC_OVERWRITE = 499,
    IDC_GRID = 50033
  };

  explicit CDlgOpDimStyle(CWnd* pParent = NULL);
  ~CDlgOpDimStyle() override;

  int OnApply() override { return TRUE; }
  void OnReset() override;
  int OnSetActive() override;
  void SaveFile(CString strKey, CString strFile) override;
  void LoadFile(CString strKey, CString strFile) override;
  void OnOK() override {}

  void UpdateViewFromData();
  void UpdateDataFromView();
  void UpdatePreview();
  // The name the drawing's style gets for the page's scales and unit.
  CString GetStyleName();
  // The three buttons.
  void PickDimension();
  void CreateInDrawing();
  void OverwriteInDrawing();

  CComboBox m_cmbUnit;
  CViewCtrl m_wndPreview;
  CGridCtrl m_Grid;
  JDimStyle m_Style;
  double m_dPlotScale;
  double m_dDrawScale;
  int m_bScaleSuffix;
  int m_bUnitSuffix;
  int m_bLoaded;
  int m_bBindingLast;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnGridEndEdit(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnChanged();
  afx_msg void OnDeltaposSpinPlotScale(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDeltaposSpinDrawScale(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnButtonPick();
  afx_msg void OnButtonCreate();
  afx_msg void OnButtonOverwrite();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  void SpinScale(NMHDR* pNMHDR, LRESULT* pResult, double& value);
  int UnitKind();
  void FitGridColumns();
};
