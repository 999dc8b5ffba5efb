// A drawing made through CAcEntAdd, saved and read back by ezdxf: the
// audit is clean and the geometry is what the members were asked for.
#include <gtest/gtest.h>

#include "AcEntAdd.h"
#include "DoubleArray.h"
#include "ent_support.h"

namespace {
}  // namespace

class EntAddDxf : public CurrentDrawing {};

// Each entity is drawn with simple numbers, the drawing is saved as DXF, and a Python script finds
// every entity again by its handle and compares the geometry. A failed assertion in the script
// ends Python with an error, which the exit code at the end reports.
TEST_F(EntAddDxf, EzdxfReadsBackWhatWasDrawn) {
  AcDbObjectId song = trueTypeStyle(L"SONG");
  CAcTextStyle style(2.5, 1, song);
  AcDbObjectId dims = db->dimstyle();
  // Everything is drawn on this layer. The script's by() checks the name for each entity, so a
  // member that ignores its layer argument fails there.
  AcDbObjectId layer = addLayer(db, L"DRAWN", 3);

  // Centre, number of sides, radius and rotation. Corner k is expected at 2 * (cos 72k, sin 72k)
  // in degrees, so the first one lies at (2, 0).
  AcDbObjectId polygon = CAcEntAdd::AddPolygon(P(0, 0), 5, 2, 0, layer, nullptr, nullptr);
  // A ring is a closed polyline of two vertices, (9, 0) and (11, 0), each with bulge 1. A bulge of
  // 1 is a half circle, so the two segments make the full circle of radius 1, drawn 0.5 wide.
  AcDbObjectId ring = CAcEntAdd::AddCirLoop(P(10, 0), 1, 0.5, layer, nullptr, nullptr, 0, 0);
  AcGePoint3dArray square;
  for (auto p : {P(20, 0), P(22, 0), P(22, 2), P(20, 2)}) square.append(p);
  CDoubleArray bulges;
  // One bulge per corner, for the edge that starts there: 0.5 bends the edge from (22, 0) to (22,
  // 2), and -1 bends the closing edge from (20, 2) back to (20, 0).
  for (double b : {0.0, 0.5, 0.0, -1.0}) bulges.Add(b);
  AcDbObjectId hatch = CAcEntAdd::AddHatch(square, bulges, L"ANSI31", 1, 0, layer, nullptr, nullptr);
  AcGePoint3dArray tri;
  for (auto p : {P(30, 0), P(34, 0), P(30, 3)}) tri.append(p);
  // An empty pattern name gives a solid fill: the script expects the pattern SOLID with the fill
  // flag set. This overload takes no bulges, so all edges are straight.
  AcDbObjectId solid = CAcEntAdd::AddHatch(tri, L"", 1, 0, layer, nullptr, nullptr);

  AcDbObjectId aligned = CAcEntAdd::AddAlignedDimension(P(0, 10), P(3, 14), P(-1, 15), L"", layer, dims, nullptr, nullptr);
  // No angle is passed. The measured points lie one above the other, and the dimension is expected
  // to come out turned by 90 degrees.
  AcDbObjectId rotated = CAcEntAdd::AddRotateDimension(P(10, 20), P(10, 25), P(12, 22), L"", layer, dims, nullptr, nullptr);
  AcDbObjectId radial = CAcEntAdd::AddRadialDimension(P(20, 20), P(23, 24), 1, L"", layer, dims, nullptr, nullptr);
  // Only the centre and one point on the circle are given. The other end of the diameter is the
  // point mirrored in the centre: 2 * 30 - 33 = 27 and 2 * 20 - 24 = 16.
  AcDbObjectId diametric = CAcEntAdd::AddDiametricDimension(P(30, 20), P(33, 24), 1, L"", layer, dims, nullptr, nullptr);
  // Five points describe two lines and the position of the arc, which gives DXF dimension type 2.
  // The four-point overload below takes the vertex and one point on each side instead, and gives
  // type 5.
  AcDbObjectId angular2 = CAcEntAdd::AddAngleDimension(P(40, 20), P(45, 20), P(40, 20), P(40, 25), P(43, 23), L"",
                                                       layer, dims, nullptr, nullptr);
  AcDbObjectId angular3 =
      CAcEntAdd::AddAngleDimension(P(50, 20), P(55, 20), P(50, 25), P(53, 23), L"", layer, dims, nullptr, nullptr);

  // For text that is not left aligned, the given point becomes the alignment point, and the
  // insertion point is worked out from the measured text. For ABC centred on x = 0 it must
  // therefore lie to the left, below -0.5.
  AcDbObjectId centred = CAcEntAdd::AddText(P(0, 30), L"ABC", style, AcDb::kTextCenter, AcDb::kTextBase, layer,
                                            nullptr, nullptr);
  AcDbObjectId middle =
      CAcEntAdd::AddText(P(10, 30), L"中文", style, AcDb::kTextMid, AcDb::kTextBase, layer, nullptr, nullptr);
  // Left-aligned text on the base line is the plain case: the given point is the insertion point
  // itself.
  AcDbObjectId left = CAcEntAdd::AddText(P(20, 30), L"左", style, AcDb::kTextLeft, AcDb::kTextBase, layer, nullptr,
                                         nullptr);
  // Centre, width and height: x runs from -2 to 2 and y from 39 to 41. The result is four separate
  // lines, in the order top, left, right, bottom, which the script relies on.
  AcDbObjectIdArray rect = CAcEntAdd::AddRect(P(0, 40), 4, 2, 0, layer, nullptr, nullptr);
  ASSERT_EQ(rect.length(), 4);
  // The two points give the directions of start and end as seen from the centre, here 0 and 90
  // degrees.
  AcDbObjectId arc = CAcEntAdd::AddArc(P(10, 40), 2, P(12, 40), P(10, 42), layer, nullptr, nullptr);
  // Checked before the script is built, because a null id would only show up there as a handle
  // that cannot be found.
  for (AcDbObjectId id : {polygon, ring, hatch, solid, aligned, rotated, radial, diametric, angular2, angular3,
                          centred, middle, left, arc})
    ASSERT_FALSE(id.isNull());

  TempDir dir;
  std::string file = dir.file("drawn.dxf");
  // Widens the path character by character, which is right only while the temporary path is plain
  // ASCII.
  ASSERT_EQ(db->saveAs(std::wstring(file.begin(), file.end()).c_str()), Acad::eOk);
  // The lookup by handle works because saving keeps the handles of the drawing. The helper near()
  // compares just as many coordinates as the expected tuple has, so a z value read from the file
  // does not matter. It also insists that the value read is at least as long as the expected one,
  // so a missing coordinate cannot pass.
  std::string script =
      "import math, ezdxf\n"
      "doc = ezdxf.readfile('" + file + "')\n"
      "auditor = doc.audit()\n"
      "assert not auditor.has_errors, [str(e.message) for e in auditor.errors]\n"
      "def by(h):\n"
      "    e = doc.entitydb[h]\n"
      "    assert e is not None and e.dxf.layer == 'DRAWN', h\n"
      "    return e\n"
      "def near(a, b, tol=1e-6):\n"
      "    a, b = tuple(a), tuple(b)\n"
      "    assert len(a) >= len(b) and all(abs(x - y) <= tol for x, y in zip(a, b)), (a, b)\n"
      "pg = by('" + handleText(polygon) + "')\n"
      "assert pg.dxftype() == 'LWPOLYLINE' and pg.closed and len(pg) == 5\n"
      "for k, (x, y, sw, ew, b) in enumerate(pg.get_points()):\n"
      "    near((x, y, b), (2 * math.cos(k * 2 * math.pi / 5), 2 * math.sin(k * 2 * math.pi / 5), 0))\n"
      "rg = by('" + handleText(ring) + "')\n"
      "assert rg.closed and len(rg) == 2\n"
      "cw = rg.dxf.get('const_width', 0)  # equal widths may be written once\n"
      "for (x, y, sw, ew, b), want in zip(rg.get_points(), [(9, 0), (11, 0)]):\n"
      "    near((x, y, sw or cw, ew or cw, b), want + (0.5, 0.5, 1))\n"
      "h = by('" + handleText(hatch) + "')\n"
      "assert h.dxf.pattern_name == 'ANSI31' and not h.dxf.solid_fill and len(h.paths) == 1\n"
      "v = [tuple(p) for p in h.paths[0].vertices]\n"
      "assert len(v) == 4, v\n"
      "for got, want in zip(v, [(20, 0, 0), (22, 0, 0.5), (22, 2, 0), (20, 2, -1)]):\n"
      "    near(got, want)\n"
      "assert h.paths[0].is_closed\n"
      "s = by('" + handleText(solid) + "')\n"
      "assert s.dxf.pattern_name == 'SOLID' and s.dxf.solid_fill == 1\n"
      "v = [tuple(p) for p in s.paths[0].vertices]\n"
      "assert [tuple(round(c, 9) for c in p) for p in v] == [(30, 0, 0), (34, 0, 0), (30, 3, 0)], v\n"
      "def dim(h, kind):\n"
      "    d = by(h)\n"
      "    assert d.dxftype() == 'DIMENSION' and d.dimtype == kind, (h, d.dimtype)\n"
      "    assert d.get_geometry_block() is not None\n"
      "    return d\n"
      "d = dim('" + handleText(aligned) + "', 1)\n"
      "near(d.dxf.defpoint2, (0, 10)); near(d.dxf.defpoint3, (3, 14))\n"
      "d = dim('" + handleText(rotated) + "', 0)\n"
      "near(d.dxf.defpoint2, (10, 20)); near(d.dxf.defpoint3, (10, 25)); near((d.dxf.angle,), (90,))\n"
      "d = dim('" + handleText(radial) + "', 4)\n"
      "near(d.dxf.defpoint, (20, 20)); near(d.dxf.defpoint4, (23, 24))\n"
      "d = dim('" + handleText(diametric) + "', 3)\n"
      "near(d.dxf.defpoint4, (33, 24)); near(d.dxf.defpoint, (27, 16))\n"
      "d = dim('" + handleText(angular2) + "', 2)\n"
      "near(d.dxf.defpoint2, (40, 20)); near(d.dxf.defpoint3, (45, 20)); near(d.dxf.defpoint4, (40, 20))\n"
      "near(d.dxf.defpoint, (40, 25)); near(d.dxf.defpoint5, (43, 23))\n"
      "d = dim('" + handleText(angular3) + "', 5)\n"
      "near(d.dxf.defpoint2, (55, 20)); near(d.dxf.defpoint3, (50, 25)); near(d.dxf.defpoint4, (50, 20))\n"
      "near(d.dxf.defpoint, (53, 23))\n"
      "t = by('" + handleText(centred) + "')\n"
      "assert (t.dxf.halign, t.dxf.valign) == (1, 0) and t.dxf.text == 'ABC' and t.dxf.style == 'SONG'\n"
      "near(t.dxf.align_point, (0, 30)); assert t.dxf.insert[0] < -0.5\n"
      "t = by('" + handleText(middle) + "')\n"
      "assert t.dxf.halign == 4 and t.dxf.text == '中文'\n"
      "near(t.dxf.align_point, (10, 30)); assert t.dxf.insert[0] < 9 and t.dxf.insert[1] < 30\n"
      "t = by('" + handleText(left) + "')\n"
      "assert (t.dxf.halign, t.dxf.valign) == (0, 0)\n"
      "near(t.dxf.insert, (20, 30))\n"
      "want = [((-2, 41), (2, 41)), ((-2, 41), (-2, 39)), ((2, 41), (2, 39)), ((-2, 39), (2, 39))]\n"
      "for h, (a, b) in zip([" + "'" + handleText(rect[0]) + "','" + handleText(rect[1]) + "','" + handleText(rect[2]) + "','" +
      handleText(rect[3]) + "'], want):\n"
      "    l = by(h); near(l.dxf.start, a); near(l.dxf.end, b)\n"
      "a = by('" + handleText(arc) + "')\n"
      "near(a.dxf.center, (10, 40)); near((a.dxf.radius, a.dxf.start_angle, a.dxf.end_angle), (2, 0, 90))\n"
      "print('ok')\n";
  std::string log;
  EXPECT_EQ(runPython(script, log), 0) << log;
  // The word is printed by the script's last line, so finding it shows that every check before it
  // was reached.
  EXPECT_NE(log.find("ok"), std::string::npos) << log;
}
