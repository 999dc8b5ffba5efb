// Test plug-in for the CAD host standing in for the suite's script module:
// it registers the commands the workbench hands over, notes each with the
// answers to its prompts, and, last of all, creates the suite's ready mutex.
// It writes to the file the registry value HKCU\Software\ZarnekTest\Log names.
#include <cstdio>
#include <string>

#include "rxmfcapi.h"  // the window layer first: the ADS headers define X, Y and Z
#include <windows.h>

#include "aced.h"
#include "arxHeaders.h"
#include "plugin_log.h"

namespace {

std::string g_log;
HANDLE g_ready = nullptr;

void Note(const std::string& line) { PluginLogNote(g_log, line); }

// The command's name and the answers of its prompts, each in brackets.
void Answer(const char* name, int prompts) {
  std::string line = name;
  for (int i = 0; i < prompts; i++) {
    ACHAR text[1024] = {0};
    if (acedGetString(0, L"\nValue: ", text, 1024) != RTNORM) {
      line += "<cancelled>";
      break;
    }
    line += "[" + ZkToUtf8(text) + "]";
  }
  Note(line);
}

void Modify() { Answer("QN_MODIFY", 1); }
// The second blank after the menu's path would answer its page prompt, but
// the host drops blanks at the end of a typed line: only the path is asked.
void Menu() { Answer("QN_MENU", 1); }
void Open() { Answer("QN_OPEN", 2); }
void Run() { Answer("QN_RUN", 2); }

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  if (msg == AcRx::kInitAppMsg) {
    acrxDynamicLinker->unlockApplication(appId);
    acrxDynamicLinker->registerAppMDIAware(appId);
    g_log = PluginLogPath();
    Note("start");
    acedRegCmds->addCommand(L"ZK_HANDOVER_TEST", L"QN_MODIFY", L"QN_MODIFY", ACRX_CMD_MODAL, Modify);
    acedRegCmds->addCommand(L"ZK_HANDOVER_TEST", L"QN_MENU", L"QN_MENU", ACRX_CMD_MODAL, Menu);
    acedRegCmds->addCommand(L"ZK_HANDOVER_TEST", L"QN_OPEN", L"QN_OPEN", ACRX_CMD_MODAL, Open);
    acedRegCmds->addCommand(L"ZK_HANDOVER_TEST", L"QN_RUN", L"QN_RUN", ACRX_CMD_MODAL, Run);
    // The very last step: the suite is ready.
    g_ready = CreateMutexW(nullptr, FALSE, L"ZarnekForAutoCADStart");
  } else if (msg == AcRx::kUnloadAppMsg) {
    acedRegCmds->removeGroup(L"ZK_HANDOVER_TEST");
    if (g_ready) CloseHandle(g_ready);
    g_ready = nullptr;
  }
  return AcRx::kRetOK;
}
