// script.cxx: the script language as authors see it, loaded before every run.
// Parsed once per interpreter and reused, so it stays small and includes
// nothing (the C library is already declared by the interpreter).
//
// Drawing functions write one image line each ("KIND=|=key=|=value...")
// through joutputscript and return the new image's id (g_nCurId), 0 when the
// line made no image. Their last two arguments are the layer ("" leaves the
// default) and the colour (256 by layer, 0 by block). Angles are radians.
//   point, move                     points and moving them by distance/angle
//   points, doubles, ents           growing lists: add(v), size(), [i], clear()
//   line, pline, circle, arc, text  curves and texts
//   hatch                           a filled boundary with a pattern
//   dim (rotated, aligned), dimr (radius), dimd (diameter),
//   dima (angle: 3 points or 2 lines), dimp (a point), dimTextScale
//   block, defblock                 block insertion and definition from a file
// Edits and queries on images already made (one id or an ents list):
//   copy, move, mirror, rotate, scale, erase, setattr, getattr, getnum

// The host's built-ins; registered after this file is loaded.
int jmessage(const char* text, int flags);
int joutputscript(const char* line);
int joutputreturn(const char* line);
int JCalculate(const char* expression);
int jcall(const char* path, int action, const char* arguments);
int JGetTextStyle(const char* style, const char* key);
int JSetTextStyle(const char* style, const char* key, const char* value);
int JAddWatch(const char* name, const char* value);
int JCallFunction(const char* name, const char* arguments, const char* types);
int JVarResult(const char* value);
int JSetVar(const char* name, const char* value);

extern const double PI = 3.14159265358979323846;

// 8-bit text (GBK) owned by value; GetBuffer hands it to the built-ins.
class CString {
 public:
  CString() : m_p(0) { Set("", 0); }
  CString(const char* s) : m_p(0) { Set(s ? s : "", 0); }
  CString(const CString& o) : m_p(0) { Set(o.m_p, 0); }
  ~CString() { free(m_p); }
  CString& operator=(const CString& o) { if (this != &o) Set(o.m_p, 0); return *this; }
  CString& operator=(const char* s) { CString t(s); Set(t.m_p, 0); return *this; }
  CString& operator+=(const CString& o) { CString t(o); Set(t.m_p, 1); return *this; }
  CString& operator+=(const char* s) { CString t(s); Set(t.m_p, 1); return *this; }
  CString operator+(const CString& o) const { CString r(*this); r += o; return r; }
  CString operator+(const char* s) const { CString r(*this); r += s; return r; }
  bool operator==(const CString& o) const { return strcmp(m_p, o.m_p) == 0; }
  bool operator==(const char* s) const { return strcmp(m_p, s ? s : "") == 0; }
  bool operator!=(const CString& o) const { return !(*this == o); }
  bool operator!=(const char* s) const { return !(*this == s); }
  int GetLength() const { return (int)strlen(m_p); }
  bool IsEmpty() const { return m_p[0] == 0; }
  char* GetBuffer() { return m_p; }
  const char* GetBuffer() const { return m_p; }
  operator const char*() const { return m_p; }
 private:
  // Replaces (append 0) or extends (append 1) the text; s never aliases m_p.
  void Set(const char* s, int append) {
    size_t old = append && m_p ? strlen(m_p) : 0;
    size_t n = strlen(s);
    char* p = (char*)malloc(old + n + 1);
    if (old) memcpy(p, m_p, old);
    memcpy(p + old, s, n + 1);
    free(m_p);
    m_p = p;
  }
  char* m_p;
};
CString operator+(const char* a, const CString& b) { return CString(a) + b; }

// A 3D point, built as point(x, y, z); point() is the origin.
struct point {
  double x, y, z;
  point() : x(0), y(0), z(0) {}
  point(double ax, double ay, double az = 0) : x(ax), y(ay), z(az) {}
};

// Moves p by a distance along an angle in the XY plane; gives p back.
point& move(point& p, double dist, double angle) {
  p.x += dist * cos(angle);
  p.y += dist * sin(angle);
  return p;
}

