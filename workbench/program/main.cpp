// Ostrevin, the stand-alone script program.
#include "WorkbenchApp.h"

CWorkbenchApp theApp;

int main() {
  // Headless, its windows are answered on the console, one line each; at the end of
  // the input every question gets its default.
  ZkAnswerOnConsoleWhenHeadless();
  return AfxWinMain();
}
