// Document, frame and view inside a dialog.
#include "DFVCtrl.h"

#include <afxres.h>
#include <wndwait.h>

// Runs an MFC document, frame and view inside a host window such as a dialog. CDFVCtrl::Create
// builds the template, hands it the host, rectangle and styles, and then opens an empty document;
// those values must be set first because CreateNewFrame reads them. The template keeps one
// document and one watched frame, and later New and Open commands from the frame reuse both.
// Saving goes back through the template for its file prompt.
IMPLEMENT_DYNAMIC(CDFVDocTemplate, CSingleDocTemplate)
IMPLEMENT_DYNAMIC(CDFVDocument, CDocument)
IMPLEMENT_DYNCREATE(CDFVFrameWnd, CFrameWnd)

// --- CDFVDocTemplate ---------------------------------------------------------------------
CDFVDocTemplate::CDFVDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                 CRuntimeClass* pViewClass)
    : CSingleDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass), m_pHostWnd(NULL), m_rectFrame(0, 0, 0, 0),
      m_dwFrameStyle(0), m_dwFrameExStyle(0), m_pHostedFrame(NULL) {}

// The watch holds the address of a member, so it must end before the template's memory goes.
CDFVDocTemplate::~CDFVDocTemplate() { ZkUnwatchFrame(&m_pHostedFrame); }

// Makes a frame of the template's class inside the host window and remembers it. The result is
// null when there is no frame class, the class is not a CDFVFrameWnd, or loading fails.
CFrameWnd* CDFVDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
  CCreateContext context;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewDocTemplate = this;
  context.m_pCurrentFrame = pOther;
  if (!m_pFrameClass) return NULL;
  CObject* made = m_pFrameClass->CreateObject();
  CDFVFrameWnd* frame = DYNAMIC_DOWNCAST(CDFVFrameWnd, made);
  if (!frame) {
    delete made;  // not a frame that loads inside a host
    return NULL;
  }
  // a frame that fails to load deletes itself: the watched pointer says so
  CFrameWnd* watched = frame;
  ZkWatchFrame(frame, &watched);
  BOOL ok = frame->DFVLoadFrame(m_nIDResource, m_dwFrameStyle, m_rectFrame, m_pHostWnd, m_dwFrameExStyle, &context);
  ZkUnwatchFrame(&watched);
  if (!ok || !watched) {
    // A frame can outlive a failed load; destroying its window then lets it delete itself.
    if (watched) watched->DestroyWindow();
    AfxMessageBox(L"cannot load create the frame", MB_OK);
    return NULL;
  }
  // Stored only after a successful load, so a failed frame is never reused by OpenDocumentFile.
  m_pHostedFrame = frame;
  ZkWatchFrame(frame, &m_pHostedFrame);
  return frame;
}

// Opens a file, or starts a new document when the path is null. An existing document is reused
// with its hosted frame, and a new frame is made only when there is none. Null means that the user
// kept the old document or that a step failed.
CDocument* CDFVDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
  CDocument* doc = NULL;
  CFrameWnd* frame = NULL;
  BOOL docCreated = FALSE;
  if (m_pOnlyDoc) {
    doc = m_pOnlyDoc;
    // The user may cancel here, before anything in the current document has changed.
    if (!doc->SaveModified()) return NULL;
    frame = m_pHostedFrame;
  } else {
    doc = CreateNewDocument();
    docCreated = TRUE;
  }
  if (!doc) {
    AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
    return NULL;
  }
  BOOL frameCreated = FALSE;
  if (!frame) {
    BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;  // a frame that fails must not take the document
    frame = CreateNewFrame(doc, NULL);
    // Put back at once, since destroying the frame later relies on this flag to delete the
    // document with its last view.
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
      AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
      // Only a document made in this call is deleted; a reused one stays with the template.
      if (docCreated) delete doc;
      return NULL;
    }
    frameCreated = TRUE;
  }
  if (!lpszPathName) {
    SetDefaultTitle(doc);
    if (!bMakeVisible) doc->m_bEmbedded = TRUE;
    if (!doc->OnNewDocument()) {
      if (frameCreated) frame->DestroyWindow();  // takes the document with its view
      return NULL;
    }
  } else {
    CWaitCursor wait;
    BOOL wasModified = doc->IsModified();
    // Cleared so that the flag shows afterwards whether a failed open touched the document. If a
    // modified document meets a file that cannot be opened, the flag is still FALSE and the
    // earlier TRUE is restored below.
    doc->SetModifiedFlag(FALSE);
    if (!doc->OnOpenDocument(lpszPathName)) {
      if (frameCreated) {
        frame->DestroyWindow();
      } else if (!doc->IsModified()) {
        doc->SetModifiedFlag(wasModified);  // the document was left as it was
      } else {
        // the failed open changed the document: it starts afresh
        SetDefaultTitle(doc);
        doc->OnNewDocument();
      }
      return NULL;
    }
    // The path changes only after a successful open, so a failure keeps the old name for the next
    // save.
    doc->SetPathName(lpszPathName);
  }
  CWinThread* thread = AfxGetThread();
  // A thread that already has a main window keeps it; the hosted frame steps in only where there
  // is none.
  if (frameCreated && thread && !thread->m_pMainWnd) thread->m_pMainWnd = frame;
  // Runs for a reused frame too, so its view is initialised again with the new contents.
  InitialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}

