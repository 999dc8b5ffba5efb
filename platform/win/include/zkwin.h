#pragma once
// Extensions of our own to the Win32 subset (not Windows API): path mapping,
// code-page settings, injectable clock, answerer for prompts.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "wintypes.h"
#include "win_export.h"

// --- Code pages ---------------------------------------------------------
// The ANSI (and OEM) code page: 936 (GBK) unless ZK_ACP names another or this
// is called. 0 restores the default.
WIN_API void ZkSetAnsiCodePage(UINT cp);
// Whole-string conversions; unmappable characters become '?'.
WIN_API std::string ZkToAnsi(const std::wstring& s);
WIN_API std::wstring ZkFromAnsi(const std::string& s);
WIN_API std::string ZkToUtf8(const std::wstring& s);
WIN_API std::wstring ZkFromUtf8(const std::string& s);

// --- Paths ----------------------------------------------------------------
// Windows path text to a native path (UTF-8): '\' and '/' both separate,
// "X:" goes through the drive map (every drive to "/" by default), "." and
// ".." are resolved by text, and each existing component is matched without
// case when the exact name is missing; a missing tail is kept as given.
WIN_API std::string ZkNativePath(LPCWSTR winPath);
WIN_API std::string ZkNativePath(const std::wstring& winPath);
// Native path to the wide text the Win32 calls hand out (separators stay
// '/'; bytes that are not UTF-8 survive the round trip through ZkNativePath).
WIN_API std::wstring ZkFromNative(const std::string& nativePath);
// Sends drive letter `drive` to `nativeRoot`; an empty root removes the entry.
WIN_API void ZkSetDriveMap(wchar_t drive, const std::string& nativeRoot);
// Declares a folder a removable mount (or no longer): the shell namespace
// lists it under my computer with SFGAO_REMOVABLE, and GetDriveTypeW answers
// DRIVE_REMOVABLE for it and every folder below it. For tests.
WIN_API void ZkSetRemovableMount(LPCWSTR lpszPath, BOOL bRemovable);
// The mount point (native, as the namespace names the drive) of the longest
// mount holding a path (native or drive-rooted); empty for a relative path.
WIN_API std::wstring ZkMountPointOf(LPCWSTR lpszPath);
// Compares two file names as Windows does (without case).
WIN_API int ZkCompareNoCase(const std::wstring& a, const std::wstring& b);
// Whether a typed name names one file inside its folder: not empty, not
// holding "..", a separator, any of : * ? " < > | or a control character,
// and not ending in a blank or a dot (Windows drops those, naming another file).
WIN_API BOOL ZkIsPlainFileName(const std::wstring& name);
// Sets the calling thread's error from an errno value; returns the Win32 code.
WIN_API DWORD ZkErrorFromErrno(int err);

// --- Clock ------------------------------------------------------------------
// Everything time-related here (GetSystemTime…, GetTickCount…, Sleep,
// QueryPerformanceCounter, file-name stamps) reads this clock. With an
// override the clock stands still until advanced; Sleep then advances it by
// the time asked instead of waiting.
// wallUtc: FILETIME value (100 ns since 1601-01-01 UTC); tickMs: tick count.
WIN_API void ZkSetClockOverride(ULONGLONG wallUtc, ULONGLONG tickMs);
WIN_API void ZkSetClockOverrideSystemTime(const SYSTEMTIME& utc, ULONGLONG tickMs);
WIN_API void ZkAdvanceClock(ULONGLONG ms);  // moves wall time and ticks together
WIN_API void ZkClearClockOverride();
WIN_API bool ZkClockOverridden();
// Current wall time as seconds since 1970 UTC (for time()-style callers).
WIN_API int64_t ZkUnixTimeNow();

// --- Modules ------------------------------------------------------------------
// The module (load address) of the library or program holding `addr`.
WIN_API HMODULE ZkModuleOf(const void* addr);
// The file names a module named by a Windows file name (no folder) may have
// here, in the order they are tried: the name itself, then its stem (the
// name less its extension, whatever it is: "X.dll", "X.arx") as "X.so" and
// "libX.so". GetModuleHandle, LoadLibrary and the CAD loader all map names
// this way, so a plug-in staged as "X.arx" or built as libX.so is one module.
WIN_API std::vector<std::wstring> ZkModuleFileNames(const std::wstring& fileName);

