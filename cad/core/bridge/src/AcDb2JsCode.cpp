// Entities as script source. Every number and point becomes a variable
// declared in a header; each point is moved from pt0 (the base point) to
// its place, so the code redraws the selection relative to the base point.
// Drawing texts go into the code only as escaped string literals.
#include "AcDb2JsCode.h"

#include <cmath>
#include <cstdarg>
#include <vector>

#include "AcGeo3D.h"
#include "AcLayerOpr.h"
#include "AcTextOpr.h"
#include "JDwgSet.h"
#include "RunJImage.h"
#include "StringOpr.h"
#include "dbdim.h"
#include "dbents.h"
#include "dbsymtb.h"

namespace {
const double kPi = 3.141592653589793;
// One tolerance for two tests: whether a number counts as whole, and whether an offset or a z is
// large enough to need its own line of script.
const double kTol = 1e-4;

// The text made here is also the key by which variables are found again, so two values that print
// alike share one variable.
CString T(double v) { return CStringOpr::TrimZero(v, -1, 1); }
CString S(const AcGePoint3d& p) { return CAcGeo3D::SetAcGePoint3D(p); }
// The body of a string literal.
CString Q(const CString& s) { return CRunJImage::EscapeLiteral(s); }
bool whole(double v) { return std::fabs(v - std::trunc(v)) < kTol; }

// Lists that grow by a fixed step copy all they hold on every step; a
// large selection makes them grow by doubling instead.
template <class List>
void doubling(List& list) {
  // Setting the size to what it already is keeps the contents; only the growth step changes. At 64
  // items the step becomes 64, so the next growth leads to 128. It has to be called before the Add
  // that may need the room.
  if (list.GetSize() >= 64) list.SetSize(list.GetSize(), list.GetSize());
}

void emit(CJsCode& code, const CString& line) {
  doubling(code.m_aCode);
  code.m_aCode.Add(line);
}

// A comment holds one line and never ends in a backslash (which would
// carry the next line of code into the comment).
void comment(CJsCode& code, CString line) {
  // A drawing text may hold line breaks; each control character becomes a space so that the rest
  // of the text cannot land on a line of its own and be read as code.
  for (int i = 0; i < line.GetLength(); ++i)
    if (line[i] < 0x20) line.SetAt(i, L' ');
  if (!line.IsEmpty() && line[line.GetLength() - 1] == L'\\') line += L";";
  emit(code, line);
}

// Arguments pass through a variable list, so a CString has to be handed over as GetString() and
// each must fit its wide format specifier.
CString fmt(const wchar_t* f, ...) {
  CString s;
  va_list args;
  va_start(args, f);
  s.FormatV(f, args);
  va_end(args);
  return s;
}

// The point variable holding exactly this text, -1 when none does. Looked
// up through the holder's index: a large selection makes many thousand
// points, and a scan of all of them per point grows with the square.
int findPoint(CJsCode& code, const CString& text) {
  const JVariableArray& vars = code.m_aPointVar;
  const int n = int(vars.GetSize());
  // A list shorter than the indexed count was emptied or cut, so the positions held in the index
  // mean nothing any more and it is built anew from the start.
  if (code.m_nPointIndexed > n) {
    code.m_pointIndex.clear();
    code.m_nPointIndexed = 0;
  }
  // Only variables added since the last call are indexed, which keeps a lookup cheap while points
  // are being added one by one.
  for (int i = code.m_nPointIndexed; i < n; ++i)
    if (vars[i].m_nCust == 0 && vars[i].m_nType != 0) code.m_pointIndex.emplace(vars[i].m_sValue.GetString(), i);
  code.m_nPointIndexed = n;
  auto it = code.m_pointIndex.find(text.GetString());
  if (it == code.m_pointIndex.end()) return -1;
  const JVariable& v = vars[it->second];
  // The index maps a text to a position, and the variable there may have been edited since. A hit
  // counts only if the variable still holds the text.
  if (v.m_nCust == 0 && v.m_nType != 0 && v.GetValue() == text) return it->second;
  // an entry changed behind the index's back
  return vars.FindVariableByValue(text, 0);
}

AcDbDatabase* workingDb() { return acdbHostApplicationServices()->workingDatabase(); }

// Ends an entity: its comment, its line and an empty line.
CString finish(CJsCode& code, const CString& var, const CString& note, const CString& line) {
  // The lines that build the entity's points must already be in the code when this is called. The
  // callers see to that by turning every point into a variable first.
  comment(code, note);
  emit(code, line);
  emit(code, CString());
  return var;
}
}  // namespace

