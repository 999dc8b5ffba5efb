// The solid modeller (OpenCASCADE) behind 3D solids, bodies and surfaces, in a
// module of its own that the drawing library loads with the first shape it
// needs (modeller.h): a process that meets no solid never loads and binds the
// modeller's libraries, which took a good part of the CAD host's start. Its
// headers stay in this file.
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepOffsetAPI_MakeOffset.hxx>
#include <BRepOffsetAPI_MakePipe.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepOffsetAPI_MakeThickSolid.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <Poly_Triangulation.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <Poly_HArray1OfTriangle.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Circle.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Circ.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeHalfSpace.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <Law_Linear.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Elips.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>
#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include "dbsurf.h"
#include "entdxf.h"
#include "modeller.h"
// The ADS point index macros would rewrite the modeller's coordinate accessors.
#undef X
#undef Y
#undef Z

using namespace zkent;


class ZkSolidShape {
public:
    explicit ZkSolidShape(const TopoDS_Shape& s) : shape(s) {}
    TopoDS_Shape shape;
};


namespace {

bool usable(const TopoDS_Shape& s) {
    if (s.IsNull()) return false;
    TopExp_Explorer ex(s, TopAbs_FACE);
    return ex.More();
}

// Runs a modeller step; its exceptions become a failed status.
template <class F>
Acad::ErrorStatus guarded(F fn) {
    try {
        return fn();
    } catch (const Standard_Failure&) {
        return Acad::eGeneralModelingFailure;
    } catch (...) {
        return Acad::eGeneralModelingFailure;
    }
}

std::string brepText(const TopoDS_Shape& s) {
    std::ostringstream os;
    BRepTools::Write(s, os);
    return os.str();
}

bool readBrep(const std::string& text, TopoDS_Shape& out) {
    try {
        std::istringstream is(text);
        BRep_Builder b;
        TopoDS_Shape s;
        BRepTools::Read(s, is, b);
        if (s.IsNull()) return false;
        out = s;
        return true;
    } catch (...) {
        return false;
    }
}

bool toTrsf(const AcGeMatrix3d& m, gp_Trsf& t) {
    if (m(3, 0) != 0 || m(3, 1) != 0 || m(3, 2) != 0 || m(3, 3) != 1) return false;
    if (!m.isUniScaledOrtho()) return false;
    try {
        t.SetValues(m(0, 0), m(0, 1), m(0, 2), m(0, 3), m(1, 0), m(1, 1), m(1, 2), m(1, 3), m(2, 0), m(2, 1), m(2, 2), m(2, 3));
        return true;
    } catch (...) {
        return false;
    }
}

gp_Pnt gpt(const AcGePoint3d& p) { return gp_Pnt(p.x, p.y, p.z); }
AcGePoint3d agp(const gp_Pnt& p) { return AcGePoint3d(p.X(), p.Y(), p.Z()); }

// Points along an edge: ends of a straight edge, a deflection-bounded chain for curves.
bool edgePoints(const TopoDS_Edge& e, std::vector<AcGePoint3d>& pts, double deflection) {
    pts.clear();
    if (BRep_Tool::Degenerated(e)) return false;
    BRepAdaptor_Curve c(e);
    if (c.GetType() == GeomAbs_Line) {
        pts.push_back(agp(c.Value(c.FirstParameter())));
        pts.push_back(agp(c.Value(c.LastParameter())));
        return true;
    }
    GCPnts_QuasiUniformDeflection d(c, deflection);
    if (!d.IsDone() || d.NbPoints() < 2) return false;
    for (int i = 1; i <= d.NbPoints(); ++i) pts.push_back(agp(d.Value(i)));
    return true;
}

double deflectionFor(const TopoDS_Shape& s) {
    Bnd_Box b;
    BRepBndLib::Add(s, b);
    if (b.IsVoid()) return 0.01;
    double x0, y0, z0, x1, y1, z1;
    b.Get(x0, y0, z0, x1, y1, z1);
    double d = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0) + (z1 - z0) * (z1 - z0));
    return d > 0 ? d / 500 : 0.01;
}

Adesk::Boolean drawEdges(const ZkSolidShape* sh, AcGiWorldDraw* wd) {
    if (!sh) return Adesk::kTrue;
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(sh->shape, TopAbs_EDGE, edges);
    double defl = deflectionFor(sh->shape);
    std::vector<AcGePoint3d> pts;
    for (int i = 1; i <= edges.Extent(); ++i) {
        try {
            if (edgePoints(TopoDS::Edge(edges(i)), pts, defl)) wd->geometry().polyline((Adesk::UInt32)pts.size(), pts.data());
        } catch (...) {
        }
    }
    return Adesk::kTrue;
}

// The faces as one shell of triangles, outward facing; false when the modeller gives none.
bool drawMesh(const ZkSolidShape* sh, AcGiWorldDraw* wd) {
    try {
        BRepMesh_IncrementalMesh mesher(sh->shape, deflectionFor(sh->shape), false, 0.5, false);
        AcGePoint3dArray pts;
        std::vector<Adesk::Int32> faces;
        for (TopExp_Explorer ex(sh->shape, TopAbs_FACE); ex.More(); ex.Next()) {
            const TopoDS_Face& f = TopoDS::Face(ex.Current());
            TopLoc_Location loc;
            Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(f, loc);
            if (tri.IsNull()) continue;
            // copies made by the library: the node storage stays its own business
            Handle(TColgp_HArray1OfPnt) nodes = tri->MapNodeArray();
            Handle(Poly_HArray1OfTriangle) tris = tri->MapTriangleArray();
            if (nodes.IsNull() || tris.IsNull()) continue;
            const gp_Trsf& t = loc.Transformation();
            Adesk::Int32 base = pts.length();
            for (int i = nodes->Lower(); i <= nodes->Upper(); ++i) pts.append(agp(nodes->Value(i).Transformed(t)));
            bool reversed = f.Orientation() == TopAbs_REVERSED;
            for (int i = tris->Lower(); i <= tris->Upper(); ++i) {
                int a, b, c;
                tris->Value(i).Get(a, b, c);
                if (reversed) std::swap(b, c);
                faces.insert(faces.end(), {3, base + a - nodes->Lower(), base + b - nodes->Lower(), base + c - nodes->Lower()});
            }
        }
        if (faces.empty()) return false;
        wd->geometry().shell((Adesk::UInt32)pts.length(), pts.asArrayPtr(), (Adesk::UInt32)faces.size(), faces.data());
        return true;
    } catch (...) {
        return false;
    }
}

// Hide, shade and render see the faces as triangles (hide keeps the edges over them); other draws the edges.
Adesk::Boolean drawShape(const ZkSolidShape* sh, AcGiWorldDraw* wd) {
    if (!sh) return Adesk::kTrue;
    AcGiRegenType t = wd->regenType();
    if ((t == kAcGiHideOrShadeCommand || t == kAcGiRenderCommand) && drawMesh(sh, wd) && t == kAcGiRenderCommand) return Adesk::kTrue;
    return drawEdges(sh, wd);
}

Acad::ErrorStatus extentsOf(const ZkSolidShape* sh, AcDbExtents& ext) {
    if (!sh || sh->shape.IsNull()) return Acad::eInvalidExtents;
    return guarded([&] {
        Bnd_Box b;
        BRepBndLib::AddOptimal(sh->shape, b, false, false);
        if (b.IsVoid()) return Acad::eInvalidExtents;
        double x0, y0, z0, x1, y1, z1;
        b.Get(x0, y0, z0, x1, y1, z1);
        ext.addPoint(AcGePoint3d(x0, y0, z0));
        ext.addPoint(AcGePoint3d(x1, y1, z1));
        return Acad::eOk;
    });
}

Acad::ErrorStatus transformShape(ZkSolidShape* sh, const AcGeMatrix3d& m) {
    if (!sh) return Acad::eOk;
    gp_Trsf t;
    if (!toTrsf(m, t)) return Acad::eCannotScaleNonUniformly;
    return guarded([&] {
        BRepBuilderAPI_Transform tr(sh->shape, t, true);
        if (!tr.IsDone()) return Acad::eGeneralModelingFailure;
        sh->shape = tr.Shape();
        return Acad::eOk;
    });
}

