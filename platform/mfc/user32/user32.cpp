// The module "User32.DLL" as programs load it by name to find a system
// function at run time: the window layer's functions are found through it.
#include "wnduser.h"

// Keeps the window layer among this module's dependencies.
extern "C" __attribute__((visibility("default"))) void* ZkUser32Module() {
  static void* volatile layered = reinterpret_cast<void*>(&SetLayeredWindowAttributes);
  return layered;
}