// Opening a file of another program's choosing (a drawing, a script, a
// profile): a FIFO or device under the name must neither block the opener
// nor be read. ZkOpenRegular opens a native path without blocking (flags as
// open(2); O_CLOEXEC added) and keeps the descriptor only for a regular file
// (and a folder, when O_DIRECTORY is asked), blocking again; else -1 with
// errno set (EISDIR for a folder, ZK_ENOTREGULAR for anything else).
// CreateFileW and CFile open this way. ZkReadNativeFile reads a whole
// regular file the same way: one longer than maxBytes fails (EFBIG), or with
// `cut` gives its first maxBytes and sets *cut.
#define ZK_ENOTREGULAR ENODEV
WIN_API int ZkOpenRegular(const std::string& nativePath, int flags, unsigned mode = 0666);
WIN_API BOOL ZkReadNativeFile(const std::string& nativePath, std::string& bytes,
                              size_t maxBytes = (size_t)1 << 31, BOOL* cut = nullptr);
// Why a path could not be opened: strerror, or "not a regular file".
WIN_API std::string ZkOpenErrorText(int err);

// --- Saving -------------------------------------------------------------------
// Saves a whole file so that the target always holds either the old content
// or the complete new one: the bytes go to a fresh temporary file beside the
// target (created exclusively, named ".<name>~zksave.<16 hex digits>"), which
// reaches the disk (file and folder synced) and then replaces the target by a
// rename. An existing target keeps its mode (and owner where allowed); a
// symbolic link stays a link and the file it points to is written. Refused:
// a read-only target and a target that is not a regular file (folder,
// device, FIFO, socket) -- ERROR_ACCESS_DENIED. With `backup` given, the old
// file is first kept under that name (hard link, else a copy, replacing an
// older backup), so the target name never stands empty. A failed save
// removes its temporary file; a temporary left by a killed save of the same
// target is removed by the next save. Errors: FALSE with the last error set.
//
// The writer gets the open temporary file (use WriteFile, or wrap it in a
// CFile); it answers false (or throws) to give up, leaving the target as it
// was. It must not close the handle.
typedef std::function<bool(HANDLE file)> ZkSaveWriter;
WIN_API BOOL ZkSaveFile(const std::wstring& path, const void* data, size_t size,
                        const std::wstring& backup = std::wstring());
WIN_API BOOL ZkSaveFileWith(const std::wstring& path, const ZkSaveWriter& write,
                            const std::wstring& backup = std::wstring());
// The same on native (UTF-8) paths, taken as they stand (no drive map, no
// lookup without case). `newMode` is the mode of a file that did not exist
// (less the umask).
WIN_API BOOL ZkSaveNativeFile(const std::string& path, const ZkSaveWriter& write,
                              const std::string& backup = std::string(), unsigned newMode = 0666);
// The same save for settings and profile files written often, without waiting
// for the disk: the temporary is written whole and renamed into place at once
// (readers see the old or the new file, never part of one), and a settling
// thread flushes the file and its folder shortly after. Pending flushes are
// done when the program exits (exit() or a return from main); a flush that
// fails is reported on standard error. No backup. With ext4's default
// replace-by-rename handling a crash still leaves old or new; file systems
// without it may lose the new content until the flush.
WIN_API BOOL ZkSaveNativeFileFlushLater(const std::string& path, const ZkSaveWriter& write,
                                        unsigned newMode = 0666);
