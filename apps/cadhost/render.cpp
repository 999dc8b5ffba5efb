// Model space as a picture: what each entity draws through the recording
// graphics interface (curves, filled polygons, texts, meshes), seen from above.
#include "render.h"
#include <cairo.h>
#include <cairo-svg.h>
#include <strings.h>
#include <cstdio>
#include <zktext.h>
#include <windows.h>
#include <zkwin.h>
#include <cmath>
#include <cwctype>
#include <map>
#include <vector>
#include "arxHeaders.h"

namespace {
struct Rgb {
    double r = 0, g = 0, b = 0;
};
struct Shape {
    enum Kind { Path, Fill, Text } kind = Path;
    Rgb color;
    std::vector<AcGePoint2d> pts;   // Path, Fill; Text: its insertion point
    std::vector<AcGePoint2d> box;   // Text: the corners of its box
    bool closed = false;
    std::wstring text;
    std::wstring face;   // TrueType face ("" the default)
    double height = 0, widthFactor = 1, rotation = 0;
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

// Resolves the colours and layers of what the entities draw.
class Collector {
public:
    std::vector<Shape> shapes;

    // Construction lines, drawn once the picture's extents are known.
    struct Endless {
        Shape shape;
        AcGePoint2d base;
        AcGeVector2d dir;
        bool ray;
    };
    std::vector<Endless> endless;
    // Kinds kept as read that draw nothing here, with their counts.
    std::map<std::wstring, int> notDrawn;

    void entity(const AcDbEntity* e) {
        AcGiRecordingDraw rec;
        bool drawn = rec.drawEntity(e) && !rec.primitives().empty();
        const ACHAR* kept = acdbKeptAsReadType(e);
        if (!drawn && kept) ++notDrawn[std::wstring(kept) == L"ACAD_PROXY_ENTITY" ? L"PROXY" : *kept ? kept : L"unknown"];
        if (!drawn) return;
        for (const AcGiPrimitive& p : rec.primitives()) primitive(p);
    }
    // Clips each construction line to the box and adds it as a path.
    void clipEndless(double x0, double y0, double x1, double y1) {
        for (auto& l : endless) {
            double lo = -1e300, hi = 1e300;
            if (l.ray) lo = 0;
            const double o[2] = {l.base.x, l.base.y}, d[2] = {l.dir.x, l.dir.y}, mn[2] = {x0, y0}, mx[2] = {x1, y1};
            bool empty = false;
            for (int k = 0; k < 2 && !empty; ++k) {
                if (std::fabs(d[k]) < 1e-15) {
                    empty = o[k] < mn[k] || o[k] > mx[k];
                    continue;
                }
                double a = (mn[k] - o[k]) / d[k], b = (mx[k] - o[k]) / d[k];
                lo = (std::max)(lo, (std::min)(a, b));
                hi = (std::min)(hi, (std::max)(a, b));
            }
            if (empty || lo > hi) continue;
            Shape s = l.shape;
            s.pts = {AcGePoint2d(o[0] + d[0] * lo, o[1] + d[1] * lo), AcGePoint2d(o[0] + d[0] * hi, o[1] + d[1] * hi)};
            shapes.push_back(s);
        }
    }

private:
    struct Layer {
        bool on = true;
        Rgb color;
    };
    std::map<AcDbObjectId, Layer> m_layers;