// An edge as a curve entity: lines, circles and arcs as such, other curves as 3D polylines.
AcDbEntity* edgeEntity(const TopoDS_Edge& e, double defl) {
    if (BRep_Tool::Degenerated(e)) return nullptr;
    BRepAdaptor_Curve c(e);
    double t0 = c.FirstParameter(), t1 = c.LastParameter();
    if (c.GetType() == GeomAbs_Line) return new AcDbLine(agp(c.Value(t0)), agp(c.Value(t1)));
    if (c.GetType() == GeomAbs_Circle) {
        gp_Circ ci = c.Circle();
        gp_Ax2 ax = ci.Position();
        AcGeVector3d n(ax.Direction().X(), ax.Direction().Y(), ax.Direction().Z());
        AcGePoint3d centre = agp(ax.Location());
        if (std::fabs(t1 - t0 - 2 * M_PI) < 1e-9) return new AcDbCircle(centre, n, ci.Radius());
        // The arc's angles are measured in its own plane from the plane's x axis (arbitrary-axis rule).
        AcGeMatrix3d toOcs = AcGeMatrix3d::worldToPlane(n);
        auto angleOf = [&](const gp_Pnt& p) {
            AcGePoint3d q = agp(p);
            q.transformBy(toOcs);
            AcGePoint3d o = centre;
            o.transformBy(toOcs);
            return std::atan2(q.y - o.y, q.x - o.x);
        };
        double a0 = angleOf(c.Value(t0)), a1 = angleOf(c.Value(t1));
        if (e.Orientation() == TopAbs_REVERSED) std::swap(a0, a1);
        // The arc runs counter-clockwise about its normal; a circle turning the other way flips the ends.
        if (ax.Direction().Dot(gp_Dir(n.x, n.y, n.z)) < 0) std::swap(a0, a1);
        return new AcDbArc(centre, n, ci.Radius(), a0, a1);
    }
    std::vector<AcGePoint3d> pts;
    if (!edgePoints(e, pts, defl)) return nullptr;
    AcGePoint3dArray arr;
    for (const auto& p : pts) arr.append(p);
    return new AcDb3dPolyline(AcDb3dPolyline::k3dSimplePoly, arr, false);
}

Acad::ErrorStatus explodeEdges(const ZkSolidShape* sh, AcDbVoidPtrArray& out) {
    if (!sh) return Acad::eNotApplicable;
    return guarded([&] {
        TopTools_IndexedMapOfShape edges;
        TopExp::MapShapes(sh->shape, TopAbs_EDGE, edges);
        double defl = deflectionFor(sh->shape);
        for (int i = 1; i <= edges.Extent(); ++i)
            if (AcDbEntity* e = edgeEntity(TopoDS::Edge(edges(i)), defl)) out.append(e);
        return Acad::eOk;
    });
}

// ---- curves and regions as the modeller's wires and faces
gp_Dir gdir(const AcGeVector3d& v) { return gp_Dir(v.x, v.y, v.z); }

// A B-spline of the curve's own data; none when the data does not make one.
bool splineEdge(const AcDbSpline* sp, std::vector<TopoDS_Edge>& out) {
    int degree = 0;
    bool rational = false, closed = false, periodic = false;
    AcGePoint3dArray ctrl;
    AcGeDoubleArray knots, weights;
    double ct = 0, kt = 0;
    if (sp->getNurbsData(degree, rational, closed, periodic, ctrl, knots, weights, ct, kt) != Acad::eOk) return false;
    int n = ctrl.length();
    if (degree < 1 || n < degree + 1 || knots.length() != n + degree + 1) return false;
    TColgp_Array1OfPnt poles(1, n);
    TColStd_Array1OfReal w(1, n);
    for (int i = 0; i < n; ++i) {
        poles.SetValue(i + 1, gpt(ctrl[i]));
        w.SetValue(i + 1, rational && weights.length() == n ? weights[i] : 1.0);
    }
    std::vector<double> k;
    std::vector<int> m;
    for (int i = 0; i < knots.length(); ++i) {
        if (!k.empty() && std::fabs(knots[i] - k.back()) <= 1e-12 * std::max(1.0, std::fabs(k.back()))) ++m.back();
        else { k.push_back(knots[i]); m.push_back(1); }
    }
    TColStd_Array1OfReal kk(1, (int)k.size());
    TColStd_Array1OfInteger mm(1, (int)k.size());
    for (size_t i = 0; i < k.size(); ++i) { kk.SetValue((int)i + 1, k[i]); mm.SetValue((int)i + 1, m[i]); }
    Handle(Geom_BSplineCurve) c = new Geom_BSplineCurve(poles, w, kk, mm, degree, false);
    // one edge per smooth piece: a kink (a knot repeated degree times) starts a new edge, as it
    // starts a new face when swept
    std::vector<double> cuts{c->FirstParameter()};
    for (size_t i = 1; i + 1 < k.size(); ++i)
        if (m[i] >= degree && k[i] > cuts.back() && k[i] < c->LastParameter()) cuts.push_back(k[i]);
    cuts.push_back(c->LastParameter());
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        BRepBuilderAPI_MakeEdge e(c, cuts[i], cuts[i + 1]);
        if (!e.IsDone()) return false;
        out.push_back(e.Edge());
    }
    return true;
}

// The edges of one curve, in the curve's own direction. Polylines go by their segments; curves of no
// other known kind by closely sampled points.
bool curveEdges(const AcDbCurve* c, std::vector<TopoDS_Edge>& out, int depth = 0) {
    if (auto* l = AcDbLine::cast(c)) {
        if (l->startPoint().distanceTo(l->endPoint()) <= 1e-9) return true;
        BRepBuilderAPI_MakeEdge e(gpt(l->startPoint()), gpt(l->endPoint()));
        if (!e.IsDone()) return false;
        out.push_back(e.Edge());
        return true;
    }
    if (auto* a = AcDbArc::cast(c)) {
        AcGePoint3d s, e;
        a->getStartPoint(s);
        a->getEndPoint(e);
        gp_Circ ci(gp_Ax2(gpt(a->center()), gdir(a->normal())), a->radius());
        BRepBuilderAPI_MakeEdge me(ci, gpt(s), gpt(e));
        if (!me.IsDone()) return false;
        out.push_back(me.Edge());
        return true;
    }
    if (auto* ci = AcDbCircle::cast(c)) {
        BRepBuilderAPI_MakeEdge me(gp_Circ(gp_Ax2(gpt(ci->center()), gdir(ci->normal())), ci->radius()));
        if (!me.IsDone()) return false;
        out.push_back(me.Edge());
        return true;
    }
    if (auto* el = AcDbEllipse::cast(c)) {
        AcGeVector3d major = el->majorAxis();
        double a = major.length(), b = a * el->radiusRatio();
        if (!(b > 0) || b > a * (1 + 1e-12)) return false;
        gp_Elips g(gp_Ax2(gpt(el->center()), gdir(el->normal()), gdir(major)), a, std::min(a, b));
        double t0 = el->startParam(), t1 = el->endParam();
        while (t1 <= t0 + 1e-12) t1 += 2 * M_PI;
        BRepBuilderAPI_MakeEdge me = std::fabs(t1 - t0 - 2 * M_PI) < 1e-9 ? BRepBuilderAPI_MakeEdge(g) : BRepBuilderAPI_MakeEdge(g, t0, t1);
        if (!me.IsDone()) return false;
        out.push_back(me.Edge());
        return true;
    }
    if (auto* sp = AcDbSpline::cast(c)) {
        if (splineEdge(sp, out)) return true;
    } else if (depth == 0 && (AcDbPolyline::cast(c) || AcDb2dPolyline::cast(c) || AcDb3dPolyline::cast(c))) {
        AcDbVoidPtrArray parts;
        if (c->explode(parts) == Acad::eOk && !parts.isEmpty()) {
            bool ok = true;
            for (void* p : parts) {
                std::unique_ptr<AcDbEntity> part(static_cast<AcDbEntity*>(p));
                const AcDbCurve* pc = AcDbCurve::cast(part.get());
                if (ok && (!pc || !curveEdges(pc, out, depth + 1))) ok = false;
            }
            return ok;
        }
    }
    double t0 = 0, t1 = 0;
    if (c->getStartParam(t0) != Acad::eOk || c->getEndParam(t1) != Acad::eOk || !(t1 > t0)) return false;
    const int steps = 64;
    AcGePoint3d prev;
    c->getPointAtParam(t0, prev);
    for (int i = 1; i <= steps; ++i) {
        AcGePoint3d q;
        if (c->getPointAtParam(t0 + (t1 - t0) * i / steps, q) != Acad::eOk) return false;
        if (q.distanceTo(prev) <= 1e-12) continue;
        BRepBuilderAPI_MakeEdge me(gpt(prev), gpt(q));
        if (!me.IsDone()) return false;
        out.push_back(me.Edge());
        prev = q;
    }
    return true;
}

// Edges chained end to end into a wire; false when they do not connect.
bool wireOf(const std::vector<TopoDS_Edge>& edges, TopoDS_Wire& w) {
    if (edges.empty()) return false;
    BRepBuilderAPI_MakeWire mw;
    for (const TopoDS_Edge& e : edges) {
        mw.Add(e);
        if (!mw.IsDone()) return false;
    }
    w = mw.Wire();
    return true;
}

// A planar face bounded by the region's loop, and the unit normal it is swept along
// (the plane's normal, turned to the region's side).
struct RegionFace {
    TopoDS_Face face;
    gp_Dir normal;
    double area = 0;
    gp_Pnt centroid;
};
Acad::ErrorStatus regionFace(const AcDbRegion* region, RegionFace& out) {
    if (!region || region->numCurves() == 0) return Acad::eInvalidInput;
    std::vector<TopoDS_Edge> edges;
    for (int i = 0; i < region->numCurves(); ++i)
        if (!curveEdges(region->curveAt(i), edges)) return Acad::eInvalidInput;
    TopoDS_Wire w;
    if (!wireOf(edges, w) || !(w.Closed() || BRep_Tool::IsClosed(w))) return Acad::eInvalidInput;
    BRepBuilderAPI_MakeFace mf(w, true);
    if (!mf.IsDone()) return Acad::eInvalidInput;
    TopoDS_Face f = mf.Face();
    BRepAdaptor_Surface surf(f);
    if (surf.GetType() != GeomAbs_Plane) return Acad::eInvalidInput;
    gp_Dir n = surf.Plane().Axis().Direction();
    if (f.Orientation() == TopAbs_REVERSED) n.Reverse();
    GProp_GProps g;
    BRepGProp::SurfaceProperties(f, g);
    if (!(std::fabs(g.Mass()) > 1e-12)) return Acad::eInvalidInput;
    AcGeVector3d rn = region->normal();
    gp_Vec want(rn.x, rn.y, rn.z);
    if (want.Magnitude() > 0 && gp_Vec(n).Dot(want) < 0) {
        n.Reverse();
        f.Reverse();
    }
    out.face = f;
    out.normal = n;
    out.area = std::fabs(g.Mass());
    out.centroid = g.CentreOfMass();
    return Acad::eOk;
}

