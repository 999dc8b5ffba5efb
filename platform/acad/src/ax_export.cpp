// Export of entities as a metafile: drawn through the recording draw into
// Glimmerdock's images and written with its one WMF writer. A window of the
// drawing as a picture on a DC, painted as the drawing view paints.
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <JPicture.h>
#include "acgsrender.h"
#include "gs_impl.h"
#include "acedads.h"
#include "acgi.h"
#include "ax_host.h"
#include "dbents.h"
#include "edvars.h"
#include <zkwin.h>

namespace {
JPoint3d jp(const AcGePoint3d& p) { return JPoint3d(p.x, p.y, p.z); }

// Colour index of a primitive: by layer and by block draw in the foreground colour.
int colourOf(const AcGiPrimitive& p) { return p.color >= 1 && p.color <= 255 ? p.color : 7; }

void addPolyline(JImageArray& out, const AcGePoint3dArray& pts, bool closed, int colour) {
    if (pts.length() < 2) return;
    JPoint3dArray a;
    for (int i = 0; i < pts.length(); ++i) a.Add(jp(pts[i]));
    if (a.GetSize() == 2 && !closed) {
        JLine* l = new JLine(a[0], a[1]);
        l->m_nColor = colour;
        out.Add(l);
        return;
    }
    JPolyLine* pl = new JPolyLine(a, 0.0, closed ? 1 : 0);
    pl->m_nColor = colour;
    out.Add(pl);
}

void addPrimitive(JImageArray& out, const AcGiPrimitive& p) {
    const int colour = colourOf(p);
    switch (p.kind) {
    case AcGiPrimitive::kPolyline: addPolyline(out, p.points, false, colour); break;
    case AcGiPrimitive::kPolygon: addPolyline(out, p.points, true, colour); break;
    case AcGiPrimitive::kCircle: {
        JCircle* c = new JCircle(jp(p.center), p.radius);
        c->m_nColor = colour;
        out.Add(c);
        break;
    }
    case AcGiPrimitive::kArc: {
        if (std::fabs(p.sweep) >= 2 * M_PI - 1e-12) {
            JCircle* c = new JCircle(jp(p.center), p.radius);
            c->m_nColor = colour;
            out.Add(c);
            break;
        }
        // Seen from above, an arc about a downward normal runs clockwise.
        double s = std::atan2(p.startVector.y, p.startVector.x);
        double a0 = p.normal.z >= 0 ? s : s - p.sweep, a1 = p.normal.z >= 0 ? s + p.sweep : s;
        JArc* a = new JArc(jp(p.center), p.radius, a0, a1);
        a->m_nColor = colour;
        out.Add(a);
        break;
    }
    case AcGiPrimitive::kText: {
        JText* t = new JText(jp(p.position), CString(p.text.c_str()), 0, 3, CString(), p.height, p.widthFactor);
        t->m_dRotation = std::atan2(p.direction.y, p.direction.x);
        t->m_nColor = colour;
        out.Add(t);
        break;
    }
    case AcGiPrimitive::kMesh: {
        const int rows = (int)p.rows, cols = (int)p.columns;
        if (rows < 1 || cols < 1 || p.points.length() < rows * cols) break;
        for (int r = 0; r < rows; ++r) {
            AcGePoint3dArray line;
            for (int c = 0; c < cols; ++c) line.append(p.points[r * cols + c]);
            addPolyline(out, line, false, colour);
        }
        for (int c = 0; c < cols; ++c) {
            AcGePoint3dArray line;
            for (int r = 0; r < rows; ++r) line.append(p.points[r * cols + c]);
            addPolyline(out, line, false, colour);
        }
        break;
    }
    case AcGiPrimitive::kShell: {
        // The face list: a vertex count (negative for a hole), then the indices.
        size_t i = 0;
        while (i < p.faces.size()) {
            int n = std::abs(p.faces[i++]);
            if (n == 0 || i + (size_t)n > p.faces.size()) break;
            AcGePoint3dArray face;
            for (int k = 0; k < n; ++k) {
                int v = p.faces[i + (size_t)k];
                if (v >= 0 && v < p.points.length()) face.append(p.points[v]);
            }
            i += (size_t)n;
            addPolyline(out, face, true, colour);
        }
        break;
    }
    case AcGiPrimitive::kXline:
    case AcGiPrimitive::kRay:
        break;   // without end, they have no place in a picture of fixed extent
    }
}
}  // namespace

