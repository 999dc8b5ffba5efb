// The program's settings live in a private copy of the staged tree.
#include <afxwin.h>

#include "own_root.h"

namespace pravik_own_root {
// Owned by the test framework once registered.
OwnInstallRoot* const g_root = new OwnInstallRoot;
}  // namespace pravik_own_root
