// Model space as a picture: curves sampled into polylines, texts, filled
// solids; block references, dimensions, multi-line texts and other composite
// entities through their exploded parts.
#include "render.h"
#include <cairo.h>
#include <cairo-svg.h>
#include <strings.h>
#include <cstdio>
#include <zkwin.h>
#include <cmath>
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
    bool closed = false;
    std::string text;   // UTF-8
    double height = 0, rotation = 0;
};

const int kMaxDepth = 16;   // nested block references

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

class Collector {
public:
    explicit Collector(AcDbDatabase* db) : m_db(db) {}
    std::vector<Shape> shapes;

    void entity(const AcDbEntity* e, const Rgb* byBlock, int depth) {
        if (!e || e->visibility() == AcDb::kInvisible || depth > kMaxDepth) return;
        bool layerOn = true;
        Rgb layerColor;
        layer(e->layerId(), layerOn, layerColor);
        if (!layerOn) return;
        AcCmColor cc = e->color();
        Rgb color;
        if (cc.isByLayer()) color = layerColor;
        else if (cc.isByBlock()) color = byBlock ? *byBlock : aciColor(7);
        else if (cc.isByColor()) color = Rgb{cc.red() / 255.0, cc.green() / 255.0, cc.blue() / 255.0};
        else color = aciColor(cc.colorIndex());

        if (const AcDbLine* l = AcDbLine::cast(e)) {
            path(color, {l->startPoint(), l->endPoint()}, false);
        } else if (const AcDbPolyline* pl = AcDbPolyline::cast(e)) {
            polyline(*pl, color);
        } else if (const AcDbText* t = AcDbText::cast(e)) {
            text(*t, color);
        } else if (const AcDbPoint* p = AcDbPoint::cast(e)) {
            AcGePoint3d q = p->position();
            path(color, {q, q + AcGeVector3d(1e-9, 0, 0)}, false);
        } else if (const AcDbSolid* s = AcDbSolid::cast(e)) {
            AcGePoint3d q[4];
            for (Adesk::UInt16 i = 0; i < 4; ++i) s->getPointAt(i, q[i]);
            Shape sh;
            sh.kind = Shape::Fill;
            sh.color = color;
            for (int i : {0, 1, 3, 2}) sh.pts.push_back(AcGePoint2d(q[i].x, q[i].y));
            shapes.push_back(sh);
        } else if (const AcDbCurve* c = AcDbCurve::cast(e); c && sampled(*c, color)) {
            // done
        } else {
            exploded(e, color, depth);
        }
    }

private:
    AcDbDatabase* m_db;

