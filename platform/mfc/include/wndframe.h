#pragma once
// Frame windows, views, documents and document templates of the headless
// window model (MFC's document/view architecture). Included at the end of
// afxwin.h, so suite code finds them where MFC code expects them.
//
// Frame ownership (one rule for every frame):
// - a frame made with new deletes itself in PostNcDestroy, after its window
//   is gone (m_bAutoDelete, TRUE by default; a frame that lives on the stack
//   or inside another object sets it FALSE before creating its window);
// - whoever keeps a pointer to a frame registers it with ZkWatchFrame (or
//   SetDestroyHook): it is cleared when the frame's window is destroyed,
//   before the object is deleted, so nobody reaches a frame through a
//   dangling pointer;
// - a frame whose window fails to load (Create/LoadFrame answering FALSE) is
//   deleted at once when it auto-deletes; the creator's watched pointer is
//   null afterwards and it must not touch the object again. Templates and
//   CreateNewFrame give their callers null in that case.
#include "afxwin.h"
#include <functional>

class CMDIChildWnd;
class CDocument;
class CControlBar;
class CDockBar;
class CDockState;
class CDocTemplate;
class CPrintInfo;
class CArchive;
class CListCtrl;
class CTreeCtrl;

// Framework messages (MFC's private range).
#define WM_SIZEPARENT 0x0361
#define WM_SETMESSAGESTRING 0x0362
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_INITIALUPDATE 0x0364
#define WM_COMMANDHELP 0x0365
#define WM_HELPHITTEST 0x0366
#define WM_EXITHELPMODE 0x0367
#define WM_RECALCPARENT 0x0368
#define WM_SIZECHILD 0x0369
#define WM_KICKIDLE 0x036A
#define WM_QUERYCENTERWND 0x036B
#define WM_DISABLEMODAL 0x036C
#define WM_FLOATSTATUS 0x036D
#define WM_ACTIVATETOPLEVEL 0x036E
#define WM_POPMESSAGESTRING 0x0375

#define FWS_ADDTOTITLE 0x00008000L
#define FWS_PREFIXTITLE 0x00004000L
#define FWS_SNAPTOBARS 0x00002000L

#define AFX_IDW_CONTROLBAR_FIRST 0xE800
#define AFX_IDW_CONTROLBAR_LAST 0xE8FF
#define AFX_IDS_UNTITLED 0xEF00
#ifndef RT_BITMAP
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#endif
#ifndef RT_TOOLBAR
#define RT_TOOLBAR MAKEINTRESOURCE(241)
#endif
#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE | WS_BORDER)

// The layout record WM_SIZEPARENT carries: each bar takes its side of rect.
struct AFX_SIZEPARENTPARAMS {
  HANDLE hDWP;
  RECT rect;
  SIZE sizeTotal;
  BOOL bStretch;
};

class MFC_API CCreateContext {
 public:
  CCreateContext();
  CRuntimeClass* m_pNewViewClass;
  CDocument* m_pCurrentDoc;
  CDocTemplate* m_pNewDocTemplate;
  CView* m_pLastView;
  CFrameWnd* m_pCurrentFrame;
};

// Clears *ppFrame when pFrame's window is destroyed (before the object goes);
// a second call for the same slot replaces the first.
MFC_API void ZkWatchFrame(CFrameWnd* pFrame, CFrameWnd** ppFrame);
MFC_API void ZkUnwatchFrame(CFrameWnd** ppFrame);

