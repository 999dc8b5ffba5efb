// The preview kept with a drawing: model space drawn into a small bitmap.
//
// Layout (stable; the DXF THUMBNAILIMAGE section holds these bytes): a
// device-independent bitmap without file header - a 40-byte
// BITMAPINFOHEADER (little-endian; width 160, height 120 rows stored bottom
// up, 1 plane, 24 bits, no compression, image size = rows x stride), then
// the pixels as blue, green, red, each row padded to 4 bytes. The
// background is white; what model space draws is black, fitted into the
// picture with a margin of 4 pixels and its proportions kept.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "dbimpl.h"

namespace {
const int kWidth = 160, kHeight = 120, kMargin = 4;

void put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (unsigned char)(v >> (8 * i));
}
void put16(std::vector<unsigned char>& b, size_t at, uint16_t v) {
    b[at] = (unsigned char)v;
    b[at + 1] = (unsigned char)(v >> 8);
}

class Canvas {
public:
    Canvas() : m_stride(((kWidth * 3) + 3) & ~3), m_bytes(40 + (size_t)m_stride * kHeight, 0xFF) {
        std::fill(m_bytes.begin(), m_bytes.begin() + 40, 0);
        put32(m_bytes, 0, 40);
        put32(m_bytes, 4, kWidth);
        put32(m_bytes, 8, kHeight);
        put16(m_bytes, 12, 1);
        put16(m_bytes, 14, 24);
        put32(m_bytes, 16, 0);
        put32(m_bytes, 20, (uint32_t)m_stride * kHeight);
    }
    void dot(int x, int y) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
        size_t at = 40 + (size_t)(kHeight - 1 - y) * m_stride + (size_t)x * 3;  // rows bottom up
        m_bytes[at] = m_bytes[at + 1] = m_bytes[at + 2] = 0;
    }
    // A line between pixel centres (y down), Bresenham's steps.
    void line(double x0, double y0, double x1, double y1) {
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
        auto clampc = [](double v) { return std::max(-1e6, std::min(1e6, v)); };
        int ax = (int)std::lround(clampc(x0)), ay = (int)std::lround(clampc(y0));
        int bx = (int)std::lround(clampc(x1)), by = (int)std::lround(clampc(y1));
        int dx = std::abs(bx - ax), dy = -std::abs(by - ay);
        int sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1, err = dx + dy;
        for (int guard = 0; guard < 4 * (kWidth + kHeight) + 2000000; ++guard) {
            dot(ax, ay);
            if (ax == bx && ay == by) break;
            int e2 = 2 * err;
            if (e2 >= dy) { err += dy; ax += sx; }
            if (e2 <= dx) { err += dx; ay += sy; }
        }
    }
    std::vector<unsigned char>& bytes() { return m_bytes; }
private:
    int m_stride;
    std::vector<unsigned char> m_bytes;
};

// A primitive as point runs (arcs and circles as chords).
void outline(const AcGiPrimitive& p, std::vector<std::vector<AcGePoint3d>>& runs) {
    switch (p.kind) {
    case AcGiPrimitive::kPolyline:
    case AcGiPrimitive::kPolygon:
    case AcGiPrimitive::kXline:
    case AcGiPrimitive::kRay: {
        std::vector<AcGePoint3d> r;
        for (int i = 0; i < p.points.length(); ++i) r.push_back(p.points[i]);
        if (p.kind == AcGiPrimitive::kPolygon && !r.empty()) r.push_back(r.front());
        runs.push_back(r);
        break;
    }
    case AcGiPrimitive::kCircle:
    case AcGiPrimitive::kArc: {
        AcGeVector3d u = p.kind == AcGiPrimitive::kArc ? p.startVector : p.normal.perpVector();
        if (u.length() < 1e-12) break;
        u.normalize();
        AcGeVector3d v = p.normal.crossProduct(u).normal();
        double sweep = p.kind == AcGiPrimitive::kArc ? p.sweep : 2 * M_PI;
        std::vector<AcGePoint3d> r;
        const int steps = 48;
        for (int i = 0; i <= steps; ++i) {
            double a = sweep * i / steps;
            r.push_back(p.center + u * (p.radius * std::cos(a)) + v * (p.radius * std::sin(a)));
        }
        runs.push_back(r);
        break;
    }
    case AcGiPrimitive::kText: {
        // the text's baseline, as long as its characters about
        double len = p.height * p.widthFactor * 0.8 * (double)p.text.size();
        runs.push_back({p.position, p.position + p.direction * len});
        break;
    }
    default:
        break;
    }
}
}  // namespace

Acad::ErrorStatus acdbMakePreviewBitmap(AcDbDatabase* db) {
    if (!db || !zkIsLiveDatabase(db)) return Acad::eInvalidInput;
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return Acad::eInvalidInput;
    AcGiRecordingDraw rec;
    AcDbBlockTableRecordIterator it(ms, true, true);
    for (; !it.done(); it.step()) {
        AcDbEntity* e = nullptr;
        if (it.getEntity(e, AcDb::kForRead) != Acad::eOk) continue;
        if (e->visibility() == AcDb::kVisible) rec.drawEntity(e);
        e->close();
    }
    ms->close();
    std::vector<std::vector<AcGePoint3d>> runs;
    for (const AcGiPrimitive& p : rec.primitives()) outline(p, runs);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto& r : runs)
        for (const auto& q : r) {
            if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
            x0 = std::min(x0, q.x);
            y0 = std::min(y0, q.y);
            x1 = std::max(x1, q.x);
            y1 = std::max(y1, q.y);
        }
    Canvas canvas;
    if (x0 <= x1 && y0 <= y1) {
        const double w = x1 - x0, h = y1 - y0;
        const double room_w = kWidth - 1 - 2 * kMargin, room_h = kHeight - 1 - 2 * kMargin;
        double scale = std::min(w > 0 ? room_w / w : 1e300, h > 0 ? room_h / h : 1e300);
        if (!(scale < 1e300)) scale = 1;
        // centred, y up in the drawing and down in the picture
        const double ox = kMargin + (room_w - w * scale) / 2, oy = kMargin + (room_h - h * scale) / 2;
        auto px = [&](double x) { return ox + (x - x0) * scale; };
        auto py = [&](double y) { return kHeight - 1 - (oy + (y - y0) * scale); };
        for (const auto& r : runs) {
            if (r.size() == 1) canvas.line(px(r[0].x), py(r[0].y), px(r[0].x), py(r[0].y));
            for (size_t i = 0; i + 1 < r.size(); ++i) canvas.line(px(r[i].x), py(r[i].y), px(r[i + 1].x), py(r[i + 1].y));
        }
    }
    db->impl()->thumbnail = canvas.bytes();
    return Acad::eOk;
}

void* AcDbDatabase::thumbnailBitmap() const {
    return m_impl->thumbnail.empty() ? nullptr : (void*)m_impl->thumbnail.data();
}

size_t AcDbDatabase::thumbnailBitmapSize() const { return m_impl->thumbnail.size(); }

Acad::ErrorStatus AcDbDatabase::setThumbnailBitmap(const void* dib, size_t size) {
    if (!dib || size == 0) {
        m_impl->thumbnail.clear();
        return Acad::eOk;
    }
    const unsigned char* b = static_cast<const unsigned char*>(dib);
    m_impl->thumbnail.assign(b, b + size);
    return Acad::eOk;
}
