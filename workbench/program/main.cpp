// Ostrevin, the stand-alone script program.
#include "WorkbenchApp.h"

#include <unistd.h>

#include <climits>
#include <string>

CWorkbenchApp theApp;

int main() {
  // Headless, its windows are answered on the console, one line each; at the end of
  // the input every question gets its default.
  ZkAnswerOnConsoleWhenHeadless();
  // its icon is in the install's support folder, one above the program's
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, (size_t)n) : std::string();
  dir = dir.substr(0, dir.rfind('/'));
  ZkSetProgramIcon((dir + "/../Support/Icons/zarnek-workbench.png").c_str(), "accessories-text-editor");
  return AfxWinMain();
}
