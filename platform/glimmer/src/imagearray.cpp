// The owning image list and "*.Jif" files.
#include "JImage.h"
#include "archive_util.h"

#include <zkwin.h>

using namespace glimmer;

namespace {
const int kJifMagic = 0x3146494A;  // "JIF1"
// Newest version that ReadFile accepts, and the one SaveFile writes.
const int kJifVersion = 1;
}  // namespace

// The base starts empty instead of copying the pointers; otherwise two lists would delete the same
// images.
JImageArray::JImageArray(const JImageArray& src) : CArray<JImage*, JImage*>() { Append(src); }

JImageArray& JImageArray::operator=(const JImageArray& src) {
  if (this == &src) return *this;
  JImageArray tmp(src);  // clone first: src may hold images of this list
  Reset();
  // Moves the clones over and empties tmp, so its destructor deletes nothing.
  AppendOwn(tmp);
  return *this;
}

JImageArray::~JImageArray() { Reset(); }

void JImageArray::Reset() {
  for (INT_PTR i = 0; i < GetSize(); ++i) delete GetAt(i);
  RemoveAll();
}

INT_PTR JImageArray::Append(const JImageArray& src) {
  INT_PTR first = GetSize();
  if (this == &src) {
    // The count is fixed beforehand, since Add makes the list longer and the loop would never end.
    INT_PTR n = GetSize();
    for (INT_PTR i = 0; i < n; ++i)
      if (GetAt(i)) Add(GetAt(i)->Clone());
    return first;
  }
  for (INT_PTR i = 0; i < src.GetSize(); ++i)
    if (src[i]) Add(src[i]->Clone());
  return first;
}

// Takes over the images themselves, without cloning, and leaves src empty. Null slots are dropped.
// Returns the index where the added images start.
INT_PTR JImageArray::AppendOwn(JImageArray& src) {
  INT_PTR first = GetSize();
  if (this == &src) return first;
  for (INT_PTR i = 0; i < src.GetSize(); ++i)
    if (src[i]) Add(src[i]);
  src.RemoveAll();
  return first;
}

void JImageArray::RemoveImage(INT_PTR i) {
  if (i < 0 || i >= GetSize()) return;
  delete GetAt(i);
  RemoveAt(i);
}

// Returns the first match or null. The image still belongs to the list, so the caller must not
// delete it.
JImage* JImageArray::OpenId(int id) const {
  for (INT_PTR i = 0; i < GetSize(); ++i)
    if (GetAt(i) && GetAt(i)->m_nId == id) return GetAt(i);
  return nullptr;
}

JRect JImageArray::GetRect(int bVisibleOnly) const {
  JRect r;
  for (INT_PTR i = 0; i < GetSize(); ++i) {
    const JImage* img = GetAt(i);
    if (!img || (bVisibleOnly && img->m_nHide == 1)) continue;
    r.add(img->GetRect());
  }
  return r;
}

int JImageArray::transformBy(const JMatrix& m) {
  for (INT_PTR i = 0; i < GetSize(); ++i)
    if (GetAt(i)) GetAt(i)->transformBy(m);
  return 1;
}

// Order matters, and a null slot equals only another null slot. Kinds are compared before IsEqual,
// so it sees images of the same kind.
bool JImageArray::IsEqual(const JImageArray& o) const {
  if (GetSize() != o.GetSize()) return false;
  for (INT_PTR i = 0; i < GetSize(); ++i) {
    const JImage* a = GetAt(i);
    const JImage* b = o[i];
    if (!a || !b) {
      if (a != b) return false;
      continue;
    }
    if (a->IsA() != b->IsA() || !a->IsEqual(*b)) return false;
  }
  return true;
}

int JImageArray::ESerialize(CArchive& ar) { return ESerialize(ar, 0); }

int JImageArray::ESerialize(CArchive& ar, int depth) {
  // Stops runaway nesting before anything is read or written.
  if (depth > kMaxDepth) return 0;
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      // Null slots are not stored, so the count must leave them out; the reader expects one record
      // per counted image.
      int n = 0;
      for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i)) ++n;
      ar << (int)1 << n;
      for (INT_PTR i = 0; i < GetSize(); ++i) {
        JImage* img = GetAt(i);
        if (!img) continue;
        // The kind goes ahead of the data because the reader needs it to create the right object
        // through CreateByA.
        ar << img->IsA();
        if (!img->ESerializeDepth(ar, depth)) return false;
      }
      return true;
    }
    int v, n;
    if (!ReadVersion(ar, v, 1) || !ReadCount(ar, n)) return false;
    JImageArray tmp;
    for (int i = 0; i < n; ++i) {
      CString kind;
      ar >> kind;
      JImage* img = JImage::CreateByA(kind);
      if (!img) return false;
      // Handed to tmp before its data is read, so tmp deletes the image if the read fails.
      tmp.Add(img);
      if (!img->ESerializeDepth(ar, depth)) return false;
    }
    // The old images go only after every record has been read.
    Reset();
    AppendOwn(tmp);
    return true;
  });
}

int JImageArray::SaveFile(const CString& path) const {
  if (path.IsEmpty()) return 0;
  // the old file stays until the new one is complete
  return ZkArchiveGuard([&] {
    return ZkSaveFileWith(path.GetString(), [&](HANDLE h) {
      CFile f(h);
      CArchive ar(&f, CArchive::store);
      ar << kJifMagic << kJifVersion;
      // ESerialize serves both directions and so is not const; the storing branch does not alter
      // the list.
      const bool good = const_cast<JImageArray*>(this)->ESerialize(ar) != 0;
      // Closing flushes the buffer, so a write error shows up before success is reported.
      ar.Close();
      return good;
    }) != FALSE;
  });
}

int JImageArray::ReadFile(const CString& path) {
  return ZkArchiveGuard([&] {
    CFile f;
    if (!f.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
    CArchive ar(&f, CArchive::load);
    int magic, version;
    ar >> magic >> version;
    if (magic != kJifMagic || version < 1 || version > kJifVersion) return false;
    // Loads into a separate list, so a damaged file leaves the current images in place.
    JImageArray tmp;
    if (!tmp.ESerialize(ar)) return false;
    Reset();
    AppendOwn(tmp);
    return true;
  });
}
