// Test plug-in looking at what the core module left in the host, linked to
// the host's own libraries only so that it keeps no suite library mapped.
// ZKPROBE prints the commands of "ZK_PRAVIK" in order, the custom classes
// and their services, whether this process holds the ready mutex and the suite
// libraries mapped into the process. ZKPROBEOTHER starts a second host that
// loads this plug-in and runs ZKPROBEMUTEX, which prints whether the ready
// mutex exists.
#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>

#include "rxmfcapi.h"  // the window layer first: the ADS headers define X, Y and Z
#include <windows.h>

#include "aced.h"
#include "arxHeaders.h"
#include "mutex_held.h"
#include "run_command.h"

namespace {

bool MutexExists() {
  HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, L"ZarnekForAutoCADStart");
  if (!h) return false;
  CloseHandle(h);
  return true;
}

void PrintMutex() { acutPrintf(L"\nmutex: %d", MutexExists() ? 1 : 0); }

void Probe() {
  std::wstring names;
  AcEdCommandIterator* it = acedRegCmds->iterator();
  for (; !it->done(); it->next())
    if (std::wstring(it->commandGroup()) == L"ZK_PRAVIK")
      names += (names.empty() ? L"" : L",") + std::wstring(it->command()->globalName()) + L"/" +
               std::to_wstring(it->command()->commandFlags());
  delete it;
  acutPrintf(L"\ncommands: %ls", names.c_str());
  acutPrintf(L"\nclasses: %d %d", acrxClassDictionary->at(L"AcDbPlan3D") ? 1 : 0,
             acrxClassDictionary->at(L"AcDbJScript3D") ? 1 : 0);
  acutPrintf(L"\nservices: %d %d", acrxServiceIsRegistered(L"AcDbPlan3D_DBXSERVICE") ? 1 : 0,
             acrxServiceIsRegistered(L"AcDbJScript3D_DBXSERVICE") ? 1 : 0);
  acutPrintf(L"\nheld here: %d", HoldsNamedMutex("ZarnekForAutoCADStart") ? 1 : 0);
  std::set<std::string> mapped;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  const char* const suite[] = {"Pravik", "Corvaset", "Gorsel", "Dunmorrow", "Basalune"};
  while (std::getline(maps, line)) {
    const size_t slash = line.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string file = line.substr(slash + 1);
    for (const char* s : suite)
      if (file == std::string("lib") + s + ".so" || file == std::string(s) + ".arx") mapped.insert(s);
  }
  std::string list;
  for (const auto& s : mapped) list += (list.empty() ? "" : ",") + s;
  acutPrintf(L"\nmapped: %ls", ZkFromUtf8(list).c_str());
}

// A second host process, sharing this one's environment, loads this plug-in
// and looks for the mutex.
void ProbeOther() {
  Dl_info self;
  if (!dladdr(reinterpret_cast<const void*>(&ProbeOther), &self)) return;
  char exe[4096] = {0};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return;
  char dir[] = "/tmp/zk-probe-XXXXXX";
  if (!mkdtemp(dir)) return;
  const std::string script = std::string(dir) + "/other.scr";
  std::ofstream(script) << "ARXLOAD " << self.dli_fname << "\nZKPROBEMUTEX\n";
  const std::string out = ZkRunCommand("'" + std::string(exe) + "' --script '" + script + "' 2>&1");
  ZkRunCommand("rm -rf '" + std::string(dir) + "'");
  const bool present = out.find("mutex: 1") != std::string::npos;
  const bool absent = out.find("mutex: 0") != std::string::npos;
  acutPrintf(L"\nother process mutex: %ls", present ? L"1" : absent ? L"0" : L"?");
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  if (msg == AcRx::kInitAppMsg) {
    acrxDynamicLinker->unlockApplication(appId);
    acrxDynamicLinker->registerAppMDIAware(appId);
    acedRegCmds->addCommand(L"ZK_SHELL_PROBE", L"ZKPROBE", L"ZKPROBE", ACRX_CMD_MODAL, Probe);
    acedRegCmds->addCommand(L"ZK_SHELL_PROBE", L"ZKPROBEOTHER", L"ZKPROBEOTHER", ACRX_CMD_MODAL, ProbeOther);
    acedRegCmds->addCommand(L"ZK_SHELL_PROBE", L"ZKPROBEMUTEX", L"ZKPROBEMUTEX", ACRX_CMD_MODAL, PrintMutex);
  } else if (msg == AcRx::kUnloadAppMsg) {
    acedRegCmds->removeGroup(L"ZK_SHELL_PROBE");
  }
  return AcRx::kRetOK;
}
