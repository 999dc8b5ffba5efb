// The kits' state in the suite's settings files (never the registry): the
// sizes of the sizing bars and the pane sizes of the splitters, each form
// with Ver. Written through the profile functions, which save atomically.
// Sizes are kept as at 96 dots an inch, so that a bar or pane comes back at
// the same look at any resolution.
#include <windows.h>

#include <algorithm>

#include "ST_SplitterWnd.h"
#include "SizingControlBar.h"
#include <wndscale.h>

namespace {

// LoadState wants an exact match, so changing this text makes it ignore all bar sizes saved
// before. The splitters do not check it.
const wchar_t kVer[] = L"3.1.60513";

CString ReadText(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPCWSTR file) {
  wchar_t buffer[512] = {0};
  GetPrivateProfileStringW(section, key, def, buffer, 512, file);
  return buffer;
}

void WriteSize(LPCWSTR section, LPCWSTR key, int value, LPCWSTR file) {
  CString text;
  text.Format(L"%d", ZkLogicalFromScreen(value));
  WritePrivateProfileStringW(section, key, text, file);
}

int ReadSize(LPCWSTR section, LPCWSTR key, int def, LPCWSTR file) {
  // The default is converted to the stored scale first because the result is converted back
  // whichever way it came. A missing key thus gives back about the size passed in, apart from
  // rounding.
  return ZkScreenFromLogical(static_cast<int>(GetPrivateProfileIntW(section, key, ZkLogicalFromScreen(def), file)));
}

}  // namespace

// --- sizing bars ---------------------------------------------------------------------

namespace {
CString BarSizeSection(LPCWSTR profile, int id) {
  CString section;
  // Profile "Main" and bar 59 give "Main-SCBar-59". Bars with the same control ID under one
  // profile would share a section, so the IDs must differ.
  section.Format(L"%s-SCBar-%d", profile ? profile : L"", id);
  return section;
}
}  // namespace

void CSizingControlBar::SaveState(LPCWSTR lpszProfileName, LPCWSTR lpszFile) {
  if (!lpszFile || !*lpszFile) return;
  const CString section = BarSizeSection(lpszProfileName, GetDlgCtrlID());
  WritePrivateProfileStringW(section, L"Ver", kVer, lpszFile);
  WriteSize(section, L"sizeHorzCX", m_szHorz.cx, lpszFile);
  WriteSize(section, L"sizeHorzCY", m_szHorz.cy, lpszFile);
  WriteSize(section, L"sizeVertCX", m_szVert.cx, lpszFile);
  WriteSize(section, L"sizeVertCY", m_szVert.cy, lpszFile);
  WriteSize(section, L"sizeFloatCX", m_szFloat.cx, lpszFile);
  WriteSize(section, L"sizeFloatCY", m_szFloat.cy, lpszFile);
}

void CSizingControlBar::LoadState(LPCWSTR lpszProfileName, LPCWSTR lpszFile) {
  if (!lpszFile || !*lpszFile) return;
  const CString section = BarSizeSection(lpszProfileName, GetDlgCtrlID());
  // A missing or different version leaves every size as it is.
  if (ReadText(section, L"Ver", L"", lpszFile) != kVer) return;
  // A missing key falls back to the bar's current size, and whatever is read is raised to the
  // minimum: a stored size that scales to 20 with a minimum of 32 gives 32.
  auto read = [&](LPCWSTR key, LONG current, LONG minimum) {
    return std::max<LONG>(minimum, ReadSize(section, key, current, lpszFile));
  };
  m_szHorz.cx = read(L"sizeHorzCX", m_szHorz.cx, m_szMinHorz.cx);
  m_szHorz.cy = read(L"sizeHorzCY", m_szHorz.cy, m_szMinHorz.cy);
  m_szVert.cx = read(L"sizeVertCX", m_szVert.cx, m_szMinVert.cx);
  m_szVert.cy = read(L"sizeVertCY", m_szVert.cy, m_szMinVert.cy);
  m_szFloat.cx = read(L"sizeFloatCX", m_szFloat.cx, m_szMinFloat.cx);
  m_szFloat.cy = read(L"sizeFloatCY", m_szFloat.cy, m_szMinFloat.cy);
}

