// The drawing library's list of drawings.
#include "ViewAcBmp.h"

#include <commctrl.h>
#include <ctllayout.h>
#include <wndscale.h>
#include <zkwin.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "AcOpr.h"
#include "FrameAcLib.h"
#include "LibFiles.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "VellitorEntry.h"
#include "ViewAcDwg.h"
#include "acdocman.h"
#include "dbmain.h"

namespace view_ac_bmp {

const wchar_t kExt[] = L".dwg";

int LastSeparator(const CString& path) { return std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/')); }

CFrameAcLib* FrameOf(CWnd* view) { return DYNAMIC_DOWNCAST(CFrameAcLib, view->GetParentFrame()); }

// Previews read from the files, by path, with the file's state and size they
// were read at (no picture: the file has none). The window's thread only.
struct KeptThumbnail {
  CLibFileStamp stamp;
  ULONGLONG nSize;
  HBITMAP bitmap;
  size_t bytes;  // its pixels
};
std::unordered_map<std::wstring, KeptThumbnail>& KeptThumbnails() {
  static auto* kept = new std::unordered_map<std::wstring, KeptThumbnail>;
  return *kept;
}
size_t g_keptBytes = 0;
// A library of more drawings than this, or of more bytes of pictures than
// s_nKeptThumbnailBytes, starts the store afresh.
constexpr size_t kMaxKept = 4096;

size_t PixelBytes(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return 0;
  return (size_t)std::max<LONG>(bm.bmWidthBytes, 0) * (size_t)std::max<LONG>(bm.bmHeight, 0);
}

// The kept preview of a listed drawing when the file has not changed since.
bool KeptThumbnailOf(const CLibFile& f, HBITMAP& bitmap) {
  auto& kept = KeptThumbnails();
  auto it = kept.find(std::wstring(f.strPath.GetString()));
  if (it == kept.end() || it->second.stamp != f.stamp || it->second.nSize != f.nSize) return false;
  bitmap = it->second.bitmap;
  return true;
}

// Keeps a preview read from a file (the store owns the bitmap from now on).
void KeepThumbnail(const std::wstring& path, const CLibFileStamp& stamp, ULONGLONG nSize, HBITMAP bitmap) {
  auto& kept = KeptThumbnails();
  auto it = kept.find(path);
  if (it != kept.end()) {
    if (it->second.bitmap) DeleteObject(it->second.bitmap);
    g_keptBytes -= std::min(g_keptBytes, it->second.bytes);
    kept.erase(it);
  }
  const size_t bytes = PixelBytes(bitmap);
  if (kept.size() >= kMaxKept || g_keptBytes + bytes > CViewAcBmp::s_nKeptThumbnailBytes)
    CViewAcBmp::ForgetThumbnails();
  kept[path] = KeptThumbnail{stamp, nSize, bitmap, bytes};
  g_keptBytes += bytes;
}

// Tells a list that thumbnails were read; it takes them from the reader.
const UINT kThumbnailsRead = RegisterWindowMessageW(L"ZkLibraryThumbnailsRead");

// Reads drawings' stored previews on threads of its own. The threads touch
// no window-layer object: they read bytes, keep them for the list that
// asked, and post that list a message without payload; the list's own
// thread takes the bytes and makes the pictures. A list asking again, or
// going, drops what it asked before, read or not.
class ThumbnailReader {
 public:
  struct Job {
    unsigned long long owner, epoch;
    int item;
    std::wstring path;
    CLibFileStamp stamp;
    ULONGLONG nSize;
  };
  struct Done {
    Job job;
    bool found;
    std::vector<unsigned char> dib;
  };

  static ThumbnailReader& Get() {
    static auto* reader = new ThumbnailReader;
    return *reader;
  }

  unsigned long long NewOwner() {
    std::lock_guard<std::mutex> g(m_lock);
    return ++m_nLastOwner;
  }

  // The owner's new wishes replace its old ones; the newest are read first.
  // False when no reading thread runs (none could be started): the owner
  // reads them itself.
  bool Ask(unsigned long long owner, unsigned long long epoch, HWND wnd, std::vector<Job>& jobs, size_t mostHeld) {
    std::lock_guard<std::mutex> g(m_lock);
    DropLocked(owner);
    m_mostHeld = mostHeld;
    if (jobs.empty()) return true;
    Owner& o = m_owners[owner];
    o.epoch = epoch;
    o.wnd = wnd;
    o.waiting = (int)jobs.size();
    m_jobs.insert(m_jobs.begin(), jobs.begin(), jobs.end());
    const size_t threads = std::min<size_t>(2, std::max(1u, std::thread::hardware_concurrency()));
    try {
      while (m_threads.size() < threads) m_threads.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // the process may have no thread to spare; the ones running go on
    }
    m_work.notify_all();
    return !m_threads.empty();
  }

  // Forgets the owner: its waiting jobs and what was read for it.
  void Drop(unsigned long long owner) {
    std::lock_guard<std::mutex> g(m_lock);
    DropLocked(owner);
  }

  std::vector<Done> Take(unsigned long long owner) {
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<Done> out;
    auto it = m_owners.find(owner);
    if (it == m_owners.end()) return out;
    out.swap(it->second.done);
    it->second.told = false;
    it->second.waiting -= (int)out.size();
    if (ReleaseLocked(out)) m_work.notify_all();
    return out;
  }

  // Jobs of the owner not yet taken back: waiting, being read or read.
  int Pending(unsigned long long owner) {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_owners.find(owner);
    return it == m_owners.end() ? 0 : it->second.waiting;
  }

  // Waits until something was read for the owner or nothing more will be.
  void WaitForOwner(unsigned long long owner, std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> g(m_lock);
    m_done.wait_until(g, until, [&] {
      auto it = m_owners.find(owner);
      return it == m_owners.end() || !it->second.done.empty() || it->second.waiting == 0;
    });
  }

  // Reads one of the owner's waiting jobs on the calling thread (a window
  // that waits for its thumbnails anyway); false when none waits.
  bool ReadOneHere(unsigned long long owner) {
    std::unique_lock<std::mutex> g(m_lock);
    auto j = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const Job& x) { return x.owner == owner; });
    if (j == m_jobs.end()) return false;
    Done d;
    d.job = *j;
    m_jobs.erase(j);
    g.unlock();
    d.found = zkGetPreviewDibFromDwg(d.job.path.c_str(), d.dib);
    g.lock();
    DeliverLocked(std::move(d), false);
    return true;
  }

