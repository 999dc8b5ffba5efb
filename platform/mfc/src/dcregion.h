#pragma once
// Regions as sorted bands of rectangles (y first, then x; no two overlap;
// right and bottom edges excluded), shared by the region objects, the clip
// of a DC and the update regions of windows.
#include <windows.h>

#include <vector>

typedef std::vector<RECT> ZkRgn;

namespace zkrgn {
ZkRgn FromRect(const RECT& r);
// Pixels whose centres lie inside the polygons (ALTERNATE or WINDING).
ZkRgn FromPolygons(const POINT* pts, const int* counts, int nPolys, int fillMode);
ZkRgn FromEllipse(const RECT& r);
ZkRgn FromRoundRect(const RECT& r, int w, int h);
ZkRgn Combine(const ZkRgn& a, const ZkRgn& b, int mode);  // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF
ZkRgn Intersect(const ZkRgn& a, const RECT& r);
void Offset(ZkRgn& a, int dx, int dy);
RECT Box(const ZkRgn& a);
int Kind(const ZkRgn& a);  // NULLREGION, SIMPLEREGION, COMPLEXREGION
bool Contains(const ZkRgn& a, int x, int y);
bool Touches(const ZkRgn& a, const RECT& r);
}  // namespace zkrgn
