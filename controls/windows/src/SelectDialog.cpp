// The file-or-folder dialog.
#include "SelectDialog.h"

#include <commctrl.h>

#include "STDGlobeInfo.h"

IMPLEMENT_DYNAMIC(CSelectDialog, CFileDialog)

WNDPROC CSelectDialog::m_wndProc = NULL;

namespace {

const int kNameBox = 1148;
const int kShellView = 1121;

// An existing folder (a missing path is none).
bool IsFolder(const CString& path) {
  // An empty string is no folder, which spares the system call and its error.
  if (path.IsEmpty()) return false;
  DWORD a = GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder with a separator after it: the kind the path already uses
// (native paths take '/'), none when it ends with one.
CString WithSeparator(const CString& folder) {
  // An empty folder stays empty; a separator added to it would turn a relative name into one at
  // the root.
  if (folder.IsEmpty()) return folder;
  wchar_t last = folder[folder.GetLength() - 1];
  if (last == L'\\' || last == L'/') return folder;
  if (folder[0] == L'/') return folder + L'/';
  // In a mixed path the later separator decides: C:\a/b gets '/', as position 4 is after position
  // 2. With neither present both searches give -1 and '\' is added, so "C:" becomes "C:\".
  int bs = folder.ReverseFind(L'\\'), fs = folder.ReverseFind(L'/');
  return folder + (fs > bs ? L'/' : L'\\');
}

// A name typed relative to the folder shown (the dialog's folder is where
// the user looks, whatever the process's current folder is).
CString Resolve(const CString& folder, const CString& name) {
  // A leading separator or a colon in second place makes the name stand by itself. With the folder
  // D:\work, "a" becomes D:\work\a, while "C:\a" is returned unchanged.
  bool absolute = !name.IsEmpty() && (name[0] == L'/' || name[0] == L'\\' || (name.GetLength() >= 2 && name[1] == L':'));
  return absolute || folder.IsEmpty() ? name : WithSeparator(folder) + name;
}

// The file list is a child of the shell view, not of the dialog, so it takes two steps. NULL means
// there is no list, which the callers count as nothing selected.
HWND ListOf(HWND hDlg) {
  HWND view = ::GetDlgItem(hDlg, kShellView);
  return view ? ::GetDlgItem(view, 1) : NULL;
}

// One chosen file comes back as a bare name, several as quoted names with spaces between them.
// WindowProcNew tells the two forms apart by the quote. The buffer starts zeroed, so a failed
// request gives an empty string.
CString Spec(HWND hDlg) {
  wchar_t buf[MAX_PATH + 1] = {0};
  ::SendMessageW(hDlg, CDM_GETSPEC, MAX_PATH, (LPARAM)buf);
  buf[MAX_PATH] = 0;
  return buf;
}

CString ItemText(HWND list, int i) {
  wchar_t buf[MAX_PATH * 2] = {0};
  LVITEMW it{};
  it.iSubItem = 0;
  it.pszText = buf;
  it.cchTextMax = MAX_PATH * 2;
  ::SendMessageW(list, LVM_GETITEMTEXTW, (WPARAM)i, (LPARAM)&it);
  return buf;
}

}  // namespace

// The final FALSE asks for the older Explorer-style dialog instead of the Vista one. The rest of
// the class needs it, since it finds controls by id, reads the list view and replaces the window
// procedure.
CSelectDialog::CSelectDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                             LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags | OFN_EXPLORER | OFN_HIDEREADONLY, lpszFilter,
                  pParentWnd, 0, FALSE) {}

CSelectDialog::~CSelectDialog() = default;

void CSelectDialog::OnInitDone() {
  // The window procedure below is static and has no object to ask, so the folder is kept in the
  // shared info, first here and then at each folder change.
  STDGlobeInfo()->m_sSelectFolder = GetFolderPath();
  for (int id : {1136, 1152, 1089})
    if (CWnd* c = GetDlgItem(id)) c->ShowWindow(SW_HIDE);
  CWnd* ok = GetDlgItem(IDOK);
  CWnd* cancel = GetDlgItem(IDCANCEL);
  if (ok && cancel) {
    CRect rOk, rCancel;
    ok->GetWindowRect(&rOk);
    cancel->GetWindowRect(&rCancel);
    ScreenToClient(&rOk);
    ScreenToClient(&rCancel);
    // Puts OK on Cancel's row with a gap of 5 pixels. With Cancel at 400 and OK 75 wide, OK starts
    // at 320.
    ok->SetWindowPos(NULL, rCancel.left - rOk.Width() - 5, rCancel.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ok->SetWindowText(L"选 定");
  }
  // The earlier procedure is kept in a static member, one slot for the whole class, so the class
  // serves one open dialog at a time.
  m_wndProc = (WNDPROC)::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, (LONG_PTR)&CSelectDialog::WindowProcNew);
  CenterWindow();
}

