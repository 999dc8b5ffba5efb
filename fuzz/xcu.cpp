// The user's LibreOffice profile as the set-up edits it: whatever the file
// holds, the suite's connection setting written and taken out again gives
// back every byte, or the file is refused with a reason and left as it was;
// the pipe's name is read from it in time and memory bounded by the text.
#include <officelive.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness.h"

namespace {

// A configuration and a runtime folder of the process's own, made once and
// removed at its end.
void OwnFolders() {
  static std::string* home = nullptr;  // kept past the static destructors, for the removal
  if (home) return;
  const char* dir = getenv("TMPDIR");
  home = new std::string(std::string(dir && *dir == '/' ? dir : "/tmp") + "/zkfuzz-xcu-XXXXXX");
  if (!mkdtemp(&(*home)[0])) std::abort();
  mkdir((*home + "/run").c_str(), 0700);
  setenv("XDG_CONFIG_HOME", (*home + "/config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (*home + "/run").c_str(), 1);
  std::atexit([] { std::filesystem::remove_all(*home); });
}

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OwnFolders();
  const std::string path = zklive::ProfileRegistry(), before(reinterpret_cast<const char*>(data), size);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(before.data(), (std::streamsize)before.size());
  }
  std::wstring why;
  const bool connected = zklive::ConnectUsersOffice(&why);
  std::string now;
  ZK_FUZZ_EXPECT(ReadFile(path, &now));
  if (!connected) ZK_FUZZ_EXPECT(now == before && !why.empty());
  zklive::PipeName();
  why.clear();
  const bool disconnected = zklive::DisconnectUsersOffice(&why);
  ZK_FUZZ_EXPECT(ReadFile(path, &now));
  // a setting the suite wrote earlier is the one thing taken out
  if (before.find("zk-office-") == std::string::npos) ZK_FUZZ_EXPECT(now == before);
  if (connected) ZK_FUZZ_EXPECT(disconnected);
  if (!disconnected) ZK_FUZZ_EXPECT(now == before && !why.empty());
  unlink(path.c_str());
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
  const std::string item =
      "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" oor:op=\"fuse\">"
      "<value>false</value></prop></item>\n";
  std::string crlf;
  for (char c : head + item + "</oor:items>\n") crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  seeds.push_back(head + item + "</oor:items>\n");
  seeds.push_back(crlf);
  seeds.push_back(head + "</oor:items>\n");
  seeds.push_back(head + "<!-- 名称 -->\n</oor:items>");
  seeds.push_back(head +
                  "<item oor:path=\"/org.openoffice.Setup\"><node oor:name=\"Office\" oor:op=\"fuse\">"
                  "<prop oor:name=\"ooSetupConnectionURL\" oor:op=\"fuse\"><value>pipe,name=mine;urp;</value></prop>"
                  "</node></item>\n</oor:items>\n");
}