// Appends one filter pair, the name and then "*" with the extension, each ended by a null
// character. nMaxCustFilter serves as the count of filters so far. A template without a filter
// name or extension adds nothing.
void CDFVDocTemplate::_AfxAppendFilterSuffix(CString& filter, OPENFILENAME& ofn, CDocTemplate* pTemplate,
                                             CString* pstrDefaultExt) {
  CString ext, name;
  if (!pTemplate || !pTemplate->GetDocString(ext, CDocTemplate::filterExt) || ext.IsEmpty() ||
      !pTemplate->GetDocString(name, CDocTemplate::filterName) || name.IsEmpty())
    return;
  if (pstrDefaultExt) {
    *pstrDefaultExt = ext[0] == L'.' ? ext.Mid(1) : ext;
    // The dialog wants the extension without its dot, ".abc" becoming "abc". The pointer refers to
    // the caller's string, which must outlive the dialog.
    ofn.lpstrDefExt = *pstrDefaultExt;
    // Filter indexes start at 1, so with no filters counted yet this gives 1.
    ofn.nFilterIndex = ofn.nMaxCustFilter + 1;  // this filter is the one chosen
  }
  filter += name;
  filter += L'\0';
  filter += L'*';
  filter += ext;
  filter += L'\0';
  ofn.nMaxCustFilter++;
}

// Shows the file dialog with the template's filter and an all-files filter. The incoming fileName
// is the proposed name and receives the choice; TRUE means the user pressed OK.
BOOL CDFVDocTemplate::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog) {
  CFileDialog dlg(bOpenFileDialog, NULL, NULL, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, NULL, NULL, 0, TRUE);
  dlg.m_ofn.Flags |= lFlags;
  CString title;
  title.LoadString(nIDSTitle);
  CString filter, defaultExt;
  _AfxAppendFilterSuffix(filter, dlg.m_ofn, this, &defaultExt);
  CString allFilter;
  allFilter.LoadString(AFX_IDS_ALLFILTER);
  filter += allFilter;
  filter += L'\0';
  filter += L"*.*";
  filter += L'\0';
  dlg.m_ofn.nMaxCustFilter++;
  // Taken after the last append, because appending may move the buffer. The string's own
  // terminator supplies the second null that ends the list.
  dlg.m_ofn.lpstrFilter = filter;
  dlg.m_ofn.lpstrTitle = title;
  dlg.m_ofn.lpstrFile = fileName.GetBuffer(_MAX_PATH);
  dlg.m_ofn.nMaxFile = _MAX_PATH;
  INT_PTR result = dlg.DoModal();
  // The dialog wrote into the raw buffer, so the string must find its length again.
  fileName.ReleaseBuffer();
  return result == IDOK;
}

// --- CDFVDocument ----------------------------------------------------------------------------
CDFVDocument::CDFVDocument() {}
CDFVDocument::~CDFVDocument() {}

// Saves under the given path, or asks for one when it is null or empty. With bReplace FALSE it
// writes a copy and the document keeps its own name.
BOOL CDFVDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace) {
  CString name = lpszPathName ? lpszPathName : L"";
  if (name.IsEmpty()) {
    CDFVDocTemplate* t = DYNAMIC_DOWNCAST(CDFVDocTemplate, GetDocTemplate());
    if (!t) return CDocument::DoSave(lpszPathName, bReplace);
    name = m_strPathName;
    if (bReplace && name.IsEmpty()) {
      name = m_strTitle;
      // A title may hold characters unfit for a file name, so it is cut at the first one: "Plan
      // 1/2" with the extension ".abc" proposes "Plan.abc".
      int cut = name.FindOneOf(L" #%;/\\");
      if (cut >= 0) name = name.Left(cut);
      CString ext;
      if (t->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty()) name += ext;
    }
    if (!t->DoPromptFileName(name, bReplace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILECOPY,
                             OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, FALSE))
      return FALSE;
  }
  CWaitCursor wait;
  // the save writes a temporary file and renames it: when it fails, the
  // file of that name (one the user chose to replace) stays as it was
  if (!OnSaveDocument(name)) return FALSE;
  // Reached only after a successful save, so a failed one does not rename the document.
  if (bReplace) SetPathName(name);
  return TRUE;
}

