#pragma once
// A path field with a browse button. A push button of a dialog subclassed as
// the control (or one made by Create) keeps the button's place: the field,
// a child of the control, takes the rectangle less the button face, which
// stands at the right (or left).
// The button opens the file dialog or the folder dialog; the owner hears of
// a chosen path and of every change of the field's text through its
// notification message with code BC_NOTIFY_CHANGED.
#include <afxwin.h>
#include <afxcmn.h>
#include "kits_export.h"

// Style bits (SetButtonStyle). The suite's usual style is 98:
// BC_BTN_ICON | BC_CTL_ALLOWEDIT | BC_CTL_FILEDIALOG.
#define BC_BTN_LEFT 0x0001         // the button at the left of the field
#define BC_BTN_ICON 0x0002         // the button shows a picture, not its text
#define BC_BTN_FLAT 0x0004         // a flat button
#define BC_ICO_ARROWFOLDER 0x0008  // picture: a folder with an arrow
#define BC_ICO_FOLDER 0x0010       // picture: a folder (neither: the explorer)
#define BC_CTL_ALLOWEDIT 0x0020    // the field can be typed into; changes are reported
#define BC_CTL_FILEDIALOG 0x0040   // the file dialog; without it the folder dialog
#define BC_CTL_MULTISELECT 0x0080  // several files may be chosen

// Codes in the notification's wParam; lParam is the control's id.
#define BC_NOTIFY_CHANGED 1    // a path was chosen, or the field's text changed
#define BC_NOTIFY_CANCELLED 2  // the dialog was cancelled

class KITS_API CBrowseCtrl : public CButton {
  DECLARE_DYNAMIC(CBrowseCtrl)
 public:
  CBrowseCtrl();
  ~CBrowseCtrl() override;

  BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwBtnStyle = BC_BTN_ICON | BC_CTL_ALLOWEDIT |
                                                                             BC_CTL_FILEDIALOG);

  void SetButtonStyle(DWORD dwStyle);
  DWORD GetButtonStyle() const { return m_dwStyle; }
  void SetButtonText(LPCTSTR lpszText);
  CString GetButtonText() const { return m_strButtonText; }
  void SetDialogTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle ? lpszTitle : L""; }
  CString GetDialogTitle() const { return m_strTitle; }
  void SetDialogBanner(LPCTSTR lpszBanner) { m_strBanner = lpszBanner ? lpszBanner : L""; }
  CString GetDialogBanner() const { return m_strBanner; }
  // "Name (*.x)|*.x||", as the file dialog takes it.
  void SetFilter(LPCTSTR lpszFilter) { m_strFilter = lpszFilter ? lpszFilter : L""; }
  CString GetFilter() const { return m_strFilter; }
  void SetDefExt(LPCTSTR lpszExt) { m_strDefExt = lpszExt ? lpszExt : L""; }
  void SetTooltipText(LPCTSTR lpszText);
  CString GetTooltipText() const;
  // The message sent to the owner (0: none).
  void SetNotifyMessageID(UINT nMsg) { m_nNotifyMsg = nMsg; }
  UINT GetNotifyMessageID() const { return m_nNotifyMsg; }

  CString GetPathName() const;
  // Shows the path; reported to the owner as a change.
  void SetPathName(LPCTSTR lpszPath);
  // With BC_CTL_MULTISELECT: the paths of the last choice, in its order.
  int GetSelectedCount() const { return (int)m_paths.GetSize(); }
  CString GetSelectedPath(int i) const { return i >= 0 && i < m_paths.GetSize() ? m_paths[i] : CString(); }

  // Opens the dialog as a click on the button does.
  void DoBrowse();

  CEdit& GetEditCtrl() { return m_edit; }
  // The button face within the control's client area.
  CRect GetButtonRect() const;

 protected:
  void PreSubclassWindow() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnClicked();
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnEnable(BOOL bEnable);
  DECLARE_MESSAGE_MAP()

 private:
  void Layout();
  void Notify(int nCode);
  void OnEditChanged();

  DWORD m_dwStyle;
  CString m_strButtonText;
  CString m_strTitle;
  CString m_strBanner;
  CString m_strFilter;
  CString m_strDefExt;
  UINT m_nNotifyMsg;
  CEdit m_edit;
  CToolTipCtrl m_ToolTip;
  CStringArray m_paths;
  CRect m_rcButton;  // the button face
  int m_nQuiet;      // changes made by the control itself are reported once
};
