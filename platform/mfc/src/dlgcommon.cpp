// File and folder dialogs: the request goes to the answerer; the answer is
// checked as the system dialog checks it and written into OPENFILENAME.
#include <afxdlgs.h>

#include "wndimpl.h"

#include <functional>

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFolderPickerDialog, CFileDialog)

namespace {

DWORD g_lastError = 0;

bool IsAbsolute(const std::wstring& p) {
  if (p.empty()) return false;
  if (p[0] == L'\\' || p[0] == L'/') return true;
  return p.size() >= 2 && p[1] == L':';
}

size_t LastSep(const std::wstring& p) { return p.find_last_of(L"\\/"); }

std::wstring Join(const std::wstring& dir, const std::wstring& name) {
  if (dir.empty()) return name;
  wchar_t last = dir.back();
  std::wstring sep = dir.find(L'\\') != std::wstring::npos ? L"\\" : L"/";
  return (last == L'\\' || last == L'/') ? dir + name : dir + sep + name;
}

std::wstring BaseDir(const OPENFILENAMEW& ofn) {
  if (ofn.lpstrInitialDir && *ofn.lpstrInitialDir) return ofn.lpstrInitialDir;
  if (ofn.lpstrFile && *ofn.lpstrFile) {
    std::wstring f = ofn.lpstrFile;
    size_t s = LastSep(f);
    if (s != std::wstring::npos && IsAbsolute(f)) return f.substr(0, s);
  }
  wchar_t cur[MAX_PATH * 4] = {0};
  GetCurrentDirectoryW(MAX_PATH * 4, cur);
  return cur;
}

std::wstring FilterText(LPCWSTR f) {
  std::wstring out;
  if (!f) return out;
  while (*f) {
    std::wstring part = f;
    out += part + L"|";
    f += part.size() + 1;
  }
  if (!out.empty()) out += L"|";
  return out;
}

bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool DirExists(const std::wstring& p) {
  DWORD a = GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::wstring> Lines(const std::wstring& t) {
  std::vector<std::wstring> v;
  size_t s = 0;
  while (s <= t.size()) {
    size_t e = t.find(L'\n', s);
    if (e == std::wstring::npos) e = t.size();
    std::wstring l = t.substr(s, e - s);
    if (!l.empty() && l.back() == L'\r') l.pop_back();
    if (!l.empty()) v.push_back(l);
    s = e + 1;
  }
  return v;
}

int Message(HWND owner, const std::wstring& text, UINT type) {
  return MessageBoxW(owner, text.c_str(), L"", type);
}

// The common part of the open and save dialogs; onOk may reject a name.
BOOL AskFile(OPENFILENAMEW& ofn, bool open, const std::function<bool()>& onOk) {
  g_lastError = 0;
  if (!ofn.lpstrFile || ofn.nMaxFile == 0) {
    g_lastError = FNERR_INVALIDFILENAME;
    return FALSE;
  }
  for (int round = 0; round < 16; ++round) {
    ZkPrompt p;
    p.kind = ZkPromptKind::FileDialog;
    p.owner = ofn.hwndOwner;
    p.caption = ofn.lpstrTitle && *ofn.lpstrTitle ? ofn.lpstrTitle : (open ? L"打开" : L"另存为");
    p.fields[L"mode"] = open ? L"open" : L"save";
    p.fields[L"filter"] = FilterText(ofn.lpstrFilter);
    p.fields[L"defext"] = ofn.lpstrDefExt ? ofn.lpstrDefExt : L"";
    p.fields[L"file"] = ofn.lpstrFile;
    p.fields[L"folder"] = ofn.lpstrInitialDir ? ofn.lpstrInitialDir : L"";
    p.fields[L"flags"] = std::to_wstring(ofn.Flags);
    p.choices = {IDOK, IDCANCEL};
    p.defaultId = IDCANCEL;
    ZkAnswer a = ZkAsk(p);
    if (a.id != IDOK) return FALSE;
    std::vector<std::wstring> names = Lines(a.text);
    if (names.empty()) return FALSE;
    if (names.size() > 1 && !(ofn.Flags & OFN_ALLOWMULTISELECT)) names.resize(1);
    std::wstring base = BaseDir(ofn);
    bool ok = true;
    for (auto& n : names) {
      if (!IsAbsolute(n)) n = Join(base, n);
      size_t s = LastSep(n);
      std::wstring file = s == std::wstring::npos ? n : n.substr(s + 1);
      std::wstring dext = ofn.lpstrDefExt ? ofn.lpstrDefExt : L"";
      if (dext.size() > 3) dext.resize(3);  // only the first three characters count
      if (!dext.empty() && dext != L"*" && file.find(L'.') == std::wstring::npos && !Exists(n)) n += L"." + dext;
      std::wstring dir = s == std::wstring::npos ? L"" : n.substr(0, s);
      if (file.empty()) {
        ok = false;
        break;
      }
      if ((ofn.Flags & OFN_PATHMUSTEXIST) && !dir.empty() && !DirExists(dir)) {
        Message(ofn.hwndOwner, n + L"\n路径不存在。\n请检查路径是否正确，然后重试。", MB_OK | MB_ICONWARNING);
        ok = false;
        break;
      }
      if (open && (ofn.Flags & OFN_FILEMUSTEXIST) && !Exists(n)) {
        Message(ofn.hwndOwner, n + L"\n找不到文件。\n请检查文件名是否正确，然后重试。", MB_OK | MB_ICONWARNING);
        ok = false;
        break;
      }
      if (!open && (ofn.Flags & OFN_OVERWRITEPROMPT) && Exists(n) &&
          Message(ofn.hwndOwner, n + L" 已存在。\n要替换它吗?", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
        ok = false;
        break;
      }
      if (open && (ofn.Flags & OFN_CREATEPROMPT) && !Exists(n) &&
          Message(ofn.hwndOwner, n + L"\n该文件不存在。\n要创建该文件吗?", MB_YESNO | MB_ICONQUESTION) != IDYES) {
        ok = false;
        break;
      }
    }
    if (!ok) continue;  // the dialog stays: ask again
    // the result: one full path, or (several) the folder and the names
    std::wstring out;
    if (names.size() == 1) {
      out = names[0];
      out.push_back(L'\0');
    } else {
      std::wstring dir = names[0].substr(0, LastSep(names[0]));
      out = dir;
      out.push_back(L'\0');
      for (auto& n : names) {
        out += n.substr(LastSep(n) + 1);
        out.push_back(L'\0');
      }
    }
    out.push_back(L'\0');
    if (out.size() > ofn.nMaxFile) {
      g_lastError = FNERR_BUFFERTOOSMALL;
      if (ofn.nMaxFile >= 1) *(WORD*)ofn.lpstrFile = (WORD)std::min<size_t>(out.size(), 0xFFFF);
      return FALSE;
    }
    std::copy(out.begin(), out.end(), ofn.lpstrFile);
    std::wstring first = names[0];
    size_t s = LastSep(first);
    ofn.nFileOffset = (WORD)(names.size() == 1 ? (s == std::wstring::npos ? 0 : s + 1) : (LastSep(names[0]) + 1));
    size_t dot = first.find_last_of(L'.');
    ofn.nFileExtension = (WORD)((dot != std::wstring::npos && (s == std::wstring::npos || dot > s)) ? dot + 1 : 0);
    if (ofn.lpstrFileTitle && ofn.nMaxFileTitle)
      ZkCopyText(first.substr(s == std::wstring::npos ? 0 : s + 1), ofn.nMaxFileTitle, (LPARAM)ofn.lpstrFileTitle);
    if (onOk && !onOk()) continue;
    return TRUE;
  }
  return FALSE;
}

}  // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return ofn && AskFile(*ofn, true, nullptr); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return ofn && AskFile(*ofn, false, nullptr); }
DWORD CommDlgExtendedError() { return g_lastError; }

// --- CFileDialog ---------------------------------------------------------------------------------
CFileDialog::CFileDialog(BOOL bOpen, LPCTSTR defExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter, CWnd* parent, DWORD,
                         BOOL)
    : CCommonDialog(parent), m_ofn{}, m_bOpenFileDialog(bOpen) {
  m_szFileName[0] = 0;
  m_szFileTitle[0] = 0;
  m_ofn.lStructSize = sizeof(m_ofn);
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = _countof(m_szFileName);
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = _countof(m_szFileTitle);
  m_ofn.Flags = flags | OFN_ENABLEHOOK | OFN_EXPLORER;
  if (defExt) {
    m_strDefExt = defExt;
    m_ofn.lpstrDefExt = m_strDefExt;
  }
  if (fileName) wcsncpy(m_szFileName, fileName, _countof(m_szFileName) - 1);
  if (filter) {
    // "a|b|c|d||" becomes "a\0b\0c\0d\0\0"
    std::wstring f = filter;
    for (auto& ch : f)
      if (ch == L'|') ch = L'\0';
    m_strFilter = CString(f.c_str(), (int)f.size());
    m_ofn.lpstrFilter = m_strFilter;
    m_ofn.nFilterIndex = 1;
  }
}

CFileDialog::~CFileDialog() = default;

BOOL CFileDialog::OnFileNameOK() { return FALSE; }

INT_PTR CFileDialog::DoModal() {
  if (!m_ofn.hwndOwner) {
    CWnd* owner = CWnd::GetSafeOwner(m_pParentWnd, nullptr);
    m_ofn.hwndOwner = owner ? owner->m_hWnd : nullptr;
  }
  BOOL ok = AskFile(m_ofn, m_bOpenFileDialog != FALSE, [this]() { return !OnFileNameOK(); });
  return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const {
  if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) && m_ofn.lpstrFile) {
    POSITION pos = GetStartPosition();
    return pos ? GetNextPathName(pos) : CString();
  }
  return CString(m_ofn.lpstrFile ? m_ofn.lpstrFile : L"");
}

CString CFileDialog::GetFileName() const {
  CString p = GetPathName();
  int s = std::max(p.ReverseFind(L'\\'), p.ReverseFind(L'/'));
  return p.Mid(s + 1);
}

CString CFileDialog::GetFileExt() const {
  CString f = GetFileName();
  int d = f.ReverseFind(L'.');
  return d < 0 ? CString() : f.Mid(d + 1);
}

CString CFileDialog::GetFileTitle() const {
  CString f = GetFileName();
  int d = f.ReverseFind(L'.');
  return d < 0 ? f : f.Left(d);
}

CString CFileDialog::GetFolderPath() const {
  CString p = GetPathName();
  int s = std::max(p.ReverseFind(L'\\'), p.ReverseFind(L'/'));
  return s < 0 ? CString() : p.Left(s);
}

BOOL CFileDialog::GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }

