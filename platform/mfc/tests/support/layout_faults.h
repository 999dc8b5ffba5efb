#pragma once
// The layout check of a window and everything in it, for tests: a label,
// button or box caption its control cuts; in dialogs, a control its dialog
// cuts, visible controls lying over one another (frames, group boxes, tab
// strips, pictures and empty place holders excepted) and a control over the
// frame lines of a group box it lies in.
// One line per fault; the shown children checked go to *pChecked.
// Built into the test support library (zk_layout_check) beside the window
// layer, never into the shipped one.
#include <afxwin.h>

#include <string>
#include <vector>

void ZkLayoutFaults(HWND hWnd, std::vector<std::wstring>* pFaults, std::vector<std::wstring>* pChecked = NULL);
