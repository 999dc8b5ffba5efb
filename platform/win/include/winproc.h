#pragma once
// Processes, anonymous pipes and the command line. Programs are started
// directly from an argument vector, never through a shell.
#include "wintypes.h"
#include "win_export.h"
#include "winbase.h"

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
typedef STARTUPINFOW* LPSTARTUPINFOW;
typedef STARTUPINFOW STARTUPINFO;
typedef LPSTARTUPINFOW LPSTARTUPINFO;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;  // always NULL here: threads of other processes are not offered
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESTDHANDLES 0x00000100
#define CREATE_NEW_CONSOLE 0x00000010
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_UNICODE_ENVIRONMENT 0x00000400
#define CREATE_NO_WINDOW 0x08000000
#define DETACHED_PROCESS 0x00000008
#define NORMAL_PRIORITY_CLASS 0x00000020
#define STILL_ACTIVE 259

// The command line splits as the C runtime splits it: blanks separate,
// double quotes group, 2n backslashes before a quote give n and the quote
// groups, 2n+1 give n and a literal quote, other backslashes are literal.
// The program is lpApplicationName when given, else the first argument; a
// name with a folder goes through the path mapping, a bare name is looked up
// on PATH (".exe" at its end may be left off). The child's environment is
// the parent's, or lpEnvironment ("A=B\0...\0\0", wide with
// CREATE_UNICODE_ENVIRONMENT); TMPDIR, XDG_RUNTIME_DIR and ZK_REGISTRY_DIR
// always pass as the parent has them. Standard input is empty unless
// STARTF_USESTDHANDLES gives a handle; output and error go to the parent's
// own unless given. CREATE_NEW_PROCESS_GROUP starts a group of its own, and
// TerminateProcess then ends the whole group.
WIN_API BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                            LPSECURITY_ATTRIBUTES lpProcessAttributes, LPSECURITY_ATTRIBUTES lpThreadAttributes,
                            BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                            LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                            LPPROCESS_INFORMATION lpProcessInformation);
WIN_API BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
WIN_API BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);
WIN_API DWORD GetProcessId(HANDLE hProcess);

// Anonymous pipes: ReadFile returns what is there (waiting for at least one
// byte) and fails with ERROR_BROKEN_PIPE once every writer is closed.
WIN_API BOOL CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES lpPipeAttributes, DWORD nSize);
WIN_API BOOL PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize, LPDWORD lpBytesRead,
                           LPDWORD lpTotalBytesAvail, LPDWORD lpBytesLeftThisMessage);

// The program's command line, each argument quoted so that
// CommandLineToArgvW gives back exactly the argument vector.
WIN_API LPWSTR GetCommandLineW();
// The argument vector of a command line (the first one taken as a program
// name: up to the next blank, or between quotes). Free with LocalFree.
WIN_API LPWSTR* CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs);

#ifdef UNICODE
#define CreateProcess CreateProcessW
#define GetCommandLine GetCommandLineW
#endif
