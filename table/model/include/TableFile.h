#pragma once
// The table library's stored files (tables, header templates, header
// template lists and table-part lists): 40 signature bytes, int 10, then
// the body. Readers look at byte 0 of the signature only.
#include <afx.h>

#include <functional>

#include "GorselExport.h"

class GORSEL_API CTableFile {
 public:
  enum Kind { KIND_TABLE = 0, KIND_TITLE = 1, KIND_TITLE_LIST = 2, KIND_PART_LIST = 3 };
  enum { SIGN_SIZE = 40, FILE_VERSION = 10 };

  // The 40 signature bytes of a kind: six defined bytes, then zeros.
  static void GetSignature(int kind, BYTE sign[SIGN_SIZE]);
  static BYTE GetFirstByte(int kind);

  // Writes signature, version and body through one atomic save, so a
  // failed save leaves the old file whole. 1 saved; 0 when the body
  // refused or the file could not be written (reported to the user).
  static int Save(const wchar_t* path, int kind, const std::function<int(CArchive&)>& body);

  // Opens the file and reads signature and version; when byte 0 is one of
  // firsts and the version is 10 or more, body reads the rest (it gets
  // byte 0). 0 on every failure: a file error is reported to the user, a
  // short or refused body answers 0 quietly. Nothing escapes.
  static int Read(const wchar_t* path, const char* firsts, const std::function<int(BYTE first, CArchive&)>& body);

  // The platform's atomic save of a whole file; 1 saved.
  static int SaveBytes(const wchar_t* path, const BYTE* data, size_t size);
};
