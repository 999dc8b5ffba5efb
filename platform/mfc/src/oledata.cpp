// OLE initialisation, shared memory files, data sources and data objects.
#include <cstring>

#include "afxole.h"

// Moves data between the program and the OLE clipboard, mostly as global memory blocks.
// COleDataSource caches formats and serves them through its nested XDataObject, which shares its
// reference count; COleDataObject is the receiving side and queries, enumerates and fetches from
// an attached IDataObject. CSharedFile is a memory file over a locked global block, so a fetched
// block can be read as a file and a written one detached for caching. AfxOleInit comes before
// clipboard use on a thread, and AfxOleTerm flushes the program's own source before closing OLE.
// The global g_clipboardSource remembers that source without owning it.
IMPLEMENT_DYNAMIC(CSharedFile, CMemFile)
IMPLEMENT_DYNAMIC(COleDataSource, CCmdTarget)

// Bitmaps and palettes on the clipboard are the clipboard's: it deletes them
// as GDI objects. (Metafiles get theirs from the metafile code.)
namespace {
BOOL DeleteGdiObject(HANDLE h) { return ::DeleteObject(static_cast<HGDIOBJ>(h)); }
// The single static instance registers these hooks during static initialisation, so no explicit
// call is needed.
struct ClipboardDeleters {
  ClipboardDeleters() {
    ZkSetClipboardDeleter(CF_BITMAP, DeleteGdiObject);
    ZkSetClipboardDeleter(CF_PALETTE, DeleteGdiObject);
    // a format set without data is rendered by its owner when asked for
    ZkSetClipboardRenderer([](HWND owner, UINT format) {
      // SendMessageW returns only after the owner has handled the message, so the owner can supply
      // the data before the renderer returns. An owner window that no longer exists is skipped.
      if (::IsWindow(owner)) ::SendMessageW(owner, WM_RENDERFORMAT, format, 0);
    });
    // the owner hears that the clipboard was emptied or taken by another program
    ZkSetClipboardLost([](HWND owner) {
      if (::IsWindow(owner)) ::SendMessageW(owner, WM_DESTROYCLIPBOARD, 0, 0);
    });
  }
} g_clipboardDeleters;
}  // namespace

// --- initialisation ----------------------------------------------------------------------

_AFX_THREAD_STATE* AFXAPI AfxGetThreadState() {
  // One state per thread, matching OLE, whose initialisation also counts per thread.
  static thread_local _AFX_THREAD_STATE state;
  return &state;
}

BOOL AFXAPI AfxOleInit() {
  _AFX_THREAD_STATE* s = AfxGetThreadState();
  // The flag stands for one OleInitialize still to be balanced on this thread. Repeated calls
  // therefore do not raise OLE's count, and a single AfxOleTerm undoes them all.
  if (s->m_bNeedTerm) return TRUE;
  // S_FALSE, meaning OLE was already initialised on this thread, passes as success and must be
  // balanced too.
  if (FAILED(OleInitialize(nullptr))) return FALSE;
  s->m_bNeedTerm = TRUE;
  return TRUE;
}

void AFXAPI AfxOleTerm(BOOL bJustRevoke) {
  if (bJustRevoke) return;
  _AFX_THREAD_STATE* s = AfxGetThreadState();
  if (!s->m_bNeedTerm) return;
  // What this process put on the clipboard stays there.
  if (COleDataSource::GetClipboardOwner()) COleDataSource::FlushClipboard();
  // Comes after the flush, which needs OLE still running.
  OleUninitialize();
  s->m_bNeedTerm = FALSE;
}

// --- CSharedFile ----------------------------------------------------------------------------

CSharedFile::CSharedFile(UINT nAllocFlags, UINT nGrowBytes)
    : CMemFile(nGrowBytes), m_nAllocFlags(nAllocFlags), m_hGlobalMemory(nullptr), m_bAllowGrow(TRUE) {}

CSharedFile::~CSharedFile() {
  // The base class would free the buffer with its own allocator.
  Close();
}

