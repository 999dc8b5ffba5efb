// The painter of recorded primitives (curves, filled polygons, texts, meshes
// by their edges), the one place that sees cairo. It serves two callers:
// model space as a picture seen from above (the entities are visited twice:
// once for the picture's extents, once to draw, so nothing of the picture is
// held in memory; SVG is written as it is drawn, PNG is painted with cairo),
// and the graphics system's devices, which paint their views' drawables
// projected through the view's camera into a window's DC.
#include <afxwin.h>
#include "acgsrender.h"
#include "gs_impl.h"
#include <cairo.h>
#include <png.h>
#include <setjmp.h>
#include <zlib.h>
#include <algorithm>
#include <strings.h>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <zktext.h>
#include <windows.h>
#include <zkwin.h>
#include <cmath>
#include <cwctype>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "arxHeaders.h"
#include "dbspfilt.h"

namespace zkgsrender {
struct Rgb {
    double r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
struct Shape {
    // Curve: an elliptical arc c + u cos t + v sin t for t from 0 to sweep
    // (2 pi and more: the whole ellipse), in the picture's plane.
    enum Kind { Path, Fill, Text, Curve } kind = Path;
    Rgb color;
    double width = 0;               // line width in millimetres; 0 the thinnest
    std::vector<AcGePoint2d> pts;   // Path, Fill; Text: its insertion point
    std::vector<AcGePoint2d> box;   // Text: the corners of its box
    bool closed = false;
    std::wstring text;
    std::wstring face;   // TrueType face ("" the default)
    double height = 0, widthFactor = 1, rotation = 0;
    AcGePoint2d centre;
    AcGeVector2d u, v;
    double sweep = 0;
    bool full() const { return sweep >= 2 * M_PI - 1e-9; }
    AcGePoint2d at(double t) const { return centre + u * std::cos(t) + v * std::sin(t); }
};

void hsv(double h, double s, double v, Rgb& c) {
    h = std::fmod(h, 360.0) / 60.0;
    int i = (int)h;
    double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r[6] = {v, q, p, p, t, v}, g[6] = {t, v, v, q, p, p}, b[6] = {p, p, t, v, v, q};
    c.r = r[i % 6], c.g = g[i % 6], c.b = b[i % 6];
}
// AutoCAD's colour index, on a white page (7 prints black).
Rgb aciColor(int aci) {
    static const Rgb base[10] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {0, 0, 0},
                                 {0.5, 0.5, 0.5}, {0.75, 0.75, 0.75}};
    Rgb c;
    if (aci >= 0 && aci < 10) return base[aci];
    if (aci >= 250 && aci <= 255) {
        double g = (51 + (aci - 250) * 40.8) / 255.0;
        c.r = c.g = c.b = g;
        return c;
    }
    if (aci < 10 || aci > 249) return c;
    static const double value[5] = {1.0, 0.65, 0.5, 0.3, 0.15};
    int k = aci % 10;
    hsv((aci / 10 - 1) * 15.0, k % 2 ? 0.5 : 1.0, value[k / 2], c);
    return c;
}

// Where shapes go: the extents, a cairo picture or an SVG file.
class Sink {
public:
    virtual ~Sink() {}
    virtual void shape(const Shape& s) = 0;
    // What follows is cut to this polygon (picture's plane), until clip(nullptr).
    virtual void clip(const std::vector<AcGePoint2d>*) {}
};

// An arc's points, enough for its size in picture units (scale: units per drawing unit).
void curvePoints(const Shape& s, double scale, std::vector<AcGePoint2d>& out) {
    const double r = (std::max)(s.u.length(), s.v.length()) * scale;
    int steps = (int)std::ceil(s.sweep / (2 * M_PI) * (std::min)(1024.0, (std::max)(16.0, r * 2)));
    steps = (std::max)(steps, 4);
    for (int k = 0; k <= steps; ++k) out.push_back(s.at(s.sweep * k / steps));
}

// A construction line met while the extents are not known yet.
struct Endless {
    AcGePoint2d base;
    AcGeVector2d dir;
    bool ray;
};

// Resolves the colours, lineweights and layers of what the entities draw.
class Collector {
public:
    Collector(Sink& sink, bool lineWeights) : m_sink(&sink), m_lineWeights(lineWeights) {}
    // Seen through a camera: world points go through the matrix (its x and y
    // are the picture's plane). Without one, the plan view.
    void setProjection(const AcGeMatrix3d& m, const AcGePoint3d& origin = AcGePoint3d::kOrigin) {
        m_project = true;
        m_matrix = m;
        m_origin = origin;
        AcGeVector3d unit(1, 0, 0);
        unit.transformBy(m);
        m_pixelsPerUnit = unit.length();
    }
    // What colour 7 prints as (black on a light page, white on a dark one).
    void setInk(const Rgb& ink) { m_ink = ink; }
    // Everything in the ink, as a black-and-white picture shows it.
    void setMonochrome(bool on) { m_mono = on; }
    void setSink(Sink& sink) { m_sink = &sink; }
    // Construction lines are clipped to this box once it is known; before,
    // their base points count as points.
    void setClip(double x0, double y0, double x1, double y1) {
        m_clip = true;
        m_box[0] = x0, m_box[1] = y0, m_box[2] = x1, m_box[3] = y1;
    }
    // Kinds kept as read that draw nothing here, with their counts.
    std::map<std::wstring, int> notDrawn;

    void entity(const AcDbEntity* e) {
        // Plain lines, the bulk of large drawings, without the recorder.
        if (const AcDbLine* line = AcDbLine::cast(e)) {
            if (line->thickness() == 0) {
                plainLine(line);
                return;
            }
        }
        // A reference cut by a clip boundary draws what lies inside it.
        if (const AcDbBlockReference* ref = AcDbBlockReference::cast(e)) {
            std::vector<AcGePoint2d> boundary;
            if (clipBoundary(ref, boundary)) {
                m_sink->clip(&boundary);
                draw(e);
                m_sink->clip(nullptr);
                return;
            }
        }
        draw(e);
    }
    void draw(const AcDbEntity* e) {
        // Ellipses without the recorder.
        if (const AcDbEllipse* el = AcDbEllipse::cast(e)) {
            ellipse(el);
            return;
        }
        m_rec.clear();
        bool drawn = m_rec.drawEntity(e) && !m_rec.primitives().empty();
        if (!drawn && !m_clip) {
            const ACHAR* kept = acdbKeptAsReadType(e);
            if (kept) ++notDrawn[std::wstring(kept) == L"ACAD_PROXY_ENTITY" ? L"PROXY" : *kept ? kept : L"unknown"];
        }
        if (!drawn) return;
        primitives(m_rec.primitives());
    }
    void primitives(const std::vector<AcGiPrimitive>& prims) {
        for (const AcGiPrimitive& p : prims) primitive(p);
    }

private:
    struct Layer {
        bool on = true;
        Rgb color;
        int lineWeight = AcDb::kLnWtByLwDefault;
    };
    Sink* m_sink;
    bool m_lineWeights;
    bool m_project = false;
    AcGeMatrix3d m_matrix;
    AcGePoint3d m_origin;         // taken off world points first: far from the origin a deep zoom keeps its digits
    double m_pixelsPerUnit = 0;   // through a camera: how large a drawing unit shows
    Rgb m_ink;
    bool m_mono = false;
    Rgb aci(int index) const { return index == 7 ? m_ink : aciColor(index); }
    bool m_clip = false;
    double m_box[4] = {0, 0, 0, 0};
    AcGiRecordingDraw m_rec;
    Shape m_shape;   // reused, so its vectors keep their room
    std::map<AcDbObjectId, Layer> m_layers;
    AcDbObjectId m_lastId;
    const Layer* m_last = nullptr;

