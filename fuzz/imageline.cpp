// Image lines: what CreateByFormula accepts is written again
// (GetImageString); that line must write itself unchanged and read back an
// equal image. Points are written to six decimals, so the image of the first
// line may differ from the written one; from the written line on, all agree.
#include <Glimmerdock.h>
#include <zkwin.h>

#include <memory>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const CString line = ZkFromUtf8(bytes).c_str();
  std::unique_ptr<JImage> img(JImage::CreateByFormula(line));
  if (!img) return 0;
  const CString once = img->GetImageString();
  std::unique_ptr<JImage> back(JImage::CreateByFormula(once));
  ZK_FUZZ_EXPECT(back);
  ZK_FUZZ_EXPECT(back->GetImageString() == once);
  // Written again, the image reads back equal.
  std::unique_ptr<JImage> third(JImage::CreateByFormula(back->GetImageString()));
  ZK_FUZZ_EXPECT(third && third->IsEqual(*back));
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) {
  for (const char* line : {
           "LINE=|=10=|=0,0,0=|=11=|=100,0,0=|=8=|=WALL=|=62=|=1",
           "POLYLINE=|=10=|=0,0,0;10,0,0;10,10,0=|=11=|=0;1;0=|=14=|=1=|=43=|=0.5",
           "TEXT=|=10=|=5,5,0=|=1=|=\xE6\xA0\x87\xE9\xAB\x98=|=40=|=3.5=|=71=|=1=|=72=|=1=|=7=|=HZ",
           "TEXT=|=10=|=5,5,0=|=11=|=5,5,0=|=1=|=x=|=3=|=",
           "ARC=|=10=|=0,0,0=|=40=|=5=|=50=|=0=|=51=|=1.5707963267948966",
           "CIRCLE=|=10=|=0,0,0=|=40=|=2.5",
           "DIM=|=70=|=0=|=12=|=0,0,0=|=13=|=100,0,0=|=10=|=50,10,0=|=3=|=1:100",
           "DEFBLOCK=|=70=|=1=|=1=|=C:\\Lib\\door.dwg=|=3=|=DOOR=|=2=|=door=|=71=|=7",
           "BLOCK=|=10=|=20,0,0=|=41=|=2,2,1=|=71=|=7",
           "IMAGE=|=100=|==|=RECT=|=0,1,1,0=|=310=|=00FF7A",
       })
    seeds.push_back(line);
}
