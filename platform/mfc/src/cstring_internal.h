#pragma once
// Helpers shared by the CString sources (not exported).
#include "afxstr.h"

namespace zk_str {
wchar_t FoldLower(wchar_t c);
wchar_t FoldUpper(wchar_t c);
bool IsLeadByte(unsigned char b);
// Whole conversions between the widths; return the resulting length.
int WideFromNarrow(UINT cp, const char* p, int n, CStringW& out);
int NarrowFromWide(UINT cp, const wchar_t* p, int n, CStringA& out);
}  // namespace zk_str