    const Layer& layer(AcDbObjectId id) {
        if (m_last && id == m_lastId) return *m_last;
        auto it = m_layers.find(id);
        if (it == m_layers.end()) {
            Layer l;
            l.color = m_ink;
            AcDbLayerTableRecord* rec = nullptr;
            if (!id.isNull() && acdbOpenObject(rec, id, AcDb::kForRead) == Acad::eOk && rec) {
                l.on = !rec->isOff() && !rec->isFrozen();
                AcCmColor c = rec->color();
                l.color = c.isByColor() ? Rgb{c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0} : aci(std::abs((int)c.colorIndex()));
                l.lineWeight = rec->lineWeight();
                rec->close();
            }
            it = m_layers.emplace(id, l).first;
        }
        m_lastId = id;
        m_last = &it->second;
        return *m_last;
    }
    // The width a primitive's lineweight gives, in millimetres: ByLayer is
    // the layer's, ByBlock outside a block and Default are the default 0.25 mm.
    double width(int lw, const Layer& l) const {
        if (!m_lineWeights) return 0;
        if (lw == AcDb::kLnWtByLayer) lw = l.lineWeight;
        if (lw < 0 || lw > 211) lw = AcDb::kLnWt025;
        return lw / 100.0;
    }
    AcGePoint2d flat(const AcGePoint3d& p) const {
        if (!m_project) return AcGePoint2d(p.x, p.y);
        const AcGePoint3d q = m_matrix * AcGePoint3d(p.x - m_origin.x, p.y - m_origin.y, p.z - m_origin.z);
        return AcGePoint2d(q.x, q.y);
    }
    // A direction as the picture sees it.
    AcGeVector2d flatVector(const AcGeVector3d& v) const {
        if (!m_project) return AcGeVector2d(v.x, v.y);
        const double* w = m_matrix.entry[3];
        if (w[0] != 0 || w[1] != 0 || w[2] != 0 || w[3] != 1) return flat(m_origin + v) - flat(m_origin);
        const AcGeVector3d q = m_matrix * v;
        return AcGeVector2d(q.x, q.y);
    }
    static std::wstring lowerExt(const std::wstring& f) {
        size_t dot = f.find_last_of(L'.'), slash = f.find_last_of(L"/\\");
        if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return L"";
        std::wstring e = f.substr(dot);
        for (auto& c : e) c = (wchar_t)towlower(c);
        return e;
    }
    // An SHX font file as the host finds it on its support path ("" when missing).
    std::string findShx(const std::wstring& name) {
        if (name.empty()) return "";
        auto it = m_found.find(name);
        if (it != m_found.end()) return it->second;
        std::wstring n = lowerExt(name).empty() ? name + L".shx" : name;
        ACHAR buf[4096];
        std::string path;
        // Found as the text styles found it: beside the drawing, on the support path.
        if (acedFindFile(n.c_str(), buf, 4096) == RTNORM || acdbHostApplicationServices()->findFile(buf, 4096, n.c_str()) == Acad::eOk)
            path = ZkNativePath(std::wstring(buf));
        return m_found[name] = path;
    }
    std::map<std::wstring, std::string> m_found;
    // Whether an SHX font has a shape for every character beyond ASCII.
    static bool shxHasAll(const std::string& shx, const std::wstring& text) {
        const zktext::ShxFont* f = nullptr;
        std::vector<zktext::Stroke> strokes;
        zktext::Point adv;
        for (wchar_t c : text) {
            if (c < 0x80) continue;
            if (!f && !(f = zktext::GetShxFont(shx))) return true;
            strokes.clear();
            if (f->IsBigFont() || !f->ShapeStrokes((unsigned)c, strokes, adv)) return false;
        }
        return true;
    }
    void emit(const Shape& s) { m_sink->shape(s); }
    // SHX texts become their strokes; TrueType texts (and texts whose SHX font
    // is missing) are drawn with the face by the text engine.
    void text(const AcGiPrimitive& p, Shape& s) {
        if (p.text.empty()) return;
        std::wstring ext = lowerExt(p.font);
        // The baseline and the text's up in the world; their picture direction and scale.
        AcGeVector3d along = p.direction.isZeroLength() ? AcGeVector3d::kXAxis : p.direction.normal();
        AcGeVector3d normal = p.normal.isZeroLength() ? AcGeVector3d::kZAxis : p.normal.normal();
        AcGeVector3d up = normal.crossProduct(along);
        if (up.isZeroLength()) up = AcGeVector3d(-along.y, along.x, 0);
        double scale = 1;
        AcGeVector3d seen = along;
        if (m_project) {
            seen = m_matrix * along;
            scale = AcGeVector2d(seen.x, seen.y).length();
            if (!(scale > 1e-12)) return;   // edge on
        }
        double rot = std::atan2(seen.y, seen.x);
        double c = std::cos(rot), n = std::sin(rot);
        s.face.clear();
        if (ext != L".ttf" && ext != L".ttc" && ext != L".otf") {
            std::string shx = findShx(p.font);
            std::string big = findShx(p.bigFont);
            std::vector<zktext::Stroke> strokes;
            double adv = 0;
            if (!shx.empty() && big.empty() && !shxHasAll(shx, p.text)) {
                // No big font for what the font lacks: the CJK face draws the text.
                s.face = L"宋体";
            } else if (!shx.empty() && zktext::ShxTextStrokes(shx, big, zktext::ExpandControlCodes(p.text, true), p.height,
                                                       p.widthFactor, strokes, adv)) {
                for (const auto& st : strokes) {
                    s.pts.clear();
                    for (const auto& q : st) {
                        if (!m_project) {
                            s.pts.push_back(AcGePoint2d(p.position.x + q.x * c - q.y * n, p.position.y + q.x * n + q.y * c));
                            continue;
                        }
                        s.pts.push_back(flat(p.position + along * q.x + up * q.y));
                    }
                    if (!s.pts.empty()) emit(s);
                }
                return;
            }
        } else {
            size_t slash = p.font.find_last_of(L"/\\");
            s.face = p.font.substr(slash == std::wstring::npos ? 0 : slash + 1);
            s.face.resize(s.face.size() - ext.size());
        }
        s.kind = Shape::Text;
        s.text = zktext::ExpandControlCodes(p.text, false);
        s.pts.push_back(flat(p.position));
        s.height = p.height * scale;
        s.widthFactor = p.widthFactor > 0 ? p.widthFactor : 1;
        s.rotation = rot;
        // Its box, for fitting the picture.
        s.box.clear();
        if (!m_clip) {
            zktext::Extents e = zktext::MeasureTrueType(s.face, s.text, s.height, s.widthFactor);
            if (!e.empty)
                for (double x : {e.left, e.right})
                    for (double y : {e.bottom, e.top})
                        s.box.push_back(AcGePoint2d(s.pts[0].x + scale * (x * c - y * n), s.pts[0].y + scale * (x * n + y * c)));
        }
        emit(s);
    }
    // The unit axes of a circle or arc in its plane: u towards its start, v a quarter turn on.
    static void arcAxes(const AcGiPrimitive& p, AcGeVector3d& u, AcGeVector3d& v) {
        u = p.kind == AcGiPrimitive::kArc ? p.startVector : AcGeVector3d(1, 0, 0);
        AcGeVector3d n = p.normal.isZeroLength() ? AcGeVector3d::kZAxis : p.normal.normal();
        if (p.kind != AcGiPrimitive::kArc || u.isZeroLength()) u = std::fabs(n.z) > 0.9 ? AcGeVector3d(1, 0, 0) : AcGeVector3d(0, 0, 1);
        u = (u - n * u.dotProduct(n)).normal();
        v = n.crossProduct(u);
    }
    // Points of a circle or arc about its normal.
    void arcPoints(const AcGiPrimitive& p, double sweep, std::vector<AcGePoint2d>& out) const {
        AcGeVector3d u, v;
        arcAxes(p, u, v);
        int steps = (std::max)(8, (int)std::ceil(std::fabs(sweep) / (2 * M_PI) * 128));
        // On a device, chords of about two pixels are enough.
        if (m_pixelsPerUnit > 0) {
            const double chords = std::fabs(sweep) * p.radius * m_pixelsPerUnit / 2;
            steps = (std::min)(steps, (std::max)(8, (int)std::ceil((std::min)(chords, 1e6))));
        }
        for (int k = 0; k <= steps; ++k) {
            double t = sweep * k / steps;
            out.push_back(flat(p.center + (u * std::cos(t) + v * std::sin(t)) * p.radius));
        }
    }
    // A construction line: its base point while the extents are measured,
    // then its part inside them.
    void endless(const AcGiPrimitive& p, Shape& s) {
        if (p.points.length() < 2) return;
        const AcGePoint2d base = flat(p.points[0]), through = flat(p.points[1]);
        AcGeVector2d dir = through - base;
        if (dir.length() < 1e-15) return;
        dir.normalize();
        if (!m_clip) {
            s.pts = {base, AcGePoint2d(base.x + 1e-9, base.y)};
            emit(s);
            return;
        }
        double lo = p.kind == AcGiPrimitive::kRay ? 0 : -1e300, hi = 1e300;
        const double o[2] = {base.x, base.y}, d[2] = {dir.x, dir.y};
        for (int k = 0; k < 2; ++k) {
            if (std::fabs(d[k]) < 1e-15) {
                if (o[k] < m_box[k] || o[k] > m_box[k + 2]) return;
                continue;
            }
            double a = (m_box[k] - o[k]) / d[k], b = (m_box[k + 2] - o[k]) / d[k];
            lo = (std::max)(lo, (std::min)(a, b));
            hi = (std::min)(hi, (std::max)(a, b));
        }
        if (lo > hi) return;
        s.pts = {AcGePoint2d(o[0] + d[0] * lo, o[1] + d[1] * lo), AcGePoint2d(o[0] + d[0] * hi, o[1] + d[1] * hi)};
        emit(s);
    }
    // The shape's colour: a true colour, the layer's (ByLayer), or an index
    // (ByBlock outside a block prints as 7).
    Rgb colorOf(const AcCmEntityColor& tc, int index, const Layer& l) const {
        if (m_mono) return m_ink;
        if (tc.isByColor()) return Rgb{tc.red() / 255.0, tc.green() / 255.0, tc.blue() / 255.0};
        if (index == 256) return l.color;
        return aci(index == 0 ? 7 : index);
    }
    Shape& start(const Layer& l, const AcCmEntityColor& tc, int index, int lineWeight) {
        Shape& s = m_shape;
        s.kind = Shape::Path;
        s.sweep = 0;
        s.closed = false;
        s.pts.clear();
        s.box.clear();
        s.color = colorOf(tc, index, l);
        s.width = width(lineWeight, l);
        return s;
    }
    // The enabled clip boundary of a reference, in the picture's plane.
    bool clipBoundary(const AcDbBlockReference* ref, std::vector<AcGePoint2d>& out) const {
        AcDbFilter* f = nullptr;
        if (AcDbIndexFilterManager::getFilter(ref, AcDbSpatialFilter::desc(), AcDb::kForRead, f) != Acad::eOk || !f) return false;
        AcDbSpatialFilter* sf = AcDbSpatialFilter::cast(f);
        AcGePoint2dArray pts;
        AcGeVector3d normal;
        double elevation = 0, front = 0, back = 0;
        Adesk::Boolean enabled = Adesk::kFalse;
        if (sf) sf->getDefinition(pts, normal, elevation, front, back, enabled);
        AcGeMatrix3d toWorld;
        if (sf) sf->getClipSpaceToWCSMatrix(toWorld);
        f->close();
        if (!enabled) return false;
        if (pts.length() == 2)
            pts = AcGePoint2dArray{pts[0], AcGePoint2d(pts[1].x, pts[0].y), pts[1], AcGePoint2d(pts[0].x, pts[1].y)};
        if (pts.length() < 3) return false;
        toWorld = ref->blockTransform() * toWorld;
        for (const AcGePoint2d& p : pts) out.push_back(flat(toWorld * AcGePoint3d(p.x, p.y, 0)));
        return true;
    }
    // The arc through c + u cos t + v sin t, t from 0 to sweep, as the picture sees it.
    bool curve(Shape& s, const AcGePoint3d& c, const AcGeVector3d& u, const AcGeVector3d& v, double sweep) const {
        const AcGePoint2d pc = flat(c);
        AcGeVector2d pu = flatVector(u), pv = flatVector(v);
        if (sweep < 0) pv = -pv, sweep = -sweep;
        // Seen edge on, it is a line: the points draw it.
        const double area = std::fabs(pu.x * pv.y - pu.y * pv.x), size = (std::max)(pu.lengthSqrd(), pv.lengthSqrd());
        if (!(area > 1e-9 * size) || !std::isfinite(area)) return false;
        s.kind = Shape::Curve;
        s.centre = pc, s.u = pu, s.v = pv;
        s.sweep = (std::min)(sweep, 2 * M_PI);
        return true;
    }
    void ellipse(const AcDbEllipse* el) {
        const Layer& l = layer(el->layerId());
        if (!l.on) return;
        const AcCmColor c = el->color();
        Shape& s = start(l, c, c.colorIndex(), el->lineWeight());
        double t0 = 0, t1 = 0;
        el->getStartParam(t0);
        el->getEndParam(t1);
        double sweep = t1 - t0;
        if (sweep <= 0) sweep += 2 * M_PI;
        const AcGeVector3d M = el->majorAxis(), m = el->minorAxis();
        const AcGeVector3d u = M * std::cos(t0) + m * std::sin(t0), v = m * std::cos(t0) - M * std::sin(t0);
        if (!curve(s, el->center(), u, v, sweep)) {
            for (int k = 0; k <= 72; ++k) {
                const double t = sweep * k / 72;
                s.pts.push_back(flat(el->center() + u * std::cos(t) + v * std::sin(t)));
            }
        }
        emit(s);
    }
    void plainLine(const AcDbLine* line) {
        const Layer& l = layer(line->layerId());
        if (!l.on) return;
        const AcCmColor c = line->color();
        Shape& s = start(l, c, c.colorIndex(), line->lineWeight());
        s.pts.push_back(flat(line->startPoint()));
        s.pts.push_back(flat(line->endPoint()));
        emit(s);
    }
    void primitive(const AcGiPrimitive& p) {
        const Layer& l = layer(p.layerId);
        if (!l.on) return;
        Shape& s = start(l, p.trueColor, p.color, p.lineWeight);
        switch (p.kind) {
        case AcGiPrimitive::kCircle:
        case AcGiPrimitive::kArc: {
            if (p.kind == AcGiPrimitive::kCircle || p.arcType == kAcGiArcSimple) {
                AcGeVector3d u, v;
                arcAxes(p, u, v);
                if (curve(s, p.center, u * p.radius, v * p.radius, p.kind == AcGiPrimitive::kCircle ? 2 * M_PI : p.sweep)) break;
            }
            if (p.kind == AcGiPrimitive::kCircle) {
                arcPoints(p, 2 * M_PI, s.pts);
                s.closed = true;
                break;
            }
            arcPoints(p, p.sweep, s.pts);
            if (p.arcType == kAcGiArcSector) s.pts.push_back(flat(p.center));
            s.closed = p.arcType != kAcGiArcSimple;
            break;
        }
        case AcGiPrimitive::kPolyline:
            for (int i = 0; i < p.points.length(); ++i) s.pts.push_back(flat(p.points[i]));
            if (s.pts.size() == 1) s.pts.push_back(AcGePoint2d(s.pts[0].x + 1e-9, s.pts[0].y));   // a point
            break;
        case AcGiPrimitive::kPolygon:
            for (int i = 0; i < p.points.length(); ++i) s.pts.push_back(flat(p.points[i]));
            s.closed = true;
            if (p.fillType == kAcGiFillAlways) s.kind = Shape::Fill;
            break;
        case AcGiPrimitive::kText:
            text(p, s);
            return;
        case AcGiPrimitive::kMesh:
        case AcGiPrimitive::kShell: {
            // Edges of the faces.
            s.closed = true;
            auto face = [&](const int* idx, size_t n) {
                s.pts.clear();
                for (size_t k = 0; k < n; ++k)
                    if (idx[k] >= 0 && idx[k] < p.points.length()) s.pts.push_back(flat(p.points[idx[k]]));
                if (!s.pts.empty()) emit(s);
            };
            if (p.kind == AcGiPrimitive::kShell) {
                std::vector<int> f;
                for (size_t i = 0; i < p.faces.size();) {
                    int n = std::abs(p.faces[i++]);
                    f.clear();
                    for (int k = 0; k < n && i < p.faces.size(); ++k) f.push_back(p.faces[i++]);
                    face(f.data(), f.size());
                }
            } else {
                for (Adesk::UInt32 r = 0; r + 1 < p.rows; ++r)
                    for (Adesk::UInt32 c = 0; c + 1 < p.columns; ++c) {
                        int a = (int)(r * p.columns + c);
                        const int q[4] = {a, a + 1, a + 1 + (int)p.columns, a + (int)p.columns};
                        face(q, 4);
                    }
            }
            return;
        }
        case AcGiPrimitive::kXline:
        case AcGiPrimitive::kRay:
            endless(p, s);
            return;
        default:
            return;
        }
        emit(s);
    }
};

// The first visit: the box of everything drawn.
class Bounds : public Sink {
public:
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    void shape(const Shape& s) override {
        for (auto& p : s.pts) add(p.x, p.y);
        for (auto& p : s.box) add(p.x, p.y);
        if (s.kind != Shape::Curve) return;
        // Its ends, and where it turns in x and in y.
        add(s.at(0));
        add(s.at(s.sweep));
        for (double t : {std::atan2(s.v.x, s.u.x), std::atan2(s.v.y, s.u.y)})
            for (double k : {t, t + M_PI, t + 2 * M_PI})
                if (k >= 0 && k <= s.sweep) add(s.at(k));
    }
    // A clipped stretch counts within its boundary's box only.
    void clip(const std::vector<AcGePoint2d>* boundary) override {
        m_cut = boundary != nullptr;
        if (!m_cut) return;
        m_box[0] = m_box[1] = 1e300, m_box[2] = m_box[3] = -1e300;
        for (const AcGePoint2d& p : *boundary) {
            m_box[0] = (std::min)(m_box[0], p.x), m_box[1] = (std::min)(m_box[1], p.y);
            m_box[2] = (std::max)(m_box[2], p.x), m_box[3] = (std::max)(m_box[3], p.y);
        }
    }
    void finish() {
        if (x0 > x1) x0 = y0 = 0, x1 = y1 = 1;
        if (x1 - x0 < 1e-9) x0 -= 0.5, x1 += 0.5;
        if (y1 - y0 < 1e-9) y0 -= 0.5, y1 += 0.5;
    }

private:
    bool m_cut = false;
    double m_box[4] = {0, 0, 0, 0};
    void add(const AcGePoint2d& p) { add(p.x, p.y); }
    void add(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        if (m_cut) x = (std::max)(m_box[0], (std::min)(x, m_box[2])), y = (std::max)(m_box[1], (std::min)(y, m_box[3]));
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
    }
};

// Drawing units to picture units (y down).
struct Fit {
    double x0 = 0, y1 = 0, scale = 1, left = 0, top = 0;
    double pxPerMm = 96 / 25.4;
    double px(double x) const { return left + (x - x0) * scale; }
    double py(double y) const { return top + (y1 - y) * scale; }
    // A lineweight in picture units, never below one.
    double lineWidth(double mm) const { return (std::max)(1.0, mm * pxPerMm); }
};

// Paints with cairo. Strokes are gathered by colour and width, each style's
// into a path of its own, and stroked together a few dozen steps at a time:
// so one stroke serves many entities even where colours change from one
// entity to the next. A fill or
// a text strokes what was gathered first, so it keeps its place over and
// under the strokes around it (as the SVG does). A stroke paints the union of
// its path's lines: of the lines shorter than a pixel (in large drawings most
// lie over one another), one whose ends are within an eighth of a pixel of
// one already in its path adds next to nothing, and is left out.
class CairoPainter : public Sink {
public:
    // renew: a context in place of one cairo has put in error (null: none).
    CairoPainter(cairo_t* cr, const Fit& fit, const Rgb& page = Rgb{1, 1, 1}, bool paintPage = true,
                 std::function<cairo_t*()> renew = nullptr)
        : m_cr(cr), m_fit(fit), m_renew(std::move(renew)) {
        if (paintPage) {
            cairo_set_source_rgb(cr, page.r, page.g, page.b);
            cairo_paint(cr);
        }
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // What may show, with room for the widest pen; never beyond where
        // cairo's fixed-point coordinates reach.
        cairo_clip_extents(cr, &m_view.x0, &m_view.y0, &m_view.x1, &m_view.y1);
        const double margin = 16;
        m_view.x0 = (std::max)(m_view.x0, -kFar) - margin, m_view.y0 = (std::max)(m_view.y0, -kFar) - margin;
        m_view.x1 = (std::min)(m_view.x1, kFar) + margin, m_view.y1 = (std::min)(m_view.y1, kFar) + margin;
    }
    void shape(const Shape& s) override {
        if (!finite(s)) return;   // nowhere to draw
        if (s.kind == Shape::Text) {
            flush();
            style(s.color, m_width);
            zktext::DrawTrueType(m_cr, s.face, s.text, m_fit.px(s.pts[0].x), m_fit.py(s.pts[0].y), s.height * m_fit.scale,
                                 s.widthFactor, s.rotation);
            recover();
            return;
        }
        if (s.pts.empty() && s.kind != Shape::Curve) return;
        if (s.kind == Shape::Fill) {
            flush();
            style(s.color, m_fit.lineWidth(s.width));
            m_device.clear();
            for (const AcGePoint2d& p : s.pts) m_device.push_back(zktext::Point{m_fit.px(p.x), m_fit.py(p.y)});
            if (!near(m_device)) {
                zktext::CutPolygon(m_device, m_view, m_cut);
                m_device.swap(m_cut);
            }
            for (size_t i = 0; i < m_device.size(); ++i) (i ? cairo_line_to : cairo_move_to)(m_cr, m_device[i].x, m_device[i].y);
            cairo_close_path(m_cr);
            cairo_fill(m_cr);
            recover();
            return;
        }
        Batch& b = batch(s.color, m_fit.lineWidth(s.width));
        if (s.kind == Shape::Curve) {
            curve(b, s);
        } else if (!s.closed && s.pts.size() == 2 && covered(b, s.pts[0], s.pts[1])) {
            // (Counted all the same: the strokes fall where they would.)
            m_pending += 2;
        } else {
            m_device.clear();
            for (const AcGePoint2d& p : s.pts) m_device.push_back(zktext::Point{m_fit.px(p.x), m_fit.py(p.y)});
            if (s.closed) m_device.push_back(m_device.front());
            if (near(m_device)) {
                b.ops.push_back(Op{Op::Move, {m_device[0].x, m_device[0].y}});
                for (size_t i = 1; i + (s.closed ? 1 : 0) < m_device.size(); ++i) b.ops.push_back(Op{Op::Line, {m_device[i].x, m_device[i].y}});
                if (s.closed) b.ops.push_back(Op{Op::Close, {}});
            } else {
                cutLines(b, m_device);
            }
            m_pending += s.pts.size();
        }
        if (m_pending > kPending) flush();
    }
    // Strokes what was gathered, a style at a time.
    void flush() {
        for (size_t id : m_used) {
            Batch& b = m_batches[id];
            if (b.ops.empty()) continue;
            style(b.color, b.width);
            size_t held = 0;
            for (const Op& op : b.ops) {
                // A few dozen steps a stroke: cairo strokes a path of
                // thousands of lines several times slower than the same lines
                // a few dozen at a time.
                if (op.kind == Op::Move && held >= kStrokeSteps) {
                    cairo_stroke(m_cr);
                    recover();
                    held = 0;
                }
                ++held;
                switch (op.kind) {
                case Op::Move: cairo_move_to(m_cr, op.v[0], op.v[1]); break;
                case Op::Line: cairo_line_to(m_cr, op.v[0], op.v[1]); break;
                case Op::Close: cairo_close_path(m_cr); break;
                case Op::Arc: arc(op); break;
                }
            }
            cairo_stroke(m_cr);
            recover();
            b.ops.clear();
        }
        // The dots: boxes are filled far faster than curves are stroked.
        for (size_t id : m_used) {
            Batch& b = m_batches[id];
            if (b.dots.empty()) continue;
            style(b.color, b.width);
            for (const Dot& d : b.dots) cairo_rectangle(m_cr, d.x, d.y, d.w, d.h);
            cairo_fill(m_cr);
            recover();
            b.dots.clear();
        }
        m_used.clear();
        m_last = SIZE_MAX;
        m_pending = 0;
        m_short.clear();
    }
    void clip(const std::vector<AcGePoint2d>* boundary) override {
        flush();
        if (!boundary) {
            cairo_restore(m_cr);
            m_styled = false;   // the source and width are the saved ones again
            m_clipped = false;
            return;
        }
        m_boundary.clear();
        for (const AcGePoint2d& p : *boundary) m_boundary.push_back(zktext::Point{m_fit.px(p.x), m_fit.py(p.y)});
        if (!near(m_boundary)) {
            zktext::CutPolygon(m_boundary, m_view, m_cut);
            m_boundary.swap(m_cut);
        }
        m_clipped = true;
        applyClip();
    }

private:
    static const size_t kPending = 1 << 16;
    static const size_t kStrokeSteps = 64;
    // One step of a gathered path, in picture units. Arc: the unit circle's
    // matrix (xx, yx, xy, yy, x0, y0) and the sweep; closed when whole.
    struct Op {
        enum Kind { Move, Line, Close, Arc } kind;
        double v[7];
    };
    struct Dot {
        double x, y, w, h;
    };
    struct Batch {
        Rgb color;
        double width;
        std::vector<Op> ops;
        std::vector<Dot> dots;   // curves a pixel or two across, as the box the pen covers
    };
    std::vector<Batch> m_batches;
    std::vector<size_t> m_used;   // batches holding steps, in the order first met
    size_t m_last = SIZE_MAX;   // the batch of the last stroke, while it is in m_used
    Batch& batch(const Rgb& c, double w) {
        if (m_last < m_batches.size() && m_batches[m_last].color == c && m_batches[m_last].width == w) return m_batches[m_last];
        size_t id = 0;
        while (id < m_batches.size() && !(m_batches[id].color == c && m_batches[id].width == w)) ++id;
        if (id == m_batches.size()) m_batches.push_back(Batch{c, w, {}, {}});
        m_last = id;
        if (std::find(m_used.begin(), m_used.end(), id) == m_used.end()) m_used.push_back(id);
        return m_batches[id];
    }
    static constexpr double kFar = 1 << 22;   // pixels: beyond, cairo's coordinates wrap
    static constexpr double kLargeCurve = 1e6;   // pixels across: drawn from its points that may show
    zktext::ClipBox m_view;
    std::vector<zktext::Point> m_device, m_cut, m_boundary;
    bool m_clipped = false;
    std::function<cairo_t*()> m_renew;
    void applyClip() {
        cairo_save(m_cr);
        cairo_new_path(m_cr);
        for (size_t i = 0; i < m_boundary.size(); ++i) (i ? cairo_line_to : cairo_move_to)(m_cr, m_boundary[i].x, m_boundary[i].y);
        cairo_close_path(m_cr);
        cairo_clip(m_cr);
    }
    static bool finite(const Shape& s) {
        for (const AcGePoint2d& p : s.pts)
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        if (s.kind == Shape::Curve)
            return std::isfinite(s.centre.x) && std::isfinite(s.centre.y) && std::isfinite(s.u.x) && std::isfinite(s.u.y) &&
                   std::isfinite(s.v.x) && std::isfinite(s.v.y) && std::isfinite(s.sweep);
        return s.kind != Shape::Text || (std::isfinite(s.height) && std::isfinite(s.rotation));
    }
    // Whether every point lies where cairo takes it as it is.
    static bool near(const std::vector<zktext::Point>& pts) {
        for (const zktext::Point& p : pts)
            if (!(std::fabs(p.x) < kFar && std::fabs(p.y) < kFar)) return false;
        return true;
    }
    // Lines through device points, each cut to the view (a piece wholly
    // outside it is left out).
    void cutLines(Batch& b, const std::vector<zktext::Point>& pts) {
        bool open = false;
        for (size_t i = 1; i < pts.size(); ++i) {
            double x0 = pts[i - 1].x, y0 = pts[i - 1].y, x1 = pts[i].x, y1 = pts[i].y;
            double lo = 0, hi = 1;
            const double dx = x1 - x0, dy = y1 - y0;
            const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x0 - m_view.x0, m_view.x1 - x0, y0 - m_view.y0, m_view.y1 - y0};
            bool shows = true;
            for (int k = 0; k < 4 && shows; ++k) {
                if (p[k] == 0) {
                    shows = q[k] >= 0;
                    continue;
                }
                const double t = q[k] / p[k];
                if (p[k] < 0) lo = (std::max)(lo, t);
                else hi = (std::min)(hi, t);
                shows = lo <= hi;
            }
            if (!shows) {
                open = false;
                continue;
            }
            if (!open || lo > 0) b.ops.push_back(Op{Op::Move, {x0 + dx * lo, y0 + dy * lo}});
            b.ops.push_back(Op{Op::Line, {x0 + dx * hi, y0 + dy * hi}});
            open = hi >= 1;
        }
    }
    // After an operation cairo refused: the context is in error for good, so
    // a new one takes its place (the entity is left out, the ones after paint).
    void recover() {
        if (cairo_status(m_cr) == CAIRO_STATUS_SUCCESS || !m_renew) return;
        cairo_t* fresh = m_renew();
        if (!fresh) return;
        m_cr = fresh;
        cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
        m_styled = false;
        if (m_clipped) applyClip();
    }
    // An arc as cairo's own: the unit circle through the arc's axes. One a
    // pixel or two across is the box its pen covers, which pixels show alike.
    void curve(Batch& b, const Shape& s) {
        const double k = m_fit.scale;
        const double rx = std::hypot(s.u.x, s.v.x) * k, ry = std::hypot(s.u.y, s.v.y) * k;
        const double cx = m_fit.px(s.centre.x), cy = m_fit.py(s.centre.y);
        // Wholly outside the view: nothing to draw.
        if (cx + rx + b.width < m_view.x0 || cx - rx - b.width > m_view.x1 || cy + ry + b.width < m_view.y0 || cy - ry - b.width > m_view.y1)
            return;
        if (rx < 1 && ry < 1) {
            const double half = b.width / 2;
            b.dots.push_back(Dot{cx - rx - half, cy - ry - half, 2 * (rx + half), 2 * (ry + half)});
            m_pending += 2;
            return;
        }
        if (rx > kLargeCurve || ry > kLargeCurve || !(std::fabs(cx) < kFar && std::fabs(cy) < kFar)) {
            largeCurve(b, s);
            return;
        }
        b.ops.push_back(Op{Op::Arc, {s.u.x * k, -s.u.y * k, s.v.x * k, -s.v.y * k, m_fit.px(s.centre.x), m_fit.py(s.centre.y),
                                     s.full() ? 2 * M_PI : s.sweep}});
        m_pending += 16;
    }
    // A curve too large for cairo's coordinates: chords of its parts that
    // may show, each within a quarter pixel of the curve, then cut to the view.
    void largeCurve(Batch& b, const Shape& s) {
        const double k = m_fit.scale;
        const zktext::Point c{m_fit.px(s.centre.x), m_fit.py(s.centre.y)};
        const double ux = s.u.x * k, uy = -s.u.y * k, vx = s.v.x * k, vy = -s.v.y * k;
        const double reach = std::hypot(std::hypot(ux, uy), std::hypot(vx, vy));
        auto at = [&](double t) { return zktext::Point{c.x + ux * std::cos(t) + vx * std::sin(t), c.y + uy * std::cos(t) + vy * std::sin(t)}; };
        std::vector<zktext::Point> run;
        auto end = [&] {
            if (run.size() >= 2) cutLines(b, run);
            run.clear();
        };
        std::function<void(double, double, int)> piece = [&](double t0, double t1, int depth) {
            const zktext::Point a = at(t0), e = at(t1);
            const double sag = 2 * reach * std::pow(std::sin((t1 - t0) / 4), 2);   // how far the curve leaves its chord
            if ((std::max)(a.x, e.x) + sag < m_view.x0 || (std::min)(a.x, e.x) - sag > m_view.x1 ||
                (std::max)(a.y, e.y) + sag < m_view.y0 || (std::min)(a.y, e.y) - sag > m_view.y1) {
                end();
                return;
            }
            if (sag <= 0.25 || depth >= 64) {
                if (run.empty()) run.push_back(a);
                run.push_back(e);
                m_pending += 2;
                return;
            }
            piece(t0, (t0 + t1) / 2, depth + 1);
            piece((t0 + t1) / 2, t1, depth + 1);
        };
        const double sweep = s.full() ? 2 * M_PI : s.sweep;
        const int quarters = (std::max)(1, (int)std::ceil(sweep / (M_PI / 2)));
        for (int i = 0; i < quarters; ++i) piece(sweep * i / quarters, sweep * (i + 1) / quarters, 0);
        end();
    }
    void arc(const Op& op) {
        cairo_matrix_t keep, axes;
        cairo_get_matrix(m_cr, &keep);
        cairo_matrix_init(&axes, op.v[0], op.v[1], op.v[2], op.v[3], op.v[4], op.v[5]);
        cairo_transform(m_cr, &axes);
        cairo_new_sub_path(m_cr);
        cairo_arc(m_cr, 0, 0, 1, 0, op.v[6]);
        if (op.v[6] >= 2 * M_PI) cairo_close_path(m_cr);
        cairo_set_matrix(m_cr, &keep);
    }
    // A line's ends in eighths of a pixel, and the batch it is in.
    struct Ends {
        long long a, b, c, d;
        size_t batch;
        bool operator==(const Ends& o) const { return a == o.a && b == o.b && c == o.c && d == o.d && batch == o.batch; }
    };
    struct EndsHash {
        size_t operator()(const Ends& e) const {
            uint64_t h = (uint64_t)e.a * 0x9E3779B97F4A7C15ull;
            h = (h ^ (uint64_t)e.b) * 0x9E3779B97F4A7C15ull;
            h = (h ^ (uint64_t)e.c) * 0x9E3779B97F4A7C15ull;
            h = (h ^ (uint64_t)e.d) * 0x9E3779B97F4A7C15ull;
            return (size_t)((h ^ (uint64_t)e.batch) * 0x9E3779B97F4A7C15ull);
        }
    };
    // Whether the line is shorter than a pixel and one like it is in the
    // batch's path already; if not, it is noted as being in it.
    bool covered(const Batch& b, const AcGePoint2d& p, const AcGePoint2d& q) {
        const double x0 = m_fit.px(p.x), y0 = m_fit.py(p.y), x1 = m_fit.px(q.x), y1 = m_fit.py(q.y);
        if (!(std::fabs(x1 - x0) < 1 && std::fabs(y1 - y0) < 1 && std::fabs(x0) < 1e15 && std::fabs(y0) < 1e15)) return false;
        const Ends e{std::llround(x0 * 8), std::llround(y0 * 8), std::llround(x1 * 8), std::llround(y1 * 8), (size_t)(&b - m_batches.data())};
        return !m_short.insert(e).second;
    }
    std::unordered_set<Ends, EndsHash> m_short;
    void style(const Rgb& c, double w) {
        if (!m_styled || !(c == m_color)) cairo_set_source_rgb(m_cr, c.r, c.g, c.b);
        if (!m_styled || w != m_width) cairo_set_line_width(m_cr, w);
        m_styled = true;
        m_color = c;
        m_width = w;
    }
    cairo_t* m_cr;
    const Fit& m_fit;
    bool m_styled = false;
    Rgb m_color;
    double m_width = 1;
    size_t m_pending = 0;
};