  // Ends the threads once the file each is reading is read.
  void Stop() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_stop = true;
      m_jobs.clear();
      m_owners.clear();
      m_held = 0;
      threads.swap(m_threads);
    }
    m_work.notify_all();
    for (std::thread& t : threads) t.join();
    std::lock_guard<std::mutex> g(m_lock);
    m_stop = false;
  }

 private:
  struct Owner {
    unsigned long long epoch = 0;
    HWND wnd = NULL;
    int waiting = 0;     // asked and not yet taken back
    bool told = false;   // a message is on its way
    std::vector<Done> done;
  };

  void DropLocked(unsigned long long owner) {
    auto it = m_owners.find(owner);
    if (it != m_owners.end()) {
      if (ReleaseLocked(it->second.done)) m_work.notify_all();
      m_owners.erase(it);
    }
    m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(), [&](const Job& j) { return j.owner == owner; }),
                 m_jobs.end());
    m_done.notify_all();
  }

  // The bytes of previews no longer held here; true when there were any.
  bool ReleaseLocked(const std::vector<Done>& done) {
    size_t bytes = 0;
    for (const Done& d : done) bytes += d.dib.size();
    m_held -= std::min(bytes, m_held);
    return bytes > 0;
  }

  void Work() {
    // the window's thread comes first on a busy processor; it reads beside
    // these when it waits for them
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    std::unique_lock<std::mutex> g(m_lock);
    for (;;) {
      // a window that takes nothing for a while does not make them read
      // the whole folder into memory: they wait for it beyond the bound
      m_work.wait(g, [this] { return m_stop || (!m_jobs.empty() && m_held < m_mostHeld); });
      if (m_stop) return;
      Done d;
      d.job = m_jobs.front();
      m_jobs.pop_front();
      g.unlock();
      d.found = zkGetPreviewDibFromDwg(d.job.path.c_str(), d.dib);
      g.lock();
      DeliverLocked(std::move(d), true);
    }
  }

  // A list that asked again or went meanwhile wants none of it.
  void DeliverLocked(Done&& d, bool tell) {
    auto it = m_owners.find(d.job.owner);
    if (it == m_owners.end() || it->second.epoch != d.job.epoch) return;
    Owner& o = it->second;
    m_held += d.dib.size();
    o.done.push_back(std::move(d));
    if (tell && !o.told) {
      o.told = true;
      PostMessageW(o.wnd, kThumbnailsRead, 0, 0);
    }
    m_done.notify_all();
  }

  std::mutex m_lock;
  std::condition_variable m_work, m_done;
  std::deque<Job> m_jobs;  // newest first
  std::unordered_map<unsigned long long, Owner> m_owners;
  std::vector<std::thread> m_threads;
  unsigned long long m_nLastOwner = 0;
  bool m_stop = false;
  size_t m_held = 0;      // bytes of previews read and not yet taken
  size_t m_mostHeld = 1;  // the readers wait beyond this
};

