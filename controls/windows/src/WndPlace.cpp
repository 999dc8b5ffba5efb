// Window placement, a frame's dock state and docking in a row, kept in the
// suite's settings files (never the registry). Every form carries Ver.
#include <windows.h>
#include <zkwin.h>

#include <afxext.h>
#include <afxstatbar.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "DataFile.h"
#include "WndOpr.h"
#include <wndscale.h>

namespace {

// Carries window placement and control bar layout to an ini-style file and back, and works out
// where a bar belongs when its frame has moved or been resized. Saving collects key and value
// pairs in SectionKeys and hands finished sections to ZkWriteProfileStrings in one call; loading
// reads them singly through CDataFile. A load goes ahead only if the section's Ver equals this
// string, so changing it makes earlier saves be ignored. Placement coordinates pass through Kept
// on the way out and Shown on the way in. The anchoring methods are plain arithmetic and touch
// neither file nor window.
const wchar_t kVer[] = L"3.1.60513";

// Square brackets delimit section headers in such a file, so "Part [2]" is stored as "Part {2}".
// Save and load must both come through here to meet at the same section; windows with an empty
// name share one.
CString PlaceSection(CString name) {
  if (name.IsEmpty()) name = L"Zarnek_Dialog";
  name.Replace(L'[', L'{');
  name.Replace(L']', L'}');
  return name;
}

CString BarSection(const CString& name, int index) {
  CString section;
  section.Format(L"%s%d", (LPCTSTR)name, index);
  return section;
}

// Keys of one section, in the order added.
class SectionKeys {
 public:
  // Unsigned values arrive cast to int, so one with its top bit set is written as a negative
  // number; the loaders cast it back to the field's type.
  void Add(const wchar_t* key, int value) {
    CString text;
    text.Format(L"%d", value);
    Add(key, (LPCTSTR)text);
  }
  void Add(const wchar_t* key, const wchar_t* value) { m_entries.push_back({key, value, false}); }
  ZkProfileSection Section(const CString& name, ZkProfileSection::Kind kind) const {
    return ZkProfileSection{std::wstring((LPCTSTR)name), m_entries, kind};
  }

 private:
  std::vector<ZkProfileEntry> m_entries;
};

// Four characters are enough: for a longer section the call truncates and returns the buffer size
// less two, here 2, which is still above zero. A section that is missing or has no keys gives 0.
bool SectionExists(const CString& section, const CString& file) {
  wchar_t probe[4] = {0};
  return GetPrivateProfileSectionW(section, probe, 4, file) > 0;
}

// Places and sizes are kept as at 96 dots an inch, so that a window comes
// back at the same look at another resolution; -1 (no place) stays.
LONG Kept(LONG v) { return v == -1 ? -1 : ZkLogicalFromScreen(static_cast<int>(v)); }
LONG Shown(LONG v) { return v == -1 ? -1 : ZkScreenFromLogical(static_cast<int>(v)); }
// Only coordinates are scaled, with Kept or Shown passed as the direction; length, flags and
// showCmd stay as they are.
void Convert(WINDOWPLACEMENT& wp, LONG (*to)(LONG)) {
  for (POINT* p : {&wp.ptMinPosition, &wp.ptMaxPosition}) *p = POINT{to(p->x), to(p->y)};
  RECT& r = wp.rcNormalPosition;
  r = RECT{to(r.left), to(r.top), to(r.right), to(r.bottom)};
}

// The type test catches a status bar created under another ID; it needs the live bar, so a null
// m_pBar leaves only the ID to go by.
bool IsStatusBar(const CControlBarInfo* info) {
  return info->m_nBarID == AFX_IDW_STATUS_BAR || (info->m_pBar && info->m_pBar->IsKindOf(RUNTIME_CLASS(CStatusBar)));
}

}  // namespace

// --- window placement --------------------------------------------------------------

