#pragma once
// The install folder's small text files, read the same way by the loader and
// the set-up program: the plug-in list "Acad.rx" (lines "files=flag,caption"),
// the support-path list "SupportPath.ini" and the set-up's "Hollimer.rx".
// All three are 8-bit text in the ANSI code page (GBK); lines are taken
// without their line break (LF or CR LF).
#include <afx.h>
#include <vector>

// One line of the list split into its three parts; no trimming here, each
// reader trims as it always did before splitting.
void SplitPluginLine(const CString& line, CString& files, CString& flagText, CString& caption);
// The integer value of a flag text: optional blanks and sign, leading digits; 0 without digits.
int PluginFlagValue(const CString& flagText);
// Whether the loader loads an entry: the flag text is not exactly "0" and its value is below 99.
bool IsLoadedFlag(const CString& flagText);
// Splits a files text at every ","; an empty text gives nothing, a trailing
// comma one empty name.
void SplitPluginFiles(const CString& files, CStringArray& names);

// Reads the lines of an 8-bit text file, widened from the ANSI code page.
// 1 read, 0 cannot be opened, -1 a read error (the lines read so far stay).
int ReadAnsiTextLines(const CString& path, CStringArray& lines);

// The loader's reading (also what the base library's reader follows): the
// loadable module names of the list in line order, appended to names.
// 1 read, 0 cannot be opened, -1 a read error (names read so far appended).
int ReadLoadedModuleNames(const CString& path, CStringArray& names);

// One line of the set-up's view of the list.
struct PluginEntry {
  CString files;
  CString caption;
  int flag = 0;
};

// The set-up's plug-in list: the entries in file order.
class PluginList {
 public:
  // 1 when the whole file was read; 0 when it could not be opened (the list
  // as it was) or a read error came (the entries read so far). *why tells which
  // (0 cannot open, -1 read error) when given.
  int LoadPluginListSetup(const CString& path, int* why = nullptr);
  // Writes every entry as "%s=%d,%s" with CR LF, through the atomic save: 1 or 0.
  int SavePluginList(const CString& path) const;

  static bool IsListedEntry(const PluginEntry& entry) { return entry.flag != 2 && entry.flag < 100; }
  int EntryIndexOfRow(int row) const;
  int FindEntryByFileName(const CString& name) const;
  CString GetApplicationNameEntry() const;
  CString GetLoaderFileEntry() const;

  std::vector<PluginEntry> m_entries;
};

// The support folders of "SupportPath.ini" that name existing folders:
// relative lines made absolute against the install folder (which ends with a
// backslash), a trailing backslash cut. False when the file cannot be read.
bool ReadSupportFolders(const CString& installFolder, CStringArray& folders);
