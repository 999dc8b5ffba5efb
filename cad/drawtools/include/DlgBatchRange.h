#pragma once
// CDlgBatchRange: the modeless table-analysis window "表格分析过程" (template
// 201): a grid whose fixed column names the eight items of an analysis, and
// a zoom box with mouse-wheel zoom. It analyses nothing.
#include <afxwin.h>

#include "AcPlotRange.h"
#include "GridCtrl.h"
#include "JArray.h"
#include "ResizingDialog.h"
#include "VellitorExport.h"

class VELLITOR_API CDlgBatchRange : public CResizingDialog {
 public:
  enum { IDD = 201, IDC_GRID_PLACE = 217, IDC_ZOOM = 220, IDC_GRID = 50010 };

  explicit CDlgBatchRange(CWnd* parent = NULL);
  ~CDlgBatchRange() override;

  // Reads the zoom box, sets the zoom (5 % to 6400 %) and sizes the rows
  // and columns by its change (whole pixels).
  void ZoomStep();
  // A wheel notch: away from the user (zDelta > 0) zooms in by 1.5, else out.
  void WheelZoom(short zDelta);

  CComboBox m_cZoom;
  CGridCtrl m_cGrid;
  JArray<CPlotRange> m_arrRange;
  double m_dZoom;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg void OnZoomChosen();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void Resize(double ratio);
};
