// Build step: writes the example scripts from their source text.
//   make_script_samples <output folder> <source.txt>...
#include <cstdio>

#include <zkwin.h>

#include "SampleScripts.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output folder> <source.txt>...\n", argv[0]);
    return 2;
  }
  const CString outDir(ZkFromUtf8(argv[1]).c_str());
  int failed = 0;
  for (int i = 2; i < argc; i++) {
    CString error;
    if (!MakeSampleFile(CString(ZkFromUtf8(argv[i]).c_str()), outDir, error)) {
      std::fprintf(stderr, "%s\n", ZkToUtf8(static_cast<LPCWSTR>(error)).c_str());
      failed = 1;
    }
  }
  return failed;
}