namespace {
template <typename Visit>
void ForEachSizingBar(CFrameWnd* pFrame, Visit visit) {
  if (!pFrame) return;
  POSITION pos = pFrame->m_listControlBars.GetHeadPosition();
  while (pos) {
    // The frame's list holds control bars of other kinds too, so the class is tested before the
    // cast. GetNext has already moved pos on when the visitor runs.
    CControlBar* bar = static_cast<CControlBar*>(pFrame->m_listControlBars.GetNext(pos));
    if (bar && bar->IsKindOf(RUNTIME_CLASS(CSizingControlBar))) visit(static_cast<CSizingControlBar*>(bar));
  }
}
}  // namespace

void CSizingControlBar::GlobalLoadState(CFrameWnd* pFrame, LPCWSTR lpszProfileName, LPCWSTR lpszFile) {
  ForEachSizingBar(pFrame, [&](CSizingControlBar* bar) { bar->LoadState(lpszProfileName, lpszFile); });
}

void CSizingControlBar::GlobalSaveState(CFrameWnd* pFrame, LPCWSTR lpszProfileName, LPCWSTR lpszFile) {
  ForEachSizingBar(pFrame, [&](CSizingControlBar* bar) { bar->SaveState(lpszProfileName, lpszFile); });
}

// --- splitters ------------------------------------------------------------------------

namespace {
CString PanesKey(int level) {
  CString key;
  // Nested splitters can share one section, where only the level keeps their entries apart: level
  // 2 is stored under "Panes_2".
  key.Format(L"Panes_%d", level);
  return key;
}

// A nested splitter keeps its panes beside its owner's (its own key) unless
// it was given a file of its own.
void ShareFile(const ST_SplitterWnd& owner, ST_SplitterWnd& sub) {
  if (!sub.m_strFile.IsEmpty()) return;
  sub.m_strFile = owner.m_strFile;
  sub.m_strSection = owner.m_strSection;
}
}  // namespace

void ST_SplitterWnd::SaveToRegistry() {
  RememberSize();
  if (!m_strFile.IsEmpty()) {
    CString value;
    // The order is hidden column, first size, hidden row, second size, and SetInitialStatus reads
    // it back the same way. A size of -1 is written as 100. With no column hidden (-1), no first
    // size, row 1 hidden and a second size of 240 in the stored scale, the text is "-1 100 1 240".
    value.Format(L"%d %d %d %d", GetHiddenColumn(), m_nSize1 == -1 ? 100 : ZkLogicalFromScreen(m_nSize1),
                 GetHiddenRow(), m_nSize2 == -1 ? 100 : ZkLogicalFromScreen(m_nSize2));
    WritePrivateProfileStringW(m_strSection, PanesKey(m_nLevel), value, m_strFile);
  }
  for (ST_SplitterWnd* sub : m_pSub)
    if (sub) {
      // The file and section must be handed down before the nested splitter saves; its own call
      // then passes them on to the next level.
      ShareFile(*this, *sub);
      sub->SaveToRegistry();
    }
}

void ST_SplitterWnd::SetInitialStatus() {
  const CString text = ReadText(m_strSection, PanesKey(m_nLevel), L"-1 150 -1 150", m_strFile);
  if (text.IsEmpty()) return;
  int hiddenCol = -1, size1 = m_nSize1, hiddenRow = -1, size2 = m_nSize2;
  // The count tells which sizes came from the text. Only those are in the stored scale and need
  // converting; the others still hold the current screen size. "0 120" gives 2, so the first size
  // is converted and the second left alone.
  const int read = swscanf(text, L"%d %d %d %d", &hiddenCol, &size1, &hiddenRow, &size2);
  if (read >= 2) size1 = ZkScreenFromLogical(size1);
  if (read >= 4) size2 = ZkScreenFromLogical(size2);
  m_nSize1 = size1;
  m_nSize2 = size2;
  if (m_hWnd) {
    // Both indices are stored, but only the one for this splitter's direction is used.
    const int hidden = m_bVertical ? hiddenCol : hiddenRow;
    ApplySizes();
    // A side is hidden only if the index is 0 or 1 and neither side is hidden yet, so loading
    // never adds a second hidden side. Otherwise the new sizes just need a fresh layout.
    if ((hidden == 0 || hidden == 1) && !IsSideHidden(hidden) && !IsSideHidden(1 - hidden)) {
      if (m_bVertical) HideColumn(hidden);
      else HideRow(hidden);
    } else {
      RecalcLayout();
    }
  }
  for (ST_SplitterWnd* sub : m_pSub)
    if (sub) {
      ShareFile(*this, *sub);
      sub->SetInitialStatus();
    }
}