// Writes SVG as the shapes come, through a buffer. Shapes of one style share
// a group naming the style's class (the classes, one per style, close the
// document). Over a stretch of about a megabyte shapes are gathered into
// layers, a group each, written in order at the stretch's end: a shape joins
// the last layer of its style unless it would move under something it
// overlaps that came before it, a fill or text over a stroke or anything over
// a fill or text (strokes of different styles pass one another, as in the
// PNG); otherwise it opens a layer of its own on top. Each glyph of the
// TrueType texts is an outline written once, at one size, where it is first
// met, and placed by each text that shows it, scaled and turned by the
// text's matrix (so the file grows with the texts, not with their sizes
// and turns). Circles, ellipses and their arcs are
// SVG's own; coordinates are picture units with two decimals at most.
class SvgWriter : public Sink {
public:
    SvgWriter(HANDLE file, const Fit& fit, int w, int h) : m_file(file), m_fit(fit) {
        m_buf.reserve(kChunk + 4096);
        put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
            "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"");
        num(w), put("pt\" height=\""), num(h), put("pt\" viewBox=\"0 0 "), num(w), put(" "), num(h);
        put("\" version=\"1.1\">\n<rect x=\"0\" y=\"0\" width=\""), num(w), put("\" height=\""), num(h);
        put("\" style=\"fill:rgb(100%,100%,100%);fill-opacity:1;stroke:none;\"/>\n");
        // Unbounded: an image surface would leave out glyphs beyond its edges.
        m_text = cairo_create(m_scratch = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr));
        m_outlines = cairo_create(m_scratch);
        cairo_font_options_t* unhinted = cairo_font_options_create();
        cairo_font_options_set_hint_style(unhinted, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(unhinted, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(m_outlines, unhinted);
        cairo_font_options_destroy(unhinted);
        // Cells of the picture for finding what a shape overlaps, at most 256 a
        // side; only those something lies in are kept.
        m_cell = (std::max)(1.0, (std::max)(w, h) / 256.0);
        m_cols = (int)std::ceil(w / m_cell) + 1, m_rows = (int)std::ceil(h / m_cell) + 1;
    }
    ~SvgWriter() override {
        cairo_destroy(m_outlines);
        cairo_destroy(m_text);
        cairo_surface_destroy(m_scratch);
    }
    void shape(const Shape& s) override {
        if (s.pts.empty() && s.kind != Shape::Curve) return;
        const bool filled = s.kind == Shape::Fill || s.kind == Shape::Text;
        const double w = filled ? 0 : m_fit.lineWidth(s.width);
        if (!(m_lastStyle < m_styles.size() && m_styles[m_lastStyle].filled == filled && m_styles[m_lastStyle].color == s.color &&
              m_styles[m_lastStyle].width == w))
            m_lastStyle = styleId(filled, s.color, w);
        Box b;
        if (s.kind == Shape::Text) {
            if (!layOut(s, b)) return;
        } else if (!filled && m_firstFill == SIZE_MAX) {
            // A stroke's box counts once the stretch has a fill or text.
        } else if (s.kind == Shape::Curve) {
            const double k = m_fit.scale, cx = m_fit.px(s.centre.x), cy = m_fit.py(s.centre.y);
            const double rx = std::hypot(s.u.x, s.v.x) * k, ry = std::hypot(s.u.y, s.v.y) * k;
            b = Box{cx - rx, cy - ry, cx + rx, cy + ry};
        } else {
            for (const AcGePoint2d& p : s.pts) b.add(m_fit.px(p.x), m_fit.py(p.y));
        }
        // The pen's reach.
        b.grow(w / 2);
        layer(m_lastStyle, filled, b);
        const size_t before = m_out->size();
        if (s.kind == Shape::Text) {
            uses();
        } else if (s.kind == Shape::Curve) {
            curve(s);
        } else {
            put("<path d=\"M");
            point(s.pts[0]);
            for (size_t i = 1; i < s.pts.size(); ++i) put(i == 1 ? "L" : " "), point(s.pts[i]);
            if (s.closed || filled) put("Z");
            put("\"/>\n");
        }
        if (m_out != &m_buf) m_held += m_out->size() - before;
        m_out = &m_buf;
        if (m_held > kChunk) flushLayers();
        if (m_buf.size() > kChunk) drain();
    }
    void clip(const std::vector<AcGePoint2d>* boundary) override {
        flushLayers();
        if (!boundary) {
            put("</g>\n");
            return;
        }
        const std::string id = "clip" + std::to_string(++m_clips);
        put("<clipPath id=\""), put(id.c_str()), put("\"><path d=\"");
        for (size_t i = 0; i < boundary->size(); ++i) put(i ? "L" : "M"), point((*boundary)[i]);
        put("Z\"/></clipPath>\n<g clip-path=\"url(#"), put(id.c_str()), put(")\">\n");
    }
    // Ends the document; false when a write failed.
    bool finish() {
        flushLayers();
        put("<style>\n");
        for (const Style& st : m_styles) {
            put(".s"), num(&st - m_styles.data()), put("{");
            if (st.filled) {
                put("fill-rule:nonzero;fill:"), colour(st.color), put(";fill-opacity:1;stroke:none;");
            } else {
                put("fill:none;stroke-width:"), num(st.width), put(";stroke-linecap:round;stroke-linejoin:round;stroke:"), colour(st.color);
                put(";stroke-opacity:1;");
            }
            put("}\n");
        }
        put("</style>\n</svg>\n");
        drain();
        return m_ok;
    }

private:
    struct Style {
        bool filled;
        Rgb color;
        double width;
        bool operator<(const Style& o) const {
            if (filled != o.filled) return filled < o.filled;
            if (color.r != o.color.r) return color.r < o.color.r;
            if (color.g != o.color.g) return color.g < o.color.g;
            if (color.b != o.color.b) return color.b < o.color.b;
            return width < o.width;
        }
    };
    std::vector<Style> m_styles;
    std::map<Style, size_t> m_styleIds;
    size_t m_lastStyle = SIZE_MAX;
    size_t styleId(bool filled, const Rgb& c, double w) {
        const Style st{filled, c, w};
        auto it = m_styleIds.find(st);
        if (it == m_styleIds.end()) {
            it = m_styleIds.emplace(st, m_styles.size()).first;
            m_styles.push_back(st);
        }
        return it->second;
    }
    // A box in picture units.
    struct Box {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        void add(double x, double y) {
            x0 = (std::min)(x0, x), y0 = (std::min)(y0, y), x1 = (std::max)(x1, x), y1 = (std::max)(y1, y);
        }
        void grow(double d) { x0 -= d, y0 -= d, x1 += d, y1 += d; }
        bool meets(const Box& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    };

    // --- the stretch's layers ---
    // Layer 0 goes straight out, its group open in m_buf; the others are held.
    struct Layer {
        size_t style;
        std::string out;
    };
    std::vector<Layer> m_layers;
    std::vector<size_t> m_lastLayer;   // by style: its last layer in the stretch, plus one (0: none)
    size_t m_held = 0;                 // bytes held in layers 1 on
    std::string* m_out = &m_buf;       // where put() writes
    // What lies in a cell: the boxes met there, and the highest layer (plus
    // one) of anything and of fills and texts among them.
    struct Placed {
        Box box;
        size_t layer;
        bool filled;
    };
    struct Cell {
        size_t anyTop = 0, fillTop = 0;
        std::vector<Placed> placed;
    };
    static const size_t kLook = 256;      // boxes looked at in a cell before assuming an overlap
    static const int kWideCells = 64;     // a box over more cells counts as everywhere
    // The stretch's cells that hold something, by row and column: as many as
    // what is noted covers, whatever the page's size.
    std::unordered_map<size_t, Cell> m_cells;
    double m_cell = 1;
    int m_cols = 0, m_rows = 0;
    size_t m_anyTop = 0, m_fillTop = 0;   // over the whole stretch, of what is noted
    size_t cellKey(int c, int r) const { return (size_t)r * m_cols + c; }
    const Cell* held(int c, int r) const {
        auto it = m_cells.find(cellKey(c, r));
        return it == m_cells.end() ? nullptr : &it->second;
    }
    // The cells a box covers; false when it covers more than kWideCells.
    bool cellsOf(const Box& b, int& c0, int& r0, int& c1, int& r1) const {
        if (!(b.x1 - b.x0 < m_cell * kWideCells && b.y1 - b.y0 < m_cell * kWideCells)) return false;
        auto at = [](double v, double size, int n) { return (int)(std::max)(0.0, (std::min)((double)(n - 1), std::floor(v / size))); };
        c0 = at(b.x0, m_cell, m_cols), c1 = at(b.x1, m_cell, m_cols), r0 = at(b.y0, m_cell, m_rows), r1 = at(b.y1, m_cell, m_rows);
        return (long)(c1 - c0 + 1) * (r1 - r0 + 1) <= kWideCells;
    }
    // Whether a shape in layer k would go under something it overlaps.
    bool under(const Box& b, size_t k, bool filled) {
        const size_t top = filled ? m_anyTop : m_fillTop;
        if (top <= k + 1) return false;
        int c0, r0, c1, r1;
        if (!cellsOf(b, c0, r0, c1, r1)) return true;
        if ((filled ? m_wideAnyTop : m_wideFillTop) > k + 1) return true;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                const Cell* x = held(c, r);
                if (!x || (filled ? x->anyTop : x->fillTop) <= k + 1) continue;
                if (x->placed.size() > kLook) return true;
                for (const Placed& p : x->placed)
                    if (p.layer > k && (filled || p.filled) && p.box.meets(b)) return true;
            }
        return false;
    }
    size_t m_wideAnyTop = 0, m_wideFillTop = 0;
    size_t m_firstFill = SIZE_MAX;   // the stretch's first layer of a fill or text
    void note(const Box& b, size_t k, bool filled) {
        // Only a fill or text looks for strokes, and only for those in
        // layers above its own style's, which come after the first fill.
        if (!filled && (m_firstFill == SIZE_MAX || k <= m_firstFill)) return;
        if (filled && m_firstFill == SIZE_MAX) m_firstFill = k;
        m_anyTop = (std::max)(m_anyTop, k + 1);
        if (filled) m_fillTop = (std::max)(m_fillTop, k + 1);
        int c0, r0, c1, r1;
        if (!cellsOf(b, c0, r0, c1, r1)) {
            m_wideAnyTop = (std::max)(m_wideAnyTop, k + 1);
            if (filled) m_wideFillTop = (std::max)(m_wideFillTop, k + 1);
            return;
        }
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                Cell& x = m_cells[cellKey(c, r)];
                x.placed.push_back(Placed{b, k, filled});
                x.anyTop = (std::max)(x.anyTop, k + 1);
                if (filled) x.fillTop = (std::max)(x.fillTop, k + 1);
            }
    }
    // Picks the shape's layer and points m_out at it.
    void layer(size_t style, bool filled, const Box& b) {
        if (style >= m_lastLayer.size()) m_lastLayer.resize(style + 1, 0);
        size_t k = m_lastLayer[style];
        if (k && !under(b, k - 1, filled)) {
            --k;
        } else {
            k = m_layers.size();
            m_layers.push_back(Layer{style, {}});
            m_lastLayer[style] = k + 1;
            if (k == 0) put("<g class=\"s"), whole(style), put("\">\n");
        }
        note(b, k, filled);
        m_out = k == 0 ? &m_buf : &m_layers[k].out;
    }
    // Writes the held layers, a group each, and starts a new stretch.
    void flushLayers() {
        if (m_layers.empty()) return;
        put("</g>\n");   // layer 0's
        for (size_t k = 1; k < m_layers.size(); ++k) {
            put("<g class=\"s"), whole(m_layers[k].style), put("\">\n");
            m_buf += m_layers[k].out;
            put("</g>\n");
            if (m_buf.size() > kChunk) drain();
        }
        for (const Layer& l : m_layers) m_lastLayer[l.style] = 0;
        m_layers.clear();
        m_held = 0;
        m_anyTop = m_fillTop = m_wideAnyTop = m_wideFillTop = 0;
        m_firstFill = SIZE_MAX;
        m_cells.clear();
    }

