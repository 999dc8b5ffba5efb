#pragma once
// CDlgQuickLook: the modeless "快速查看图纸" window (template 6172): a shell
// tree of folders and drawing files under a start folder, and a preview of
// one drawing's model space. The start folder and the two display switches
// live in the module's settings file, section "QuickLookDlg".
#include <afxwin.h>

#include "JPicture.h"
#include "ResizingDialog.h"
#include "ShellTreeCtrl.h"
#include "VellitorExport.h"

class VELLITOR_API CDlgQuickLook : public CResizingDialog {
 public:
  enum { IDD = 6172, IDC_PREVIEW = 200, IDC_TREE_PLACE = 206, IDC_TREE = 50012, IDR_MENU = 471 };
  static constexpr int kMinWidth = 300;
  static constexpr int kMinHeight = 100;

  explicit CDlgQuickLook(CWnd* parent = NULL);
  ~CDlgQuickLook() override;

  CViewCtrl m_cPreview;
  CShellTreeCtrl m_cTree;
  int m_bColor;
  int m_nWOrB;
  CString m_sStartPath;
  // The drawing previewed; nothing in this window sets it.
  CString m_sCurDwg;

  // Brings the preview up to date: the display mode from the switches, and
  // with loading the current drawing's model space read again.
  void RefreshPreview(BOOL loading);
  // 0 both switches on, 1 only colour, 2 only the background, 3 neither.
  static int DisplayMode(int bColor, int nWOrB);

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void PostNcDestroy() override;
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowMenu(CPoint screen);
};

// The model-space picture of a drawing file; FALSE (the picture emptied)
// when it cannot be read.
VELLITOR_API BOOL VlLoadModelSpace(const CString& path, ImageSetup& picture);
// Gives target the source's settings and moves its images over (source keeps none).
VELLITOR_API void VlTakePicture(ImageSetup& target, ImageSetup& source);