// The threads end with the module, not after it.
struct EndReadingWithTheModule {
  ~EndReadingWithTheModule() { ThumbnailReader::Get().Stop(); }
} g_endReading;

}  // namespace view_ac_bmp

using namespace view_ac_bmp;

IMPLEMENT_DYNCREATE(CViewAcBmp, CListView)

CString CViewAcBmp::s_sSelName;
CString CViewAcBmp::s_sSelPath;
int CViewAcBmp::s_nPreviewsRead = 0;
int CViewAcBmp::s_nRefreshes = 0;
DWORD CViewAcBmp::s_nThumbnailWait = 100;
size_t CViewAcBmp::s_nThumbnailBytes = 32u * 1024 * 1024;
size_t CViewAcBmp::s_nKeptThumbnailBytes = 64u * 1024 * 1024;

BEGIN_MESSAGE_MAP(CViewAcBmp, CListView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_REGISTERED_MESSAGE(kThumbnailsRead, &CViewAcBmp::OnThumbnailsRead)
  ON_WM_SIZE()
  ON_WM_CONTEXTMENU()
  ON_NOTIFY_REFLECT(NM_DBLCLK, &CViewAcBmp::OnDblClk)
  ON_NOTIFY_REFLECT(LVN_ENDLABELEDITW, &CViewAcBmp::OnEndLabelEdit)
  ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, &CViewAcBmp::OnItemChanged)
  ON_COMMAND(CViewAcBmp::ID_OPEN, &CViewAcBmp::OnOpen)
  ON_COMMAND(CViewAcBmp::ID_RENAME, &CViewAcBmp::OnRename)
  ON_COMMAND(CViewAcBmp::ID_DELETE, &CViewAcBmp::OnDelete)
  ON_COMMAND(CViewAcBmp::ID_INSERT, &CViewAcBmp::OnInsert)
  ON_COMMAND(CViewAcBmp::ID_REPLACE, &CViewAcBmp::OnReplace)
  ON_COMMAND(CViewAcBmp::ID_CUT, &CViewAcBmp::OnCut)
  ON_COMMAND(CViewAcBmp::ID_COPY, &CViewAcBmp::OnCopy)
  ON_COMMAND(CViewAcBmp::ID_PASTE, &CViewAcBmp::OnPaste)
  ON_COMMAND(CViewAcBmp::ID_SELECT_ALL, &CViewAcBmp::OnSelectAll)
  ON_COMMAND(CViewAcBmp::ID_INVERT, &CViewAcBmp::OnInvert)
END_MESSAGE_MAP()

CViewAcBmp::CViewAcBmp()
    : m_nThumbCx(170),
      m_nThumbCy(120),
      m_bThumbnail(TRUE),
      m_nNotify(1),
      m_nThumbOwner(ThumbnailReader::Get().NewOwner()),
      m_nThumbEpoch(0) {}

CViewAcBmp::~CViewAcBmp() {
  ThumbnailReader::Get().Drop(m_nThumbOwner);
  m_ImageList.DeleteImageList();
}

void CViewAcBmp::OnDestroy() {
  // nothing read for this window is wanted any more
  ThumbnailReader::Get().Drop(m_nThumbOwner);
  m_nThumbEpoch++;
  CListView::OnDestroy();
}

void CViewAcBmp::OnDraw(CDC*) {}

BOOL CViewAcBmp::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style |= WS_BORDER;
  return CListView::PreCreateWindow(cs);
}

int CViewAcBmp::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CListView::OnCreate(lpCreateStruct) == -1) return -1;
  ModifyStyle(0, LVS_SHOWSELALWAYS | LVS_EDITLABELS);
  return 0;
}

void CViewAcBmp::OnSize(UINT nType, int cx, int cy) {
  CListView::OnSize(nType, cx, cy);
  GetListCtrl().Arrange(LVA_ALIGNTOP);
}