    const Layer& layer(AcDbObjectId id) {
        auto it = m_layers.find(id);
        if (it != m_layers.end()) return it->second;
        Layer l;
        l.color = aciColor(7);
        AcDbLayerTableRecord* rec = nullptr;
        if (!id.isNull() && acdbOpenObject(rec, id, AcDb::kForRead) == Acad::eOk && rec) {
            l.on = !rec->isOff() && !rec->isFrozen();
            AcCmColor c = rec->color();
            l.color = c.isByColor() ? Rgb{c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0} : aciColor(std::abs((int)c.colorIndex()));
            rec->close();
        }
        return m_layers[id] = l;
    }
    static AcGePoint2d flat(const AcGePoint3d& p) { return AcGePoint2d(p.x, p.y); }
    static std::wstring lowerExt(const std::wstring& f) {
        size_t dot = f.find_last_of(L'.'), slash = f.find_last_of(L"/\\");
        if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return L"";
        std::wstring e = f.substr(dot);
        for (auto& c : e) c = (wchar_t)towlower(c);
        return e;
    }
    // An SHX font file as the host finds it on its support path ("" when missing).
    static std::string findShx(const std::wstring& name) {
        if (name.empty()) return "";
        std::wstring n = lowerExt(name).empty() ? name + L".shx" : name;
        ACHAR buf[4096];
        if (acdbHostApplicationServices()->findFile(buf, 4096, n.c_str()) != Acad::eOk) return "";
        return ZkNativePath(std::wstring(buf));
    }
    // SHX texts become their strokes; TrueType texts (and texts whose SHX font
    // is missing) are drawn with the face by the text engine.
    void text(const AcGiPrimitive& p, Shape s) {
        if (p.text.empty()) return;
        std::wstring ext = lowerExt(p.font);
        double rot = std::atan2(p.direction.y, p.direction.x);
        double c = std::cos(rot), n = std::sin(rot);
        if (ext != L".ttf" && ext != L".ttc" && ext != L".otf") {
            std::string shx = findShx(p.font);
            std::vector<zktext::Stroke> strokes;
            double adv = 0;
            if (!shx.empty() && zktext::ShxTextStrokes(shx, findShx(p.bigFont), zktext::ExpandControlCodes(p.text, true), p.height,
                                                       p.widthFactor, strokes, adv)) {
                for (const auto& st : strokes) {
                    Shape e = s;
                    for (const auto& q : st)
                        e.pts.push_back(AcGePoint2d(p.position.x + q.x * c - q.y * n, p.position.y + q.x * n + q.y * c));
                    if (!e.pts.empty()) shapes.push_back(e);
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
        s.height = p.height;
        s.widthFactor = p.widthFactor > 0 ? p.widthFactor : 1;
        s.rotation = rot;
        // Its box, for fitting the picture.
        zktext::Extents e = zktext::MeasureTrueType(s.face, s.text, s.height, s.widthFactor);
        if (!e.empty)
            for (double x : {e.left, e.right})
                for (double y : {e.bottom, e.top})
                    s.box.push_back(AcGePoint2d(p.position.x + x * c - y * n, p.position.y + x * n + y * c));
        shapes.push_back(s);
    }
    // Points of a circle or arc about its normal.
    static void arcPoints(const AcGiPrimitive& p, double sweep, std::vector<AcGePoint2d>& out) {
        AcGeVector3d u = p.kind == AcGiPrimitive::kArc ? p.startVector : AcGeVector3d(1, 0, 0);
        AcGeVector3d n = p.normal.isZeroLength() ? AcGeVector3d::kZAxis : p.normal.normal();
        if (p.kind != AcGiPrimitive::kArc || u.isZeroLength()) u = std::fabs(n.z) > 0.9 ? AcGeVector3d(1, 0, 0) : AcGeVector3d(0, 0, 1);
        u = (u - n * u.dotProduct(n)).normal();
        AcGeVector3d v = n.crossProduct(u);
        int steps = (std::max)(8, (int)std::ceil(std::fabs(sweep) / (2 * M_PI) * 128));
        for (int k = 0; k <= steps; ++k) {
            double t = sweep * k / steps;
            out.push_back(flat(p.center + (u * std::cos(t) + v * std::sin(t)) * p.radius));
        }
    }
    void primitive(const AcGiPrimitive& p) {
        const Layer& l = layer(p.layerId);
        if (!l.on) return;
        Shape s;
        if (p.trueColor.isByColor()) s.color = Rgb{p.trueColor.red() / 255.0, p.trueColor.green() / 255.0, p.trueColor.blue() / 255.0};
        else if (p.color == 256) s.color = l.color;
        else s.color = aciColor(p.color == 0 ? 7 : p.color);
        switch (p.kind) {
        case AcGiPrimitive::kCircle:
            arcPoints(p, 2 * M_PI, s.pts);
            s.closed = true;
            break;
        case AcGiPrimitive::kArc:
            arcPoints(p, p.sweep, s.pts);
            if (p.arcType == kAcGiArcSector) s.pts.push_back(flat(p.center));
            s.closed = p.arcType != kAcGiArcSimple;
            break;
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
            std::vector<std::vector<int>> faces;
            if (p.kind == AcGiPrimitive::kShell) {
                for (size_t i = 0; i < p.faces.size();) {
                    int n = std::abs(p.faces[i++]);
                    std::vector<int> f;
                    for (int k = 0; k < n && i < p.faces.size(); ++k) f.push_back(p.faces[i++]);
                    faces.push_back(f);
                }
            } else {
                for (Adesk::UInt32 r = 0; r + 1 < p.rows; ++r)
                    for (Adesk::UInt32 c = 0; c + 1 < p.columns; ++c) {
                        int a = (int)(r * p.columns + c);
                        faces.push_back({a, a + 1, a + 1 + (int)p.columns, a + (int)p.columns});
                    }
            }
            for (auto& f : faces) {
                Shape e = s;
                e.closed = true;
                for (int i : f)
                    if (i >= 0 && i < p.points.length()) e.pts.push_back(flat(p.points[i]));
                if (!e.pts.empty()) shapes.push_back(e);
            }
            return;
        }
        case AcGiPrimitive::kXline:
        case AcGiPrimitive::kRay: {
            // Their base points count for the extents; the lines are clipped to them later.
            if (p.points.length() < 2) return;
            AcGeVector2d dir(p.points[1].x - p.points[0].x, p.points[1].y - p.points[0].y);
            if (dir.length() < 1e-15) return;
            endless.push_back({s, flat(p.points[0]), dir.normal(), p.kind == AcGiPrimitive::kRay});
            Shape base = s;
            base.pts = {flat(p.points[0]), AcGePoint2d(p.points[0].x + 1e-9, p.points[0].y)};
            shapes.push_back(base);
            return;
        }
        default:
            return;
        }
        shapes.push_back(s);
    }
};

void bounds(const std::vector<Shape>& shapes, double& x0, double& y0, double& x1, double& y1) {
    x0 = y0 = 1e300;
    x1 = y1 = -1e300;
    auto add = [&](double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        x0 = (std::min)(x0, x), y0 = (std::min)(y0, y), x1 = (std::max)(x1, x), y1 = (std::max)(y1, y);
    };
    for (auto& s : shapes) {
        for (auto& p : s.pts) add(p.x, p.y);
        for (auto& p : s.box) add(p.x, p.y);
    }
    if (x0 > x1) x0 = y0 = 0, x1 = y1 = 1;
    if (x1 - x0 < 1e-9) x0 -= 0.5, x1 += 0.5;
    if (y1 - y0 < 1e-9) y0 -= 0.5, y1 += 0.5;
}

void paint(cairo_t* cr, const std::vector<Shape>& shapes, double x0, double y1, double scale, double margin) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    auto px = [&](double x) { return margin + (x - x0) * scale; };
    auto py = [&](double y) { return margin + (y1 - y) * scale; };
    for (auto& s : shapes) {
        cairo_set_source_rgb(cr, s.color.r, s.color.g, s.color.b);
        if (s.kind == Shape::Text) {
            zktext::DrawTrueType(cr, s.face, s.text, px(s.pts[0].x), py(s.pts[0].y), s.height * scale, s.widthFactor, s.rotation);
            continue;
        }
        if (s.pts.empty()) continue;
        cairo_move_to(cr, px(s.pts[0].x), py(s.pts[0].y));
        for (size_t i = 1; i < s.pts.size(); ++i) cairo_line_to(cr, px(s.pts[i].x), py(s.pts[i].y));
        if (s.kind == Shape::Fill) {
            cairo_close_path(cr);
            cairo_fill(cr);
            continue;
        }
        if (s.closed) cairo_close_path(cr);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
    }
}
}  // namespace

bool cadhostRenderModelSpace(AcDbDatabase* db, const std::string& path, std::string& err) {
    if (!db) {
        err = "no drawing";
        return false;
    }
    Collector col;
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
    AcDbBlockTableRecordIterator* it = nullptr;
    if (ms->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbEntity* e = nullptr;
            if (it->getEntity(e, AcDb::kForRead) != Acad::eOk || !e) continue;
            col.entity(e);
            e->close();
        }
        delete it;
    }
    ms->close();