// ---- CJsCode -----------------------------------------------------------------

CJsCode::CJsCode() { Reset(); }

// Leaves the work to the assignment, so a field added to the class must be added there, and to
// Reset, which gives the default constructor its values.
CJsCode::CJsCode(const CJsCode& other) { *this = other; }

CJsCode::~CJsCode() {}

CJsCode& CJsCode::operator=(const CJsCode& other) {
  if (this == &other) return *this;
  m_aCode.Copy(other.m_aCode);
  m_aFont = other.m_aFont;
  m_aLayer = other.m_aLayer;
  m_aPointVar = other.m_aPointVar;
  m_aValueVar = other.m_aValueVar;
  m_ptBase = other.m_ptBase;
  m_nEntity = other.m_nEntity;
  m_aDimStyle = other.m_aDimStyle;
  m_aDimScale = other.m_aDimScale;
  m_aListDeclared.Copy(other.m_aListDeclared);
  // The index holds positions in m_aPointVar, so the list, the index and the indexed count have to
  // be copied together.
  m_pointIndex = other.m_pointIndex;
  m_nPointIndexed = other.m_nPointIndexed;
  return *this;
}

// Compares the code, base point, value variables, fonts, layers and dimension scales. The point
// variables, style ids, entity counter and index take no part.
int CJsCode::operator!=(const CJsCode& other) const {
  if (!CStringOpr::IsSame(m_aCode, other.m_aCode)) return 1;
  if (!m_ptBase.isEqualTo(other.m_ptBase)) return 1;
  if (m_aValueVar.GetSize() != other.m_aValueVar.GetSize()) return 1;
  for (INT_PTR i = 0; i < m_aValueVar.GetSize(); ++i)
    if (m_aValueVar[i] != other.m_aValueVar[i]) return 1;
  if (m_aFont != other.m_aFont || m_aLayer != other.m_aLayer || m_aDimScale != other.m_aDimScale) return 1;
  return 0;
}

void CJsCode::Reset() {
  m_aCode.RemoveAll();
  m_aFont.RemoveAll();
  m_aLayer.RemoveAll();
  m_aPointVar.RemoveAll();
  m_aValueVar.RemoveAll();
  m_ptBase = AcGePoint3d(0, 0, 0);
  m_nEntity = 0;
  m_aDimStyle.setLogicalLength(0);
  m_aDimScale.RemoveAll();
  m_aListDeclared.RemoveAll();
  // Cleared along with the point list; a left-over entry would name a position that no longer
  // exists or belongs to another point.
  m_pointIndex.clear();
  m_nPointIndexed = 0;
}

// The counter runs on over all kinds of entity until Reset, so id0, id1 and so on stay unique
// within one holder's code.
CString CJsCode::GetEntVar() { return fmt(L"id%d", m_nEntity++); }

// Several polylines or hatches share one list name in the same script. The first use writes
// "points arptPLine;", a later one "arptPLine.clear();", since a second declaration of the name
// would clash and old points would run into the new shape.
void CJsCode::DeclareList(const CString& type, const CString& name) {
  for (INT_PTR i = 0; i < m_aListDeclared.GetSize(); ++i)
    if (m_aListDeclared[i] == name) {
      emit(*this, name + L".clear();");
      return;
    }
  m_aListDeclared.Add(name);
  emit(*this, type + L" " + name + L";");
}

// Hands over code, layers and fonts, but not the variable lists. The declarations must therefore
// stand in m_aCode already, where the overload for a selection of ids puts them.
void CJsCode::Add2JScript(JScript& script) {
  // A script without a usable current action, such as an empty one, gets a new action that becomes
  // the current one. Otherwise the code goes behind what that action already holds.
  if (script.m_nCurAct < 0 || script.m_nCurAct >= script.m_aAction.GetSize()) {
    script.m_aAction.Add(JAction());
    script.m_nCurAct = int(script.m_aAction.GetSize() - 1);
  }
  script.m_aAction[script.m_nCurAct].m_aCode.Append(m_aCode);
  // A symbol the script already knows keeps the script's own definition; only missing layers and
  // fonts are added.
  for (INT_PTR i = 0; i < m_aLayer.GetSize(); ++i)
    if (script.m_aLayer.FindStyleBySymbol(m_aLayer[i].m_sDesc) == -1) script.m_aLayer.Add(m_aLayer[i]);
  for (INT_PTR i = 0; i < m_aFont.GetSize(); ++i)
    if (script.m_aFont.FindStyleBySymbol(m_aFont[i].m_sDesc) == -1) script.m_aFont.Add(m_aFont[i]);
}