bool acAxExportWmf(const std::vector<AcDbObjectId>& ids, const std::wstring& path, std::wstring& why,
                   const AcGePoint3d* window) {
    JImageArray images;
    for (AcDbObjectId id : ids) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk || !ent) continue;
        AcGiRecordingDraw draw;
        draw.drawEntity(ent);
        ent->close();
        for (const AcGiPrimitive& p : draw.primitives()) addPrimitive(images, p);
    }
    // WMFBKGND 1 paints the picture on black with colour 7 white; 0 leaves
    // the background clear with colour 7 black, for white paper.
    resbuf bk;
    const bool black = acedGetVar(L"WMFBKGND", &bk) == RTNORM && bk.restype == RTSHORT && bk.resval.rint == 1;
    // On screen the picture is the drawing view as it shows now, a pixel a
    // unit at the screen's 96 an inch. Without one, a set picked by a window
    // is that window as the drawing view would show it zoomed to it (the
    // host's screen size, a pixel a unit); else the entities' extents.
    CByteArray bytes;
    double w = 0, h = 0;
    int written;
    const double ww = window ? window[1].x - window[0].x : 0, wh = window ? window[1].y - window[0].y : 0;
    if (zkEdScreenViewSize(w, h)) {
        const ZkEdView& v = zkEdViewOf();
        const double halfH = v.height / 2, halfW = halfH * w / h;
        const JRect frame(JPoint3d(v.center.x - halfW, v.center.y - halfH), JPoint3d(v.center.x + halfW, v.center.y + halfH));
        written = JImageOpr::SaveWmfToBytes(images, bytes, (int)w, (int)h, black ? 0 : 1, frame, 96);
    } else if (ww > 1e-9 && wh > 1e-9 && std::isfinite(ww) && std::isfinite(wh)) {
        zkEdScreenSize(w, h);
        const double k = std::min(w / ww, h / wh);
        const int pw = std::max(1, (int)std::lround(ww * k)), ph = std::max(1, (int)std::lround(wh * k));
        const JRect frame(JPoint3d(window[0].x, window[0].y), JPoint3d(window[1].x, window[1].y));
        written = JImageOpr::SaveWmfToBytes(images, bytes, pw, ph, black ? 0 : 1, frame, 96);
    } else {
        written = JImageOpr::SaveWmfToBytes(images, bytes, 0, 0, black ? 0 : 1);
    }
    if (!written || !ZkSaveFile(path.c_str(), bytes.GetData(), (size_t)bytes.GetSize())) {
        why = L"Cannot write " + path + L".";
        return false;
    }
    return true;
}

bool acgsWindowPictureSize(const AcGePoint3d& a, const AcGePoint3d& b, int& width, int& height) {
    const double ww = std::fabs(b.x - a.x), wh = std::fabs(b.y - a.y);
    if (!(ww > 1e-9 && wh > 1e-9) || !std::isfinite(ww) || !std::isfinite(wh)) return false;
    double w = 0, h = 0;
    if (!zkEdScreenViewSize(w, h)) zkEdScreenSize(w, h);
    if (!(w >= 1 && h >= 1)) return false;
    const double k = std::min(w / ww, h / wh);
    width = std::max(1, (int)std::lround(ww * k));
    height = std::max(1, (int)std::lround(wh * k));
    return true;
}

bool acgsPaintWindow(HDC dc, int width, int height, const AcDbObjectIdArray& ids, const AcGePoint3d& a,
                     const AcGePoint3d& b, const AcGsWindowPicture& how) {
    const double ww = std::fabs(b.x - a.x), wh = std::fabs(b.y - a.y);
    if (!dc || width <= 0 || height <= 0 || !(ww > 1e-9 && wh > 1e-9) || !std::isfinite(ww) || !std::isfinite(wh))
        return false;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    zkgs::Frame f;
    f.width = width, f.height = height;
    const unsigned char page = how.black ? 0 : 255;
    f.background.m_red = f.background.m_green = f.background.m_blue = page;
    f.lineWeights = db && db->lineWeightDisplay();
    f.monochrome = how.monochrome;
    // The window's centre at the picture's, as a view zoomed to it shows it.
    const double k = std::min(width / ww, height / wh);
    f.origin = AcGePoint3d((a.x + b.x) / 2, (a.y + b.y) / 2, 0);
    f.toDevice.entry[0][0] = f.toDevice.entry[1][1] = f.toDevice.entry[2][2] = k;
    f.toDevice.entry[0][3] = width / 2.0;
    f.toDevice.entry[1][3] = height / 2.0;
    std::unordered_set<AcDbStub*> wanted;
    for (int i = 0; i < ids.length(); ++i)
        if (!ids[i].isNull()) wanted.insert(ids[i].stub());
    return zkgs::paint(dc, f, [&](zkgs::Feed& feed) {
        // Model space in its own order, as the view draws it: what lies on
        // top on screen lies on top in the picture.
        AcDbBlockTable* bt = nullptr;
        if (wanted.empty() || !db || db->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return;
        AcDbBlockTableRecord* ms = nullptr;
        const Acad::ErrorStatus es = bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForRead);
        bt->close();
        if (es != Acad::eOk) return;
        AcDbBlockTableRecordIterator* it = nullptr;
        if (ms->newIterator(it) == Acad::eOk) {
            for (; !it->done(); it->step()) {
                AcDbObjectId id;
                if (it->getEntityId(id) != Acad::eOk || !wanted.count(id.stub())) continue;
                AcDbEntity* e = nullptr;
                if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk || !e) continue;
                feed.entity(e);
                e->close();
            }
            delete it;
        }
        ms->close();
    });
}