void CWndOpr::SaveWindowPlace(CWnd* pWnd, CString strSection, CString strFile) {
  if (!pWnd || !pWnd->GetSafeHwnd()) return;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  pWnd->GetWindowPlacement(&wp);
  Convert(wp, Kept);
  const CString section = PlaceSection(strSection);
  if (strFile.IsEmpty()) return;
  // Key by key, in one rewrite: other keys the caller keeps in the section stay.
  SectionKeys keys;
  keys.Add(L"Ver", kVer);
  // The spelling of this key is part of the file format, since LoadWindowPlace asks for the same
  // one. The value serves only its comparison; the length is set afresh before the placement is
  // applied.
  keys.Add(L"Lenth", static_cast<int>(wp.length));
  keys.Add(L"flags", static_cast<int>(wp.flags));
  keys.Add(L"showCmd", static_cast<int>(wp.showCmd));
  keys.Add(L"ptMinPositionx", static_cast<int>(wp.ptMinPosition.x));
  keys.Add(L"ptMinPositiony", static_cast<int>(wp.ptMinPosition.y));
  keys.Add(L"ptMaxPositionx", static_cast<int>(wp.ptMaxPosition.x));
  keys.Add(L"ptMaxPositiony", static_cast<int>(wp.ptMaxPosition.y));
  keys.Add(L"left", static_cast<int>(wp.rcNormalPosition.left));
  keys.Add(L"top", static_cast<int>(wp.rcNormalPosition.top));
  keys.Add(L"right", static_cast<int>(wp.rcNormalPosition.right));
  keys.Add(L"bottom", static_cast<int>(wp.rcNormalPosition.bottom));
  ZkWriteProfileStrings({keys.Section(section, ZkProfileSection::KEYS)}, strFile);
}

// The caption is the section name, so a window whose caption differs at the load does not find its
// place again.
void CWndOpr::SaveWindowPlace(CWnd* pWnd, CString strFile) {
  if (!pWnd || !pWnd->GetSafeHwnd()) return;
  CString caption;
  pWnd->GetWindowText(caption);
  SaveWindowPlace(pWnd, caption, strFile);
}

// Returns 1 only when a placement was applied; 0 covers a missing window or file, another Ver, and
// a saved placement equal to the present one.
int CWndOpr::LoadWindowPlace(CWnd* pWnd, CString strSection, CString strFile) {
  if (!pWnd || !pWnd->GetSafeHwnd() || strFile.IsEmpty()) return 0;
  if (GetFileAttributesW(strFile) == INVALID_FILE_ATTRIBUTES) return 0;
  const CString section = PlaceSection(strSection);
  CDataFile data(strFile);
  if (data.GetData(section, L"Ver", CString()) != kVer) return 0;
  WINDOWPLACEMENT now{};
  now.length = sizeof now;
  pWnd->GetWindowPlacement(&now);
  // The present placement goes to the 96-dot scale first, because it supplies the defaults for
  // missing keys and is compared with the file's values.
  Convert(now, Kept);
  WINDOWPLACEMENT wp = now;
  // The field's current value is the default, so a key absent from the section leaves that part of
  // the placement as it is now.
  auto read = [&](const wchar_t* key, auto& field) {
    field = static_cast<std::remove_reference_t<decltype(field)>>(data.GetData(section, key, static_cast<int>(field)));
  };
  read(L"Lenth", wp.length);
  read(L"flags", wp.flags);
  read(L"showCmd", wp.showCmd);
  read(L"ptMinPositionx", wp.ptMinPosition.x);
  read(L"ptMinPositiony", wp.ptMinPosition.y);
  read(L"ptMaxPositionx", wp.ptMaxPosition.x);
  read(L"ptMaxPositiony", wp.ptMaxPosition.y);
  read(L"left", wp.rcNormalPosition.left);
  read(L"top", wp.rcNormalPosition.top);
  read(L"right", wp.rcNormalPosition.right);
  read(L"bottom", wp.rcNormalPosition.bottom);
  if (wp.length == now.length && wp.flags == now.flags && wp.showCmd == now.showCmd &&
      CPoint(wp.ptMinPosition) == CPoint(now.ptMinPosition) && CPoint(wp.ptMaxPosition) == CPoint(now.ptMaxPosition) &&
      CRect(wp.rcNormalPosition) == CRect(now.rcNormalPosition))
    return 0;
  // A window never comes back minimised.
  if (wp.showCmd == SW_SHOWMINIMIZED) wp.showCmd = wp.flags == WPF_RESTORETOMAXIMIZED ? SW_SHOWMAXIMIZED : SW_RESTORE;
  // Back to screen pixels before MoveRectInWindow, whose limits are screen metrics.
  Convert(wp, Shown);
  CRect normal(wp.rcNormalPosition);
  MoveRectInWindow(normal);
  wp.rcNormalPosition = normal;
  wp.length = sizeof wp;
  pWnd->SetWindowPlacement(&wp);
  pWnd->UpdateWindow();
  pWnd->Invalidate(TRUE);
  return 1;
}

