#pragma once
// CPath: one file-system path split into drive, folders, title, extension
// and, for a command line, its arguments; absolute and relative forms,
// folder creation, size and times of the file.
#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>
#include "BasaluneExport.h"

class BASALUNE_API CPath {
 public:
  // One command-line argument: switch mark ('/' or '-'), name, value.
  class BASALUNE_API CArgument {
   public:
    CArgument() : m_cMark(L'/') {}
    virtual ~CArgument() {}
    wchar_t m_cMark;
    CString m_sName;
    CString m_sValue;
  };

  CPath();
  CPath(CString path, int folderForm = 0, int hasArguments = 0);
  explicit CPath(unsigned int kind);
  CPath(const CPath& other);
  virtual ~CPath();

  void SetPath(CString path, int folderForm = 0, int hasArguments = 0);
  // 0: the process's command line with its arguments; 1: the executable.
  void SetPath(unsigned int kind);
  CPath& operator=(const CString& path);
  CPath& operator=(const wchar_t* path);
  CPath& operator=(const CPath& other);

  int IsRelativePath() const { return m_bRelative; }
  int IsLocalPath() const { return !m_sDrive.IsEmpty() && !m_bRelative; }
  int IsFilePath() const { return !m_sFileTitle.IsEmpty(); }
  int IsFileName() const { return !m_sFileTitle.IsEmpty() && m_sDrive.IsEmpty() && m_sDir.IsEmpty(); }
  CString GetDrive() const { return m_sDrive; }
  CString GetFileTitle() const { return m_sFileTitle; }
  CString GetExtName() const { return m_sExtName; }
  CString GetExtension() const;
  CString GetFileName() const;
  CString GetLocation() const;
  int GetDirCount();
  CString GetDir(int index = -1);
  CString GetPath(int withArguments = 0, int asGiven = 0);
  operator const wchar_t*();
  CString GetShortPath();
  CString GetLongPath();
  CString GetDriveLabel(int refresh = 0);
  int ExistFile();
  int ExistLocation();
  int GetFileSize(__int64& size);
  // kind 0 creation, 2 last write, other last access; local time.
  int GetFileTime(CTime& time, unsigned int kind = 2);
  int CreateDirectorys();
  CString GetAbsolutePath(CString base);
  CString GetRelativePath(CString base);

  int GetArgCount();
  CString GetArgument(int index = -1, int wantName = 0);
  int FindArgument(CString name);
  void AddSetArgument(CString name, CString value);
  void RemoveArgument(int index);
  void SetArguments(CString arguments);

  static CString AddBackSlash(CString path, int forward = 0);
  static CString RemoveBackSlash(CString path);

 protected:
  void FillDirs();
  void ParseArguments();
  void BuildArguments();
  int ReadFileInfo();

  CString m_sPath;
  CString m_sDrive;
  CString m_sDriveLabel;
  CStringArray m_arsDir;
  CString m_sDir;
  CString m_sFileTitle;
  CString m_sExtName;
  CString m_sArguments;
  CArray<CArgument, CArgument&> m_arArgument;
  int m_bRelative;
  // The file information of the last size or time query.
  struct FileInfo {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
  } m_fileInfo;
  CString m_sConvert;
};

// CFileNameHelper: splits a full file name into drive (or, for a network
// name, the two backslashes and the server), folder, name and extension.
class BASALUNE_API CFileNameHelper {
 public:
  CFileNameHelper();
  virtual ~CFileNameHelper();
  int setFullName(CString fullName);
  int getPath(CString& out);
  int getNameWithoutPath(CString& out);
  int getNameExtWithoutPath(CString& out);
  int getExt(CString& out);

 protected:
  void clear();
  CString m_sExt;  // with its dot
  CString m_sName;
  CString m_sDir;
  CString m_sDrive;
  CString m_sFullName;
};