WIN_API BOOL ZkSaveFileFlushLater(const std::wstring& path, const void* data, size_t size);
// Waits until the flushes of every save made so far are done; FALSE
// (ERROR_WRITE_FAULT) when one has failed since the last call.
WIN_API BOOL ZkFlushPendingSaves();
// Starts putting what was written to a file on the disk, without waiting: a
// writer of a large file calls it as it goes, so the save's final flush has
// less left to wait for. A hint only (nothing happens where it cannot).
WIN_API void ZkStartWriteBack(HANDLE file);
// Brings files written without the save above to the disk in one go, with
// the folders that hold them: writeback of every file starts first, then each
// file is flushed, then each folder from the file's own up to `root` (when
// the file lies under it) once. Many small files cost about one flush this
// way instead of one each. FALSE when a flush failed (every one is tried).
WIN_API BOOL ZkSyncFiles(const std::vector<std::wstring>& paths, const std::wstring& root = std::wstring());
// Several keys of one profile section written in one rewrite of the file:
// the file ends as the same WritePrivateProfileStringW calls made one after
// the other would leave it (a removal drops its key), and other readers see
// all of the keys at once. A file whose bytes would not change is not touched.
struct ZkProfileEntry {
  std::wstring key;
  std::wstring value;
  bool remove = false;
};
WIN_API BOOL ZkWriteProfileStrings(LPCWSTR app, const std::vector<ZkProfileEntry>& entries, LPCWSTR file);
// Writes into several sections of one profile file in one rewrite, in the
// order given; the file ends as the same calls one after the other would
// leave it. KEYS writes each entry as above; WHOLE makes the entries the
// section's keys ("key=value", as WritePrivateProfileSectionW with their
// list); REMOVE drops the section (entries unused).
struct ZkProfileSection {
  enum Kind { KEYS, WHOLE, REMOVE };
  std::wstring app;
  std::vector<ZkProfileEntry> entries;
  Kind kind = KEYS;
};
WIN_API BOOL ZkWriteProfileStrings(const std::vector<ZkProfileSection>& sections, LPCWSTR file);
// For tests: the next `count` saves (of every caller above, profiles and the
// registry included) fail just before the rename; the old file stays as it
// was and the temporary file is removed. 0 clears it.
WIN_API void ZkFailNextSaves(int count);

// --- Processes and the command line ---------------------------------------------
// Starts a program from an argument vector (UTF-8, native paths), never
// through a shell: argv[0] with a '/' runs as it stands, a bare name is
// looked up on PATH. Standard input is empty unless `input` is given; output
// and error are the parent's unless given (file or pipe handles). With
// `environment` the child gets that list ("NAME=value") -- TMPDIR,
// XDG_RUNTIME_DIR and ZK_REGISTRY_DIR still pass as the parent has them --
// else the parent's current environment. `newGroup`: a process group of its
// own, which TerminateProcess ends whole. Returns a process handle (wait,
// exit code, terminate, CloseHandle; a child whose handle closes first is
// still reaped), or NULL with the last error set.
struct ZkSpawnOptions {
  std::string folder;  // working folder, native; empty: the parent's
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  HANDLE error = nullptr;
  bool newGroup = false;
  const std::vector<std::string>* environment = nullptr;
};
WIN_API HANDLE ZkSpawn(const std::vector<std::string>& argv, const ZkSpawnOptions& options = ZkSpawnOptions());
// Windows' quoting: an argument that CommandLineToArgvW and the C runtime
// read back unchanged (blanks, quotes, trailing backslashes, empty).
WIN_API std::wstring ZkQuoteArgument(const std::wstring& arg);
// A whole command line of an argument vector (argv[0] quoted as a program
// name: in quotes when it holds a blank).
WIN_API std::wstring ZkJoinCommandLine(const std::vector<std::wstring>& argv);
// The argument vector of a command line; with firstIsProgram the first word
// is read as CommandLineToArgvW reads a program name.
WIN_API std::vector<std::wstring> ZkSplitCommandLine(const std::wstring& line, bool firstIsProgram);
// For tests: GetCommandLineW answers this line; empty: the real one again.
WIN_API void ZkSetCommandLine(const std::wstring& line);

// --- Registry -----------------------------------------------------------------
// The folder of the registry store: ZK_REGISTRY_DIR, else
// ~/.local/share/zarnek/registry (read at each call).
WIN_API std::string ZkRegistryDir();

