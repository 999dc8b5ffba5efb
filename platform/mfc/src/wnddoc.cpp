// Documents and document templates (see wndframe.h).
#include "wndframe.h"
#include "afxdlgs.h"
#include <zkwin.h>

// Ties documents to their views, frames and files, and lets templates build all of these together.
// A template's OpenDocumentFile makes the document, then a frame whose creation context carries
// it, fills the document through OnNewDocument or OnOpenDocument, and last runs the frame's
// initial update. Document and views point at each other, as do document and template, so
// whichever side goes first clears the other's pointer. Lifetime hangs on m_bAutoDelete: while it
// is set, losing the last view closes and deletes the document, so code that may drop views but
// still needs the document turns it off meanwhile.
IMPLEMENT_DYNCREATE(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

// --- CDocument ------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
  ON_COMMAND(ID_FILE_CLOSE, &CDocument::OnFileClose)
  ON_COMMAND(ID_FILE_SAVE, &CDocument::OnFileSave)
  ON_COMMAND(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() : m_bAutoDelete(TRUE), m_bEmbedded(FALSE), m_pDocTemplate(NULL), m_bModified(FALSE) {}

// The view pointers are cleared directly, not through RemoveView: that would end in
// OnChangedViewList, which closes and deletes an auto-deleting document again from inside its own
// destructor.
CDocument::~CDocument() {
  // Views outliving their document forget it.
  POSITION pos = m_viewList.GetHeadPosition();
  while (pos) ((CView*)m_viewList.GetNext(pos))->m_pDocument = NULL;
  m_viewList.RemoveAll();
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle) {
  m_strTitle = lpszTitle ? lpszTitle : L"";
  // Every frame showing the document shows its new title.
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CView* v = GetNextView(pos);
    if (CFrameWnd* f = v->GetParentFrame()) f->OnUpdateFrameTitle(TRUE);
  }
}

// A null path is stored as empty, which DoFileSave takes as "never saved" and so asks for a name.
void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU) {
  m_strPathName = lpszPathName ? lpszPathName : L"";
  // The title is the file's name.
  int slash = std::max(m_strPathName.ReverseFind(L'\\'), m_strPathName.ReverseFind(L'/'));
  // Without a separator both searches give -1, so Mid(0) keeps the whole name. For "/tmp/a.txt"
  // the last slash is at 4 and Mid(5) gives "a.txt".
  SetTitle(m_strPathName.Mid(slash + 1));
  if (bAddToMRU && !m_strPathName.IsEmpty())
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(m_strPathName);
}

// A view belongs to one document at a time. Taking it from another document goes through that
// document's RemoveView, which deletes that document if this was its last view and it
// auto-deletes.
void CDocument::AddView(CView* pView) {
  if (!pView || m_viewList.Find(pView)) return;
  if (pView->m_pDocument && pView->m_pDocument != this) pView->m_pDocument->RemoveView(pView);
  m_viewList.AddTail(pView);
  pView->m_pDocument = this;
  OnChangedViewList();
}

// The document may be deleted by the time this returns, so a caller must not use it afterwards
// unless m_bAutoDelete was off. A view that is not in the list is ignored.
void CDocument::RemoveView(CView* pView) {
  POSITION pos = m_viewList.Find(pView);
  if (!pos) return;
  m_viewList.RemoveAt(pos);
  pView->m_pDocument = NULL;
  OnChangedViewList();
}

void CDocument::OnChangedViewList() {
  // The last view gone takes an auto-deleting document with it.
  if (m_viewList.IsEmpty() && m_bAutoDelete) {
    OnCloseDocument();
    // OnCloseDocument has deleted this object by now; no member may be touched.
    return;
  }
  // A frame's title follows its documents.
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CView* v = GetNextView(pos);
    if (CFrameWnd* f = v->GetParentFrame()) f->OnUpdateFrameTitle(TRUE);
  }
}

POSITION CDocument::GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
CView* CDocument::GetNextView(POSITION& rPosition) const { return (CView*)m_viewList.GetNext(rPosition); }

// A NULL sender reaches every view. GetNextView moves pos on before OnUpdate runs, so the walk
// does not need the current view to stay in the list.
void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CView* v = GetNextView(pos);
    if (v != pSender) v->OnUpdate(pSender, lHint, pHint);
  }
}

// Runs before a new or loaded document, after a failed load and at closing, so an override must
// bear being called on contents that are already empty.
void CDocument::DeleteContents() {}
void CDocument::Serialize(CArchive&) {}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  // With no path, the first save asks for a name. The title is left alone, since the templates set
  // it before calling this.
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

