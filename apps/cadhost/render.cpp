// The host's pictures come from the graphics system's painter.
#include "render.h"

bool cadhostRenderModelSpace(AcDbDatabase* db, const std::string& path, std::string& err, const CadhostPictureOptions& options) {
    return acgsRenderModelSpace(db, path, err, options);
}
