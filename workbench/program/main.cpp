// Ostrevin, the stand-alone script program.
#include <iostream>
#include <string>

#include "WorkbenchApp.h"

CWorkbenchApp theApp;

int main() {
  // Its windows are answered on the console, one line each; at the end of
  // the input every question gets its default.
  ZkSetAnswerer(ZkMakeConsoleAnswerer(
      [](CString& out) -> BOOL {
        std::string line;
        if (!std::getline(std::cin, line)) return FALSE;
        out = ZkFromUtf8(line).c_str();
        return TRUE;
      },
      [](const CString& text) { std::cout << ZkToUtf8(std::wstring(text.GetString())) << std::endl; }));
  return AfxWinMain();
}
