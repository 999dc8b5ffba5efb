#pragma once
// CCADCmdButton: the push button of the core module's tool bars (the class
// tool bar's pages and logo, its pop-up strips, the tab panel). It carries
// one tool-bar button definition and runs its command by the suite's one
// rule (PravikRunToolbarCommand); a page button opens its partner strip on
// hover, a strip button hands its command to its page button.
#include <afxwin.h>

#include "JButtonParam.h"
#include "PravikExport.h"
#include "ShadeButtonST.h"

// The one rule for a tool-bar command text, wherever it is chosen: a text
// beginning "___ZK___" runs the named function (the whole text, six empty
// parameters); "QN_RUN" with at least four pieces at double quotes stores
// the script and text paths, each quoted, in "Quennit.ini" [QN_RUN] and sends
// "QN_RUN_LAST"; anything else goes to the host's command line. An empty text
// does nothing. Answers 1 when something was run.
PRAVIK_API int PravikRunToolbarCommand(CString command);

// The control id every button of the class tool bar and its strips has.
#define PRAVIK_CMDBUTTON_ID 6789

class PRAVIK_API CCADCmdButton : public CShadeButtonST {
  DECLARE_DYNAMIC(CCADCmdButton)
 public:
  CCADCmdButton();
  ~CCADCmdButton() override;

  void SetParam(CJButtonParam& param);
  void Clicked();
  int SetRounded(int rounded, int repaint);

  // Where a strip of size w x h opens for a button at screen rectangle
  // button on a screen of W x H, by pop-up direction; upward receives
  // whether the strip is laid out upward. Clamped 5 pixels inside.
  static CPoint PlaceStrip(const CRect& button, int w, int h, int direction, int W, int H, int& upward);

  CJButtonParam m_btnParam;
  int m_bOwnDraw;
  CWnd* m_pPartnerWnd;
  COLORREF m_crTransColor;
  int m_nPopDirection;
  int m_bRounded;

 protected:
  DWORD OnDrawBackground(CDC* pDC, CRect* pRect) override;
  DWORD OnDrawBorder(CDC* pDC, CRect* pRect) override;

  afx_msg BOOL OnClicked();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnMenurcbarEditmenufile();
  afx_msg void OnMenurcbarReflash();
  afx_msg void OnMenurcbarSource();
  afx_msg void OnMenurcbarOpendir();
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void OpenPartnerStrip();
  // The partner as a page button (this button sits in a strip), or null.
  CCADCmdButton* PageButton() const;
  void HideParentStrip();
  // Words 2 and 3 of a QN_RUN / QN_OPEN command, cleaned; false otherwise.
  bool ScriptWords(CString& script, CString& text) const;
};
