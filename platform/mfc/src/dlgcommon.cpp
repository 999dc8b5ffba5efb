// File and folder dialogs: the request goes to the answerer; the answer is
// checked as the system dialog checks it and written into OPENFILENAME.
#include <afxdlgs.h>

#include "wndimpl.h"

#include <commctrl.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <zkwin.h>

#include <functional>

// Turns a file dialog request into checked paths in the caller's OPENFILENAME, by one of two
// routes. GetOpenFileNameW, GetSaveFileNameW and Vista-style CFileDialogs go through AskFile,
// which puts the request to ZkAsk and asks again when a name fails. Other CFileDialogs that still
// carry the hook and Explorer flags run a real dialog whose list, name box and type box are driven
// by notifications it sends to itself. Both routes meet in CheckNames and then StoreNames, and the
// CFileDialog getters afterwards read the buffer StoreNames filled. Folder picking shares only the
// prompt mechanism and ends in the same buffer.
IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFolderPickerDialog, CFileDialog)

namespace {

// One value for all dialogs: AskFile and the live dialog's start reset it to 0, so after a plain
// cancel CommDlgExtendedError gives 0, and a nonzero value means the request itself failed.
DWORD g_lastError = 0;

// Takes both path styles: a leading separator ("/home", "\\srv") or a colon in second place
// ("C:\a"). Only the second character is tested, not what follows it.
bool IsAbsolute(const std::wstring& p) {
  if (p.empty()) return false;
  if (p[0] == L'\\' || p[0] == L'/') return true;
  return p.size() >= 2 && p[1] == L':';
}

// Gives npos for a bare name; callers test for that before they cut the text.
size_t LastSep(const std::wstring& p) { return p.find_last_of(L"\\/"); }

// The separator follows the folder's own style: "C:\d" and "a" give "C:\d\a", "/home/u" and "a"
// give "/home/u/a". The empty folder must be handled first, since back() on an empty string is
// undefined.
std::wstring Join(const std::wstring& dir, const std::wstring& name) {
  if (dir.empty()) return name;
  wchar_t last = dir.back();
  std::wstring sep = dir.find(L'\\') != std::wstring::npos ? L"\\" : L"/";
  return (last == L'\\' || last == L'/') ? dir + name : dir + sep + name;
}

// Declared ahead because DefaultFolder needs it before its definition below.
bool DirExists(const std::wstring& p);

// The folder the last name was picked in, for dialogs that name none.
std::wstring& LastFolder() {
  // Lives as long as the program and is handed out by reference, so AskFile records a new folder
  // by assigning through it.
  static std::wstring folder;
  return folder;
}

// A dialog that names no folder opens where the user last picked a file,
// else in the documents folder, else home: never in the program's working
// folder, which for a host started from a shell is anybody's folder.
std::wstring DefaultFolder() {
  // The remembered folder may have been removed since the last pick, so it is tested again on each
  // use.
  if (!LastFolder().empty() && DirExists(LastFolder())) return LastFolder();
  for (int csidl : {CSIDL_PERSONAL, CSIDL_PROFILE}) {
    wchar_t f[MAX_PATH * 4] = {0};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, f)) && f[0] && DirExists(f)) return f;
  }
  // Reached only when there is no usable remembered, documents or home folder; then the working
  // folder serves after all.
  wchar_t cur[MAX_PATH * 4] = {0};
  GetCurrentDirectoryW(MAX_PATH * 4, cur);
  return cur;
}

// The first source that yields a folder wins: the caller's initial folder, then the folder part of
// an absolute starting name, then the default. A relative starting name such as "sub\a.txt" says
// nothing about the folder here.
std::wstring BaseDir(const OPENFILENAMEW& ofn) {
  if (ofn.lpstrInitialDir && *ofn.lpstrInitialDir) return ofn.lpstrInitialDir;
  if (ofn.lpstrFile && *ofn.lpstrFile) {
    std::wstring f = ofn.lpstrFile;
    size_t s = LastSep(f);
    if (s != std::wstring::npos && IsAbsolute(f)) return f.substr(0, s);
  }
  return DefaultFolder();
}

// Turns the double-null list into one text with bars, the reverse of what the CFileDialog
// constructor does: "Text\0*.txt\0\0" grows to "Text|*.txt|" and the last bar makes it
// "Text|*.txt||". A null or empty filter gives an empty text.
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