// The block stays locked while it serves as the buffer, because the base class works through the
// raw pointer. Free, Detach and Realloc undo this lock.
BYTE* CSharedFile::Alloc(SIZE_T nBytes) {
  HGLOBAL h = GlobalAlloc(m_nAllocFlags, nBytes);
  if (!h) return nullptr;
  m_hGlobalMemory = h;
  return static_cast<BYTE*>(GlobalLock(h));
}

// The old pointer argument is ignored, since the handle identifies the block. It is unlocked first
// so that it can move, and the caller must use the returned address from then on. On failure the
// block is locked again, keeping one lock for Free or Detach to release.
BYTE* CSharedFile::Realloc(BYTE*, SIZE_T nBytes) {
  if (!m_bAllowGrow || !m_hGlobalMemory) return nullptr;
  GlobalUnlock(m_hGlobalMemory);
  if (!GlobalReAlloc(m_hGlobalMemory, nBytes, m_nAllocFlags | GMEM_MOVEABLE)) {
    GlobalLock(m_hGlobalMemory);
    return nullptr;
  }
  return static_cast<BYTE*>(GlobalLock(m_hGlobalMemory));
}

void CSharedFile::Free(BYTE*) {
  if (!m_hGlobalMemory) return;
  GlobalUnlock(m_hGlobalMemory);
  GlobalFree(m_hGlobalMemory);
  m_hGlobalMemory = nullptr;
}

// Clears m_lpBuffer before the base Close, so CMemFile finds no buffer to release with its own
// allocator. A second Close, such as the destructor's after an explicit one, finds nothing left to
// free.
void CSharedFile::Close() {
  if (m_lpBuffer) Free(m_lpBuffer);
  m_lpBuffer = nullptr;
  m_hGlobalMemory = nullptr;
  CMemFile::Close();
}

// The caller becomes owner of the unlocked block and must free it or pass it on. Sizes and
// position go to zero, leaving an empty file that no longer refers to the block. Returns null if
// there was none.
HGLOBAL CSharedFile::Detach() {
  HGLOBAL h = m_hGlobalMemory;
  if (h) GlobalUnlock(h);
  m_hGlobalMemory = nullptr;
  m_lpBuffer = nullptr;
  m_nBufferSize = 0;
  m_nFileSize = 0;
  m_nPosition = 0;
  return h;
}

// The file takes ownership of the block and frees it on Close. Any earlier block is freed first,
// so the handle passed in must not be the one already held. A null handle just leaves the file
// closed.
void CSharedFile::SetHandle(HGLOBAL hGlobalMemory, BOOL bAllowGrow) {
  Close();
  if (!hGlobalMemory) return;
  m_hGlobalMemory = hGlobalMemory;
  m_lpBuffer = static_cast<BYTE*>(GlobalLock(hGlobalMemory));
  // A bare handle carries no separate data length, so the whole block counts as file content.
  m_nBufferSize = m_nFileSize = GlobalSize(hGlobalMemory);
  m_nPosition = 0;
  m_bAllowGrow = bAllowGrow;
  m_bAutoDelete = TRUE;
  if (m_nGrowBytes == 0) m_nGrowBytes = 4096;
}

// --- COleDataSource -------------------------------------------------------------------------

namespace {
// Not a counted reference: the source's destructor clears it, so it does not outlive the object.
COleDataSource* g_clipboardSource = nullptr;  // the source SetClipboard handed over

DWORD MediumOf(CLIPFORMAT cf) {
  switch (cf) {
    case CF_BITMAP: case CF_PALETTE: return TYMED_GDI;
    case CF_ENHMETAFILE: return TYMED_ENHMF;
    case CF_METAFILEPICT: return TYMED_MFPICT;
    default: return TYMED_HGLOBAL;
  }
}

// When a format is given, only its cfFormat is replaced and the tymed argument is ignored. Callers
// that depend on one medium therefore set f.tymed again afterwards.
FORMATETC MakeFormat(CLIPFORMAT cf, DWORD tymed, LPFORMATETC given) {
  if (given) {
    FORMATETC f = *given;
    f.cfFormat = cf;
    return f;
  }
  return FORMATETC{cf, nullptr, DVASPECT_CONTENT, -1, tymed};
}
}  // namespace

