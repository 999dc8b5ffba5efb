// CAcJImage::SaveSVGFile: entities as one SVG document. libxml2 stays
// behind this file; the file reaches its place through the platform's
// atomic save, so a failed export leaves the old file as it was.
#include <afx.h>
#include <zkwin.h>

#include <libxml/xmlwriter.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "AcEntOpr.h"
#include "AcGeo3D.h"
#include "AcJImage.h"
#include "StringOpr.h"
#include "dbents.h"
#include "dbspline.h"

namespace {
const double kPi = 3.141592653589793;
const double kHalfPi = 1.5707963267948966;
const double kTol = 1e-4;
const int kSamples = 64;
const char* kSvgNs = "http://www.w3.org/2000/svg";
const char* kStrokeWidth = "0.1";

std::string utf8(const CString& s) {
  CW2A a(s, CP_UTF8);
  return std::string(static_cast<const char*>(a));
}

// The number text of the export, as CStringOpr::TrimZero(v, -1, 1) gives it
// ("%f", then trailing zeros and point cut), without the wide round trip:
// a large drawing writes millions of them.
std::string num(double v) {
  // The longest %f text, of the largest double, has 309 digits, a point, six decimals and perhaps
  // a sign, so it fits. 2.500000 becomes 2.5 and 3.000000 becomes 3.
  char b[352];
  int n = std::snprintf(b, sizeof b, "%f", v);
  if (n <= 0 || n >= int(sizeof b)) return utf8(CStringOpr::TrimZero(v, -1, 1));
  // Zeros go only when there is a point, as they would otherwise be part of the whole number; the
  // bare point goes after them.
  if (std::memchr(b, '.', n)) {
    while (n > 0 && b[n - 1] == '0') --n;
    if (n > 0 && b[n - 1] == '.') --n;
  }
  return std::string(b, n);
}

std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// XML 1.0 has no place for most control characters: a text holding one
// would make the file unreadable, so they are left out.
std::string xmlSafe(const std::string& s) {
  // Works byte by byte on UTF-8: bytes of longer sequences are 0x80 or more and pass untouched.
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s)
    if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += static_cast<char>(c);
  return out;
}