// True for folders as well as files; use DirExists where the difference matters.
bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool DirExists(const std::wstring& p) {
  DWORD a = GetFileAttributesW(p.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would pass
  // the folder test.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The non-empty parts of a text between separators (a '\r' before a
// separator dropped).
std::vector<std::wstring> Split(const std::wstring& t, wchar_t sep) {
  std::vector<std::wstring> v;
  size_t s = 0;
  // The bound lets s equal the length, where find gives npos and the last, empty part is dropped;
  // s then passes the end and the loop stops. "a\r\n\nb" split at '\n' gives "a" and "b".
  while (s <= t.size()) {
    size_t e = t.find(sep, s);
    if (e == std::wstring::npos) e = t.size();
    std::wstring l = t.substr(s, e - s);
    if (!l.empty() && l.back() == L'\r') l.pop_back();
    if (!l.empty()) v.push_back(l);
    s = e + 1;
  }
  return v;
}

std::vector<std::wstring> Lines(const std::wstring& t) { return Split(t, L'\n'); }

int Message(HWND owner, const std::wstring& text, UINT type, const std::wstring& caption = std::wstring()) {
  return MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}

// The title of an open or save dialog.
std::wstring FileDialogCaption(const OPENFILENAMEW& ofn, bool open) {
  // An empty title counts as none, and the default depends on the mode.
  return ofn.lpstrTitle && *ofn.lpstrTitle ? ofn.lpstrTitle : (open ? L"打开" : L"另存为");
}


// Completes each name (folder, default extension) and checks it as the
// system dialog does, with its messages; false when one fails (the dialog stays).
bool CheckNames(const OPENFILENAMEW& ofn, bool open, std::vector<std::wstring>& names, const std::wstring& base) {
  // The names are completed in place, so after a false return some may already be changed; both
  // callers then drop the list. With base "C:\d" and default extension "text", the name "a"
  // becomes "C:\d\a.tex".
  std::wstring cap = FileDialogCaption(ofn, open);
  for (auto& n : names) {
    if (!IsAbsolute(n)) n = Join(base, n);
    size_t s = LastSep(n);
    std::wstring file = s == std::wstring::npos ? n : n.substr(s + 1);
    // a pattern ("*.mkf") picks what the dialog lists, it names no file
    if (file.find_first_of(L"*?") != std::wstring::npos) return false;
    std::wstring dext = ofn.lpstrDefExt ? ofn.lpstrDefExt : L"";
    if (dext.size() > 3) dext.resize(3);  // only the first three characters count
    // The extension is added only to a name without a dot, and only if no such path exists: an
    // existing "notes" is taken as it stands. This must come before the existence checks below,
    // which have to see the final name.
    if (!dext.empty() && dext != L"*" && file.find(L'.') == std::wstring::npos && !Exists(n)) n += L"." + dext;
    std::wstring dir = s == std::wstring::npos ? L"" : n.substr(0, s);
    // A path that ends in a separator names a folder, not a file.
    if (file.empty()) return false;
    // A file right under "/" has an empty folder part, which is not looked up.
    if ((ofn.Flags & OFN_PATHMUSTEXIST) && !dir.empty() && !DirExists(dir)) {
      Message(ofn.hwndOwner, n + L"\n路径不存在。\n请检查路径是否正确，然后重试。", MB_OK | MB_ICONWARNING, cap);
      return false;
    }
    if (open && (ofn.Flags & OFN_FILEMUSTEXIST) && !Exists(n)) {
      Message(ofn.hwndOwner, n + L"\n找不到文件。\n请检查文件名是否正确，然后重试。", MB_OK | MB_ICONWARNING, cap);
      return false;
    }
    // The question is asked only if the file is there, thanks to the order of the && terms. No is
    // the default button, so a careless Enter does not replace a file.
    if (!open && (ofn.Flags & OFN_OVERWRITEPROMPT) && Exists(n) &&
        Message(ofn.hwndOwner, n + L" 已存在。\n要替换它吗?", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, cap) != IDYES)
      return false;
    // Reached for a missing file only without OFN_FILEMUSTEXIST, since that check has already
    // returned.
    if (open && (ofn.Flags & OFN_CREATEPROMPT) && !Exists(n) &&
        Message(ofn.hwndOwner, n + L"\n该文件不存在。\n要创建该文件吗?", MB_YESNO | MB_ICONQUESTION, cap) != IDYES)
      return false;
  }
  return !names.empty();
}

// Writes the result into the OPENFILENAME: one full path, or (several) the
// folder and the names; FALSE when the buffer is too small.
BOOL StoreNames(OPENFILENAMEW& ofn, const std::vector<std::wstring>& names) {
  // Needs at least one name. One name is laid out as "C:\d\a.txt\0\0", several as
  // "C:\d\0a.txt\0b.txt\0\0"; the folder is taken from the first name and the others give only
  // their last part, so all must lie in one folder. GetNextPathName relies on this layout.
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
  // The second null ends the list; it is also how a reader tells one path from a folder with
  // names.
  out.push_back(L'\0');
  // Counted in characters with the nulls: "C:\d\a.txt" has 10 and needs 12. In the failing case
  // the first WORD of the buffer receives the needed size, capped at 65535, in place of a path.
  if (out.size() > ofn.nMaxFile) {
    g_lastError = FNERR_BUFFERTOOSMALL;
    if (ofn.nMaxFile >= 1) *(WORD*)ofn.lpstrFile = (WORD)std::min<size_t>(out.size(), 0xFFFF);
    return FALSE;
  }
  std::copy(out.begin(), out.end(), ofn.lpstrFile);
  std::wstring first = names[0];
  size_t s = LastSep(first);
  // Both layouts give the same offset for the same first name: in "C:\d\a.txt" the last separator
  // is at 4, so the name starts at 5, and with several names the null after the folder stands
  // where that separator was.
  ofn.nFileOffset = (WORD)(names.size() == 1 ? (s == std::wstring::npos ? 0 : s + 1) : (LastSep(names[0]) + 1));
  size_t dot = first.find_last_of(L'.');
  // The dot counts only after the last separator. "C:\d\a.txt" has it at 6 and gives 7; in
  // "C:\v1.2\readme" the dot at 5 lies before the separator at 7, so the result is 0.
  ofn.nFileExtension = (WORD)((dot != std::wstring::npos && (s == std::wstring::npos || dot > s)) ? dot + 1 : 0);
  if (ofn.lpstrFileTitle && ofn.nMaxFileTitle)
    ZkCopyText(first.substr(s == std::wstring::npos ? 0 : s + 1), ofn.nMaxFileTitle, (LPARAM)ofn.lpstrFileTitle);
  return TRUE;
}

// The common part of the open and save dialogs; onOk may reject a name.
BOOL AskFile(OPENFILENAMEW& ofn, bool open, const std::function<bool()>& onOk) {
  g_lastError = 0;
  // StoreNames writes into this buffer and the prompt reads it, so a request without one is turned
  // down before anything is asked.
  if (!ofn.lpstrFile || ofn.nMaxFile == 0) {
    g_lastError = FNERR_INVALIDFILENAME;
    return FALSE;
  }
  // A rejected name leads to a new prompt, as if the dialog had stayed open. The limit keeps an
  // answerer that repeats the same bad name from looping without end; after 16 rounds the call
  // fails like a cancel.
  for (int round = 0; round < 16; ++round) {
    ZkPrompt p;
    p.kind = ZkPromptKind::FileDialog;
    p.owner = ofn.hwndOwner;
    p.caption = FileDialogCaption(ofn, open);
    p.fields[L"mode"] = open ? L"open" : L"save";
    p.fields[L"filter"] = FilterText(ofn.lpstrFilter);
    p.fields[L"defext"] = ofn.lpstrDefExt ? ofn.lpstrDefExt : L"";
    p.fields[L"file"] = ofn.lpstrFile;
    p.fields[L"folder"] = BaseDir(ofn);
    p.fields[L"flags"] = std::to_wstring(ofn.Flags);
    p.fields[L"filterindex"] = std::to_wstring(ofn.nFilterIndex);
    p.choices = {IDOK, IDCANCEL};
    p.defaultId = IDCANCEL;
    ZkAnswer a = ZkAsk(p);
    if (a.id != IDOK) return FALSE;
    std::vector<std::wstring> names = Lines(a.text);
    // OK without a name is treated as a cancel.
    if (names.empty()) return FALSE;
    // Without OFN_ALLOWMULTISELECT the caller expects a single path, so further names are dropped
    // before they are checked.
    if (names.size() > 1 && !(ofn.Flags & OFN_ALLOWMULTISELECT)) names.resize(1);
    if (!CheckNames(ofn, open, names, BaseDir(ofn))) continue;  // the dialog stays: ask again
    // Asking again would not enlarge the buffer, so this ends the call, with the reason left in
    // g_lastError.
    if (!StoreNames(ofn, names)) return FALSE;
    // Runs after StoreNames because the callback reads the chosen path from the buffer. When it
    // refuses, that buffer is already overwritten, so the next prompt starts from the refused
    // name.
    if (onOk && !onOk()) continue;
    // Remembered only once the name has passed every check; a cancelled or refused pick leaves the
    // folder as it was.
    if (LastSep(names[0]) != std::wstring::npos) LastFolder() = names[0].substr(0, LastSep(names[0]));
    return TRUE;
  }
  return FALSE;
}

// The shell view: a frame for the folder's list view (id 1) that passes the
// list's notifications on to the dialog.
LRESULT CALLBACK ShellViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NOTIFY:
      // The list's parent is this frame, not the dialog, so without forwarding
      // CFileDialog::OnNotify would not hear of selections and double clicks. The result goes back
      // to the list unchanged.
      return ::SendMessageW(::GetParent(h), WM_NOTIFY, wp, lp);
    case WM_SIZE:
      if (HWND list = ::GetDlgItem(h, 1)) ::MoveWindow(list, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
  }
  return ::DefWindowProcW(h, msg, wp, lp);
}

// Builds the controls under the standard Explorer dialog ids, by which the CFileDialog code finds
// them. Positions are in dialog units.
ZkDlgTemplate ExplorerTemplate(bool open, const OPENFILENAMEW& ofn) {
  // The window class must exist before the dialog creates its lst2 control, and needs registering
  // only once.
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ShellViewProc;
    wc.lpszClassName = L"SHELLDLL_DefView";
    AfxRegisterClass(&wc);
    registered = true;
  }
  std::wstring caption = FileDialogCaption(ofn, open);
  ZkDlgTemplate t(0, caption.c_str(), 0, 0, 280, 184, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, L"MS Shell Dlg", 8);
  t.Control(L"", lst2, L"SHELLDLL_DefView", WS_VISIBLE | WS_BORDER | WS_TABSTOP, 7, 7, 266, 128);
  t.LText(L"文件名(&N):", stc3, 7, 146, 50, 8);
  t.ComboBox(cmb13, 60, 144, 150, 100, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL);
  // Lies in the same place as the cmb13 box; OnInitDialog hides it, and cmb13 is the name field
  // the code reads and writes.
  t.EditText(edt1, 60, 144, 150, 12);
  t.LText(L"文件类型(&T):", stc2, 7, 164, 50, 8);
  t.ComboBox(cmb1, 60, 162, 150, 100, CBS_DROPDOWNLIST | WS_VSCROLL);
  t.DefPushButton(open ? L"打开(&O)" : L"保存(&S)", IDOK, 220, 144, 53, 14);
  t.PushButton(L"取消", IDCANCEL, 220, 162, 53, 14);
  return t;
}