// ---- CAcDb2JsCode: numbers and points ---------------------------------------

CString CAcDb2JsCode::GetJsCodeType(int category) {
  // The word becomes part of the variable's name: category 1 gives dAngle1, category 2 dRad1, and
  // a plain length dLen1.
  switch (category) {
    case 1: return L"Angle";
    case 2: return L"Rad";
    case 3: return L"TxtHeight";
    case 4: return L"TxtFactor";
    default: return L"Len";
  }
}

// Writes an angle as a share of PI. A quarter turn of PI/2 gives q = 0.5 and r = 2, hence "PI /
// 2"; 120 degrees gives r = 1.5, which is not whole, hence "PI * " with q of about 0.667.
CString CAcDb2JsCode::GetJsCodeAngle(double radians) {
  double q = radians / kPi;
  // Zero has to be caught before the reciprocal is taken.
  if (std::fabs(q) < 1e-5) return L"0";
  double r = 1 / q;
  if (whole(r)) return L"PI / " + T(r);
  return L"PI * " + T(q);
}

CString CAcDb2JsCode::GetJsCodeValue(double value) {
  if (std::fabs(value) < 1e-5) return L"0";
  double r = 1 / value;
  if (whole(r)) return L"1 / " + T(r);
  return T(value);
}

CString CAcDb2JsCode::GetJsCodeValue(double value, int category) {
  return category == 1 ? GetJsCodeAngle(value) : GetJsCodeValue(value);
}

// Gives the script text for a number and registers a variable for it if none fits. The category is
// part of the match, so a length of 5 and a radius of 5 get separate variables.
CString CAcDb2JsCode::AcDb2JScriptCode(CJsCode& code, double value, int category) {
  CString t = T(value);
  int at = code.m_aValueVar.FindVariableByValue(t, category);
  if (at >= 0) return code.m_aValueVar[at].m_sName;
  // A mirrored value reuses the variable with a minus sign: once 250 is dLen1, -250 comes back as
  // "-dLen1" and nothing is added.
  at = code.m_aValueVar.FindVariableByValue(T(-value), category);
  if (at >= 0) return L"-" + code.m_aValueVar[at].m_sName;
  JVariable v;
  v.m_nType = 0;
  v.m_nStat = -1;
  v.m_nCust = category;
  // Numbers run separately in each category from 1. The arguments repeat the type, state and
  // category set just above, so the search meets the variables this method makes.
  int last = code.m_aValueVar.GetVariableLastType(0, -1, category);
  v.m_nID = last >= 0 ? code.m_aValueVar[last].m_nID + 1 : 1;
  v.m_sName = fmt(L"d%s%d", GetJsCodeType(category).GetString(), v.m_nID);
  v.SetValue(t);
  doubling(code.m_aValueVar);
  code.m_aValueVar.Add(v);
  // The first use of an angle returns the PI expression itself, while later uses of the same angle
  // find the variable and return its name.
  return category == 1 ? GetJsCodeAngle(value) : v.m_sName;
}

