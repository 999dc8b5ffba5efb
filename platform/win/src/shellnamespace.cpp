// The shell namespace over the file system (see shlobj.h).
//
// An id is: cb (2 bytes), a kind byte and the item's name in UTF-8 (no NUL).
// Kinds: 'C' my computer, 'V' a mounted file system (its mount point),
// 'D' a folder, 'F' anything else. A list ends with a cb of 0.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shobjidl.h"
#include "winerror.h"
#include "zkwin.h"

#ifndef HRESULT_FROM_WIN32
// Presents the file system as a shell namespace: item id lists are turned into native paths and
// back. Parse and Build convert between the packed bytes and a vector of items, and NativePath and
// ParseAbsolute between items and paths. A list starts at the desktop, which is the empty list;
// paths outside the desktop folder go through my computer and a mount point. Folder objects hold
// such an absolute list and add the relative lists callers pass in, while EnumIds hands out a
// folder's children. The IL functions work on the packed bytes directly.
#define HRESULT_FROM_WIN32(x) ((HRESULT)(x) <= 0 ? (HRESULT)(x) : (HRESULT)(((x)&0x0000FFFF) | (7 << 16) | 0x80000000))
#endif

const IID IID_IShellFolder = {0x000214E6, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

// Both names are also input: ParseAbsolute takes them back as the desktop and my computer.
const wchar_t kDesktopName[] = L"桌面";
const wchar_t kComputerName[] = L"我的电脑";

// One decoded id. The name is raw UTF-8 without a terminator in the packed form, so its length
// comes from cb.
struct Item {
  char kind;
  std::string name;
};
typedef std::vector<Item> Items;

bool IsDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The desktop folder if it exists, else the home folder, else "/". It is worked out anew on each
// call, so all calls that build or resolve a list depend on the same answer.
std::string DesktopDir() {
  wchar_t buf[MAX_PATH * 4] = {0};
  if (SHGetSpecialFolderPathW(nullptr, buf, CSIDL_DESKTOPDIRECTORY, FALSE)) {
    std::string d = ZkNativePath(buf);
    if (IsDir(d)) return d;
  }
  if (SHGetSpecialFolderPathW(nullptr, buf, CSIDL_PROFILE, FALSE)) return ZkNativePath(buf);
  return "/";
}

// Folders declared removable mounts (ZkSetRemovableMount), native paths.
std::vector<std::string>& DeclaredRemovable() {
  static std::vector<std::string> v;
  return v;
}

// Mount points of file systems a user keeps files on, "/" first.
std::vector<std::string> Mounts() {
  static const char* pseudo[] = {"proc", "sysfs", "cgroup", "cgroup2", "devpts", "mqueue", "devtmpfs", "securityfs",
                                 "debugfs", "tracefs", "pstore", "bpf", "fusectl", "configfs", "hugetlbfs", "autofs",
                                 "binfmt_misc", "nsfs", "rpc_pipefs", "efivarfs", "selinuxfs", "ramfs", "squashfs"};
  std::vector<std::string> out{"/"};
  std::ifstream f("/proc/self/mounts");
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string dev, dir, type;
    // Only the first three fields of a line are needed; a line with fewer is skipped.
    if (!(in >> dev >> dir >> type)) continue;
    std::string mp;  // octal escapes (\040 for a space)
    for (size_t i = 0; i < dir.size(); ++i) {
      // "/media/My\040Disk" becomes "/media/My Disk": the three digits after the backslash are
      // read as octal, 040 being 32, and the loop steps over them.
      if (dir[i] == '\\' && i + 3 < dir.size() + 0 && isdigit((unsigned char)dir[i + 1])) {
        mp += (char)std::stoi(dir.substr(i + 1, 3), nullptr, 8);
        i += 3;
      } else {
        mp += dir[i];
      }
    }
    if (std::find(std::begin(pseudo), std::end(pseudo), type) != std::end(pseudo)) continue;
    if (mp.compare(0, 5, "/proc") == 0 || mp.compare(0, 4, "/sys") == 0 || mp.compare(0, 4, "/dev") == 0) continue;
    if (mp == "/run" || mp.compare(0, 5, "/run/") == 0) {
      // Of what is mounted below /run, only /run/media/ is kept, where desktops mount a user's
      // disks.
      if (mp.compare(0, 11, "/run/media/") != 0) continue;
    }
    if (mp.compare(0, 6, "/snap/") == 0 || mp.compare(0, 5, "/etc/") == 0) continue;  // bind mounts of single files
    // A mount point may also be a single file, which cannot be shown as a folder.
    if (!IsDir(mp)) continue;
    // Several file systems can be mounted on one point; it is listed once.
    if (std::find(out.begin(), out.end(), mp) == out.end()) out.push_back(mp);
  }
  // A declared folder is listed even if the mount table does not name it, as long as it exists.
  for (auto& mp : DeclaredRemovable())
    if (IsDir(mp) && std::find(out.begin(), out.end(), mp) == out.end()) out.push_back(mp);
  // Sorting starts after the first entry, which keeps "/" in front.
  std::sort(out.begin() + 1, out.end());
  return out;
}