// Starts with one reference, held by the creator until SetClipboard or a release gives it up.
COleDataSource::COleDataSource() : m_dwRef(1), m_bHandOver(FALSE) { m_xDataObject.m_pThis = this; }

COleDataSource::~COleDataSource() {
  if (g_clipboardSource == this) g_clipboardSource = nullptr;
  // Deleted while the clipboard still refers to it: the data stays, the reference goes.
  if (OleIsCurrentClipboard(&m_xDataObject) == S_OK) {
    // The flush makes the clipboard release its references while the destructor is running. The
    // large count keeps those releases from reaching zero and deleting the object a second time.
    // The flush may also call GetData, so Empty has to wait until after it.
    m_dwRef = 0x40000000;
    OleFlushClipboard();
  }
  Empty();
}

void COleDataSource::Empty() {
  for (Item& it : m_items) ReleaseStgMedium(&it.medium);
  m_items.clear();
}

// Matches on the clipboard format and at least one shared medium bit; aspect and index are not
// compared. A request for TYMED_GDI | TYMED_HGLOBAL (16 + 1 = 17) finds an item cached as
// TYMED_GDI, since 17 & 16 is not zero. An item handed over to the clipboard has no bits left and
// is not found.
COleDataSource::Item* COleDataSource::Find(const FORMATETC& f) {
  for (Item& it : m_items)
    if (it.fmt.cfFormat == f.cfFormat && (it.fmt.tymed & f.tymed)) return &it;
  return nullptr;
}

// The source takes over hGlobal, which the caller must not free afterwards.
void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc) {
  STGMEDIUM m;
  std::memset(&m, 0, sizeof m);
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = hGlobal;
  FORMATETC f = MakeFormat(cfFormat, TYMED_HGLOBAL, lpFormatEtc);
  f.tymed = TYMED_HGLOBAL;
  CacheData(cfFormat, &m, &f);
}

// Copies the medium structure, not the data behind it, so ownership passes to the source. There is
// one item per clipboard format: caching a format again releases the earlier medium and fills the
// same slot, even if the medium type differs.
void COleDataSource::CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) {
  if (!lpStgMedium) AfxThrowInvalidArgException();
  FORMATETC f = MakeFormat(cfFormat, lpStgMedium->tymed, lpFormatEtc);
  f.tymed = lpStgMedium->tymed;
  for (Item& it : m_items) {
    if (it.fmt.cfFormat == cfFormat) {
      ReleaseStgMedium(&it.medium);
      it.fmt = f;
      it.medium = *lpStgMedium;
      return;
    }
  }
  m_items.push_back(Item{f, *lpStgMedium});
}

void COleDataSource::SetClipboard() {
  // The clipboard takes the source's one reference: it is deleted when the
  // clipboard lets go of it.
  m_bHandOver = TRUE;
  HRESULT hr = OleSetClipboard(&m_xDataObject);
  m_bHandOver = FALSE;
  // On failure the exception leaves before the release, so the caller still holds its reference.
  if (FAILED(hr)) AfxThrowOleException(hr);
  // Must be set before the release: if that deletes the source, the destructor clears the pointer
  // again.
  g_clipboardSource = this;
  InternalRelease();
}

void PASCAL COleDataSource::FlushClipboard() {
  g_clipboardSource = nullptr;
  OleFlushClipboard();
}

// The remembered pointer alone is not enough, since another program may have taken the clipboard
// meanwhile; OLE is asked whether this object is still the current one.
COleDataSource* PASCAL COleDataSource::GetClipboardOwner() {
  if (g_clipboardSource && OleIsCurrentClipboard(&g_clipboardSource->m_xDataObject) == S_OK) return g_clipboardSource;
  return nullptr;
}