// The exception's own text is preferred. e may be NULL, as when a save fails without an exception
// from Serialize; then the general sentence with the path is shown.
void CDocument::ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving, UINT) {
  CString text;
  TCHAR buf[512] = {0};
  if (e && e->GetErrorMessage(buf, 512) && buf[0]) {
    text = buf;
  } else {
    text.Format(bSaving ? L"Failed to save document %s." : L"Failed to open document %s.",
                lpszPathName ? lpszPathName : L"");
  }
  AfxMessageBox(text, MB_ICONEXCLAMATION);
}

// The file is opened before DeleteContents, so a file that cannot be opened leaves the present
// contents as they were. A failure while reading leaves the document empty.
BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName) {
  CFile file;
  CFileException fe;
  if (!lpszPathName || !file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &fe)) {
    ReportSaveLoadException(lpszPathName, &fe, FALSE, 0);
    return FALSE;
  }
  DeleteContents();
  SetModifiedFlag(TRUE);  // dirty while loading
  try {
    // With bNoFlushOnDelete the archive's destructor does no flushing when an exception unwinds
    // it; the normal path closes it explicitly.
    CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
    ar.m_pDocument = this;
    Serialize(ar);
    ar.Close();
  } catch (CException* e) {
    // Abort closes the file without throwing, so no second exception can leave this handler.
    file.Abort();
    DeleteContents();
    ReportSaveLoadException(lpszPathName, e, FALSE, 0);
    e->Delete();
    return FALSE;
  }
  file.Close();
  SetModifiedFlag(FALSE);
  return TRUE;
}

// Serialize writes inside the callback to the handle ZkSaveFileWith supplies. An exception is
// caught there and kept in failure, so it does not pass through ZkSaveFileWith and can be reported
// and freed afterwards.
BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName) {
  if (!lpszPathName || !*lpszPathName) return FALSE;
  CException* failure = NULL;
  BOOL ok = ZkSaveFileWith(lpszPathName, [&](HANDLE h) -> bool {
    CFile file(h);
    try {
      CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
      ar.m_pDocument = this;
      Serialize(ar);
      // Closing inside the try makes an error in writing out the last buffered bytes count as a
      // failed save.
      ar.Close();
    } catch (CException* e) {
      failure = e;
      return false;
    }
    return true;
  });
  if (!ok) {
    ReportSaveLoadException(lpszPathName, failure, TRUE, 0);
    if (failure) failure->Delete();
    return FALSE;
  }
  // Cleared only once the whole save succeeded; after a failure the document still counts as
  // modified and closing asks again.
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::PreCloseFrame(CFrameWnd*) {}

void CDocument::OnCloseDocument() {
  // Destroying the frames removes the views; the document must survive that.
  BOOL autoDelete = m_bAutoDelete;
  m_bAutoDelete = FALSE;
  // The head is fetched afresh each time, because one frame may hold several views and destroying
  // it removes them all.
  while (!m_viewList.IsEmpty()) {
    CView* v = (CView*)m_viewList.GetHead();
    CFrameWnd* f = v->GetParentFrame();
    HWND hv = v->GetSafeHwnd();
    if (f) {
      PreCloseFrame(f);
      // v may be freed by this. The check below only compares its address with the list's head, so
      // each pass takes at least one view off the list and the loop ends.
      f->DestroyWindow();
    } else if (hv) {
      v->DestroyWindow();
    }
    // a view whose window outlived that is let go
    if (!m_viewList.IsEmpty() && m_viewList.GetHead() == v) RemoveView(v);
  }
  m_bAutoDelete = autoDelete;
  DeleteContents();
  // The last use of the object; OnFileClose and OnChangedViewList return straight after this call
  // for that reason.
  if (m_bAutoDelete) delete this;
}

// With two frames on one document, closing the first gives TRUE without a question, and closing
// the second reaches SaveModified.
BOOL CDocument::CanCloseFrame(CFrameWnd* pFrameArg) {
  // Only the last frame that shows the document asks.
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CView* v = GetNextView(pos);
    CFrameWnd* f = v->GetParentFrame();
    if (f && f != pFrameArg && ::IsWindow(f->GetSafeHwnd())) return TRUE;
  }
  return SaveModified();
}

