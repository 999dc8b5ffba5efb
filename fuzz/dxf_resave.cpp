// DXF save and re-read: a drawing read and saved reads again, and from the
// second saving on the file no longer changes (the first may still settle
// what the source left open, such as handles and defaults).
#include "dxf_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<AcDbDatabase> first = zkfuzz::ReadDxf(std::string(reinterpret_cast<const char*>(data), size));
  if (!first) return 0;
  const std::string once = zkfuzz::SaveDxf(*first);
  std::unique_ptr<AcDbDatabase> second = zkfuzz::ReadDxf(once);
  ZK_FUZZ_EXPECT(second != nullptr);
  const std::string twice = zkfuzz::SaveDxf(*second);
  std::unique_ptr<AcDbDatabase> third = zkfuzz::ReadDxf(twice);
  ZK_FUZZ_EXPECT(third != nullptr);
  ZK_FUZZ_EXPECT(zkfuzz::SaveDxf(*third) == twice);
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) { zkfuzz::DxfSeeds(seeds); }
