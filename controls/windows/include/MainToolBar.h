#pragma once
// The suite's frame tool bar: true-colour buttons with tips for every button
// and child control, a combo box and an edit field the frame may place on
// it, and checking and enabling of buttons that follows the bar's state.
#include <afxcmn.h>

#include "DunmorrowExport.h"
#include "FlatComboBox.h"
#include "TrueColorToolBar.h"

class DUNMORROW_API CMainToolBar : public CTrueColorToolBar {
 public:
  CMainToolBar();
  ~CMainToolBar() override;

  CFlatComboBox m_wndComboBox;  // created by the frame over a separator
  CToolTipCtrl m_ctrlToolTip;
  CEdit m_wndEdit;  // created by the frame

  // One tool per button (id: index + 1, text: the command's string) and per
  // child control; called once the buttons are loaded.
  void CreateToolTip();
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The state as given, its enabled bit that of the whole bar.
  int SetButtonState(int nID, UINT nState);
  int IsButtonChecked(int nID);
  int CheckButton(int nID, int bCheck);
};