// A solid made by the modeller: closed, valid and of some volume. One turned inside out
// (its faces towards the inside) is turned the right way.
bool validSolid(TopoDS_Shape& s) {
    if (!usable(s)) return false;
    if (!BRepCheck_Analyzer(s).IsValid()) return false;
    GProp_GProps g;
    BRepGProp::VolumeProperties(s, g);
    if (g.Mass() < 0) s.Reverse();
    return std::fabs(g.Mass()) > 1e-12;
}

// The face's outer wire moved within its plane by the distance (positive outwards), then along the vector.
// The modeller's planar offset crashes on some loops of a single closed edge (a whole circle of
// radius 1 offset by -0.2 does): a circle is offset exactly, any other closed edge is cut in two first.
bool singleClosedEdge(const TopoDS_Face& f, TopoDS_Edge& edge) {
    int wires = 0, edges = 0;
    for (TopExp_Explorer w(f, TopAbs_WIRE); w.More(); w.Next()) ++wires;
    if (wires != 1) return false;
    for (TopExp_Explorer e(f, TopAbs_EDGE); e.More(); e.Next()) {
        edge = TopoDS::Edge(e.Current());
        ++edges;
    }
    if (edges != 1) return false;
    TopoDS_Vertex v0, v1;
    TopExp::Vertices(edge, v0, v1);
    return !v0.IsNull() && v0.IsSame(v1);
}

bool offsetFace(const TopoDS_Face& f, double distance, TopoDS_Wire& w) {
    TopoDS_Edge edge;
    TopoDS_Face face = f;
    if (singleClosedEdge(f, edge)) {
        double a = 0, b = 0;
        Handle(Geom_Curve) c = BRep_Tool::Curve(edge, a, b);
        if (c.IsNull()) return false;
        Handle(Geom_Circle) circ = Handle(Geom_Circle)::DownCast(c);
        if (!circ.IsNull()) {
            gp_Circ g = circ->Circ();
            double r = g.Radius() + distance;
            if (!(r > 1e-9)) return false;
            g.SetRadius(r);
            w = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(g).Edge()).Wire();
            return true;
        }
        const double m = (a + b) / 2;
        BRepBuilderAPI_MakeWire halves(BRepBuilderAPI_MakeEdge(c, a, m).Edge(), BRepBuilderAPI_MakeEdge(c, m, b).Edge());
        if (!halves.IsDone()) return false;
        BRepBuilderAPI_MakeFace mf(halves.Wire(), true);
        if (!mf.IsDone()) return false;
        face = mf.Face();
    }
    BRepOffsetAPI_MakeOffset off(face, GeomAbs_Intersection);
    off.Perform(distance);
    if (!off.IsDone()) return false;
    TopExp_Explorer ex(off.Shape(), TopAbs_WIRE);
    if (!ex.More()) return false;
    w = TopoDS::Wire(ex.Current());
    ex.Next();
    return !ex.More();   // more than one: the loop fell apart
}

bool offsetWire(const TopoDS_Face& f, double distance, const gp_Vec& shift, TopoDS_Wire& out) {
    TopoDS_Wire w;
    if (!offsetFace(f, distance, w)) return false;
    gp_Trsf t;
    t.SetTranslation(shift);
    out = TopoDS::Wire(BRepBuilderAPI_Transform(w, t, true).Shape());
    return true;
}

TopoDS_Wire outerWire(const TopoDS_Face& f) {
    TopExp_Explorer ex(f, TopAbs_WIRE);
    return TopoDS::Wire(ex.Current());
}

// Ruled sides from the base loop to the top loop, closed by both.
bool ruledSolid(const TopoDS_Wire& base, const TopoDS_Wire& top, TopoDS_Shape& out) {
    BRepOffsetAPI_ThruSections loft(true, true);
    loft.AddWire(base);
    loft.AddWire(top);
    loft.Build();
    if (!loft.IsDone()) return false;
    out = loft.Shape();
    return true;
}

// ---- lofts
// A cross section: a wire of a curve or a region's loop, or a vertex of a point.
Acad::ErrorStatus sectionOf(const AcDbEntity* e, TopoDS_Shape& out, bool& closed) {
    closed = false;
    if (!e) return Acad::eInvalidInput;
    if (auto* p = AcDbPoint::cast(e)) {
        out = BRepBuilderAPI_MakeVertex(gpt(p->position())).Vertex();
        return Acad::eOk;
    }
    if (auto* r = AcDbRegion::cast(e)) {
        RegionFace rf;
        Acad::ErrorStatus es = regionFace(r, rf);
        if (es != Acad::eOk) return es;
        out = outerWire(rf.face);
        closed = true;
        return Acad::eOk;
    }
    auto* c = AcDbCurve::cast(e);
    if (!c) return Acad::eInvalidInput;
    std::vector<TopoDS_Edge> edges;
    TopoDS_Wire w;
    if (!curveEdges(c, edges) || !wireOf(edges, w)) return Acad::eInvalidInput;
    TopoDS_Vertex v0, v1;
    TopExp::Vertices(w, v0, v1);
    closed = w.Closed() || (!v0.IsNull() && !v1.IsNull() && BRep_Tool::Pnt(v0).Distance(BRep_Tool::Pnt(v1)) <= 1e-7);
    out = w;
    return Acad::eOk;
}

// A cross section in the form the loft's own added sections are made from: the corners of a
// polygon in order, the points of an open run, or a circle, or a point.
struct SectionForm {
    enum Kind { Point, Polygon, Circle, Open, Other } kind = Other;
    std::vector<gp_Pnt> pts;
    gp_Circ circ;
    gp_Pnt centre() const {
        if (kind == Circle) return circ.Location();
        gp_XYZ c(0, 0, 0);
        for (const gp_Pnt& p : pts) c += p.XYZ();
        return pts.empty() ? gp_Pnt() : gp_Pnt(c / (double)pts.size());
    }
    // the plane's normal (zero for a point, a straight run or a degenerate polygon)
    gp_Vec normal() const {
        if (kind == Circle) return gp_Vec(circ.Axis().Direction());
        gp_Vec n(0, 0, 0);
        for (size_t i = 0; i < pts.size(); ++i) {
            const gp_Pnt& a = pts[i];
            const gp_Pnt& b = pts[(i + 1) % pts.size()];
            n += gp_Vec((a.Y() - b.Y()) * (a.Z() + b.Z()), (a.Z() - b.Z()) * (a.X() + b.X()), (a.X() - b.X()) * (a.Y() + b.Y()));
        }
        return n;
    }
    TopoDS_Shape shape() const {
        if (kind == Point) return BRepBuilderAPI_MakeVertex(pts.front()).Vertex();
        if (kind == Circle) return BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circ).Edge()).Wire();
        BRepBuilderAPI_MakePolygon poly;
        for (const gp_Pnt& p : pts) poly.Add(p);
        if (kind == Polygon) poly.Close();
        return poly.Wire();
    }
};
bool wireClosed(const TopoDS_Wire& w) {
    TopoDS_Vertex first, last;
    TopExp::Vertices(w, first, last);
    return !first.IsNull() && !last.IsNull() && BRep_Tool::Pnt(first).Distance(BRep_Tool::Pnt(last)) <= 1e-7;
}
// The section as drawn, or with sampled=true any wire as points: curved edges are sampled closely
// (a whole turn in 64 steps), so that sections of any kinds can be matched point to point.
SectionForm formOf(const TopoDS_Shape& sh, bool sampled = false) {
    SectionForm f;
    if (sh.ShapeType() == TopAbs_VERTEX) {
        f.kind = SectionForm::Point;
        f.pts.push_back(BRep_Tool::Pnt(TopoDS::Vertex(sh)));
        return f;
    }
    if (sh.ShapeType() != TopAbs_WIRE) return f;
    const TopoDS_Wire& w = TopoDS::Wire(sh);
    std::vector<gp_Pnt> pts;
    int edges = 0;
    bool lines = true;
    for (BRepTools_WireExplorer ex(w); ex.More(); ex.Next()) {
        ++edges;
        BRepAdaptor_Curve c(ex.Current());
        if (c.GetType() != GeomAbs_Line) lines = false;
        pts.push_back(BRep_Tool::Pnt(ex.CurrentVertex()));
        if (sampled && c.GetType() != GeomAbs_Line) {
            double a = c.FirstParameter(), b = c.LastParameter();
            int n = c.GetType() == GeomAbs_Circle ? std::max(4, (int)std::ceil(64 * (b - a) / (2 * M_PI) - 1e-9)) : 64;
            bool rev = ex.Current().Orientation() == TopAbs_REVERSED;
            for (int i = 1; i < n; ++i) pts.push_back(c.Value(rev ? b + (a - b) * i / n : a + (b - a) * i / n));
        }
    }
    bool closed = wireClosed(w);
    if (!sampled && edges == 1 && !lines) {
        BRepAdaptor_Curve c(TopoDS::Edge(TopExp_Explorer(sh, TopAbs_EDGE).Current()));
        if (c.GetType() == GeomAbs_Circle && std::fabs(c.LastParameter() - c.FirstParameter() - 2 * M_PI) < 1e-9) {
            f.kind = SectionForm::Circle;
            f.circ = c.Circle();
        }
        return f;
    }
    if (!lines && !sampled) return f;
    if (closed && pts.size() >= 3) {
        f.kind = SectionForm::Polygon;
        f.pts = pts;
    } else if (!closed && edges >= 1) {
        TopoDS_Vertex first, last;
        TopExp::Vertices(w, first, last);
        pts.push_back(BRep_Tool::Pnt(last));
        f.kind = SectionForm::Open;
        f.pts = pts;
    }
    return f;
}