// TRUE means the caller may go on, not that the document was saved: answering No also gives TRUE
// and leaves the modified flag set.
BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  CString name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
  if (name.IsEmpty()) name = L"无标题";
  // In the language of the box's buttons, as the drawing's own question.
  CString prompt;
  prompt.Format(L"是否将改动保存到 %s?", (LPCTSTR)name);
  switch (AfxMessageBox(prompt, MB_YESNOCANCEL)) {
    case IDCANCEL:
      return FALSE;
    case IDYES:
      // only a save that really happened lets the close go on
      return DoFileSave();
    default:
      return TRUE;
  }
}

BOOL CDocument::DoFileSave() {
  DWORD attr = m_strPathName.IsEmpty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(m_strPathName);
  // INVALID_FILE_ATTRIBUTES has all bits set, so it is ruled out before the read-only bit is
  // tested; otherwise a file that no longer exists would look read-only. A read-only file leads to
  // the dialog, for another name.
  if (m_strPathName.IsEmpty() || (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY)))
    return DoSave(NULL);
  return DoSave(m_strPathName);
}

BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace) {
  // A copy, because DoFileSave passes the buffer of m_strPathName itself, which SetPathName
  // overwrites below.
  CString newName = lpszPathName ? lpszPathName : L"";
  if (newName.IsEmpty()) {
    CString ext, filter, name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
    if (m_pDocTemplate) {
      CString filterName;
      // With the filter name "Text (*.txt)" and the extension ".txt" the filter becomes "Text
      // (*.txt)|*.txt||". If either string is missing the dialog gets no filter.
      if (m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt) &&
          m_pDocTemplate->GetDocString(filterName, CDocTemplate::filterName))
        filter = filterName + L"|*" + ext + L"||";
      // a title without an extension gets the template's
      if (!ext.IsEmpty() && name.Find(L'.') < 0) name += ext;
    }
    // The dialog's default extension goes without its dot: for ".txt" the pointer is moved one
    // character on, to "txt".
    CFileDialog dlg(FALSE, ext.IsEmpty() ? NULL : ((LPCTSTR)ext + (ext[0] == L'.' ? 1 : 0)), name,
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, filter.IsEmpty() ? NULL : (LPCTSTR)filter,
                    AfxGetMainWnd());
    if (dlg.DoModal() != IDOK) return FALSE;
    newName = dlg.GetPathName();
  }
  if (!OnSaveDocument(newName)) return FALSE;
  // The path changes only after the file was written, so a failed save keeps the old name. With
  // bReplace FALSE the document keeps its own path, as for a saved copy.
  if (bReplace) SetPathName(newName);
  return TRUE;
}

void CDocument::OnFileClose() {
  if (!SaveModified()) return;
  OnCloseDocument();
}
void CDocument::OnFileSave() { DoFileSave(); }
void CDocument::OnFileSaveAs() { DoSave(NULL); }