    void layer(AcDbObjectId id, bool& on, Rgb& color) {
        color = aciColor(7);
        AcDbLayerTableRecord* rec = nullptr;
        if (id.isNull() || acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk || !rec) return;
        on = !rec->isOff() && !rec->isFrozen();
        AcCmColor c = rec->color();
        color = c.isByColor() ? Rgb{c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0} : aciColor(std::abs((int)c.colorIndex()));
        rec->close();
    }
    void path(const Rgb& color, std::vector<AcGePoint3d> pts, bool closed) {
        Shape s;
        s.color = color;
        s.closed = closed;
        for (auto& p : pts) s.pts.push_back(AcGePoint2d(p.x, p.y));
        shapes.push_back(s);
    }
    void polyline(const AcDbPolyline& pl, const Rgb& color) {
        unsigned n = pl.numVerts();
        if (n == 0) return;
        Shape s;
        s.color = color;
        s.closed = pl.isClosed();
        unsigned segs = s.closed ? n : n - 1;
        AcGePoint3d p;
        pl.getPointAt(0u, p);
        s.pts.push_back(AcGePoint2d(p.x, p.y));
        for (unsigned i = 0; i < segs; ++i) {
            double bulge = 0;
            pl.getBulgeAt(i, bulge);
            int steps = std::fabs(bulge) < 1e-12 ? 1 : 24;
            for (int k = 1; k <= steps; ++k) {
                if (pl.getPointAtParam(i + (double)k / steps, p) == Acad::eOk) s.pts.push_back(AcGePoint2d(p.x, p.y));
            }
        }
        if (s.closed && s.pts.size() > 1) s.pts.pop_back();
        shapes.push_back(s);
    }
    bool sampled(const AcDbCurve& c, const Rgb& color) {
        // Composite curves (old-style polylines) draw through their parts.
        if (!AcDbCircle::cast(&c) && !AcDbArc::cast(&c) && !AcDbEllipse::cast(&c) && !AcDbSpline::cast(&c)) return false;
        double a = 0, b = 0;
        if (c.getStartParam(a) != Acad::eOk || c.getEndParam(b) != Acad::eOk || !(b > a)) return false;
        Shape s;
        s.color = color;
        const int steps = 128;
        for (int k = 0; k <= steps; ++k) {
            AcGePoint3d p;
            if (c.getPointAtParam(a + (b - a) * k / steps, p) == Acad::eOk) s.pts.push_back(AcGePoint2d(p.x, p.y));
        }
        shapes.push_back(s);
        return true;
    }
    void text(const AcDbText& t, const Rgb& color) {
        AcString s;
        t.textString(s);
        std::wstring w = s.kwszPtr();
        if (w.empty()) return;
        Shape sh;
        sh.kind = Shape::Text;
        sh.color = color;
        sh.pts.push_back(AcGePoint2d(t.position().x, t.position().y));
        sh.text = ZkToUtf8(w);
        sh.height = t.height();
        sh.rotation = t.rotation();
        shapes.push_back(sh);
    }
    void exploded(const AcDbEntity* e, const Rgb& color, int depth) {
        AcDbVoidPtrArray parts;
        if (e->explode(parts) != Acad::eOk) return;
        for (int i = 0; i < parts.length(); ++i) {
            AcDbEntity* part = (AcDbEntity*)parts[i];
            entity(part, &color, depth + 1);
            delete part;
        }
        // A block reference's attributes are entities of their own.
        if (const AcDbBlockReference* br = AcDbBlockReference::cast(e)) {
            AcDbObjectIterator* it = br->attributeIterator();
            for (; it && !it->done(); it->step()) {
                AcDbEntity* a = nullptr;
                if (acdbOpenObject(a, it->objectId(), AcDb::kForRead) == Acad::eOk && a) {
                    entity(a, &color, depth + 1);
                    a->close();
                }
            }
            delete it;
        }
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
        if (s.kind == Shape::Text && !s.pts.empty()) {
            // A rough box: the height and 0.7 of it per character, along the text.
            double len = s.height * 0.7 * (double)s.text.size();
            double c = std::cos(s.rotation), n = std::sin(s.rotation);
            add(s.pts[0].x + len * c - s.height * n, s.pts[0].y + len * n + s.height * c);
            add(s.pts[0].x + len * c, s.pts[0].y + len * n);
            add(s.pts[0].x - s.height * n, s.pts[0].y + s.height * c);
        }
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
            cairo_save(cr);
            cairo_translate(cr, px(s.pts[0].x), py(s.pts[0].y));
            cairo_rotate(cr, -s.rotation);
            cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_font_size(cr, (std::max)(s.height * scale * 1.35, 0.5));
            cairo_move_to(cr, 0, 0);
            cairo_show_text(cr, s.text.c_str());
            cairo_restore(cr);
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
    Collector col(db);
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
            col.entity(e, nullptr, 0);
            e->close();
        }
        delete it;
    }
    ms->close();

    double x0, y0, x1, y1;
    bounds(col.shapes, x0, y0, x1, y1);
    // The longer side gets 1024 units (pixels, or points in SVG), plus a margin.
    const double side = 1024, margin = 16;
    double scale = side / (std::max)(x1 - x0, y1 - y0);
    int w = (int)std::ceil((x1 - x0) * scale + 2 * margin), h = (int)std::ceil((y1 - y0) * scale + 2 * margin);
    bool svg = path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".svg") == 0;
    // Written beside the target and renamed, so a failure leaves the old file.
    std::string tmp = path + ".part";
    cairo_surface_t* surf = svg ? cairo_svg_surface_create(tmp.c_str(), w, h)
                                : cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surf);
    paint(cr, col.shapes, x0, y1, scale, margin);
    cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    if (st == CAIRO_STATUS_SUCCESS) {
        if (svg) cairo_surface_finish(surf);
        else st = cairo_surface_write_to_png(surf, tmp.c_str());
        if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(surf);
    }
    cairo_surface_destroy(surf);
    if (st != CAIRO_STATUS_SUCCESS || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        err = st != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(st) : "cannot write the file";
        return false;
    }
    return true;
}
