#pragma once
// Opens dialog templates as the window layer lays them out at their fonts'
// real sizes and checks them as a user sees them: every label whole inside
// its control, every control inside its dialog, no two controls over one
// another. Prints what it checked.
#include <afxwin.h>
#include <layout_faults.h>
#include <zklayout.h>
#include <zkwin.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace layout_check {

inline std::wstring TemplateName(const ZkDlgTemplate& t) {
  std::wstring n = t.strName.IsEmpty() ? L"#" + std::to_wstring(t.nID) : std::wstring((LPCTSTR)t.strName);
  if (!t.strCaption.IsEmpty()) n += L" \"" + std::wstring((LPCTSTR)t.strCaption) + L"\"";
  return n;
}

// The faults of one live window, its checked controls printed under title.
inline std::vector<std::wstring> CheckWindow(HWND h, const std::wstring& title) {
  std::vector<std::wstring> faults, checked;
  ZkLayoutFaults(h, &faults, &checked);
  std::printf("checked %s: %zu controls\n", ZkToUtf8(title).c_str(), checked.size());
  for (const std::wstring& c : checked) std::printf("  %s\n", ZkToUtf8(c).c_str());
  return faults;
}

// A template whose dialog's code lays it out (shows and hides its controls,
// moves them, gives them pictures for texts): checked as the window the
// user sees, by its own tests, not as its template stands.
struct LaidOutByCode {
  UINT id;
  const wchar_t* caption;
  const char* why;
};

// Every template registered by the given modules (all modules when empty),
// each opened as a plain dialog: the layout its template gives, before any
// code of its own moves a control. The faults, each after its template's name.
inline std::vector<std::wstring> CheckTemplates(const std::vector<HINSTANCE>& modules, int* pCount = nullptr,
                                                const std::vector<LaidOutByCode>& byCode = {}) {
  std::vector<std::wstring> all;
  CWnd host;
  host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP, CRect(0, 0, 1600, 1000), nullptr, 0);
  int count = 0;
  for (const auto& mt : ZkDialogTemplates()) {
    if (!modules.empty() && std::find(modules.begin(), modules.end(), mt.first) == modules.end()) continue;
    ZkDlgTemplate t = *mt.second;
    bool skip = false;
    for (const LaidOutByCode& b : byCode)
      if (b.id == t.nID && t.strCaption == b.caption) {
        std::printf("template %s: laid out by its code (%s)\n", ZkToUtf8(TemplateName(t)).c_str(), b.why);
        skip = true;
      }
    if (skip) continue;
    t.dwStyle |= WS_VISIBLE;
    t.nMenuID = 0;
    CDialog dlg;
    if (!dlg.CreateIndirect(&t, &host)) {
      all.push_back(TemplateName(t) + L": cannot be opened");
      continue;
    }
    ++count;
    for (const std::wstring& f : CheckWindow(dlg.m_hWnd, L"template " + TemplateName(t)))
      all.push_back(TemplateName(t) + L": " + f);
    dlg.DestroyWindow();
  }
  host.DestroyWindow();
  if (pCount) *pCount = count;
  return all;
}

inline std::string Joined(const std::vector<std::wstring>& lines) {
  std::string s;
  for (const std::wstring& l : lines) s += ZkToUtf8(l) + "\n";
  return s;
}

}  // namespace layout_check