int CWndOpr::LoadWindowPlace(CWnd* pWnd, CString strFile) {
  if (!pWnd || !pWnd->GetSafeHwnd()) return 0;
  CString caption;
  pWnd->GetWindowText(caption);
  return LoadWindowPlace(pWnd, caption, strFile);
}

// Shifts the rectangle without ever resizing it. On a screen 1920 wide, 1800..2200 moves by -280
// to 1520..1920.
void CWndOpr::MoveRectInWindow(CRect& rect) {
  const int cx = GetSystemMetrics(SM_CXSCREEN);
  const int cy = GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYCAPTION);
  if (rect.right > cx) rect.OffsetRect(cx - rect.right, 0);
  if (rect.bottom > cy) rect.OffsetRect(0, cy - rect.bottom);
  // Left and top come last so that they win when the rectangle is larger than the screen:
  // 100..2100 on 1920 first becomes -80..1920, then 0..2000, keeping the caption's left end in
  // reach.
  if (rect.left < 0) rect.OffsetRect(-rect.left, 0);
  if (rect.top < 0) rect.OffsetRect(0, -rect.top);
}

// --- a window kept against a frame ---------------------------------------------------
// Halves and thirds as integer divisions, each truncated toward zero.

bool CWndOpr::SticksRight(const CRect& frame, const CRect& bar, int w) {
  const int L = bar.left, R = L + w;
  // True when the bar's middle lies past the first third of the frame. Each term is truncated by
  // itself: with a frame of 0..900, L = 201 and w = 200 give 100 + 200, not above 300, whereas (L
  // + R) / 2 would give 301 and change the answer.
  return L / 2 + R / 2 > (2 * frame.left) / 3 + frame.right / 3;
}

bool CWndOpr::SticksBottom(const CRect& frame, const CRect& bar, int h) {
  const int T = bar.top, B = T + h;
  // The border is three quarters down: in a frame of 0..800 a bar 60 high with its top at 560
  // gives 590 and stays with the top, while at 580 it gives 610 and goes with the bottom.
  return T / 2 + B / 2 > frame.top / 4 + (3 * frame.bottom) / 4;
}

// frame and bar are the old positions and now is the frame's present one. The size comes from w
// and h; the right and bottom of bar are not read. The two axes are decided independently.
CRect CWndOpr::AnchorRect(const CRect& frame, const CRect& bar, int w, int h, const CRect& now) {
  const int FL = frame.left, FT = frame.top, FR = frame.right, FB = frame.bottom;
  const int L = bar.left, T = bar.top, R = L + w, B = T + h;
  CRect rc;
  if (SticksRight(frame, bar, w)) {
    // Keeps the gap to the right edge: frame 0..900 and bar 700..800 leave 100, so a frame now
    // ending at 1200 puts the bar at 1000..1100.
    rc.right = now.right - (FR - R);
    rc.left = rc.right - w;
  } else {
    rc.left = now.left + (L - FL);
    rc.right = rc.left + w;
  }
  if (SticksBottom(frame, bar, h)) {
    rc.bottom = now.bottom - (FB - B);
    rc.top = rc.bottom - h;
  } else {
    rc.top = now.top + (T - FT);
    rc.bottom = rc.top + h;
  }
  return rc;
}

// --- dock state ------------------------------------------------------------------

