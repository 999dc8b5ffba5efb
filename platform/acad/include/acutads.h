#pragma once
// Utility calls of the ADS layer.
#include "adsdef.h"

// AutoCAD's wild-card match: "*" "?" "#" digit "@" letter "." other, "[...]"
// and "[~...]" classes with ranges, "~" before a pattern negates it, ","
// separates patterns, "`" takes the next character as it is. RTNORM on a
// match, else RTERROR. acutWcMatch counts case; acutWcMatchEx may ignore it.
ACAD_API int acutWcMatch(const ACHAR* string, const ACHAR* pattern);
ACAD_API int acutWcMatchEx(const ACHAR* string, const ACHAR* pattern, bool ignoreCase);
