// Resources registered in code per module: dialog templates, menus,
// accelerator tables, bitmaps, icons and cursors.
#include "wndimpl.h"

#include <afxfile.h>
#include <zklayout.h>

#include <algorithm>
#include <vector>

namespace {

// Ordering by module and then by name gives each map at most one entry per module and name, so
// registering the same pair again replaces the earlier resource.
struct Key {
  HINSTANCE mod;
  std::wstring name;  // "#123" for numeric ids
  bool operator<(const Key& o) const { return mod != o.mod ? mod < o.mod : name < o.name; }
};

// Brings both forms of a resource name to one text key. An integer id of 101 passed as a pointer
// becomes "#101", the same key the UINT overload makes at registration, and the literal string
// "#101" finds that entry too. Other strings are kept as they are, so lookups are case-sensitive.
// Null becomes the empty name.
std::wstring NameOf(LPCTSTR p) {
  if (!p) return L"";
  if (IS_INTRESOURCE(p)) return L"#" + std::to_wstring((unsigned)(UINT_PTR)p);
  return p;
}
std::wstring NameOf(UINT id) { return L"#" + std::to_wstring(id); }

struct Store {
  std::vector<HINSTANCE> modules;  // in the order they registered
  std::map<Key, ZkDlgTemplate> dialogs;
  std::map<Key, ZkMenuTemplate> menus;
  std::map<Key, std::vector<ACCEL>> accels;
  std::map<Key, std::pair<SIZE, std::vector<DWORD>>> bitmaps;
  std::map<Key, SIZE> icons;
  std::map<Key, HCURSOR> cursors;  // made on first load, then shared
  std::map<Key, ZkToolBarTemplate> toolbars;
};

// The store is created on first use and never deleted, so static initialisers and destructors in
// other files can call the register and load functions in whatever order they run.
Store& R() {
  static Store* s = new Store();
  return *s;
}

// Adds a module only once, so a module keeps the search position of its first registration however
// many resources follow.
void NoteModule(HINSTANCE h) {
  auto& m = R().modules;
  if (std::find(m.begin(), m.end(), h) == m.end()) m.push_back(h);
}

// The search order: the given module, or the current resource module and
// then every module in registration order.
std::vector<HINSTANCE> Order(HINSTANCE h, bool given) {
  std::vector<HINSTANCE> v;
  // A given module is searched alone. Callers that also want the wider search ask a second time
  // with given set to false.
  if (given) {
    v.push_back(h);
    return v;
  }
  // The current resource module goes first, registered or not, and the loop then skips it so it
  // isn't searched twice. With A, B, C registered and B current, the order is B, A, C.
  v.push_back(AfxGetResourceHandle());
  for (HINSTANCE m : R().modules)
    if (std::find(v.begin(), v.end(), m) == v.end()) v.push_back(m);
  return v;
}

// Returns a pointer to the value inside the map, not a copy. It stays valid while other entries
// come and go, but not after AfxRemoveResources erases the entry. On a miss found is left
// untouched, so callers set it to null beforehand.
template <class M> typename M::mapped_type* Find(M& map, HINSTANCE h, bool given, const std::wstring& name,
                                                 HINSTANCE* found = nullptr) {
  for (HINSTANCE m : Order(h, given)) {
    auto it = map.find(Key{m, name});
    if (it != map.end()) {
      if (found) *found = m;
      return &it->second;
    }
  }
  return nullptr;
}

// Icon and cursor handles made from resources: their sizes by handle.
std::map<HICON, SIZE>& IconSizes() {
  static auto* m = new std::map<HICON, SIZE>();
  return *m;
}
// Icon handles are plain numbers, not pointers. The counter is raised by 4 before use, so the
// first handle is 0x50004, and destroyed values are not handed out again.
uintptr_t g_nextIcon = 0x50000;

// A handle counts as alive for as long as it has an entry in IconSizes. Icons and cursors both
// come from here, which is why their destroy and size functions can share one table.
HICON NewIcon(int cx, int cy) {
  HICON h = (HICON)(g_nextIcon += 4);
  IconSizes()[h] = SIZE{cx, cy};
  return h;
}

}  // namespace