    // --- texts ---
    // A glyph's outline, of one face at kGlyphEm, unturned, unwidened and
    // unhinted: written once, and each text showing it places it scaled,
    // turned and widened by its own matrix, so texts of any size and turn
    // share it (a picture that scales has no use for outlines fitted to one
    // size's pixels).
    static constexpr double kGlyphEm = 1000;
    struct Glyph {
        size_t id = 0;   // 0: an empty outline
        Box box;         // its pen at (0, 0), at kGlyphEm
    };
    std::map<const void*, std::unordered_map<unsigned long, Glyph>> m_faces;
    std::unordered_map<unsigned long, Glyph>* m_face = nullptr;   // the last text's
    const void* m_lastFace = nullptr;
    size_t m_glyphIds = 0;
    zktext::GlyphRun m_run;
    struct Use {
        const Glyph* glyph;
        double x;   // its pen along the baseline, at kGlyphEm
    };
    std::vector<Use> m_uses;
    cairo_matrix_t m_place;   // the text's glyphs at kGlyphEm to the picture
    bool m_shut = false;   // layer 0's group closed for new outlines
    // The text's glyphs (each new outline written out), where they go and their box.
    bool layOut(const Shape& s, Box& b) {
        const double height = s.height * m_fit.scale;
        const double widthFactor = s.widthFactor > 0 && std::isfinite(s.widthFactor) ? s.widthFactor : 1;
        if (!zktext::TrueTypeGlyphRun(m_text, s.face, s.text, height, widthFactor, s.rotation, m_run)) return false;
        if (!(m_run.em > 0) || !std::isfinite(m_run.em)) return false;
        if (!m_face || m_lastFace != m_run.face) {
            m_face = &m_faces[m_run.face];
            m_lastFace = m_run.face;
        }
        // As the text engine places the text: its baseline start, turned,
        // widened, and the outlines' size to the text's.
        const double k = m_run.em / kGlyphEm;
        cairo_matrix_init_translate(&m_place, m_fit.px(s.pts[0].x), m_fit.py(s.pts[0].y));
        cairo_matrix_rotate(&m_place, -s.rotation);
        cairo_matrix_scale(&m_place, widthFactor * k, k);
        m_uses.clear();
        for (size_t i = 0; i < m_run.glyphs.size(); ++i) {
            const Glyph& g = glyph(m_run.face, m_run.glyphs[i]);
            if (!g.id) continue;
            const double x = m_run.x[i] / k;
            m_uses.push_back(Use{&g, x});
            for (double cx : {g.box.x0, g.box.x1})
                for (double cy : {g.box.y0, g.box.y1}) {
                    double px = x + cx, py = cy;
                    cairo_matrix_transform_point(&m_place, &px, &py);
                    b.add(px, py);
                }
        }
        if (m_shut) put("<g class=\"s"), whole(m_layers[0].style), put("\">\n"), m_shut = false;
        return !m_uses.empty();
    }
    const Glyph& glyph(const void* face, unsigned long index) {
        auto it = m_face->find(index);
        if (it != m_face->end()) return it->second;
        Glyph& g = (*m_face)[index];
        cairo_new_path(m_outlines);
        if (!zktext::TrueTypeGlyphPath(m_outlines, face, index, kGlyphEm, 1, 0)) return g;
        cairo_path_t* path = cairo_copy_path(m_outlines);
        cairo_new_path(m_outlines);
        if (path->status == CAIRO_STATUS_SUCCESS && path->num_data > 0) {
            g.id = ++m_glyphIds;
            // Written where layer 0's group is not open.
            if (!m_layers.empty() && !m_shut) put("</g>\n"), m_shut = true;
            put("<defs><path id=\"g"), whole(g.id), put("\" d=\"");
            for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
                const cairo_path_data_t* d = &path->data[i];
                auto xy = [&](int k) {
                    g.box.add(d[k].point.x, d[k].point.y);
                    num(d[k].point.x), put(","), num(d[k].point.y);
                };
                switch (d->header.type) {
                case CAIRO_PATH_MOVE_TO: put("M"), xy(1); break;
                case CAIRO_PATH_LINE_TO: put("L"), xy(1); break;
                case CAIRO_PATH_CURVE_TO: put("C"), xy(1), put(" "), xy(2), put(" "), xy(3); break;
                case CAIRO_PATH_CLOSE_PATH: put("Z"); break;
                }
            }
            put("\"/></defs>\n");
        }
        cairo_path_destroy(path);
        return g;
    }
    // The laid-out text: its matrix, and its glyphs each where its pen stands.
    void uses() {
        const bool one = m_uses.size() == 1;
        if (!one) put("<g"), matrix(), put(">");
        for (const Use& u : m_uses) {
            put("<use xlink:href=\"#g"), whole(u.glyph->id), put("\"");
            if (one) matrix();
            if (std::fabs(u.x) >= 0.005) put(" x=\""), num(u.x), put("\"");
            put("/>");
        }
        put(one ? "\n" : "</g>\n");
    }
    void matrix() {
        put(" transform=\"matrix("), ratio(m_place.xx), put(","), ratio(m_place.yx), put(","), ratio(m_place.xy), put(",");
        ratio(m_place.yy), put(","), num(m_place.x0), put(","), num(m_place.y0), put(")\"");
    }
    int m_clips = 0;
    // An arc as SVG's own: its axes' lengths and turn from the picture's
    // image of the unit circle, a circle or ellipse when whole, else arcs
    // of at most half a turn each.
    void curve(const Shape& s) {
        const double k = m_fit.scale;
        const double ux = s.u.x * k, uy = -s.u.y * k, vx = s.v.x * k, vy = -s.v.y * k;
        const double sxx = ux * ux + vx * vx, syy = uy * uy + vy * vy, sxy = ux * uy + vx * vy;
        const double mean = (sxx + syy) / 2, d = std::hypot((sxx - syy) / 2, sxy);
        const double a = std::sqrt(mean + d), b = std::sqrt((std::max)(0.0, mean - d));
        const double turn = 0.5 * std::atan2(2 * sxy, sxx - syy) * 180 / M_PI;
        if (!(b >= 0.05) || !std::isfinite(a)) {
            // Flatter than the numbers can say: its points.
            std::vector<AcGePoint2d> pts;
            curvePoints(s, k, pts);
            put("<path d=\"M");
            for (size_t i = 0; i < pts.size(); ++i) {
                if (i) put(i == 1 ? "L" : " ");
                point(pts[i]);
            }
            put("\"/>\n");
            return;
        }
        const double cx = m_fit.px(s.centre.x), cy = m_fit.py(s.centre.y);
        if (s.full()) {
            if (a - b < 1e-6 * a) {
                put("<circle cx=\""), num(cx), put("\" cy=\""), num(cy), put("\" r=\""), num(a), put("\"/>\n");
                return;
            }
            put("<ellipse cx=\""), num(cx), put("\" cy=\""), num(cy), put("\" rx=\""), num(a), put("\" ry=\""), num(b);
            put("\" transform=\"rotate("), num(turn), put(" "), num(cx), put(" "), num(cy), put(")\"/>\n");
            return;
        }
        const char* sweepFlag = ux * vy - uy * vx > 0 ? "1" : "0";
        const int parts = s.sweep > M_PI ? 2 : 1;
        put("<path d=\"M"), point(s.at(0));
        for (int i = 1; i <= parts; ++i) {
            put(" A"), num(a), put(" "), num(b), put(" "), num(turn), put(" 0 "), put(sweepFlag), put(" ");
            point(s.at(s.sweep * i / parts));
        }
        put("\"/>\n");
    }
    static const size_t kChunk = 1 << 20;
    void put(const char* s) { m_out->append(s); }
    void num(double v) {
        char b[64];
        if (!std::isfinite(v)) v = 0;
        v = (std::max)(-1e15, (std::min)(v, 1e15));   // what the buffer holds
        // The nearest hundredth in whole numbers, where the hundredths are
        // plain (away from a tie, which to_chars settles from v's exact value).
        const double h = v * 100, down = std::floor(h);
        if (std::fabs(h) < 1e9 && std::fabs(h - down - 0.5) > 1e-6) {
            long long n = (long long)(h - down > 0.5 ? down + 1 : down);
            char* e = b;
            if (n < 0) *e++ = '-', n = -n;
            e = std::to_chars(e, b + sizeof b, n / 100).ptr;
            if (const int cents = (int)(n % 100)) {
                *e++ = '.', *e++ = (char)('0' + cents / 10);
                if (cents % 10) *e++ = (char)('0' + cents % 10);
            }
            if (n == 0) e = b, *e++ = '0';
            m_out->append(b, e);
            return;
        }
        auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 2);
        char* e = r.ptr;
        if (std::memchr(b, '.', e - b)) {
            while (e[-1] == '0') --e;
            if (e[-1] == '.') --e;
        }
        if (e - b == 2 && b[0] == '-' && b[1] == '0') b[0] = '0', e = b + 1;
        m_out->append(b, e);
    }
    // A factor of a matrix, to six significant digits.
    void ratio(double v) {
        char b[32];
        if (!std::isfinite(v)) v = 0;
        if (std::fabs(v) < 1e-12) v = 0;
        m_out->append(b, std::to_chars(b, b + sizeof b, v, std::chars_format::general, 6).ptr);
    }
    void whole(size_t v) {
        char b[24];
        m_out->append(b, std::to_chars(b, b + sizeof b, v).ptr);
    }
    void point(const AcGePoint2d& p) {
        num(m_fit.px(p.x));
        put(",");
        num(m_fit.py(p.y));
    }
    void percent(double v) { num(std::round(v * 10000) / 100), put("%"); }
    void colour(const Rgb& c) {
        put("rgb("), percent(c.r), put(","), percent(c.g), put(","), percent(c.b), put(")");
    }
    void drain() {
        if (m_buf.empty()) return;
        DWORD done = 0;
        if (m_ok && !(WriteFile(m_file, m_buf.data(), (DWORD)m_buf.size(), &done, nullptr) && done == m_buf.size())) m_ok = false;
        m_buf.clear();
    }
    HANDLE m_file;
    const Fit& m_fit;
    std::string m_buf;
    bool m_ok = true;
    cairo_surface_t* m_scratch = nullptr;
    cairo_t* m_text = nullptr;
    cairo_t* m_outlines = nullptr;   // unhinted, for the shared outlines
};

