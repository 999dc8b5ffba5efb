#pragma once
// Archive helpers of the table tests: store an object into bytes, load it
// from bytes, and build byte fixtures by hand.
#include <afx.h>
#include <stdlib.h>

#include <JDatabase.h>
#include <BillRecord.h>
#include <JStyle.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

template <class T>
Bytes StoreBytes(T& obj, int* result = nullptr) {
  CMemFile mem;
  {
    CArchive ar(&mem, CArchive::store);
    const int r = obj.ESerialize(ar);
    if (result) *result = r;
    ar.Close();
  }
  Bytes out((size_t)mem.GetLength());
  mem.SeekToBegin();
  if (!out.empty()) mem.Read(out.data(), (UINT)out.size());
  return out;
}

// Loads from the bytes; left (optional) receives the bytes not consumed.
template <class T>
int LoadBytes(T& obj, const Bytes& bytes, size_t* left = nullptr) {
  Bytes copy(bytes);
  copy.push_back(0);  // never a null buffer; the extra byte is not part of the file
  CMemFile mem(copy.data(), (UINT)bytes.size());
  int r;
  {
    CArchive ar(&mem, CArchive::load);
    r = obj.ESerialize(ar);
    if (left) {
      unsigned char tmp[256];
      size_t n = 0, got;
      while ((got = ar.Read(tmp, sizeof tmp)) > 0) n += got;
      *left = n;
    }
    ar.Close();
  }
  return r;
}

// A hand-made archive: ints and doubles little-endian, texts as MFC writes
// a wide string (FF FE FF, a length byte, UTF-16LE).
struct Fixture {
  Bytes b;
  Fixture& i(int v) {
    for (int k = 0; k < 4; k++) b.push_back((unsigned char)((unsigned)v >> (8 * k)));
    return *this;
  }
  Fixture& d(double v) {
    unsigned char raw[8];
    std::memcpy(raw, &v, 8);
    b.insert(b.end(), raw, raw + 8);
    return *this;
  }
  Fixture& s(const wchar_t* text) {
    const size_t n = std::wcslen(text);
    b.push_back(0xFF);
    b.push_back(0xFE);
    b.push_back(0xFF);
    b.push_back((unsigned char)n);  // the tests use texts below 255 units
    for (size_t k = 0; k < n; k++) {
      b.push_back((unsigned char)(text[k] & 0xFF));
      b.push_back((unsigned char)((text[k] >> 8) & 0xFF));
    }
    return *this;
  }
  Fixture& raw(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  Fixture& byte(unsigned char v) {
    b.push_back(v);
    return *this;
  }
};

// The stored form of a value of the geometry library (its own layout).
template <class T>
Bytes Form(T value) {
  return StoreBytes(value);
}

// The empty tail of a default table: heights, widths, both run lists, bytes.
inline Fixture& EmptyTail(Fixture& f) { return f.i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0); }

inline Bytes DefaultFontForm() { return Form(JFont()); }
inline Bytes DefaultBillForm() { return Fixture().i(0).s(L"").i(0).b; }

// The default CellParam form, version 1.
inline Fixture& DefaultParam(Fixture& f) {
  f.i(1).s(L"").i(-1).i(-1).i(0).i(0).i(0).i(0).raw(DefaultFontForm());
  for (int k = 0; k < 7; k++) f.i(0).i(1).i(0).d(0.0).i(0);
  return f.raw(DefaultBillForm());
}

// A cell of version 1 with a text, a height and otherwise default fields;
// the image settings as given.
inline Fixture& CellForm(Fixture& f, const wchar_t* text, double height, const ImageSetup& setup) {
  f.i(1).s(text).d(height).i(0).d(setup.m_dScale);
  DefaultParam(f);
  f.i(0);
  return f.raw(Form(setup));
}

// A private folder of one test, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zk-table-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  CString Folder() const { return CString((path_ + "/").c_str()); }
  CString File(const char* name) const { return CString((path_ + "/" + name).c_str()); }
  std::string Read(const char* name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const char* name, const std::string& bytes) const {
    std::ofstream out(path_ + "/" + name, std::ios::binary);
    out.write(bytes.data(), (std::streamsize)bytes.size());
  }
  void Write(const char* name, const Bytes& bytes) const { Write(name, std::string(bytes.begin(), bytes.end())); }
  size_t Count() const {
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(path_); it != std::filesystem::directory_iterator(); ++it) n++;
    return n;
  }

 private:
  std::string path_;
};

// A record of (name, value) items with empty infos.
inline BillRecord Record(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> items) {
  BillRecord r;
  for (auto& p : items) {
    BillItem item(p.first, p.second, L"");
    r.Add(item);
  }
  return r;
}