// --- dialog templates ------------------------------------------------------------------------------
ZkDlgTemplate::ZkDlgTemplate()
    : nID(0), dwStyle(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU), dwExStyle(0), x(0), y(0), cx(0), cy(0),
      strFont(L"MS Shell Dlg"), nPointSize(8), nMenuID(0) {}

// DS_SETFONT is added whatever style is passed, since this constructor always records a font and a
// point size.
ZkDlgTemplate::ZkDlgTemplate(UINT id, LPCTSTR caption, int x_, int y_, int cx_, int cy_, DWORD style, LPCTSTR font,
                             int pt)
    : nID(id), strCaption(caption), dwStyle(style | DS_SETFONT), dwExStyle(0), x(x_), y(y_), cx(cx_), cy(cy_),
      strFont(font), nPointSize(pt), nMenuID(0) {}

// All the control helpers below end up here. Items keep the order of the calls, WS_CHILD is forced
// on, and null text is stored as an empty string. Returning the template itself lets the calls be
// chained.
ZkDlgTemplate& ZkDlgTemplate::Control(LPCTSTR text, int id, LPCTSTR cls, DWORD style, int x_, int y_, int cx_,
                                      int cy_, DWORD ex) {
  items.push_back(ZkDlgItem{cls, text ? text : L"", id, x_, y_, cx_, cy_, (DWORD)(style | WS_CHILD), ex});
  return *this;
}
// The caller's styles are only ORed in, here and in the other helpers, so s can add to the
// defaults but cannot clear WS_VISIBLE or WS_GROUP. A control that must start hidden has to go
// through Control directly.
ZkDlgTemplate& ZkDlgTemplate::LText(LPCTSTR t, int id, int x_, int y_, int cx_, int cy_, DWORD s) {
  return Control(t, id, L"Static", SS_LEFT | WS_GROUP | WS_VISIBLE | s, x_, y_, cx_, cy_);
}
ZkDlgTemplate& ZkDlgTemplate::RText(LPCTSTR t, int id, int x_, int y_, int cx_, int cy_, DWORD s) {
  return Control(t, id, L"Static", SS_RIGHT | WS_GROUP | WS_VISIBLE | s, x_, y_, cx_, cy_);
}
ZkDlgTemplate& ZkDlgTemplate::CText(LPCTSTR t, int id, int x_, int y_, int cx_, int cy_, DWORD s) {
  return Control(t, id, L"Static", SS_CENTER | WS_GROUP | WS_VISIBLE | s, x_, y_, cx_, cy_);
}
ZkDlgTemplate& ZkDlgTemplate::EditText(int id, int x_, int y_, int cx_, int cy_, DWORD s) {
  return Control(L"", id, L"Edit", ES_LEFT | WS_BORDER | WS_TABSTOP | WS_VISIBLE | s, x_, y_, cx_, cy_);
}
ZkDlgTemplate& ZkDlgTemplate::PushButton(LPCTSTR t, int id, int x_, int y_, int cx_, int cy_, DWORD s) {
  return Control(t, id, L"Button", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE | s, x_, y_, cx_, cy_);
}
ZkDlgTemplate& ZkDlgTemplate::DefPushButton(LPCTSTR t, int id, int x_, int y_, int cx_, int cy_, DWORD s) {
  return Control(t, id, L"Button", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE | s, x_, y_, cx_, cy_);
}
ZkDlgTemplate& ZkDlgTemplate::CheckBox(LPCTSTR t, int id, int x_, int y_, int cx_, int cy_, DWORD s) {
  return Control(t, id, L"Button", BS_CHECKBOX | WS_TABSTOP | WS_VISIBLE | s, x_, y_, cx_, cy_);
}
ZkDlgTemplate& ZkDlgTemplate::AutoCheckBox(LPCTSTR t, int id, int x_, int y_, int cx_, int cy_, DWORD s) {
  return Control(t, id, L"Button", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE | s, x_, y_, cx_, cy_);
}
// Unlike the other buttons, a radio button gets neither WS_TABSTOP nor WS_GROUP by default. The
// caller passes WS_GROUP on the first button of a set, as that is what bounds the set for
// automatic unchecking.
ZkDlgTemplate& ZkDlgTemplate::AutoRadioButton(LPCTSTR t, int id, int x_, int y_, int cx_, int cy_, DWORD s) {
  return Control(t, id, L"Button", BS_AUTORADIOBUTTON | WS_VISIBLE | s, x_, y_, cx_, cy_);
}
ZkDlgTemplate& ZkDlgTemplate::GroupBox(LPCTSTR t, int id, int x_, int y_, int cx_, int cy_, DWORD s) {
  return Control(t, id, L"Button", BS_GROUPBOX | WS_VISIBLE | s, x_, y_, cx_, cy_);
}
// No CBS_ style is supplied, so the caller picks the kind of combo box through s.
ZkDlgTemplate& ZkDlgTemplate::ComboBox(int id, int x_, int y_, int cx_, int cy_, DWORD s) {
  return Control(L"", id, L"ComboBox", WS_TABSTOP | WS_VISIBLE | s, x_, y_, cx_, cy_);
}
ZkDlgTemplate& ZkDlgTemplate::ListBox(int id, int x_, int y_, int cx_, int cy_, DWORD s) {
  return Control(L"", id, L"ListBox", WS_BORDER | WS_TABSTOP | WS_VISIBLE | s, x_, y_, cx_, cy_);
}
ZkDlgTemplate& ZkDlgTemplate::ScrollBar(int id, int x_, int y_, int cx_, int cy_, DWORD s) {
  return Control(L"", id, L"ScrollBar", WS_VISIBLE | s, x_, y_, cx_, cy_);
}

