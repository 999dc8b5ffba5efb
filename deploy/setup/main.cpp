// Hollimer, the set-up program.
#include "SetupApp.h"

CSetupApp theApp;

int main() {
  // Headless, the set-up's windows are answered on the console, one line each; on screen the user answers.
  ZkAnswerOnConsoleWhenHeadless();
  ZkSetProgramIcon(nullptr, "system-software-install");
  return AfxWinMain();
}
