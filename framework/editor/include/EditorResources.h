#pragma once
// The script editor's resources (dialog templates, menus) live in code under
// the framework library's module handle.
#include <afxwin.h>

#include "CorvasetExport.h"

// Registers the editor part's templates and menus; called once from the
// library's entry.
void EditorRegisterResources();
// The framework library's module handle.
CORVASET_API HINSTANCE EditorInstance();

// The framework library's resources current for a scope, the caller's
// handle back afterwards, whatever way the scope is left.
class CORVASET_API CEditorResourceScope {
 public:
  CEditorResourceScope();
  ~CEditorResourceScope();
  CEditorResourceScope(const CEditorResourceScope&) = delete;
  CEditorResourceScope& operator=(const CEditorResourceScope&) = delete;

 private:
  HINSTANCE m_saved;
};

// Ids shared by the parameter dialog and the variable value dialog.
enum {
  IDD_SCRIPT_PARAM = 245,
  IDD_SCRIPT_DEFVAR = 246,
  IDR_MENU_SCRIPTPARAM = 14606,
  ID_SCRIPTPARAM_COL1 = 43057,
  ID_SCRIPTPARAM_COL9 = 43065,
};
