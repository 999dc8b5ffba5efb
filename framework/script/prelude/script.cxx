// script.cxx: what every script run sees before its own declarations.
// Parsed once per interpreter and reused, so it stays small and includes
// nothing (the C library is already declared by the interpreter).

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

// A 3D point, built as point(x, y, z).
struct point {
  double x, y, z;
  point() : x(0), y(0), z(0) {}
  point(double ax, double ay, double az = 0) : x(ax), y(ay), z(az) {}
};

// Any value as text, the way the host reads results back.
CString X2S(double v) { char b[64]; snprintf(b, sizeof b, "%.15g", v); return CString(b); }
CString X2S(int v) { char b[32]; snprintf(b, sizeof b, "%d", v); return CString(b); }
CString X2S(long v) { char b[32]; snprintf(b, sizeof b, "%ld", v); return CString(b); }
CString X2S(bool v) { return CString(v ? "1" : "0"); }
CString X2S(const char* v) { return CString(v); }
CString X2S(const CString& v) { return v; }
CString X2S(const point& p) { return X2S(p.x) + "," + X2S(p.y) + "," + X2S(p.z); }

// Results the built-ins assign.
int g_nJResult0 = 0, g_nJResult1 = 0, g_nJResult2 = 0, g_nJResult3 = 0, g_nJResult4 = 0,
    g_nJResult5 = 0, g_nJResult6 = 0, g_nJResult7 = 0, g_nJResult8 = 0, g_nJResult9 = 0;
double g_dJResult0 = 0, g_dJResult1 = 0, g_dJResult2 = 0, g_dJResult3 = 0, g_dJResult4 = 0,
       g_dJResult5 = 0, g_dJResult6 = 0, g_dJResult7 = 0, g_dJResult8 = 0, g_dJResult9 = 0;
CString g_sJResult0, g_sJResult1, g_sJResult2, g_sJResult3, g_sJResult4,
        g_sJResult5, g_sJResult6, g_sJResult7, g_sJResult8, g_sJResult9;
int g_nLastId = 0;
int g_nCurId = 0;
double g_dStartX = 0, g_dStartY = 0, g_dStartZ = 0;

// Drawing: each writes one image line and gives the new image's id (0 when
// the line made no image). Layer and colour follow the image-line defaults.
int JOut(const CString& s) { g_nCurId = 0; joutputscript(s.GetBuffer()); return g_nCurId; }
CString JPt(const point& p) { return X2S(p); }
int line(point a, point b) { return JOut("LINE=|=10=|=" + JPt(a) + "=|=11=|=" + JPt(b)); }
// A polyline through n points; closed joins the last to the first.
int pline(const point* pts, int n, int closed = 0) {
  CString v;
  for (int i = 0; i < n; i++) v += (i ? ";" : "") + JPt(pts[i]);
  return JOut("POLYLINE=|=10=|=" + v + "=|=14=|=" + X2S(closed ? 1 : 0));
}
int circle(point c, double r) { return JOut("CIRCLE=|=10=|=" + JPt(c) + "=|=40=|=" + X2S(r)); }
int arc(point c, double r, double a0, double a1) {
  return JOut("ARC=|=10=|=" + JPt(c) + "=|=40=|=" + X2S(r) + "=|=50=|=" + X2S(a0) + "=|=51=|=" + X2S(a1));
}
// A text holding "=", "|", a line end or end blanks goes in hexadecimal
// (key "1#"); those are ASCII-only texts in practice.
int text(point p, const char* s, double h = 3) {
  const char* t = s ? s : "";
  size_t n = strlen(t);
  int hexed = n && (t[0] == ' ' || t[n - 1] == ' ');
  for (size_t i = 0; i < n; i++)
    if (t[i] == '=' || t[i] == '|' || t[i] == '\n' || t[i] == '\r') hexed = 1;
  if (!hexed) return JOut("TEXT=|=10=|=" + JPt(p) + "=|=40=|=" + X2S(h) + "=|=1=|=" + t);
  CString hex;
  char b[4];
  for (size_t i = 0; i < n; i++) {
    snprintf(b, sizeof b, "%02X", (unsigned char)t[i]);
    hex += b;
  }
  return JOut("TEXT=|=10=|=" + JPt(p) + "=|=40=|=" + X2S(h) + "=|=1#=|=" + hex);
}
