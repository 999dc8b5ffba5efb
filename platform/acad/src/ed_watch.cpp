// The host's watch hooks over the window layer's pump, its service
// registrations and the dialog library's start.
#include "rxmfcapi.h"   // the window layer first
#include <wndzk.h>
#include "rxregsvc.h"

bool acedRegisterWatchWinMsg(AcedWatchWinMsgFn pfn) {
  if (!pfn) return false;
  ZkAddMessageWatcher(pfn);
  return true;
}

bool acedRemoveWatchWinMsg(AcedWatchWinMsgFn pfn) { return pfn && ZkRemoveMessageWatcher(pfn); }

void InitAcUiDLL() {}

bool acrxServiceIsRegistered(const ACHAR* serviceName) {
  return serviceName && *serviceName && acrxServiceDictionary->at(serviceName) != nullptr;
}

AcRxObject* acrxRegisterService(const ACHAR* serviceName) {
  if (!serviceName || !*serviceName) return nullptr;
  if (AcRxObject* had = acrxServiceDictionary->at(serviceName)) return had;
  AcRxService* service = new AcRxService;
  acrxServiceDictionary->atPut(serviceName, service);
  return service;
}