CString CViewAcBmp::GetCurFolder() {
  if (CFrameAcLib* frame = FrameOf(this)) {
    const CString folder = frame->GetCurFolder();
    if (!folder.IsEmpty()) return folder;
  }
  return m_sFolder;
}

int CViewAcBmp::AddNoPreview() {
  HINSTANCE saved = AfxGetResourceHandle();
  AfxSetResourceHandle(VellitorInstance());
  CBitmap bmp;
  const BOOL loaded = bmp.LoadBitmap(IDB_NO_PREVIEW);
  AfxSetResourceHandle(saved);
  const int before = m_ImageList.GetImageCount();
  if (loaded) ImageList_AddMasked(m_ImageList.GetSafeHandle(), (HBITMAP)bmp.GetSafeHandle(), 0);
  // the item keeps its index whatever the list made of the picture
  int count = m_ImageList.GetImageCount();
  while (count > before + 1) m_ImageList.Remove(--count);
  if (count == before) m_ImageList.SetImageCount(before + 1);
  return before;
}

int CViewAcBmp::AddThumbnail(HBITMAP bitmap) {
  const int before = m_ImageList.GetImageCount();
  if (!bitmap) return AddNoPreview();
  ImageList_AddMasked(m_ImageList.GetSafeHandle(), bitmap, 0);
  int count = m_ImageList.GetImageCount();
  if (count == before) return AddNoPreview();
  // a picture wider than the list's images came in several pieces: the first stays
  while (count > before + 1) m_ImageList.Remove(--count);
  return before;
}

void CViewAcBmp::Refresh(const CString& path) {
  s_nRefreshes++;
  CListCtrl& list = GetListCtrl();
  CString folder = path;
  if (!CStringOpr::IsDirPath(folder)) folder = folder.Left(std::max(LastSeparator(folder), 0));
  m_sFolder = folder;
  // what the refresh before asked for lands nowhere
  const unsigned long long epoch = ++m_nThumbEpoch;
  const DWORD style = GetStyle() & LVS_TYPEMASK;
  m_ImageList.DeleteImageList();
  int icon = -1;
  if (m_bThumbnail) {
    m_ImageList.Create(m_nThumbCx, m_nThumbCy, ILC_COLOR8, 0, 8);
  } else {
    const int size = ZkScreenFromLogical(style == LVS_ICON ? 32 : 16);  // as the text, at the screen's scale
    m_ImageList.Create(size, size, ILC_COLOR32 | ILC_MASK, 1, 1);
    icon = m_ImageList.Add(STDGlobeInfo()->GetCompanyIcon(-1));
  }
  list.DeleteAllItems();
  list.SetImageList(&m_ImageList, m_bThumbnail || style == LVS_ICON ? LVSIL_NORMAL : LVSIL_SMALL);
  CArray<CLibFile> files;
  CLibFiles::List(folder, kExt, files);
  CString wanted = path;
  wanted.MakeUpper();
  int chosen = -1, sheet = -1;
  std::vector<ThumbnailReader::Job> jobs;
  list.SetRedraw(FALSE);
  for (int i = 0; i < (int)files.GetSize(); i++) {
    const CLibFile& f = files[i];
    int image = icon;
    if (m_bThumbnail) {
      HBITMAP bmp = NULL;
      const bool kept = KeptThumbnailOf(f, bmp);
      if (kept && bmp) {
        image = AddThumbnail(bmp);
      } else {
        // the no-preview picture, shared, until the file's own is read
        image = sheet < 0 ? (sheet = AddNoPreview()) : ZkImageListAddShared(m_ImageList.GetSafeHandle(), sheet);
        if (!kept) jobs.push_back({m_nThumbOwner, epoch, image, std::wstring(f.strPath.GetString()), f.stamp, f.nSize});
      }
    }
    const int item = CLibFiles::InsertItem(list, i, f, image, style == LVS_REPORT);
    CString full = f.strPath;
    full.MakeUpper();
    if (full == wanted) chosen = item;
  }
  list.SetRedraw(TRUE);
  if (chosen >= 0) list.SetItemState(chosen, LVIS_SELECTED, LVIS_SELECTED);
  list.Invalidate();
  const bool readers = ThumbnailReader::Get().Ask(m_nThumbOwner, epoch, GetSafeHwnd(), jobs, s_nThumbnailBytes);
  // a small folder is listed whole; a large one or a slow disk does not hold
  // the window, unless no reading thread could be had: then it reads them all
  if (!jobs.empty() && !readers) WaitForThumbnails(INFINITE);
  else if (!jobs.empty() && s_nThumbnailWait > 0) WaitForThumbnails(s_nThumbnailWait);
}

