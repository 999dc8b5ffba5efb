#pragma once
// Between the graphics system's views (gs.cpp) and its painter (gs_render.cpp,
// the one source that sees cairo).
#include <functional>
#include <vector>
#include "acgs.h"

namespace zkgs {
// What a view hands the painter while it paints.
class Feed {
public:
    virtual ~Feed() {}
    virtual void entity(const AcDbEntity* e) = 0;
    virtual void primitives(const std::vector<AcGiPrimitive>& prims) = 0;
};
struct Frame {
    int width = 0, height = 0;   // device pixels
    AcGsColor background;
    AcGeMatrix3d toDevice;       // world (less origin) to device pixels, y up
    AcGePoint3d origin;          // taken off world points first, so far from the origin they keep their digits
    bool overlay = false;        // drawn over what is there: no background
    bool lineWeights = false;    // lines take their lineweights (at 96 dpi), as the pictures draw them
    bool monochrome = false;     // every colour as colour 7 prints on the background
};
// Paints into the DC's cairo context over the background; false when the DC has none.
bool paint(HDC dc, const Frame& frame, const std::function<void(Feed&)>& draw);
}  // namespace zkgs