std::string colourText(AcDbEntity* e) {
  COLORREF c = GetRGBByIndex(CAcEntOpr::GetColorIndex(e), 1);
  char b[48];
  std::snprintf(b, sizeof b, "rgb(%d, %d, %d)", int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
  return b;
}

// Takes the written bytes into the open file of the save.
struct FileSink {
  HANDLE file;
  // Once false it stays false, so after a failed or short write the later ones are refused and
  // writeDocument reports the failure.
  bool ok = true;
  static int write(void* ctx, const char* data, int len) {
    auto* s = static_cast<FileSink*>(ctx);
    DWORD done = 0;
    if (!s->ok || !WriteFile(s->file, data, DWORD(len), &done, nullptr) || done != DWORD(len)) {
      s->ok = false;
      return -1;
    }
    return len;
  }
  // The handle belongs to the save, so closing the XML output must leave it open.
  static int close(void*) { return 0; }
};

struct XmlError {};

// The document is streamed element by element: a drawing of many thousand
// entities needs no tree in memory. Any refused write gives the save up.
class SvgWriter {
public:
  explicit SvgWriter(xmlTextWriter* w) : m_w(w) {}

  void open(const char* name) { check(xmlTextWriterStartElement(m_w, BAD_CAST name)); }
  void close() { check(xmlTextWriterEndElement(m_w)); }
  void set(const char* name, const std::string& value) {
    check(xmlTextWriterWriteAttribute(m_w, BAD_CAST name, BAD_CAST value.c_str()));
  }

  void write(AcDbEntity* e) {
    std::string colour = colourText(e);
    // Both styles are set before the branches, because the shape methods take them from the
    // members. An entity no branch accepts, or a hatch with another pattern, writes nothing.
    m_stroke = "fill: none; stroke:" + colour;
    m_fill = "fill: " + colour + "; stroke:none";
    if (auto* p = AcDbLine::cast(e)) {
      line(p);
    } else if (auto* p = AcDbSpline::cast(e)) {
      sampled(p);
    } else if (auto* p = AcDbEllipse::cast(e)) {
      ellipse(p);
    } else if (auto* p = AcDbArc::cast(e)) {
      arc(p);
    } else if (auto* p = AcDbCircle::cast(e)) {
      circle(p);
    } else if (auto* p = AcDbText::cast(e)) {
      text(p, colour);
    } else if (auto* p = AcDbPolyline::cast(e)) {
      polyline(p);
    } else if (auto* p = AcDbHatch::cast(e)) {
      if (CString(p->patternName()) == L"SOLID") hatch(p);
    }
  }

private:
  static void check(int rc) {
    if (rc < 0) throw XmlError();
  }
  void path(const std::string& d, const std::string& style) {
    open("path");
    set("d", d);
    set("style", style);
    set("stroke-width", kStrokeWidth);
    close();
  }

  void line(AcDbLine* p) {
    open("line");
    set("x1", num(p->startPoint().x));
    set("y1", num(p->startPoint().y));
    set("x2", num(p->endPoint().x));
    set("y2", num(p->endPoint().y));
    set("style", m_stroke);
    set("stroke-width", kStrokeWidth);
    close();
  }

  // Splines follow the curve itself, sampled as the image converter does.
  void sampled(AcDbCurve* c) {
    double t0 = 0, t1 = 0;
    std::string d;
    if (c->getStartParam(t0) == Acad::eOk && c->getEndParam(t1) == Acad::eOk) {
      double h = (t1 - t0) / kSamples;
      AcGePoint3d first, p;
      bool any = false;
      for (double t = t0; t < t1 + kTol; t += h) {
        if (c->getPointAtParam(t, p) != Acad::eOk) p = AcGePoint3d();
        if (!any) first = p;
        d += (any ? " L" : "M") + num(p.x) + " " + num(p.y);
        any = true;
        if (!(h > 0)) break;
      }
      if (any && c->isClosed()) d += " L" + num(first.x) + " " + num(first.y);
    }
    path(d, m_stroke);
  }

  // The end of a closed curve: its point just before the full parameter.
  static AcGePoint3d endOf(AcDbCurve* c, const AcGePoint3d& s) {
    AcGePoint3d e;
    c->getEndPoint(e);
    // SVG draws nothing for an arc that ends where it starts. A full circle of radius 10 therefore
    // ends at 0.9999 of its parameter, about 0.006 short of the start.
    if (s.distanceTo(e) < kTol) {
      double t1 = 0;
      c->getEndParam(t1);
      c->getPointAtParam(0.9999 * t1, e);
    }
    return e;
  }
  static const char* largeArc(double a0, double a1) {
    double sweep = a1 - a0;
    // An arc over the zero direction has an end angle below its start: 350 to 10 degrees gives
    // -340, then 20, so the small arc.
    if (sweep < 0) sweep += 2 * kPi;
    return sweep < kPi ? "0" : "1";
  }
  std::string arcPath(const AcGePoint3d& s, double rx, double ry, double rotDeg, const char* large,
                      const AcGePoint3d& e) {
    // The fixed 1 is the sweep flag, towards growing angles. The group around the drawing flips y,
    // so this shows as counterclockwise, the way these curves run.
    return "M" + num(s.x) + " " + num(s.y) + " A" + num(rx) + " " + num(ry) + " " + num(rotDeg) + " " + large +
           " 1 " + num(e.x) + " " + num(e.y);
  }

  void ellipse(AcDbEllipse* p) {
    AcGePoint3d s;
    p->getStartPoint(s);
    AcGePoint3d e = endOf(p, s);
    AcGeVector3d major = p->majorAxis();
    double rot = std::atan2(major.y, major.x) * 180.0 / kPi;
    path(arcPath(s, major.length(), p->minorAxis().length(), rot, largeArc(p->startAngle(), p->endAngle()), e),
         m_stroke);
  }

  void arc(AcDbArc* p) {
    AcGePoint3d s;
    p->getStartPoint(s);
    AcGePoint3d e = endOf(p, s);
    path(arcPath(s, p->radius(), p->radius(), 0, largeArc(p->startAngle(), p->endAngle()), e), m_stroke);
  }

  void circle(AcDbCircle* p) {
    AcGePoint3d s;
    p->getStartPoint(s);
    AcGePoint3d e = endOf(p, s);
    // The large flag is fixed, since nearly the whole turn is drawn.
    path(arcPath(s, p->radius(), p->radius(), 0, "1", e), m_stroke);
  }

  void text(AcDbText* p, const std::string& colour) {
    // Two nested matrices: the outer one places the text and stretches its width, the inner one
    // turns it and flips y back, as the drawing's group would show letters upside down. Rotation 0
    // gives 1,0,0,-1 and a quarter turn gives 0,1,1,0.
    open("g");
    set("transform", "matrix(" + num(p->widthFactor()) + ",0,0,1," + num(p->position().x) + "," +
                         num(p->position().y) + ")");
    open("text");
    set("style", "font-size:" + num(p->height() * 1.45) +
                     "px;font-style:normal;font-weight:normal;text-align:justify;text-anchor:start;fill:" + colour +
                     ";fill-opacity:1;stroke:none;font-family:Bitstream Vera Sans");
    set("x", num(0));
    set("y", num(0));
    double r = p->rotation();
    set("transform", "matrix(" + num(std::cos(-r)) + "," + num(-std::sin(-r)) + "," + num(-std::sin(-r)) + "," +
                         num(-std::cos(-r)) + ",0,0)");
    ACHAR* s = p->textString();
    std::string content = xmlSafe(utf8(CString(s ? s : L"")));
    acad_free(s);
    // The writer escapes ampersands and angle brackets, so the text goes in as it is.
    check(xmlTextWriterWriteString(m_w, BAD_CAST content.c_str()));
    close();
    close();
  }

  // One filled band per straight segment, half the width on each side; a
  // run of segments without width is a band of no area, drawn as a hairline.
  void polyline(AcDbPolyline* p) {
    int n = p->numVerts();
    // Collects neighbouring segments without width, so three of them over four points become one
    // path with one M and three L.
    std::string hair;
    for (int i = 0; i < n; ++i) {
      double bulge = 0;
      p->getBulgeAt(i, bulge);
      AcGePoint3d P, Q;
      // The last vertex starts a segment only in a closed polyline, where the index wraps to
      // vertex 0.
      const bool straight = !(std::fabs(bulge) > 0) && (i < n - 1 || p->isClosed()) &&
                            p->getPointAt(i, P) == Acad::eOk && p->getPointAt((i + 1) % n, Q) == Acad::eOk;
      double w0 = 0, w1 = 0;
      if (straight) p->getWidthsAt(i, w0, w1);
      if (straight && w0 == 0 && w1 == 0) {
        if (hair.empty()) hair = "M" + num(P.x) + " " + num(P.y);
        hair += " L" + num(Q.x) + " " + num(Q.y);
        continue;
      }
      // The run is written before the band that ends it, which keeps the drawing order along the
      // polyline.
      if (!hair.empty()) path(hair, m_stroke);
      hair.clear();
      if (!straight) continue;
      w0 /= 2;
      w1 /= 2;
      double a = CAcGeo3D::GetAngle(P, Q, 1);
      // A and B lie left and right of the start, C and D of the end. From (0,0) to (10,0) with
      // width 2 they are A (0,1), B (0,-1), C (10,1), D (10,-1); taken as A, C, D, B, A the
      // outline does not cross itself.
      AcGePoint3d A = P, B = P, C = Q, D = Q;
      CAcGeo3D::MovePtTo(A, w0, a + kHalfPi);
      CAcGeo3D::MovePtTo(B, w0, a - kHalfPi);
      CAcGeo3D::MovePtTo(C, w1, a + kHalfPi);
      CAcGeo3D::MovePtTo(D, w1, a - kHalfPi);
      std::string d = "M" + num(A.x) + " " + num(A.y);
      for (const AcGePoint3d* q : {&C, &D, &B, &A}) d += " L" + num(q->x) + " " + num(q->y);
      path(d + " ", m_fill);
    }
    // A run that reaches the last segment has no band after it to write it.
    if (!hair.empty()) path(hair, m_stroke);
  }

  void hatch(AcDbHatch* p) {
    for (int i = 0; i < p->numLoops(); ++i) {
      Adesk::Int32 type = 0;
      AcGePoint2dArray V;
      AcGeDoubleArray B;
      if (p->getLoopAt(i, type, V, B) != Acad::eOk) {
        V.setLogicalLength(0);
        B.setLogicalLength(0);
        AcGeVoidPointerArray edges;
        AcGeIntArray types;
        if (p->getLoopAt(i, type, edges, types) != Acad::eOk) continue;
        for (int j = 0; j < edges.length() && j < types.length(); ++j) {
          // Edge type 1 is a line segment; the cast below holds for that type alone.
          if (types[j] != 1 || !edges[j]) continue;
          auto* seg = static_cast<AcGeLineSeg2d*>(edges[j]);
          V.append(seg->startPoint());
          // Each edge gives its start, as its end is the start of the next; the last gives its end
          // too.
          if (j == edges.length() - 1) V.append(seg->endPoint());
        }
      }
      if (V.isEmpty()) continue;
      std::string d;
      int n = V.length();
      for (int k = 0; k < n; ++k) {
        const AcGePoint2d& cur = V[k];
        const AcGePoint2d& next = V[(k + 1) % n];
        if (k == 0) d += "M" + num(cur.x) + " " + num(cur.y) + " ";
        double b = k < B.length() ? B[k] : 0;
        if (b != 0) {
          AcGePoint3d centre;
          double r = 0, a0 = 0, a1 = 0;
          CAcGeo3D::PolyToArc(AcGePoint3d(cur.x, cur.y, 0), AcGePoint3d(next.x, next.y, 0), b, centre, r, a0, a1);
          if (r > 0) {
            // the bulge's own sweep; clockwise arcs keep their direction
            double sweep = 4 * std::atan(std::fabs(b));
            // A bulge of 1 gives 4 * atan(1), a half circle, and 0.4142 a quarter; above 1 the arc
            // is the large one. The sign picks the direction, positive being counterclockwise in
            // the drawing.
            d += "A" + num(r) + " " + num(r) + " 0 " + (sweep < kPi ? "0" : "1") + " " + (b > 0 ? "1" : "0") +
                 " " + num(next.x) + " " + num(next.y) + " ";
            continue;
          }
        }
        // Also reached when PolyToArc gives no radius, so the side is still drawn.
        d += "L" + num(next.x) + " " + num(next.y) + " ";
      }
      path(d, m_fill);
    }
  }

  xmlTextWriter* m_w;
  std::string m_stroke, m_fill;
};

// The view box: the extents with 5 % of the smaller side around them.
std::string viewBox(AcArray<void*>& entities) {
  bool any = false;
  for (int i = 0; i < entities.length() && !any; ++i)
    any = entities[i] && AcDbEntity::cast(static_cast<AcRxObject*>(entities[i]));
  if (!any) return "0.000 0.000 0.000 0.000";
  AcDbExtents ext = CAcEntOpr::GetGeomExtents(entities);
  double minX = ext.minPoint().x, minY = ext.minPoint().y, maxX = ext.maxPoint().x, maxY = ext.maxPoint().y;
  // Extents of nothing have their minimum above their maximum; the negated tests catch that and
  // NaN.
  if (!(minX <= maxX) || !(minY <= maxY)) minX = minY = maxX = maxY = 0;
  double w = maxX - minX, h = maxY - minY;
  double m = 0.05 * h > 0.05 * w ? 0.05 * w : 0.05 * h;
  // The box top is -maxY because the group turns y round. X from 0 to 100 and y from 0 to 40 give
  // a margin of 2 and the box -2 -42 104 44.
  return fmt("%.3f", minX - m) + " " + fmt("%.3f", -maxY - m) + " " + fmt("%.3f", w + 2 * m) + " " +
         fmt("%.3f", h + 2 * m);
}

bool writeDocument(HANDLE file, AcArray<void*>& entities, const std::string& box) {
  // libxml2 calls back into sink until the writer is freed, so it has to outlive w.
  FileSink sink{file};
  xmlOutputBuffer* out = xmlOutputBufferCreateIO(&FileSink::write, &FileSink::close, &sink, nullptr);
  if (!out) return false;
  xmlTextWriter* w = xmlNewTextWriter(out);  // owns out from here
  if (!w) {
    xmlOutputBufferClose(out);
    return false;
  }
  bool ok = true;
  try {
    SvgWriter svg(w);
    if (xmlTextWriterStartDocument(w, "1.0", nullptr, nullptr) < 0) throw XmlError();
    svg.open("svg");
    svg.set("xmlns", kSvgNs);
    svg.set("width", "100%");
    svg.set("height", "100%");
    svg.set("viewBox", box);
    svg.open("g");
    svg.set("transform", "matrix(1 0 0 -1 0 0)");
    for (int i = 0; i < entities.length(); ++i) {
      if (!entities[i]) continue;
      if (AcDbEntity* e = AcDbEntity::cast(static_cast<AcRxObject*>(entities[i]))) svg.write(e);
    }
    // Ending the document also closes the two elements left open above.
    if (xmlTextWriterEndDocument(w) < 0 || xmlTextWriterFlush(w) < 0) throw XmlError();
  } catch (...) {
    ok = false;
  }
  // Freed on failure too, which also writes out what is still buffered; sink.ok is therefore read
  // after it.
  xmlFreeTextWriter(w);
  return ok && sink.ok;
}
}  // namespace

int CAcJImage::SaveSVGFile(AcArray<void*>& entities, CString path) {
  try {
    // Measured before the save begins; a false result or an exception gives 0.
    std::string box = viewBox(entities);
    std::wstring target(path.GetString());
    return ZkSaveFileWith(target, [&](HANDLE file) { return writeDocument(file, entities, box); }) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