// The longest mount point holding a native path.
std::string MountOf(const std::string& p) {
  // "/" holds any absolute path, so there is an answer even when nothing longer matches. The slash
  // test below keeps "/mnt/a" from claiming "/mnt/ab".
  std::string mount = "/";
  for (auto& m : Mounts())
    if (p == m || (p.compare(0, m.size(), m) == 0 && (m == "/" || p[m.size()] == '/')))
      if (m.size() > mount.size()) mount = m;
  return mount;
}

// Judges by the prefix alone, so a folder deep inside a removable disk passes too; callers pass a
// mount point or check for one.
bool IsRemovableMount(const std::string& mp) {
  auto& d = DeclaredRemovable();
  return mp.compare(0, 7, "/media/") == 0 || mp.compare(0, 11, "/run/media/") == 0 ||
         std::find(d.begin(), d.end(), mp) != d.end();
}

std::string Join(const std::string& a, const std::string& b) {
  // A folder that ends in a slash gets no second one: "/" and "etc" give "/etc".
  if (a.empty() || a.back() == '/') return a + b;
  return a + "/" + b;
}

// Decodes a packed list; null and the bare terminator both give an empty vector, which means the
// desktop for an absolute list.
Items Parse(LPCITEMIDLIST pidl) {
  Items out;
  const BYTE* p = (const BYTE*)pidl;
  // The limit of 4096 items ends the walk over data that has no terminator within that many ids.
  for (int guard = 0; p && guard < 4096; ++guard) {
    // Copied out because an id may start at an odd address.
    USHORT cb;
    memcpy(&cb, p, 2);
    if (cb == 0) break;
    if (cb < 3) break;  // not one of ours
    // cb counts its own 2 bytes and the kind, so the name has cb - 3 bytes: a cb of 6 holds a name
    // of 3.
    out.push_back(Item{(char)p[2], std::string((const char*)p + 3, cb - 3)});
    p += cb;
  }
  return out;
}

// The reverse of Parse. A single folder "doc" takes 3 + 3 bytes and the terminator 2, so 8 in all.
// The caller frees the result with ILFree; null means no memory.
LPITEMIDLIST Build(const Items& items) {
  size_t size = 2;
  for (auto& i : items) size += 3 + i.name.size();
  BYTE* b = (BYTE*)CoTaskMemAlloc(size);
  if (!b) return nullptr;
  BYTE* p = b;
  for (auto& i : items) {
    USHORT cb = (USHORT)(3 + i.name.size());
    memcpy(p, &cb, 2);
    p[2] = (BYTE)i.kind;
    memcpy(p + 3, i.name.data(), i.name.size());
    p += cb;
  }
  p[0] = p[1] = 0;
  return (LPITEMIDLIST)b;
}