// The names of a text of quoted names ("a" "b"); blanks outside quotes part them too.
std::vector<std::wstring> QuotedNames(const std::wstring& spec) {
  std::vector<std::wstring> out;
  std::wstring cur;
  bool in = false;
  for (wchar_t c : spec) {
    if (c == L'"') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
      in = !in;
    } else if (in || (c != L' ' && c != L'\t')) {
      cur += c;
    } else if (!cur.empty()) {
      out.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// The patterns of filter entry `index` (1-based; 0 counts as 1), "*" without a filter.
std::vector<std::wstring> FilterPatterns(LPCWSTR f, DWORD index) {
  // Expects descriptions and patterns in pairs. With "Text\0*.txt;*.md\0All\0*\0\0", index 1 gives
  // "*.txt" and "*.md".
  if (!f || !*f) return {L"*"};
  if (index == 0) index = 1;
  for (DWORD i = 1; *f; ++i) {
    std::wstring desc = f;
    f += desc.size() + 1;
    std::wstring pat = f;
    f += pat.size() + 1;
    // After the pattern is passed, a null at f marks the end of the list, so an index beyond it
    // takes the last entry.
    if (i == index || !*f) {
      std::vector<std::wstring> out;
      for (std::wstring one : Split(pat, L';')) {
        while (!one.empty() && one.front() == L' ') one.erase(0, 1);
        if (!one.empty()) out.push_back(one);
      }
      // An entry with a blank pattern shows all files rather than none.
      if (out.empty()) out.push_back(L"*");
      return out;
    }
    if (!*f) break;
  }
  return {L"*"};
}

// Returns the length needed with the null, whether or not anything was copied, so a caller can ask
// first with a size of 0: "abc" gives 4.
int CopyOut(const std::wstring& text, WPARAM cch, LPARAM buf) {
  if (buf && cch > 0) ZkCopyText(text, (int)cch, buf);
  return (int)text.size() + 1;
}

}  // namespace

// No callback is passed here, so a name that passes CheckNames and fits the buffer is final.
BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return ofn && AskFile(*ofn, true, nullptr); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return ofn && AskFile(*ofn, false, nullptr); }
DWORD CommDlgExtendedError() { return g_lastError; }

