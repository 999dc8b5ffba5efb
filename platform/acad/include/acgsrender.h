#pragma once
// A drawing's model space as a picture file (PNG or SVG), painted by the
// graphics system's painter of recorded primitives.
#include <functional>
#include <string>
#include "acad_export.h"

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