    double x0, y0, x1, y1;
    bounds(col.shapes, x0, y0, x1, y1);
    col.clipEndless(x0, y0, x1, y1);
    if (!col.notDrawn.empty()) {
        std::string what;
        for (auto& k : col.notDrawn)
            what += (what.empty() ? "" : ", ") + std::to_string(k.second) + " " + ZkToUtf8(k.first) + (k.second == 1 ? " entity" : " entities");
        fprintf(stderr, "cadhost: not drawn: %s\n", what.c_str());
    }
    // The longer side gets 1024 units (pixels, or points in SVG), plus a margin.
    const double side = 1024, margin = 16;
    double scale = side / (std::max)(x1 - x0, y1 - y0);
    int w = (int)std::ceil((x1 - x0) * scale + 2 * margin), h = (int)std::ceil((y1 - y0) * scale + 2 * margin);
    bool svg = path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".svg") == 0;
    // Through the platform's atomic save, so a failure leaves the old file.
    cairo_status_t st = CAIRO_STATUS_SUCCESS;
    auto toFile = [](void* file, const unsigned char* data, unsigned int n) -> cairo_status_t {
        DWORD done = 0;
        return WriteFile(file, data, n, &done, nullptr) && done == n ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    };
    BOOL saved = ZkSaveNativeFile(path, [&](HANDLE file) {
        cairo_surface_t* surf = svg ? cairo_svg_surface_create_for_stream(toFile, file, w, h)
                                    : cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = cairo_create(surf);
        paint(cr, col.shapes, x0, y1, scale, margin);
        st = cairo_status(cr);
        cairo_destroy(cr);
        if (st == CAIRO_STATUS_SUCCESS) {
            if (svg) cairo_surface_finish(surf);
            else st = cairo_surface_write_to_png_stream(surf, toFile, file);
            if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(surf);
        }
        cairo_surface_destroy(surf);
        return st == CAIRO_STATUS_SUCCESS;
    });
    if (!saved) {
        err = st != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(st) : "cannot write the file";
        return false;
    }
    return true;
}