int CWndOpr::SaveBarState(CFrameWnd* pFrame, CString strName, CString strFile) {
  if (!pFrame) return 0;
  CDataFile data(strFile);
  // The whole family is written again, in one rewrite of the file: bar
  // sections of an earlier save would otherwise be read back (a docked bar
  // floating again, stale keys under a bar that changed its index).
  std::vector<ZkProfileSection> writes;
  const int before = std::min(data.GetData(strName, L"Bars", 0), 4096);
  // Goes on past the recorded count while sections follow without a gap: with Bars at 2 and
  // sections 0 to 3 present, all four are removed.
  for (int i = 0; i < before || SectionExists(BarSection(strName, i), strFile); i++)
    writes.push_back(ZkProfileSection{std::wstring((LPCTSTR)BarSection(strName, i)), {}, ZkProfileSection::REMOVE});
  SectionKeys head;
  head.Add(L"Ver", kVer);
  writes.push_back(head.Section(strName, ZkProfileSection::KEYS));
  CDockState state;
  pFrame->GetDockState(state);
  // Counts the sections written, not the bars seen. Skipped bars take no number, because
  // LoadBarState reads 0 to Bars - 1 without gaps.
  int k = 0;
  for (INT_PTR i = 0; i < state.m_arrBarInfo.GetSize(); i++) {
    const CControlBarInfo* info = static_cast<CControlBarInfo*>(state.m_arrBarInfo[i]);
    if (IsStatusBar(info)) continue;
    // A dock bar in its plain state, shown, not floating, without a position and with at most one
    // list entry, has nothing worth recording.
    if (info->m_bDockBar && info->m_bVisible && !info->m_bFloating && info->m_pointPos == CPoint(-1, -1) &&
        info->m_arrBarID.GetSize() <= 1)
      continue;
    SectionKeys keys;
    keys.Add(L"BarID", static_cast<int>(info->m_nBarID));
    // From here on, values equal to the loader's defaults are mostly left out, so a default
    // changed there must be changed here too.
    if (!info->m_bVisible) keys.Add(L"Visible", 0);
    if (info->m_bFloating) {
      keys.Add(L"Horz", info->m_bHorz ? 1 : 0);
      keys.Add(L"Floating", 1);
    }
    if (info->m_pointPos.x != -1) keys.Add(L"XPos", info->m_pointPos.x);
    if (info->m_pointPos.y != -1) keys.Add(L"YPos", info->m_pointPos.y);
    if (info->m_nMRUWidth != 32767) keys.Add(L"MRUWidth", static_cast<int>(info->m_nMRUWidth));
    if (info->m_bDocking) {
      keys.Add(L"Docking", 1);
      keys.Add(L"MRUDockID", static_cast<int>(info->m_uMRUDockID));
      keys.Add(L"MRUDockLeftPos", info->m_rectMRUDockPos.left);
      keys.Add(L"MRUDockTopPos", info->m_rectMRUDockPos.top);
      keys.Add(L"MRUDockRightPos", info->m_rectMRUDockPos.right);
      keys.Add(L"MRUDockBottomPos", info->m_rectMRUDockPos.bottom);
      keys.Add(L"MRUFloatStyle", static_cast<int>(info->m_dwMRUFloatStyle));
      keys.Add(L"MRUFloatXPos", info->m_ptMRUFloatPos.x);
      keys.Add(L"MRUFloatYPos", info->m_ptMRUFloatPos.y);
    }
    if (info->m_arrBarID.GetSize() > 1) {
      keys.Add(L"Bars", static_cast<int>(info->m_arrBarID.GetSize()));
      for (INT_PTR j = 0; j < info->m_arrBarID.GetSize(); j++) {
        CString key;
        key.Format(L"Bar%d", static_cast<int>(j));
        // The array's pointer-sized slots carry ID numbers, not addresses.
        keys.Add(key, static_cast<int>(reinterpret_cast<UINT_PTR>(info->m_arrBarID[j])));
      }
    }
    writes.push_back(keys.Section(BarSection(strName, k), ZkProfileSection::WHOLE));
    k++;
  }
  SectionKeys tail;
  tail.Add(L"Bars", k);
  CSize screen = state.GetScreenSize();
  tail.Add(L"ScreenCX", static_cast<int>(screen.cx));
  tail.Add(L"ScreenCY", static_cast<int>(screen.cy));
  writes.push_back(tail.Section(strName, ZkProfileSection::KEYS));
  // The file is untouched until this call, so the reads above still see the earlier save.
  ZkWriteProfileStrings(writes, strFile);
  return 1;
}

