// The OLE clipboard over the process's clipboard, storage media and format
// enumerators.
#include <cstring>
#include <mutex>
#include <vector>

#include "internal.h"
#include "ole2.h"

namespace {

// Copies the formats a data object offers onto the clipboard at once, then keeps a reference to
// that object in g_current, guarded by g_oleLock. OleGetClipboard hands back the kept object, or
// else a ClipboardData that reads the clipboard on demand. The kept reference is dropped by
// Released, the callback run when the clipboard is emptied, or by OleFlushClipboard; whichever
// clears g_current under the lock makes the Release call.
const IID IID_IEnumFORMATETC = {0x00000103, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class FormatEnum : public ZkRefCounted<IEnumFORMATETC> {
 public:
  FormatEnum(std::vector<FORMATETC> f, size_t pos) : m_fmts(std::move(f)), m_pos(pos) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return Answer(riid, IID_IEnumFORMATETC, ppv); }
  HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* fetched) override {
    if (!rgelt) return E_POINTER;
    ULONG n = 0;
    while (n < celt && m_pos < m_fmts.size()) rgelt[n++] = m_fmts[m_pos++];
    if (fetched) *fetched = n;
    // A short read still delivers what was left: with 3 formats and celt 5, three are copied and
    // S_FALSE is returned.
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    // Landing exactly on the end counts as success. With 4 formats and m_pos 3, Skip(2) reaches 5,
    // is pulled back to 4 and returns S_FALSE.
    m_pos += celt;
    if (m_pos <= m_fmts.size()) return S_OK;
    m_pos = m_fmts.size();
    return S_FALSE;
  }
  HRESULT Reset() override {
    m_pos = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumFORMATETC** pp) override {
    if (!pp) return E_POINTER;
    *pp = new FormatEnum(m_fmts, m_pos);
    return S_OK;
  }

 private:
  std::vector<FORMATETC> m_fmts;
  size_t m_pos;
};

// GetData, QueryGetData and EnumFormatEtc share this mapping, so a format is offered with the same
// medium it is later delivered in. Formats not listed count as global memory.
DWORD MediumOf(UINT cf) {
  switch (cf) {
    case CF_BITMAP: case CF_PALETTE: return TYMED_GDI;
    case CF_ENHMETAFILE: return TYMED_ENHMF;
    case CF_METAFILEPICT: return TYMED_MFPICT;
    default: return TYMED_HGLOBAL;
  }
}

