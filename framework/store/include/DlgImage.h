#pragma once
// CDlgImage: the drawing preview dialog. It shows one picture large, in
// colour or black and white on a white or black background, turns it by a
// quarter and saves it as a bitmap or a metafile. One modeless instance
// serves the process (kept in the window registry); picture tables open
// modal ones.
#include <afxwin.h>

#include "CorvasetExport.h"
#include "JPicture.h"
#include "ResizingDialog.h"

class CORVASET_API CDlgImage : public CResizingDialog {
 public:
  enum { IDD = 200 };

  explicit CDlgImage(CWnd* pParent = NULL);
  ~CDlgImage() override;

  // The process-wide modeless preview, restored when it exists, else
  // created, shown and registered; null when it cannot be created.
  static CDlgImage* OpenDlgDoNoModal(CWnd* pParent);
  // The modeless preview destroyed, when there is one (the library's unload).
  static void DestroyNoModal();
  // Runs this dialog modally with the framework's resources current.
  int OpenDlgDoModal();

  // The picture shown: copied into the preview control, which is refitted.
  void SetImageSetup(const ImageSetup& setup);
  // The colour choice (1 ticked), the background choice (0 white, 1 black)
  // and the caption, shown at once when the window exists.
  void SetColor(int bColor);
  void SetBackground(int nBackground);
  void SetCaption(const CString& caption);

  // The controls' values taken into the choices, the mode given to the
  // preview control and the control redrawn.
  void UpdateColorMode();
  // The preview control's mode for the two choices.
  static int ColorModeOf(int bColor, int nBackground);
  // Every image turned about the origin by angle (radians), then the view
  // fitted.
  void TurnImages(double angle);
  // Asks for a file and writes the picture; 1 written, 0 cancelled or failed.
  int SaveImage();

  CViewCtrl m_ViewCtrl;  // the preview, over control 245
  int m_bColor;          // 1: colour
  int m_nBackground;     // radio index: 0 white, 1 black
  CString m_sCaption;    // window caption when not empty

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void PostNcDestroy() override;

  afx_msg void OnColorChanged();
  afx_msg void OnSaveImage();
  afx_msg void OnSelectRange();
  afx_msg void OnFitAll();
  afx_msg void OnTurnLeft();
  afx_msg void OnTurnRight();
  afx_msg void OnViewClicked();
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg LRESULT OnAcadKeepFocus(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  int m_bRegistered;  // the modeless instance of the window registry
};