// The document's own handlers come first; a command they do not take goes on to the template.
BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (ZkDispatchCmdMsg(this, GetMessageMap(), nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// --- CDocTemplate ---------------------------------------------------------------------------
CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {
  LoadTemplate();
}
CDocTemplate::~CDocTemplate() {}

// Loads only while the string is empty. If the resource is missing it stays empty, and
// GetDocString then answers FALSE for every index.
void CDocTemplate::LoadTemplate() {
  if (m_strDocStrings.IsEmpty()) m_strDocStrings.LoadString(m_nIDResource);
}

// The strings lie in one text, separated by newlines; i newlines are skipped to find the start.
// For "A", "BC", "D" and index 1, start is 2 and end is 4, giving "BC". The last one needs no
// closing newline. An empty string gives FALSE, just as a missing one does.
BOOL CDocTemplate::GetDocString(CString& rString, enum DocStringIndex i) const {
  rString.Empty();
  int start = 0;
  for (int n = 0; n < (int)i; ++n) {
    int nl = m_strDocStrings.Find(L'\n', start);
    if (nl < 0) return FALSE;
    start = nl + 1;
  }
  int end = m_strDocStrings.Find(L'\n', start);
  rString = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
  return !rString.IsEmpty();
}

void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }
// Only the back pointer is handled here; the derived templates also keep track of their documents.
// A document that has since joined another template keeps that newer pointer.
void CDocTemplate::RemoveDocument(CDocument* pDoc) {
  if (pDoc->m_pDocTemplate == this) pDoc->m_pDocTemplate = NULL;
}

// NULL when there is no document class or when the object made is not a CDocument.
CDocument* CDocTemplate::CreateNewDocument() {
  if (!m_pDocClass) return NULL;
  CDocument* doc = DYNAMIC_DOWNCAST(CDocument, m_pDocClass->CreateObject());
  if (doc) AddDocument(doc);
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
  if (!m_pFrameClass) return NULL;
  // The context hands the document, the view class and this template to the frame's creation; no
  // view is made in this method itself.
  CCreateContext context;
  context.m_pCurrentFrame = pOther;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  CFrameWnd* frame = DYNAMIC_DOWNCAST(CFrameWnd, m_pFrameClass->CreateObject());
  if (!frame) return NULL;
  // A frame that fails to load deletes itself; the watched pointer says so.
  CFrameWnd* watched = frame;
  ZkWatchFrame(frame, &watched);
  BOOL ok = frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, NULL, &context);
  ZkUnwatchFrame(&watched);
  if (!ok || !watched) {
    if (watched) watched->DestroyWindow();
    return NULL;
  }
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
  pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

// Stops at the first document whose question is cancelled or whose save fails; those asked before
// it may already have been saved.
BOOL CDocTemplate::SaveAllModified() {
  POSITION pos = GetFirstDocPosition();
  while (pos) {
    CDocument* d = GetNextDoc(pos);
    if (!d->SaveModified()) return FALSE;
  }
  return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
  POSITION pos = GetFirstDocPosition();
  while (pos) {
    CDocument* d = GetNextDoc(pos);
    d->OnCloseDocument();
    // An auto-deleting document leaves the list through its destructor and RemoveDocument, so
    // starting again from the first position ends when the list is empty.
    pos = GetFirstDocPosition();  // the list changed under us
  }
}

// An open document with the same path, ignoring case, outranks the extension test; documents
// without a path are skipped. With the extension ".txt", "A.TXT" is yesAttemptNative, and whatever
// else comes is yesAttemptForeign, never refused.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCTSTR lpszPathName, CDocument*& rpDocMatch) {
  rpDocMatch = NULL;
  POSITION pos = GetFirstDocPosition();
  while (pos) {
    CDocument* d = GetNextDoc(pos);
    if (!d->GetPathName().IsEmpty() && d->GetPathName().CompareNoCase(lpszPathName) == 0) {
      rpDocMatch = d;
      return yesAlreadyOpen;
    }
  }
  CString ext;
  if (GetDocString(ext, filterExt) && !ext.IsEmpty()) {
    CString path = lpszPathName;
    if (path.GetLength() >= ext.GetLength() && path.Right(ext.GetLength()).CompareNoCase(ext) == 0)
      return yesAttemptNative;
  }
  return yesAttemptForeign;
}

BOOL CDocTemplate::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  return ZkDispatchCmdMsg(this, GetMessageMap(), nID, nCode, pExtra, pHandlerInfo);
}

namespace {
// Opens or makes a document in pDoc (new when path is null); FALSE leaves it empty.
BOOL LoadInto(CDocument* pDoc, LPCTSTR lpszPathName) {
  if (!lpszPathName) return pDoc->OnNewDocument();
  if (!pDoc->OnOpenDocument(lpszPathName)) return FALSE;
  // Set only after a successful load, so a file that fails to open never becomes the document's
  // path or title.
  pDoc->SetPathName(lpszPathName);
  return TRUE;
}

// A new document in a new frame of the template; null (nothing left behind)
// when either fails.
CDocument* NewDocumentInFrame(CDocTemplate* t, CFrameWnd*& frame) {
  frame = NULL;
  CDocument* doc = t->CreateNewDocument();
  if (!doc) return NULL;
  BOOL autoDelete = doc->m_bAutoDelete;
  doc->m_bAutoDelete = FALSE;  // a failing frame must not take the document
  frame = t->CreateNewFrame(doc, NULL);
  doc->m_bAutoDelete = autoDelete;
  if (!frame) {
    // With auto-delete off during the frame's creation the document still exists here, and its
    // destructor takes it off the template.
    delete doc;
    return NULL;
  }
  return doc;
}

CString DefaultDocName(CDocTemplate* t) {
  CString title;
  if (!t->GetDocString(title, CDocTemplate::docName) || title.IsEmpty()) title = L"Untitled";
  return title;
}
}  // namespace

