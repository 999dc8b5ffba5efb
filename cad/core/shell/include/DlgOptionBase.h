#pragma once
// CDlgOptionBase: the page "基础设置" of the options frame. The suite's
// drawing defaults (scales, unit, line width, decimals, line-type scale,
// output text replacement, Excel sizes, bill and preview switches, the
// script and table modules' group switches) between its controls and the
// settings file; Apply also stamps the three scales into the current drawing.
#include <afxwin.h>

#include "PravikExport.h"
#include "ViewOptions.h"

class PRAVIK_API CDlgOptionBase : public CDlgOptions {
  DECLARE_DYNAMIC(CDlgOptionBase)
 public:
  enum { IDD = 207 };
  enum {
    IDC_EDIT_PLOT_SCALE = 201, IDC_EDIT_DRAW_SCALE = 202, IDC_EDIT_UNIT_SCALE = 203, IDC_SPIN_PLOT_SCALE = 204,
    IDC_SPIN_DRAW_SCALE = 205, IDC_SPIN_UNIT_SCALE = 206, IDC_CHECK_STATATT = 207, IDC_EDIT_LINE_WIDTH = 208,
    IDC_EDIT_LINE_SCALE = 210, IDC_EDIT_DEC_PLACES = 211, IDC_EDIT_UCAD_SCALE = 212, IDC_SPIN_UCAD_SCALE = 213,
    IDC_EDIT_EXCEL_SCALE = 214, IDC_SPIN_LINE_WIDTH = 215, IDC_EDIT_EXCEL_ROW = 216, IDC_SPIN_LINE_SCALE = 217,
    IDC_SPIN_DEC_PLACES = 218, IDC_EDIT_PRECISION = 219, IDC_EDIT_EXCEL_TEXT = 221, IDC_COMBO_UNIT = 222,
    IDC_CHECK_TEXTTURN = 232, IDC_BUTTON_TURNTXT = 235, IDC_RADIO_SCALE = 239, IDC_RADIO_TAG = 240,
    IDC_CHECK_LINE_SCALE = 241, IDC_RADIO_CONST = 242, IDC_RADIO_PROMPT = 244, IDC_RADIO_2D = 246, IDC_RADIO_3D = 247,
    IDC_CHECK_QN_GROUP = 259, IDC_CHECK_MK_GROUP = 260
  };

  explicit CDlgOptionBase(CWnd* pParent = NULL);
  ~CDlgOptionBase() override;

  int OnApply() override { return TRUE; }
  void OnReset() override {}
  int OnSetActive() override { return TRUE; }
  void SaveFile(CString strKey, CString strFile) override;
  void LoadFile(CString strKey, CString strFile) override;
  void OnOK() override;

  // Validates the values and enables the controls that apply.
  void UpdatePreview();
  // The stepped spin of the suite's scale fields.
  static double GetLevelTurn(double value, int delta);
  // Modal, with the module's resources current.
  int OpenDlgDoModal();

  double m_dDrawScale;
  double m_dPlotScale;
  int m_nUnitKind;
  double m_dUnitCadScale;
  double m_dUnitScale;
  double m_dLineWidth;
  int m_nDecPlaces;
  double m_dLineScale;
  int m_bLineScale;
  int m_bTextTurn;
  int m_nExcelFixed;
  double m_dExcelScale;
  int m_nExcelRowHeight;
  double m_dExcelTextHeight;
  int m_bStatAtt;
  int m_nStatNorP;
  int m_nPreviewMode;
  int m_bQnDrawGroup;
  int m_bMkDrawGroup;
  double m_dPrecision;
  CComboBox m_cmbUnit;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnDeltaposSpinPlotScale(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDeltaposSpinDrawScale(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDeltaposSpinLineScale(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDeltaposSpinUcadScale(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDeltaposSpinUnitScale(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDeltaposSpinDecPlaces(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDeltaposSpinLineWidth(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnKillfocusEditDrawScale();
  afx_msg void OnKillfocusEditPlotScale();
  afx_msg void OnKillfocusEditUnitCadScale();
  afx_msg void OnKillfocusEditUnitScale();
  afx_msg void OnRadioSelScale();
  afx_msg void OnRadioSelConst();
  afx_msg void OnSelendokComboUnitScale();
  afx_msg void OnCheckStatAtt();
  afx_msg void OnCheckLineScale();
  afx_msg void OnButtonTurnTxt();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void SpinScale(NMHDR* pNMHDR, LRESULT* pResult, double& value);
  void EnableStatRadios(BOOL on);
};