// A template with a string name is filed under that name alone, and its numeric id then finds
// nothing. The store keeps its own copy, so the caller's template may go away afterwards.
void AfxRegisterDialog(HINSTANCE h, const ZkDlgTemplate& t) {
  NoteModule(h);
  std::wstring name = t.strName.IsEmpty() ? NameOf(t.nID) : std::wstring((LPCTSTR)t.strName);
  R().dialogs[Key{h, name}] = t;
}

// Lists templates by module in registration order, and within a module in text order of the key,
// so "#10" comes before "#9". The pointers lead into the store and end with AfxRemoveResources for
// that module.
std::vector<std::pair<HINSTANCE, const ZkDlgTemplate*>> ZkDialogTemplates() {
  std::vector<std::pair<HINSTANCE, const ZkDlgTemplate*>> all;
  for (HINSTANCE m : R().modules)
    for (const auto& kv : R().dialogs)
      if (kv.first.mod == m) all.emplace_back(m, &kv.second);
  return all;
}

// Searches the current resource module first and then the rest. On a miss the result is null and
// *phModule is set to null as well.
const ZkDlgTemplate* ZkFindDialog(LPCTSTR name, HINSTANCE* phModule) {
  HINSTANCE found = nullptr;
  const ZkDlgTemplate* t = Find(R().dialogs, nullptr, false, NameOf(name), &found);
  if (phModule) *phModule = found;
  return t;
}

// --- menus, accelerators, bitmaps, icons, cursors -------------------------------------------------------
void AfxRegisterMenu(HINSTANCE h, const ZkMenuTemplate& t) {
  NoteModule(h);
  R().menus[Key{h, NameOf(t.nID)}] = t;
}

void AfxRegisterAccelerators(HINSTANCE h, UINT id, const std::vector<ACCEL>& table) {
  NoteModule(h);
  R().accels[Key{h, NameOf(id)}] = table;
}

void AfxRegisterBitmap(HINSTANCE h, UINT id, int cx, int cy, const DWORD* px) {
  NoteModule(h);
  // A negative width or height counts as zero here, giving an empty pixel array. Otherwise px must
  // hold at least cx * cy values. Without px the pixels stay zero.
  std::vector<DWORD> bits((size_t)std::max(cx, 0) * std::max(cy, 0), 0);
  if (px) std::copy(px, px + bits.size(), bits.begin());
  R().bitmaps[Key{h, NameOf(id)}] = {SIZE{cx, cy}, bits};
}

void AfxRegisterIcon(HINSTANCE h, UINT id, int cx, int cy) {
  NoteModule(h);
  R().icons[Key{h, NameOf(id)}] = SIZE{cx, cy};
}

