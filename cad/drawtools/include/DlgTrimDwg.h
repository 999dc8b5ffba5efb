#pragma once
// CDlgTrimDwg: the modeless sheet-split dialog "裁减图纸" (template 350). It
// shows and edits the current split type, previews its outline, keeps the
// types in "TrimDwg.xml" and starts the commands that pick the outline, cut
// and re-cut sheets. Its state lives in section "TRIMDWG_DLG" of
// "Vellitor.ini".
#include <afxwin.h>

#include "GridCtrl.h"
#include "JPicture.h"
#include "TrimDwgParam.h"
#include "VellitorExport.h"

class VELLITOR_API CDlgTrimDwg : public CDialog {
 public:
  enum {
    IDD = 350,
    IDC_PREVIEW = 200,
    IDC_ANGLE = 222,
    IDC_TYPE = 282,
    IDC_DELETE = 366,
    IDC_SAVE = 368,
    IDC_COUNT = 370,
    IDC_POLYGON = 373,
    IDC_VER = 374,
    IDC_SCALE = 375,
    IDC_RECT = 382,
    IDC_HOR = 386,
    IDC_MORE = 388,
    IDC_UPDATE = 389,
    IDC_CUT = 390,
    IDC_GRID_PLACE = 391,
    IDC_CLEAR = 274,
    IDC_GRID = 50013
  };

  explicit CDlgTrimDwg(CWnd* parent = NULL);
  ~CDlgTrimDwg() override;

  // The edit boxes into type's scale, angle and overlaps (a scale below
  // 1e-6 becomes 1); false when a box holds no number.
  bool ReadParam(CTrimDwgParam& type);
  // type becomes the current type and is shown in the boxes and the preview.
  bool ShowParam(CTrimDwgParam& type);
  // AutoCAD going modal disables the dialog until it ends.
  void BeginModalState();
  void EndModalState();

  CViewCtrl m_cPreview;
  CButton m_cMore;
  CComboBox m_cCmbType;
  CGridCtrl m_cGrid;
  int m_nCount;
  double m_dScale;
  double m_dVer;
  double m_dHor;
  double m_dAngle;
  CTrimDwgParam m_cCurType;
  int m_nOutlineMode;  // 0 polygon, 1 rectangle

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void PostNcDestroy() override;
  afx_msg void OnRect();
  afx_msg void OnPolygon();
  afx_msg void OnCut();
  afx_msg void OnUpdateSheets();
  afx_msg void OnMore();
  afx_msg void OnSave();
  afx_msg void OnDelete();
  afx_msg void OnSelendokType();
  afx_msg void OnKillfocusScale();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void Expand();
  void RefillTypes(const CStringArray& names);
  void UpdatePreview();
};