// Returns the interface without counting a reference; QueryInterface adds it.
LPUNKNOWN COleDataSource::GetInterface(const void* iid) {
  const IID& i = *static_cast<const IID*>(iid);
  if (i == IID_IUnknown || i == IID_IDataObject) return &m_xDataObject;
  return nullptr;
}

DWORD COleDataSource::InternalAddRef() { return ++m_dwRef; }

// A release at zero is ignored, which keeps the unsigned count from wrapping and OnFinalRelease
// from running twice.
DWORD COleDataSource::InternalRelease() {
  if (m_dwRef == 0) return 0;
  DWORD n = --m_dwRef;
  if (n == 0) OnFinalRelease();
  return n;
}

void COleDataSource::OnFinalRelease() { delete this; }

HRESULT COleDataSource::XDataObject::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = m_pThis->GetInterface(&riid);
  if (!*ppv) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}
ULONG COleDataSource::XDataObject::AddRef() { return m_pThis->InternalAddRef(); }
ULONG COleDataSource::XDataObject::Release() { return m_pThis->InternalRelease(); }

HRESULT COleDataSource::XDataObject::GetData(FORMATETC* f, STGMEDIUM* m) {
  if (!f || !m) return E_INVALIDARG;
  std::memset(m, 0, sizeof *m);
  Item* it = m_pThis->Find(*f);
  if (!it) return DV_E_FORMATETC;
  m->tymed = it->medium.tymed;
  if (it->medium.tymed == TYMED_HGLOBAL || it->medium.tymed == TYMED_MFPICT) {
    // Every taker gets a block of its own.
    m->hGlobal = ZkCopyGlobal(it->medium.hGlobal);
    return m->hGlobal ? S_OK : E_OUTOFMEMORY;
  }
  m->hGlobal = it->medium.hGlobal;
  // While SetClipboard runs, the handle itself changes owner. The item is then emptied so that
  // Empty does not delete an object the clipboard owns, and the format is no longer offered. A
  // medium with its own pUnkForRelease belongs to someone else and is only lent.
  if (m_pThis->m_bHandOver && !it->medium.pUnkForRelease) {
    // Rendered for the clipboard, which owns the handle from now on.
    it->medium.hGlobal = nullptr;
    it->medium.tymed = TYMED_NULL;
    it->fmt.tymed = TYMED_NULL;
    return S_OK;
  }
  // A lent handle names this object as its releaser: the taker's ReleaseStgMedium then drops the
  // reference added here instead of deleting the handle, and the source lives at least that long.
  m->pUnkForRelease = this;
  AddRef();
  return S_OK;
}

HRESULT COleDataSource::XDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

HRESULT COleDataSource::XDataObject::QueryGetData(FORMATETC* f) {
  if (!f) return E_INVALIDARG;
  return m_pThis->Find(*f) ? S_OK : DV_E_FORMATETC;
}

HRESULT COleDataSource::XDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  if (out) out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

HRESULT COleDataSource::XDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

HRESULT COleDataSource::XDataObject::EnumFormatEtc(DWORD dir, IEnumFORMATETC** pp) {
  if (!pp) return E_POINTER;
  *pp = nullptr;
  if (dir != DATADIR_GET) return E_NOTIMPL;
  std::vector<FORMATETC> fmts;
  for (const Item& it : m_pThis->m_items)
    if (it.fmt.tymed != TYMED_NULL) fmts.push_back(it.fmt);
  return SHCreateStdEnumFmtEtc(static_cast<UINT>(fmts.size()), fmts.data(), pp);
}

HRESULT COleDataSource::XDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT COleDataSource::XDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT COleDataSource::XDataObject::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

// --- COleDataObject -------------------------------------------------------------------------

COleDataObject::COleDataObject() : m_lpDataObject(nullptr), m_lpEnumerator(nullptr), m_bAutoRelease(TRUE) {}

COleDataObject::~COleDataObject() { Release(); }

