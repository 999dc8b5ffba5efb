#pragma once
// The shell's execute: documents and folders go to the desktop's opener,
// programs are started directly (each path one argument, no shell).
#include <functional>
#include <string>
#include <vector>
#include "wintypes.h"
#include "win_export.h"

struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;  // > 32 on success, else an SE_ERR_ code
  void* lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;  // with SEE_MASK_NOCLOSEPROCESS: the started process, or NULL
};
typedef SHELLEXECUTEINFOW* LPSHELLEXECUTEINFOW;

#define SEE_MASK_DEFAULT 0x00000000
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_FLAG_NO_UI 0x00000400
#define SEE_MASK_NOASYNC 0x00000100
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31

// A program (an executable file, or a bare name found on PATH, ".exe" at
// its end optional) is started with lpParameters split by the command-line
// rules; anything else -- a document or folder -- is handed as one argument
// to the desktop's opener (xdg-open) when a desktop exists (DISPLAY or
// WAYLAND_DISPLAY), else the call fails with SE_ERR_NOASSOC. An executable
// file is never handed to the opener. The verb is recorded, not interpreted.
WIN_API HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpVerb, LPCWSTR lpFile, LPCWSTR lpParameters,
                                LPCWSTR lpDirectory, INT nShowCmd);
WIN_API BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);

// Test hook: while a recorder is set, shell executes are handed to it and
// succeed without running anything (no process handle).
struct ZkShellCallW {
  std::wstring verb;
  std::wstring file;
  std::wstring parameters;
  std::wstring directory;
  int show;
  int wait;  // SEE_MASK_NOCLOSEPROCESS was asked for
};
typedef std::function<void(const ZkShellCallW&)> ZkShellCallRecorder;
// Installs a recorder (empty: run calls again) and returns the one before.
WIN_API ZkShellCallRecorder ZkSetShellCallRecorder(ZkShellCallRecorder recorder);

#ifdef UNICODE
#define ShellExecute ShellExecuteW
#define ShellExecuteEx ShellExecuteExW
#define SHELLEXECUTEINFO SHELLEXECUTEINFOW
#endif

// --- dropped files --------------------------------------------------------
// The block a WM_DROPFILES message carries (an HDROP is its global handle):
// this header, then the paths, each ended by a zero, the list by another.
struct DROPFILES {
  DWORD pFiles;  // offset of the first path from the block's start
  POINT pt;      // where the files were dropped
  BOOL fNC;      // pt is in the window's non-client area (screen coordinates then), else its client area
  BOOL fWide;    // the paths are wide characters
};
typedef DROPFILES* LPDROPFILES;

// iFile 0xFFFFFFFF: the number of files. lpszFile NULL: the length of path
// iFile (characters, no ending zero). Otherwise copies at most cch - 1
// characters and a zero; the characters copied. 0 for a bad handle or index.
WIN_API UINT DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch);
WIN_API UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
// The drop's point; TRUE when it is in the client area.
WIN_API BOOL DragQueryPoint(HDROP hDrop, POINT* ppt);
// Frees the block.
WIN_API void DragFinish(HDROP hDrop);
// The block's paths (none for a bad handle).
WIN_API std::vector<std::wstring> ZkDroppedFiles(HDROP hDrop);
// A new block of wide paths (free it with DragFinish or GlobalFree), or NULL.
WIN_API HDROP ZkMakeDropFiles(const std::vector<std::wstring>& files, POINT pt, BOOL fNC);

#ifdef UNICODE
#define DragQueryFile DragQueryFileW
#else
#define DragQueryFile DragQueryFileA
#endif