// The previews read for the last refresh: kept, and put in place of their
// items' no-preview pictures.
void CViewAcBmp::TakeThumbnails() {
  std::vector<ThumbnailReader::Done> done = ThumbnailReader::Get().Take(m_nThumbOwner);
  if (done.empty()) return;
  CListCtrl& list = GetListCtrl();
  for (ThumbnailReader::Done& d : done) {
    if (d.job.epoch != m_nThumbEpoch) continue;
    s_nPreviewsRead++;
    HBITMAP bmp = d.found ? ZkBitmapFromPackedDib(d.dib.data(), d.dib.size()) : NULL;
    KeepThumbnail(d.job.path, d.job.stamp, d.job.nSize, bmp);
    const int image = d.job.item;
    if (!bmp || !m_ImageList.GetSafeHandle() || image >= m_ImageList.GetImageCount()) continue;
    // the picture goes through a list of one so that the one-image rule holds
    HIMAGELIST one = ImageList_Create(m_nThumbCx, m_nThumbCy, ILC_COLOR8, 1, 1);
    if (ImageList_AddMasked(one, bmp, 0) >= 0) ImageList_Copy(m_ImageList.GetSafeHandle(), image, one, 0, 0);
    ImageList_Destroy(one);
    if (GetSafeHwnd() && image < list.GetItemCount()) list.RedrawItems(image, image);
  }
}

LRESULT CViewAcBmp::OnThumbnailsRead(WPARAM, LPARAM) {
  TakeThumbnails();
  return 0;
}

BOOL CViewAcBmp::WaitForThumbnails(DWORD msTimeout) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(msTimeout);
  ThumbnailReader& reader = ThumbnailReader::Get();
  for (;;) {
    TakeThumbnails();
    if (reader.Pending(m_nThumbOwner) == 0) return TRUE;
    if (std::chrono::steady_clock::now() >= until) return FALSE;
    // waiting anyway: read beside the threads rather than idle
    if (!reader.ReadOneHere(m_nThumbOwner)) reader.WaitForOwner(m_nThumbOwner, until);
  }
}

int CViewAcBmp::GetPendingThumbnails() { return ThumbnailReader::Get().Pending(m_nThumbOwner); }

void CViewAcBmp::ForgetThumbnails() {
  for (auto& kv : KeptThumbnails())
    if (kv.second.bitmap) DeleteObject(kv.second.bitmap);
  KeptThumbnails().clear();
  g_keptBytes = 0;
}

void CViewAcBmp::EndThumbnailReading() {
  ThumbnailReader::Get().Stop();
  ForgetThumbnails();
}

BOOL CViewAcBmp::GetChosenDrawings(CStringArray& paths) {
  paths.RemoveAll();
  if (!GetSafeHwnd()) return FALSE;
  CListCtrl& list = GetListCtrl();
  const CString folder = GetCurFolder();
  for (int i = list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list.GetNextItem(i, LVNI_SELECTED))
    paths.Add(CLibFiles::Join(folder, list.GetItemText(i, 0)));
  return paths.GetSize() > 0;
}

void CViewAcBmp::OnItemChanged(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  if (m_nNotify == 0) {
    m_nNotify = 1;
    return;
  }
  CListCtrl& list = GetListCtrl();
  if (list.GetSelectedCount() >= 2) return;
  const int i = list.GetNextItem(-1, LVNI_SELECTED);
  s_sSelName = i >= 0 ? list.GetItemText(i, 0) : CString();
  s_sSelPath = CLibFiles::Join(GetCurFolder(), s_sSelName);
  CFrameAcLib* frame = FrameOf(this);
  if (!frame || !frame->m_pViewDwg || frame->m_pViewDwg->m_sPath == s_sSelPath) return;
  frame->ShowPreview(s_sSelPath, TRUE);
  SetActiveWindow();
  SetFocus();
}

void CViewAcBmp::OnOpen() {
  CStringArray paths;
  if (!GetChosenDrawings(paths)) return;
  if (paths.GetSize() > 1 && AfxMessageBox(L"确定要打开多张图纸吗？", MB_YESNO) != IDYES) return;
  for (INT_PTR i = 0; i < paths.GetSize(); i++) CAcOpr::OpenDwg(paths[i]);
  if (CFrameWnd* frame = GetParentFrame()) frame->ShowWindow(SW_MINIMIZE);
}

