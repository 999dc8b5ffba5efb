#pragma once
// Renderings of a drawing's model space (painted by the drawing library).
#include "acgsrender.h"

typedef AcGsPictureOptions CadhostPictureOptions;

// Draws model space into an SVG or PNG file (see acgsRenderModelSpace).
bool cadhostRenderModelSpace(AcDbDatabase* db, const std::string& path, std::string& err,
                             const CadhostPictureOptions& options = CadhostPictureOptions());
