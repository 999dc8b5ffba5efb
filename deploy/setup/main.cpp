// Hollimer, the set-up program.
#include <iostream>
#include <string>

#include "SetupApp.h"

CSetupApp theApp;

int main() {
  // The set-up's windows are answered on the console, one line each.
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