// The native path of an absolute list; false for my computer.
bool NativePath(const Items& items, std::string& out) {
  if (items.empty()) {
    out = DesktopDir();
    return true;
  }
  size_t i = 0;
  if (items[0].kind == 'C') {
    // My computer has no path of its own; one begins with the mount point that follows it.
    if (items.size() < 2 || items[1].kind != 'V') return false;
    out = items[1].name;
    i = 2;
  } else {
    out = DesktopDir();
  }
  for (; i < items.size(); ++i) {
    // After the start only folders and files may follow; a second computer or mount point makes
    // the list invalid.
    if (items[i].kind != 'D' && items[i].kind != 'F') return false;
    out = Join(out, items[i].name);
  }
  return true;
}

// The order of kinds in a listing: computer, mount points, folders, then files.
int Rank(char kind) { return kind == 'C' ? 0 : kind == 'V' ? 1 : kind == 'D' ? 2 : 3; }

// Names compared without case as ZkCompareNoCase compares them; while both
// are plain ASCII the bytes are compared directly (one character a byte, so
// the order is the same), and the wide forms are made only past that.
int CompareNamesNoCase(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    // One byte past ASCII sends both whole names to the wide comparison, not just the rest of
    // them.
    if (x >= 0x80 || y >= 0x80) return ZkCompareNoCase(ZkFromUtf8(a), ZkFromUtf8(b));
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // One is a prefix of the other; what follows may be several bytes of one character.
  return a.size() < b.size() ? -1 : 1;
}

int CompareItem(const Item& a, const Item& b) {
  int ra = Rank(a.kind), rb = Rank(b.kind);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (a.kind == 'D' || a.kind == 'F') {
    int c = CompareNamesNoCase(a.name, b.name);
    if (c) return c < 0 ? -1 : 1;
  }
  // Names that differ only in case are told apart by their bytes, so "A" and "a" in one folder are
  // two items, "A" first. Zero is left for the same kind and name.
  int c = a.name.compare(b.name);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A leading dot hides a name, by Unix custom.
bool IsHiddenName(const std::string& n) { return !n.empty() && n[0] == '.'; }

// Whether a directory entry is a folder, links followed. The entry's own
// type answers without a status call except for links and file systems
// that do not fill it in.
bool EntryIsDir(const std::string& dir, const dirent& e) {
#ifdef _DIRENT_HAVE_D_TYPE
  if (e.d_type == DT_DIR) return true;
  // A link or an unknown type falls through to IsDir, which follows links.
  if (e.d_type != DT_UNKNOWN && e.d_type != DT_LNK) return false;
#endif
  return IsDir(Join(dir, e.d_name));
}

// The children of a folder, in the namespace's order.
bool List(const Items& folder, DWORD flags, Items& out) {
  out.clear();
  if (!folder.empty() && folder.back().kind == 'C') {
    // Mount points are folders, so without SHCONTF_FOLDERS my computer lists as empty, which is
    // not a failure.
    if (!(flags & SHCONTF_FOLDERS)) return true;
    for (auto& m : Mounts()) out.push_back(Item{'V', m});
    return true;
  }
  std::string dir;
  if (!NativePath(folder, dir) || !IsDir(dir)) return false;
  // The desktop also shows my computer; its rank brings it to the front when the list is sorted.
  if (folder.empty() && (flags & SHCONTF_FOLDERS)) out.push_back(Item{'C', "::computer"});
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    // Tested before EntryIsDir, so skipped names cost no status call.
    if (IsHiddenName(n) && !(flags & SHCONTF_INCLUDEHIDDEN)) continue;
    bool isDir = EntryIsDir(dir, *e);
    if (isDir && !(flags & SHCONTF_FOLDERS)) continue;
    if (!isDir && !(flags & SHCONTF_NONFOLDERS)) continue;
    out.push_back(Item{isDir ? 'D' : 'F', n});
  }
  closedir(d);
  std::sort(out.begin(), out.end(), [](const Item& a, const Item& b) { return CompareItem(a, b) < 0; });
  return true;
}

// Stops at the first visible subfolder. Hidden ones do not count, and a folder that cannot be read
// has none.
bool HasSubfolder(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == ".." || IsHiddenName(n)) continue;
    if (EntryIsDir(dir, *e)) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

