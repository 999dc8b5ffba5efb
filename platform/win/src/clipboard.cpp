// Global memory blocks and one clipboard for the whole process.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "internal.h"
#include "winclip.h"
#include "zkdesktopclip.h"

namespace {

// One global memory block. Its address is the HGLOBAL handed out, not the address of the bytes, so
// the handle stays the same when GlobalReAlloc moves data.
struct Block {
  SIZE_T size = 0;
  UINT flags = 0;
  unsigned locks = 0;
  unsigned char* data = nullptr;
};

std::mutex g_memLock;
// Every live block, guarded by g_memLock. The set is allocated once and not destroyed, so blocks
// can still be freed while the program's statics are torn down.
std::set<Block*>& Blocks() {
  static auto* s = new std::set<Block*>();
  return *s;
}

// Compares the handle as a pointer value and never reads through it, so a handle that is no block
// is refused without touching its memory. The caller holds g_memLock, and keeps it while using the
// block.
Block* Find(HGLOBAL h) {
  auto& b = Blocks();
  auto it = b.find(static_cast<Block*>(h));
  return it == b.end() ? nullptr : *it;
}

struct Entry {
  UINT format;
  // Null while the data is still to come: from the owner through the renderer, or from the desktop
  // when the desktop flag is set.
  HGLOBAL mem;
  bool synthesized;
  bool desktop = false;  // another program's, read from the desktop when first asked for
};

// The state behind the clipboard calls, guarded by lock. That mutex is not recursive: a callback
// run while it is held (a deleter from FreeData, a converter from GetClipboardData) must not call
// clipboard functions. Where g_memLock is needed too, it is taken second.
struct Clipboard {
  std::mutex lock;
  bool open = false;
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  ZK_CLIPBOARD_RELEASED released = nullptr;
  void* releasedCtx = nullptr;
  std::map<UINT, ZK_CLIPBOARD_DELETER> deleters;
  std::map<std::pair<UINT, UINT>, ZK_CLIPBOARD_CONVERTER> converters;  // (from, to)
  // Holding the clipboard open belongs to this thread; the window may be null.
  std::thread::id openThread;
  std::vector<Entry> entries;  // in the order they were set
  std::vector<std::wstring> names;  // registered formats from 0xC000
  bool filled = false;  // emptied since opened: the desktop is offered the new contents at the close
  ZK_CLIPBOARD_RENDER render = nullptr;
  ZK_CLIPBOARD_LOST lost = nullptr;
  UINT rendering = 0;  // the format the owner is asked for now (delayed rendering)
  std::thread::id renderThread;
};

// Null when no desktop is attached; the clipboard then works within this process alone.
const ZkDesktopClipboard* g_desktop = nullptr;

Clipboard& Board() {
  static auto* c = new Clipboard();
  return *c;
}

bool HeldByCaller(const Clipboard& c) { return c.open && c.openThread == std::this_thread::get_id(); }

// The pointer goes into the entries vector: adding or erasing an entry, or letting go of the lock,
// can make it dangle, so look the entry up again afterwards.
Entry* FindEntry(Clipboard& c, UINT format) {
  for (Entry& e : c.entries)
    if (e.format == format) return &e;
  return nullptr;
}

// Formats whose data is a handle of the drawing layer, not global memory.
bool IsObjectFormat(UINT f) { return f == CF_BITMAP || f == CF_PALETTE || f == CF_ENHMETAFILE; }

void FreeData(Clipboard& c, UINT format, HANDLE h) {
  if (!h) return;  // delayed: nothing rendered yet
  if (!IsObjectFormat(format)) {
    GlobalFree(h);
    return;
  }
  auto it = c.deleters.find(format);
  // An object format without a deleter is left alone, since GlobalFree knows nothing of such
  // handles.
  if (it != c.deleters.end() && it->second) it->second(h);
}

void FreeAll(Clipboard& c) {
  for (Entry& e : c.entries) FreeData(c, e.format, e.mem);
  c.entries.clear();
}

// The present real format a missing one can be made from, with its converter.
Entry* ConvertSource(Clipboard& c, UINT format, ZK_CLIPBOARD_CONVERTER* pfn) {
  // The map is ordered by (from, to), so when several present formats could be converted, the one
  // with the lowest format number is chosen.
  for (auto& kv : c.converters) {
    if (kv.first.second != format || !kv.second) continue;
    Entry* e = FindEntry(c, kv.first.first);
    // Only real entries serve as a source, so conversions never chain and a made format is never
    // the base of another.
    if (e && !e->synthesized) {
      *pfn = kv.second;
      return e;
    }
  }
  return nullptr;
}

// Takes the pending release call, to be made once the clipboard lock is let go.
std::pair<ZK_CLIPBOARD_RELEASED, void*> TakeReleased(Clipboard& c) {
  // Cleared as it is taken, so each registered release call is made at most once.
  auto r = std::make_pair(c.released, c.releasedCtx);
  c.released = nullptr;
  c.releasedCtx = nullptr;
  return r;
}

bool IsText(UINT f) { return f == CF_TEXT || f == CF_UNICODETEXT; }
UINT OtherText(UINT f) { return f == CF_TEXT ? CF_UNICODETEXT : CF_TEXT; }

// A real (not synthesized) entry of the other text format, if any.
Entry* TextSource(Clipboard& c, UINT format) {
  if (!IsText(format)) return nullptr;
  // A made text does not count: otherwise each text format could seem to be the source of the
  // other.
  Entry* e = FindEntry(c, OtherText(format));
  return e && !e->synthesized ? e : nullptr;
}

HGLOBAL CopyToBlock(const void* p, size_t n) {
  // Asked for zeroed and with exactly n bytes, so GlobalSize gives n back; n of 0 gives a block of
  // size 0, not a failure.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n);
  if (!h) return nullptr;
  void* d = GlobalLock(h);
  if (d && n) std::memcpy(d, p, n);
  GlobalUnlock(h);
  return h;
}

// Converts the text held in src to the other text format, as Windows does.
HGLOBAL Convert(HGLOBAL src, UINT to) {
  // Reads up to the first NUL or the end of the block, so text without a terminator does not run
  // over. The result always gets one: CF_TEXT "Hi" in a 3-byte block gives n = 2 and a block of 3
  // wide characters; empty text gives a terminator alone.
  const SIZE_T size = GlobalSize(src);
  const void* p = GlobalLock(src);
  HGLOBAL out = nullptr;
  if (to == CF_UNICODETEXT) {
    const char* s = static_cast<const char*>(p);
    size_t n = 0;
    while (s && n < size && s[n]) n++;
    std::wstring w;
    if (n) {
      // The first call only measures, the second fills the string. Should measuring fail, len is
      // not positive and the result is empty text rather than null.
      const int len = MultiByteToWideChar(CP_ACP, 0, s, static_cast<int>(n), nullptr, 0);
      w.resize(static_cast<size_t>(len > 0 ? len : 0));
      if (len > 0) MultiByteToWideChar(CP_ACP, 0, s, static_cast<int>(n), &w[0], len);
    }
    out = CopyToBlock(w.c_str(), (w.size() + 1) * sizeof(wchar_t));
  } else {
    const wchar_t* s = static_cast<const wchar_t*>(p);
    size_t n = 0;
    while (s && n < size / sizeof(wchar_t) && s[n]) n++;
    std::string a;
    if (n) {
      const int len = WideCharToMultiByte(CP_ACP, 0, s, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
      a.resize(static_cast<size_t>(len > 0 ? len : 0));
      if (len > 0) WideCharToMultiByte(CP_ACP, 0, s, static_cast<int>(n), &a[0], len, nullptr, nullptr);
    }
    out = CopyToBlock(a.c_str(), a.size() + 1);
  }
  GlobalUnlock(src);
  return out;
}

std::wstring Lower(const std::wstring& s) {
  std::wstring r(s);
  for (wchar_t& c : r) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return r;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  auto* b = new Block();
  b->size = dwBytes;
  // GMEM_ZEROINIT acts on this allocation only and is not kept as a property of the block.
  b->flags = uFlags & ~static_cast<UINT>(GMEM_ZEROINIT);
  // A zero-size block still gets storage, so a lock gives a usable pointer.
  b->data = static_cast<unsigned char*>((uFlags & GMEM_ZEROINIT) ? std::calloc(dwBytes ? dwBytes : 1, 1)
                                                                  : std::malloc(dwBytes ? dwBytes : 1));
  if (!b->data) {
    delete b;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> l(g_memLock);
  Blocks().insert(b);
  return b;
}

LPVOID GlobalLock(HGLOBAL hMem) {
  std::lock_guard<std::mutex> l(g_memLock);
  Block* b = Find(hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Locks nest and are counted. The count does not keep the block alive: GlobalFree frees it
  // whatever the count.
  b->locks++;
  return b->data;
}

BOOL GlobalUnlock(HGLOBAL hMem) {
  std::lock_guard<std::mutex> l(g_memLock);
  Block* b = Find(hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (b->locks) b->locks--;
  // FALSE is answered both for a bad handle and when the last lock goes; a last error of 0 tells
  // the caller it was the latter. A count already at 0 stays there.
  SetLastError(0);
  return b->locks ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
  std::lock_guard<std::mutex> l(g_memLock);
  Block* b = Find(hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}

// Success answers null, failure the handle itself. Freeing null counts as success.
HGLOBAL GlobalFree(HGLOBAL hMem) {
  if (!hMem) return nullptr;
  std::lock_guard<std::mutex> l(g_memLock);
  Block* b = Find(hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return hMem;
  }
  Blocks().erase(b);
  std::free(b->data);
  delete b;
  return nullptr;
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  std::lock_guard<std::mutex> l(g_memLock);
  Block* b = Find(hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // With GMEM_MODIFY only the discardable flag changes; dwBytes is ignored.
  if (uFlags & GMEM_MODIFY) {
    b->flags = (b->flags & ~static_cast<UINT>(GMEM_DISCARDABLE)) | (uFlags & GMEM_DISCARDABLE);
    return hMem;
  }
  // The storage stays as large as it was and only the recorded size drops. A later growth starts
  // from that smaller size, so GMEM_ZEROINIT also clears bytes given up here: 10 shrunk to 4, then
  // grown to 8, clears bytes 4 to 7.
  if (dwBytes <= b->size) {  // shrinking never moves the bytes
    b->size = dwBytes;
    return hMem;
  }
  // Growth may move the bytes, which a lock holder would not expect.
  if (b->locks && !(uFlags & GMEM_MOVEABLE)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The result goes to a local first: when realloc fails the old bytes are still valid and the
  // block keeps them with its old size.
  auto* d = static_cast<unsigned char*>(std::realloc(b->data, dwBytes));
  if (!d) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (uFlags & GMEM_ZEROINIT) std::memset(d + b->size, 0, dwBytes - b->size);
  b->data = d;
  b->size = dwBytes;
  return hMem;
}

UINT GlobalFlags(HGLOBAL hMem) {
  std::lock_guard<std::mutex> l(g_memLock);
  Block* b = Find(hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0x8000;  // GMEM_INVALID_HANDLE
  }
  // The low eight bits carry the lock count, capped so that it cannot spill into the flag bits:
  // 300 locks read as 255.
  return (b->flags & GMEM_DISCARDABLE) | (b->flags & GMEM_DDESHARE) | std::min(b->locks, 0xFFu);
}

void ZkSetDesktopClipboard(const ZkDesktopClipboard* desktop) { g_desktop = desktop; }

void ZkSetClipboardRenderer(ZK_CLIPBOARD_RENDER pfn) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> l(c.lock);
  c.render = pfn;
}

void ZkSetClipboardLost(ZK_CLIPBOARD_LOST pfn) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> l(c.lock);
  c.lost = pfn;
}

namespace {
// What the previous owner is told once the clipboard lock is let go.
struct Letting {
  HWND owner = nullptr;
  ZK_CLIPBOARD_LOST lost = nullptr;
  std::pair<ZK_CLIPBOARD_RELEASED, void*> released{nullptr, nullptr};
  // Call it only after the clipboard lock is let go, since both callbacks are free to use the
  // clipboard again. The release call is made even when there was no owner window.
  void Tell() {
    if (owner && lost) lost(owner);
    if (released.first) released.first(released.second);
  }
};

// Collects the calls but leaves c.owner as it is; the caller sets the new owner, or null, under
// the same lock.
Letting LetGo(Clipboard& c) {
  Letting g;
  g.owner = c.owner;
  g.lost = c.lost;
  g.released = TakeReleased(c);
  return g;
}
}  // namespace

// Tells whether this owner still has promised formats without data. Formats waiting to be read
// from the desktop do not count, as the owner cannot render them.
BOOL ZkClipboardHasDelayed(HWND hOwner) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> l(c.lock);
  if (!hOwner || c.owner != hOwner) return FALSE;
  for (const Entry& e : c.entries)
    if (!e.mem && !e.desktop) return TRUE;
  return FALSE;
}

void ZkClipboardOwnerGone(HWND hOwner) {
  Clipboard& c = Board();
  bool dropped = false;
  {
    std::lock_guard<std::mutex> l(c.lock);
    if (!hOwner || c.owner != hOwner) return;
    c.owner = nullptr;
    // With the owner gone nobody can render its promised formats, so they are dropped; data
    // already set stays. Going backwards keeps the indexes still to be visited valid while
    // erasing.
    for (size_t i = c.entries.size(); i-- > 0;)
      if (!c.entries[i].mem) {
        c.entries.erase(c.entries.begin() + static_cast<long>(i));
        dropped = true;
      }
    dropped = dropped && !c.open;
  }
  // the desktop is offered only what is there now
  if (dropped && g_desktop) g_desktop->offer();
}

// Only ownership ends here: the entries stay until TakeFromDesktop replaces them. Clearing the
// owner also makes a second call do nothing.
void ZkClipboardTakenByDesktop() {
  Clipboard& c = Board();
  Letting g;
  {
    std::lock_guard<std::mutex> l(c.lock);
    if (!c.owner) return;
    g = LetGo(c);
    c.owner = nullptr;
  }
  g.Tell();
}

namespace {
// Another program's format is read from the desktop now; one it no longer
// gives (or that is refused) goes, so later asks answer at once.
Entry* ReadFromDesktop(Clipboard& c, std::unique_lock<std::mutex>& l, UINT format) {
  const ZkDesktopClipboard* desktop = g_desktop;
  std::vector<unsigned char> bytes;
  // The desktop is asked without the lock, so the entries may have changed by the time it is taken
  // again. The entry is therefore looked up anew, and bytes that come after it was filled or
  // removed are freed.
  l.unlock();
  const bool read = desktop && desktop->read(format, &bytes);
  HGLOBAL h = read ? CopyToBlock(bytes.data(), bytes.size()) : nullptr;
  l.lock();
  Entry* e = FindEntry(c, format);
  if (e && e->desktop && !e->mem && h) {
    e->mem = h;
    return e;
  }
  if (h) GlobalFree(h);
  if (e && e->desktop && !e->mem) {
    c.entries.erase(c.entries.begin() + (e - c.entries.data()));
    return nullptr;
  }
  return e;
}

// A format set without data is asked of the owner now (its WM_RENDERFORMAT
// sets it); the entry afterwards, or NULL when it has gone.
Entry* Rendered(Clipboard& c, std::unique_lock<std::mutex>& l, UINT format) {
  Entry* e = FindEntry(c, format);
  if (e && !e->mem && e->desktop) return ReadFromDesktop(c, l, format);
  // An entry may come back still without data: when there is no renderer or owner, or when another
  // format is being rendered, since only one request runs at a time. Callers have to check mem.
  if (!e || e->mem || !c.render || !c.owner || c.rendering) return e;
  c.rendering = format;
  // Lets SetClipboardData accept this format from this thread while the renderer runs, even though
  // the clipboard may not be open by it.
  c.renderThread = std::this_thread::get_id();
  ZK_CLIPBOARD_RENDER render = c.render;
  HWND owner = c.owner;
  l.unlock();
  render(owner, format);
  l.lock();
  c.rendering = 0;
  return FindEntry(c, format);
}
}  // namespace

// What another program put on the desktop's clipboard replaces ours.
static void TakeFromDesktop() {
  Clipboard& c = Board();
  {
    // Contents are never replaced while somebody has the clipboard open. It is checked again after
    // the fetch, which runs without the lock and so leaves time for another thread to open it.
    std::lock_guard<std::mutex> l(c.lock);
    if (!g_desktop || c.open) return;
  }
  std::vector<UINT> got;
  if (!g_desktop->fetch(&got)) return;
  Letting g;
  {
    std::lock_guard<std::mutex> l(c.lock);
    if (c.open) return;
    // Replaces everything at once: the old data is freed, nobody in this process is the owner, and
    // each format is entered without data, to be read when first asked for. Zero and repeated
    // formats are skipped. c.filled is not set, so the desktop is not offered its own contents
    // back.
    g = LetGo(c);
    FreeAll(c);
    c.owner = nullptr;
    for (UINT f : got)
      if (f && !FindEntry(c, f)) c.entries.push_back(Entry{f, nullptr, false, true});
  }
  g.Tell();
}

BOOL OpenClipboard(HWND hWndNewOwner) {
  TakeFromDesktop();
  Clipboard& c = Board();
  std::lock_guard<std::mutex> l(c.lock);
  // The same thread may open again with the same window. Opens are not counted, so a single
  // CloseClipboard ends them all.
  if (c.open && (c.openThread != std::this_thread::get_id() || c.openWindow != hWndNewOwner)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.open = true;
  c.openWindow = hWndNewOwner;
  c.openThread = std::this_thread::get_id();
  return TRUE;
}

BOOL CloseClipboard() {
  Clipboard& c = Board();
  bool filled;
  {
    std::lock_guard<std::mutex> l(c.lock);
    if (!HeldByCaller(c)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    c.open = false;
    c.openWindow = nullptr;
    filled = c.filled;
    c.filled = false;
  }
  // Offered after the lock is let go, and only if EmptyClipboard ran while it was open; adding a
  // format without emptying first makes no offer.
  if (filled && g_desktop) g_desktop->offer();
  return TRUE;
}

BOOL EmptyClipboard() {
  Clipboard& c = Board();
  Letting g;
  {
    std::lock_guard<std::mutex> l(c.lock);
    if (!HeldByCaller(c)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    g = LetGo(c);
    FreeAll(c);
    // The window given to OpenClipboard becomes the owner. With a null window there is no owner,
    // and Rendered then has nobody to ask for formats set without data.
    c.owner = c.openWindow;
    c.filled = true;
  }
  // The previous owner hears it and lets go of what it kept for the clipboard.
  g.Tell();
  return TRUE;
}

HWND GetClipboardOwner() {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> l(c.lock);
  return c.owner;
}

HWND GetOpenClipboardWindow() {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> l(c.lock);
  return c.open ? c.openWindow : nullptr;
}

void ZkSetClipboardDeleter(UINT format, ZK_CLIPBOARD_DELETER pfn) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> l(c.lock);
  c.deleters[format] = pfn;
}

BOOL ZkDeleteClipboardObject(UINT format, HANDLE hObject) {
  // The deleter is looked up under the lock but called without it, unlike in FreeData.
  ZK_CLIPBOARD_DELETER pfn = nullptr;
  {
    Clipboard& c = Board();
    std::lock_guard<std::mutex> l(c.lock);
    auto it = c.deleters.find(format);
    if (it != c.deleters.end()) pfn = it->second;
  }
  return pfn && hObject ? pfn(hObject) : FALSE;
}

void ZkSetClipboardConverter(UINT from, UINT to, ZK_CLIPBOARD_CONVERTER pfn) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> l(c.lock);
  c.converters[std::make_pair(from, to)] = pfn;
}

void ZkSetClipboardReleased(ZK_CLIPBOARD_RELEASED pfn, void* ctx) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> l(c.lock);
  // Replaces a pending call without making it. Set it after EmptyClipboard: that takes whatever is
  // pending, so a call registered earlier would be made by the caller's own emptying.
  c.released = pfn;
  c.releasedCtx = ctx;
}

// On success the clipboard owns hMem and frees it when it is replaced or emptied, so the caller
// must not free it. On failure null is answered and the handle is still the caller's.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> l(c.lock);
  // the owner asked to render a format sets it without opening the clipboard
  const bool rendering = c.rendering == uFormat && uFormat && c.renderThread == std::this_thread::get_id();
  if (!HeldByCaller(c) && !rendering) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  // no data: the owner renders it when it is asked for (delayed rendering)
  if (uFormat == 0 || (!hMem && rendering)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (hMem && !IsObjectFormat(uFormat)) {
    // Refuses a handle that is no live block, which GlobalFree or Convert would fail on later.
    // Object handles cannot be checked here.
    std::lock_guard<std::mutex> m(g_memLock);
    if (!Find(hMem)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  }
  if (Entry* e = FindEntry(c, uFormat)) {
    // Setting the same handle again must not free it, as it is about to be stored once more.
    if (e->mem != hMem) FreeData(c, e->format, e->mem);
    e->mem = hMem;
    // Marked real before the clean-up below, which would otherwise remove the entry just set if it
    // had been a made one.
    e->synthesized = false;
    e->desktop = false;
  } else {
    c.entries.push_back(Entry{uFormat, hMem, false});
  }
  // Anything made earlier from other formats is made again from what is there now.
  for (size_t i = c.entries.size(); i-- > 0;) {
    // Made text is passed over here: it comes only from the other text format, so setting an
    // unrelated format does not outdate it.
    if (c.entries[i].synthesized && !IsText(c.entries[i].format)) {
      FreeData(c, c.entries[i].format, c.entries[i].mem);
      c.entries.erase(c.entries.begin() + static_cast<long>(i));
    }
  }
  // A text set now replaces any text made earlier from the other format.
  if (IsText(uFormat)) {
    for (size_t i = 0; i < c.entries.size(); i++) {
      if (c.entries[i].format == OtherText(uFormat) && c.entries[i].synthesized) {
        GlobalFree(c.entries[i].mem);
        c.entries.erase(c.entries.begin() + static_cast<long>(i));
        break;
      }
    }
  }
  SetLastError(0);
  return hMem;
}

HANDLE GetClipboardData(UINT uFormat) {
  Clipboard& c = Board();
  std::unique_lock<std::mutex> l(c.lock);
  if (!HeldByCaller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  // The handle answered stays the clipboard's: the caller reads or copies it but does not free it.
  if (FindEntry(c, uFormat)) {
    Entry* e = Rendered(c, l, uFormat);
    SetLastError(0);
    return e ? e->mem : nullptr;
  }
  if (Entry* src = TextSource(c, uFormat)) {
    // Rendering can let go of the lock, so src is taken from its result, and the format is looked
    // up again before the made text is stored. Once stored as synthesized, later calls answer the
    // same handle without converting again.
    src = Rendered(c, l, src->format);
    HGLOBAL h = src && src->mem ? Convert(src->mem, uFormat) : nullptr;
    if (h && !FindEntry(c, uFormat)) c.entries.push_back(Entry{uFormat, h, true});
    return h;
  }
  ZK_CLIPBOARD_CONVERTER pfn = nullptr;
  if (Entry* src = ConvertSource(c, uFormat, &pfn)) {
    src = Rendered(c, l, src->format);
    HANDLE h = src && src->mem && ConvertSource(c, uFormat, &pfn) ? pfn(src->mem) : nullptr;
    if (h) c.entries.push_back(Entry{uFormat, h, true});
    return h;
  }
  SetLastError(0);
  return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  TakeFromDesktop();
  Clipboard& c = Board();
  std::lock_guard<std::mutex> l(c.lock);
  ZK_CLIPBOARD_CONVERTER pfn = nullptr;
  // Neither renders nor converts, so TRUE means the format is promised: GetClipboardData can still
  // answer null if the owner or the desktop does not deliver. The clipboard need not be open.
  return (FindEntry(c, format) || TextSource(c, format) || ConvertSource(c, format, &pfn)) ? TRUE : FALSE;
}

namespace {
// Real formats in the order set, then the text format Windows would make.
std::vector<UINT> Formats(Clipboard& c) {
  std::vector<UINT> out;
  for (const Entry& e : c.entries)
    if (!e.synthesized) out.push_back(e.format);
  for (UINT f : {static_cast<UINT>(CF_TEXT), static_cast<UINT>(CF_UNICODETEXT)}) {
    bool have = false;
    for (UINT g : out) have = have || g == f;
    if (!have && TextSource(c, f)) out.push_back(f);
  }
  for (auto& kv : c.converters) {
    const UINT f = kv.first.second;
    ZK_CLIPBOARD_CONVERTER pfn = nullptr;
    if (std::find(out.begin(), out.end(), f) == out.end() && ConvertSource(c, f, &pfn)) out.push_back(f);
  }
  return out;
}
}  // namespace

int CountClipboardFormats() {
  TakeFromDesktop();
  Clipboard& c = Board();
  std::lock_guard<std::mutex> l(c.lock);
  return static_cast<int>(Formats(c).size());
}

UINT EnumClipboardFormats(UINT format) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> l(c.lock);
  if (!HeldByCaller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  SetLastError(0);
  const std::vector<UINT> all = Formats(c);
  // Start with 0, then pass each answer back in. The list is built anew each time, and the last
  // format, like one not in the list, answers 0 with last error 0.
  if (format == 0) return all.empty() ? 0 : all[0];
  for (size_t i = 0; i + 1 < all.size(); i++)
    if (all[i] == format) return all[i + 1];
  return 0;
}

UINT RegisterClipboardFormatW(LPCWSTR lpszFormat) {
  if (!lpszFormat || !*lpszFormat) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Clipboard& c = Board();
  std::lock_guard<std::mutex> l(c.lock);
  const std::wstring key = Lower(lpszFormat);
  // Names compare without case, so registering one again in other letters gives the same number.
  // Names are only ever appended, which keeps each number valid: the first is 0xC000, the second
  // 0xC001.
  for (size_t i = 0; i < c.names.size(); i++)
    if (Lower(c.names[i]) == key) return static_cast<UINT>(0xC000 + i);
  // 0x4000 names fill 0xC000 to 0xFFFF, the last number that fits in 16 bits.
  if (c.names.size() >= 0x4000) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  c.names.emplace_back(lpszFormat);
  return static_cast<UINT>(0xC000 + c.names.size() - 1);
}

int GetClipboardFormatNameW(UINT format, LPWSTR lpszFormatName, int cchMaxCount) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> l(c.lock);
  if (format < 0xC000 || format - 0xC000 >= c.names.size() || !lpszFormatName || cchMaxCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::wstring& n = c.names[format - 0xC000];
  // One place is kept for the terminator and a longer name is cut: "HTML Format" with cchMaxCount
  // 5 gives "HTML" and answers 4.
  const size_t len = std::min(n.size(), static_cast<size_t>(cchMaxCount - 1));
  std::memcpy(lpszFormatName, n.c_str(), len * sizeof(wchar_t));
  lpszFormatName[len] = 0;
  return static_cast<int>(len);
}
