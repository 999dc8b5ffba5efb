#pragma once
// What a benchmark running scripts in a drawing needs: a settings tree of
// its own under /tmp with the script prelude (the base library's root set
// to it, the framework's settings fresh), and a new current drawing, locked.
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include <FrameGlobeInfo.h>
#include <STDGlobeInfo.h>

#include "arxHeaders.h"

inline std::string BenchReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The root folder made ("" when it could not be); the caller removes it.
inline std::string BenchScriptStage(const char* name, const char* sourceDir) {
  std::string root = std::string("/tmp/") + name + "_XXXXXX";
  if (!mkdtemp(&root[0])) return std::string();
  if (system(("mkdir -p '" + root + "/Support/Script' '" + root + "/Support/Location'").c_str()) != 0) return root;
  std::ofstream(root + "/Support/Script/script.cxx", std::ios::binary)
      << BenchReadAll(std::string(sourceDir) + "/framework/script/prelude/script.cxx");
  STDGlobeInfo()->SetRootPath(CString(root.c_str()) + L"/");
  CFrameGlobeInfo fresh;
  *FrameGlobeInfo() = fresh;
  acDocManager->closeAll();
  AcDbDatabase* db = new AcDbDatabase(true, true);
  acDocManager->addDocument(db, L"bench.dwg");
  acDocManager->lockDocument(curDoc());
  return root;
}