// Returns the name of the variable for a point. A new point also writes the lines that move it
// into place, so callers must ask for it before they write the line that uses it.
CString CAcDb2JsCode::AcDb2JScriptCode(CJsCode& code, AcGePoint3d point) {
  // Points are matched by their text, so corners shared by several entities become one variable
  // and are moved only once.
  CString s = S(point);
  int at = findPoint(code, s);
  if (at >= 0) return code.m_aPointVar[at].m_sName;
  JVariable v;
  v.m_nType = 1;
  v.m_nStat = 2;
  v.m_nCust = 0;
  int last = code.m_aPointVar.GetVariableLastType(1, 2, 0);
  v.m_nID = last >= 0 ? code.m_aPointVar[last].m_nID + 1 : 1;
  v.m_sName = fmt(L"pt%d", v.m_nID);
  v.SetValue(s);
  doubling(code.m_aPointVar);
  code.m_aPointVar.Add(v);
  const CString name = v.m_sName;
  emit(code, fmt(L"//[%s] - [%s];", name.GetString(), s.GetString()));
  if (std::fabs(point.z) > kTol)
    emit(code, fmt(L"%s.z = %s;", name.GetString(), AcDb2JScriptCode(code, point.z, 0).GetString()));
  const AcGePoint3d& base = code.m_ptBase;
  // The move runs in the plane (z is set on its own above), so the polar
  // form takes the plane distance.
  double d = CAcGeo3D::GetLength(base, point, 0);
  // A whole distance gives one polar move: from base (0,0) to (300,400) d is 500, so the point
  // moves by dRad1 at its angle. For (100,50) d is about 111.8, so two moves follow, 100 along x
  // and 50 along y. A point on the base gets no move at all.
  if (whole(d) && std::fabs(d) > kTol) {
    CString angle = AcDb2JScriptCode(code, CAcGeo3D::GetAngle(base, point, 1), 1);
    CString dist = AcDb2JScriptCode(code, d, 2);
    emit(code, fmt(L"move(%s, %s, %s);", name.GetString(), dist.GetString(), angle.GetString()));
  } else {
    // The offset may be negative; the value lookup then gives a minus sign before a known length
    // where it can.
    if (std::fabs(point.x - base.x) > kTol)
      emit(code, fmt(L"move(%s, %s, 0);", name.GetString(),
                     AcDb2JScriptCode(code, point.x - base.x, 0).GetString()));
    if (std::fabs(point.y - base.y) > kTol)
      emit(code, fmt(L"move(%s, %s, PI/2);", name.GetString(),
                     AcDb2JScriptCode(code, point.y - base.y, 0).GetString()));
  }
  emit(code, CString());
  return name;
}

// ---- Layers and styles ---------------------------------------------------------

CString CAcDb2JsCode::AcDbLayer2JScriptCode(CJsCode& code, AcDbObjectId layer) {
  JLayer l;
  CAcLayerOpr::GetLayer(l, layer, workingDb());
  // Each layer is kept once, keyed by its symbol, and the entity's line refers to it by that same
  // symbol.
  if (code.m_aLayer.FindStyleBySymbol(l.m_sDesc) == -1) code.m_aLayer.Add(l);
  return l.m_sDesc;
}

CString CAcDb2JsCode::AcDbTextStyle2JScriptCode(CJsCode& code, AcDbObjectId style) {
  JFont f;
  CAcTextOpr::GetTextStyle(f, style, workingDb());
  if (code.m_aFont.FindStyleBySymbol(f.m_sDesc) == -1) code.m_aFont.Add(f);
  return f.m_sDesc;
}

// A dimension style is known in the script by its place in m_aDimStyle, so the first is 标注0. Its
// dimTextScale line is written only at first use, which puts it ahead of the dimension that needs
// it.
CString CAcDb2JsCode::AcDbDimStyle2JScriptCode(CJsCode& code, AcDbObjectId style) {
  for (int i = 0; i < code.m_aDimStyle.length(); ++i)
    if (code.m_aDimStyle[i] == style) return fmt(L"标注%d", i);
  // The name takes the length before the append, which is the index the style is about to get and
  // the one the loop above will find.
  CString name = fmt(L"标注%d", code.m_aDimStyle.length());
  code.m_aDimStyle.append(style);
  CString recordName;
  double n1 = 1, n2 = 1, n3 = 1;
  AcDbDimStyleTableRecord* rec = nullptr;
  // A null or unreadable style still gets its line, with an empty record name and all three
  // factors 1.
  if (!style.isNull() && acdbOpenObject(rec, style, AcDb::kForRead) == Acad::eOk && rec) {
    const ACHAR* s = nullptr;
    rec->getName(s);
    // getName gives a pointer into the record, so the text is copied before the record is closed.
    recordName = s ? s : L"";
    double f = rec->dimlfac(), t = rec->dimtxt();
    rec->close();
    double h = CJDwgSet::GetDimStyleParam(CString()).m_dTextHeight;
    // The scale is the style's text height over the height from GetDimStyleParam, with 1 when that
    // height is near zero. With t = 5, h = 2.5 and dimlfac 10, k is 2, n1 is 20 and n2 is 2.
    double k = h > kTol ? t / h : 1;
    n1 = k * f;
    n2 = k;
  }
  emit(code, fmt(L"dimTextScale(\"%s\", \"%s\", %g, %g, %g);", name.GetString(), Q(recordName).GetString(), n1, n2,
                 n3));
  emit(code, CString());
  return name;
}

// ---- Entities --------------------------------------------------------------------

