#pragma once
// The layout of windows as the user sees them: the registered dialog
// templates and what a control's text needs. For tests and tools; kept out
// of afxwin.h.
#include <afxwin.h>

#include <string>
#include <utility>
#include <vector>

// Every registered dialog template with its module, in the modules' order of registration.
MFC_API std::vector<std::pair<HINSTANCE, const ZkDlgTemplate*>> ZkDialogTemplates();

// The size a control needs for its own text at its font, given the size it
// has (a word-wrapping static may take more lines when it has the height);
// {0, 0} when it draws no text of its own.
MFC_API SIZE ZkTextNeed(HWND hCtl, SIZE have);
