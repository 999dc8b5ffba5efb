#pragma once
// The Win32 subset: include this as the suite included <windows.h>.
#include "wintypes.h"