// A growing list of plain values (points, numbers, image ids).
template <class T>
class JList {
 public:
  JList() : m_p(0), m_n(0), m_cap(0) {}
  JList(const JList& o) : m_p(0), m_n(0), m_cap(0) { *this = o; }
  ~JList() { free(m_p); }
  JList& operator=(const JList& o) {
    if (this == &o) return *this;
    m_n = 0;
    for (int i = 0; i < o.m_n; i++) add(o.m_p[i]);
    return *this;
  }
  void add(const T& v) {
    T copy = v;  // v may live in the block that grows
    if (m_n == m_cap) {
      int cap = m_cap ? 2 * m_cap : 8;
      T* p = (T*)realloc(m_p, cap * sizeof(T));
      if (!p) return;
      m_p = p;
      m_cap = cap;
    }
    m_p[m_n++] = copy;
  }
  int size() const { return m_n; }
  void clear() { m_n = 0; }
  T& operator[](int i) { return m_p[i]; }
  const T& operator[](int i) const { return m_p[i]; }
 private:
  T* m_p;
  int m_n, m_cap;
};
typedef int ent;  // an image's id
typedef JList<point> points;
typedef JList<double> doubles;
typedef JList<int> ents;

// Any value as text, the way the host reads results back.
CString X2S(double v) { char b[64]; snprintf(b, sizeof b, "%.15g", v); return CString(b); }
CString X2S(int v) { char b[32]; snprintf(b, sizeof b, "%d", v); return CString(b); }
CString X2S(long v) { char b[32]; snprintf(b, sizeof b, "%ld", v); return CString(b); }
CString X2S(long long v) { char b[32]; snprintf(b, sizeof b, "%lld", v); return CString(b); }
CString X2S(unsigned v) { return X2S((long long)v); }
CString X2S(unsigned long v) { char b[32]; snprintf(b, sizeof b, "%lu", v); return CString(b); }
CString X2S(unsigned long long v) { char b[32]; snprintf(b, sizeof b, "%llu", v); return CString(b); }
CString X2S(bool v) { return CString(v ? "1" : "0"); }
CString X2S(const char* v) { return CString(v); }
CString X2S(const CString& v) { return v; }
// A point's coordinate as the host writes points: "%f" without trailing
// zeros and point, so image lines and read-backs carry the same digits.
CString JPointNumber(double v) {
  if (!(v - v == 0)) return CString("0");  // not finite
  char b[400];
  snprintf(b, sizeof b, "%f", v);
  size_t n = strlen(b);
  while (n && b[n - 1] == '0') b[--n] = 0;
  if (n && b[n - 1] == '.') b[--n] = 0;
  return CString(b);
}
CString X2S(const point& p) { return JPointNumber(p.x) + "," + JPointNumber(p.y) + "," + JPointNumber(p.z); }

// Results the built-ins assign.
int g_nJResult0 = 0, g_nJResult1 = 0, g_nJResult2 = 0, g_nJResult3 = 0, g_nJResult4 = 0,
    g_nJResult5 = 0, g_nJResult6 = 0, g_nJResult7 = 0, g_nJResult8 = 0, g_nJResult9 = 0;
double g_dJResult0 = 0, g_dJResult1 = 0, g_dJResult2 = 0, g_dJResult3 = 0, g_dJResult4 = 0,
       g_dJResult5 = 0, g_dJResult6 = 0, g_dJResult7 = 0, g_dJResult8 = 0, g_dJResult9 = 0;
CString g_sJResult0, g_sJResult1, g_sJResult2, g_sJResult3, g_sJResult4,
        g_sJResult5, g_sJResult6, g_sJResult7, g_sJResult8, g_sJResult9;
int g_nLastId = 0;  // after a line: the ids it made are g_nLastId+1 .. g_nCurId
int g_nCurId = 0;
double g_dStartX = 0, g_dStartY = 0, g_dStartZ = 0;

// A list's items as text joined by sep, in one growing block so that long
// lists take linear time.
template <class L>
CString JJoin(const L& v, char sep) {
  size_t n = 0, cap = 64;
  char* b = (char*)malloc(cap);
  if (!b) return CString();
  b[0] = 0;
  for (int i = 0; i < v.size(); i++) {
    CString item = X2S(v[i]);
    size_t k = (size_t)item.GetLength();
    if (n + k + 2 > cap) {
      while (n + k + 2 > cap) cap *= 2;
      char* grown = (char*)realloc(b, cap);
      if (!grown) break;
      b = grown;
    }
    if (i) b[n++] = sep;
    memcpy(b + n, item.GetBuffer(), k + 1);
    n += k;
  }
  CString out(b);
  free(b);
  return out;
}

