#pragma once
// CLibFiles: the file work the drawing-library panes share (the framework's
// library list and tree, and the CAD drawing library's): a folder's drawings
// in listing order, the details texts, checked renames, pastes that leave a
// file pasted onto itself alone and ask before replacing, deletes that ask.
#include <afxtempl.h>
#include <afxwin.h>

#include <ctime>

#include "CorvasetExport.h"

class CListCtrl;

// The finest mark of a file's state the file system gives: its last write
// and status change to the nanosecond and which file it is. A file written
// again within one second at the same size still differs from before.
struct CORVASET_API CLibFileStamp {
  long long nWriteNs = 0, nChangeNs = 0;
  unsigned long long nDevice = 0, nFileId = 0;
  bool operator==(const CLibFileStamp& o) const {
    return nWriteNs == o.nWriteNs && nChangeNs == o.nChangeNs && nDevice == o.nDevice && nFileId == o.nFileId;
  }
  bool operator!=(const CLibFileStamp& o) const { return !(*this == o); }
};

struct CORVASET_API CLibFile {
  CString strName;  // file name with its extension
  CString strPath;  // folder, separator, name
  ULONGLONG nSize = 0;
  time_t tWrite = 0;  // last write
  CLibFileStamp stamp;
};

class CORVASET_API CLibFiles {
 public:
  enum PasteResult { PASTE_DONE, PASTE_SAME, PASTE_DECLINED, PASTE_FAILED };

  static const wchar_t* Caption();  // "Zarnek软件"
  // The folder a path stands for: a file of the extension stands for its
  // folder (without the trailing separator), anything else for itself.
  static CString FolderOf(const CString& path, const CString& ext);
  static CString Join(const CString& folder, const CString& name);
  static CString NameOf(const CString& path);  // the text after the last separator
  // Files of the extension in a folder, by name without case (the platform's
  // listing order); the count.
  static int List(const CString& folder, const CString& ext, CArray<CLibFile>& files);
  static CString SizeText(ULONGLONG nBytes);  // "%dKB" of whole thousands of bytes
  static CString TimeText(time_t t);          // "%Y-%m-%d %H:%M", local time
  // A drawing as a list item at index at with its image; with details also
  // its size, time and path in columns 1 to 3. The item's index.
  static int InsertItem(CListCtrl& list, int at, const CLibFile& file, int image, BOOL bDetails);
  // A name a file may take inside its folder: no separator, not "." or "..",
  // none of the characters file names cannot hold, not empty.
  static BOOL IsPlainName(const CString& name);
  // Renames within the folder; refused (FALSE, nothing touched) for a name
  // that is not plain or that an existing file or folder holds.
  static BOOL Rename(const CString& folder, const CString& oldName, const CString& newName);
  static BOOL SameFile(const CString& a, const CString& b);
  // Copies (bMove: moves) source to target. A source that is the target is
  // left as it is (PASTE_SAME); an existing target is replaced only after
  // Yes to the question (PASTE_DECLINED otherwise); a failed copy keeps the
  // source (PASTE_FAILED).
  static int Paste(const CString& source, const CString& target, BOOL bMove, CWnd* pOwner);
  // Asks "确定要删除[%s]吗?" with the path, then deletes the file, or the
  // folder with its content (Remove); FALSE when declined or failed.
  static BOOL DeleteAsked(const CString& path, CWnd* pOwner);
  // Deletes the file, or the folder with its content; when something stays,
  // says why with the standard file-error message and answers FALSE.
  static BOOL Remove(const CString& path);
};