// What the clipboard holds, as a data object; GetData answers copies of the
// global blocks and the clipboard's own handles of the drawing layer.
class ClipboardData : public ZkRefCounted<IDataObject> {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return Answer(riid, IID_IDataObject, ppv); }
  HRESULT GetData(FORMATETC* f, STGMEDIUM* m) override {
    if (!f || !m) return E_INVALIDARG;
    // Cleared before the checks below, so a failed call leaves an empty medium that
    // ReleaseStgMedium can take.
    std::memset(m, 0, sizeof *m);
    const DWORD tymed = MediumOf(f->cfFormat);
    if (!(f->tymed & tymed)) return DV_E_TYMED;
    if (!OpenClipboard(nullptr)) return CLIPBRD_E_CANT_OPEN;
    HANDLE h = GetClipboardData(f->cfFormat);
    HRESULT hr = DV_E_FORMATETC;
    if (h) {
      m->tymed = tymed;
      if (tymed == TYMED_HGLOBAL || tymed == TYMED_MFPICT) {
        m->hGlobal = ZkCopyGlobal(static_cast<HGLOBAL>(h));
        hr = m->hGlobal ? S_OK : E_OUTOFMEMORY;
      } else {
        m->hGlobal = static_cast<HGLOBAL>(h);  // still the clipboard's
        // With an owner set, ReleaseStgMedium releases this object instead of deleting the
        // clipboard's handle; the AddRef pays for that Release.
        m->pUnkForRelease = this;
        AddRef();
        hr = S_OK;
      }
    }
    CloseClipboard();
    return hr;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* f) override {
    if (!f) return E_INVALIDARG;
    if (!(f->tymed & MediumOf(f->cfFormat))) return DV_E_TYMED;
    return IsClipboardFormatAvailable(f->cfFormat) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD dir, IEnumFORMATETC** pp) override {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    if (dir != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> fmts;
    // If the clipboard cannot be opened, the caller still gets S_OK, with an empty enumerator.
    if (OpenClipboard(nullptr)) {
      for (UINT cf = EnumClipboardFormats(0); cf; cf = EnumClipboardFormats(cf))
        fmts.push_back(FORMATETC{static_cast<CLIPFORMAT>(cf), nullptr, DVASPECT_CONTENT, -1, MediumOf(cf)});
      CloseClipboard();
    }
    *pp = new FormatEnum(std::move(fmts), 0);
    return S_OK;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

std::mutex g_oleLock;
// Holds one reference of its own while non-null.
IDataObject* g_current = nullptr;  // the data object OleSetClipboard put there

// The clipboard was emptied: OLE lets go of the data object it kept.
void Released(void* ctx) {
  IDataObject* p = static_cast<IDataObject*>(ctx);
  {
    std::lock_guard<std::mutex> l(g_oleLock);
    // OleFlushClipboard may have taken the reference already; releasing it here too would drop one
    // that is not ours.
    if (g_current != p) return;
    g_current = nullptr;
  }
  // Outside the lock, because the last Release may run the object's own code, and that could call
  // back into functions that take this non-recursive mutex.
  p->Release();
}

}  // namespace

HRESULT SHCreateStdEnumFmtEtc(UINT cfmt, const FORMATETC afmt[], IEnumFORMATETC** ppenumFormatEtc) {
  if (!ppenumFormatEtc || (cfmt && !afmt)) return E_INVALIDARG;
  *ppenumFormatEtc = new FormatEnum(std::vector<FORMATETC>(afmt, afmt + cfmt), 0);
  return S_OK;
}

// The caller owns the returned block. Null means the source could not be locked or the allocation
// failed.
HGLOBAL ZkCopyGlobal(HGLOBAL hSource) {
  const SIZE_T n = GlobalSize(hSource);
  const void* p = GlobalLock(hSource);
  if (!p) return nullptr;
  HGLOBAL h = GlobalAlloc(GlobalFlags(hSource) & GMEM_DDESHARE ? GMEM_MOVEABLE | GMEM_DDESHARE : GMEM_MOVEABLE, n);
  if (h) {
    void* d = GlobalLock(h);
    if (n) std::memcpy(d, p, n);
    GlobalUnlock(h);
  }
  GlobalUnlock(hSource);
  return h;
}

void ReleaseStgMedium(STGMEDIUM* m) {
  if (!m) return;
  // An owner comes first: when one is set, the handle is its business and must not be freed here.
  if (m->pUnkForRelease) {
    m->pUnkForRelease->Release();
  } else if (m->tymed == TYMED_HGLOBAL || m->tymed == TYMED_MFPICT) {
    GlobalFree(m->hGlobal);
  } else if (m->tymed == TYMED_GDI || m->tymed == TYMED_ENHMF) {
    ZkDeleteClipboardObject(m->tymed == TYMED_ENHMF ? CF_ENHMETAFILE : CF_BITMAP, m->hGlobal);
  } else if (m->tymed == TYMED_FILE) {
    CoTaskMemFree(m->lpszFileName);
  }
  // A second call on the same medium then finds no owner and no medium type, and frees nothing.
  std::memset(m, 0, sizeof *m);
}

// The address of a static byte serves as a window handle that is non-null and the same on each
// call.
HWND ZkOleClipboardWindow() {
  static char window;
  return reinterpret_cast<HWND>(&window);
}

HRESULT OleSetClipboard(IDataObject* pDataObj) {
  if (!OpenClipboard(ZkOleClipboardWindow())) return CLIPBRD_E_CANT_OPEN;
  EmptyClipboard();  // the previous owner lets go here
  if (!pDataObj) {
    CloseClipboard();
    return S_OK;
  }
  // No delayed rendering: every format goes on the clipboard now.
  IEnumFORMATETC* e = nullptr;
  HRESULT hr = pDataObj->EnumFormatEtc(DATADIR_GET, &e);
  if (SUCCEEDED(hr) && e) {
    FORMATETC f;
    while (e->Next(1, &f, nullptr) == S_OK) {
      STGMEDIUM m;
      std::memset(&m, 0, sizeof m);
      // A format that cannot be delivered is skipped; the others still go on the clipboard.
      if (FAILED(pDataObj->GetData(&f, &m))) continue;
      HANDLE h = nullptr;
      if (m.tymed == TYMED_HGLOBAL || m.tymed == TYMED_MFPICT) {
        // A medium without an owner is the receiver's; else it is copied.
        h = m.pUnkForRelease ? ZkCopyGlobal(m.hGlobal) : m.hGlobal;
        // The block now belongs to h, so the medium must forget it or the release below would free
        // it under the clipboard.
        if (!m.pUnkForRelease) m.hGlobal = nullptr;
      } else if ((m.tymed == TYMED_GDI || m.tymed == TYMED_ENHMF) && !m.pUnkForRelease) {
        h = m.hGlobal;  // handed over: the clipboard deletes it
        m.hGlobal = nullptr;
      }
      // SetClipboardData takes ownership only when it succeeds; after a failure the block is still
      // ours to free.
      if (h && !SetClipboardData(f.cfFormat, h) && (m.tymed == TYMED_HGLOBAL || m.tymed == TYMED_MFPICT))
        GlobalFree(h);
      // Releases owned media and kinds not taken above, such as TYMED_FILE. A medium handed over
      // has both fields null and is skipped.
      if (m.hGlobal || m.pUnkForRelease) ReleaseStgMedium(&m);
    }
    e->Release();
  }
  pDataObj->AddRef();
  {
    std::lock_guard<std::mutex> l(g_oleLock);
    g_current = pDataObj;
  }
  // Registered after EmptyClipboard, while the clipboard is still open, so it answers the next
  // emptying and not the one above.
  ZkSetClipboardReleased(Released, pDataObj);
  CloseClipboard();
  return S_OK;
}

HRESULT OleGetClipboard(IDataObject** ppDataObj) {
  if (!ppDataObj) return E_INVALIDARG;
  {
    std::lock_guard<std::mutex> l(g_oleLock);
    if (g_current) {
      // Taken under the lock, so Released cannot drop the last reference between the test and this
      // call.
      g_current->AddRef();
      *ppDataObj = g_current;
      return S_OK;
    }
  }
  *ppDataObj = new ClipboardData();
  return S_OK;
}

HRESULT OleFlushClipboard() {
  IDataObject* p = nullptr;
  {
    std::lock_guard<std::mutex> l(g_oleLock);
    p = g_current;
    g_current = nullptr;
  }
  if (!p) return S_OK;
  // The data is on the clipboard already; only the data object goes.
  ZkSetClipboardReleased(nullptr, nullptr);
  p->Release();
  return S_OK;
}

HRESULT OleIsCurrentClipboard(IDataObject* pDataObj) {
  std::lock_guard<std::mutex> l(g_oleLock);
  // Without the null test, a null argument would match an empty g_current and give S_OK.
  return pDataObj && pDataObj == g_current ? S_OK : S_FALSE;
}
