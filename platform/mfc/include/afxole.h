#pragma once
// OLE data transfer of the window layer: shared memory files, data sources
// and data objects on the OLE clipboard, and drag and drop inside the process.
//
// Drag and drop: COleDataSource::DoDragDrop runs a synchronous loop over a
// scripted drag (ZkScriptDrag) -- there is no user to move a mouse. Each
// step moves the pointer to a point of a window (client coordinates) with a
// key state, or drops there, or presses Escape. The target is the registered
// drop target of the window under the point or of its nearest ancestor. On
// entering a target: OnDragEnter; on each further move over it: OnDragScroll,
// then OnDragOver unless the scroll answer holds DROPEFFECT_SCROLL; on leaving
// it, on Escape, or on a drop whose effect is none: OnDragLeave; on a drop:
// OnDropEx, then (when that answers -1) OnDrop, whose FALSE makes the effect
// DROPEFFECT_NONE. Effects are kept within the source's allowed ones. A script
// that ends without a drop cancels the drag.
#include <vector>

#include <ole2.h>

#include "afxdisp.h"
#include "afxwin.h"

// Initialises OLE for the calling thread (once; FALSE when it fails).
MFC_API BOOL AFXAPI AfxOleInit();
MFC_API void AFXAPI AfxOleTerm(BOOL bJustRevoke = FALSE);

// The window layer's state of a thread: m_bNeedTerm is set once AfxOleInit
// initialised OLE for the thread.
struct _AFX_THREAD_STATE {
  BOOL m_bNeedTerm = FALSE;
};
MFC_API _AFX_THREAD_STATE* AFXAPI AfxGetThreadState();

// A memory file over one global block (GlobalAlloc with m_nAllocFlags, grown in
// steps of nGrowBytes). Detach hands the block over: its size is the buffer's,
// which may exceed the bytes written (GlobalReAlloc it down).
class MFC_API CSharedFile : public CMemFile {
  DECLARE_DYNAMIC(CSharedFile)
 public:
  explicit CSharedFile(UINT nAllocFlags = GMEM_DDESHARE | GMEM_MOVEABLE, UINT nGrowBytes = 4096);
  ~CSharedFile() override;
  HGLOBAL Detach();
  // Takes over a block: the file holds its bytes (its whole size), and grows
  // only with bAllowGrow.
  void SetHandle(HGLOBAL hGlobalMemory, BOOL bAllowGrow = TRUE);
  void Close() override;

 protected:
  BYTE* Alloc(SIZE_T nBytes) override;
  BYTE* Realloc(BYTE* lpMem, SIZE_T nBytes) override;
  void Free(BYTE* lpMem) override;

  UINT m_nAllocFlags;
  HGLOBAL m_hGlobalMemory;
  BOOL m_bAllowGrow;
};

class COleDropSource;

// Data offered to the clipboard or a drop. Made with new; the caller deletes
// it, unless SetClipboard handed it to the clipboard, which deletes it when the
// clipboard is next emptied (or at FlushClipboard).
class MFC_API COleDataSource : public CCmdTarget {
  DECLARE_DYNAMIC(COleDataSource)
 public:
  COleDataSource();
  ~COleDataSource() override;

  // The source owns the block (or medium) from now on; a format cached again
  // replaces the earlier data.
  void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = NULL);
  void CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = NULL);
  void Empty();

  void SetClipboard();
  // Leaves the data on the clipboard and lets go of the source that put it there.
  static void PASCAL FlushClipboard();
  // The source of this process on the clipboard, or NULL.
  static COleDataSource* PASCAL GetClipboardOwner();

  DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                        LPCRECT lpRectStartDrag = NULL, COleDropSource* pDropSource = NULL);

  // &IID_IDataObject or &IID_IUnknown: the source's data object (no reference added).
  LPUNKNOWN GetInterface(const void* iid);
  DWORD InternalAddRef();
  DWORD InternalRelease();

 protected:
  virtual void OnFinalRelease();

 private:
  struct Item {
    FORMATETC fmt;
    STGMEDIUM medium;
  };
  class XDataObject : public IDataObject {
   public:
    COleDataSource* m_pThis = nullptr;
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetData(FORMATETC* f, STGMEDIUM* m) override;
    HRESULT GetDataHere(FORMATETC* f, STGMEDIUM* m) override;
    HRESULT QueryGetData(FORMATETC* f) override;
    HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
    HRESULT SetData(FORMATETC* f, STGMEDIUM* m, BOOL fRelease) override;
    HRESULT EnumFormatEtc(DWORD dir, IEnumFORMATETC** pp) override;
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override;
    HRESULT DUnadvise(DWORD) override;
    HRESULT EnumDAdvise(IEnumSTATDATA**) override;
  };
  Item* Find(const FORMATETC& f);
  std::vector<Item> m_items;
  XDataObject m_xDataObject;
  DWORD m_dwRef;
  BOOL m_bHandOver;  // rendering for the clipboard: handles of the drawing layer move
};