void AfxRegisterCursor(HINSTANCE h, UINT id) {
  NoteModule(h);
  // A null handle marks the cursor as registered but not yet loaded; LoadCursorW fills it in.
  // Registering the id again resets it to null, so the next load makes a new handle.
  R().cursors[Key{h, NameOf(id)}] = nullptr;
}

void AfxRegisterToolBar(HINSTANCE h, const ZkToolBarTemplate& t) {
  NoteModule(h);
  R().toolbars[Key{h, NameOf(t.nID)}] = t;
  if (!t.strip.empty()) {
    int images = 0;
    // Entries with id 0 are separators and have no picture in the strip, so they don't count
    // towards its width.
    for (UINT id : t.ids) images += id != 0 ? 1 : 0;
    // The strip becomes a bitmap under the toolbar's own id only when its size fits exactly. For
    // ids 10, 0, 11 and 16 by 15 images, two images count and the strip must hold 32 * 15 = 480
    // pixels. With another size the toolbar is still registered, but without a bitmap.
    if ((size_t)t.cx * images * t.cy == t.strip.size()) AfxRegisterBitmap(h, t.nID, t.cx * images, t.cy, t.strip.data());
  }
}

const ZkToolBarTemplate* ZkFindToolBar(LPCTSTR name, HINSTANCE* phModule) {
  HINSTANCE found = nullptr;
  const ZkToolBarTemplate* t = Find(R().toolbars, nullptr, false, NameOf(name), &found);
  if (phModule) *phModule = found;
  return t;
}

// Forgets everything a module registered, including its place in the search order. Pointers
// obtained earlier from ZkFindDialog, ZkFindToolBar or ZkDialogTemplates into that module dangle
// afterwards, while menus and bitmaps already built from it are separate objects and remain.
void AfxRemoveResources(HINSTANCE h) {
  auto drop = [h](auto& m) {
    // Erasing invalidates the iterator, so the loop continues from the one that erase returns.
    for (auto it = m.begin(); it != m.end();) it = it->first.mod == h ? m.erase(it) : std::next(it);
  };
  drop(R().dialogs);
  drop(R().menus);
  drop(R().accels);
  drop(R().bitmaps);
  drop(R().icons);
  drop(R().cursors);
  drop(R().toolbars);
  auto& v = R().modules;
  v.erase(std::remove(v.begin(), v.end(), h), v.end());
}

// Never reports failure: a missing name, an unlisted type number or a type given as a string all
// yield the current resource module. A caller that must know whether the resource exists has to
// check by loading it.
HINSTANCE AFXAPI AfxFindResourceHandle(LPCTSTR name, LPCTSTR type) {
  std::wstring n = NameOf(name);
  HINSTANCE found = nullptr;
  UINT t = (UINT)(UINT_PTR)type;
  if (IS_INTRESOURCE(type)) {
    switch (t) {
      case 5: if (Find(R().dialogs, nullptr, false, n, &found)) return found; break;       // RT_DIALOG
      case 4: if (Find(R().menus, nullptr, false, n, &found)) return found; break;         // RT_MENU
      case 9: if (Find(R().accels, nullptr, false, n, &found)) return found; break;        // RT_ACCELERATOR
      case 2: if (Find(R().bitmaps, nullptr, false, n, &found)) return found; break;       // RT_BITMAP
      case 14: case 3: if (Find(R().icons, nullptr, false, n, &found)) return found; break;  // RT_GROUP_ICON
      case 12: case 1: if (Find(R().cursors, nullptr, false, n, &found)) return found; break;
      case 241: if (Find(R().toolbars, nullptr, false, n, &found)) return found; break;  // RT_TOOLBAR
    }
  }
  return AfxGetResourceHandle();
}

// Builds a fresh menu from the template, calling itself for each submenu. Only the outermost call
// passes popup as false and so makes a menu bar.
static HMENU BuildMenu(const std::vector<ZkMenuItem>& items, bool popup) {
  HMENU m = popup ? CreatePopupMenu() : CreateMenu();
  for (const ZkMenuItem& it : items) {
    // The separator flag is tested first, so an item that carries it loses its text, id and
    // sub-items.
    if (it.nFlags & MF_SEPARATOR) {
      AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    } else if (!it.sub.empty() || (it.nFlags & MF_POPUP)) {
      HMENU s = BuildMenu(it.sub, true);
      // For a popup the id argument carries the submenu handle. The parent then owns the submenu,
      // and destroying the top menu destroys the whole tree.
      AppendMenuW(m, (it.nFlags | MF_POPUP | MF_STRING) & ~MF_SEPARATOR, (UINT_PTR)s, it.strText);
    } else {
      AppendMenuW(m, it.nFlags | MF_STRING, it.nID, it.strText);
    }
  }
  return m;
}