class MFC_API CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  CFrameWnd();
  ~CFrameWnd() override;
  static const CRect rectDefault;
  BOOL m_bAutoDelete;               // delete this in PostNcDestroy
  HMENU m_hMenuDefault;             // the menu of LoadFrame
  HACCEL m_hAccelTable;
  DWORD m_dwPromptContext;
  BOOL m_bAutoMenuEnable;           // menu items without a handler are disabled
  CString m_strTitle;
  CPtrList m_listControlBars;       // the bars whose dock site is this frame
  int m_nIdleFlags;
  UINT m_nIDHelp;                   // the resource id the frame was loaded from

  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CWnd* pParentWnd = NULL, LPCTSTR lpszMenuName = NULL, DWORD dwExStyle = 0,
              CCreateContext* pContext = NULL);
  // Title from the string resource (its first "\n" field), menu and
  // accelerators of the same id; the views get WM_INITIALUPDATE when no
  // context is given.
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL);
  // The frame that holds the active view: this frame (an MDI frame: its active child, else itself).
  virtual CFrameWnd* GetActiveFrame();
  CView* GetActiveView() const;
  void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
  virtual CDocument* GetActiveDocument();
  virtual void ActivateFrame(int nCmdShow = -1);
  void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
  // Bars take their sides (WM_SIZEPARENT), the view the rest.
  virtual void RecalcLayout(BOOL bNotify = TRUE);
  virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
  CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
  virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
  void UpdateFrameTitleForDocument(LPCTSTR lpszDocName);
  void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }
  CString GetTitle() const { return m_strTitle; }
  virtual BOOL IsFrameWnd() const { return TRUE; }
  void SetMessageText(LPCTSTR lpszText);
  void SetMessageText(UINT nID);
  virtual void GetMessageString(UINT nID, CString& rMessage) const;
  CWnd* GetMessageBar();
  // Menus: the default menu is shown unless a view's frame replaces it.
  HMENU GetDefaultMenu() { return m_hMenuDefault; }
  void OnUpdateCmdUIOfBars();

  // --- control bars and docking ----------------------------------------------
  // Shows or hides a control bar of this frame, then lays the frame out again.
  void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
  CControlBar* GetControlBar(UINT nID);
  void EnableDocking(DWORD dwDockStyle);
  void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = NULL);
  void DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect = NULL);
  void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = 0x2000 /* CBRS_ALIGN_TOP */);
  void GetDockState(CDockState& state) const;
  void SetDockState(const CDockState& state);
  void LoadBarState(LPCTSTR lpszProfileName);
  void SaveBarState(LPCTSTR lpszProfileName) const;
  void AddControlBar(CControlBar* pBar);
  void RemoveControlBar(CControlBar* pBar);
  BOOL IsTracking() const { return FALSE; }

  // Called as the frame's window is destroyed, before PostNcDestroy.
  void SetDestroyHook(std::function<void(CFrameWnd*)> fn) { m_destroyHook = std::move(fn); }

  BOOL PreTranslateMessage(MSG* pMsg) override;
  HACCEL GetDefaultAccelerator() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
  afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRecalcParent(WPARAM, LPARAM);
  afx_msg BOOL OnBarCheck(UINT nID);
  afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
  afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
  afx_msg LRESULT OnMenuSelectMsg(WPARAM wParam, LPARAM lParam);
  // Runs the update handlers of a popup's items (menus have no idle of their own).
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  // Tool tips of bar buttons: the text after the "\n" of the command's string.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  afx_msg void OnSetFocus(CWnd* pOldWnd);

 protected:
  CView* m_pViewActive;
  HWND m_hWndViewActive;  // checked before m_pViewActive is given out
  CDockBar* m_pFloatingFrames;
  BOOL m_bCreating;  // a window that fails while being made is deleted by Create, not by PostNcDestroy
  std::function<void(CFrameWnd*)> m_destroyHook;
  void PostNcDestroy() override;
  void DestroyDockBars();
  friend class CControlBar;
  DECLARE_MESSAGE_MAP()
};

class MFC_API CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIFrameWnd)
 public:
  CMDIFrameWnd();
  // The active child frame (null when none); *pbMaximized tells whether it fills the client area.
  CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = NULL) const;
  void MDIActivate(CWnd* pWndActivate);
  void MDINext();
  void MDIPrev();
  void MDIMaximize(CWnd* pWnd);
  void MDIRestore(CWnd* pWnd);
  void MDITile(int nType = 0x0001 /* MDITILE_HORIZONTAL */);
  void MDICascade();
  void MDIIconArrange();
  CFrameWnd* GetActiveFrame() override;
  CDocument* GetActiveDocument() override;
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  void RecalcLayout(BOOL bNotify = TRUE) override;
  // The MDI client window (the frame's pane; it holds the child frames).
  HWND m_hWndMDIClient;
  // Children in activation order, most recent first.
  void GetChildFrames(CPtrArray& arr) const;
  afx_msg BOOL OnWindowCommand(UINT nID);
  afx_msg void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);
  // WM_MDIACTIVATE sent to the MDI client: wParam names the child to activate.
  afx_msg LRESULT OnMDIClientActivate(WPARAM wParam, LPARAM lParam);

 private:
  HWND m_hWndActiveChild;
  friend class CMDIChildWnd;
  void ChildGone(CMDIChildWnd* pChild);
  DECLARE_MESSAGE_MAP()
};