// The attributes of an item among those the caller asks for (the others
// may be left out): folders and hidden names are known from the id, and
// the file system is asked only for links, subfolders, removable mounts
// and write access, each when wanted.
ULONG Attributes(const Items& abs, ULONG mask) {
  // The desktop and my computer get fixed answers without asking the disk, whatever the mask
  // holds.
  if (abs.empty()) return SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM;
  const Item& last = abs.back();
  if (last.kind == 'C') return SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER;
  std::string path;
  if (!NativePath(abs, path)) return 0;
  ULONG a = SFGAO_FILESYSTEM;
  bool folder = last.kind == 'V' || last.kind == 'D';
  if (mask & SFGAO_LINK) {
    struct stat lst;
    if (lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) a |= SFGAO_LINK;
  }
  if (folder) {
    a |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
    // This has to read the folder, so it is done only on request.
    if ((mask & SFGAO_HASSUBFOLDER) && HasSubfolder(path)) a |= SFGAO_HASSUBFOLDER;
  }
  // The folder must itself be a mount point: "/media/u/disk/sub" has the right prefix, but MountOf
  // gives "/media/u/disk", so it is not marked.
  if ((mask & SFGAO_REMOVABLE) && IsRemovableMount(path) && (last.kind == 'V' || MountOf(path) == path))
    a |= SFGAO_REMOVABLE;
  // Mount points are left out because their name is a whole path, which begins with a slash.
  if (last.kind != 'V' && IsHiddenName(last.name)) a |= SFGAO_HIDDEN | SFGAO_GHOSTED;
  if ((mask & SFGAO_READONLY) && access(path.c_str(), W_OK) != 0) a |= SFGAO_READONLY;
  return a;
}

// The string is a task allocation that passes to the caller; StrRetToStrW frees it when it
// converts the result.
HRESULT SetStr(STRRET* out, const std::wstring& s) {
  if (!out) return E_POINTER;
  out->uType = STRRET_WSTR;
  out->pOleStr = (LPWSTR)CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t));
  if (!out->pOleStr) return E_OUTOFMEMORY;
  memcpy(out->pOleStr, s.c_str(), (s.size() + 1) * sizeof(wchar_t));
  return S_OK;
}

// Walks a snapshot of the children taken when the enumeration began, so later changes on disk do
// not show.
class EnumIds : public ZkRefCounted<IEnumIDList> {
 public:
  explicit EnumIds(Items items) : m_items(std::move(items)) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return Answer(riid, IID_IUnknown, ppv); }
  HRESULT Next(ULONG celt, LPITEMIDLIST* rgelt, ULONG* fetched) override {
    if (!rgelt) return E_POINTER;
    ULONG n = 0;
    while (n < celt && m_pos < m_items.size()) rgelt[n++] = Build(Items{m_items[m_pos++]});
    if (fetched) *fetched = n;
    // S_FALSE tells the caller that fewer lists came than were asked for. The lists handed out
    // belong to the caller.
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    // The position stops at the end, however many items are to be skipped.
    m_pos = std::min(m_items.size(), m_pos + celt);
    return m_pos < m_items.size() ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    m_pos = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumIDList** out) override {
    if (!out) return E_POINTER;
    EnumIds* e = new EnumIds(m_items);
    // The copy goes on from the same place, and the two then move independently.
    e->m_pos = m_pos;
    *out = e;
    return S_OK;
  }

 private:
  Items m_items;
  size_t m_pos = 0;
};

