#pragma once
// Metafile bytes turned into a playable metafile of the window layer.
#include <windows.h>

#include <afxwin.h>

namespace glimmer {
// WMF (placeable or plain) or EMF bytes replayed into a new enhanced
// metafile; null for bytes that are not a metafile, are truncated, or hold
// a count or size past their end. pBounds gets the picture's bounds in its
// own units, pInch the units per inch of a placeable WMF (else 0).
HENHMETAFILE PlayMetafileBytes(const BYTE* d, size_t n, RECT* pBounds, int* pInch);
}  // namespace glimmer