// A guide curve: its points by parameter, and its corners (where a polyline turns).
struct GuideCurve {
    std::vector<TopoDS_Edge> edges;   // edge i runs over the parameters [i, i + 1]
    gp_Pnt at(double t) const {
        int i = std::max(0, std::min((int)edges.size() - 1, (int)std::floor(t)));
        BRepAdaptor_Curve c(edges[i]);
        double u = t - i;
        double a = c.FirstParameter(), b = c.LastParameter();
        if (edges[i].Orientation() == TopAbs_REVERSED) return c.Value(b + (a - b) * u);
        return c.Value(a + (b - a) * u);
    }
    double last() const { return (double)edges.size(); }
    bool straight(int i) const { return BRepAdaptor_Curve(edges[i]).GetType() == GeomAbs_Line; }
};
bool guideOf(const AcDbEntity* e, GuideCurve& g) {
    auto* c = AcDbCurve::cast(e);
    std::vector<TopoDS_Edge> edges;
    TopoDS_Wire w;
    if (!c || !curveEdges(c, edges) || !wireOf(edges, w)) return false;
    for (BRepTools_WireExplorer ex(w); ex.More(); ex.Next()) g.edges.push_back(ex.Current());
    return !g.edges.empty();
}
gp_Pnt lerp(const gp_Pnt& a, const gp_Pnt& b, double u) { return gp_Pnt(a.XYZ() * (1 - u) + b.XYZ() * u); }

// A run of points measured by arc length: a polygon is cut open where it starts, its first point repeated.
struct Run {
    std::vector<gp_Pnt> pts;
    std::vector<double> len;   // arc length at each point
    void measure() {
        len.assign(pts.size(), 0);
        for (size_t k = 1; k < pts.size(); ++k) len[k] = len[k - 1] + pts[k - 1].Distance(pts[k]);
    }
    double total() const { return len.empty() ? 0 : len.back(); }
    gp_Pnt at(double s) const {
        if (pts.size() == 1 || s <= 0) return pts.front();
        if (s >= total()) return pts.back();
        size_t k = std::upper_bound(len.begin(), len.end(), s) - len.begin();
        double span = len[k] - len[k - 1];
        return span > 0 ? lerp(pts[k - 1], pts[k], (s - len[k - 1]) / span) : pts[k];
    }
    // the arc length of the point nearest p, and how far p is from it
    double nearest(const gp_Pnt& p, double& dist) const {
        dist = pts.front().Distance(p);
        double best = 0;
        for (size_t k = 1; k < pts.size(); ++k) {
            gp_Vec ab(pts[k - 1], pts[k]);
            double l2 = ab.SquareMagnitude(), u = l2 > 0 ? std::max(0.0, std::min(1.0, gp_Vec(pts[k - 1], p).Dot(ab) / l2)) : 0;
            double d = lerp(pts[k - 1], pts[k], u).Distance(p);
            if (d < dist) {
                dist = d;
                best = len[k - 1] + u * (len[k] - len[k - 1]);
            }
        }
        return best;
    }
};
Run runOf(const SectionForm& f) {
    Run r;
    r.pts = f.pts;
    if (f.kind == SectionForm::Polygon) r.pts.push_back(f.pts.front());
    r.measure();
    return r;
}
// The polygon (cut open as a run) started again at arc length s.
Run startedAt(const Run& r, double s) {
    const double eps = 1e-12 * std::max(1.0, r.total());
    const size_t n = r.pts.size() - 1;   // the corners, without the repeated first
    if (s >= r.total() - eps) s = 0;
    Run out;
    out.pts.push_back(r.at(s));
    for (size_t k = 1; k < n; ++k)
        if (r.len[k] > s + eps) out.pts.push_back(r.pts[k]);
    if (s > eps) out.pts.push_back(r.pts[0]);
    for (size_t k = 1; k < n; ++k)
        if (r.len[k] < s - eps) out.pts.push_back(r.pts[k]);
    out.pts.push_back(out.pts.front());
    out.measure();
    return out;
}
Run reversed(const Run& r) {
    Run out;
    out.pts.assign(r.pts.rbegin(), r.pts.rend());
    out.measure();
    return out;
}

// Where a guide passes a section: the guide's parameter nearest it and the distance left.
template <class Dist> double closestOnGuide(const GuideCurve& g, Dist dist, double& left) {
    const int steps = 256;
    double best = 0, bestD = 1e300;
    for (int i = 0; i <= steps; ++i) {
        double t = g.last() * i / steps, d = dist(g.at(t));
        if (d < bestD) { bestD = d; best = t; }
    }
    double lo = std::max(0.0, best - g.last() / steps), hi = std::min(g.last(), best + g.last() / steps);
    for (int k = 0; k < 80; ++k) {
        double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (dist(g.at(m1)) < dist(g.at(m2))) hi = m2; else lo = m1;
    }
    double t = (lo + hi) / 2;
    left = dist(g.at(t));
    if (bestD < left) {
        left = bestD;
        t = best;
    }
    return t;
}

// The fractions of the span between two given sections where sections are added: at each corner of a
// guide and, on curved stretches, at eighths.
Acad::ErrorStatus spanFractions(const std::vector<GuideCurve>& guides, const std::vector<std::vector<double>>& t, size_t i,
                                std::vector<double>& fr) {
    fr.clear();
    for (size_t j = 0; j < guides.size(); ++j) {
        double t0 = t[j][i], t1 = t[j][i + 1];
        if (std::fabs(t1 - t0) < 1e-12) return Acad::eInvalidInput;
        double lo = std::min(t0, t1), hi = std::max(t0, t1);
        bool curved = false;
        for (int e = (int)std::floor(lo); e < (int)std::ceil(hi) && e < (int)guides[j].edges.size(); ++e) {
            if (!guides[j].straight(e)) curved = true;
            if (e > lo + 1e-9 && e < hi - 1e-9) fr.push_back((e - t0) / (t1 - t0));
        }
        if (curved)
            for (int k = 1; k < 8; ++k) fr.push_back(k / 8.0);
    }
    std::sort(fr.begin(), fr.end());
    fr.erase(std::unique(fr.begin(), fr.end(), [](double x, double y) { return std::fabs(x - y) < 1e-9; }), fr.end());
    fr.erase(std::remove_if(fr.begin(), fr.end(), [](double u) { return u <= 1e-9 || u >= 1 - 1e-9; }), fr.end());
    return Acad::eOk;
}

// Circles along guides: each added circle stands where the guides' points are along the line of the
// centres, its radius their mean distance from that line.
Acad::ErrorStatus guidedCircles(std::vector<SectionForm>& forms, const std::vector<GuideCurve>& guides) {
    std::vector<std::vector<double>> t(guides.size(), std::vector<double>(forms.size()));
    for (size_t j = 0; j < guides.size(); ++j)
        for (size_t i = 0; i < forms.size(); ++i) {
            const gp_Circ& c = forms[i].circ;
            auto dist = [&](const gp_Pnt& p) { return c.Distance(p); };
            double left = 0;
            t[j][i] = closestOnGuide(guides[j], dist, left);
            if (left > 1e-6 * std::max(1.0, c.Radius())) return Acad::eInvalidInput;   // a guide must touch every section
        }
    std::vector<SectionForm> out;
    std::vector<double> fr;
    for (size_t i = 0; i + 1 < forms.size(); ++i) {
        const SectionForm& a = forms[i];
        const SectionForm& b = forms[i + 1];
        out.push_back(a);
        Acad::ErrorStatus es = spanFractions(guides, t, i, fr);
        if (es != Acad::eOk) return es;
        for (double u : fr) {
            std::vector<gp_Pnt> want(guides.size());
            for (size_t j = 0; j < guides.size(); ++j) want[j] = guides[j].at(t[j][i] + (t[j][i + 1] - t[j][i]) * u);
            gp_Vec n = gp_Vec(a.circ.Axis().Direction()) * (1 - u) + gp_Vec(b.circ.Axis().Direction()) * u;
            gp_Pnt c = lerp(a.circ.Location(), b.circ.Location(), u);
            gp_Vec axis(a.circ.Location(), b.circ.Location());
            if (axis.SquareMagnitude() > 1e-24) {
                double along = 0;
                for (const gp_Pnt& p : want) along += gp_Vec(a.circ.Location(), p).Dot(axis) / axis.SquareMagnitude();
                c = lerp(a.circ.Location(), b.circ.Location(), along / guides.size());
            }
            if (n.Magnitude() < 1e-12) return Acad::eGeneralModelingFailure;
            double r = 0;
            for (const gp_Pnt& p : want) {
                gp_Vec d(c, p);
                d -= n.Normalized() * d.Dot(n.Normalized());
                r += d.Magnitude();
            }
            r /= guides.size();
            if (!(r > 1e-9)) return Acad::eGeneralModelingFailure;
            SectionForm m;
            m.kind = SectionForm::Circle;
            m.circ = gp_Circ(gp_Ax2(c, gp_Dir(n)), r);
            out.push_back(m);
        }
    }
    out.push_back(forms.back());
    forms = out;
    return Acad::eOk;
}