// --- CSingleDocTemplate ------------------------------------------------------------------------
CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                       CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass), m_pOnlyDoc(NULL) {}
// A document that outlives its template must not call it from its own destructor.
CSingleDocTemplate::~CSingleDocTemplate() {
  if (m_pOnlyDoc) m_pOnlyDoc->m_pDocTemplate = NULL;
}
// The position is only a marker: 1 stands for the one document, NULL for the end. GetNextDoc sets
// it to NULL, so a walk yields at most one document.
POSITION CSingleDocTemplate::GetFirstDocPosition() const { return m_pOnlyDoc ? (POSITION)1 : NULL; }
CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const {
  CDocument* d = rPos == (POSITION)1 ? m_pOnlyDoc : NULL;
  rPos = NULL;
  return d;
}
void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
  CDocTemplate::AddDocument(pDoc);
  m_pOnlyDoc = pDoc;
}
void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
  CDocTemplate::RemoveDocument(pDoc);
  if (m_pOnlyDoc == pDoc) m_pOnlyDoc = NULL;
}

// An existing document is reused in its first view's frame, so failure then leaves document and
// frame standing; only a pair made by this call is taken down again. NULL also comes back when the
// user cancels the question about unsaved changes.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
  CDocument* doc = m_pOnlyDoc;
  CFrameWnd* frame = NULL;
  BOOL created = FALSE;
  if (doc) {
    // The one document is reused once its changes are settled.
    if (!doc->SaveModified()) return NULL;
    POSITION pos = doc->GetFirstViewPosition();
    if (pos) frame = doc->GetNextView(pos)->GetParentFrame();
  } else {
    doc = NewDocumentInFrame(this, frame);
    if (!doc) return NULL;
    created = TRUE;
  }
  if (!lpszPathName) {
    // The title is set before OnNewDocument, so an override can still replace it.
    SetDefaultTitle(doc);
    if (!doc->OnNewDocument()) {
      if (created && frame) frame->DestroyWindow();
      return NULL;
    }
  } else if (!LoadInto(doc, lpszPathName)) {
    if (created && frame) frame->DestroyWindow();  // takes the document with its view
    return NULL;
  }
  if (created || !frame) {
    if (frame) InitialUpdateFrame(frame, doc, bMakeVisible);
  } else {
    frame->InitialUpdateFrame(doc, bMakeVisible);
  }
  // The first frame becomes the program's main window, unless the program already has one.
  if (CWinApp* app = AfxGetApp())
    if (created && frame && !app->m_pMainWnd) app->m_pMainWnd = frame;
  return doc;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument) { pDocument->SetTitle(DefaultDocName(this)); }

// --- CMultiDocTemplate -------------------------------------------------------------------------
CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                     CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass), m_hMenuShared(NULL), m_hAccelTable(NULL),
      m_nUntitledCount(0) {}
CMultiDocTemplate::~CMultiDocTemplate() {
  POSITION pos = m_docList.GetHeadPosition();
  while (pos) ((CDocument*)m_docList.GetNext(pos))->m_pDocTemplate = NULL;
}
POSITION CMultiDocTemplate::GetFirstDocPosition() const { return m_docList.GetHeadPosition(); }
CDocument* CMultiDocTemplate::GetNextDoc(POSITION& rPos) const { return (CDocument*)m_docList.GetNext(rPos); }
// Adding the same document twice keeps one entry, so RemoveDocument, which takes out a single
// entry, leaves no stale pointer.
void CMultiDocTemplate::AddDocument(CDocument* pDoc) {
  CDocTemplate::AddDocument(pDoc);
  if (!m_docList.Find(pDoc)) m_docList.AddTail(pDoc);
}
void CMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
  CDocTemplate::RemoveDocument(pDoc);
  POSITION pos = m_docList.Find(pDoc);
  if (pos) m_docList.RemoveAt(pos);
}

// Each call makes a new document and frame, even for a path that is already open; finding an open
// one is the work of MatchDocType.
CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
  CFrameWnd* frame = NULL;
  CDocument* doc = NewDocumentInFrame(this, frame);
  if (!doc) return NULL;
  if (!lpszPathName) {
    SetDefaultTitle(doc);
    if (!doc->OnNewDocument()) {
      frame->DestroyWindow();
      return NULL;
    }
    // Counted only after OnNewDocument agreed, so a refused document uses up no number.
    ++m_nUntitledCount;
  } else if (!LoadInto(doc, lpszPathName)) {
    frame->DestroyWindow();
    return NULL;
  }
  InitialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}

// With the name "Untitled" and a count of 0 the title is "Untitled1"; after that document succeeds
// the next is "Untitled2". Closing documents does not lower the count.
void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument) {
  CString numbered;
  numbered.Format(L"%s%u", (LPCTSTR)DefaultDocName(this), m_nUntitledCount + 1);
  pDocument->SetTitle(numbered);
}