// A folder known by its absolute list, empty for the desktop. Lists passed in and handed out are
// relative to it, so the methods append them to m_abs before they resolve a path.
class Folder : public ZkRefCounted<IShellFolder> {
 public:
  explicit Folder(Items abs) : m_abs(std::move(abs)) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return Answer(riid, IID_IShellFolder, ppv); }

  HRESULT ParseDisplayName(HWND, void*, LPWSTR name, ULONG* eaten, LPITEMIDLIST* ppidl, ULONG* attrs) override {
    if (!name || !ppidl) return E_INVALIDARG;
    *ppidl = nullptr;
    std::wstring w = name;
    Items rel;
    // Only the desktop accepts absolute paths; other folders take names below themselves.
    HRESULT hr = m_abs.empty() ? ParseAbsolute(w, rel) : ParseRelative(w, rel);
    if (FAILED(hr)) return hr;
    // The whole name is used up on success, since a part that does not resolve fails the call.
    if (eaten) *eaten = (ULONG)w.size();
    if (attrs) {
      Items abs = m_abs;
      // Attributes needs the absolute list, while the caller gets the relative one.
      abs.insert(abs.end(), rel.begin(), rel.end());
      *attrs &= Attributes(abs, *attrs);
    }
    *ppidl = Build(rel);
    return *ppidl ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT EnumObjects(HWND, DWORD flags, IEnumIDList** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    Items items;
    // A folder that is gone or cannot be read fails here, so it is not mistaken for an empty one.
    if (!List(m_abs, flags, items)) return E_FAIL;
    *out = new EnumIds(std::move(items));
    return S_OK;
  }

  HRESULT BindToObject(LPCITEMIDLIST pidl, void*, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IShellFolder && riid != IID_IUnknown) return E_NOINTERFACE;
    Items abs = m_abs, rel = Parse(pidl);
    abs.insert(abs.end(), rel.begin(), rel.end());
    // A file has no children to bind to.
    if (!abs.empty() && abs.back().kind == 'F') return E_INVALIDARG;
    std::string path;
    // The desktop and my computer skip the disk check; other folders must still exist.
    if (!abs.empty() && abs.back().kind != 'C' && (!NativePath(abs, path) || !IsDir(path))) return E_FAIL;
    *ppv = static_cast<IShellFolder*>(new Folder(std::move(abs)));
    return S_OK;
  }

  HRESULT CompareIDs(LPARAM, LPCITEMIDLIST p1, LPCITEMIDLIST p2) override {
    Items a = Parse(p1), b = Parse(p2);
    int r = 0;
    // The first pair of ids that differs decides. If there is none, the shorter list comes first,
    // so a parent sorts before its children.
    for (size_t i = 0; i < std::min(a.size(), b.size()) && !r; ++i) r = CompareItem(a[i], b[i]);
    if (!r && a.size() != b.size()) r = a.size() < b.size() ? -1 : 1;
    // The sign travels in the low 16 bits: -1 becomes 0xFFFF, which is still a success code, and
    // the caller reads it back as a short.
    return (HRESULT)(USHORT)(SHORT)r;
  }

  HRESULT GetAttributesOf(UINT cidl, LPCITEMIDLIST* apidl, ULONG* rgf) override {
    if (!rgf) return E_POINTER;
    // No items means the question is about this folder itself.
    if (cidl == 0) {
      *rgf &= Attributes(m_abs, *rgf);
      return S_OK;
    }
    if (!apidl) return E_INVALIDARG;
    ULONG all = ~(ULONG)0;
    for (UINT i = 0; i < cidl; ++i) {
      Items abs = m_abs, rel = Parse(apidl[i]);
      abs.insert(abs.end(), rel.begin(), rel.end());
      // An attribute survives only if each item has it. Attributes may return bits nobody asked
      // for, which the final mask removes.
      all &= Attributes(abs, *rgf);
    }
    *rgf &= all;
    return S_OK;
  }

  HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, DWORD flags, STRRET* out) override {
    Items abs = m_abs, rel = Parse(pidl);
    abs.insert(abs.end(), rel.begin(), rel.end());
    return SetStr(out, DisplayName(abs, flags));
  }

  static std::wstring DisplayName(const Items& abs, DWORD flags) {
    if (flags & SHGDN_FORPARSING) {
      std::string path;
      // The parsing form is the full native path in the caller's notation, whatever other flags
      // are set. My computer has no path and gives its name, which ParseAbsolute accepts.
      if (NativePath(abs, path)) return ZkFromNative(path);
      return kComputerName;
    }
    if (abs.empty()) return kDesktopName;
    const Item& last = abs.back();
    if (last.kind == 'C') return kComputerName;
    // For a mount point this is its whole path, as that is the name in its id.
    return ZkFromUtf8(last.name);
  }

 private:
  // An absolute path (or "桌面") as a list from the desktop.
  static HRESULT ParseAbsolute(const std::wstring& w, Items& out) {
    out.clear();
    // The desktop is the empty list, so success with no items is the right answer.
    if (w.empty() || w == kDesktopName) return S_OK;
    if (w == kComputerName) {
      out.push_back(Item{'C', "::computer"});
      return S_OK;
    }
    std::string p = ZkNativePath(w);
    struct stat st;
    if (p.empty() || p[0] != '/' || stat(p.c_str(), &st) != 0) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::string desk = DesktopDir();
    std::string rest;
    // The desktop folder by its path is the same place as the desktop, so it gives the empty list
    // too.
    if (p == desk) return S_OK;
    if (p.compare(0, desk.size() + 1, desk + "/") == 0) {
      // Below the desktop folder the list begins with the item itself: "a/b.txt" gives a folder
      // "a" and a file "b.txt".
      rest = p.substr(desk.size() + 1);
    } else {
      std::string mount = MountOf(p);
      out.push_back(Item{'C', "::computer"});
      out.push_back(Item{'V', mount});
      if (p == mount) return S_OK;
      // "/" is itself the separator, so 1 character is cut. For "/mnt/usb/x" on "/mnt/usb" it is 8
      // + 1, which leaves "x".
      rest = p.substr(mount == "/" ? 1 : mount.size() + 1);
      desk = mount;
    }
    std::string cur = desk;
    size_t start = 0;
    while (start <= rest.size()) {
      size_t slash = rest.find('/', start);
      std::string part = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      // Doubled slashes yield empty parts, which make no item.
      if (!part.empty()) {
        cur = Join(cur, part);
        out.push_back(Item{IsDir(cur) ? 'D' : 'F', part});
      }
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return S_OK;
  }

  HRESULT ParseRelative(const std::wstring& w, Items& out) const {
    out.clear();
    std::string base;
    // NativePath fails for my computer, whose children are mount points and not names in a folder.
    if (!NativePath(m_abs, base)) {
      // below my computer: a mount point by its name
      for (auto& m : Mounts())
        if (ZkFromNative(m) == w) {
          out.push_back(Item{'V', m});
          return S_OK;
        }
      return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    std::string rel = ZkToUtf8(w);
    // Both separators are accepted; from here on only "/" splits the name.
    std::replace(rel.begin(), rel.end(), '\\', '/');
    std::string cur = base;
    size_t start = 0;
    while (start <= rel.size()) {
      size_t slash = rel.find('/', start);
      std::string part = rel.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      if (part == "..") return E_INVALIDARG;  // a relative name stays inside its folder
      if (!part.empty() && part != ".") {
        cur = Join(cur, part);
        struct stat st;
        // Each part is checked as it is added, so a missing one fails before a list is built.
        if (stat(cur.c_str(), &st) != 0) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        out.push_back(Item{S_ISDIR(st.st_mode) ? 'D' : 'F', part});
      }
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return S_OK;
  }

  Items m_abs;
};

}  // namespace

HRESULT SHGetDesktopFolder(IShellFolder** ppshf) {
  if (!ppshf) return E_POINTER;
  *ppshf = new Folder(Items());
  return S_OK;
}

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* ppidl) {
  if (!ppidl) return E_POINTER;
  *ppidl = nullptr;
  // With the flags masked off, the desktop and my computer are built directly, as neither needs a
  // path lookup.
  if ((csidl & 0xFF) == CSIDL_DESKTOP) {
    *ppidl = Build(Items());
  } else if ((csidl & 0xFF) == CSIDL_DRIVES) {
    *ppidl = Build(Items{Item{'C', "::computer"}});
  } else {
    wchar_t buf[MAX_PATH * 4] = {0};
    if (!SHGetSpecialFolderPathW(nullptr, buf, csidl, (csidl & CSIDL_FLAG_CREATE) != 0)) return E_FAIL;
    // The path is parsed from the desktop, so a folder that does not exist fails here unless the
    // create flag made it.
    return SHParseDisplayName(buf, nullptr, ppidl, 0, nullptr);
  }
  return *ppidl ? S_OK : E_OUTOFMEMORY;
}

