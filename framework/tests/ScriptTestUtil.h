/*
 * Gives tests two ways to make archive bytes, field by field through Builder or by running a real
 * writer through Write, and loads either kind back with Read. The helpers for empty pieces go
 * through Write, so their bytes can be joined to a hand-built image with Append instead of being
 * spelled out here. TempDir, PutFile and FileBytes carry the same Bytes to and from disk.
 */
#pragma once
// Byte builders and archive helpers for the script model's tests.
#include <afx.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "JScript.h"
#include "test_folder.h"

namespace st {

using Bytes = std::vector<uint8_t>;

// Little-endian fields as the archive lays them out.
struct Builder {
  Bytes b;
  Builder& I(int32_t v) { return Raw(&v, 4); }
  Builder& D(double v) { return Raw(&v, 8); }
  Builder& B(uint8_t v) { return Raw(&v, 1); }
  Builder& Raw(const void* p, size_t n) {
    const uint8_t* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
    return *this;
  }
  // A Unicode CString: 0xFF, 0xFFFE, a short length, UTF-16LE units.
  Builder& S(const std::u16string& s) {
    B(0xFF).B(0xFE).B(0xFF);
    // 0xFF is the escape to the two-byte length, so 254 units is the longest that fits one byte;
    // 255 units are written as FF FF 00. Strings must stay under 0xFFFE units, as no wider length
    // is written.
    if (s.size() < 0xFF) {
      B(static_cast<uint8_t>(s.size()));
    } else {
      B(0xFF);
      uint16_t n = static_cast<uint16_t>(s.size());
      Raw(&n, 2);
    }
    for (char16_t c : s) {
      uint16_t u = c;
      Raw(&u, 2);
    }
    return *this;
  }
  Builder& Append(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  Builder& Sig(uint8_t first) {
    B(first);
    // With the zeros below this makes 40 bytes: 0x58 gives 58 18 18 18 18 18, while any other
    // value counts down, 0x10 giving 10 0F 0E 0D 0C 0B.
    for (int i = 1; i < 6; i++) B(first == 0x58 ? 0x18 : static_cast<uint8_t>(first - i));
    for (int i = 6; i < 40; i++) B(0);
    return *this;
  }
};

// What a writer puts into an archive.
inline Bytes Write(const std::function<void(CArchive&)>& f) {
  CMemFile mem;
  {
    CArchive ar(&mem, CArchive::store);
    f(ar);
    // Closing flushes the archive's buffer into mem; the length taken below would otherwise miss
    // what is still held back.
    ar.Close();
  }
  Bytes out(static_cast<size_t>(mem.GetLength()));
  mem.SeekToBegin();
  if (!out.empty()) mem.Read(out.data(), static_cast<UINT>(out.size()));
  return out;
}

// Runs a reader over bytes. -1 when an exception ended it.
inline int Read(const Bytes& bytes, const std::function<int(CArchive&)>& f) {
  Bytes copy = bytes;
  // An empty vector may have a null data pointer, so one spare byte gives the file a real address;
  // the size passed below is still that of bytes, 0.
  if (copy.empty()) copy.push_back(0);
  CMemFile mem(copy.data(), static_cast<UINT>(bytes.size()));
  int r = 0;
  try {
    CArchive ar(&mem, CArchive::load);
    r = f(ar);
    ar.Close();
  } catch (CException* e) {
    // MFC exceptions caught by pointer must be released with Delete. A reader that itself returns
    // -1 looks the same to the caller.
    e->Delete();
    r = -1;
  }
  mem.Detach();
  return r;
}

// The pieces owned by other libraries, written by their own writers.
inline Bytes EmptyTable() {
  CTableParam t;
  t.ResetParam(1);
  return Write([&](CArchive& ar) { t.ESerialize(ar); });
}
inline Bytes EmptyImages() {
  JImageArray a;
  return Write([&](CArchive& ar) { a.ESerialize(ar); });
}
inline Bytes EmptyIntList() {
  CIntArray a;
  return Write([&](CArchive& ar) { a.ESerialize(ar); });
}
inline Bytes EmptyFonts() {
  JFontArray a;
  return Write([&](CArchive& ar) { a.ESerialize(ar); });
}
inline Bytes EmptyLayers() {
  JLayerArray a;
  return Write([&](CArchive& ar) { a.ESerialize(ar); });
}
inline Bytes EmptyPreview() {
  ImageSetup a;
  return Write([&](CArchive& ar) { a.ESerialize(ar); });
}

// The folder lives exactly as long as the object. Don't copy one: the copy that dies first would
// remove the folder under the other.
struct TempDir {
  std::string path;
  TempDir() {
    path = ZkMakeTestFolder("zkscript");
  }
  ~TempDir() { ZkRemoveTestFolder(path); }
  CString File(const char* name) const { return CString((path + "/" + name).c_str()); }
};

inline Bytes FileBytes(const CString& path) {
  CByteArray b;
  ZkScriptReadWhole(path, b);
  return Bytes(b.GetData(), b.GetData() + b.GetSize());
}

inline void PutFile(const CString& path, const Bytes& bytes) {
  // A file that can't be written ends the whole test program, so no test goes on without its
  // input.
  if (!ZkScriptSaveReplacing(path, bytes.data(), bytes.size())) abort();
}

}  // namespace st