HMENU LoadMenuW(HINSTANCE h, LPCWSTR name) {
  const ZkMenuTemplate* t = Find(R().menus, h, h != nullptr, NameOf(name));
  // When the named module lacks the menu, the search widens to all modules. With a null module the
  // first search has already covered them, so it isn't repeated. The other loaders follow the same
  // pattern.
  if (!t && h) t = Find(R().menus, nullptr, false, NameOf(name));
  return t ? BuildMenu(t->items, false) : nullptr;
}

HACCEL LoadAcceleratorsW(HINSTANCE h, LPCWSTR name) {
  std::vector<ACCEL>* t = Find(R().accels, h, h != nullptr, NameOf(name));
  if (!t && h) t = Find(R().accels, nullptr, false, NameOf(name));
  // An empty table is treated like a missing one and gives null.
  return t && !t->empty() ? CreateAcceleratorTableW(t->data(), (int)t->size()) : nullptr;
}

HBITMAP LoadBitmapW(HINSTANCE h, LPCWSTR name) {
  // Only a null module with an integer id can mean a system bitmap. Ids outside the range below
  // fall through to the registered bitmaps.
  if (!h && IS_INTRESOURCE(name)) {
    // system bitmaps (OBM_*): the size grip and friends
    UINT id = (UINT)(UINT_PTR)name;
    if (id >= 32734 && id <= 32767) {
      // the button face; the size grip adds its three diagonal ridges
      const int s = id == OBM_SIZE ? 13 : 16;
      // A COLORREF keeps red in its low byte, while the pixels here are 0x00RRGGBB, so red and
      // blue change places: 0x00112233 becomes 0x00332211.
      auto rgb = [](int index) {
        const COLORREF c = GetSysColor(index);
        return (DWORD)((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
      };
      std::vector<DWORD> px((size_t)s * s, rgb(COLOR_BTNFACE));
      if (id == OBM_SIZE)
        for (int y = 0; y < s; ++y)
          for (int x = 0; x < s; ++x) {
            // d counts diagonals from the one joining the bottom left and top right corners, with
            // s = 13 here. Everything above it is skipped, and so is the last corner pixel, where
            // d is 12. Within each group of four, 0 is highlight, 1 and 2 are shadow and 3 keeps
            // the face colour, which makes three ridges starting at d = 0, 4 and 8.
            const int d = x + y - (s - 1);
            if (d < 0 || d > 11) continue;
            if (d % 4 == 0) px[(size_t)y * s + x] = rgb(COLOR_BTNHIGHLIGHT);
            else if (d % 4 != 3) px[(size_t)y * s + x] = rgb(COLOR_BTNSHADOW);
          }
      return CreateBitmap(s, s, 1, 32, px.data());
    }
  }
  auto* b = Find(R().bitmaps, h, h != nullptr, NameOf(name));
  if (!b && h) b = Find(R().bitmaps, nullptr, false, NameOf(name));
  if (!b) return nullptr;
  // Each call makes a new bitmap from the stored pixels, which the caller must delete.
  return CreateBitmap(b->first.cx, b->first.cy, 1, 32, b->second.data());
}

HICON LoadIconW(HINSTANCE h, LPCWSTR name) {
  if (!h && IS_INTRESOURCE(name) && (UINT)(UINT_PTR)name >= 32512) {
    static std::map<UINT, HICON> stock;
    // The reference points into the cache, so the handle made below is kept and later calls for
    // the same id return it.
    HICON& s = stock[(UINT)(UINT_PTR)name];
    if (!s) s = NewIcon(32, 32);
    return s;
  }
  HINSTANCE found = nullptr;
  SIZE* sz = Find(R().icons, h, h != nullptr, NameOf(name), &found);
  // found ends up as the module that really holds the icon, which may differ from h. The pixels
  // have to be attached from that module.
  if (!sz && h) sz = Find(R().icons, nullptr, false, NameOf(name), &found);
  if (!sz) return nullptr;
  HICON icon = NewIcon(sz->cx, sz->cy);
  // Pixels are looked up by numeric id, so an icon registered under a number but loaded through a
  // string such as "#101" gets only its size.
  if (IS_INTRESOURCE(name)) ZkAttachIconPixels(icon, found, (UINT)(UINT_PTR)name);
  return icon;
}

HCURSOR LoadCursorW(HINSTANCE h, LPCWSTR name) {
  // With a null module every integer id is a stock cursor, without the lower bound LoadIconW has.
  // A cursor registered by number is therefore reached only by passing a module.
  if (!h && IS_INTRESOURCE(name)) {
    static std::map<UINT, HCURSOR> stock;
    HCURSOR& s = stock[(UINT)(UINT_PTR)name];
    if (!s) s = NewIcon(32, 32);
    return s;
  }
  // A cursor resource loads as one shared handle, as the system's LoadCursor does.
  HCURSOR* c = Find(R().cursors, h, h != nullptr, NameOf(name));
  if (!c && h) c = Find(R().cursors, nullptr, false, NameOf(name));
  if (!c) return nullptr;
  // c points at the map's own slot, so this assignment is what makes later loads return the same
  // handle.
  if (!*c) *c = NewIcon(32, 32);
  return *c;
}

// A ".bmp" file as a 32-bit bitmap: uncompressed 1, 4, 8, 24 and 32 bits a
// pixel (32 also with the usual bit fields), rows either way up. Anything
// else, or a file whose numbers do not fit its size, loads as nothing.
static HBITMAP LoadBmpFile(LPCWSTR path) {
  if (!path || !*path) return nullptr;
  CFile f;
  if (!f.Open(path, CFile::modeRead | CFile::shareDenyNone)) return nullptr;
  const ULONGLONG size = f.GetLength();
  // 54 bytes are the 14-byte file header plus the smallest accepted info header of 40. The upper
  // limit of 256 MB also keeps the size within the UINT that Read takes.
  if (size < 54 || size > (256u << 20)) return nullptr;
  std::vector<BYTE> b((size_t)size);
  if (f.Read(b.data(), (UINT)size) != size) return nullptr;
  auto u16 = [&](size_t at) { return (UINT)(b[at] | (b[at + 1] << 8)); };
  // The top byte is widened to DWORD before the shift, because shifting a byte of 0x80 or more by
  // 24 as an int would overflow.
  auto u32 = [&](size_t at) { return (DWORD)(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((DWORD)b[at + 3] << 24)); };
  if (b[0] != 'B' || b[1] != 'M') return nullptr;
  const DWORD offBits = u32(10), hdr = u32(14);
  if (hdr < 40 || hdr > size - 14) return nullptr;
  const LONG w = (LONG)u32(18), hRaw = (LONG)u32(22);
  const UINT bpp = u16(28);
  const DWORD compression = u32(30), clrUsed = u32(46);
  // A negative height means the rows are stored top down. INT32_MIN is refused because it has no
  // positive counterpart for the negation below.
  if (w <= 0 || hRaw == 0 || hRaw == INT32_MIN || w > 32768) return nullptr;
  const LONG h = hRaw < 0 ? -hRaw : hRaw;
  if (h > 32768 || (ULONGLONG)w * (ULONGLONG)h > (64u << 20)) return nullptr;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
  if (!(compression == 0 || (compression == 3 && bpp == 32))) return nullptr;
  if (compression == 3 && (u32(54) != 0xFF0000 || u32(58) != 0xFF00 || u32(62) != 0xFF)) return nullptr;
  // A colour count of zero stands for the full palette, 16 entries at 4 bits for example. Images
  // of 24 and 32 bits use no palette.
  const size_t colours = bpp <= 8 ? (clrUsed ? clrUsed : (1u << bpp)) : 0;
  if (colours > 256) return nullptr;
  const size_t palAt = 14 + (size_t)hdr;
  if (palAt + colours * 4 > size) return nullptr;
  // Rows are padded to a multiple of 4 bytes. Five pixels at 24 bits need 15 bytes: (120 + 31) /
  // 32 is 4, times 4 gives a stride of 16.
  const size_t stride = (((size_t)w * bpp + 31) / 32) * 4;
  // offBits is compared with the size first, since the unsigned subtraction would otherwise wrap
  // round.
  if (offBits > size || stride * (size_t)h > size - offBits) return nullptr;
  HBITMAP bmp = CreateBitmap((int)w, (int)h, 1, 32, nullptr);
  DWORD* px = bmp ? ZkBitmapPixels(bmp, nullptr, nullptr) : nullptr;
  if (!px) {
    if (bmp) DeleteObject(bmp);
    return nullptr;
  }
  // Palette entries and pixels are stored blue first: read as numbers they are 0x00RRGGBB.
  auto colour = [&](size_t at) { return (DWORD)(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)); };
  for (LONG y = 0; y < h; ++y) {
    // With a positive height the last stored row is the top of the picture, so for h = 3 output
    // row 0 reads stored row 2.
    const BYTE* row = b.data() + offBits + stride * (size_t)(hRaw > 0 ? h - 1 - y : y);
    DWORD* out = px + (size_t)y * w;
    for (LONG x = 0; x < w; ++x) {
      DWORD v = 0;
      if (bpp >= 24) {
        const BYTE* p = row + (size_t)x * (bpp / 8);
        v = (DWORD)(p[2] << 16 | p[1] << 8 | p[0]);
      } else {
        size_t bit = (size_t)x * bpp;
        // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 1 starts at bit 4
        // and shifts by 8 - 4 - 4 = 0, taking the low half of byte 0. At 1 bit, x = 10 reads byte
        // 1 shifted by 5.
        UINT index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // A file may have fewer palette entries than its bit depth can address; an index beyond
        // them is drawn black.
        v = index < colours ? colour(palAt + index * 4) : 0;
      }
      out[x] = v;
    }
  }
  return bmp;
}

HANDLE LoadImageW(HINSTANCE h, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  // LR_LOADFROMFILE applies to bitmaps only. For icons and cursors the flag is ignored and name is
  // looked up as a resource.
  if ((fuLoad & LR_LOADFROMFILE) && type == IMAGE_BITMAP) return LoadBmpFile(name);
  switch (type) {
    case IMAGE_BITMAP: return LoadBitmapW(h, name);
    case IMAGE_ICON: {
      HICON i = LoadIconW(h, name);
      // The requested size replaces the recorded one only when both dimensions are positive. For
      // bitmaps and cursors cx and cy have no effect.
      if (i && cx > 0 && cy > 0) IconSizes()[i] = SIZE{cx, cy};
      return i;
    }
    case IMAGE_CURSOR: return LoadCursorW(h, name);
  }
  return nullptr;
}

// Returns FALSE for a handle that is unknown or already destroyed.
BOOL DestroyIcon(HICON h) { return IconSizes().erase(h) > 0; }
BOOL DestroyCursor(HCURSOR h) { return DestroyIcon(h); }
HICON CopyIcon(HICON h) {
  auto it = IconSizes().find(h);
  return it == IconSizes().end() ? nullptr : NewIcon(it->second.cx, it->second.cy);
}
// Either output pointer may be null. For an unknown handle both outputs are left unchanged, so
// check the result before using them.
BOOL ZkIconSize(HICON h, int* cx, int* cy) {
  auto it = IconSizes().find(h);
  if (it == IconSizes().end()) return FALSE;
  if (cx) *cx = it->second.cx;
  if (cy) *cy = it->second.cy;
  return TRUE;
}
// The hotspot is the centre, 16,16 for a 32 by 32 icon. Both bitmaps are created for this call and
// belong to the caller, who must delete them.
BOOL GetIconInfo(HICON h, PICONINFO p) {
  int cx, cy;
  if (!p || !ZkIconSize(h, &cx, &cy)) return FALSE;
  p->fIcon = TRUE;
  p->xHotspot = (DWORD)cx / 2;
  p->yHotspot = (DWORD)cy / 2;
  p->hbmMask = CreateBitmap(cx, cy, 1, 1, nullptr);
  p->hbmColor = CreateBitmap(cx, cy, 1, 32, nullptr);
  return TRUE;
}

HICON ZkNewIconHandle(int cx, int cy) { return NewIcon(cx, cy); }