// Sections added between each pair of given ones so that the loft runs along the guides. Sections of
// any kinds and corner counts are matched point to point first: the guides cut every section into
// stretches, each stretch is measured by arc length, and every section is resampled at the union of
// all sections' points. An added section is the blend of its two neighbours, bent to meet the guides
// (moved at each guide, in between as the neighbouring guides are; with too few guides for that,
// scaled about its centre and moved).
Acad::ErrorStatus guidedSections(std::vector<SectionForm>& forms, const std::vector<TopoDS_Shape>& shapes,
                                 const AcArray<AcDbEntity*>& guideEnts) {
    std::vector<GuideCurve> guides(guideEnts.length());
    for (int j = 0; j < guideEnts.length(); ++j)
        if (!guideOf(guideEnts[j], guides[j])) return Acad::eInvalidInput;
    bool circles = true;
    for (const SectionForm& f : forms)
        if (f.kind != SectionForm::Circle) circles = false;
    if (circles) return guidedCircles(forms, guides);
    for (size_t i = 0; i < forms.size(); ++i) {
        if (forms[i].kind != SectionForm::Polygon && forms[i].kind != SectionForm::Open) forms[i] = formOf(shapes[i], true);
        if (forms[i].kind != SectionForm::Polygon && forms[i].kind != SectionForm::Open) return Acad::eInvalidInput;
        if (forms[i].kind != forms[0].kind) return Acad::eInvalidInput;   // closed and open sections do not join
    }
    const bool closed = forms[0].kind == SectionForm::Polygon;
    const size_t G = guides.size();
    // each section as a run, turned the way of the first, a polygon started where the first guide meets it
    std::vector<Run> runs;
    std::vector<std::vector<double>> t(G, std::vector<double>(forms.size()));   // each guide's parameter at each section
    std::vector<std::vector<double>> at(forms.size(), std::vector<double>(G));   // and its arc length on the section
    gp_Vec n0 = forms[0].normal();
    for (size_t i = 0; i < forms.size(); ++i) {
        Run r = runOf(forms[i]);
        if (!(r.total() > 1e-12)) return Acad::eInvalidInput;
        if (closed && n0.Dot(forms[i].normal()) < 0) r = reversed(r);
        double size = 0;
        for (const gp_Pnt& p : r.pts) size = std::max(size, p.Distance(forms[i].centre()));
        for (size_t j = 0; j < G; ++j) {
            auto dist = [&](const gp_Pnt& p) { double d; r.nearest(p, d); return d; };
            double left = 0;
            t[j][i] = closestOnGuide(guides[j], dist, left);
            if (left > 1e-6 * std::max(1.0, size)) return Acad::eInvalidInput;   // a guide must touch every section
            at[i][j] = r.nearest(guides[j].at(t[j][i]), left);
        }
        if (closed) {
            r = startedAt(r, at[i][0]);
            for (size_t j = 0; j < G; ++j) {
                double d;
                at[i][j] = j == 0 ? 0 : r.nearest(guides[j].at(t[j][i]), d);
                if (j > 0 && at[i][j] < 1e-9 * r.total()) at[i][j] = r.total();   // a second guide at the start is at the end
            }
        } else if (i > 0) {
            // an open run goes the way of the first: by the order of its guides, or by its ends
            bool flip;
            if (G >= 2) flip = (at[i][G - 1] - at[i][0]) * (at[0][G - 1] - at[0][0]) < 0;
            else flip = runs[0].pts.front().Distance(r.pts.front()) + runs[0].pts.back().Distance(r.pts.back()) >
                        runs[0].pts.front().Distance(r.pts.back()) + runs[0].pts.back().Distance(r.pts.front());
            if (flip) {
                r = reversed(r);
                for (size_t j = 0; j < G; ++j) at[i][j] = r.total() - at[i][j];
            }
        }
        runs.push_back(r);
    }
    // the guides in the order they stand on the first section, which every section must keep
    std::vector<size_t> order(G);
    for (size_t j = 0; j < G; ++j) order[j] = j;
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return at[0][x] < at[0][y]; });
    for (size_t i = 1; i < forms.size(); ++i)
        for (size_t k = 1; k < G; ++k)
            if (at[i][order[k]] < at[i][order[k - 1]] - 1e-9 * runs[i].total()) return Acad::eInvalidInput;   // guides cross
    // the knots: the guides in order (a polygon starts and ends at the first), an open run's ends
    // besides; stretch k between knots k and k + 1 runs over the common parameters [k, k + 1]
    auto knots = [&](size_t i) {
        std::vector<double> kn;
        if (!closed) kn.push_back(0);
        for (size_t k = 0; k < G; ++k) kn.push_back(at[i][order[k]]);
        kn.push_back(runs[i].total());
        return kn;
    };
    auto guideParam = [&](size_t k) { return (double)(closed ? k : k + 1); };
    std::vector<double> common;
    for (size_t i = 0; i < runs.size(); ++i) {
        std::vector<double> kn = knots(i);
        for (size_t k = 0; k + 1 < kn.size(); ++k) {
            common.push_back((double)k);
            double span = kn[k + 1] - kn[k];
            if (span <= 1e-12) continue;
            for (size_t q = 0; q < runs[i].pts.size(); ++q) {
                double s = runs[i].len[q];
                if (s > kn[k] && s < kn[k + 1]) common.push_back(k + (s - kn[k]) / span);
            }
        }
        common.push_back((double)(kn.size() - 1));
    }
    std::sort(common.begin(), common.end());
    common.erase(std::unique(common.begin(), common.end(), [](double x, double y) { return std::fabs(x - y) < 1e-9; }), common.end());
    // each section resampled at the common parameters (a polygon without its repeated first point)
    auto resample = [&](size_t i, double u) {
        std::vector<double> kn = knots(i);
        size_t k = std::min((size_t)std::floor(u), kn.size() - 2);
        return runs[i].at(kn[k] + (u - k) * (kn[k + 1] - kn[k]));
    };
    std::vector<double> kept;
    for (size_t q = 0; q < common.size(); ++q) {
        // a point that stands on the one before on every section (a guide at an open run's end) is dropped
        bool same = !kept.empty();
        for (size_t i = 0; same && i < runs.size(); ++i)
            same = resample(i, common[q]).Distance(resample(i, kept.back())) <= 1e-9 * std::max(1.0, runs[i].total());
        if (!same) kept.push_back(common[q]);
    }
    common = kept;
    if (closed) common.pop_back();   // the first point again
    const size_t M = common.size();
    if (M < (closed ? 3u : 2u)) return Acad::eInvalidInput;
    for (size_t i = 0; i < runs.size(); ++i) {
        forms[i].pts.clear();
        for (double u : common) forms[i].pts.push_back(resample(i, u));
    }
    // each guide's point: the last common parameter at or before its knot
    std::vector<size_t> held(G);
    for (size_t k = 0; k < G; ++k) {
        size_t q = std::upper_bound(common.begin(), common.end(), guideParam(k) + 1e-9) - common.begin();
        held[order[k]] = q > 0 ? q - 1 : 0;
    }
    // bending by the guides needs two guides on an open run, three round a polygon
    const bool bend = G >= (closed ? 3u : 2u);
    std::vector<SectionForm> out;
    std::vector<double> fr;
    for (size_t i = 0; i + 1 < forms.size(); ++i) {
        const SectionForm& a = forms[i];
        const SectionForm& b = forms[i + 1];
        out.push_back(a);
        Acad::ErrorStatus es = spanFractions(guides, t, i, fr);
        if (es != Acad::eOk) return es;
        for (double u : fr) {
            std::vector<gp_Pnt> want(G);
            for (size_t j = 0; j < G; ++j) want[j] = guides[j].at(t[j][i] + (t[j][i + 1] - t[j][i]) * u);
            SectionForm m;
            m.kind = a.kind;
            for (size_t k = 0; k < M; ++k) m.pts.push_back(lerp(a.pts[k], b.pts[k], u));
            if (bend) {
                // each guide's move, and between guides the moves blended by the common parameter
                std::vector<gp_Vec> moved(G);
                for (size_t k = 0; k < G; ++k) moved[k] = gp_Vec(m.pts[held[order[k]]], want[order[k]]);
                for (size_t q = 0; q < M; ++q) {
                    double v = common[q];
                    gp_Vec d;
                    if (closed) {
                        size_t k = std::min((size_t)std::floor(v), G - 1);
                        d = moved[k] * (1 - (v - k)) + moved[(k + 1) % G] * (v - k);
                    } else if (v <= guideParam(0)) {
                        d = moved[0];
                    } else if (v >= guideParam(G - 1)) {
                        d = moved[G - 1];
                    } else {
                        size_t k = std::min((size_t)std::floor(v) - 1, G - 2);
                        double w = v - guideParam(k);
                        d = moved[k] * (1 - w) + moved[k + 1] * w;
                    }
                    m.pts[q].Translate(d);
                }
            } else {
                gp_Pnt c = m.centre();
                double k = 0;
                for (size_t j = 0; j < G; ++j) {
                    double from = c.Distance(m.pts[held[j]]);
                    k += from > 1e-12 ? c.Distance(want[j]) / from : 1;
                }
                k /= G;
                gp_Vec shift(0, 0, 0);
                for (size_t j = 0; j < G; ++j) shift += gp_Vec(c.XYZ() + (m.pts[held[j]].XYZ() - c.XYZ()) * k, want[j].XYZ());
                shift /= (double)G;
                for (gp_Pnt& p : m.pts) p = gp_Pnt(c.XYZ() + (p.XYZ() - c.XYZ()) * k + shift.XYZ());
            }
            out.push_back(m);
        }
    }
    out.push_back(forms.back());
    forms = out;
    return Acad::eOk;
}

