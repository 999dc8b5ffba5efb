#pragma once
// The layout of windows as the user sees them: the registered dialog
// templates and the check that tells texts cut, children cut by their window
// and controls lying over one another. For tests and tools; kept out of
// afxwin.h.
#include <afxwin.h>

#include <string>
#include <utility>
#include <vector>

// Every registered dialog template with its module, in the modules' order of registration.
MFC_API std::vector<std::pair<HINSTANCE, const ZkDlgTemplate*>> ZkDialogTemplates();

// The layout check of a window and everything in it: a label, button or box
// caption its control cuts; in dialogs, a control its dialog cuts and visible
// controls lying over one another (frames, group boxes, tab strips, pictures
// and empty place holders excepted).
// One line per fault; the shown children checked go to *pChecked.
MFC_API void ZkLayoutFaults(HWND hWnd, std::vector<std::wstring>* pFaults, std::vector<std::wstring>* pChecked = NULL);