// Hands shapes over to a sink on a thread of its own, in blocks, so the
// entities after them are read and resolved while they are painted. A few
// dozen blocks at most wait (so the picture is never held in memory), enough
// that reading goes on while a loaded machine has the painter wait its turn.
class Handover : public Sink {
public:
    explicit Handover(Sink& to) : m_to(to) {
        m_current = std::make_unique<Block>();
        m_thread = std::thread([this] { run(); });
    }
    ~Handover() override { finish(); }
    void shape(const Shape& s) override {
        Item& i = next();
        i.kind = Item::Draw;
        i.shape = s;
        done();
    }
    void clip(const std::vector<AcGePoint2d>* boundary) override {
        Item& i = next();
        i.kind = boundary ? Item::Cut : Item::Uncut;
        if (boundary) i.boundary = *boundary;
        done();
    }
    // Waits until the sink has had everything.
    void finish() {
        if (!m_thread.joinable()) return;
        hand();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    struct Item {
        enum Kind { Draw, Cut, Uncut } kind = Draw;
        Shape shape;
        std::vector<AcGePoint2d> boundary;
    };
    // Items are kept when a block goes back, so their vectors keep their room.
    struct Block {
        std::vector<Item> items;
        size_t used = 0;
    };
    static const size_t kBlock = 1024, kWaiting = 32;
    Sink& m_to;
    std::unique_ptr<Block> m_current;
    std::deque<std::unique_ptr<Block>> m_full;
    std::vector<std::unique_ptr<Block>> m_free;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ending = false;
    std::thread m_thread;
    Item& next() {
        Block& b = *m_current;
        if (b.used == b.items.size()) b.items.emplace_back();
        return b.items[b.used];
    }
    void done() {
        if (++m_current->used >= kBlock) hand();
    }
    void hand() {
        if (!m_current->used) return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [&] { return m_full.size() < kWaiting; });
        m_full.push_back(std::move(m_current));
        if (m_free.empty()) {
            m_current = std::make_unique<Block>();
        } else {
            m_current = std::move(m_free.back());
            m_free.pop_back();
        }
        lock.unlock();
        m_wake.notify_all();
    }
    void run() {
        for (;;) {
            std::unique_ptr<Block> b;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] { return !m_full.empty() || m_ending; });
                if (m_full.empty()) return;
                b = std::move(m_full.front());
                m_full.pop_front();
            }
            m_wake.notify_all();
            for (size_t k = 0; k < b->used; ++k) {
                const Item& i = b->items[k];
                if (i.kind == Item::Draw) m_to.shape(i.shape);
                else m_to.clip(i.kind == Item::Cut ? &i.boundary : nullptr);
            }
            b->used = 0;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_free.push_back(std::move(b));
        }
    }
};