HRESULT SHParseDisplayName(LPCWSTR name, void*, LPITEMIDLIST* ppidl, ULONG sfgaoIn, ULONG* sfgaoOut) {
  IShellFolder* desk = nullptr;
  SHGetDesktopFolder(&desk);
  ULONG attrs = sfgaoIn;
  // ParseDisplayName takes a writable string, so it gets a copy. A null name becomes an empty one,
  // which means the desktop.
  std::wstring copy = name ? name : L"";
  HRESULT hr = desk->ParseDisplayName(nullptr, nullptr, &copy[0], nullptr, ppidl, &attrs);
  desk->Release();
  // On failure no attributes are reported, not the ones the caller asked about.
  if (sfgaoOut) *sfgaoOut = SUCCEEDED(hr) ? attrs : 0;
  return hr;
}

BOOL SHGetPathFromIDListW(LPCITEMIDLIST pidl, LPWSTR out) {
  if (!out) return FALSE;
  out[0] = 0;
  std::string path;
  // A null list is refused here, because Parse would take it for the desktop.
  if (!pidl || !NativePath(Parse(pidl), path)) return FALSE;
  std::wstring w = ZkFromNative(path);
  if (w.size() >= MAX_PATH) return FALSE;  // never a cut path
  wcscpy(out, w.c_str());
  return TRUE;
}