// A list as text: items joined by ";".
template <class T>
CString X2S(const JList<T>& v) { return JJoin(v, ';'); }

// Builds one output line: the first field, then "=|=" and each further field.
struct JOutLine {
  CString s;
  JOutLine(const char* first) : s(first) {}
  JOutLine& f(const char* v) {
    s += "=|=";
    s += v;
    return *this;
  }
  JOutLine& n(const char* key, double v) { return f(key).f(X2S(v)); }
  JOutLine& p(const char* key, const point& v) { return f(key).f(X2S(v)); }
  // A text holding "=", "|", a line end or end blanks goes under "key#" in
  // hexadecimal of its 8-bit bytes (the host re-encodes them).
  JOutLine& t(const char* key, const char* v) {
    const char* x = v ? v : "";
    size_t len = strlen(x);
    int hexed = len && (x[0] == ' ' || x[len - 1] == ' ');
    for (size_t i = 0; i < len; i++)
      if (x[i] == '=' || x[i] == '|' || x[i] == '\n' || x[i] == '\r') hexed = 1;
    if (!hexed) return f(key).f(x);
    char* h = (char*)malloc(2 * len + 1);
    for (size_t i = 0; i < len; i++) snprintf(h + 2 * i, 3, "%02X", (unsigned char)x[i]);
    h[2 * len] = 0;
    f(CString(key) + "#").f(h);
    free(h);
    return *this;
  }
  JOutLine& list(const char* key, const points& v) { return f(key).f(JJoin(v, ';')); }
  JOutLine& list(const char* key, const doubles& v) { return f(key).f(JJoin(v, ';')); }
  // Layer and colour, left out at their defaults.
  JOutLine& lc(const char* layer, int color) {
    if (layer && *layer) t("8", layer);
    if (color != 256) n("62", color);
    return *this;
  }
  // Writes the line; the id of the last image it made, else 0.
  int out() {
    g_nCurId = 0;
    joutputscript(s.GetBuffer());
    return g_nCurId;
  }
};

// ---- Drawing ----------------------------------------------------------------

int line(point a, point b, const char* layer = "", int color = 256) {
  return JOutLine("LINE").p("10", a).p("11", b).lc(layer, color).out();
}

// A polyline through the points; bulges (tan of a quarter of each segment's
// angle) may be fewer than the points; width is the constant width.
int pline(const points& pts, const doubles& bulges, double width = 0, const char* layer = "",
          int color = 256) {
  JOutLine l("POLYLINE");
  l.list("10", pts);
  if (bulges.size()) l.list("11", bulges);
  if (width != 0) l.n("43", width);
  return l.lc(layer, color).out();
}
// Straight segments; closed joins the last point to the first.
int pline(const points& pts, int closed = 0, double width = 0, const char* layer = "",
          int color = 256) {
  JOutLine l("POLYLINE");
  l.list("10", pts);
  if (closed) l.n("14", 1);
  if (width != 0) l.n("43", width);
  return l.lc(layer, color).out();
}
int pline(const point* pts, int n, int closed = 0) {
  points v;
  for (int i = 0; i < n; i++) v.add(pts[i]);
  return pline(v, closed);
}

int circle(point c, double r, const char* layer = "", int color = 256) {
  return JOutLine("CIRCLE").p("10", c).n("40", r).lc(layer, color).out();
}

// Counter-clockwise from angle a0 to a1.
int arc(point c, double r, double a0, double a1, const char* layer = "", int color = 256) {
  return JOutLine("ARC").p("10", c).n("40", r).n("50", a0).n("51", a1).lc(layer, color).out();
}

