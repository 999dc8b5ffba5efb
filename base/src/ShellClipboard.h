#pragma once
// The shell opener and the clipboard's file lists, behind one small
// interface so that they can move into the platform layer whole.
#include <afx.h>

#include <vector>

namespace zkbase {

// Runs the shell's execute: a document or folder is handed to the desktop's
// opener, a program is started; every path is one argument, no shell reads
// them. wait waits for a started process to end.
void ShellRun(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show, int wait);

// Puts the paths on the clipboard as a drop list (CF_HDROP, wide names)
// with "Preferred DropEffect" 1 (copy) or 2 (move).
void PutDropList(const std::vector<CString>& paths, bool copy);
// Reads a drop list: -1 when the clipboard cannot be opened, 0 when it holds
// no list, 1 with paths and effect (1 when the effect format is absent).
int GetDropList(HWND owner, std::vector<CString>& paths, DWORD& effect);

// The drop list's bytes: DROPFILES (20 bytes: offset 20, point 0 0, not in
// a non-client area, wide 1), then each path in UTF-16LE ended by a NUL,
// and a final NUL.
std::vector<unsigned char> MakeDropList(const std::vector<CString>& paths);
bool ParseDropList(const unsigned char* data, size_t size, std::vector<CString>& paths);

}  // namespace zkbase