// The bars must already exist in the frame under their saved IDs, since SetDockState looks them up
// by ID.
int CWndOpr::LoadBarState(CFrameWnd* pFrame, CString strName, CString strFile) {
  if (!pFrame) return 0;
  CDataFile data(strFile);
  if (data.GetData(strName, L"Ver", CString()) != kVer) return 0;
  CDockState state;
  const int bars = data.GetData(strName, L"Bars", 0);
  CSize screen(data.GetData(strName, L"ScreenCX", 0), data.GetData(strName, L"ScreenCY", 0));
  // Positions are scaled from this size to the present one as the state is applied.
  state.SetScreenSize(screen);
  for (int i = 0; i < bars && i < 4096; i++) {
    const CString s = BarSection(strName, i);
    CControlBarInfo* info = new CControlBarInfo;
    info->m_nBarID = static_cast<UINT>(data.GetData(s, L"BarID", 0));
    data.GetData(s, L"Visible", 1);
    info->m_bVisible = TRUE;  // a bar hidden at the save comes back shown
    info->m_bHorz = data.GetData(s, L"Horz", 1);
    info->m_bFloating = data.GetData(s, L"Floating", 0);
    info->m_pointPos = CPoint(data.GetData(s, L"XPos", -1), data.GetData(s, L"YPos", -1));
    info->m_nMRUWidth = static_cast<UINT>(data.GetData(s, L"MRUWidth", 32767));
    info->m_bDocking = data.GetData(s, L"Docking", 0);
    if (info->m_bDocking) {
      info->m_uMRUDockID = static_cast<UINT>(data.GetData(s, L"MRUDockID", 0));
      info->m_rectMRUDockPos.SetRect(data.GetData(s, L"MRUDockLeftPos", 0), data.GetData(s, L"MRUDockTopPos", 0),
                                     data.GetData(s, L"MRUDockRightPos", 0), data.GetData(s, L"MRUDockBottomPos", 0));
      info->m_dwMRUFloatStyle = static_cast<DWORD>(data.GetData(s, L"MRUFloatStyle", 0));
      info->m_ptMRUFloatPos = CPoint(data.GetData(s, L"MRUFloatXPos", 0), data.GetData(s, L"MRUFloatYPos", 0));
    }
    const int ids = data.GetData(s, L"Bars", 0);
    for (int j = 0; j < ids && j < 4096; j++) {
      CString key;
      key.Format(L"Bar%d", j);
      // Going through UINT first stops a negative number from being sign-extended on 64-bit: -1
      // becomes 0xFFFFFFFF, with the upper half zero.
      info->m_arrBarID.Add(reinterpret_cast<void*>(static_cast<UINT_PTR>(static_cast<UINT>(data.GetData(s, key, 0)))));
    }
    if (info->m_nBarID == AFX_IDW_STATUS_BAR) {
      delete info;
      continue;
    }
    // The state owns the record from here and deletes it in its destructor; the status bar's
    // record never gets here, hence the delete above.
    state.m_arrBarInfo.Add(info);
  }
  pFrame->SetDockState(state);
  pFrame->RecalcLayout();
  return 1;
}

// pBar ends up to the right of pLeftOf, in the same row. pLeftOf should be docked already, as its
// alignment style picks the side.
void CWndOpr::DockControlBarLeftOf(CFrameWnd* pFrame, CControlBar* pBar, CControlBar* pLeftOf) {
  if (!pFrame || !pBar || !pLeftOf) return;
  // Docking alone does not move the windows; without this, GetWindowRect could return a place from
  // before the last docking.
  pFrame->RecalcLayout();
  CRect rect;
  pLeftOf->GetWindowRect(&rect);
  // One pixel to the right makes the rectangle overlap pLeftOf but start after it, which is how
  // DockControlBar knows to put pBar behind it in that row.
  rect.OffsetRect(1, 0);
  const DWORD style = pLeftOf->GetBarStyle();
  UINT side = 0;
  if (style & CBRS_ALIGN_TOP) side = AFX_IDW_DOCKBAR_TOP;
  else if (style & CBRS_ALIGN_BOTTOM) side = AFX_IDW_DOCKBAR_BOTTOM;
  else if (style & CBRS_ALIGN_LEFT) side = AFX_IDW_DOCKBAR_LEFT;
  else if (style & CBRS_ALIGN_RIGHT) side = AFX_IDW_DOCKBAR_RIGHT;
  // If no alignment bit matched, side is 0, which lets the frame choose among the sides enabled
  // for docking.
  pFrame->DockControlBar(pBar, side, &rect);
}
