#pragma once
// The context menu of one item of the shell namespace: open, open the
// containing folder, delete and properties. Opening goes to the desktop's
// opener with the path as one argument, never through a shell; deleting asks
// first.
#include "CShellPidl.h"

class KITS_API CShellContextMenu {
 public:
  enum { ID_OPEN = 1, ID_OPENFOLDER = 2, ID_DELETE = 3, ID_PROPERTIES = 4 };

  CShellContextMenu() = default;
  virtual ~CShellContextMenu() = default;

  // The item pidlItem (relative) of folder pFolder; FALSE when either is
  // missing or the item has no file-system path.
  BOOL Create(IShellFolder* pFolder, LPCITEMIDLIST pidlItem);
  BOOL IsCreated() const { return !m_strPath.IsEmpty(); }
  CString GetPath() const { return m_strPath; }

  // Shows the menu at pt (screen) for pWnd and runs the command chosen;
  // answers it (0 for none).
  UINT ShowContextMenu(CWnd* pWnd, CPoint pt);
  BOOL InvokeCommand(UINT nCmd, CWnd* pWnd = NULL);

 private:
  CString m_strPath;
  BOOL m_bFolder = FALSE;
};
