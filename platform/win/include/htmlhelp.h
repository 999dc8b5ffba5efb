#pragma once
// HTML Help: a compiled help file shown at its default topic or at a word of
// its index. There is no help viewer here: the file goes to the desktop's
// opener (which shows the whole file; the index word cannot be passed on).
#include <functional>
#include <string>
#include "wintypes.h"
#include "win_export.h"

#define HH_DISPLAY_TOPIC 0x0000
#define HH_DISPLAY_INDEX 0x0002
#define HH_KEYWORD_LOOKUP 0x000D

// file: the help file; data: for HH_DISPLAY_INDEX the index word (LPCWSTR),
// else unused. Answers caller (or a non-null handle) when the file was
// handed on, NULL when it is missing, is a program, or no opener exists.
WIN_API HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);

// Test hook: while a recorder is set, help calls are handed to it and
// succeed without opening anything.
struct ZkHtmlHelpCallW {
  std::wstring file;
  UINT command;
  std::wstring word;  // HH_DISPLAY_INDEX only
};
typedef std::function<void(const ZkHtmlHelpCallW&)> ZkHtmlHelpRecorder;
// Installs a recorder (empty: open files again) and returns the one before.
WIN_API ZkHtmlHelpRecorder ZkSetHtmlHelpRecorder(ZkHtmlHelpRecorder recorder);

#ifdef UNICODE
#define HtmlHelp HtmlHelpW
#endif
