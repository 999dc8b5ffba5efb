#pragma once
// The strings the shell namespace hands out (STRRET), freed with the object:
// declared with the id lists.
#include "CShellPidl.h"