CString CAcDb2JsCode::AcDb2JScriptCode(CJsCode& code, AcDbLine* line) {
  // Both points go into locals first. Each call may write code of its own, and inside one argument
  // list their order would not be fixed.
  CString p1 = AcDb2JScriptCode(code, line->startPoint());
  CString p2 = AcDb2JScriptCode(code, line->endPoint());
  CString L = AcDbLayer2JScriptCode(code, line->layerId());
  CString E = code.GetEntVar();
  return finish(code, E, fmt(L"//[line %s %s]", S(line->startPoint()).GetString(), S(line->endPoint()).GetString()),
                fmt(L"ent %s = line(%s, %s, \"%s\", %d);", E.GetString(), p1.GetString(), p2.GetString(),
                    Q(L).GetString(), line->colorIndex()));
}

CString CAcDb2JsCode::AcDb2JScriptCode(CJsCode& code, AcDbCircle* circle) {
  CString c = AcDb2JScriptCode(code, circle->center());
  // Category 2 is also that of the polar distances, so a radius of 500 and a move by 500 share one
  // variable.
  CString r = AcDb2JScriptCode(code, circle->radius(), 2);
  CString L = AcDbLayer2JScriptCode(code, circle->layerId());
  CString E = code.GetEntVar();
  return finish(code, E, fmt(L"//[circle %s %s]", S(circle->center()).GetString(), T(circle->radius()).GetString()),
                fmt(L"ent %s = circle(%s, %s, \"%s\", %d);", E.GetString(), c.GetString(), r.GetString(),
                    Q(L).GetString(), circle->colorIndex()));
}

CString CAcDb2JsCode::AcDb2JScriptCode(CJsCode& code, AcDbArc* arc) {
  CString c = AcDb2JScriptCode(code, arc->center());
  CString r = AcDb2JScriptCode(code, arc->radius(), 2);
  // An angle may come back as a PI expression or as a variable name, and both the comment and the
  // arc call take whichever it is.
  CString a0 = AcDb2JScriptCode(code, arc->startAngle(), 1);
  CString a1 = AcDb2JScriptCode(code, arc->endAngle(), 1);
  CString L = AcDbLayer2JScriptCode(code, arc->layerId());
  CString E = code.GetEntVar();
  return finish(code, E,
                fmt(L"//[arc %s %s %s %s]", S(arc->center()).GetString(), T(arc->radius()).GetString(),
                    a0.GetString(), a1.GetString()),
                fmt(L"ent %s = arc(%s, %s, %s, %s, \"%s\", %d);", E.GetString(), c.GetString(), r.GetString(),
                    a0.GetString(), a1.GetString(), Q(L).GetString(), arc->colorIndex()));
}

CString CAcDb2JsCode::AcDb2JScriptCode(CJsCode& code, AcDbText* text) {
  int h = int(text->horizontalMode()), v = int(text->verticalMode());
  AcGePoint3d at = text->position();
  // Aligned (3) and fit (5) text is placed by its position; other text with a set alignment is
  // placed by its alignment point.
  if (!text->isDefaultAlignment()) at = (h == 3 || h == 5) ? text->position() : text->alignmentPoint();
  if (h == 4) {  // middle: centred both ways on the alignment point
    at = text->alignmentPoint();
    h = 1;
    v = 2;
  }
  // The script counts vertical modes the other way round: baseline 0 becomes 3, bottom 1 becomes
  // 2, middle 2 becomes 1 and top 3 becomes 0.
  v = 3 - v;
  // textString returns a buffer the caller owns, so it is copied and then freed.
  ACHAR* raw = text->textString();
  CString str(raw ? raw : L"");
  acad_free(raw);
  CString style = AcDbTextStyle2JScriptCode(code, text->textStyle());
  CString p = AcDb2JScriptCode(code, at);
  CString height = AcDb2JScriptCode(code, text->height(), 3);
  CString factor = AcDb2JScriptCode(code, text->widthFactor(), 4);
  CString rot = AcDb2JScriptCode(code, text->rotation(), 1);
  CString L = AcDbLayer2JScriptCode(code, text->layerId());
  CString E = code.GetEntVar();
  // The text appears twice: unescaped in the comment, where comment() strips its line breaks, and
  // through Q in the string literal, where a quote would otherwise end it.
  return finish(code, E,
                fmt(L"//[text %s %s %s %s %s %d %d]", S(at).GetString(), T(text->rotation()).GetString(),
                    str.GetString(), T(text->height()).GetString(), T(text->widthFactor()).GetString(), h, v),
                fmt(L"ent %s = text(%s, %s, \"%s\", %s, %s, %d, %d, \"%s\", \"%s\", %d);", E.GetString(),
                    p.GetString(), rot.GetString(), Q(str).GetString(), height.GetString(), factor.GetString(), h,
                    v, Q(style).GetString(), Q(L).GetString(), text->colorIndex()));
}