// Visits model space's entities, giving the share done now and then.
template <class Visit>
bool eachEntity(AcDbDatabase* db, std::string& err, const std::function<void(double)>& progress, double from, double to,
                Visit visit) {
    AcDbBlockTable* bt = nullptr;
    if (db->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) {
        err = "the drawing has no block table";
        return false;
    }
    AcDbBlockTableRecord* ms = nullptr;
    Acad::ErrorStatus es = bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForRead);
    bt->close();
    if (es != Acad::eOk) {
        err = "the drawing has no model space";
        return false;
    }
    long total = 0, done = 0;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (progress && ms->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) ++total;
        delete it;
        it = nullptr;
    }
    if (ms->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbEntity* e = nullptr;
            if (progress && total > 0 && (++done & 4095) == 0) progress(from + (to - from) * done / total);
            if (it->getEntity(e, AcDb::kForRead) != Acad::eOk || !e) continue;
            visit(e);
            e->close();
        }
        delete it;
    }
    ms->close();
    return true;
}

// The view's drawables, as the device hands them over.
class Feeder : public zkgs::Feed {
public:
    explicit Feeder(Collector& col) : m_col(col) {}
    void entity(const AcDbEntity* e) override { m_col.entity(e); }
    void primitives(const std::vector<AcGiPrimitive>& prims) override { m_col.primitives(prims); }

private:
    Collector& m_col;
};
}  // namespace zkgsrender

