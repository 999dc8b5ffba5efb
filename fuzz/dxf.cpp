// DXF drawings: what the reader accepts the writer writes, and that file
// reads again.
#include "dxf_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<AcDbDatabase> db = zkfuzz::ReadDxf(std::string(reinterpret_cast<const char*>(data), size));
  if (!db) return 0;
  const std::string saved = zkfuzz::SaveDxf(*db);
  ZK_FUZZ_EXPECT(zkfuzz::ReadDxf(saved) != nullptr);
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) { zkfuzz::DxfSeeds(seeds); }
