#pragma once
// The Win32 subset: include this as the suite included <windows.h>.
#include "wintypes.h"
#include "winerror.h"
#include "winbase.h"
#include "winnls.h"
#include "wintime.h"
#include "wincrt.h"
#include "shlwapi.h"
#include "shlobj.h"
#include "winprofile.h"
#include "winreg.h"
#include "winuser.h"
#include "rpc.h"
