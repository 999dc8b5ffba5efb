#pragma once
// A whole document, frame and view inside a dialog, at the place and size of
// a placeholder control: the control builds a single-document template that
// is not registered with the application; its frames are children of the
// dialog, and it asks for file names itself.
#include <afxdlgs.h>
#include <afxwin.h>

#include "DunmorrowExport.h"

class DUNMORROW_API CDFVDocTemplate : public CSingleDocTemplate {
  DECLARE_DYNAMIC(CDFVDocTemplate)
 public:
  CDFVDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);
  ~CDFVDocTemplate() override;

  CWnd* m_pHostWnd;          // the parent of the frames made (the dialog)
  CRect m_rectFrame;         // where frames go, in the host's client coordinates
  DWORD m_dwFrameStyle;
  DWORD m_dwFrameExStyle;
  CFrameWnd* m_pHostedFrame;  // the last frame made; null once its window is gone

  // A frame of the frame class loaded inside the host; null (after a message)
  // when it cannot be loaded.
  CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) override;
  // The single-document rules with the hosted frame in the main window's place.
  CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
  // A file dialog with this template's filter (preselected, its extension the
  // default) and all files; TRUE when the user chose a name.
  virtual BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog);
  // Appends a template's filter ("name\0*.ext\0") when it has one.
  void _AfxAppendFilterSuffix(CString& filter, OPENFILENAME& ofn, CDocTemplate* pTemplate, CString* pstrDefaultExt);
};

class DUNMORROW_API CDFVDocument : public CDocument {
  DECLARE_DYNAMIC(CDFVDocument)
 protected:
  CDFVDocument();

 public:
  ~CDFVDocument() override;
  // Saves under path, or under a name asked of the document's own template.
  // A failed save leaves whatever file had that name as it was.
  BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE) override;
};

class DUNMORROW_API CDFVFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CDFVFrameWnd)
 protected:
  CDFVFrameWnd();
  ~CDFVFrameWnd() override;

 public:
  // Creates the frame inside pParentWnd at rect: the title from the first
  // line of the string resource, its menu and accelerators; the views get no
  // initial update here (the template sends it).
  virtual BOOL DFVLoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CRect rect, CWnd* pParentWnd, DWORD dwExStyle,
                            CCreateContext* pContext);

 protected:
  afx_msg void OnFileOpen();
  afx_msg void OnFileNew();
  DECLARE_MESSAGE_MAP()
};

class DUNMORROW_API CDFVCtrl : public CWnd {
 public:
  CDFVCtrl();
  ~CDFVCtrl() override;
  // Subclasses the dialog item (when there is one), builds the template and,
  // with a document and a view class, opens a new document. Always 1.
  int Create(CWnd* pParent, DWORD dwCtrlID, UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
             CRuntimeClass* pViewClass, DWORD dwFrameStyle, DWORD dwFrameExStyle);

  CWnd* m_pParent;
  CDFVDocTemplate* m_pDocTemplate;  // made by Create; not deleted by the control (its documents may outlive it)
};