// Sections added next to the first and last ones so that the loft leaves (arrives) square to them,
// or at the draft angles (measured from the section's plane; a right angle is square to it) over the
// draft magnitudes (0: a fifth of the way to the neighbouring section).
void endDirections(std::vector<SectionForm>& forms, const AcDbLoftOptions& opts) {
    typedef AcDbLoftOptions O;
    O::NormalOption n = opts.normal();
    if (n == O::kNoNormal || forms.size() < 2) return;
    bool first = n == O::kFirstNormal || n == O::kEndsNormal || n == O::kAllNormal || n == O::kUseDraftAngles;
    bool last = n == O::kLastNormal || n == O::kEndsNormal || n == O::kAllNormal || n == O::kUseDraftAngles;
    auto beside = [&](const SectionForm& s, const SectionForm& next, double angle, double mag, SectionForm& out) {
        if (s.kind != SectionForm::Polygon && s.kind != SectionForm::Circle) return false;
        gp_Vec nv = s.normal();
        if (nv.Magnitude() < 1e-12) return false;
        nv.Normalize();
        gp_Vec toNext(s.centre(), next.centre());
        double gap = toNext.Magnitude();
        if (gap < 1e-9) return false;
        if (nv.Dot(toNext) < 0) nv.Reverse();
        double d = std::min(mag > 0 ? mag / 3 : gap / 5, gap * 0.45);
        // the step along the normal and the growth in the plane that make the angle
        double along = d, grow = 0;
        if (n == O::kUseDraftAngles) {
            along = d * std::sin(angle);
            grow = d * std::cos(angle);
            if (along < 1e-9 * gap) return false;
        }
        out = s;
        gp_Pnt c = s.centre();
        if (s.kind == SectionForm::Circle) {
            double r = s.circ.Radius() + grow;
            if (!(r > 1e-9)) return false;
            out.circ = gp_Circ(gp_Ax2(c.Translated(nv * along), s.circ.Axis().Direction(), s.circ.XAxis().Direction()), r);
            return true;
        }
        double reach = 0;
        for (const gp_Pnt& p : s.pts) reach = std::max(reach, c.Distance(p));
        double k = reach > 1e-12 ? (reach + grow) / reach : 1;
        if (!(k > 1e-9)) return false;
        for (gp_Pnt& p : out.pts) p = gp_Pnt(c.XYZ() + (p.XYZ() - c.XYZ()) * k + (nv * along).XYZ());
        return true;
    };
    SectionForm extra;
    if (last && beside(forms.back(), forms[forms.size() - 2], opts.draftEnd(), opts.draftEndMag(), extra))
        forms.insert(forms.end() - 1, extra);
    if (first && beside(forms.front(), forms[1], opts.draftStart(), opts.draftStartMag(), extra))
        forms.insert(forms.begin() + 1, extra);
}

// The loft through the sections: a solid (every section closed) or a surface.
Acad::ErrorStatus loftShape(const AcArray<AcDbEntity*>& sections, const AcArray<AcDbEntity*>& guides, const AcDbEntity* path,
                            const AcDbLoftOptions& opts, bool solid, TopoDS_Shape& out) {
    if (sections.length() < 2) return Acad::eInvalidInput;
    // a path or guides, not both
    if (guides.length() > 0 && path) return Acad::eInvalidInput;
    std::vector<TopoDS_Shape> shapes;
    int wires = 0;
    for (int i = 0; i < sections.length(); ++i) {
        TopoDS_Shape sh;
        bool closed = false;
        Acad::ErrorStatus es = sectionOf(sections[i], sh, closed);
        if (es != Acad::eOk) return es;
        bool point = sh.ShapeType() == TopAbs_VERTEX;
        if (point && i != 0 && i != sections.length() - 1) return Acad::eInvalidInput;   // points only at the ends
        if (!point) {
            ++wires;
            if (solid && !closed) return Acad::eInvalidInput;
        }
        shapes.push_back(sh);
    }
    if (wires == 0) return Acad::eInvalidInput;
    bool closeLoop = opts.closed() && wires >= 3 && wires == (int)shapes.size();
    if (!path) {
        if (guides.length() > 0 || (!opts.ruled() && opts.normal() != AcDbLoftOptions::kNoNormal)) {
            std::vector<SectionForm> forms;
            for (const auto& sh : shapes) forms.push_back(formOf(sh));
            if (guides.length() > 0) {
                if (closeLoop) return Acad::eInvalidInput;
                Acad::ErrorStatus es = guidedSections(forms, shapes, guides);
                if (es != Acad::eOk) return es;
            }
            if (!opts.ruled()) endDirections(forms, opts);
            if (forms.size() != shapes.size() || guides.length() > 0) {
                shapes.clear();
                for (const SectionForm& f : forms) shapes.push_back(f.shape());
            }
        }
        BRepOffsetAPI_ThruSections loft(solid, opts.ruled());
        // without "no twist" the sections join corner to corner as drawn; guides have paired the points
        loft.CheckCompatibility(opts.noTwist() && guides.length() == 0);
        for (const auto& sh : shapes) {
            if (sh.ShapeType() == TopAbs_VERTEX) loft.AddVertex(TopoDS::Vertex(sh));
            else loft.AddWire(TopoDS::Wire(sh));
        }
        if (closeLoop) loft.AddWire(TopoDS::Wire(shapes.front()));
        loft.Build();
        if (!loft.IsDone()) return Acad::eGeneralModelingFailure;
        out = loft.Shape();
    } else {
        auto* pc = AcDbCurve::cast(path);
        std::vector<TopoDS_Edge> edges;
        TopoDS_Wire spine;
        if (!pc || !curveEdges(pc, edges) || !wireOf(edges, spine)) return Acad::eInvalidInput;
        if (!opts.ruled() && opts.normal() != AcDbLoftOptions::kNoNormal) {
            // end directions along a path: the same added sections beside the ends
            std::vector<SectionForm> forms;
            for (const auto& sh : shapes) forms.push_back(formOf(sh));
            endDirections(forms, opts);
            if (forms.size() != shapes.size()) {
                shapes.clear();
                for (const SectionForm& f : forms) shapes.push_back(f.shape());
            }
        }
        BRepOffsetAPI_MakePipeShell pipe(spine);
        for (const auto& sh : shapes) pipe.Add(sh);
        pipe.Build();
        if (!pipe.IsDone()) return Acad::eGeneralModelingFailure;
        if (solid && !pipe.MakeSolid()) return Acad::eGeneralModelingFailure;
        out = pipe.Shape();
    }
    if (solid ? !validSolid(out) : (!usable(out) || !BRepCheck_Analyzer(out).IsValid())) return Acad::eGeneralModelingFailure;
    return Acad::eOk;
}

Acad::ErrorStatus massProps(const ZkSolidShape* sh, double& volume, AcGePoint3d& centroid) {
    if (!sh) return Acad::eNotApplicable;
    return guarded([&] {
        GProp_GProps g;
        BRepGProp::VolumeProperties(sh->shape, g);
        volume = g.Mass();
        centroid = agp(g.CentreOfMass());
        return Acad::eOk;
    });
}

Acad::ErrorStatus areaOf(const ZkSolidShape* sh, double& area) {
    if (!sh) return Acad::eNotApplicable;
    return guarded([&] {
        GProp_GProps g;
        BRepGProp::SurfaceProperties(sh->shape, g);
        area = g.Mass();
        return Acad::eOk;
    });
}

// ---- what the drawing library asks of the modeller
// A made shape, when it has faces, becomes the caller's.
#define ZK_SOLID_MAKE(expr)                                              \
    guarded([&] {                                                        \
        TopoDS_Shape s = (expr);                                         \
        if (!usable(s)) return Acad::eGeneralModelingFailure;            \
        out = new ZkSolidShape(s);                                       \
        return Acad::eOk;                                                \
    })