// --- CFileDialog ---------------------------------------------------------------------------------
CFileDialog::CFileDialog(BOOL bOpen, LPCTSTR defExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter, CWnd* parent, DWORD,
                         BOOL bVistaStyle)
    : CCommonDialog(parent), m_ofn{}, m_bOpenFileDialog(bOpen), m_bVistaStyle(bVistaStyle) {
  m_szFileName[0] = 0;
  m_szFileTitle[0] = 0;
  m_ofn.lStructSize = sizeof(m_ofn);
  // m_ofn points into this object's own buffers, so it is valid only while the object lives.
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = _countof(m_szFileName);
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = _countof(m_szFileTitle);
  // Both flags are added whatever the caller passed; DoModal chooses the live dialog by them, so a
  // caller can still clear them in m_ofn beforehand.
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
    // The length must be given, as the text now has nulls inside and a plain conversion would stop
    // after the first description.
    m_strFilter = CString(f.c_str(), (int)f.size());
    m_ofn.lpstrFilter = m_strFilter;
    m_ofn.nFilterIndex = 1;
  }
}

CFileDialog::~CFileDialog() = default;

// The sense is reversed from what the name suggests: FALSE accepts the name, and an override that
// returns nonzero keeps the dialog open.
BOOL CFileDialog::OnFileNameOK() { return FALSE; }

INT_PTR CFileDialog::DoModal() {
  // An owner the caller put into the data is kept; only a missing one is looked up.
  if (!m_ofn.hwndOwner) {
    CWnd* owner = CWnd::GetSafeOwner(m_pParentWnd, nullptr);
    m_ofn.hwndOwner = owner ? owner->m_hWnd : nullptr;
  }
  // The live dialog runs only without Vista style and with both flags still set; otherwise the
  // request goes to AskFile.
  if (!m_bVistaStyle && (m_ofn.Flags & (OFN_EXPLORER | OFN_ENABLEHOOK)) == (OFN_EXPLORER | OFN_ENABLEHOOK)) {
    ZkDlgTemplate t = ExplorerTemplate(m_bOpenFileDialog != FALSE, m_ofn);
    // The template is a local of this block, so the members that point at it must be put back
    // before it goes out of scope, which also leaves the object ready for another DoModal.
    const ZkDlgTemplate* oldTemplate = m_lpDialogTemplate;
    LPCTSTR oldName = m_lpszTemplateName;
    CString oldNameText = m_strTemplateName;
    m_strTemplateName = L"filedialog";
    m_lpszTemplateName = m_strTemplateName;
    m_lpDialogTemplate = &t;
    g_lastError = 0;
    INT_PTR r = CDialog::DoModal();
    m_lpDialogTemplate = oldTemplate;
    m_strTemplateName = oldNameText;
    // The old pointer may have pointed into the text of m_strTemplateName, which has been
    // reassigned since. It is therefore taken anew from the restored string; null and integer
    // resource ids hold no such pointer and return as they were.
    m_lpszTemplateName = oldName == nullptr || IS_INTRESOURCE(oldName) ? oldName : (LPCTSTR)m_strTemplateName;
    // A failed creation also comes out as IDCANCEL, so callers see two results only.
    return r == IDOK ? IDOK : IDCANCEL;
  }
  // OnFileNameOK returns nonzero to refuse, AskFile's callback true to accept, hence the negation.
  BOOL ok = AskFile(m_ofn, m_bOpenFileDialog != FALSE, [this]() { return !OnFileNameOK(); });
  return ok ? IDOK : IDCANCEL;
}