#define MDITILE_VERTICAL 0x0000
#define MDITILE_HORIZONTAL 0x0001
#define MDITILE_SKIPDISABLED 0x0002

class MFC_API CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIChildWnd)
 public:
  CMDIChildWnd();
  ~CMDIChildWnd() override;
  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CMDIFrameWnd* pParentWnd = NULL, CCreateContext* pContext = NULL);
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL) override;
  CMDIFrameWnd* GetMDIFrame();
  void MDIActivate();
  void MDIMaximize();
  void MDIRestore();
  void MDIDestroy();
  void ActivateFrame(int nCmdShow = -1) override;
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;
  afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);

 protected:
  void PostNcDestroy() override;
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CMDIFrameWnd* m_pMDIFrame;
  HWND m_hWndMDIFrame;
  CRect m_rectRestore;  // screen rectangle before minimise or maximise
};

// A small frame with a thin caption (tool windows, floating bars).
class MFC_API CMiniFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMiniFrameWnd)
 public:
  CMiniFrameWnd();
  BOOL Create(LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd = NULL,
              UINT nID = 0);
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd = NULL, UINT nID = 0);
};
#define MFS_SYNCACTIVE 0x00000100L
#define MFS_4THICKFRAME 0x00000200L
#define MFS_THICKFRAME 0x00000400L
#define MFS_MOVEFRAME 0x00000800L
#define MFS_BLOCKSYSMENU 0x00001000L

// --- views --------------------------------------------------------------------------------
class MFC_API CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  CView();
  ~CView() override;
  CDocument* GetDocument() const { return m_pDocument; }
  virtual void OnDraw(CDC* pDC) = 0;
  virtual void OnInitialUpdate();
  // Invalidates the view; the hint is the sender's business.
  virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
  virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
  virtual void OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd);
  virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = NULL);
  virtual BOOL IsSelected(const CObject* pDocItem) const;
  // printing
  virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
  BOOL DoPreparePrinting(CPrintInfo* pInfo);
  virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT point, CView* pView);
  // The print commands (a view maps ID_FILE_PRINT, ID_FILE_PRINT_DIRECT and
  // ID_FILE_PRINT_PREVIEW to them): the pages from OnPreparePrinting's range
  // through OnPrepareDC and OnPrint, to the printer (a PDF file) or to
  // preview images. A direct print asks no dialog.
  afx_msg void OnFilePrint();
  afx_msg void OnFilePrintPreview();

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void PostNcDestroy() override;
  // In a splitter the view scrolls with the splitter's shared bars.
  CScrollBar* GetScrollBarCtrl(int nBar) const override;
  // A view that fails to be made is deleted (when it auto-deletes): the
  // caller must not touch it after FALSE.
  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, CCreateContext* pContext = NULL) override;

  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg LRESULT OnInitialUpdateMsg(WPARAM, LPARAM);

 protected:
  CDocument* m_pDocument;
  BOOL m_bAutoDelete;  // views made from a context delete themselves
  BOOL m_bCreating;
  friend class CDocument;
  friend class CFrameWnd;
  DECLARE_MESSAGE_MAP()
};

// A view that is a control of a window class.
class MFC_API CCtrlView : public CView {
  DECLARE_DYNCREATE(CCtrlView)
 public:
  CCtrlView(LPCTSTR lpszClass = L"Static", DWORD dwStyle = 0);
  void OnDraw(CDC*) override {}
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

 protected:
  afx_msg void OnPaint();
  CString m_strClass;
  DWORD m_dwDefaultStyle;
  DECLARE_MESSAGE_MAP()
};

// The control views' Get…Ctrl hand out an object of the control's class
// acting on the view's own window (the view is no such object: a view seen
// as one is undefined behaviour). It is made on first use and goes with the
// view; the window stays the view's.

// The document text in a multi-line edit control.
class MFC_API CEditView : public CCtrlView {
  DECLARE_DYNCREATE(CEditView)
 public:
  CEditView();
  ~CEditView() override;
  CEdit& GetEditCtrl() const;
  void SerializeRaw(CArchive& ar);
  void GetSelectedText(CString& strResult) const;
  void SetReadOnly(BOOL bReadOnly = TRUE);