using namespace zkgsrender;

bool zkgs::paint(HDC dc, const Frame& frame, const std::function<void(Feed&)>& draw) {
    if (!dc || frame.width <= 0 || frame.height <= 0) return false;
    // The DC's context set up for the frame; asked again should cairo put
    // it in error (the DC then makes a new one).
    auto begin = [&]() -> cairo_t* {
        ZkDcMapping mapping;
        cairo_t* cr = (cairo_t*)ZkDcCairoContext(dc, &mapping);
        if (!cr) return nullptr;
        cairo_save(cr);
        // The DC's logical units (a window DC: pixels) as device pixels.
        cairo_translate(cr, mapping.offsetX, mapping.offsetY);
        cairo_scale(cr, mapping.scaleX, mapping.scaleY);
        cairo_rectangle(cr, 0, 0, frame.width, frame.height);
        cairo_clip(cr);
        cairo_new_path(cr);
        // Wireframe as the host's display draws it: whole pixels, no smoothing.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        return cr;
    };
    cairo_t* cr = begin();
    if (!cr) return false;
    const Rgb page{frame.background.m_red / 255.0, frame.background.m_green / 255.0, frame.background.m_blue / 255.0};
    // Pixels with y up into the DC's rows.
    Fit fit;
    fit.x0 = 0, fit.y1 = frame.height, fit.scale = 1;
    CairoPainter painter(cr, fit, page, !frame.overlay, [&] { return cr = begin(); });
    Collector col(painter, frame.lineWeights);
    col.setProjection(frame.toDevice, frame.origin);
    const double light = 0.299 * page.r + 0.587 * page.g + 0.114 * page.b;
    col.setInk(light < 0.5 ? Rgb{1, 1, 1} : Rgb{0, 0, 0});
    col.setMonochrome(frame.monochrome);
    // Construction lines reach a little beyond the edges.
    col.setClip(-8, -8, frame.width + 8, frame.height + 8);
    Feeder feed(col);
    draw(feed);
    painter.flush();
    cairo_restore(cr);
    return true;
}
namespace {
// The picture as a PNG: 8-bit RGB rows, unfiltered, packed as runs. A
// drawing's picture is long runs of one colour: this takes a sixth of the
// time cairo's writer took (which tries every filter on every row) for a
// file about twice as large.
struct PngSink {
    HANDLE file;
    bool ok;
};
bool writePng(cairo_surface_t* surf, HANDLE file) {
    cairo_surface_flush(surf);
    const int w = cairo_image_surface_get_width(surf), h = cairo_image_surface_get_height(surf);
    const int stride = cairo_image_surface_get_stride(surf);
    unsigned char* data = cairo_image_surface_get_data(surf);
    if (!data || w <= 0 || h <= 0) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    PngSink sink{file, true};
    // Only plain data lives across the jump.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(
        png, &sink,
        [](png_structp p, png_bytep bytes, png_size_t n) {
            auto* s = static_cast<PngSink*>(png_get_io_ptr(p));
            DWORD done = 0;
            if (s->ok && !(WriteFile(s->file, bytes, (DWORD)n, &done, nullptr) && done == n)) s->ok = false;
        },
        nullptr);
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    // Cairo's RGB24 pixels are 32-bit words 0x00RRGGBB in the machine's order.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    png_set_bgr(png);
#else
    png_set_swap_alpha(png);
#endif
    for (int y = 0; y < h; ++y) png_write_row(png, data + (size_t)y * stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return sink.ok;
}
}  // namespace


