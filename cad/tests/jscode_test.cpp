// Drawing to script code: the number and angle forms, the lines per entity
// kind, the header, escaping of drawing texts, and the code run by the
// script runtime and drawn back at the same places.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AcDb2JsCode.h"
#include "AcJImage.h"
#include "source_dir.h"
#include "JDatabase.h"
#include "RunJImage.h"
#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "dbdim.h"
#include "dbents.h"
#include "dbsymtb.h"
#include "settings_support.h"
#include "temp_support.h"

namespace jscode_test {

namespace {
// The converted text lives in a only until the return, so it is copied into the result. UTF-8 lets
// Chinese names be compared with the literals in the tests.
std::string u8(const CString& s) {
  CW2A a(s, CP_UTF8);
  return std::string(static_cast<const char*>(a));
}
// One string per entry of the code. A line break inside an entry stays in it, which lets a test
// find entries that would spread over two lines.
std::vector<std::string> lines(const CJsCode& code) {
  std::vector<std::string> out;
  for (INT_PTR i = 0; i < code.m_aCode.GetSize(); ++i) out.push_back(u8(code.m_aCode[i]));
  return out;
}
std::string joined(const CJsCode& code) {
  std::string s;
  for (auto& l : lines(code)) s += l + "\n";
  return s;
}
// Only the first vertex gets the bulge, so the first segment is an arc and the rest are straight.
AcDbPolyline* pline(std::vector<AcGePoint2d> pts, bool closed, double bulge = 0) {
  auto* p = new AcDbPolyline;
  for (size_t i = 0; i < pts.size(); ++i) p->addVertexAt(i, pts[i], i == 0 ? bulge : 0);
  p->setClosed(closed);
  return p;
}
// The vertices are given without repeating the first one; the empty bulge list makes all edges
// straight.
AcDbHatch* solid(std::vector<AcGePoint2d> pts) {
  auto* h = new AcDbHatch;
  h->setPattern(AcDbHatch::kPreDefined, L"SOLID");
  AcGePoint2dArray v;
  for (auto& p : pts) v.append(p);
  h->appendLoop(AcDbHatch::kDefault, v, AcGeDoubleArray());
  return h;
}
}  // namespace

TEST(JsCodeForms, AnglesAndValues) {
  struct {
    double x;
    const char* angle;
    const char* value;
  } cases[] = {
      {kPi / 2, "PI / 2", "1.570796"}, {kPi, "PI / 1", "3.141593"},   {3 * kPi / 2, "PI * 1.5", "4.712389"},
      {-kPi / 2, "PI / -2", "-1.570796"}, {2 * kPi, "PI * 2", "6.283185"}, {0, "0", "0"},
      {1e-6, "0", "0"},                {0.5, "PI * 0.159155", "1 / 2"}, {0.3, "PI * 0.095493", "0.3"},
      {-0.25, "PI * -0.079577", "1 / -4"},
  };
  // A quotient is written when its divisor is a whole number: 0.5 gives 1 / 2 and -0.25 gives 1 /
  // -4, but 0.3 stays a decimal because 1 / 0.3 is not whole. Angles follow the same idea with PI,
  // so 3 * PI / 2 becomes PI * 1.5, and PI itself becomes PI / 1. A value as small as 1e-6 is
  // written as 0 in both forms.
  for (auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(c.angle, u8(CAcDb2JsCode::GetJsCodeAngle(c.x)));
    EXPECT_EQ(c.value, u8(CAcDb2JsCode::GetJsCodeValue(c.x)));
    // The second argument picks the form: 1 gives that of an angle, 2 the plain value, which is
    // also what the call without it gives.
    EXPECT_EQ(c.angle, u8(CAcDb2JsCode::GetJsCodeValue(c.x, 1)));
    EXPECT_EQ(c.value, u8(CAcDb2JsCode::GetJsCodeValue(c.x, 2)));
  }
  const char* words[] = {"Len", "Angle", "Rad", "TxtHeight", "TxtFactor", "Len", "Len"};
  int codes[] = {0, 1, 2, 3, 4, 5, -1};
  // Codes outside 0 to 4, here 5 and -1, fall back to Len.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(words[i], u8(CAcDb2JsCode::GetJsCodeType(codes[i])));
}

TEST(JsCodeHolder, ResetCopyAndComparison) {
  CJsCode a;
  EXPECT_EQ(0, a.m_nEntity);
  // Each call hands out the current number and moves the counter on, so after two calls it stands
  // at 2, the value the copy is checked for below.
  EXPECT_EQ("id0", u8(a.GetEntVar()));
  EXPECT_EQ("id1", u8(a.GetEntVar()));
  a.m_aCode.Add(L"x");
  a.m_ptBase = P(1, 2);
  a.m_aLayer.Add(JLayer(L"L", L"L"));
  // Adds a number to the holder so that copying, comparing and resetting have one to work on.
  CAcDb2JsCode::AcDb2JScriptCode(a, 2.5, 0);
  CJsCode b(a);
  EXPECT_FALSE(a != b);
  EXPECT_EQ(2, b.m_nEntity);
  // point variables, the counter and the dimension styles are not compared
  b.m_nEntity = 7;
  b.m_aPointVar.Add(JVariable());
  b.m_aDimStyle.append(AcDbObjectId::kNull);
  EXPECT_FALSE(a != b);
  // Each entry changes a single compared field on a fresh copy of a, so a field dropped from the
  // comparison fails under its own name.
  struct {
    const char* name;
    std::function<void(CJsCode&)> change;
  } changes[] = {
      {"line", [](CJsCode& c) { c.m_aCode[0] = L"y"; }},
      {"base", [](CJsCode& c) { c.m_ptBase = P(1, 3); }},
      {"number", [](CJsCode& c) { CAcDb2JsCode::AcDb2JScriptCode(c, 4.0, 2); }},
      {"layer", [](CJsCode& c) { c.m_aLayer.RemoveAll(); }},
      {"text style", [](CJsCode& c) { c.m_aFont.Add(JFont()); }},
      {"scale", [](CJsCode& c) { c.m_aDimScale.Add(JDimScale(L"S", L"D", 1, 1, 1)); }},
  };
  for (auto& c : changes) {
    CJsCode d = a;
    c.change(d);
    EXPECT_TRUE(d != a) << c.name;
  }
  // Reset clears the counter and the base point as well as the lists, so the holder numbers its
  // entities from id0 again.
  b.Reset();
  EXPECT_EQ(0, b.m_aCode.GetSize());
  EXPECT_EQ(0, b.m_nEntity);
  EXPECT_EQ(0, b.m_aValueVar.GetSize());
  EXPECT_EQ(0, b.m_aLayer.GetSize());
  EXPECT_TRUE(b.m_ptBase.isEqualTo(P(0, 0)));
}

TEST(JsCodeHolder, IntoTheScriptsCurrentActionWithItsStyles) {
  CJsCode code;
  code.m_aCode.Add(L"a();");
  code.m_aLayer.Add(JLayer(L"L1", L"L1"));
  code.m_aLayer.Add(JLayer(L"L2", L"L2"));
  code.m_aFont.Add(JFont(L"F1", L"F1", L"", 3, 1));
  JScript script;
  // The script already knows L1, with colour 3, while the code brings its own L1 and a new L2.
  // Only L2 may be added.
  script.m_aLayer.Add(JLayer(L"L1", L"L1", 3));
  code.Add2JScript(script);  // no action yet: one is made
  ASSERT_EQ(1, script.m_aAction.GetSize());
  EXPECT_EQ(0, script.m_nCurAct);
  code.Add2JScript(script);
  // The second call appends to the same action, so the line is there twice, but layers and fonts
  // already present are not added again.
  ASSERT_EQ(2, script.m_aAction[0].m_aCode.GetSize());
  ASSERT_EQ(2, script.m_aLayer.GetSize());
  EXPECT_EQ(3, script.m_aLayer[0].m_nColor);  // the script's own entry stays
  EXPECT_EQ(1, script.m_aFont.GetSize());
}

// Works on the fixture's drawing: tests add entities to model space and convert them by id into a
// fresh holder, so numbering starts at id0 for each conversion.
class JsCode : public SettingsDrawing {
protected:
  AcDbObjectId add(AcDbEntity* e) { return addToModel(db, e); }
  CJsCode convert(std::vector<AcDbObjectId> ids, AcGePoint3d base = AcGePoint3d::kOrigin) {
    CJsCode code;
    // The base point has to be set before the conversion, because the coordinates are written
    // relative to it.
    code.m_ptBase = base;
    AcDbObjectIdArray list;
    for (auto id : ids) list.append(id);
    CAcDb2JsCode::AcDb2JScriptCode(code, list);
    return code;
  }
  AcDbObjectId dimStyle(const wchar_t* name) {
    AcDbDimStyleTable* t = nullptr;
    // EXPECT is used here since ASSERT cannot leave a function that returns a value.
    EXPECT_EQ(Acad::eOk, db->getDimStyleTable(t, AcDb::kForWrite));
    auto* r = new AcDbDimStyleTableRecord;
    r->setName(name);
    AcDbObjectId id;
    EXPECT_EQ(Acad::eOk, t->add(id, r));
    // The record and the table are closed before the id is used, so that the style can be opened
    // again by whoever needs it.
    r->close();
    t->close();
    return id;
  }
};

TEST_F(JsCode, EmptySelectionGivesTheHeaderOnly) {
  auto l = lines(convert({}));
  ASSERT_EQ(4u, l.size());
  // The first line is not compared as a whole: only its start and its closing run of 68 dashes are
  // fixed.
  EXPECT_EQ(0u, l[0].find("//--- 20"));
  EXPECT_EQ(std::string(68, '-'), l[0].substr(l[0].size() - 68));
  EXPECT_EQ("", l[1]);
  EXPECT_EQ("point pt0 = point();", l[2]);
  EXPECT_EQ("", l[3]);
}

TEST_F(JsCode, ALineWithItsDeclarationsInOrder) {
  auto l = lines(convert({add(new AcDbLine(P(3.5, 2), P(5, 0)))}));
  // Drops the first header line, which is not the same on every run.
  l.erase(l.begin());
  // The order is fixed: numbers, points, moves, then entities, with empty lines between. The point
  // (3.5,2) takes two moves, 3.5 along x and 2 upwards. The point (5,0) lies on an axis and takes
  // one move by its distance 5. Its angle is declared as dAngle1 but written directly as 0 at this
  // first use.
  std::vector<std::string> want = {
      "double dLen1 = 3.5;", "double dLen2 = 2;", "double dAngle1 = 0;", "double dRad1 = 5;", "",
      "point pt0 = point();", "point pt1 = pt0; //3.5,2,0", "point pt2 = pt0; //5,0,0", "",
      "//[pt1] - [3.5,2,0];", "move(pt1, dLen1, 0);", "move(pt1, dLen2, PI/2);", "",
      "//[pt2] - [5,0,0];", "move(pt2, dRad1, 0);", "",
      "//[line 3.5,2,0 5,0,0]", "ent id0 = line(pt1, pt2, \"0\", 256);", ""};
  EXPECT_EQ(want, l);
}

TEST_F(JsCode, EntityLinesByKind) {
  // The second style is made once for all cases. It stays when the drawing is cleaned between
  // them, because only model space entities are erased.
  AcDbObjectId other = dimStyle(L"ZK2");
  // Each dimension is shifted in y by the caller, so dimensions of one drawing do not share their
  // points.
  auto rotated = [&](AcDbObjectId style, double y) {
    return new AcDbRotatedDimension(0, P(0, y), P(10, y), P(5, y + 5), L"", style);
  };
  // The entities are made only when their case runs, so they do not mix with those of another
  // case.
  struct Case {
    const char* name;
    std::function<std::vector<AcDbObjectId>()> make;
    std::vector<std::string> inOrder;  // lines or pieces, in this order
    std::vector<std::pair<std::string, int>> counts;
  };
  // Values and points already known are used again: -3.5 is written as -dLen1, so two lengths
  // serve both lines, and the shared end stays pt2. The point (3,0,4) gets its z assigned and is
  // then moved by 3, its distance in the plane, not by 5. A closed polyline of four vertices adds
  // five points, and the bulge of the first vertex appears twice. Lists are declared once and
  // cleared before the next entity; a dimension style gets one scale line however many dimensions
  // use it.
  std::vector<Case> cases = {
      {"reused points and a negated number",
       [&] { return std::vector<AcDbObjectId>{add(new AcDbLine(P(3.5, 2), P(5, 0))),
                                              add(new AcDbLine(P(-3.5, 2), P(5, 0)))}; },
       {"move(pt3, -dLen1, 0);", "move(pt3, dLen2, PI/2);", "ent id1 = line(pt3, pt2, \"0\", 256);"},
       {{"double dLen", 2}}},
      {"angles in PI form first, by name after",
       [&] { return std::vector<AcDbObjectId>{add(new AcDbArc(P(0, 0), 10, kPi / 2, kPi)),
                                              add(new AcDbArc(P(0, 0), 10, kPi / 2, kPi))}; },
       {"double dAngle1 = 1.570796;", "double dAngle2 = 3.141593;", "//[arc 0,0,0 10 PI / 2 PI / 1]",
        "ent id0 = arc(pt1, dRad1, PI / 2, PI / 1, \"0\", 256);",
        "ent id1 = arc(pt1, dRad1, dAngle1, dAngle2, \"0\", 256);"},
       {}},
      {"a circle and a point",
       [&] { return std::vector<AcDbObjectId>{add(new AcDbCircle(P(0, 3), AcGeVector3d::kZAxis, 2.5)),
                                              add(new AcDbPoint(P(0, 3)))}; },
       {"move(pt1, dRad1, PI / 2);", "//[circle 0,3,0 2.5]", "ent id0 = circle(pt1, dRad2, \"0\", 256);",
        "//[dimp 0,3,0];", "ent id1 = dimp(pt1, \"0\", 256);"},
       {}},
      {"a raised point keeps its z and moves by its distance in the plane",
       [&] { return std::vector<AcDbObjectId>{add(new AcDbLine(P(3, 0, 4), P(0, 4, 0)))}; },
       {"double dLen1 = 4;", "double dAngle1 = 0;", "double dRad1 = 3;", "pt1.z = dLen1;", "move(pt1, dRad1, 0);"},
       {}},
      {"a closed polyline adds its first point again",
       [&] { return std::vector<AcDbObjectId>{add(pline({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true, 0.5))}; },
       {"//[polyline]", "points arptPLine;", "doubles ardBulge;", "ardBulge.add(0.5);",
        "ent id0 = pline(arptPLine, ardBulge, 0, \"0\", 256);"},
       {{"arptPLine.add(", 5}, {"ardBulge.add(0.5);", 2}}},
      {"two polylines declare their lists once",
       [&] { return std::vector<AcDbObjectId>{add(pline({{0, 0}, {4, 0}}, false)), add(pline({{0, 1}, {4, 1}}, false)),
                                              add(solid({{0, 0}, {1, 0}, {1, 1}})), add(solid({{5, 5}, {6, 5}, {6, 6}}))}; },
       {"points arptPLine;", "doubles ardBulge;", "arptPLine.clear();", "ardBulge.clear();", "//[填充 Hatch]",
        "points arptHatch;", "ent id2 = hatch(arptHatch, \"SOLID\", 1, 0, \"0\", 256);", "arptHatch.clear();",
        "ent id3 = hatch("},
       {{"points arptPLine;", 1}, {"doubles ardBulge;", 1}, {"points arptHatch;", 1}}},
      {"dimensions of one style, then a second style",
       [&] { return std::vector<AcDbObjectId>{add(rotated(db->dimstyle(), 0)), add(rotated(db->dimstyle(), 20)),
                                              add(rotated(other, 40))}; },
       {"dimTextScale(\"标注0\", \"Standard\", ", "ent id0 = dim(dAngle1, pt1, pt2, pt3, \"\", \"标注0\", \"0\", 256);",
        "ent id1 = dim(dAngle1, ", "\"标注0\"", "dimTextScale(\"标注1\", \"ZK2\", ", "ent id2 = dim(dAngle1, ",
        "\"标注1\""},
       {{"dimTextScale(", 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string s = joined(convert(c.make()));
    size_t at = 0;
    for (const std::string& piece : c.inOrder) {
      // The search goes on after the previous piece, so declarations are also shown to stand
      // before their use.
      size_t found = s.find(piece, at);
      EXPECT_NE(std::string::npos, found) << piece << "\nin\n" << s;
      if (found != std::string::npos) at = found + piece.size();
    }
    for (auto& [piece, n] : c.counts) EXPECT_EQ(n, count(s, piece)) << piece << "\n" << s;
    // clean the drawing for the next case
    for (AcDbObjectId id : modelIds(db)) {
      AcDbEntity* e = nullptr;
      if (acdbOpenObject(e, id, AcDb::kForWrite) == Acad::eOk) {
        e->erase();
        e->close();
      }
    }
  }
}

TEST_F(JsCode, WhatGivesNoCode) {
  // a hatch of arcs only (edge form) and an entity kind without a formatter
  auto* h = new AcDbHatch;
  h->setPattern(AcDbHatch::kPreDefined, L"SOLID");
  AcGeVoidPointerArray edges;
  AcGeIntArray types;
  edges.append(new AcGeCircArc2d(AcGePoint2d(0, 0), 5));
  types.append(2);
  // The loop is given as curve edges, here one full circle of type 2, a circular arc, so the hatch
  // has no vertex list to write out.
  h->appendLoop(AcDbHatch::kExternal, edges, types);
  AcDbObjectId hatch = add(h);
  AcGePoint3dArray fit;
  fit.append(P(0, 0));
  fit.append(P(5, 5));
  fit.append(P(10, 0));
  AcDbObjectId spline = add(new AcDbSpline(fit));
  CJsCode code;
  // The answers differ: -1 for a hatch whose loops give no points, an empty string for an entity
  // kind without code or for a null id.
  EXPECT_EQ("-1", u8(CAcDb2JsCode::AcDb2JScriptCode(code, hatch)));
  EXPECT_EQ("", u8(CAcDb2JsCode::AcDb2JScriptCode(code, spline)));
  EXPECT_EQ("", u8(CAcDb2JsCode::AcDb2JScriptCode(code, AcDbObjectId::kNull)));
  EXPECT_EQ(0, code.m_aCode.GetSize());
  // The counter stays at 0 as well, so an entity that gives no code does not use up a name.
  EXPECT_EQ(0, code.m_nEntity);
}

TEST_F(JsCode, OrdinateAndArcLengthDimensionsGiveTheirStyleAndANumberOnly) {
  auto* ord = new AcDbOrdinateDimension(true, P(5, 3), P(5, 8), L"", db->dimstyle());
  AcDbObjectId ordinate = add(ord);
  AcDbObjectId arc = add(new AcDbArcDimension(P(0, 0), P(10, 0), P(0, 10), P(8, 8), L"", db->dimstyle()));
  AcDbObjectId line = add(new AcDbLine(P(0, 0), P(1, 0)));
  CJsCode code;
  EXPECT_EQ("id0", u8(CAcDb2JsCode::AcDb2JScriptCode(code, ordinate)));
  EXPECT_EQ("id1", u8(CAcDb2JsCode::AcDb2JScriptCode(code, arc)));
  // The two dimensions used up id0 and id1 although no ent line declares them, so the line is
  // named id2.
  EXPECT_EQ("id2", u8(CAcDb2JsCode::AcDb2JScriptCode(code, line)));
  std::vector<std::string> l = lines(code);
  // the style's line once (with its empty line), an empty line per dimension, then the line's own code
  ASSERT_GE(l.size(), 4u);
  // The scale name is numbered from 0 and is tied to the style Standard. The second dimension has
  // the same style and so adds no line of its own.
  EXPECT_EQ(0u, l[0].find("dimTextScale(\"标注0\", \"Standard\", "));
  EXPECT_EQ("", l[1]);
  EXPECT_EQ("", l[2]);
  EXPECT_EQ("", l[3]);
  std::string all = joined(code);
  EXPECT_EQ(1, count(all, "dimTextScale("));
  EXPECT_EQ(std::string::npos, all.find("ent id0"));
  EXPECT_EQ(std::string::npos, all.find("ent id1"));
  EXPECT_NE(std::string::npos, all.find("ent id2 = line("));
  // none of their points became a variable: only the line's two
  EXPECT_EQ(2, code.m_aPointVar.GetSize());
  EXPECT_EQ(3, code.m_nEntity);
}

TEST_F(JsCode, DrawingTextsStayInsideTheirLiterals) {
  // Holds what could end a literal early or break the line: quotes, backslashes, a closing quote
  // followed by a call, a line break, and a last backslash that would swallow the closing quote.
  const wchar_t* nasty = L"say \"hi\" \\ \"); system(\"x\"); //\nnext\\";
  add(new AcDbText(P(1, 1), nasty, AcDbObjectId::kNull, 2.5, 0));
  CJsCode code = convert(modelIds(db));
  std::string s = joined(code);
  // The literal in the code must be exactly what EscapeLiteral makes of the text, with the
  // position and the other arguments around it unchanged.
  EXPECT_NE(std::string::npos,
            s.find("text(pt1, 0, \"" + u8(CRunJImage::EscapeLiteral(nasty)) + "\", dTxtHeight1, dTxtFactor1, 0, 3, "))
      << s;
  for (auto& l : lines(code)) {
    // This covers comment lines too. A line break would turn the rest of the text into code, and a
    // backslash at the end would join the next line to this one, as in C.
    EXPECT_EQ(std::string::npos, l.find_first_of("\r\n")) << l;
    if (!l.empty()) {
      EXPECT_NE('\\', l.back()) << l;
    }
  }
}

namespace {
// Where an entity lies and what it says, relative to a base point, as
// a comparable text.
std::string signature(AcDbEntity* e, const AcGePoint3d& base) {
  // Three decimals absorb the rounding of numbers written as text. Values closer to zero than
  // 0.0005 are set to 0 first; otherwise -0.0001 would print as -0.000 and differ from 0.000.
  auto R = [](double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", std::fabs(v) < 5e-4 ? 0.0 : v);
    return std::string(b);
  };
  // Only x and y are taken relative to the base; z is compared as it stands.
  auto Pt = [&](const AcGePoint3d& p) { return "(" + R(p.x - base.x) + "," + R(p.y - base.y) + "," + R(p.z) + ")"; };
  if (auto* l = AcDbLine::cast(e)) return "line " + Pt(l->startPoint()) + Pt(l->endPoint());
  if (auto* a = AcDbArc::cast(e))
    return "arc " + Pt(a->center()) + R(a->radius()) + " " + R(a->startAngle()) + " " + R(a->endAngle());
  if (auto* c = AcDbCircle::cast(e)) return "circle " + Pt(c->center()) + R(c->radius());
  if (auto* t = AcDbText::cast(e)) {
    ACHAR* s = t->textString();
    std::string out = "text " + Pt(t->position()) + R(t->height()) + " " + u8(CString(s));
    // The text is a copy allocated for the caller, so it is released once it has been put into the
    // result.
    acad_free(s);
    return out;
  }
  if (auto* p = AcDbPolyline::cast(e)) {
    // a closed polyline comes back open, ending at its first vertex again
    std::string out = "pline";
    unsigned n = p->numVerts();
    // A closed polyline is written with one vertex more: for four vertices i runs to 4, and i % n
    // leads back to vertex 0. It then equals the open polyline of five points that the script
    // draws.
    for (unsigned i = 0; i < n + (p->isClosed() ? 1 : 0); ++i) {
      AcGePoint3d v;
      double b = 0;
      p->getPointAt(i % n, v);
      p->getBulgeAt(i % n, b);
      out += " " + Pt(v) + R(b);
    }
    return out;
  }
  if (auto* h = AcDbHatch::cast(e)) {
    std::vector<std::vector<AcGePoint2d>> rings;
    h->loopPolygons(rings);
    // The set sorts the points and drops repeated ones, so it does not matter where a loop starts
    // or whether its first point is repeated at the end.
    std::set<std::string> pts;
    for (auto& r : rings)
      for (auto& p : r) pts.insert(Pt(AcGePoint3d(p.x, p.y, 0)));
    std::string out = "hatch";
    for (auto& p : pts) out += " " + p;
    return out;
  }
  // Dimensions are compared by their defining points, and here by their rotation; their text and
  // style are left out.
  if (auto* d = AcDbRotatedDimension::cast(e))
    return "dim " + R(d->rotation()) + Pt(d->xLine1Point()) + Pt(d->xLine2Point()) + Pt(d->dimLinePoint());
  if (auto* d = AcDbAlignedDimension::cast(e))
    return "dimal " + Pt(d->xLine1Point()) + Pt(d->xLine2Point()) + Pt(d->dimLinePoint());
  if (auto* d = AcDbRadialDimension::cast(e)) return "dimr " + Pt(d->center()) + Pt(d->chordPoint());
  if (auto* d = AcDbDiametricDimension::cast(e)) return "dimd " + Pt(d->chordPoint()) + Pt(d->farChordPoint());
  if (auto* d = AcDb3PointAngularDimension::cast(e))
    return "dima3 " + Pt(d->centerPoint()) + Pt(d->xLine1Point()) + Pt(d->xLine2Point()) + Pt(d->arcPoint());
  if (auto* d = AcDb2LineAngularDimension::cast(e))
    return "dima2 " + Pt(d->xLine1Start()) + Pt(d->xLine1End()) + Pt(d->xLine2Start()) + Pt(d->xLine2End()) +
           Pt(d->arcPoint());
  // Other kinds give only their class name, so an entity redrawn as something else still shows up
  // in the comparison.
  return std::string("other ") + u8(CString(e->isA()->name()));
}

std::multiset<std::string> signatures(const std::vector<AcDbObjectId>& ids, const AcGePoint3d& base) {
  // A multiset ignores the drawing order but keeps duplicates, so an entity drawn twice is
  // noticed.
  std::multiset<std::string> out;
  for (AcDbObjectId id : ids) {
    AcDbEntity* e = nullptr;
    // An id that cannot be opened is left out, and the comparison then shows it as missing.
    if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
    out.insert(signature(e, base));
    e->close();
  }
  return out;
}
}  // namespace

TEST_F(JsCode, CodeRunsAndRedrawsTheSelectionAroundTheBasePoint) {
  const std::string src = zkTestSourceDir();
  ASSERT_FALSE(src.empty());
  ASSERT_EQ(0, system(("mkdir -p '" + root.path + "/Support/Script'").c_str()));
  // Puts the script prelude from the source tree into the support folder of the test's own root,
  // before the script is executed.
  writeText(root.file("Support/Script/script.cxx"), readText(src + "/framework/script/prelude/script.cxx"));

  // A base away from the origin shows that all coordinates are written relative to it: the circle
  // at (120,60) must come back at (20,10).
  const AcGePoint3d base = P(100, 50);
  add(new AcDbLine(P(100, 50), P(110, 50)));
  // Relative to the base the ends are (3.5,2) and (-3.5,2), so this line also runs the code for a
  // negated number.
  add(new AcDbLine(P(103.5, 52), P(96.5, 52)));
  add(new AcDbCircle(P(120, 60), AcGeVector3d::kZAxis, 5));
  add(new AcDbArc(P(90, 40), 7.5, kPi / 4, 3 * kPi / 2));
  add(new AcDbText(P(101, 70), L"标题 plain", AcDbObjectId::kNull, 2.5, 0));
  // If this text were not escaped, the script would not compile or would do something other than
  // draw it.
  add(new AcDbText(P(101, 75), L"q \" b \\ \"); system(\"x\"); //", AcDbObjectId::kNull, 3, 0));
  add(pline({{100, 80}, {110, 80}, {110, 90}}, false, 0.25));
  add(pline({{130, 80}, {140, 80}, {140, 90}, {130, 90}}, true));
  add(solid({{150, 50}, {160, 50}, {160, 60}, {150, 60}}));
  add(new AcDbRotatedDimension(0, P(100, 30), P(120, 30), P(110, 25), L"", db->dimstyle()));
  add(new AcDbAlignedDimension(P(100, 20), P(110, 30), P(104, 27), L"", db->dimstyle()));
  add(new AcDbRadialDimension(P(120, 60), P(125, 60), 2, L"", db->dimstyle()));
  add(new AcDbDiametricDimension(P(115, 60), P(125, 60), 2, L"", db->dimstyle()));
  add(new AcDb3PointAngularDimension(P(90, 40), P(100, 40), P(90, 50), P(97, 47), L"", db->dimstyle()));
  add(new AcDb2LineAngularDimension(P(60, 40), P(70, 40), P(60, 40), P(60, 50), P(66, 46), L"", db->dimstyle()));
  std::vector<AcDbObjectId> originals = modelIds(db);
  CJsCode code = convert(originals, base);
  // The expected signatures have to be taken now, since the originals are erased before the result
  // is drawn.
  std::multiset<std::string> want = signatures(originals, base);

  JScript script;
  code.Add2JScript(script);
  CRunJScriptOut out(script);
  // The script must run without error before anything is compared; on failure its message and the
  // whole code are printed.
  ASSERT_EQ(1, CRunJScript::ExecuteScript(script, out)) << u8(out.m_sError) << "\n" << joined(code);
  // drawn into a fresh drawing: everything lies around its origin
  for (AcDbObjectId id : originals) {
    // Erasing the originals leaves only the redrawn entities in model space.
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForWrite) == Acad::eOk) {
      e->erase();
      e->close();
    }
  }
  AcArray<AcDbObjectId> drawn;
  // Turns what the script produced into entities of the drawing and collects their ids, so only
  // these are compared.
  CAcJImage::DrawScriptOut(drawn, out.m_cDatabase, nullptr);
  std::vector<AcDbObjectId> back(drawn.begin(), drawn.end());
  // The code starts from a point at the origin, so here the origin takes the place of the base
  // used for the originals.
  std::multiset<std::string> got = signatures(back, AcGePoint3d::kOrigin);
  std::string wantText, gotText;
  // The sets are walked in sorted order, so the two texts agree line by line, and a failure shows
  // which entity differs.
  for (auto& s : want) wantText += s + "\n";
  for (auto& s : got) gotText += s + "\n";
  EXPECT_EQ(wantText, gotText) << joined(code);
}

}  // namespace jscode_test