Acad::ErrorStatus box(double x, double y, double z, ZkSolidShape*& out) {
    if (!(x > 0 && y > 0 && z > 0) || !std::isfinite(x + y + z)) return Acad::eInvalidInput;
    return ZK_SOLID_MAKE(BRepPrimAPI_MakeBox(gp_Pnt(-x / 2, -y / 2, -z / 2), x, y, z).Shape());
}

Acad::ErrorStatus frustum(double h, double rx, double ry, double top, ZkSolidShape*& out) {
    if (!(h > 0 && rx > 0 && ry > 0 && top >= 0) || !std::isfinite(h + rx + ry + top)) return Acad::eInvalidInput;
    return ZK_SOLID_MAKE(([&] {
        gp_Ax2 ax(gp_Pnt(0, 0, -h / 2), gp_Dir(0, 0, 1));
        TopoDS_Shape s = std::fabs(top - rx) < 1e-12 ? BRepPrimAPI_MakeCylinder(ax, rx, h).Shape() : BRepPrimAPI_MakeCone(ax, rx, top, h).Shape();
        if (std::fabs(ry - rx) > 1e-12) {
            // Elliptical: a ruled loft between the base ellipse and the similar top one (or the apex).
            auto ellipse = [&](double z, double a) {
                double b = a * ry / rx;
                gp_Ax2 e(gp_Pnt(0, 0, z), gp_Dir(0, 0, 1), a >= b ? gp_Dir(1, 0, 0) : gp_Dir(0, 1, 0));
                gp_Elips el(e, std::max(a, b), std::min(a, b));
                return BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(el).Edge()).Wire();
            };
            BRepOffsetAPI_ThruSections loft(true, true);
            loft.AddWire(ellipse(-h / 2, rx));
            if (top > 0) loft.AddWire(ellipse(h / 2, top));
            else loft.AddVertex(BRepBuilderAPI_MakeVertex(gp_Pnt(0, 0, h / 2)).Vertex());
            loft.Build();
            s = loft.Shape();
        }
        return s;
    }()));
}

Acad::ErrorStatus sphere(double r, ZkSolidShape*& out) {
    if (!(r > 0) || !std::isfinite(r)) return Acad::eInvalidInput;
    return ZK_SOLID_MAKE(BRepPrimAPI_MakeSphere(r).Shape());
}

Acad::ErrorStatus torus(double major, double minor, ZkSolidShape*& out) {
    if (!(minor > 0 && major > minor) || !std::isfinite(major + minor)) return Acad::eInvalidInput;
    return ZK_SOLID_MAKE(BRepPrimAPI_MakeTorus(major, minor).Shape());
}

Acad::ErrorStatus wedge(double x, double y, double z, ZkSolidShape*& out) {
    if (!(x > 0 && y > 0 && z > 0) || !std::isfinite(x + y + z)) return Acad::eInvalidInput;
    return ZK_SOLID_MAKE(([&] {
        BRepBuilderAPI_MakePolygon poly(gp_Pnt(-x / 2, -y / 2, -z / 2), gp_Pnt(x / 2, -y / 2, -z / 2), gp_Pnt(-x / 2, -y / 2, z / 2), true);
        TopoDS_Face face = BRepBuilderAPI_MakeFace(poly.Wire(), true).Face();
        return BRepPrimAPI_MakePrism(face, gp_Vec(0, y, 0)).Shape();
    }()));
}

Acad::ErrorStatus extrude(const AcDbRegion* region, double height, double taper, ZkSolidShape*& out) {
    if (!region || !std::isfinite(height) || !std::isfinite(taper) || std::fabs(height) <= 1e-12 || std::fabs(taper) >= M_PI / 2 - 1e-9)
        return Acad::eInvalidInput;
    return guarded([&] {
        RegionFace rf;
        Acad::ErrorStatus es = regionFace(region, rf);
        if (es != Acad::eOk) return es;
        gp_Vec v = gp_Vec(rf.normal) * height;
        TopoDS_Shape made;
        if (std::fabs(taper) <= 1e-12) {
            made = BRepPrimAPI_MakePrism(rf.face, v).Shape();
        } else {
            TopoDS_Wire top;
            if (!offsetWire(rf.face, -std::fabs(height) * std::tan(taper), v, top) || !ruledSolid(outerWire(rf.face), top, made))
                return Acad::eGeneralModelingFailure;
        }
        if (!validSolid(made)) return Acad::eGeneralModelingFailure;
        return ZK_SOLID_MAKE(made);
    });
}

// Whether moving the loop inwards within its plane is the same as scaling it about p: a circle centred
// there, or a polygon whose every side lies the same distance (reach) from it.
bool scalesAbout(const TopoDS_Wire& w, const gp_Pnt& p, double& reach) {
    reach = -1;
    for (BRepTools_WireExplorer ex(w); ex.More(); ex.Next()) {
        BRepAdaptor_Curve c(ex.Current());
        double d;
        if (c.GetType() == GeomAbs_Circle) {
            if (c.Circle().Location().Distance(p) > 1e-9 * std::max(1.0, c.Circle().Radius())) return false;
            d = c.Circle().Radius();
        } else if (c.GetType() == GeomAbs_Line) {
            d = c.Line().Distance(p);
        } else {
            return false;
        }
        if (reach < 0) reach = d;
        else if (std::fabs(d - reach) > 1e-9 * std::max(1.0, reach)) return false;
    }
    return reach > 1e-12;
}
// A sweep's faces fitted to a part in ten million of the path's length: the modeller's own 1e-4 leaves
// the faces on arcs parts in a million from the surface the law gives.
void closeFit(BRepOffsetAPI_MakePipeShell& shell, const TopoDS_Wire& spine) {
    GProp_GProps len;
    BRepGProp::LinearProperties(spine, len);
    double tol = 1e-7 * std::max(1.0, len.Mass());
    shell.SetTolerance(tol, tol, 1e-6);
}
// The loop swept along a path of lines and arcs (whose parameters go with arc length), scaled
// evenly from 1 at the start to endScale at the end. Over several edges the modeller spreads the
// law over the whole path by arc length.
bool scaledSweep(const TopoDS_Wire& spine, const TopoDS_Wire& loop, double endScale, TopoDS_Shape& out) {
    int edges = 0;
    TopoDS_Edge edge;
    for (TopExp_Explorer ex(spine, TopAbs_EDGE); ex.More(); ex.Next()) {
        edge = TopoDS::Edge(ex.Current());
        GeomAbs_CurveType type = BRepAdaptor_Curve(edge).GetType();
        if (type != GeomAbs_Line && type != GeomAbs_Circle) return false;
        ++edges;
    }
    if (edges == 0) return false;
    Handle(Law_Linear) law = new Law_Linear();
    if (edges == 1) {
        BRepAdaptor_Curve c(edge);
        double a = c.FirstParameter(), b = c.LastParameter();
        if (edge.Orientation() == TopAbs_REVERSED) law->Set(a, endScale, b, 1.0);
        else law->Set(a, 1.0, b, endScale);
    } else {
        law->Set(0, 1.0, 1, endScale);
    }
    BRepOffsetAPI_MakePipeShell shell(spine);
    closeFit(shell, spine);
    shell.SetLaw(loop, law, false, false);
    shell.Build();
    if (!shell.IsDone() || !shell.MakeSolid()) return false;
    out = shell.Shape();
    return true;
}

Acad::ErrorStatus extrudeAlongPath(const AcDbRegion* region, const AcDbCurve* path, double taper, ZkSolidShape*& out) {
    if (!region || !path || !std::isfinite(taper) || std::fabs(taper) >= M_PI / 2 - 1e-9) return Acad::eInvalidInput;
    return guarded([&] {
        RegionFace rf;
        Acad::ErrorStatus es = regionFace(region, rf);
        if (es != Acad::eOk) return es;
        std::vector<TopoDS_Edge> edges;
        TopoDS_Wire spine;
        if (!curveEdges(path, edges) || !wireOf(edges, spine)) return Acad::eInvalidInput;
        AcGePoint3d p0;
        if (path->getStartPoint(p0) != Acad::eOk) return Acad::eInvalidInput;
        gp_Pln plane(rf.centroid, rf.normal);
        if (plane.Distance(gpt(p0)) > 1e-6 * std::max(1.0, gpt(p0).Distance(rf.centroid))) {
            gp_Trsf t;
            t.SetTranslation(gpt(p0), rf.centroid);
            spine = TopoDS::Wire(BRepBuilderAPI_Transform(spine, t, true).Shape());
        }
        BRepOffsetAPI_MakePipe pipe(spine, rf.face);
        pipe.Build();
        if (!pipe.IsDone()) return Acad::eGeneralModelingFailure;
        TopoDS_Shape made = pipe.Shape();
        if (std::fabs(taper) > 1e-12) {
            // The loop narrows by the path's length times the taper's tangent, evenly along the way.
            GProp_GProps len;
            BRepGProp::LinearProperties(spine, len);
            double shrink = len.Mass() * std::tan(taper);
            // A loop that narrows by scaling about the path (a circle round it, or a polygon whose sides
            // all stand as far from it) is scaled by the arc length all along the path: exact everywhere.
            double reach = 0;
            TopoDS_Vertex s0, s1;
            TopExp::Vertices(spine, s0, s1);
            if (scalesAbout(outerWire(rf.face), BRep_Tool::Pnt(s0), reach) && reach - shrink > 1e-9 * reach) {
                TopoDS_Shape tapered;
                if (scaledSweep(spine, outerWire(rf.face), (reach - shrink) / reach, tapered) && validSolid(tapered))
                    return ZK_SOLID_MAKE(tapered);
            }
            // Otherwise the untapered sweep places the end loop, which is then offset in its plane.
            TopoDS_Shape last = pipe.LastShape();
            if (last.ShapeType() != TopAbs_FACE) return Acad::eGeneralModelingFailure;
            TopoDS_Wire endLoop;
            if (!offsetWire(TopoDS::Face(last), -len.Mass() * std::tan(taper), gp_Vec(), endLoop)) return Acad::eGeneralModelingFailure;
            TopoDS_Vertex v0, v1;
            TopExp::Vertices(spine, v0, v1);
            BRepOffsetAPI_MakePipeShell shell(spine);
            closeFit(shell, spine);
            shell.Add(outerWire(rf.face), v0);
            shell.Add(endLoop, v1);
            shell.Build();
            if (!shell.IsDone() || !shell.MakeSolid()) return Acad::eGeneralModelingFailure;
            made = shell.Shape();
        }
        if (!validSolid(made)) return Acad::eGeneralModelingFailure;
        return ZK_SOLID_MAKE(made);
    });
}

