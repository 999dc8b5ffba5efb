// A drawing holding every detail symbol, saved as DXF and read by ezdxf: the
// audit is clean, the axis code is an anonymous block with its attribute
// definition referenced at scale 800 with its attribute, the break line has
// its six vertices and the title's lines their widths.
#include <gtest/gtest.h>

#include "AcDetail.h"
#include "AcEntAdd.h"
#include "ent_support.h"

namespace {
}  // namespace

// Puts all the symbols into one drawing so that the audit sees them side by side, while the script
// checks in detail the axis code, the break line and the title lines. Exact geometry of the other
// symbols is left to the in-memory tests.
class DetailDxf : public CurrentDrawing {};

TEST_F(DetailDxf, EzdxfReadsEverySymbol) {
  // The application name has to be registered before any entity can carry xdata under it.
  regApp(db, L"ZK_DETAIL");
  resbuf* xdata = acutBuildList(1001, L"ZK_DETAIL", 1000, L"symbol", 0);
  AcDbObjectId song = trueTypeStyle(L"SONG");
  CAcTextStyle style(2.5, 1.0, song);
  AcDbObjectId layer = addLayer(db, L"MARKS"), texts = addLayer(db, L"TEXTS");

  AcDbObjectIdArray graphics;
  // This diagonal gives the title its box, (0,0)-(100,50); alignments 1 and 2 then centre the name
  // below it.
  graphics.append(CAcEntAdd::AddLine(P(0, 0), P(100, 50), layer, nullptr, db));
  CAcDetail::AddGraphName(L"Plan\r\nGround floor", L"", 1, graphics, 1, 2, style, layer, db);
  CAcDetail::DrawPDLine(P(0, 60), P(100, 60), P(50, 70), 1, 1, 1, style, layer, xdata, db);
  CAcDetail::DrawPD3Line(P(0, 80), P(100, 80), P(100, 120), 1, 0, L"B", 1, style, layer, xdata, db);
  CAcDetail::DrawLeader(P(120, 0), P(130, 10), 0.0, L"Upper", L"Lower", style, texts, layer, xdata, db);
  // The block holds everything at 1/800 and the reference scales it by 800: radius 4 is stored as
  // 0.005 and text height 2.5 as 0.003125. The script multiplies the radii back before comparing
  // them.
  AcDbObjectId axis =
      CAcDetail::DrawAxisCode(db, P(150, 50), 0.5, 4, 5, L"A", style, layer, texts, xdata);
  AcDbObjectIdArray title = CAcDetail::DrawGraphicsName(P(50, -30), 0, L"Plan", L"1:100", L"Sub", 1, layer, texts,
                                                        texts, song, 1, db);
  CAcDetail::DrawElevation(db, P(200, 0), P(190, 0), L"3.000", 1, 1, style, layer, texts, xdata);
  // The line is 10 long, so the zigzag sits about x = 5: it leaves the axis at 4, peaks at 4.5 and
  // 5.5, and returns at 6. Both ends overshoot by 3, giving -3 and 13.
  AcDbObjectId breakLine = CAcDetail::DrawBreakLine(db, P(0, 0), P(10, 0), 1, layer, xdata);
  // The same list is passed to several draw calls, so it is released after the last of them.
  acutRelRb(xdata);
  ASSERT_FALSE(axis.isNull());
  // Three texts come first, then the thick and the thin line. The script text below indexes
  // title[3] and title[4], so a shorter array has to stop the test here.
  ASSERT_EQ(title.length(), 5);

  TempDir dir;
  std::string file = dir.file("symbols.dxf");
  ASSERT_EQ(db->saveAs(std::wstring(file.begin(), file.end()).c_str()), Acad::eOk);
  // The widths helper falls back to the polyline's constant width where a vertex has none of its
  // own, so either way of storing the 0.5 passes.
  std::string script =
      "import ezdxf\n"
      "doc = ezdxf.readfile('" + file + "')\n"
      "auditor = doc.audit()\n"
      "assert not auditor.has_errors, [str(e.message) for e in auditor.errors]\n"
      "ref = doc.entitydb['" + handleText(axis) + "']\n"
      "assert ref.dxftype() == 'INSERT'\n"
      "assert all(abs(v - 800) < 1e-9 for v in (ref.dxf.xscale, ref.dxf.yscale, ref.dxf.zscale))\n"
      "block = doc.blocks.get(ref.dxf.name)\n"
      "assert block.name.startswith('*') and block.block.is_anonymous, block.name\n"
      "defs = [e for e in block if e.dxftype() == 'ATTDEF']\n"
      "assert len(defs) == 1 and defs[0].dxf.tag == 'A' and abs(defs[0].dxf.height - 2.5 / 800) < 1e-12\n"
      "radii = sorted(e.dxf.radius * 800 for e in block if e.dxftype() == 'CIRCLE')\n"
      "assert len(radii) == 2 and abs(radii[0] - 4) < 1e-9 and abs(radii[1] - 5) < 1e-9, radii\n"
      "attribs = list(ref.attribs)\n"
      "assert len(attribs) == 1 and attribs[0].dxf.tag == 'A' and attribs[0].dxf.text == 'A'\n"
      "assert ref.get_xdata('ZK_DETAIL') == [(1000, 'symbol')]\n"
      "assert not attribs[0].has_xdata('ZK_DETAIL')\n"
      "brk = doc.entitydb['" + handleText(breakLine) + "']\n"
      "pts = [(round(x, 9), round(y, 9)) for x, y in brk.get_points('xy')]\n"
      "assert pts == [(-3, 0), (4, 0), (4.5, 2), (5.5, -2), (6, 0), (13, 0)], pts\n"
      "assert brk.dxf.layer == 'MARKS' and not brk.closed\n"
      "thick = doc.entitydb['" + handleText(title[3]) + "']\n"
      "def widths(pl):\n"
      "    c = pl.dxf.get('const_width', 0)\n"
      "    return [(s or c, e or c) for x, y, s, e in pl.get_points('xyse')]\n"
      "assert widths(thick) == [(0.5, 0.5), (0.5, 0.5)], widths(thick)\n"
      "thin = doc.entitydb['" + handleText(title[4]) + "']\n"
      "assert widths(thin) == [(0, 0), (0, 0)], widths(thin)\n"
      "assert thin.dxf.layer == 'TEXTS'\n"
      "print('ok')\n";
  std::string out;
  EXPECT_EQ(runPython(script, out), 0) << out;
}
