#pragma once
// Dictionary entries for the dictionary tests.
#include "TurnText.h"

namespace dicttest {

inline CTurnText Entry(const wchar_t* a, const wchar_t* b = L"", const wchar_t* c = L"", const wchar_t* d = L"",
                       const wchar_t* e = L"", const wchar_t* f = L"") {
  CTurnText t;
  t.sText = a;
  t.sTurn = b;
  t.sFont = c;
  t.sShxFont = d;
  t.sBigFont = e;
  t.sTip = f;
  return t;
}

}  // namespace dicttest
