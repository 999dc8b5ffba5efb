// Test plug-in that does not link the table plug-in, so that unloading
// Morlacke really takes it out of the host. ZKMKMAPPED prints whether a file
// of the module is still mapped; ZKMKDOC makes a document and closes it, so
// that every document manager reactor is told.
#include <afxwin.h>  // the window layer first: the ADS headers define X, Y and Z

#include <fstream>
#include <string>

#include "acdocman.h"
#include "aced.h"
#include "acedads.h"
#include "arxHeaders.h"

namespace {

void Mapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  int mapped = 0;
  while (std::getline(maps, line)) {
    const std::string file = line.substr(line.rfind('/') == std::string::npos ? 0 : line.rfind('/') + 1);
    if (file == "Morlacke.arx" || file == "libMorlacke.so") mapped = 1;
  }
  acutPrintf(L"\nmorlacke mapped: %d", mapped);
}

void Document() {
  AcApDocManager* docs = acDocManager;
  AcApDocument* before = docs->curDocument();
  const int count = docs->documentCount();
  if (docs->appContextNewDocument(L"") != Acad::eOk || docs->documentCount() != count + 1) {
    acutPrintf(L"\nno new document");
    return;
  }
  AcApDocument* made = docs->curDocument();
  // Back to the document of this command before the new one goes.
  if (before) docs->setCurDocument(before);
  const Acad::ErrorStatus closed = made && made != before ? docs->closeDocument(made) : Acad::eInvalidInput;
  acutPrintf(L"\ndocument made and closed: %d", closed == Acad::eOk && docs->documentCount() == count ? 1 : 0);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxDynamicLinker->unlockApplication(appId);
      acrxDynamicLinker->registerAppMDIAware(appId);
      acedRegCmds->addCommand(L"ZK_MORLACKE_WATCH", L"ZKMKMAPPED", L"ZKMKMAPPED", ACRX_CMD_MODAL, Mapped);
      acedRegCmds->addCommand(L"ZK_MORLACKE_WATCH", L"ZKMKDOC", L"ZKMKDOC", ACRX_CMD_MODAL, Document);
      break;
    case AcRx::kUnloadAppMsg:
      acedRegCmds->removeGroup(L"ZK_MORLACKE_WATCH");
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}
