// Local servers: classes whose program runs in a process of its own.
#include "zkcom.h"

namespace zkcom {
HRESULT CreateLocalServer(REFCLSID, REFIID, void**) { return REGDB_E_CLASSNOTREG; }
HRESULT ActiveLocalServer(REFCLSID, IUnknown**) { return MK_E_UNAVAILABLE; }
}  // namespace zkcom