// A text at p turned by rot. h: AutoCAD's horizontal mode (0 left, 1 centre,
// 2 right, 3 aligned, 4 middle, 5 fit); v: 0 top, 1 middle, 2 bottom,
// 3 baseline (AutoCAD's vertical mode is 3 - v). style: a text style name.
int text(point p, double rot, const char* s, double height = 3, double widthFactor = 1,
         int h = 0, int v = 3, const char* style = "", const char* layer = "", int color = 256) {
  JOutLine l("TEXT");
  l.p("10", p).n("40", height).t("1", s);
  if (widthFactor != 1) l.n("41", widthFactor);
  if (rot != 0) l.n("50", rot);
  if (h != 0) l.n("71", h);
  if (v != 3) l.n("72", v);
  if (style && *style) l.t("7", style);
  return l.lc(layer, color).out();
}
int text(point p, const char* s, double height = 3) { return text(p, 0, s, height); }

// A filled boundary; pattern "" is solid. The pattern angle travels as the
// boundary's first bulge, where the drawing side reads it.
int hatch(const points& pts, const char* pattern = "", double scale = 1, double angle = 0,
          const char* layer = "", int color = 256) {
  JOutLine l("POLYLINE");
  l.list("10", pts);
  if (angle != 0) l.n("11", angle);
  l.n("14", 3);
  if (pattern && *pattern) l.t("15", pattern);
  l.n("43", scale);
  return l.lc(layer, color).out();
}

// Dimensions. text "" shows the measurement ("<>" stands for it); style names
// a dimension scale made by dimTextScale. Points as the dimension takes them.
int JDim(int kind, const char* text, const char* style, const char* layer, int color, JOutLine& l) {
  JOutLine head("DIM");
  head.n("70", kind);
  head.s += l.s;
  if (style && *style) head.t("3", style);
  if (text && *text) head.t("1", text);
  return head.lc(layer, color).out();
}
// Rotated: p1, p2 the extension-line origins, p3 on the dimension line.
int dim(double rot, point p1, point p2, point p3, const char* text = "", const char* style = "",
        const char* layer = "", int color = 256) {
  JOutLine l("");
  l.p("12", p1).p("13", p2).p("10", p3);
  if (rot != 0) l.n("50", rot);
  return JDim(0, text, style, layer, color, l);
}
// Aligned with p1-p2.
int dim(point p1, point p2, point p3, const char* text = "", const char* style = "",
        const char* layer = "", int color = 256) {
  JOutLine l("");
  l.p("12", p1).p("13", p2).p("10", p3);
  return JDim(1, text, style, layer, color, l);
}
// Radius from the centre to a chord point.
int dimr(point center, point chord, double leader = 0, const char* text = "",
         const char* style = "", const char* layer = "", int color = 256) {
  JOutLine l("");
  l.p("14", center).p("15", chord).n("40", leader);
  return JDim(2, text, style, layer, color, l);
}
// Diameter through the centre and a chord point.
int dimd(point center, point chord, double leader = 0, const char* text = "",
         const char* style = "", const char* layer = "", int color = 256) {
  JOutLine l("");
  l.p("14", center).p("15", chord).n("40", leader);
  return JDim(3, text, style, layer, color, l);
}
// Angle at the centre from the direction of p1 to that of p2, its arc
// through arcPt.
int dima(point center, point p1, point p2, point arcPt, const char* text = "",
         const char* style = "", const char* layer = "", int color = 256) {
  JOutLine l("");
  l.p("14", center).p("13", p1).p("15", p2).p("10", arcPt);
  return JDim(4, text, style, layer, color, l);
}
// Angle between the lines a1-a2 and b1-b2.
int dima(point a1, point a2, point b1, point b2, point arcPt, const char* text = "",
         const char* style = "", const char* layer = "", int color = 256) {
  JOutLine l("");
  l.p("12", a1).p("13", a2).p("14", b1).p("15", b2).p("10", arcPt).n("71", 1);
  return JDim(4, text, style, layer, color, l);
}
// A point.
int dimp(point p, const char* layer = "", int color = 256) {
  JOutLine l("");
  l.p("12", p);
  return JDim(5, "", "", layer, color, l);
}
// Names a dimension scale: the dimension style dimStyle whose linear factor
// is f1 / (f2 * f3) and whose sizes are the defaults times f2.
void dimTextScale(const char* symbol, const char* dimStyle, double f1, double f2, double f3) {
  JOutLine("dimTextScale").f(symbol).f(dimStyle).f(X2S(f1)).f(X2S(f2)).f(X2S(f3)).out();
}

