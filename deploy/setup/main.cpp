// Hollimer, the set-up program.
#include "SetupApp.h"

CSetupApp theApp;

int main() {
  // The set-up's windows are answered on the console, one line each.
  ZkSetAnswerer(ZkMakeStdioAnswerer());
  return AfxWinMain();
}