CString CAcDb2JsCode::AcDb2JScriptCode(CJsCode& code, AcDbPoint* point) {
  CString p = AcDb2JScriptCode(code, point->position());
  CString L = AcDbLayer2JScriptCode(code, point->layerId());
  CString E = code.GetEntVar();
  return finish(code, E, fmt(L"//[dimp %s];", S(point->position()).GetString()),
                fmt(L"ent %s = dimp(%s, \"%s\", %d);", E.GetString(), p.GetString(), Q(L).GetString(),
                    point->colorIndex()));
}

CString CAcDb2JsCode::AcDb2JScriptCode(CJsCode& code, AcDbPolyline* pline) {
  AcGePoint3dArray pts;
  AcGeDoubleArray bulges;
  for (unsigned int i = 0; i < pline->numVerts(); ++i) {
    AcGePoint3d p;
    // An unreadable vertex is left out together with its bulge, so that the two lists stay in
    // step.
    if (pline->getPointAt(i, p) != Acad::eOk) continue;
    double b = 0;
    if (pline->getBulgeAt(i, b) != Acad::eOk) b = 0;
    pts.append(p);
    bulges.append(b);
  }
  // "-1" tells the caller that nothing was drawn. It is returned before an entity number is used
  // or a line is written.
  if (pts.isEmpty()) return L"-1";
  // The script gets an open list, so closing is done by repeating the first vertex: a closed
  // triangle adds four points. The last one finds the first one's variable and needs no new moves.
  if (pline->isClosed()) {
    pts.append(pts[0]);
    bulges.append(bulges[0]);
  }
  CString L = AcDbLayer2JScriptCode(code, pline->layerId());
  CString E = code.GetEntVar();
  comment(code, L"//[polyline]");
  code.DeclareList(L"points", L"arptPLine");
  code.DeclareList(L"doubles", L"ardBulge");
  for (int i = 0; i < pts.length(); ++i) {
    CString p = AcDb2JScriptCode(code, pts[i]);
    emit(code, fmt(L"arptPLine.add(%s);", p.GetString()));
    emit(code, fmt(L"ardBulge.add(%s);", T(bulges[i]).GetString()));
  }
  double width = 0;
  // No constant width can be read when the segments differ, and the script then gets 0.
  if (pline->getConstantWidth(width) != Acad::eOk) width = 0;
  emit(code, fmt(L"ent %s = pline(arptPLine, ardBulge, %s, \"%s\", %d);", E.GetString(), T(width).GetString(),
                 Q(L).GetString(), pline->colorIndex()));
  emit(code, CString());
  return E;
}

CString CAcDb2JsCode::AcDb2JScriptCode(CJsCode& code, AcDbHatch* hatch) {
  // the polyline loops, then gathered into one list: each further loop that
  // touches what is gathered joins it, the rest start the next group
  std::vector<JPoint3dArray> loops;
  for (int i = 0; i < hatch->numLoops(); ++i) {
    Adesk::Int32 type = 0;
    AcGePoint2dArray verts;
    AcGeDoubleArray bulges;
    hatch->getLoopAt(i, type, verts, bulges);
    if (verts.isEmpty()) continue;
    JPoint3dArray loop;
    for (int k = 0; k < verts.length(); ++k) loop.Add(JPoint3d(verts[k].x, verts[k].y, 0));
    loops.push_back(loop);
  }
  JPoint3dArray all;
  while (!loops.empty()) {
    JPoint3dArray gathered = loops.front();
    loops.erase(loops.begin());
    // Runs from the back so that erasing a loop does not shift those still to be tested. The
    // rectangles decide, and the gathered one grows as loops join. If A touches B and B touches C,
    // C is tested against A alone and stays, B joins, and C starts the next group.
    for (int k = int(loops.size()) - 1; k >= 0; --k) {
      if (!loops[k].GetRect().IsIntersect(gathered.GetRect())) continue;
      gathered.Append(loops[k]);
      loops.erase(loops.begin() + k);
    }
    all.Append(gathered);
  }
  // As with a polyline, a hatch that yields no points writes nothing and uses no entity number.
  if (all.GetSize() == 0) return L"-1";
  CString L = AcDbLayer2JScriptCode(code, hatch->layerId());
  CString E = code.GetEntVar();
  comment(code, L"//[填充 Hatch]");
  code.DeclareList(L"points", L"arptHatch");
  for (INT_PTR i = 0; i < all.GetSize(); ++i) {
    CString p = AcDb2JScriptCode(code, AcGePoint3d(all[i].x, all[i].y, all[i].z));
    emit(code, fmt(L"arptHatch.add(%s);", p.GetString()));
  }
  emit(code, fmt(L"ent %s = hatch(arptHatch, \"%s\", %s, %s, \"%s\", %d);", E.GetString(),
                 Q(hatch->patternName()).GetString(), T(hatch->patternScale()).GetString(),
                 T(hatch->patternAngle()).GetString(), Q(L).GetString(), hatch->colorIndex()));
  emit(code, CString());
  return E;
}

