#pragma once
// CFrameLib: the framework's drawing-library frame as its panes see it: the
// active folder tree, the drawing list, the preview pane, and hiding the
// frame once a drawing is chosen. The frame's own menus, bars and layout
// come with the options frame.
#include <afxwin.h>

#include "CorvasetExport.h"

class CViewLibLeft;
class CViewBmp;
class CViewImage;

class CORVASET_API CFrameLib : public CFrameWnd {
  DECLARE_DYNCREATE(CFrameLib)
 public:
  CFrameLib();
  ~CFrameLib() override;

  CViewLibLeft* GetViewLeft() const;  // the active folder tree
  CViewBmp* GetViewBmp() const;
  CViewImage* GetViewPreview() const;
  // The preview pane shows a drawing (an empty path: none) or tells which
  // it shows (the pane's file, or the last asked for without a pane).
  void UpdatePreview(const CString& path);
  CString GetPreviewFile() const;
  void HideLib();

  CViewLibLeft* m_pViewLeft;  // set by whoever builds the frame's panes
  CViewBmp* m_pViewBmp;
  CViewImage* m_pViewPreview;
  int m_nPreviews;            // previews asked for since creation

 protected:
  CString m_strPreviewFile;
};