POSITION CFileDialog::GetStartPosition() const {
  return (m_ofn.lpstrFile && *m_ofn.lpstrFile) ? (POSITION)m_ofn.lpstrFile : nullptr;
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
  const wchar_t* base = m_ofn.lpstrFile;
  const wchar_t* p = (const wchar_t*)pos;
  if (!p || !base) {
    pos = nullptr;
    return CString();
  }
  size_t firstLen = wcslen(base);
  bool multi = base[firstLen + 1] != 0;
  if (!multi) {
    pos = nullptr;
    return CString(base);
  }
  if (p == base) p = base + firstLen + 1;  // the first name after the folder
  CString name(p);
  const wchar_t* next = p + wcslen(p) + 1;
  pos = *next ? (POSITION)next : nullptr;
  return CString(Join(base, (LPCTSTR)name).c_str());
}

// --- folders ----------------------------------------------------------------------------------------
BOOL ZkBrowseForFolder(HWND owner, LPCTSTR title, LPCTSTR initial, CString& out) {
  ZkPrompt p;
  p.kind = ZkPromptKind::FolderDialog;
  p.owner = owner;
  p.caption = title ? title : L"浏览文件夹";
  p.fields[L"folder"] = initial ? initial : L"";
  p.choices = {IDOK, IDCANCEL};
  p.defaultId = IDCANCEL;
  ZkAnswer a = ZkAsk(p);
  std::vector<std::wstring> lines = Lines(a.text);
  if (a.id != IDOK || lines.empty()) return FALSE;
  std::wstring f = lines[0];
  if (!IsAbsolute(f) && initial && *initial) f = Join(initial, f);
  out = f.c_str();
  return TRUE;
}

CFolderPickerDialog::CFolderPickerDialog(LPCTSTR folder, DWORD flags, CWnd* parent, DWORD, BOOL)
    : CFileDialog(TRUE, nullptr, nullptr, flags, nullptr, parent) {
  if (folder) m_strFolder = folder;
}

INT_PTR CFolderPickerDialog::DoModal() {
  CWnd* owner = CWnd::GetSafeOwner(m_pParentWnd, nullptr);
  CString f;
  if (!ZkBrowseForFolder(owner ? owner->m_hWnd : nullptr, m_strTitle.IsEmpty() ? nullptr : (LPCTSTR)m_strTitle,
                         m_strFolder.IsEmpty() ? nullptr : (LPCTSTR)m_strFolder, f))
    return IDCANCEL;
  wcsncpy(m_ofn.lpstrFile, f, m_ofn.nMaxFile - 1);
  m_ofn.lpstrFile[m_ofn.nMaxFile - 1] = 0;
  m_ofn.lpstrFile[std::min<size_t>(wcslen(m_ofn.lpstrFile) + 1, m_ofn.nMaxFile - 1)] = 0;
  return IDOK;
}