CString CAcDb2JsCode::AcDb2JScriptCode(CJsCode& code, AcDbDimension* dim) {
  CString L = AcDbLayer2JScriptCode(code, dim->layerId());
  CString E = code.GetEntVar();
  CString style = AcDbDimStyle2JScriptCode(code, dim->dimensionStyle());
  CString text = dim->dimensionText();
  // The arguments common to all kinds of dimension. It is joined to the finished front part and
  // never used as a format, because a percent sign in the dimension's text would be taken for a
  // specifier.
  const CString tail = fmt(L"\"%s\", \"%s\", \"%s\", %d);", Q(text).GetString(), Q(style).GetString(),
                           Q(L).GetString(), dim->colorIndex());
  auto P = [&](const AcGePoint3d& p) { return AcDb2JScriptCode(code, p); };
  if (auto* d = AcDbRotatedDimension::cast(dim)) {
    // The points are resolved before the comment is written; their own moves would otherwise come
    // between the comment and its dimension.
    CString a = P(d->xLine1Point()), b = P(d->xLine2Point()), c = P(d->dimLinePoint());
    CString r = AcDb2JScriptCode(code, d->rotation(), 1);
    comment(code, fmt(L"//[dim %s %s %s %s];", T(d->rotation()).GetString(), S(d->xLine1Point()).GetString(),
                      S(d->xLine2Point()).GetString(), S(d->dimLinePoint()).GetString()));
    emit(code, fmt(L"ent %s = dim(%s, %s, %s, %s, ", E.GetString(), r.GetString(), a.GetString(), b.GetString(),
                   c.GetString()) + tail);
  } else if (auto* d = AcDbAlignedDimension::cast(dim)) {
    CString a = P(d->xLine1Point()), b = P(d->xLine2Point()), c = P(d->dimLinePoint());
    comment(code, fmt(L"//[dim %s %s %s];", S(d->xLine1Point()).GetString(), S(d->xLine2Point()).GetString(),
                      S(d->dimLinePoint()).GetString()));
    emit(code, fmt(L"ent %s = dim(%s, %s, %s, ", E.GetString(), a.GetString(), b.GetString(), c.GetString()) + tail);
  } else if (auto* d = AcDbRadialDimension::cast(dim)) {
    CString a = P(d->center()), b = P(d->chordPoint());
    comment(code, fmt(L"//[dimr %s %s %s];", S(d->center()).GetString(), S(d->chordPoint()).GetString(),
                      T(d->leaderLength()).GetString()));
    emit(code, fmt(L"ent %s = dimr(%s, %s, %s, ", E.GetString(), a.GetString(), b.GetString(),
                   T(d->leaderLength()).GetString()) + tail);
  } else if (auto* d = AcDbDiametricDimension::cast(dim)) {
    // The dimension stores two opposite points of the circle, while dimd is given a centre and one
    // point. Chord points (10,0) and (-10,0) give the centre (0,0).
    AcGePoint3d m = CAcGeo3D::GetLineMidPoint(d->chordPoint(), d->farChordPoint());
    CString a = P(m), b = P(d->chordPoint());
    comment(code, fmt(L"//[dimd %s %s %s];", S(m).GetString(), S(d->chordPoint()).GetString(),
                      T(d->leaderLength()).GetString()));
    emit(code, fmt(L"ent %s = dimd(%s, %s, %s, ", E.GetString(), a.GetString(), b.GetString(),
                   T(d->leaderLength()).GetString()) + tail);
  } else if (auto* d = AcDb3PointAngularDimension::cast(dim)) {
    CString a = P(d->xLine1Point()), b = P(d->xLine2Point()), c = P(d->arcPoint()), o = P(d->centerPoint());
    comment(code, fmt(L"//[dima %s %s %s %s];", S(d->centerPoint()).GetString(), S(d->xLine1Point()).GetString(),
                      S(d->xLine2Point()).GetString(), S(d->arcPoint()).GetString()));
    // The script call takes the centre first, then the two line points and the arc point.
    emit(code, fmt(L"ent %s = dima(%s, %s, %s, %s, ", E.GetString(), o.GetString(), a.GetString(), b.GetString(),
                   c.GetString()) + tail);
  } else if (auto* d = AcDb2LineAngularDimension::cast(dim)) {
    CString a = P(d->xLine1Start()), b = P(d->xLine1End()), c = P(d->xLine2Start()), e = P(d->xLine2End()),
            f = P(d->arcPoint());
    comment(code, fmt(L"//[dima %s %s %s %s %s];", S(d->xLine1Start()).GetString(), S(d->xLine1End()).GetString(),
                      S(d->xLine2Start()).GetString(), S(d->xLine2End()).GetString(), S(d->arcPoint()).GetString()));
    emit(code, fmt(L"ent %s = dima(%s, %s, %s, %s, %s, ", E.GetString(), a.GetString(), b.GetString(), c.GetString(),
                   e.GetString(), f.GetString()) + tail);
  }
  emit(code, CString());
  return E;
}

