// CArchive object graphs: any registered class by its tags (collections,
// strings, maps, shared references). What reads is written again and read
// again twice; the first and last writings must be the same bytes.
#include <afx.h>
#include <afxcoll.h>

#include <set>

#include "archive_roundtrip.h"

namespace {

// Every object of the graph once (an archive may refer to one several times).
void Collect(CObject* o, std::set<CObject*>& all) {
  if (!o || !all.insert(o).second) return;
  if (auto* a = dynamic_cast<CObArray*>(o)) {
    for (INT_PTR i = 0; i < a->GetSize(); i++) Collect(a->GetAt(i), all);
  } else if (auto* l = dynamic_cast<CObList*>(o)) {
    for (POSITION p = l->GetHeadPosition(); p;) Collect(l->GetNext(p), all);
  } else if (auto* m = dynamic_cast<CMapStringToOb*>(o)) {
    for (POSITION p = m->GetStartPosition(); p;) {
      CString k;
      CObject* v = nullptr;
      m->GetNextAssoc(p, k, v);
      Collect(v, all);
    }
  } else if (auto* w = dynamic_cast<CMapWordToOb*>(o)) {
    for (POSITION p = w->GetStartPosition(); p;) {
      WORD k;
      CObject* v = nullptr;
      w->GetNextAssoc(p, k, v);
      Collect(v, all);
    }
  }
}

void Free(CObject* root) {
  std::set<CObject*> all;
  Collect(root, all);
  for (CObject* o : all) delete o;
}

CObject* Read(const std::string& bytes) {
  CObject* o = nullptr;
  if (!zkfuzz::LoadWith(bytes, [&](CArchive& ar) {
        ar >> o;
        return 1;
      }))
    return nullptr;
  return o;
}

std::string Write(CObject* o) {
  return zkfuzz::StoreWith([&](CArchive& ar) { ar << o; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CObject* first = Read(std::string(reinterpret_cast<const char*>(data), size));
  if (!first) return 0;
  const std::string once = Write(first);
  Free(first);
  CObject* second = Read(once);
  ZK_FUZZ_EXPECT(second);
  // A map reads its pairs into the fronts of its buckets, so keys that share
  // a bucket come back in reverse order (as MFC's do); read twice, the pairs
  // are in their first order again.
  const std::string twice = Write(second);
  Free(second);
  CObject* third = Read(twice);
  ZK_FUZZ_EXPECT(third);
  ZK_FUZZ_EXPECT(Write(third) == once);
  Free(third);
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) {
  CStringArray* texts = new CStringArray;
  texts->Add(L"一");
  texts->Add(L"two");
  CObArray root;
  root.Add(texts);
  root.Add(texts);  // a shared reference
  CMapStringToString* map = new CMapStringToString;
  map->SetAt(L"key", L"值");
  root.Add(map);
  CByteArray* bytes = new CByteArray;
  bytes->Add(1);
  root.Add(bytes);
  CObList* list = new CObList;
  list->AddTail(new CDWordArray);
  root.Add(list);
  seeds.push_back(Write(&root));
  root.RemoveAll();
  delete texts;
  delete map;
  delete bytes;
  delete list->GetHead();
  delete list;
}
