// The growing file dialog and the folder dialog.
#include <afxdlgs.h>

#include "CFECFileDialog.h"
#include "CPathDialog.h"

IMPLEMENT_DYNAMIC(CFECFileDialog, CFileDialog)

CFECFileDialog::CFECFileDialog(BOOL bOpen, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                               LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CFileDialog(bOpen, lpszDefExt, lpszFileName, dwFlags, lpszFilter, pParentWnd) {}

CFECFileDialog::~CFECFileDialog() = default;

INT_PTR CFECFileDialog::DoModal() {
  // Every prompt goes on to the answerer as it stands; the file dialog's
  // answer is kept so a second round with a larger buffer does not ask the
  // user again.
  bool answered = false;
  ZkAnswer kept;
  ZkAnswerer outer;
  auto ask = [&](const ZkPrompt& p) { return outer ? outer(p) : ZkDefaultAnswer(p); };
  outer = ZkSetAnswerer([&](const ZkPrompt& p) {
    if (p.kind != ZkPromptKind::FileDialog) return ask(p);
    if (!answered) {
      kept = ask(p);
      answered = true;
    }
    return kept;
  });
  struct Restore {
    ZkAnswerer& prev;
    ~Restore() { ZkSetAnswerer(prev); }
  } restore{outer};

  for (int round = 0; round < 8; ++round) {
    INT_PTR r = CFileDialog::DoModal();
    if (r == IDOK || CommDlgExtendedError() != FNERR_BUFFERTOOSMALL) return r;
    // the first word holds the size needed, or 0xFFFF when it is more
    size_t need = (size_t)(*(const WORD*)m_ofn.lpstrFile);
    size_t size = need < 0xFFFF ? need + 1 : std::max<size_t>((size_t)m_ofn.nMaxFile * 4, 0x20000);
    std::vector<wchar_t> grown(size, L'\0');
    m_bigBuffer.swap(grown);
    m_ofn.lpstrFile = m_bigBuffer.data();
    m_ofn.nMaxFile = (DWORD)m_bigBuffer.size();
  }
  return IDCANCEL;
}

CPathDialog::CPathDialog(LPCTSTR lpszTitle, LPCTSTR lpszInitialPath, CWnd* pParent)
    : m_strTitle(lpszTitle ? lpszTitle : L""), m_strInitialPath(lpszInitialPath ? lpszInitialPath : L""),
      m_pParent(pParent) {}

INT_PTR CPathDialog::DoModal() {
  CWnd* owner = CWnd::GetSafeOwner(m_pParent, nullptr);
  CString folder;
  if (!ZkBrowseForFolder(owner ? owner->m_hWnd : nullptr, m_strTitle.IsEmpty() ? nullptr : (LPCTSTR)m_strTitle,
                         m_strInitialPath.IsEmpty() ? nullptr : (LPCTSTR)m_strInitialPath, folder))
    return IDCANCEL;
  m_strPath = folder;
  return IDOK;
}
