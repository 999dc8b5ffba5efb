#pragma once
// Renderings of a drawing's model space (cairo stays inside render.cpp).
#include <string>

class AcDbDatabase;

// Draws model space, fitted to the picture, on white (colour 7 is black) into
// an SVG or a PNG file, chosen by the name's extension. False: err says why.
bool cadhostRenderModelSpace(AcDbDatabase* db, const std::string& path, std::string& err);