 private:
  mutable CEdit* m_pCtrl = nullptr;
};

class MFC_API CListView : public CCtrlView {
  DECLARE_DYNCREATE(CListView)
 public:
  CListView();
  ~CListView() override;
  CListCtrl& GetListCtrl() const;

 private:
  mutable CListCtrl* m_pCtrl = nullptr;
};

class MFC_API CTreeView : public CCtrlView {
  DECLARE_DYNCREATE(CTreeView)
 public:
  CTreeView();
  ~CTreeView() override;
  CTreeCtrl& GetTreeCtrl() const;

 private:
  mutable CTreeCtrl* m_pCtrl = nullptr;
};

// A view with a scrollable logical area (MM_TEXT pixels here).
class MFC_API CScrollView : public CView {
  DECLARE_DYNAMIC(CScrollView)
 public:
  CScrollView();
  static const SIZE sizeDefault;
  void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                      const SIZE& sizeLine = sizeDefault);
  CPoint GetScrollPosition() const;
  void ScrollToPosition(POINT pt);
  CSize GetTotalSize() const { return m_totalLog; }
  void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = NULL) override;

 protected:
  int m_nMapMode;
  CSize m_totalLog, m_pageDev, m_lineDev;
  CPoint m_ptPos;
};

// --- documents -----------------------------------------------------------------------------
class MFC_API CDocument : public CCmdTarget {
  DECLARE_DYNCREATE(CDocument)
 public:
  CDocument();
  ~CDocument() override;
  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCTSTR lpszTitle);
  const CString& GetPathName() const { return m_strPathName; }
  virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

  void AddView(CView* pView);
  void RemoveView(CView* pView);
  virtual POSITION GetFirstViewPosition() const;
  virtual CView* GetNextView(POSITION& rPosition) const;
  void UpdateAllViews(CView* pSender, LPARAM lHint = 0L, CObject* pHint = NULL);
  virtual void OnChangedViewList();

  virtual BOOL OnNewDocument();
  virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
  // Writes through the atomic save: the old file stays whole when it fails.
  virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
  virtual void OnCloseDocument();
  virtual void DeleteContents();
  virtual void Serialize(CArchive& ar);
  // Asks "是否将改动保存到 …?"; TRUE when the document may be closed (saved,
  // not modified or answered no); a cancelled or failed save answers FALSE.
  virtual BOOL SaveModified();
  virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
  virtual BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE);
  virtual BOOL DoFileSave();
  virtual void ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault);
  virtual void PreCloseFrame(CFrameWnd* pFrame);
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  afx_msg void OnFileClose();
  afx_msg void OnFileSave();
  afx_msg void OnFileSaveAs();

  BOOL m_bAutoDelete;  // deleted with its last view
  BOOL m_bEmbedded;

  DECLARE_MESSAGE_MAP()
 protected:
  CString m_strTitle;
  CString m_strPathName;
  CDocTemplate* m_pDocTemplate;
  CPtrList m_viewList;
  BOOL m_bModified;
  friend class CDocTemplate;
  friend class CSingleDocTemplate;
  friend class CMultiDocTemplate;
};

// --- document templates ------------------------------------------------------------------------
class MFC_API CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)
 public:
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
  enum Confidence { noAttempt, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative,
                    yesAlreadyOpen };
  ~CDocTemplate() override;
  virtual void LoadTemplate();
  // The field of the template's string ("\n"-separated); FALSE when empty.
  virtual BOOL GetDocString(CString& rString, enum DocStringIndex index) const;
  virtual POSITION GetFirstDocPosition() const = 0;
  virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;
  virtual void AddDocument(CDocument* pDoc);
  virtual void RemoveDocument(CDocument* pDoc);
  virtual CDocument* CreateNewDocument();
  // Null when the window fails to load (the frame is gone then).
  virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
  virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
  virtual BOOL SaveAllModified();
  virtual void CloseAllDocuments(BOOL bEndSession);
  // A file to open (null: a new document); null when it fails.
  virtual CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
  virtual void SetDefaultTitle(CDocument* pDocument) = 0;
  virtual Confidence MatchDocType(LPCTSTR lpszPathName, CDocument*& rpDocMatch);
  UINT GetResourceID() const { return m_nIDResource; }
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  UINT m_nIDResource;
  CRuntimeClass* m_pDocClass;
  CRuntimeClass* m_pFrameClass;
  CRuntimeClass* m_pViewClass;
  CString m_strDocStrings;

 protected:
  CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);
};