// A view of data: the clipboard's (AttachClipboard) or a data object's (Attach).
class MFC_API COleDataObject {
 public:
  COleDataObject();
  ~COleDataObject();
  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;

  void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
  LPDATAOBJECT Detach();
  void Release();
  BOOL AttachClipboard();

  void BeginEnumFormats();
  BOOL GetNextFormat(LPFORMATETC lpFormatEtc);
  BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = NULL);
  BOOL GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = NULL);
  // A copy of the data in a new global block (the caller frees it), or NULL.
  HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = NULL);
  // A memory file over a copy of the data (the caller deletes it), or NULL.
  CFile* GetFileData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = NULL);

  LPDATAOBJECT m_lpDataObject;
  LPENUMFORMATETC m_lpEnumerator;
  BOOL m_bAutoRelease;
};

// Embedded and linked objects are not supported: nothing can be made from data.
class MFC_API COleClientItem {
 public:
  static BOOL PASCAL CanCreateFromData(const COleDataObject* pDataObject);
  static BOOL PASCAL CanCreateLinkFromData(const COleDataObject* pDataObject);
  static BOOL PASCAL CanPaste();
};

class MFC_API COleDropSource : public CCmdTarget {
  DECLARE_DYNAMIC(COleDropSource)
 public:
  COleDropSource();
  // Escape cancels (DRAGDROP_S_CANCEL); the left button up drops
  // (DRAGDROP_S_DROP); otherwise S_OK: the drag goes on.
  virtual SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState);
  virtual SCODE GiveFeedback(DROPEFFECT dropEffect);
  virtual BOOL OnBeginDrag(CWnd* pWnd);
};

class MFC_API COleDropTarget : public CCmdTarget {
  DECLARE_DYNAMIC(COleDropTarget)
 public:
  COleDropTarget();
  ~COleDropTarget() override;

  // FALSE when pWnd is NULL, has no window, or the target or the window is
  // registered already. The registration ends with Revoke or when
  // the window is destroyed (which calls Revoke).
  BOOL Register(CWnd* pWnd);
  virtual void Revoke();

  virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
  virtual DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                              CPoint point);
  virtual void OnDragLeave(CWnd* pWnd);
  virtual DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point);

  HWND m_hWnd;  // the registered window, or NULL
};

// --- the scripted drag ------------------------------------------------------------------
struct ZkDragStep {
  enum Kind { Move, Drop, Escape } kind;
  HWND hWnd;      // Move/Drop: the window the point is in
  POINT pt;       // client coordinates of hWnd
  DWORD keyState; // MK_CONTROL, MK_SHIFT … (the left button is held until the drop)
};
// Sets the steps the next drag loop follows (replacing any not yet used).
MFC_API void ZkScriptDrag(const std::vector<ZkDragStep>& steps);
inline ZkDragStep ZkDragMove(HWND h, int x, int y, DWORD keys = 0) { return ZkDragStep{ZkDragStep::Move, h, {x, y}, keys}; }
inline ZkDragStep ZkDragDrop(HWND h, int x, int y, DWORD keys = 0) { return ZkDragStep{ZkDragStep::Drop, h, {x, y}, keys}; }
inline ZkDragStep ZkDragEscape() { return ZkDragStep{ZkDragStep::Escape, nullptr, {0, 0}, 0}; }
// The drop target registered for a window, or NULL.
MFC_API COleDropTarget* ZkDropTargetOf(HWND hWnd);