// With multiple selection the buffer may begin with the bare folder, so the first full path is
// built through GetNextPathName; otherwise the buffer is the path.
CString CFileDialog::GetPathName() const {
  if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) && m_ofn.lpstrFile) {
    POSITION pos = GetStartPosition();
    return pos ? GetNextPathName(pos) : CString();
  }
  return CString(m_ofn.lpstrFile ? m_ofn.lpstrFile : L"");
}

CString CFileDialog::GetFileName() const {
  CString p = GetPathName();
  // Without a separator both searches give -1, and Mid(0) then returns the whole text.
  int s = std::max(p.ReverseFind(L'\\'), p.ReverseFind(L'/'));
  return p.Mid(s + 1);
}

// Cuts at the last dot, as GetFileTitle does: "a.tar.gz" has the extension "gz" and the title
// "a.tar".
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
  // While the window is up the buffer may still hold the starting name, so the folder on display
  // is used instead.
  if (m_hWnd && ::IsWindow(m_hWnd) && !m_strFolder.IsEmpty()) return m_strFolder;  // the live dialog's folder
  CString p = GetPathName();
  int s = std::max(p.ReverseFind(L'\\'), p.ReverseFind(L'/'));
  return s < 0 ? CString() : p.Left(s);
}

BOOL CFileDialog::GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }

POSITION CFileDialog::GetStartPosition() const {
  // A POSITION here is a plain pointer into the file buffer, valid until that buffer is written
  // again.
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
  // Relies on the double null: for "C:\d\0a.txt\0b.txt\0\0" the folder has length 4 and index 5
  // holds 'a', so names follow; after a single path that place holds a null.
  bool multi = base[firstLen + 1] != 0;
  if (!multi) {
    pos = nullptr;
    return CString(base);
  }
  // The starting position is the folder itself. In the example above the first call steps to
  // "a.txt", returns "C:\d\a.txt" and moves pos to "b.txt"; the second returns "C:\d\b.txt" and,
  // finding the closing null, sets pos to null.
  if (p == base) p = base + firstLen + 1;  // the first name after the folder
  CString name(p);
  const wchar_t* next = p + wcslen(p) + 1;
  pos = *next ? (POSITION)next : nullptr;
  return CString(Join(base, (LPCTSTR)name).c_str());
}


// --- the live Explorer-style dialog ---------------------------------------------------------------
HWND CFileDialog::ZkListWindow() const {
  // The list sits inside the lst2 frame, not in the dialog directly. Null before the window exists
  // or if a part could not be created, so callers test it.
  HWND view = m_hWnd ? ::GetDlgItem(m_hWnd, lst2) : nullptr;
  return view ? ::GetDlgItem(view, 1) : nullptr;
}

// Sends the dialog a notification in its own name; OnNotify knows it by hwndFrom and calls the
// matching virtual method. The send is synchronous, so the local structure is valid throughout,
// and the result carries the handler's answer, which CDN_FILEOK needs.
LRESULT CFileDialog::ZkNotifyHook(UINT code) {
  OFNOTIFYW n{};
  n.hdr.hwndFrom = m_hWnd;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lpOFN = &m_ofn;
  n.pszFile = m_ofn.lpstrFile;
  return ::SendMessageW(m_hWnd, WM_NOTIFY, 0, (LPARAM)&n);
}