// --- CDFVFrameWnd ----------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CDFVFrameWnd, CFrameWnd)
  ON_COMMAND(ID_FILE_OPEN, &CDFVFrameWnd::OnFileOpen)
  ON_COMMAND(ID_FILE_NEW, &CDFVFrameWnd::OnFileNew)
END_MESSAGE_MAP()

CDFVFrameWnd::CDFVFrameWnd() {}
CDFVFrameWnd::~CDFVFrameWnd() {}

BOOL CDFVFrameWnd::DFVLoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CRect rect, CWnd* pParentWnd, DWORD dwExStyle,
                                CCreateContext* pContext) {
  m_nIDHelp = nIDResource;
  CString title;
  if (title.LoadString(nIDResource)) {
    // A document string holds several fields separated by line feeds; the first is the window
    // title, so "Parts\nPart" gives "Parts".
    int nl = title.Find(L'\n');
    if (nl >= 0) title = title.Left(nl);
  }
  LPCTSTR menuName = MAKEINTRESOURCE(nIDResource);
  if (!Create(NULL, title, dwDefaultStyle, rect, pParentWnd, menuName, dwExStyle, pContext))
    return FALSE;  // the frame is gone
  m_hMenuDefault = ::GetMenu(m_hWnd);
  if (!m_hMenuDefault && (dwDefaultStyle & WS_CHILD))  // a child window holds no menu bar: the frame keeps it
    m_hMenuDefault = ::LoadMenuW(AfxFindResourceHandle(menuName, RT_MENU), menuName);
  // The frame translates shortcut keys with this table. A missing one does not fail the load.
  m_hAccelTable = ::LoadAcceleratorsW(AfxFindResourceHandle(menuName, RT_ACCELERATOR), menuName);
  return TRUE;
}

// Does nothing unless the active document belongs to a CDFVDocTemplate, whose prompt and open path
// are used.
void CDFVFrameWnd::OnFileOpen() {
  CDocument* doc = GetActiveDocument();
  CDFVDocTemplate* t = doc ? DYNAMIC_DOWNCAST(CDFVDocTemplate, doc->GetDocTemplate()) : NULL;
  if (!t) return;
  CString name;
  if (!t->DoPromptFileName(name, AFX_IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE)) return;
  t->OpenDocumentFile(name, TRUE);
}

void CDFVFrameWnd::OnFileNew() {
  CDocument* doc = GetActiveDocument();
  CDFVDocTemplate* t = doc ? DYNAMIC_DOWNCAST(CDFVDocTemplate, doc->GetDocTemplate()) : NULL;
  if (t) t->OpenDocumentFile(NULL, TRUE);
}

// --- CDFVCtrl ----------------------------------------------------------------------------------
CDFVCtrl::CDFVCtrl() : m_pParent(NULL), m_pDocTemplate(NULL) {}
CDFVCtrl::~CDFVCtrl() {}

// Prepares the template and, given both a document and a view class, opens an empty document at
// once. The result is 1 even when that opening fails.
int CDFVCtrl::Create(CWnd* pParent, DWORD dwCtrlID, UINT nIDResource, CRuntimeClass* pDocClass,
                     CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass, DWORD dwFrameStyle, DWORD dwFrameExStyle) {
  m_pParent = pParent;
  if (pParent && pParent->GetDlgItem((int)dwCtrlID)) SubclassDlgItem((UINT)dwCtrlID, pParent);
  m_pDocTemplate = new CDFVDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass);
  m_pDocTemplate->m_pHostWnd = pParent;
  // without the placeholder the rectangle stays empty: the owner places the frame
  CRect rc(0, 0, 0, 0);
  if (m_hWnd && pParent) {
    GetWindowRect(&rc);
    // A child window is placed in its parent's client coordinates, so the placeholder's screen
    // rectangle is converted.
    pParent->ScreenToClient(&rc);
  }
  m_pDocTemplate->m_rectFrame = rc;
  m_pDocTemplate->m_dwFrameStyle = dwFrameStyle;
  m_pDocTemplate->m_dwFrameExStyle = dwFrameExStyle;
  if (pDocClass && pViewClass) m_pDocTemplate->OpenDocumentFile(NULL, TRUE);
  return 1;
}