class MFC_API CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)
 public:
  CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                     CRuntimeClass* pViewClass);
  ~CSingleDocTemplate() override;
  POSITION GetFirstDocPosition() const override;
  CDocument* GetNextDoc(POSITION& rPos) const override;
  void AddDocument(CDocument* pDoc) override;
  void RemoveDocument(CDocument* pDoc) override;
  CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
  void SetDefaultTitle(CDocument* pDocument) override;

 protected:
  CDocument* m_pOnlyDoc;
};

class MFC_API CMultiDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CMultiDocTemplate)
 public:
  CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                    CRuntimeClass* pViewClass);
  ~CMultiDocTemplate() override;
  POSITION GetFirstDocPosition() const override;
  CDocument* GetNextDoc(POSITION& rPos) const override;
  void AddDocument(CDocument* pDoc) override;
  void RemoveDocument(CDocument* pDoc) override;
  CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
  void SetDefaultTitle(CDocument* pDocument) override;
  HMENU m_hMenuShared;
  HACCEL m_hAccelTable;

 protected:
  CPtrList m_docList;
  UINT m_nUntitledCount;
};

// --- the command line -----------------------------------------------------------------------
class MFC_API CCommandLineInfo : public CObject {
 public:
  CCommandLineInfo();
  ~CCommandLineInfo() override = default;
  // Called for each argument: a switch (after "/" or "-") or a name.
  virtual void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast);
  BOOL m_bShowSplash;
  BOOL m_bRunEmbedded;
  BOOL m_bRunAutomated;
  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 } m_nShellCommand;
  CString m_strFileName;
  CString m_strPrinterName;
  CString m_strDriverName;
  CString m_strPortName;

 protected:
  void ParseParamFlag(const char* pszParam);
  void ParseParamNotFlag(LPCTSTR pszParam);
  void ParseLast(BOOL bLast);
  int m_nPrintToArgs;  // names still expected after "/pt"
};

// The program entry of a window program (WinMain's place): the application
// object's command line (m_lpCmdLine: the arguments after the program's
// name) comes from the platform's GetCommandLineW, or is lpszCmdLine when
// given (the arguments alone); then InitInstance, and Run when it answered
// TRUE and made a main window. Answers the program's exit code.
MFC_API int AFXAPI AfxWinMain(LPCTSTR lpszCmdLine = NULL, int nCmdShow = SW_SHOWNORMAL);

// --- printing (the state of one print job) ----------------------------------------------------------
class CPrintDialog;
// One print job's state: the page range, the page being printed, the
// drawing rectangle of that page and the print dialog (its printer DC).
class MFC_API CPrintInfo {
 public:
  CPrintInfo();
  ~CPrintInfo();
  CPrintInfo(const CPrintInfo&) = delete;
  CPrintInfo& operator=(const CPrintInfo&) = delete;
  void SetMinPage(UINT nMinPage) { m_nMinPage = nMinPage; }
  void SetMaxPage(UINT nMaxPage) { m_nMaxPage = nMaxPage; }
  UINT GetMinPage() const { return m_nMinPage; }
  UINT GetMaxPage() const { return m_nMaxPage; }
  UINT GetFromPage() const { return m_nFromPage ? m_nFromPage : m_nMinPage; }
  UINT GetToPage() const { return m_nToPage ? m_nToPage : m_nMaxPage; }
  UINT GetOffsetPage() const { return 0; }
  CPrintDialog* m_pPD;  // owned
  BOOL m_bDocObject;
  BOOL m_bPreview;
  BOOL m_bDirect;
  BOOL m_bContinuePrinting;
  UINT m_nCurPage;
  UINT m_nNumPreviewPages;
  CString m_strPageDesc;
  LPVOID m_lpUserData;
  CRect m_rectDraw;
  UINT m_nMinPage, m_nMaxPage, m_nFromPage, m_nToPage;
  CString m_strOutput;  // the file the job writes (a PDF here)
};

// The pages of the last print preview as bitmaps at the screen's
// resolution, white paper; kept until the next preview.
MFC_API int ZkPreviewPageCount();
MFC_API HBITMAP ZkPreviewPage(int nIndex);