// Turns any of the three string forms into a new task allocation that the caller frees. An unknown
// form gives an empty string and still succeeds.
HRESULT StrRetToStrW(STRRET* s, LPCITEMIDLIST pidl, LPWSTR* out) {
  if (!s || !out) return E_POINTER;
  std::wstring w;
  if (s->uType == STRRET_WSTR) {
    w = s->pOleStr ? s->pOleStr : L"";
    // The source string is used up and its pointer cleared, so converting the same STRRET again
    // gives an empty string and no double free.
    CoTaskMemFree(s->pOleStr);
    s->pOleStr = nullptr;
  } else if (s->uType == STRRET_CSTR) {
    // The embedded array may be full without a terminator, so the length is bounded by its size.
    w = ZkFromAnsi(std::string(s->cStr, strnlen(s->cStr, sizeof s->cStr)));
  } else if (s->uType == STRRET_OFFSET && pidl) {
    // The offset counts from the start of the list the caller passes, not from the STRRET.
    const char* p = (const char*)pidl + s->uOffset;
    w = ZkFromAnsi(p);
  }
  *out = (LPWSTR)CoTaskMemAlloc((w.size() + 1) * sizeof(wchar_t));
  if (!*out) return E_OUTOFMEMORY;
  memcpy(*out, w.c_str(), (w.size() + 1) * sizeof(wchar_t));
  return S_OK;
}

HRESULT StrRetToBufW(STRRET* s, LPCITEMIDLIST pidl, LPWSTR buf, UINT cch) {
  if (!buf || !cch) return E_INVALIDARG;
  LPWSTR str = nullptr;
  HRESULT hr = StrRetToStrW(s, pidl, &str);
  if (FAILED(hr)) return hr;
  wcsncpy(buf, str, cch - 1);
  // wcsncpy adds no terminator when the text fills the buffer; a longer string is cut to cch - 1
  // characters.
  buf[cch - 1] = 0;
  CoTaskMemFree(str);
  return S_OK;
}

// The size in bytes with the 2 of the terminator, so the empty list has 2 and null has 0.
UINT ILGetSize(LPCITEMIDLIST pidl) {
  if (!pidl) return 0;
  UINT size = 2;
  const BYTE* p = (const BYTE*)pidl;
  for (;;) {
    USHORT cb;
    memcpy(&cb, p, 2);
    if (!cb) break;
    size += cb;
    p += cb;
  }
  return size;
}