BOOL CFileDialog::OnInitDialog() {
  CCommonDialog::OnInitDialog();
  if (HWND e = ::GetDlgItem(m_hWnd, edt1)) ::ShowWindow(e, SW_HIDE);
  HWND view = ::GetDlgItem(m_hWnd, lst2);
  if (view) {
    RECT rc;
    ::GetClientRect(view, &rc);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS |
                  ((m_ofn.Flags & OFN_ALLOWMULTISELECT) ? 0 : LVS_SINGLESEL);
    // Id 1 is what ZkListWindow and ShellViewProc look for.
    HWND list = ::CreateWindowExW(0, L"SysListView32", L"", style, 0, 0, rc.right, rc.bottom, view, (HMENU)1,
                                  nullptr, nullptr);
    if (list) {
      LVCOLUMNW col{};
      col.mask = LVCF_TEXT | LVCF_WIDTH;
      col.cx = std::max<int>(rc.right - 4, 40);
      col.pszText = const_cast<LPWSTR>(L"名称");
      ::SendMessageW(list, LVM_INSERTCOLUMNW, 0, (LPARAM)&col);
    }
  }
  // the types, the one asked for chosen
  if (HWND types = ::GetDlgItem(m_hWnd, cmb1)) {
    // Counts the entries while adding their descriptions; the second step of f in each turn skips
    // the pattern.
    int n = 0;
    for (LPCWSTR f = m_ofn.lpstrFilter; f && *f; ++n) {
      ::SendMessageW(types, CB_ADDSTRING, 0, (LPARAM)f);
      f += wcslen(f) + 1;
      if (!*f) break;
      f += wcslen(f) + 1;
    }
    // The filter index counts from 1 and the box from 0: index 2 of 3 selects row 1, while 0 or 4
    // selects row 0.
    if (n) ::SendMessageW(types, CB_SETCURSEL, m_ofn.nFilterIndex > 0 && (int)m_ofn.nFilterIndex <= n ? m_ofn.nFilterIndex - 1 : 0, 0);
  }
  // the starting name (its folder part chooses the folder)
  std::wstring start = m_ofn.lpstrFile ? m_ofn.lpstrFile : L"";
  size_t sep = LastSep(start);
  ::SetDlgItemTextW(m_hWnd, cmb13, (sep == std::wstring::npos ? start : start.substr(sep + 1)).c_str());
  std::wstring folder = BaseDir(m_ofn);
  // A folder named by the caller may not exist; the list then shows the working folder.
  if (!DirExists(folder)) {
    wchar_t cur[MAX_PATH * 4] = {0};
    GetCurrentDirectoryW(MAX_PATH * 4, cur);
    folder = cur;
  }
  // Fills the list without a notification, because CDN_INITDONE has to reach the program before
  // the first CDN_FOLDERCHANGE.
  ZkSetFolder(folder.c_str(), FALSE);
  ZkNotifyHook(CDN_INITDONE);
  // The handler of CDN_INITDONE is the program's own and may have closed the window, so m_hWnd is
  // tested again, here and below.
  if (m_hWnd) ZkNotifyHook(CDN_FOLDERCHANGE);
  if (HWND name = m_hWnd ? ::GetDlgItem(m_hWnd, cmb13) : nullptr) {
    GotoDlgCtrl(CWnd::FromHandle(name));
    // FALSE tells the dialog manager that the focus is already set; with TRUE it would move it to
    // the first control.
    return FALSE;
  }
  return TRUE;
}

// The folder is stored before the list is filled, since ZkFillList reads it, and the notification
// goes last, so that a handler sees the new folder and its files.
void CFileDialog::ZkSetFolder(const CString& folder, BOOL bNotify) {
  m_strFolder = folder;
  ZkFillList();
  if (bNotify) ZkNotifyHook(CDN_FOLDERCHANGE);
}

void CFileDialog::ZkFillList() {
  HWND list = ZkListWindow();
  if (!list) return;
  ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  std::vector<std::wstring> patterns;
  // A pattern typed by the user goes before the chosen type. It is wrapped as a one-entry filter,
  // description and pattern alike, so that FilterPatterns splits "*.a;*.b" for it too.
  if (!m_strPattern.IsEmpty())
    patterns = FilterPatterns(CString(m_strPattern + L'\0' + m_strPattern + L'\0' + L'\0'), 1);
  else
    patterns = FilterPatterns(m_ofn.lpstrFilter, m_ofn.nFilterIndex);
  std::vector<std::wstring> dirs, files;
  WIN32_FIND_DATAW fd;
  // Everything is listed and filtered below, because folders must show whatever the file pattern
  // is.
  HANDLE f = FindFirstFileW(Join((LPCTSTR)m_strFolder, L"*").c_str(), &fd);
  if (f != INVALID_HANDLE_VALUE) {
    do {
      std::wstring n = fd.cFileName;
      if (n == L"." || n == L"..") continue;
      if ((fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !(m_ofn.Flags & OFN_FORCESHOWHIDDEN)) continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        dirs.push_back(n);
      } else {
        for (auto& p : patterns)
          if (PathMatchSpecW(n.c_str(), p.c_str())) {
            files.push_back(n);
            // One match is enough; without the break, a file that fits two patterns would be
            // listed twice.
            break;
          }
      }
    } while (FindNextFileW(f, &fd));
    FindClose(f);
  }
  auto byName = [](const std::wstring& a, const std::wstring& b) { return ZkCompareNoCase(a, b) < 0; };
  std::sort(dirs.begin(), dirs.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  int i = 0;
  // Folders come first, then files, each sorted without regard to case; i runs on across both
  // passes so that the rows have no gap.
  for (int pass = 0; pass < 2; ++pass)
    for (auto& n : pass == 0 ? dirs : files) {
      LVITEMW it{};
      it.mask = LVIF_TEXT | LVIF_PARAM;
      it.iItem = i++;
      it.pszText = const_cast<LPWSTR>(n.c_str());
      // This mark is the only record of the kind of a row; SelectedEntries and the double-click
      // code read it back.
      it.lParam = pass == 0 ? 1 : 0;  // 1: a folder
      ::SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&it);
    }
}