Acad::ErrorStatus revolve(const AcDbRegion* region, const AcGePoint3d& axisPoint, const AcGeVector3d& axisDir, double angle, ZkSolidShape*& out) {
    if (!region || axisDir.isZeroLength() || !std::isfinite(angle) || std::fabs(angle) <= 1e-12 || std::fabs(angle) > 2 * M_PI + 1e-9)
        return Acad::eInvalidInput;
    return guarded([&] {
        RegionFace rf;
        Acad::ErrorStatus es = regionFace(region, rf);
        if (es != Acad::eOk) return es;
        gp_Dir d = gdir(axisDir);
        gp_Pnt a = gpt(axisPoint);
        // the whole loop must lie on one side of the axis
        gp_Vec side = gp_Vec(d).Crossed(gp_Vec(rf.normal));
        if (side.Magnitude() < 1e-9) return Acad::eInvalidInput;   // axis across the region's plane
        double lo = 0, hi = 0;
        TopExp_Explorer ex(rf.face, TopAbs_EDGE);
        for (; ex.More(); ex.Next()) {
            BRepAdaptor_Curve c(TopoDS::Edge(ex.Current()));
            for (int i = 0; i <= 32; ++i) {
                double t = c.FirstParameter() + (c.LastParameter() - c.FirstParameter()) * i / 32;
                double k = gp_Vec(a, c.Value(t)).Dot(side);
                lo = std::min(lo, k);
                hi = std::max(hi, k);
            }
        }
        double tol = 1e-9 * std::max(1.0, hi - lo);
        if (lo < -tol && hi > tol) return Acad::eInvalidInput;
        double turn = std::min(std::fabs(angle), 2 * M_PI);
        gp_Ax1 ax(a, angle < 0 ? d.Reversed() : d);
        TopoDS_Shape made = std::fabs(turn - 2 * M_PI) < 1e-9 ? BRepPrimAPI_MakeRevol(rf.face, ax).Shape() : BRepPrimAPI_MakeRevol(rf.face, ax, turn).Shape();
        if (!validSolid(made)) return Acad::eGeneralModelingFailure;
        return ZK_SOLID_MAKE(made);
    });
}

Acad::ErrorStatus loft(const AcArray<AcDbEntity*>& sections, const AcArray<AcDbEntity*>& guides, const AcDbEntity* path,
                       const AcDbLoftOptions& options, bool solid, ZkSolidShape*& out) {
    return guarded([&] {
        TopoDS_Shape made;
        Acad::ErrorStatus es = loftShape(sections, guides, path, options, solid, made);
        if (es != Acad::eOk) return es;
        if (!solid) {
            out = new ZkSolidShape(made);
            return Acad::eOk;
        }
        return ZK_SOLID_MAKE(made);
    });
}
#undef ZK_SOLID_MAKE

// The result may be empty: a subtraction can take everything away.
Acad::ErrorStatus boolean(int op, const ZkSolidShape* first, const ZkSolidShape* second, ZkSolidShape*& out) {
    return guarded([&] {
        TopoDS_Shape r;
        const TopoDS_Shape& a = first->shape;
        const TopoDS_Shape& b = second->shape;
        bool ok = false;
        switch (op) {
        case AcDb::kBoolUnite: { BRepAlgoAPI_Fuse x(a, b); ok = x.IsDone() && !x.HasErrors(); if (ok) r = x.Shape(); break; }
        case AcDb::kBoolIntersect: { BRepAlgoAPI_Common x(a, b); ok = x.IsDone() && !x.HasErrors(); if (ok) r = x.Shape(); break; }
        case AcDb::kBoolSubtract: { BRepAlgoAPI_Cut x(a, b); ok = x.IsDone() && !x.HasErrors(); if (ok) r = x.Shape(); break; }
        default: return Acad::eInvalidInput;
        }
        if (!ok || r.IsNull()) return Acad::eGeneralModelingFailure;
        out = new ZkSolidShape(r);
        return Acad::eOk;
    });
}

Acad::ErrorStatus slice(const ZkSolidShape* sh, const AcGePlane& plane, bool negToo, ZkSolidShape*& posOut, ZkSolidShape*& negOut) {
    AcGeVector3d n = plane.normal();
    if (n.isZeroLength()) return Acad::eInvalidInput;
    return guarded([&] {
        AcGePoint3d o = plane.pointOnPlane();
        gp_Pln pl(gpt(o), gp_Dir(n.x, n.y, n.z));
        TopoDS_Face f = BRepBuilderAPI_MakeFace(pl).Face();
        auto half = [&](double side, TopoDS_Shape& out) {
            BRepPrimAPI_MakeHalfSpace hs(f, gpt(o + n.normal() * side));
            BRepAlgoAPI_Common c(sh->shape, hs.Solid());
            if (!c.IsDone() || c.HasErrors()) return false;
            out = c.Shape();
            return true;
        };
        TopoDS_Shape pos, neg;
        if (!half(1, pos)) return Acad::eGeneralModelingFailure;
        if (negToo && !half(-1, neg)) return Acad::eGeneralModelingFailure;
        posOut = new ZkSolidShape(pos);
        if (negToo) negOut = new ZkSolidShape(neg);
        return Acad::eOk;
    });
}

Acad::ErrorStatus thicken(const ZkSolidShape* sh, double t, bool bothSides, ZkSolidShape*& out) {
    return guarded([&] {
        TopoDS_Shape base = sh->shape;
        double grow = t;
        if (bothSides) {
            // the surface moved back by the thickness, then grown by twice it
            BRepOffsetAPI_MakeOffsetShape back;
            back.PerformBySimple(base, -std::fabs(t));
            if (!back.IsDone()) return Acad::eGeneralModelingFailure;
            base = back.Shape();
            grow = 2 * std::fabs(t);
        }
        BRepOffsetAPI_MakeThickSolid thick;
        thick.MakeThickSolidBySimple(base, grow);
        if (!thick.IsDone()) return Acad::eGeneralModelingFailure;
        TopoDS_Shape made = thick.Shape();
        if (!validSolid(made)) return Acad::eGeneralModelingFailure;
        out = new ZkSolidShape(made);
        return Acad::eOk;
    });
}

int countOf(const ZkSolidShape* sh, TopAbs_ShapeEnum kind) {
    if (!sh) return 0;
    TopTools_IndexedMapOfShape m;
    TopExp::MapShapes(sh->shape, kind, m);
    return m.Extent();
}

ZkSolidShape* fromBrep(const std::string& text) {
    TopoDS_Shape s;
    return readBrep(text, s) ? new ZkSolidShape(s) : nullptr;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) const ZkModeller* zkModellerTable() {
    static const ZkModeller table = [] {
        ZkModeller t;
        t.destroy = [](ZkSolidShape* sh) { delete sh; };
        t.usable = [](const ZkSolidShape* sh) { return sh && usable(sh->shape); };
        t.draw = drawShape;
        t.transform = transformShape;
        t.extents = extentsOf;
        t.explode = explodeEdges;
        t.brep = [](const ZkSolidShape* sh) { return brepText(sh->shape); };
        t.fromBrep = fromBrep;
        t.massProps = massProps;
        t.area = areaOf;
        t.countEdges = [](const ZkSolidShape* sh) { return countOf(sh, TopAbs_EDGE); };
        t.countFaces = [](const ZkSolidShape* sh) { return countOf(sh, TopAbs_FACE); };
        t.box = box;
        t.frustum = frustum;
        t.sphere = sphere;
        t.torus = torus;
        t.wedge = wedge;
        t.extrude = extrude;
        t.extrudeAlongPath = extrudeAlongPath;
        t.revolve = revolve;
        t.loft = loft;
        t.boolean = boolean;
        t.slice = slice;
        t.thicken = thicken;
        return t;
    }();
    return &table;
}
