#pragma once
// The solid modeller's side of 3D solids, bodies and surfaces: its libraries
// (OpenCASCADE, a dozen of them bound in full as they load) come in a module
// of their own, libacad_modeller.so beside this library, loaded with the
// first shape a process makes or reads. Shapes are the module's; here they
// are only held, handed back and given to destroy.
#include <string>

#include "dbents.h"
#include "dbsurf.h"

class ZkSolidShape;

struct ZkModeller {
    void (*destroy)(ZkSolidShape*);
    bool (*usable)(const ZkSolidShape*);  // a shape with faces
    Adesk::Boolean (*draw)(const ZkSolidShape*, AcGiWorldDraw*);
    Acad::ErrorStatus (*transform)(ZkSolidShape*, const AcGeMatrix3d&);
    Acad::ErrorStatus (*extents)(const ZkSolidShape*, AcDbExtents&);
    Acad::ErrorStatus (*explode)(const ZkSolidShape*, AcDbVoidPtrArray&);
    // The shape as the modeller's B-rep text, and back (null: not a shape).
    std::string (*brep)(const ZkSolidShape*);
    ZkSolidShape* (*fromBrep)(const std::string&);
    Acad::ErrorStatus (*massProps)(const ZkSolidShape*, double& volume, AcGePoint3d& centroid);
    Acad::ErrorStatus (*area)(const ZkSolidShape*, double&);
    int (*countEdges)(const ZkSolidShape*);
    int (*countFaces)(const ZkSolidShape*);
    // Makers: a new shape in out when eOk.
    Acad::ErrorStatus (*box)(double x, double y, double z, ZkSolidShape*& out);
    Acad::ErrorStatus (*frustum)(double h, double rx, double ry, double top, ZkSolidShape*& out);
    Acad::ErrorStatus (*sphere)(double r, ZkSolidShape*& out);
    Acad::ErrorStatus (*torus)(double major, double minor, ZkSolidShape*& out);
    Acad::ErrorStatus (*wedge)(double x, double y, double z, ZkSolidShape*& out);
    Acad::ErrorStatus (*extrude)(const AcDbRegion*, double height, double taper, ZkSolidShape*& out);
    Acad::ErrorStatus (*extrudeAlongPath)(const AcDbRegion*, const AcDbCurve* path, double taper, ZkSolidShape*& out);
    Acad::ErrorStatus (*revolve)(const AcDbRegion*, const AcGePoint3d& axisPoint, const AcGeVector3d& axisDir, double angle,
                                 ZkSolidShape*& out);
    Acad::ErrorStatus (*loft)(const AcArray<AcDbEntity*>& sections, const AcArray<AcDbEntity*>& guides, const AcDbEntity* path,
                              const AcDbLoftOptions& options, bool solid, ZkSolidShape*& out);
    Acad::ErrorStatus (*boolean)(int op, const ZkSolidShape*, const ZkSolidShape*, ZkSolidShape*& out);
    Acad::ErrorStatus (*slice)(const ZkSolidShape*, const AcGePlane&, bool negToo, ZkSolidShape*& pos, ZkSolidShape*& neg);
    Acad::ErrorStatus (*thicken)(const ZkSolidShape*, double t, bool bothSides, ZkSolidShape*& out);
};

// The module's table, loaded on the first call. Without the module every
// maker fails, no text becomes a shape (solids read from files keep their
// data as it came) and the rest sees no shape.
const ZkModeller& zkModeller();
// Whether the module is loaded in this process (for tests).
ACAD_API bool zkModellerLoaded();