namespace {
struct ListEntry {
  std::wstring name;
  bool folder;
};
std::vector<ListEntry> SelectedEntries(HWND list) {
  std::vector<ListEntry> out;
  if (!list) return out;
  // Starting from -1 finds the first selected row, each further call the next one after i, and a
  // negative result ends the loop.
  for (int i = (int)::SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, MAKELPARAM(LVNI_SELECTED, 0)); i >= 0;
       i = (int)::SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)i, MAKELPARAM(LVNI_SELECTED, 0))) {
    wchar_t buf[MAX_PATH * 2] = {0};
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = i;
    it.pszText = buf;
    it.cchTextMax = MAX_PATH * 2;
    ::SendMessageW(list, LVM_GETITEMW, 0, (LPARAM)&it);
    out.push_back({buf, it.lParam == 1});
  }
  return out;
}
}  // namespace

void CFileDialog::ZkSelectionToName() {
  std::vector<std::wstring> files;
  for (auto& e : SelectedEntries(ZkListWindow()))
    if (!e.folder) files.push_back(e.name);
  if (files.empty()) return;  // folders leave the name as it is
  std::wstring text;
  // One name is written plain, several as "a.txt" "b.txt" in quotes, the form ZkChooseFiles takes
  // apart again.
  if (files.size() == 1) {
    text = files[0];
  } else {
    for (auto& n : files) text += (text.empty() ? L"\"" : L" \"") + n + L"\"";
  }
  ::SetDlgItemTextW(m_hWnd, cmb13, text.c_str());
}

// Runs a choice to its end: check, store, ask the program, close. Quotes are taken apart only when
// several files are allowed; otherwise the whole text is one name.
void CFileDialog::ZkChooseFiles(const CString& spec) {
  std::wstring text = (LPCTSTR)spec;
  std::vector<std::wstring> names;
  if (text.find(L'"') != std::wstring::npos && (m_ofn.Flags & OFN_ALLOWMULTISELECT))
    names = QuotedNames(text);
  else
    names.push_back(text);
  if (names.empty()) return;
  // Works on a copy so that the caller's owner window stays in m_ofn.
  OPENFILENAMEW checks = m_ofn;
  checks.hwndOwner = m_hWnd;  // the dialog owns its messages
  if (!CheckNames(checks, m_bOpenFileDialog != FALSE, names, (LPCTSTR)m_strFolder)) return;
  // The buffer cannot grow while the dialog is up, so it closes as cancelled and
  // CommDlgExtendedError tells why.
  if (!StoreNames(m_ofn, names)) {
    EndDialog(IDCANCEL);
    return;
  }
  // The names are stored before this, as OnFileNameOK may call GetPathName.
  if (ZkNotifyHook(CDN_FILEOK)) return;  // the hook refused the name: the dialog stays
  // The handler may already have destroyed the window.
  if (m_hWnd) EndDialog(IDOK);
}

// Does not call the base method, which would close the dialog at once: OK may also open a folder
// or filter the list. Folders are tried before patterns and patterns before files; text with
// quotes goes straight to the files.
void CFileDialog::OnOK() {
  CString text;
  GetDlgItemText(cmb13, text);
  text.Trim();
  if (text.IsEmpty()) {
    // nothing typed: a single selected folder opens
    std::vector<ListEntry> sel = SelectedEntries(ZkListWindow());
    if (sel.size() == 1 && sel[0].folder) ZkSetFolder(Join((LPCTSTR)m_strFolder, sel[0].name).c_str(), TRUE);
    return;
  }
  if (text.Find(L'"') < 0) {
    std::wstring p = IsAbsolute((LPCTSTR)text) ? std::wstring((LPCTSTR)text) : Join((LPCTSTR)m_strFolder, (LPCTSTR)text);
    if (DirExists(p)) {
      // a typed folder opens
      SetDlgItemText(cmb13, L"");
      ZkSetFolder(ZkFromNative(ZkNativePath(p)).c_str(), TRUE);
      return;
    }
    if (text.FindOneOf(L"*?") >= 0) {
      // a typed pattern filters the list
      m_strPattern = text;
      ZkFillList();
      return;
    }
  }
  ZkChooseFiles(text);
}

