#pragma once
// CFrmTable2ACAD: the image-table frame, the framework's table frame whose
// "图像 / 绘制" command hands the drawing over to AutoCAD's command line.
#include <afxwin.h>

#include "FrameTable.h"
#include "MorlackeExport.h"

class MORLACKE_API CFrmTable2ACAD : public CFrameTable {
  DECLARE_DYNCREATE(CFrmTable2ACAD)
 public:
  enum { ID_IMAGE_DRAW = 32965 };
  CFrmTable2ACAD();
  ~CFrmTable2ACAD() override;

  // Restores the frame rpFrame holds, or makes and loads a new one there.
  // rpFrame must be the owner's own pointer: it is cleared when the window goes.
  static void CreateFrame(CFrmTable2ACAD*& rpFrame, CWnd* pParent);

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // Sends "PW_DRAW" to AutoCAD's command line.
  void OnDrawimage() override;
  void OnEditimage() override;
  // The window is going: the module forgets its frame.
  void OnCloseFrame() override;

 protected:
  afx_msg void OnImageDraw();
  DECLARE_MESSAGE_MAP()
};