// ---- Ids and selections -------------------------------------------------------

CString CAcDb2JsCode::AcDb2JScriptCode(CJsCode& code, AcDbObjectId id) {
  AcDbEntity* e = nullptr;
  // An entity that cannot be opened gives an empty name and no code, and so does one of a kind not
  // listed below.
  if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk || !e) return CString();
  CString var;
  if (auto* p = AcDbLine::cast(e))
    var = AcDb2JScriptCode(code, p);
  else if (auto* p = AcDbCircle::cast(e))
    var = AcDb2JScriptCode(code, p);
  else if (auto* p = AcDbArc::cast(e))
    var = AcDb2JScriptCode(code, p);
  else if (auto* p = AcDbText::cast(e))
    var = AcDb2JScriptCode(code, p);
  else if (auto* p = AcDbDimension::cast(e))
    var = AcDb2JScriptCode(code, p);
  else if (auto* p = AcDbHatch::cast(e))
    var = AcDb2JScriptCode(code, p);
  else if (auto* p = AcDbPolyline::cast(e))
    var = AcDb2JScriptCode(code, p);
  else if (auto* p = AcDbPoint::cast(e))
    var = AcDb2JScriptCode(code, p);
  // Everything between the open and this line falls through to here. An entity left open for
  // reading could not be opened for writing later.
  e->close();
  return var;
}

// Writes a whole selection. Set the base point first and start from a reset holder: the head
// declares every variable the holder has, so a second call would declare the earlier ones again.
void CAcDb2JsCode::AcDb2JScriptCode(CJsCode& code, AcDbObjectIdArray ids) {
  // The entities come first because they fill the variable lists from which the head is then
  // written.
  for (int i = 0; i < ids.length(); ++i) AcDb2JScriptCode(code, ids[i]);
  CStringArray head;
  CString when;
  COleDateTime now = COleDateTime::GetCurrentTime();
  CStringOpr::Time2CString(when, now, 2);
  head.Add(fmt(L"//--- %s --------------------------------------------------------------------", when.GetString()));
  for (INT_PTR i = 0; i < code.m_aValueVar.GetSize(); ++i)
    head.Add(fmt(L"double %s = %s;", code.m_aValueVar[i].m_sName.GetString(),
                 code.m_aValueVar[i].GetValue().GetString()));
  head.Add(CString());
  head.Add(L"point pt0 = point();");
  // Every point starts as a copy of pt0 and is moved by the lines further down, so changing pt0
  // alone shifts the whole result. The text behind it is the point's place in the drawing.
  for (INT_PTR i = 0; i < code.m_aPointVar.GetSize(); ++i)
    head.Add(fmt(L"point %s = pt0; //%s", code.m_aPointVar[i].m_sName.GetString(),
                 code.m_aPointVar[i].GetValue().GetString()));
  head.Add(CString());
  // Goes in front of the entity code, since the script needs its variables declared before the
  // first move uses them.
  code.m_aCode.InsertAt(0, &head);
}