// --- Prompts and their answerer -----------------------------------------------
// Everything that would wait for a user (message boxes now; modal dialogs,
// file dialogs and menus of the window layer later) becomes a ZkPrompt handed
// to one replaceable answerer. Tests script it; hosts answer defaults.
enum class ZkPromptKind {
  MessageBox,  // text, caption, type (MB_* flags), choices, defaultId
  Dialog,      // modal dialog: caption, fields (control texts …)
  FileDialog,  // open/save: caption, fields ("filter", "file", "folder" …); answer text = chosen path
  FolderDialog,
  Menu,        // pop-up menu: choices = command ids; answer id = chosen command (0 none)
  Other,
  PrintDialog,      // print: fields "printer", "file" (PDF output), "from", "to", "copies"; answer text = output path
  PageSetupDialog,  // page setup: fields "paper", "margins" ("l,t,r,b", hundredths of mm); answer text = margins
};

struct ZkPrompt {
  ZkPromptKind kind = ZkPromptKind::MessageBox;
  HWND owner = nullptr;
  std::wstring caption;
  std::wstring text;
  UINT type = 0;                                 // MB_* flags (message boxes)
  std::vector<int> choices;                      // ids offered, in order (buttons, commands)
  int defaultId = 0;                             // what pressing Enter would answer
  std::map<std::wstring, std::wstring> fields;   // anything else a kind needs
};

struct ZkAnswer {
  int id = 0;          // IDOK, IDYES … or a command id
  std::wstring text;   // a chosen path, a typed text …
};

typedef std::function<ZkAnswer(const ZkPrompt&)> ZkAnswerer;

// Installs `answerer` (empty: the default one) and returns the one before.
WIN_API ZkAnswerer ZkSetAnswerer(ZkAnswerer answerer);
// Hands a prompt to the current answerer.
WIN_API ZkAnswer ZkAsk(const ZkPrompt& prompt);
// The user at the desktop, for prompts no answerer takes (set by the window
// layer when its windows are on screen; empty: the default answerer).
WIN_API void ZkSetUserAnswerer(ZkAnswerer answerer);
// Whether an answerer is installed (modal loops then ask it instead of
// waiting for the user).
WIN_API bool ZkAnswererInstalled();
// The default answerer: prints caption and text to stderr and answers the
// prompt's default (defaultId, else the first choice, else IDOK).
WIN_API ZkAnswer ZkDefaultAnswer(const ZkPrompt& prompt);
// Buttons of a message-box type and its default button, as Windows shows them.
WIN_API std::vector<int> ZkMessageBoxButtons(UINT type);
WIN_API int ZkMessageBoxDefault(UINT type);
// MessageBeep makes no sound here; it records its type (MB_OK, MB_ICONQUESTION …)
// for tests: the beeps since the last ZkClearBeeps, in order.
WIN_API std::vector<UINT> ZkBeeps();
WIN_API void ZkClearBeeps();

// For tests: while alive, answers prompts from a queue and records every
// prompt shown. With the queue empty a prompt gets its default answer. An
// answer no user could give (a button a message box does not have, a
// command a menu does not offer) is refused: the box gets its default
// button, the menu no command; the refusal is printed to stderr and kept in
// refused().
struct ZkRefusedAnswer {
  ZkPrompt prompt;
  int id = 0;  // the refused answer
};

class WIN_API ZkScriptedAnswers {
 public:
  ZkScriptedAnswers();
  ~ZkScriptedAnswers();
  ZkScriptedAnswers(const ZkScriptedAnswers&) = delete;
  ZkScriptedAnswers& operator=(const ZkScriptedAnswers&) = delete;
  void push(int id, const std::wstring& text = std::wstring());
  std::vector<ZkPrompt> shown() const;  // in the order asked
  size_t pending() const;               // answers not used yet
  std::vector<ZkRefusedAnswer> refused() const;
  void clear();

 private:
  struct State;
  std::shared_ptr<State> m_state;
  ZkAnswerer m_previous;
};

// --- UUIDs --------------------------------------------------------------------
// The 36-character lower-case text of a UUID (8-4-4-4-12, no braces).
WIN_API std::wstring ZkUuidText(const UUID& uuid);