// Releases the earlier object first. With bAutoRelease TRUE this wrapper takes over the caller's
// reference; with FALSE the caller keeps it and must outlast the attachment.
void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease) {
  Release();
  m_lpDataObject = lpDataObject;
  m_bAutoRelease = bAutoRelease;
}

// Drops the enumerator, which belongs to the old object, but hands the object back without
// releasing it.
LPDATAOBJECT COleDataObject::Detach() {
  if (m_lpEnumerator) m_lpEnumerator->Release();
  m_lpEnumerator = nullptr;
  LPDATAOBJECT p = m_lpDataObject;
  m_lpDataObject = nullptr;
  return p;
}

void COleDataObject::Release() {
  LPDATAOBJECT p = Detach();
  if (p && m_bAutoRelease) p->Release();
}

BOOL COleDataObject::AttachClipboard() {
  LPDATAOBJECT p = nullptr;
  if (FAILED(OleGetClipboard(&p)) || !p) return FALSE;
  Attach(p, TRUE);
  return TRUE;
}

// Starts over with a fresh enumerator on each call; GetNextFormat returns FALSE until this has
// succeeded.
void COleDataObject::BeginEnumFormats() {
  if (m_lpEnumerator) m_lpEnumerator->Release();
  m_lpEnumerator = nullptr;
  if (m_lpDataObject) m_lpDataObject->EnumFormatEtc(DATADIR_GET, &m_lpEnumerator);
}

BOOL COleDataObject::GetNextFormat(LPFORMATETC lpFormatEtc) {
  if (!m_lpEnumerator || !lpFormatEtc) return FALSE;
  return m_lpEnumerator->Next(1, lpFormatEtc, nullptr) == S_OK;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  if (!m_lpDataObject) return FALSE;
  // Without a given format, either the format's natural medium or a global block will do; for
  // CF_BITMAP that is TYMED_GDI or TYMED_HGLOBAL.
  FORMATETC f = MakeFormat(cfFormat, MediumOf(cfFormat) | TYMED_HGLOBAL, lpFormatEtc);
  return m_lpDataObject->QueryGetData(&f) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) {
  if (!m_lpDataObject || !lpStgMedium) return FALSE;
  FORMATETC f = MakeFormat(cfFormat, MediumOf(cfFormat) | TYMED_HGLOBAL, lpFormatEtc);
  return SUCCEEDED(m_lpDataObject->GetData(&f, lpStgMedium));
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  STGMEDIUM m;
  FORMATETC f = MakeFormat(cfFormat, TYMED_HGLOBAL, lpFormatEtc);
  // Set again because a given format keeps its own tymed. Passing &f on to GetData keeps the
  // request at global memory alone.
  f.tymed = TYMED_HGLOBAL;
  if (!GetData(cfFormat, &m, &f)) return nullptr;
  if (m.tymed != TYMED_HGLOBAL) {
    ReleaseStgMedium(&m);
    return nullptr;
  }
  // With no pUnkForRelease the taker owns the block, so it goes straight to the caller, who must
  // free it.
  HGLOBAL h = m.hGlobal;
  if (m.pUnkForRelease) {  // still someone else's: take a copy
    h = ZkCopyGlobal(m.hGlobal);
    ReleaseStgMedium(&m);
  }
  return h;
}

CFile* COleDataObject::GetFileData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  HGLOBAL h = GetGlobalData(cfFormat, lpFormatEtc);
  if (!h) return nullptr;
  CSharedFile* file = new CSharedFile(GMEM_MOVEABLE);
  // The file now owns the block, and growth is refused because Realloc returns null. The caller
  // deletes the file, which frees the block.
  file->SetHandle(h, FALSE);
  return file;
}

// --- COleClientItem -------------------------------------------------------------------------

BOOL PASCAL COleClientItem::CanCreateFromData(const COleDataObject*) { return FALSE; }
BOOL PASCAL COleClientItem::CanCreateLinkFromData(const COleDataObject*) { return FALSE; }
// Answers FALSE without looking at the clipboard.
BOOL PASCAL COleClientItem::CanPaste() { return FALSE; }
