// The store's lists: lines read from a file are taken as entries, written
// again (UTF-8 after a signature when the code page cannot hold them) and
// read back; from then on every save reads back as it was.
#include <QnsArray.h>
#include <StringOpr.h>

#include "harness.h"

namespace {

bool Same(const QnsArray& a, const QnsArray& b) {
  if (a.GetSize() != b.GetSize()) return false;
  for (INT_PTR i = 0; i < a.GetSize(); i++)
    if (a[i] != b[i] || a[i].GetString() != b[i].GetString()) return false;
  return true;
}

QnsArray Resaved(const QnsArray& list) {
  CStringArray lines;
  list.GetStringArray(lines);
  zkfuzz::TempFile out("", ".lst");
  CStringOpr::SaveTextFile(lines, out.wpath().c_str());
  CStringArray back;
  CStringOpr::LoadTextFile(back, out.wpath().c_str());
  QnsArray again;
  again.SetStringArray(back);
  return again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zkfuzz::TempFile in(std::string(reinterpret_cast<const char*>(data), size), ".lst");
  CStringArray lines;
  if (!CStringOpr::LoadTextFile(lines, in.wpath().c_str())) return 0;
  QnsArray first;
  first.SetStringArray(lines);
  const QnsArray second = Resaved(first);
  ZK_FUZZ_EXPECT(Same(second, Resaved(second)));
  for (INT_PTR i = 0; i < first.GetSize(); i++) ZK_FUZZ_EXPECT(second.Find(first[i].m_sID) >= 0);
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) {
  const wchar_t* lists[][2] = {{L"7|Stairs|2014-5-20 9:30|Stairs\\a.qnf?Stairs\\", L"8|楼梯|2014-5-20 9:31|"},
                               {L"Größe-1|Größe|2014-5-20 9:30|Größe\\a.qnf", L"\U0001F600|x||"}};
  for (const auto& l : lists) {
    CStringArray lines;
    lines.Add(l[0]);
    lines.Add(l[1]);
    zkfuzz::TempFile f("", ".lst");
    CStringOpr::SaveTextFile(lines, f.wpath().c_str());
    seeds.push_back(f.read());
  }
}
