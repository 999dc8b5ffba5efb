#pragma once
// A drawing's model space as a picture file (PNG or SVG), and a window of it
// on a DC, painted by the graphics system's painter of recorded primitives.
#include <functional>
#include <string>
#include "acad_export.h"
#include "acgs.h"

class AcDbDatabase;

struct AcGsPictureOptions {
    // PNG pixels (SVG user units) of the whole picture; 0: the longer side of
    // the drawing gets 1024 and the other follows it, plus the margins.
    int width = 0, height = 0;
    // Resolution the lineweights are drawn at (a 0.25 mm line is 1 pixel at 96).
    double dpi = 96;
    // Called now and then with the share of the work done (0..1).
    std::function<void(double)> progress;
};

// Draws model space, fitted to the picture, on white (colour 7 is black) into
// an SVG or a PNG file, chosen by the name's extension. Lines take their
// lineweights (ByLayer and ByBlock resolved) when the drawing displays them,
// never thinner than one pixel. False: err says why.
ACAD_API bool acgsRenderModelSpace(AcDbDatabase* db, const std::string& path, std::string& err,
                                   const AcGsPictureOptions& options = AcGsPictureOptions());

// A window of the drawing as the drawing view shows it zoomed to it: its size
// in pixels (the window's proportions, fitted to the drawing view on screen,
// else to the host's screen), and the picture painted by the view's own
// painter (fills, hatches, lineweights, the fonts of the text styles) into w
// by h device units of dc. Only the entities of ids are drawn, in the view's
// order; on white with colour 7 black, or on black with colour 7 white;
// monochrome draws every colour as colour 7. a and b are any two opposite
// corners. False when the window or the DC cannot take a picture.
struct AcGsWindowPicture {
    bool black = false;
    bool monochrome = false;
};
ACAD_API bool acgsWindowPictureSize(const AcGePoint3d& a, const AcGePoint3d& b, int& width, int& height);
ACAD_API bool acgsPaintWindow(HDC dc, int width, int height, const AcDbObjectIdArray& ids, const AcGePoint3d& a,
                              const AcGePoint3d& b, const AcGsWindowPicture& how = AcGsWindowPicture());
