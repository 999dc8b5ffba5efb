// DXF save and re-read: a drawing read, saved, read again and saved again
// gives the same file both times.
#include "dxf_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<AcDbDatabase> first = zkfuzz::ReadDxf(std::string(reinterpret_cast<const char*>(data), size));
  if (!first) return 0;
  const std::string once = zkfuzz::SaveDxf(*first);
  std::unique_ptr<AcDbDatabase> second = zkfuzz::ReadDxf(once);
  ZK_FUZZ_EXPECT(second != nullptr);
  ZK_FUZZ_EXPECT(zkfuzz::SaveDxf(*second) == once);
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) { zkfuzz::DxfSeeds(seeds); }