void CViewAcBmp::OnRename() {
  const int i = GetListCtrl().GetNextItem(-1, LVNI_SELECTED);
  if (i >= 0) GetListCtrl().EditLabel(i);
}

void CViewAcBmp::RefreshTree() {
  if (CFrameAcLib* frame = FrameOf(this)) {
    if (frame->GetViewLeft()) {
      frame->RefreshCurView();
      return;
    }
  }
  Refresh(m_sFolder);
}

void CViewAcBmp::OnDelete() {
  const int i = GetListCtrl().GetNextItem(-1, LVNI_SELECTED);
  if (i < 0) return;
  // the tree's question, asked here too
  if (!CLibFiles::DeleteAsked(CLibFiles::Join(GetCurFolder(), GetListCtrl().GetItemText(i, 0)), this)) return;
  RefreshTree();
}

void CViewAcBmp::OnInsert() { CAcOpr::ExecuteCommand(L"RD_LIB_INS"); }

void CViewAcBmp::OnReplace() { CAcOpr::ExecuteCommand(L"RD_LIB_REP"); }

void CViewAcBmp::OnDblClk(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const NMITEMACTIVATE* hit = reinterpret_cast<const NMITEMACTIVATE*>(pNMHDR);
  if (hit->iItem >= 0) OnInsert();
}

void CViewAcBmp::CutOrCopy(int copy) {
  CStringArray paths;
  if (GetChosenDrawings(paths)) CStringOpr::CutOrCopyFiles(paths, copy);
}

void CViewAcBmp::OnCut() { CutOrCopy(0); }

void CViewAcBmp::OnCopy() { CutOrCopy(1); }

void CViewAcBmp::OnPaste() {
  CStringArray files;
  int copy = 1;
  if (!CStringOpr::CheckClipboard(GetSafeHwnd(), files, copy) || files.GetSize() == 0) return;
  const CString folder = GetCurFolder();
  if (folder.IsEmpty()) return;
  for (INT_PTR i = 0; i < files.GetSize(); i++) {
    if (!CStringOpr::IsFile(files[i], kExt)) continue;
    // a file pasted onto itself stays; an existing drawing is replaced after Yes
    CLibFiles::Paste(files[i], CLibFiles::Join(folder, CLibFiles::NameOf(files[i])), copy == 0, this);
  }
  RefreshTree();
}

void CViewAcBmp::OnSelectAll() {
  CListCtrl& list = GetListCtrl();
  for (int i = 0; i < list.GetItemCount(); i++) list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
}

void CViewAcBmp::OnInvert() {
  CListCtrl& list = GetListCtrl();
  for (int i = 0; i < list.GetItemCount(); i++)
    list.SetItemState(i, list.GetItemState(i, LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
}

void CViewAcBmp::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  NMLVDISPINFO* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
  *pResult = FALSE;
  if (!info->item.pszText || !*info->item.pszText) return;
  CFrameAcLib* frame = FrameOf(this);
  CViewLeft* tree = frame ? frame->GetViewLeft() : nullptr;
  if (tree) tree->m_nNotify = 0;
  const CString folder = GetCurFolder();
  const CString oldName = GetListCtrl().GetItemText(info->item.iItem, 0);
  CString newName = info->item.pszText;
  if (!CStringOpr::IsFile(CLibFiles::Join(folder, newName), kExt)) newName += kExt;
  BOOL accept = TRUE;
  if (oldName.CompareNoCase(newName) != 0) {
    // a name leaving the folder or held by another file is refused: the item keeps its name
    accept = CLibFiles::Rename(folder, oldName, newName);
    if (accept) {
      if (tree) tree->ReRead(tree->FolderItem(), FALSE);
      m_nNotify = 0;
    }
  } else if (oldName != newName) {
    accept = CLibFiles::Rename(folder, oldName, newName);
  }
  if (accept) GetListCtrl().SetItemText(info->item.iItem, 0, newName);
  if (tree) tree->m_nNotify = 1;
  // the text is set above, with its extension
  *pResult = FALSE;
}

void CViewAcBmp::OnContextMenu(CWnd*, CPoint point) {
  if (point.x == -1 && point.y == -1) GetCursorPos(&point);
  acDocManager->pushResourceHandle(VellitorInstance());
  CMenu menu;
  const BOOL loaded = menu.LoadMenu(IDR_MENU);
  acDocManager->popResourceHandle();
  if (!loaded) return;
  if (CMenu* popup = menu.GetSubMenu(1)) popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}