void CSelectDialog::OnFolderChange() {
  // Must follow the user's moves: both OK paths build their full paths from this folder.
  STDGlobeInfo()->m_sSelectFolder = GetFolderPath();
  CFileDialog::OnFolderChange();
}

LRESULT CALLBACK CSelectDialog::WindowProcNew(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Takes over nothing but a click on OK. Other messages go to the procedure that was there
  // before, or to the default one if none was stored.
  if (!(message == WM_COMMAND && HIWORD(wParam) == 0 && LOWORD(wParam) == IDOK))
    return m_wndProc ? ::CallWindowProcW(m_wndProc, hwnd, message, wParam, lParam)
                     : ::DefWindowProcW(hwnd, message, wParam, lParam);
  CSTDGlobeInfo* info = STDGlobeInfo();
  wchar_t buf[MAX_PATH * 2] = {0};
  ::GetDlgItemTextW(hwnd, kNameBox, buf, MAX_PATH * 2);
  CString typed = buf;
  if (!typed.IsEmpty()) {
    // "sub\" is tested as "sub". A text of separators alone becomes empty and falls through to the
    // list's selection.
    typed.TrimRight(L"\\/");
    if (!typed.IsEmpty() && IsFolder(Resolve(info->m_sSelectFolder, typed))) {
      // a folder typed: the dialog's own OK opens it, with nothing chosen
      ::SetDlgItemTextW(hwnd, kNameBox, L"");
      return ::CallWindowProcW(m_wndProc, hwnd, message, wParam, lParam);
    }
  }
  // Cleared before the checks below, so a click that finds nothing chosen also drops the paths of
  // an earlier pick.
  info->m_arsSelectFile.RemoveAll();
  if (!::GetDlgItem(hwnd, kShellView)) return 0;
  HWND list = ListOf(hwnd);
  int selected = list ? (int)::SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) : 0;
  if (selected <= 0) return 0;  // nothing chosen: the dialog stays
  CString folder = WithSeparator(info->m_sSelectFolder);
  CString spec = Spec(hwnd);
  // The first pass adds the selected folders by their list text. Files are left to the box's text
  // below, because a list may show them without their extension.
  for (int i = (int)::SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, MAKELPARAM(LVNI_SELECTED, 0)); i >= 0;
       i = (int)::SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)i, MAKELPARAM(LVNI_SELECTED, 0))) {
    CString path = folder + ItemText(list, i);
    if (IsFolder(path)) info->m_arsSelectFile.Add(path);
  }
  // Fewer folders than selected items means that files are among them. With one folder and two
  // files selected, 1 < 3 and the box's names are added after the folder.
  if (info->m_arsSelectFile.GetSize() < selected) {
    // some of the selected items are files: their names are in the box
    if (spec.Find(L'"') < 0) {
      if (!spec.IsEmpty()) info->m_arsSelectFile.Add(folder + spec);
    } else {
      CString name;
      bool afterQuote = false;
      // A quote ends the name gathered so far, if there is one. In "a.txt" "b c.txt" the second
      // quote adds a.txt, the space right after it is skipped, and the space inside b c.txt is
      // kept because a letter has reset afterQuote.
      for (int k = 0; k < spec.GetLength(); ++k) {
        wchar_t c = spec[k];
        if (c == L'"') {
          if (!name.IsEmpty()) info->m_arsSelectFile.Add(folder + name);
          name.Empty();
          afterQuote = true;
          continue;
        }
        if (!(c == L' ' && afterQuote)) name += c;
        afterQuote = false;
      }
      if (!name.IsEmpty()) info->m_arsSelectFile.Add(folder + name);
    }
  }
  ::EndDialog(hwnd, IDOK);
  // The click is not passed on, so the dialog's own OK handling does not run after the pick has
  // been stored.
  return 0;
}

// TRUE keeps the dialog open and FALSE lets it close. This is the way for a name accepted by the
// dialog itself and not through WindowProcNew's own pick.
BOOL CSelectDialog::OnFileNameOK() {
  if (!m_hWnd) {
    MessageBeep(MB_ICONQUESTION);
    return TRUE;
  }
  if (!::GetDlgItem(m_hWnd, kShellView)) return FALSE;
  CSTDGlobeInfo* info = STDGlobeInfo();
  info->m_arsSelectFile.RemoveAll();
  HWND list = ListOf(m_hWnd);
  int selected = list ? (int)::SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) : 0;
  // With nothing selected the dialog may close, and the shared list stays empty.
  if (selected <= 0) return FALSE;
  CString folder = WithSeparator(info->m_sSelectFolder);
  CString spec = Spec(m_hWnd);
  // A single item with a name in the box is stored as a full path. Several items are refused here
  // with a beep, and the dialog stays open.
  if (selected == 1 && !spec.IsEmpty()) {
    info->m_arsSelectFile.Add(folder + spec);
    return CFileDialog::OnFileNameOK();
  }
  MessageBeep(MB_ICONQUESTION);
  return TRUE;
}
