// Store packages: each member of an archive read from a file is unpacked
// into a file as it inflates, checked against its header. What is accepted
// has exactly the stated size; packed again by the suite's writer and
// unpacked, it gives the same bytes. Members stating more than 16 MiB are
// only weighed, never unpacked, to keep a run small.
#include <ZipUtil.h>

#include "harness.h"

namespace {

const long kMaxMember = 16l << 20;

// The member's bytes unpacked into a file, or false when it was refused.
bool Unpacked(HZIP hz, int index, std::string& bytes) {
  zkfuzz::TempFile out("", ".bin");
  const ZRESULT r = ZipUnpackChecked(hz, index, out.wpath().c_str());
  if (r != ZR_OK) {
    ZK_FUZZ_EXPECT(out.read().empty());  // a refused member leaves nothing behind
    return false;
  }
  bytes = out.read();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zkfuzz::TempFile in(std::string(reinterpret_cast<const char*>(data), size), ".zip");
  HZIP hz = OpenZip(in.wpath().c_str(), nullptr);
  if (!hz) return 0;
  ZIPENTRY all = {};
  GetZipItem(hz, -1, &all);
  for (int i = 0; i < all.index && i < 64; i++) {
    ZIPENTRY e = {};
    if (GetZipItem(hz, i, &e) != ZR_OK || e.unc_size < 0 || e.unc_size > kMaxMember) continue;
    std::string bytes;
    if (!Unpacked(hz, i, bytes)) continue;
    ZK_FUZZ_EXPECT((long)bytes.size() == e.unc_size);
    HZIP again = CreateZip(nullptr, 0, nullptr);
    ZK_FUZZ_EXPECT(ZipAdd(again, L"m", bytes.empty() ? nullptr : &bytes[0], (unsigned)bytes.size()) == ZR_OK);
    void* packed = nullptr;
    unsigned long length = 0;
    ZK_FUZZ_EXPECT(ZipGetMemory(again, &packed, &length) == ZR_OK);
    HZIP back = OpenZip(packed, (unsigned)length, nullptr);
    ZK_FUZZ_EXPECT(back != nullptr);
    std::string second;
    ZK_FUZZ_EXPECT(Unpacked(back, 0, second));
    ZK_FUZZ_EXPECT(second == bytes);
    CloseZip(back);
    CloseZip(again);
  }
  CloseZip(hz);
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) {
  const std::string texts[] = {"", "one line\n", std::string(70000, 'z'), "楼梯\\a.qnf"};
  HZIP zip = CreateZip(nullptr, 0, nullptr);
  ZipAddFolder(zip, L"Stairs");
  int n = 0;
  for (const std::string& t : texts) {
    const CString name = CString(L"Stairs/") + std::to_wstring(n++).c_str() + L".qnf";
    ZipAdd(zip, name, t.empty() ? nullptr : const_cast<char*>(t.data()), (unsigned)t.size());
  }
  void* packed = nullptr;
  unsigned long length = 0;
  if (ZipGetMemory(zip, &packed, &length) == ZR_OK) seeds.push_back(std::string((const char*)packed, length));
  CloseZip(zip);
}
