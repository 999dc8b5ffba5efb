#pragma once
// Local servers, reached through the automation socket (not exported).
#include "oleauto.h"

namespace zkcom {
// Starts (or finds) the local server registered for clsid and answers its
// application object.
HRESULT CreateLocalServer(REFCLSID clsid, REFIID riid, void** ppv);
// The application object of a running local server of this user for clsid.
HRESULT ActiveLocalServer(REFCLSID clsid, IUnknown** ppunk);
}  // namespace zkcom