bool acgsRenderModelSpace(AcDbDatabase* db, const std::string& path, std::string& err, const AcGsPictureOptions& options) {
    if (!db) {
        err = "no drawing";
        return false;
    }
    const std::function<void(double)>& progress = options.progress;
    Bounds bounds;
    Collector col(bounds, db->lineWeightDisplay());
    if (!eachEntity(db, err, progress, 0, 0.4, [&](AcDbEntity* e) { col.entity(e); })) return false;
    bounds.finish();
    const double x0 = bounds.x0, y0 = bounds.y0, x1 = bounds.x1, y1 = bounds.y1;
    if (!col.notDrawn.empty()) {
        std::string what;
        for (auto& k : col.notDrawn)
            what += (what.empty() ? "" : ", ") + std::to_string(k.second) + " " + ZkToUtf8(k.first) + (k.second == 1 ? " entity" : " entities");
        fprintf(stderr, "cadhost: not drawn: %s\n", what.c_str());
    }
    // By default the longer side gets 1024 units (pixels, or points in SVG),
    // plus a margin; a given size holds the drawing centred.
    const double margin = 16;
    Fit fit;
    fit.x0 = x0, fit.y1 = y1;
    fit.pxPerMm = (options.dpi > 0 && std::isfinite(options.dpi) ? options.dpi : 96) / 25.4;
    int w, h;
    if (options.width > 0 && options.height > 0) {
        w = options.width, h = options.height;
        double aw = (std::max)(1.0, w - 2 * margin), ah = (std::max)(1.0, h - 2 * margin);
        fit.scale = (std::min)(aw / (x1 - x0), ah / (y1 - y0));
        fit.left = (w - (x1 - x0) * fit.scale) / 2;
        fit.top = (h - (y1 - y0) * fit.scale) / 2;
    } else {
        fit.scale = 1024 / (std::max)(x1 - x0, y1 - y0);
        fit.left = fit.top = margin;
        w = (int)std::ceil((x1 - x0) * fit.scale + 2 * margin), h = (int)std::ceil((y1 - y0) * fit.scale + 2 * margin);
    }
    // Construction lines reach the picture's edges.
    col.setClip(x0 - (fit.left) / fit.scale, y0 - (h - fit.top - (y1 - y0) * fit.scale) / fit.scale,
                x1 + (w - fit.left - (x1 - x0) * fit.scale) / fit.scale, y1 + fit.top / fit.scale);
    bool svg = path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".svg") == 0;
    // Through the platform's atomic save, so a failure leaves the old file.
    cairo_status_t st = CAIRO_STATUS_SUCCESS;
    bool wrote = true;
    BOOL saved = ZkSaveNativeFile(path, [&](HANDLE file) {
        if (svg) {
            SvgWriter out(file, fit, w, h);
            col.setSink(out);
            if (!eachEntity(db, err, progress, 0.4, 1, [&](AcDbEntity* e) { col.entity(e); })) return false;
            wrote = out.finish();
            return wrote;
        }
        cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = nullptr;
        auto begin = [&] {
            if (cr) cairo_destroy(cr);
            cr = cairo_create(surf);
            // Curves flattened to within a third of a pixel: finer is not seen.
            cairo_set_tolerance(cr, 0.3);
            return cr;
        };
        begin();
        {
            CairoPainter painter(cr, fit, Rgb{1, 1, 1}, true, begin);
            // Painted on a thread of its own while the entities are read.
            Handover handover(painter);
            col.setSink(handover);
            eachEntity(db, err, progress, 0.4, 0.9, [&](AcDbEntity* e) { col.entity(e); });
            handover.finish();
            painter.flush();
        }
        st = cairo_status(cr);
        cairo_destroy(cr);
        if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(surf);
        if (st == CAIRO_STATUS_SUCCESS && !writePng(surf, file)) st = CAIRO_STATUS_WRITE_ERROR;
        cairo_surface_destroy(surf);
        return st == CAIRO_STATUS_SUCCESS;
    });
    if (progress) progress(1);
    if (!saved) {
        if (err.empty()) err = st != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(st) : "cannot write the file";
        return false;
    }
    return true;
}
