#pragma once
// Owned id lists of the shell namespace (shlobj.h) and the strings the
// namespace hands out. A CShellPidl without a list (IsEmpty) differs from
// the desktop's list, which is empty but present (IsRoot).
#include <afxwin.h>
#include <shobjidl.h>
#include "kits_export.h"

#ifndef SHGFI_SMALLICON
#define SHGFI_LARGEICON 0x000000
#define SHGFI_SMALLICON 0x000001
#define SHGFI_OPENICON 0x000002
#define SHGFI_PIDL 0x000008
#define SHGFI_USEFILEATTRIBUTES 0x000010
#define SHGFI_ICON 0x000100
#define SHGFI_DISPLAYNAME 0x000200
#define SHGFI_TYPENAME 0x000400
#define SHGFI_ATTRIBUTES 0x000800
#define SHGFI_SYSICONINDEX 0x004000
#endif

struct SHFILEINFOW {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  WCHAR szDisplayName[MAX_PATH];
  WCHAR szTypeName[80];
};
typedef SHFILEINFOW SHFILEINFO;

// What the namespace knows of an item (a path, or an absolute id list with
// SHGFI_PIDL): its picture's index in the built-in image list (which
// SHGFI_SYSICONINDEX answers), display name, type and attributes; with
// SHGFI_USEFILEATTRIBUTES only dwFileAttributes decide (nothing is read).
// 0 when the item is not found.
KITS_API DWORD_PTR SHGetFileInfoW(LPCWSTR pszPath, DWORD dwFileAttributes, SHFILEINFOW* psfi, UINT cbFileInfo,
                                  UINT uFlags);
#ifdef UNICODE
#define SHGetFileInfo SHGetFileInfoW
#endif

// The built-in pictures of the namespace's items, by index.
enum ZkShellIcon {
  ZK_ICON_FILE = 0,
  ZK_ICON_FOLDER = 1,
  ZK_ICON_FOLDER_OPEN = 2,
  ZK_ICON_DRIVE = 3,
  ZK_ICON_COMPUTER = 4,
  ZK_ICON_DESKTOP = 5,
  ZK_ICON_LINK = 6,
  ZK_ICON_PROGRAM = 7,  // an executable file
};

class KITS_API CShellPidl {
 public:
  CShellPidl() = default;
  // The list of a path (Windows text or native); "桌面" is the desktop.
  // Without such an item the CShellPidl holds no list.
  explicit CShellPidl(LPCTSTR lpszPath, HWND hOwner = NULL);
  CShellPidl(LPCITEMIDLIST pidl);  // a copy
  CShellPidl(LPCITEMIDLIST pidlParent, LPCITEMIDLIST pidlChild);
  CShellPidl(const CShellPidl& other);
  CShellPidl& operator=(const CShellPidl& other);
  CShellPidl& operator=(LPCITEMIDLIST pidl);
  ~CShellPidl();

  operator LPITEMIDLIST() const { return m_pidl; }
  LPITEMIDLIST GetPidl() const { return m_pidl; }
  void Attach(LPITEMIDLIST pidl);  // takes ownership
  LPITEMIDLIST Detach();
  void Free();
  BOOL IsEmpty() const { return m_pidl == nullptr; }

  // The file-system path; empty for my computer or without a list.
  CString GetPath() const;
  // The name shown (SHGDN_NORMAL) or the full parsing name (SHGDN_FORPARSING).
  CString GetDisplayName(DWORD uFlags = SHGDN_NORMAL) const;
  // A ZkShellIcon; SHGFI_OPENICON gives an open folder for folders.
  int GetIconIndex(UINT uFlags = SHGFI_SMALLICON) const;
  // The same from attributes already read (SFGAO_FOLDER and SFGAO_LINK of
  // them): a listing that asked for them does not ask again.
  int GetIconIndex(UINT uFlags, ULONG knownAttributes) const;
  ULONG GetAttributes(ULONG ulMask = 0xFFFFFFFF) const;
  BOOL IsRoot() const;        // the desktop
  BOOL IsMyComputer() const;
  BOOL IsFile() const;        // a file-system item that is not a folder
  BOOL IsFolder() const;

  // parent + child as a new list.
  static CShellPidl Combine(LPCITEMIDLIST pidlParent, LPCITEMIDLIST pidlChild);
  // The list less its last id (the desktop for a first-level item).
  CShellPidl CloneLastParent() const;
  // The last id within this list (relative to the parent); null without one.
  LPCITEMIDLIST GetLastChild() const;
  // The parent folder of the last id, bound (one reference for the caller).
  IShellFolder* BindParent() const;

  // The image list of the built-in pictures (shared; do not destroy).
  static HIMAGELIST GetImageList(BOOL bSmall = TRUE);

 private:
  LPITEMIDLIST m_pidl = nullptr;
};

// A string handed out by the namespace (STRRET), freed with the object.
class KITS_API CShellString {
 public:
  CShellString();
  ~CShellString();
  CShellString(const CShellString&) = delete;
  CShellString& operator=(const CShellString&) = delete;
  // Where the namespace writes it.
  STRRET* GetStrRet() { return &m_str; }
  operator STRRET*() { return &m_str; }
  // The text (taking it out of the STRRET); pidl for offset strings.
  CString GetString(LPCITEMIDLIST pidl = NULL);

 private:
  void Clear();
  STRRET m_str;
};
