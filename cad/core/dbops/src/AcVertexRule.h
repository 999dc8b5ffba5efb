#pragma once
// Which vertices of an old-style polyline carry its shape: a simple polyline
// its plain vertices, a curve-fit one all of them, a spline polyline only its
// control frame (the fitted vertices are made by the host).
#include "dbents.h"

inline bool IsSignificantVertex(AcDb2dPolyline::Poly2dType type, const AcDb2dVertex* v) {
  switch (type) {
    case AcDb2dPolyline::k2dFitCurvePoly:
      return true;
    case AcDb2dPolyline::k2dSimplePoly:
      return v->vertexType() == AcDb2dVertex::k2dVertex;
    default:
      return v->vertexType() == AcDb2dVertex::k2dSplineCtlVertex;
  }
}

inline bool IsSignificantVertex(AcDb3dPolyline::Poly3dType type, const AcDb3dPolylineVertex* v) {
  if (type == AcDb3dPolyline::k3dSimplePoly) return v->vertexType() == AcDb3dPolylineVertex::k3dSimpleVertex;
  return v->vertexType() == AcDb3dPolylineVertex::k3dControlVertex;
}
