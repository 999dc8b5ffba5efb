// Run-time classes of the ready-made collections.
#include <afx.h>
#include <afxcoll.h>

#include <unordered_set>

// Supplies run-time class data for the ready-made collections and the archive code of those that
// hold pointers or objects. IMPLEMENT_SERIAL lets an archive create a class by name, while
// IMPLEMENT_DYNAMIC gives run-time type tests only. Storing an object collection goes to the base
// template; loading runs inside LoadObjects, which marks the archive's load table first. If the
// read throws, FailedRead takes the objects loaded since that mark, frees those reachable from the
// collection, empties it and lets the exception go on.
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToWord, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_SERIAL(CMapWordToOb, CObject, 0)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)

// Collections of raw pointers keep nothing in an archive.
void CPtrArray::Serialize(CArchive& ar) { CObject::Serialize(ar); }
void CPtrList::Serialize(CArchive& ar) { CObject::Serialize(ar); }
void CMapWordToPtr::Serialize(CArchive& ar) { CObject::Serialize(ar); }
void CMapPtrToWord::Serialize(CArchive& ar) { CObject::Serialize(ar); }
void CMapPtrToPtr::Serialize(CArchive& ar) { CObject::Serialize(ar); }
void CMapStringToPtr::Serialize(CArchive& ar) { CObject::Serialize(ar); }

// --- collections of objects -----------------------------------------------------
namespace {

// The objects a failed read made since a mark. Collections hold theirs
// without owning them, so a collection made by the failed read frees its
// elements before it goes; any other object frees what it owns itself.
class FailedRead {
 public:
  FailedRead(CArchive& ar, UINT_PTR mark) {
    for (UINT_PTR slot = mark; slot < ar.ZkLoadMark(); slot++) {
      if (CObject* o = ar.ZkLoadedAt(slot)) {
        made_.insert(o);
        // The archive must drop the pointer too, as the object may be deleted below.
        ar.ZkForgetLoaded(slot);
      }
    }
  }
  // Frees each object once; those read before the mark are not ours.
  void Free(CObject* o) {
    // Erasing before descending copes with cycles and shared elements: a second visit finds the
    // pointer gone from the set and returns without touching the object.
    if (o == NULL || made_.erase(o) == 0) return;
    Empty(o);
    delete o;
  }
  void Empty(CObject* o) {
    if (o->IsKindOf(RUNTIME_CLASS(CObArray))) {
      CObArray* a = static_cast<CObArray*>(o);
      for (INT_PTR i = 0; i < a->GetSize(); i++) Free(a->GetAt(i));
      // Elements from before the mark stay alive; they only leave the array.
      a->RemoveAll();
    } else if (o->IsKindOf(RUNTIME_CLASS(CObList))) {
      CObList* l = static_cast<CObList*>(o);
      for (POSITION p = l->GetHeadPosition(); p != NULL;) Free(l->GetNext(p));
      l->RemoveAll();
    } else if (o->IsKindOf(RUNTIME_CLASS(CMapWordToOb))) {
      EmptyMap<WORD>(*static_cast<CMapWordToOb*>(o));
    } else if (o->IsKindOf(RUNTIME_CLASS(CMapStringToOb))) {
      EmptyMap<CString>(*static_cast<CMapStringToOb*>(o));
    }
  }

 private:
  template <class KEY, class MAP>
  void EmptyMap(MAP& m) {
    for (POSITION p = m.GetStartPosition(); p != NULL;) {
      KEY key;
      CObject* value = NULL;
      m.GetNextAssoc(p, key, value);
      Free(value);
    }
    m.RemoveAll();
  }
  std::unordered_set<CObject*> made_;
};

template <class READ>
void LoadObjects(CArchive& ar, CObject& collection, READ read) {
  const UINT_PTR mark = ar.ZkLoadMark();
  try {
    read();
  } catch (...) {
    // The collection itself belongs to the caller, so it is emptied but not deleted. Nested
    // collections run this handler from the innermost outwards.
    FailedRead(ar, mark).Empty(&collection);
    throw;
  }
}

template <class KEY, class MAP>
void LoadObjectMap(CArchive& ar, MAP& m) {
  DWORD_PTR n = ar.ReadCount();
  ar.ZkCheckAvailable(n);
  while (n--) {
    KEY key{};
    SerializeElements<KEY>(ar, &key, 1);
    CObject* value = NULL;
    // A repeated key would make SetAt replace the first value, and that object could then no
    // longer be reached through the map for cleanup.
    if (m.Lookup(key, value)) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
    SerializeElements<CObject*>(ar, &value, 1);
    m.SetAt(key, value);
  }
}

}  // namespace

void CObArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) return CArray::Serialize(ar);
  LoadObjects(ar, *this, [&] { CArray::Serialize(ar); });
}

void CObList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) return CList::Serialize(ar);
  LoadObjects(ar, *this, [&] { CList::Serialize(ar); });
}

void CMapWordToOb::Serialize(CArchive& ar) {
  if (ar.IsStoring()) return CMap::Serialize(ar);
  CObject::Serialize(ar);
  // Loading bypasses CMap::Serialize, so the layout read by LoadObjectMap must stay in step with
  // what the storing branch writes.
  LoadObjects(ar, *this, [&] { LoadObjectMap<WORD>(ar, *this); });
}

void CMapStringToOb::Serialize(CArchive& ar) {
  if (ar.IsStoring()) return CMap::Serialize(ar);
  CObject::Serialize(ar);
  LoadObjects(ar, *this, [&] { LoadObjectMap<CString>(ar, *this); });
}
