// The install folder's plug-in list ("Acad.rx"): the set-up's reading is
// saved and read again and must give the same entries; the loader's reading
// and the support-folder list take the same bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <PluginList.h>
#include <zkwin.h>

#include "harness.h"

namespace {

bool Same(const PluginList& a, const PluginList& b) {
  if (a.m_entries.size() != b.m_entries.size()) return false;
  for (size_t i = 0; i < a.m_entries.size(); i++) {
    const PluginEntry& x = a.m_entries[i];
    const PluginEntry& y = b.m_entries[i];
    if (x.files != y.files || x.flag != y.flag || x.caption != y.caption) return false;
  }
  return true;
}

bool Unmapped(const PluginList& list) {
  for (const PluginEntry& e : list.m_entries)
    if (e.files.Find(L'\xFFFD') >= 0 || e.caption.Find(L'\xFFFD') >= 0) return true;
  return false;
}

PluginList Resaved(const PluginList& list) {
  zkfuzz::TempFile out("", ".rx");
  ZK_FUZZ_EXPECT(list.SavePluginList(out.wpath().c_str()));
  PluginList again;
  ZK_FUZZ_EXPECT(again.LoadPluginListSetup(out.wpath().c_str()) == 1);
  return again;
}

// The bytes as "SupportPath.ini" of a private install folder.
void SupportFolders(const std::string& bytes) {
  zkfuzz::TempFile anchor("", ".dir");
  const std::string folder = anchor.path() + "-install";
  if (mkdir(folder.c_str(), 0700) != 0) return;
  const std::string file = folder + "/SupportPath.ini";
  if (FILE* f = fopen(file.c_str(), "wb")) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    CStringArray folders;
    ZK_FUZZ_EXPECT(ReadSupportFolders(CString(ZkFromNative(folder + "/").c_str()), folders));
    unlink(file.c_str());
  }
  rmdir(folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  zkfuzz::TempFile in(bytes, ".rx");
  PluginList first;
  ZK_FUZZ_EXPECT(first.LoadPluginListSetup(in.wpath().c_str()) == 1);
  CStringArray names;
  ZK_FUZZ_EXPECT(ReadLoadedModuleNames(in.wpath().c_str(), names) == 1);
  for (INT_PTR i = 0; i < names.GetSize(); i++) first.FindEntryByFileName(names[i]);
  // Bytes the code page cannot map read as U+FFFD, which the list cannot
  // hold: such a list need only settle after one save.
  const PluginList second = Resaved(first);
  if (Unmapped(first))
    ZK_FUZZ_EXPECT(Same(Resaved(second), second));
  else
    ZK_FUZZ_EXPECT(Same(second, first));
  SupportFolders(bytes);
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) {
  PluginList list;
  list.m_entries.push_back({L"Pravik.arx", L"Zarnek core", 2});
  list.m_entries.push_back({L"Quennit.arx,Morlacke.arx", L"标注", 1});
  list.m_entries.push_back({L"Old.arx", L"停用", 0});
  list.m_entries.push_back({L"ZarnekCAD", L"Zarnek", 100});
  list.m_entries.push_back({L"Fennrow.arx", L"Loader", 101});
  zkfuzz::TempFile f("", ".rx");
  list.SavePluginList(f.wpath().c_str());
  seeds.push_back(f.read());
  seeds.push_back("Support\\\r\n/abs/path/\r\n..\\up\n\nC:\\Fonts");
}