BOOL CFileDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  NMHDR* h = (NMHDR*)lParam;
  // These come from ZkNotifyHook. The two without a virtual method are still answered here, so
  // that they do not reach the base class.
  if (h && m_hWnd && h->hwndFrom == m_hWnd) {
    switch (h->code) {
      case CDN_INITDONE: OnInitDone(); *pResult = 0; return TRUE;
      case CDN_FOLDERCHANGE: OnFolderChange(); *pResult = 0; return TRUE;
      case CDN_FILEOK: *pResult = OnFileNameOK(); return TRUE;
      case CDN_TYPECHANGE: case CDN_SELCHANGE: *pResult = 0; return TRUE;
    }
  }
  HWND list = ZkListWindow();
  if (h && list && h->hwndFrom == list) {
    *pResult = 0;
    if (h->code == LVN_ITEMCHANGED) {
      NMLISTVIEW* nm = (NMLISTVIEW*)lParam;
      // LVN_ITEMCHANGED also comes when only the focus moves. With focused as 1 and selected as 2,
      // a change from 0 to 1 leaves bit 2 alone and is skipped, while 1 to 3 flips it and updates
      // the name.
      if ((nm->uNewState ^ nm->uOldState) & LVIS_SELECTED) {
        ZkSelectionToName();
        ZkNotifyHook(CDN_SELCHANGE);
      }
    } else if (h->code == NM_DBLCLK) {
      NMITEMACTIVATE* a = (NMITEMACTIVATE*)lParam;
      // A double click on the empty part of the list gives -1.
      if (a->iItem >= 0) {
        wchar_t buf[MAX_PATH * 2] = {0};
        LVITEMW it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = a->iItem;
        it.pszText = buf;
        it.cchTextMax = MAX_PATH * 2;
        ::SendMessageW(list, LVM_GETITEMW, 0, (LPARAM)&it);
        if (it.lParam == 1) {
          SetDlgItemText(cmb13, L"");
          ZkSetFolder(Join((LPCTSTR)m_strFolder, buf).c_str(), TRUE);
        } else {
          // a double-clicked file is chosen, with the other selected files
          ZkSelectionToName();
          CString spec;
          GetDlgItemText(cmb13, spec);
          // If the selection put no name in the box, the clicked row's own text is used.
          if (spec.IsEmpty()) spec = buf;
          ZkChooseFiles(spec);
        }
      }
    }
    return TRUE;
  }
  return CCommonDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CFileDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (m_hWnd && LOWORD(wParam) == cmb1 && HIWORD(wParam) == CBN_SELCHANGE) {
    int sel = (int)::SendDlgItemMessageW(m_hWnd, cmb1, CB_GETCURSEL, 0, 0);
    // The box counts from 0, the filter index from 1. Index and pattern are set before the refill,
    // which reads both, and the program hears of it last.
    if (sel >= 0) m_ofn.nFilterIndex = (DWORD)sel + 1;
    m_strPattern.Empty();
    ZkFillList();
    ZkNotifyHook(CDN_TYPECHANGE);
    return TRUE;
  }
  return CCommonDialog::OnCommand(wParam, lParam);
}

// Answers the messages by which a program's hook code questions the live dialog.
LRESULT CFileDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case CDM_GETSPEC: {
      CString spec;
      GetDlgItemText(cmb13, spec);
      return CopyOut((LPCTSTR)spec, wParam, lParam);
    }
    case CDM_GETFOLDERPATH:
      return CopyOut((LPCTSTR)m_strFolder, wParam, lParam);
    case CDM_GETFILEPATH: {
      CString spec;
      GetDlgItemText(cmb13, spec);
      // Built from what the name box holds now, not from the file buffer, which is filled only
      // once a choice is made.
      std::wstring p = IsAbsolute((LPCTSTR)spec) ? std::wstring((LPCTSTR)spec) : Join((LPCTSTR)m_strFolder, (LPCTSTR)spec);
      return CopyOut(p, wParam, lParam);
    }
    case CDM_SETCONTROLTEXT:
      ::SetDlgItemTextW(m_hWnd, (int)wParam, (LPCWSTR)lParam);
      return 0;
    case CDM_HIDECONTROL:
      if (HWND c = ::GetDlgItem(m_hWnd, (int)wParam)) ::ShowWindow(c, SW_HIDE);
      return 0;
  }
  return CCommonDialog::WindowProc(message, wParam, lParam);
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
  // On a cancel or an empty answer out is left untouched.
  if (a.id != IDOK || lines.empty()) return FALSE;
  std::wstring f = lines[0];
  // A relative answer is taken from the starting folder; without one it is returned as given.
  if (!IsAbsolute(f) && initial && *initial) f = Join(initial, f);
  out = f.c_str();
  return TRUE;
}

CFolderPickerDialog::CFolderPickerDialog(LPCTSTR folder, DWORD flags, CWnd* parent, DWORD, BOOL)
    : CFileDialog(TRUE, nullptr, nullptr, flags, nullptr, parent) {
  if (folder) m_strFolder = folder;
}

// Replaces the base method entirely, so no live dialog runs and OnFileNameOK is not asked.
INT_PTR CFolderPickerDialog::DoModal() {
  CWnd* owner = CWnd::GetSafeOwner(m_pParentWnd, nullptr);
  CString f;
  // the title the caller gave the dialog's data, as for the file dialogs
  CString title = m_strTitle.IsEmpty() && m_ofn.lpstrTitle ? CString(m_ofn.lpstrTitle) : m_strTitle;
  if (!ZkBrowseForFolder(owner ? owner->m_hWnd : nullptr, title.IsEmpty() ? nullptr : (LPCTSTR)title,
                         m_strFolder.IsEmpty() ? nullptr : (LPCTSTR)m_strFolder, f))
    return IDCANCEL;
  wcsncpy(m_ofn.lpstrFile, f, m_ofn.nMaxFile - 1);
  // wcsncpy writes no null when the path fills the space, so the last place is closed by hand.
  m_ofn.lpstrFile[m_ofn.nMaxFile - 1] = 0;
  // Adds the second null that GetNextPathName looks for: a path of 20 characters gets it at index
  // 21. The minimum keeps the write inside the buffer when the path fills it.
  m_ofn.lpstrFile[std::min<size_t>(wcslen(m_ofn.lpstrFile) + 1, m_ofn.nMaxFile - 1)] = 0;
  return IDOK;
}