// Inserts the block name at p; explode 1 inserts its pieces instead.
int block(const char* name, point p, point scales, double rot = 0, int explode = 0,
          const char* layer = "", int color = 256) {
  JOutLine l("BLOCK");
  l.t("2", name).p("10", p);
  if (scales.x != 1 || scales.y != 1 || scales.z != 1) l.p("41", scales);
  if (rot != 0) l.n("50", rot);
  if (explode) l.n("70", 1);
  return l.lc(layer, color).out();
}
int block(const char* name, point p, double scale = 1, double rot = 0, int explode = 0,
          const char* layer = "", int color = 256) {
  return block(name, p, point(scale, scale, scale), rot, explode, layer, color);
}
// Defines the block name from the block source of a drawing file; redefine 1
// replaces a block of that name.
int defblock(const char* file, const char* source, const char* name, int redefine = 0) {
  return JOutLine("DEFBLOCK").n("70", redefine ? 1 : 0).t("1", file).t("3", source).t("2", name).out();
}

// ---- Edits and queries --------------------------------------------------------

// The images an edit works on: one id or a list, written "3:5:8".
struct JIds {
  CString s;
  JIds(int id) : s(X2S(id)) {}
  JIds(const ents& v) : s(JJoin(v, ':')) {}
};
// Copies moved from a to b; the last copy's id (the copies are
// g_nLastId+1 .. g_nCurId).
int copy(const JIds& ids, point a, point b) {
  return JOutLine("COPYENT").f(ids.s).f(X2S(a)).f(X2S(b)).out();
}
void move(const JIds& ids, point a, point b) { JOutLine("MOVEENT").f(ids.s).f(X2S(a)).f(X2S(b)).out(); }
// Mirrored copies about the line a-b; erase 1 hides the originals.
int mirror(const JIds& ids, point a, point b, int erase = 0) {
  return JOutLine("MIRRORENT").f(ids.s).f(X2S(a)).f(X2S(b)).f(X2S(erase)).out();
}
void rotate(const JIds& ids, point base, double angle) {
  JOutLine("ROTATEENT").f(ids.s).f(X2S(base)).f(X2S(angle)).out();
}
// About base; a factor of 0 counts as 1.
void scale(const JIds& ids, point base, double factor) {
  JOutLine("SCALEENT").f(ids.s).f(X2S(base)).f(X2S(factor)).out();
}
void scale(const JIds& ids, point base, point factors) {
  JOutLine("SCALEENT").f(ids.s).f(X2S(base)).f(X2S(factors)).out();
}
// Hides the images (hide 0 shows them again).
void erase(const JIds& ids, int hide = 1) { JOutLine("DELENT").f(ids.s).f(X2S(hide)).out(); }
// Sets an attribute by its key: "LAYER" or "8", "COLOR" or "62", "6" line
// type, "48" line-type scale, "60" hidden, and the keys of each kind (line
// "10" "11"; circle and arc "10" "40", arc "50" "51"; text "10" "50" "71" "72";
// polyline "10" "11" ...; dimension "12" "13" "10").
void setattr(const JIds& ids, const char* key, const char* value) {
  JOutLine("SETENT").f(ids.s).f(key).f(value).out();
}
void setattr(const JIds& ids, const char* key, double value) { setattr(ids, key, X2S(value).GetBuffer()); }
void setattr(const JIds& ids, const char* key, int value) { setattr(ids, key, X2S(value).GetBuffer()); }
void setattr(const JIds& ids, const char* key, point value) { setattr(ids, key, X2S(value).GetBuffer()); }
// An attribute's text, one value per image joined by "=|="; besides the keys
// above: "KIND", "POINT" (the image's points joined by ";") and "RECT".
CString getattr(const JIds& ids, const char* key) {
  g_sJResult0 = "";
  JOutLine q("GETENT");
  q.f(ids.s).f(key);
  joutputreturn(q.s.GetBuffer());
  return g_sJResult0;
}
double getnum(const JIds& ids, const char* key) { return atof(getattr(ids, key)); }
