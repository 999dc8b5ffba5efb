#pragma once
// Lengths on the screen (its pixels) and as at 96 dots an inch, rounded to
// the nearest, by the one resolution every screen DC reports (ZkScreenDpi):
// sizes and places a program keeps in its files are in the latter, so that a
// window comes back at the same look at any resolution (a value kept before
// is one of 96 dots an inch).
#include "mfc_export.h"

MFC_API int ZkLogicalFromScreen(int nPixels);
MFC_API int ZkScreenFromLogical(int nLogical);
