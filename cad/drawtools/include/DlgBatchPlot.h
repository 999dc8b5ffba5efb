#pragma once
// CDlgBatchPlot: the modeless batch-plot window "批量打印" (template 6169). It
// lists AutoCAD's plot devices and plot style tables, keeps a grid for the
// drawings and takes drawing files; it plots nothing.
#include <afxwin.h>

#include "AcPlotRange.h"
#include "GridCtrl.h"
#include "JArray.h"
#include "ResizingDialog.h"
#include "VellitorExport.h"

class VELLITOR_API CDlgBatchPlot : public CResizingDialog {
 public:
  enum {
    IDD = 6169,
    IDC_PLOT_TO_FILE = 200,
    IDC_DEVICES = 202,
    IDC_COPIES = 205,
    IDC_PROPERTIES = 206,
    IDC_GRID_PLACE = 217,
    IDC_FOLDER = 229,
    IDC_SELECT = 230,
    IDC_FILES = 231,
    IDC_SAVE = 232,
    IDC_LOAD = 233,
    IDC_TO_PLOTTER = 234,
    IDC_TO_LAYOUT = 235,
    IDC_ONE_SHEET = 249,
    IDC_DEVICE_LABEL = 250,
    IDC_STYLE_LABEL = 251,
    IDC_FOLDER_LABEL = 252,
    IDC_OUTPUT_GROUP = 253,
    IDC_COPIES_LABEL = 254,
    IDC_NAME_LABEL = 255,
    IDC_OPTIONS_GROUP = 256,
    IDC_STYLES = 345,
    IDC_FILE_NAME = 421,
    IDC_TO_DWG = 471,
    IDC_HELPBTN = 57670,
    IDC_GRID = 50013
  };

  explicit CDlgBatchPlot(CWnd* parent = NULL);
  ~CDlgBatchPlot() override;

  CGridCtrl m_cGrid;
  JArray<CPlotRange> m_arrRange;
  CComboBox m_cDevices;
  CComboBox m_cStyles;
  CString m_sDevice;
  CString m_sStyle;
  // The drawing files chosen with "文件(&A)", in the order given.
  CStringArray m_arrFiles;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void PostNcDestroy() override;
  afx_msg void OnSelchangeDevices();
  afx_msg void OnAddFiles();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  void ChooseDevice();
};
