#pragma once
// JArray: the script model's list template. A CArray of values with a name,
// value semantics, a versioned body ("int 0; name; count; elements") and an
// array file of its own (40-byte signature, int 1, body).
#include <afx.h>
#include <afxtempl.h>

#include <cstdlib>

#include "CorvasetExport.h"

// Saves bytes through the platform's atomic save (ZkSaveFile), so a failed
// save leaves the old file whole. 1 saved, 0 failed.
CORVASET_API int ZkScriptSaveReplacing(const CString& path, const BYTE* data, size_t size);
// The whole file into bytes; 0 when it cannot be opened or read.
CORVASET_API int ZkScriptReadWhole(const CString& path, CByteArray& bytes);

// The plain signature that opens script files and array files.
inline void ZkPlainSignature(BYTE sig[40]) {
  for (int i = 0; i < 40; i++) sig[i] = 0;
  sig[0] = 0x58;
  for (int i = 1; i < 6; i++) sig[i] = 0x18;
}

// The most elements a read accepts for a list of T. Elements that are far
// larger in memory than in the archive get a bound of their own.
template <class T>
struct JArrayReadLimit {
  static const int value = 0x7FFFFFFF;
};

// Reads count elements into the end of arr, each in place (no copy of a
// read element, the array doubling as it grows), until one fails; the
// failed one is dropped.
template <class A, class F>
void ZkReadElements(A& arr, int count, F read) {
  for (int i = 0; i < count; i++) {
    const INT_PTR at = arr.GetSize();
    arr.SetSize(at + 1, at < 4 ? 4 : at);
    if (!read(arr.ElementAt(at))) {
      arr.SetSize(at);
      break;
    }
  }
  arr.SetSize(arr.GetSize(), 0);
}

template <class T>
class JArray : public CArray<T, const T&> {
 public:
  CString m_sName;

  JArray() { Reset(); }
  JArray(const JArray& other) : CArray<T, const T&>() { *this = other; }
  virtual ~JArray() {}

  JArray& operator=(const JArray& other) {
    if (this != &other) {
      this->RemoveAll();
      for (INT_PTR i = 0; i < other.GetSize(); i++) this->Add(other.GetAt(i));
      m_sName = other.m_sName;
    }
    return *this;
  }
  int operator==(const JArray& other) const {
    if (this->GetSize() != other.GetSize()) return 0;
    for (INT_PTR i = 0; i < this->GetSize(); i++)
      if (this->GetAt(i) != other.GetAt(i)) return 0;
    return 1;
  }
  int operator!=(const JArray& other) const { return !(*this == other); }

  void Reset() {
    m_sName.Empty();
    this->RemoveAll();
  }

  int ESerialize(CArchive& ar) {
    if (ar.IsStoring()) {
      ar << (int)0;
      ar << m_sName;
      ar << (int)this->GetSize();
      for (INT_PTR i = 0; i < this->GetSize(); i++) {
        // Through a copy: writing may advance counters, never of the held one.
        T copy(this->GetAt(i));
        if (!copy.ESerialize(ar)) return 0;
      }
      return 1;
    }
    int version = 0;
    ar >> version;
    if (version != 0) return 0;
    ar >> m_sName;
    this->RemoveAll();
    int count = 0;
    ar >> count;
    if (count > JArrayReadLimit<T>::value) return 0;
    // Every element starts with its int version: a count the bytes left
    // cannot hold ends in the archive's end-of-file error before anything
    // is made.
    if (count > 0) ar.ZkCheckCount((ULONGLONG)count, 4);
    ZkReadElements(*this, count, [&](T& element) { return element.ESerialize(ar); });
    return this->GetSize() == (count > 0 ? count : 0) ? 1 : 0;
  }

  // 1 read (also when the body flag says nothing follows), 0 when the file
  // is not an array file or the read failed part-way. A file that cannot be
  // opened raises CFileException.
  int ReadFile(const wchar_t* path) {
    CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
    int ok = 1;
    try {
      CArchive ar(&file, CArchive::load);
      BYTE sig[40];
      ar.EnsureRead(sig, 40);
      if (sig[0] != 0x58) {
        ok = 0;
      } else {
        int flag = 0;
        ar >> flag;
        if (flag > 0 && !ESerialize(ar)) ok = 0;
      }
      ar.Close();
    } catch (CException* e) {
      e->Delete();
      ok = 0;
    }
    file.Close();
    return ok;
  }

  // Writes the array file through a fresh file and a rename; a path that
  // cannot be written raises CFileException and leaves the old file.
  void SaveFile(const wchar_t* path) {
    CMemFile mem;
    {
      CArchive ar(&mem, CArchive::store);
      BYTE sig[40];
      ZkPlainSignature(sig);
      ar.Write(sig, 40);
      ar << (int)1;
      ESerialize(ar);
      ar.Close();
    }
    const ULONGLONG n = mem.GetLength();
    BYTE* data = mem.Detach();
    const int saved = ZkScriptSaveReplacing(CString(path), data, (size_t)n);
    free(data);
    if (!saved) AfxThrowFileException(CFileException::genericException, -1, path);
  }
};
