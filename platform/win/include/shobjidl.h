#pragma once
// The shell namespace: id lists, shell folders and their enumerators.
//
// A namespace over the file system, shaped as the Windows shell's: the
// desktop ("桌面", the empty id list) is the desktop folder (the home folder
// when there is none) and holds "我的电脑" first, then the desktop folder's
// own items; "我的电脑" lists the mounted file systems as drives (display name:
// the mount point). Folders come before files, names compare without case;
// hidden items (a name starting with a dot) only with SHCONTF_INCLUDEHIDDEN.
// File-system paths handed out are native paths as wide text.
#include "objbase.h"
#include "shlobj.h"

#define CSIDL_DRIVES 0x0011

#pragma pack(push, 1)
struct SHITEMID {
  USHORT cb;  // the size of this id, cb included
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
#pragma pack(pop)
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

#define SHCONTF_FOLDERS 0x0020
#define SHCONTF_NONFOLDERS 0x0040
#define SHCONTF_INCLUDEHIDDEN 0x0080

#define SFGAO_LINK 0x00010000UL
#define SFGAO_SHARE 0x00020000UL
#define SFGAO_READONLY 0x00040000UL
#define SFGAO_GHOSTED 0x00008000UL
#define SFGAO_HIDDEN 0x00080000UL
#define SFGAO_REMOVABLE 0x02000000UL
#define SFGAO_FILESYSANCESTOR 0x10000000UL
#define SFGAO_FOLDER 0x20000000UL
#define SFGAO_FILESYSTEM 0x40000000UL
#define SFGAO_HASSUBFOLDER 0x80000000UL

#define SHGDN_NORMAL 0x0000
#define SHGDN_INFOLDER 0x0001
#define SHGDN_FORPARSING 0x8000

#define STRRET_WSTR 0x0000
#define STRRET_OFFSET 0x0001
#define STRRET_CSTR 0x0002
struct STRRET {
  UINT uType;
  union {
    LPWSTR pOleStr;  // CoTaskMemAlloc'ed
    UINT uOffset;
    char cStr[260];
  };
};

struct IEnumIDList : IUnknown {
  // Hands out up to celt child ids (each to be freed with ILFree / CoTaskMemFree).
  virtual HRESULT Next(ULONG celt, LPITEMIDLIST* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumIDList** ppenum) = 0;
};

struct IShellFolder : IUnknown {
  // A path (native, or Windows text through the drive map) as an id list
  // relative to this folder; the desktop takes any absolute path.
  virtual HRESULT ParseDisplayName(HWND hwnd, void* pbc, LPWSTR pszDisplayName, ULONG* pchEaten,
                                   LPITEMIDLIST* ppidl, ULONG* pdwAttributes) = 0;
  virtual HRESULT EnumObjects(HWND hwnd, DWORD grfFlags, IEnumIDList** ppenumIDList) = 0;
  // pidl relative to this folder; riid IID_IShellFolder.
  virtual HRESULT BindToObject(LPCITEMIDLIST pidl, void* pbc, REFIID riid, void** ppv) = 0;
  // HRESULT with the order in its low 16 bits (negative, 0, positive).
  virtual HRESULT CompareIDs(LPARAM lParam, LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2) = 0;
  // rgfInOut: the attributes asked for in, those that hold for every item out.
  virtual HRESULT GetAttributesOf(UINT cidl, LPCITEMIDLIST* apidl, ULONG* rgfInOut) = 0;
  virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, DWORD uFlags, STRRET* pName) = 0;
};
typedef IShellFolder* LPSHELLFOLDER;
WIN_API extern const IID IID_IShellFolder;

WIN_API HRESULT SHGetDesktopFolder(IShellFolder** ppshf);
// CSIDL_DESKTOP (the empty list), CSIDL_DRIVES, or a special folder's path.
WIN_API HRESULT SHGetSpecialFolderLocation(HWND hwnd, int csidl, LPITEMIDLIST* ppidl);
// The file-system path of an absolute id list; FALSE (and "") without one.
WIN_API BOOL SHGetPathFromIDListW(LPCITEMIDLIST pidl, LPWSTR pszPath);
WIN_API HRESULT SHParseDisplayName(LPCWSTR pszName, void* pbc, LPITEMIDLIST* ppidl, ULONG sfgaoIn, ULONG* psfgaoOut);
// Takes the string of a STRRET (freeing what it held).
WIN_API HRESULT StrRetToBufW(STRRET* pstr, LPCITEMIDLIST pidl, LPWSTR pszBuf, UINT cchBuf);
WIN_API HRESULT StrRetToStrW(STRRET* pstr, LPCITEMIDLIST pidl, LPWSTR* ppsz);

WIN_API UINT ILGetSize(LPCITEMIDLIST pidl);  // the whole list, terminator included
WIN_API LPITEMIDLIST ILGetNext(LPCITEMIDLIST pidl);
WIN_API LPITEMIDLIST ILClone(LPCITEMIDLIST pidl);
WIN_API LPITEMIDLIST ILCloneFirst(LPCITEMIDLIST pidl);
WIN_API LPITEMIDLIST ILCombine(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2);
WIN_API LPITEMIDLIST ILFindLastID(LPCITEMIDLIST pidl);
WIN_API BOOL ILRemoveLastID(LPITEMIDLIST pidl);
WIN_API BOOL ILIsEqual(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2);
WIN_API void ILFree(LPITEMIDLIST pidl);
inline BOOL ILIsEmpty(LPCITEMIDLIST pidl) { return !pidl || pidl->mkid.cb == 0; }

#ifdef UNICODE
#define SHGetPathFromIDList SHGetPathFromIDListW
#define StrRetToBuf StrRetToBufW
#define StrRetToStr StrRetToStrW
#endif