LPITEMIDLIST ILGetNext(LPCITEMIDLIST pidl) {
  if (ILIsEmpty(pidl)) return nullptr;
  LPITEMIDLIST next = (LPITEMIDLIST)((const BYTE*)pidl + pidl->mkid.cb);
  // Null at the terminator, not a pointer to it; the loop in ILFindLastID ends on this.
  return ILIsEmpty(next) ? nullptr : next;
}

LPITEMIDLIST ILClone(LPCITEMIDLIST pidl) {
  if (!pidl) return nullptr;
  UINT size = ILGetSize(pidl);
  LPITEMIDLIST out = (LPITEMIDLIST)CoTaskMemAlloc(size);
  if (out) memcpy(out, pidl, size);
  return out;
}

// Copies the first id and adds a terminator. For an empty list cb is 0, and the copy is an empty
// list as well.
LPITEMIDLIST ILCloneFirst(LPCITEMIDLIST pidl) {
  if (!pidl) return nullptr;
  UINT cb = pidl->mkid.cb;
  BYTE* out = (BYTE*)CoTaskMemAlloc(cb + 2);
  if (!out) return nullptr;
  memcpy(out, pidl, cb);
  out[cb] = out[cb + 1] = 0;
  return (LPITEMIDLIST)out;
}

LPITEMIDLIST ILCombine(LPCITEMIDLIST a, LPCITEMIDLIST b) {
  if (!a && !b) return nullptr;
  if (!a) return ILClone(b);
  if (!b) return ILClone(a);
  // The first list gives up its terminator and the second keeps its own: sizes 8 and 7 make 6 + 7
  // = 13 bytes.
  UINT sa = ILGetSize(a) - 2, sb = ILGetSize(b);
  BYTE* out = (BYTE*)CoTaskMemAlloc(sa + sb);
  if (!out) return nullptr;
  memcpy(out, a, sa);
  memcpy(out + sa, b, sb);
  return (LPITEMIDLIST)out;
}

// The result points into the given list and must not be freed by itself. For an empty list it is
// the list's own start.
LPITEMIDLIST ILFindLastID(LPCITEMIDLIST pidl) {
  if (!pidl) return nullptr;
  LPCITEMIDLIST last = pidl;
  while (LPITEMIDLIST next = ILGetNext(last)) last = next;
  return (LPITEMIDLIST)last;
}

BOOL ILRemoveLastID(LPITEMIDLIST pidl) {
  if (ILIsEmpty(pidl)) return FALSE;
  LPITEMIDLIST last = ILFindLastID(pidl);
  // Writing a 0 over the last id's cb makes it the new terminator. The list is changed in place
  // and keeps its allocation.
  last->mkid.cb = 0;
  return TRUE;
}

BOOL ILIsEqual(LPCITEMIDLIST a, LPCITEMIDLIST b) {
  if (!a || !b) return a == b;
  UINT sa = ILGetSize(a), sb = ILGetSize(b);
  // Compares bytes, so case counts; CompareIDs is the comparison that goes by kind and order.
  return sa == sb && memcmp(a, b, sa) == 0;
}

void ILFree(LPITEMIDLIST pidl) { CoTaskMemFree(pidl); }

void ZkSetRemovableMount(LPCWSTR lpszPath, BOOL bRemovable) {
  if (!lpszPath) return;
  std::string p = ZkNativePath(lpszPath);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  auto& d = DeclaredRemovable();
  // Removed first in both cases, so declaring a folder twice leaves one entry.
  d.erase(std::remove(d.begin(), d.end(), p), d.end());
  if (bRemovable) d.push_back(p);
}

std::wstring ZkMountPointOf(LPCWSTR lpszPath) {
  if (!lpszPath) return std::wstring();
  std::string p = ZkNativePath(lpszPath);
  // A path that is not absolute has no mount point to find and gives an empty string.
  if (p.empty() || p[0] != '/') return std::wstring();
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return ZkFromNative(MountOf(p));
}

namespace zkw {
// Looks up the mount point first, so a file deep inside a removable disk counts as well.
bool OnRemovableDrive(const std::string& native) { return IsRemovableMount(MountOf(native)); }
}  // namespace zkw
