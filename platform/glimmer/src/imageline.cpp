// Attributes by key and image lines (format in IMAGE_LINES.md).
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

#include "JImage.h"
#include "archive_util.h"

using glimmer::SplitChar;

namespace {

// Divides the fields of an image line: the kind comes first, then keys and values in turn, as in
// LINE=|=10=|=0,0,0=|=11=|=5,0,0. Pair writes it before the key and again before the value, and
// SplitSep cuts the line at it. The 3 that SplitSep skips is its length, so the two must change
// together.
const wchar_t* const kSep = L"=|=";

// Empty fields are kept, since CreateByFormula tells keys from values by position alone: A=|==|=B
// gives A, an empty text and B. The result holds at least one field even for an empty text, which
// is why f[0] may be read without a check.
std::vector<CString> SplitSep(const CString& text) {
  std::vector<CString> out;
  int start = 0;
  for (;;) {
    int i = text.Find(kSep, start);
    if (i < 0) {
      out.push_back(text.Mid(start));
      break;
    }
    out.push_back(text.Mid(start, i - start));
    start = i + 3;
  }
  return out;
}

// UTF-8 in hex, for text values that cannot stand in a line as they are.
CString HexEncode(const CString& s) {
  static const char* d = "0123456789ABCDEF";
  std::string u;
  for (int i = 0; i < s.GetLength(); ++i) {
    uint32_t c = (uint32_t)s[i];
    // One to four bytes by the size of the code point: the leading byte tells how many follow, and
    // each following byte carries six bits. U+00E9 has 3 above its low six bits and 0x29 in them,
    // so it becomes C3 A9 and stands in the line as C3A9.
    if (c < 0x80) u += (char)c;
    else if (c < 0x800) { u += (char)(0xC0 | (c >> 6)); u += (char)(0x80 | (c & 0x3F)); }
    else if (c < 0x10000) { u += (char)(0xE0 | (c >> 12)); u += (char)(0x80 | ((c >> 6) & 0x3F)); u += (char)(0x80 | (c & 0x3F)); }
    else { u += (char)(0xF0 | (c >> 18)); u += (char)(0x80 | ((c >> 12) & 0x3F)); u += (char)(0x80 | ((c >> 6) & 0x3F)); u += (char)(0x80 | (c & 0x3F)); }
  }
  CString out;
  for (unsigned char b : u) {
    out += (wchar_t)d[b >> 4];
    out += (wchar_t)d[b & 15];
  }
  return out;
}

int HexVal(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

// Takes two digits per byte in either case, so 4A is 4 * 16 + 10 = 74. An odd length or a
// character that is no hex digit gives false; bytes may then hold the pairs read before the bad
// one, so use it only after true. An empty text succeeds with no bytes.
bool HexBytes(const CString& h, std::string& bytes) {
  if (h.GetLength() % 2) return false;
  bytes.clear();
  for (int i = 0; i < h.GetLength(); i += 2) {
    int a = HexVal(h[i]), b = HexVal(h[i + 1]);
    if (a < 0 || b < 0) return false;
    bytes += (char)(a * 16 + b);
  }
  return true;
}

// Undoes HexEncode: the hex becomes bytes, then the bytes become code points. For C3A9 the leading
// byte leaves 3 and asks for one more byte, and 3 * 64 + 0x29 gives U+00E9. On failure out may
// hold the characters decoded so far.
bool HexDecode(const CString& h, CString& out) {
  std::string u;
  if (!HexBytes(h, u)) return false;
  out.Empty();
  for (size_t i = 0; i < u.size();) {
    unsigned char c = u[i];
    uint32_t cp;
    int n;
    if (c < 0x80) { cp = c; n = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 3; }
    else return false;
    for (int k = 1; k <= n; ++k) {
      // The end is tested before the byte is read, so a sequence cut short fails instead of
      // indexing past u. A following byte must have 10 as its top two bits.
      if (i + k >= u.size() || ((unsigned char)u[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | ((unsigned char)u[i + k] & 0x3F);
    }
    out += (wchar_t)cp;
    i += n + 1;
  }
  return true;
}

// A text that a line can carry unchanged: no separator characters and no
// blanks at its ends (lines are trimmed).
bool PlainText(const CString& s) {
  if (s.IsEmpty()) return true;
  // Single separator characters are barred too, not just the whole separator, because a value can
  // form one with its neighbour. The text a=| followed by the next separator reads a=|=|=, and
  // SplitSep would cut it after the a.
  if (s.FindOneOf(L"=|\r\n") >= 0) return false;
  return !std::iswspace(s[0]) && !std::iswspace(s[s.GetLength() - 1]);
}

void Pair(CString& line, const wchar_t* key, const CString& value) {
  line += kSep;
  line += key;
  line += kSep;
  line += value;
}

// Text that is not plain goes out in hex under the key with # added, and CreateByFormula takes
// that mark as the order to decode. A layer of a blank and A is written with key 8# and value
// 2041.
void PairText(CString& line, const wchar_t* key, const CString& value) {
  if (PlainText(value)) {
    Pair(line, key, value);
  } else {
    CString k(key);
    k += L"#";
    Pair(line, k, HexEncode(value));
  }
}

// A negative count of decimals selects JFormatNumber, the form the image lines use; zero or more
// selects the form cut to that many places.
CString Num(double v, int decimals) { return decimals < 0 ? JFormatNumber(v) : JFormatTrim(v, decimals); }

CString Pt(const JPoint3d& p, int decimals) {
  if (decimals < 0) return p.GetDataToString();
  return Num(p.x, decimals) + L"," + Num(p.y, decimals) + L"," + Num(p.z, decimals);
}

// The two modes run through all setters. Strict, used by CreateByFormula, refuses what
// JParseNumber refuses and reports it. Lenient takes the number at the start of the text, turns a
// text without one or a value that is not finite into 0, and cannot fail.
bool GetDouble(const CString& v, int strict, double& out) {
  if (strict) return JParseNumber(v, out) != 0;
  double d = wcstod(v, nullptr);
  out = std::isfinite(d) ? d : 0.0;
  return true;
}

bool GetInt(const CString& v, int strict, int& out) {
  if (strict) {
    double d;
    // The number is read as a double first, so that 3.0 passes while 3.5 fails on the floor test.
    // The range is tested before the cast because casting a double outside the range of int is
    // undefined.
    if (!JParseNumber(v, d) || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0) return false;
    out = (int)d;
    return true;
  }
  long l = wcstol(v, nullptr, 10);
  // Where long has 64 bits, wcstol can return more than an int holds, so lenient mode stops at the
  // nearest limit: 3000000000 becomes 2147483647.
  if (l > 2147483647L) l = 2147483647L;
  if (l < -2147483647L - 1) l = -2147483647L - 1;
  out = (int)l;
  return true;
}

bool GetPoint(const CString& v, int strict, JPoint3d& out) {
  if (strict) return out.ParseStrict(v) != 0;
  out.SetDataByString(v);
  return true;
}

// Reads points parted by semicolons, such as 0,0,0;5,0,0 for two. They gather in tmp and are
// copied to out only when each has been read, so a bad point leaves the old list whole. A blank
// text is valid and empties the list.
bool ParsePoints(const CString& v, int strict, JPoint3dArray& out) {
  JPoint3dArray tmp;
  CString t(v);
  t.Trim();
  if (!t.IsEmpty()) {
    for (const CString& f : SplitChar(t, L';')) {
      JPoint3d p;
      if (!GetPoint(f, strict, p)) return false;
      tmp.Add(p);
    }
  }
  out.Copy(tmp);
  return true;
}

// Same contract as ParsePoints, for plain numbers: out changes only on success, and a blank text
// clears it.
bool GetDoubles(const CString& v, int strict, JDoubleArray& out) {
  JDoubleArray tmp;
  CString t(v);
  t.Trim();
  if (!t.IsEmpty()) {
    for (const CString& f : SplitChar(t, L';')) {
      double d;
      if (!GetDouble(f, strict, d)) return false;
      tmp.Add(d);
    }
  }
  out.Copy(tmp);
  return true;
}

CString Doubles(const JDoubleArray& a, int decimals) {
  CString s;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) {
    if (i) s += L";";
    s += Num(a[i], decimals);
  }
  return s;
}

// An empty array gives an empty text, which ParsePoints reads back as no points.
CString Points(const JPoint3dArray& a, int decimals) {
  CString s;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) {
    if (i) s += L";";
    s += Pt(a[i], decimals);
  }
  return s;
}

CString Int(int n) {
  CString s;
  s.Format(L"%d", n);
  return s;
}

}  // namespace

// ---- common ---------------------------------------------------------------------

int JImage::SetCommonAttr(const CString& key, const CString& v, int strict) {
  // The result has three values: 1 for a key that was set, 0 for a common key whose value was
  // refused, and -1 for a key that is not common. The setters of the kinds go on to their own keys
  // only on -1, so a common key cannot be given a second meaning by a kind.
  if (key == L"8" || key == L"LAYER") { m_sLayer = v; return 1; }
  if (key == L"62" || key == L"COLOR") return GetInt(v, strict, m_nColor);
  if (key == L"6") { m_sLineType = v; return 1; }
  if (key == L"48") return GetDouble(v, strict, m_dLineTypeScale);
  if (key == L"60") return GetInt(v, strict, m_nHide);
  if (key == L"43") return GetDouble(v, strict, m_dWidth);
  if (key == L"5") { m_sHandle = v; return 1; }
  if (key == L"100") { m_sOwner = v; return 1; }
  if (key == L"OP") { m_sOperation = v; return 1; }
  if (key == L"90") {
    double d;
    // The value passes through a double because an int could not hold the upper half of the DWORD
    // range. Negative or too large numbers are refused in both modes, since the cast below would
    // be undefined for them. A fraction is refused in strict mode and cut off in lenient mode.
    if (!GetDouble(v, strict, d) || d < 0 || d > 4294967295.0 || (strict && d != std::floor(d))) return 0;
    m_nObjectId = (DWORD)d;
    return 1;
  }
  if (key == L"310") {
    std::string bytes;
    // Decoding goes to a local buffer first, so bad hex leaves the stored bytes as they were.
    if (!HexBytes(v, bytes)) return 0;
    m_aDwg.RemoveAll();
    for (unsigned char c : bytes) m_aDwg.Add(c);
    return 1;
  }
  return -1;  // not a common key
}

// The flag known separates a common key with an empty value from a key that is not common; both
// return an empty text. Key 0 answers the kind, and SetCommonAttr has no counterpart for it, so
// the kind cannot be changed by key.
CString JImage::GetCommonAttr(const CString& key, int decimals, bool& known) const {
  known = true;
  if (key == L"0") return IsA();
  if (key == L"8" || key == L"LAYER") return m_sLayer;
  if (key == L"62" || key == L"COLOR") return Int(m_nColor);
  if (key == L"6") return m_sLineType;
  if (key == L"48") return Num(m_dLineTypeScale, decimals);
  if (key == L"60") return Int(m_nHide);
  if (key == L"43") return Num(m_dWidth, decimals);
  if (key == L"5") return m_sHandle;
  if (key == L"100") return m_sOwner;
  if (key == L"OP") return m_sOperation;
  if (key == L"90") { CString s; s.Format(L"%u", (unsigned)m_nObjectId); return s; }
  if (key == L"310") {
    CString s;
    static const wchar_t* d = L"0123456789ABCDEF";
    for (INT_PTR i = 0; i < m_aDwg.GetSize(); ++i) {
      s += d[m_aDwg[i] >> 4];
      s += d[m_aDwg[i] & 15];
    }
    return s;
  }
  known = false;
  return CString();
}

// Values equal to the constructor's defaults are left out, because CreateByFormula starts from a
// freshly constructed image and would get them anyway. A changed default in a constructor must be
// changed here as well, or such values come back different. Colour 256 and line type scale 1 are
// two of these defaults.
void JImage::AppendCommonAttrs(CString& line) const {
  if (!m_sLayer.IsEmpty()) PairText(line, L"8", m_sLayer);
  if (m_nColor != 256) Pair(line, L"62", Int(m_nColor));
  if (!m_sLineType.IsEmpty()) PairText(line, L"6", m_sLineType);
  if (m_dLineTypeScale != 1.0) Pair(line, L"48", JFormatNumber(m_dLineTypeScale));
  if (m_nHide != 0) Pair(line, L"60", Int(m_nHide));
  if (m_dWidth != 0.0) Pair(line, L"43", JFormatNumber(m_dWidth));
  if (!m_sHandle.IsEmpty()) PairText(line, L"5", m_sHandle);
  // The IMAGE kind is constructed with the owner AcDb, the others with an empty one. An IMAGE
  // whose owner was emptied must therefore write an empty key 100, or it would read back as AcDb.
  bool defaultOwner = IsA() == L"IMAGE" ? m_sOwner == L"AcDb" : m_sOwner.IsEmpty();
  if (!defaultOwner) PairText(line, L"100", m_sOwner);
  if (!m_sOperation.IsEmpty()) PairText(line, L"OP", m_sOperation);
  if (m_nObjectId) Pair(line, L"90", GetAttr(L"90"));
  if (m_aDwg.GetSize()) Pair(line, L"310", GetAttr(L"310"));
}

// Outside SetCommonAttr there is no -1: an unknown key and a refused value both end as 0.
int JImage::SetAttr(const CString& key, const CString& value, int strict) {
  int r = SetCommonAttr(key, value, strict);
  return r < 0 ? 0 : r;
}

CString JImage::GetAttr(const CString& key, int decimals) const {
  bool known;
  return GetCommonAttr(key, decimals, known);
}

int JImage::HasAttr(const CString& key) const {
  // a key is known when setting it on a copy succeeds in lenient mode
  JImage* c = Clone();
  // The current value is written back to the clone, so the test leaves this image alone. Key 0 can
  // be read but not set, so it counts as unknown.
  int r = c->SetAttr(key, GetAttr(key), 0);
  delete c;
  return r;
}

CString JImage::GetImageString() const {
  CString line = IsA();
  AppendCommonAttrs(line);
  AppendAttrs(line);
  return line;
}

// Finds the part of the line without blanks at its ends and gives its place as a start a and an
// end b one past the last character. Two blanks, ABC and one blank give a = 2 and b = 5. For a
// blank line both stay -1 and the result is empty.
CString JImage::GetImageString(const CString& line, int& a, int& b) {
  a = b = -1;
  int n = line.GetLength();
  int s = 0, e = n;
  while (s < e && std::iswspace(line[s])) ++s;
  while (e > s && std::iswspace(line[e - 1])) --e;
  if (s >= e) return CString();
  a = s;
  b = e;
  return line.Mid(s, e - s);
}

// Reads a whole line in strict mode and answers an image the caller must delete, or null. One
// unknown key, refused value or bad hex text rejects the line, and the image built so far is
// deleted on each such path. Pairs are set in line order, so a repeated key keeps its last value.
JImage* JImage::CreateByFormula(const CString& line) {
  int a, b;
  CString text = GetImageString(line, a, b);
  if (text.IsEmpty()) return nullptr;
  std::vector<CString> f = SplitSep(text);
  JImage* img = CreateByA(f[0]);
  if (!img) return nullptr;
  size_t n = f.size() - 1;
  // Only an odd count drops the last field. LINE=|=8=|=A=|= has three fields after the kind and
  // loses the empty one, while POLYLINE=|=10=|= has two, so its empty value stays and means no
  // points.
  if (n % 2 == 1 && f.back().IsEmpty()) --n;  // a closing separator
  if (n % 2 == 1) {
    delete img;
    return nullptr;
  }
  for (size_t i = 1; i + 1 <= n; i += 2) {
    CString key = f[i];
    key.Trim();
    key.MakeUpper();
    CString value = f[i + 1];
    // The mark is removed before SetAttr sees the key, so setters know nothing of hex. A key of #
    // alone is left as it is.
    if (key.GetLength() > 1 && key[key.GetLength() - 1] == L'#') {
      key.Truncate(key.GetLength() - 1);
      CString dec;
      if (!HexDecode(value, dec)) {
        delete img;
        return nullptr;
      }
      value = dec;
    }
    if (!img->SetAttr(key, value, 1)) {
      delete img;
      return nullptr;
    }
  }
  return img;
}

// ---- kinds ----------------------------------------------------------------------

#define COMMON_SET()                                  \
  {                                                   \
    int r = SetCommonAttr(key, v, strict);            \
    if (r >= 0) return r;                             \
  }
// Both macros stand first in the methods of the kinds and return from them when the key is common.
// They rely on the parameter names key, v, strict and decimals, and their own names stay inside
// the braces.
#define COMMON_GET()                                  \
  {                                                   \
    bool known;                                       \
    CString s = GetCommonAttr(key, decimals, known);  \
    if (known) return s;                              \
  }

// Pattern for all kinds: SetAttr, GetAttr and AppendAttrs must agree on the keys. A key that is
// appended but not accepted here would make CreateByFormula reject the line the image itself
// wrote.
int JLine::SetAttr(const CString& key, const CString& v, int strict) {
  COMMON_SET();
  if (key == L"10") return GetPoint(v, strict, m_ptStart);
  if (key == L"11") return GetPoint(v, strict, m_ptEnd);
  return 0;
}

CString JLine::GetAttr(const CString& key, int decimals) const {
  COMMON_GET();
  if (key == L"10") return Pt(m_ptStart, decimals);
  if (key == L"11") return Pt(m_ptEnd, decimals);
  return CString();
}

void JLine::AppendAttrs(CString& line) const {
  Pair(line, L"10", m_ptStart.GetDataToString());
  Pair(line, L"11", m_ptEnd.GetDataToString());
}

int JPolyLine::SetAttr(const CString& key, const CString& v, int strict) {
  COMMON_SET();
  if (key == L"10") return ParsePoints(v, strict, m_aPoint);
  if (key == L"11") return GetDoubles(v, strict, m_aBulge);
  if (key == L"12") return GetDoubles(v, strict, m_aStartWidth);
  if (key == L"13") return GetDoubles(v, strict, m_aEndWidth);
  if (key == L"14") {
    int n;
    if (!GetInt(v, strict, n)) return 0;
    // The number is read in full before SetSetting is called, so a refused value changes no
    // setting.
    SetSetting(n);
    return 1;
  }
  if (key == L"15") {  // the hatch pattern: set by image lines only
    // In lenient mode the value is dropped yet 1 is returned, so HasAttr still reports the key as
    // known.
    if (strict) m_sHatch = v;
    return 1;
  }
  return 0;
}

CString JPolyLine::GetAttr(const CString& key, int decimals) const {
  COMMON_GET();
  if (key == L"10") return Points(m_aPoint, decimals);
  if (key == L"11") return Doubles(m_aBulge, decimals);
  if (key == L"12") return Doubles(m_aStartWidth, decimals);
  if (key == L"13") return Doubles(m_aEndWidth, decimals);
  if (key == L"14") return Int(GetSetting());
  if (key == L"15") return m_sHatch;
  return CString();
}

// The point list is written even when empty. The optional arrays appear only when they have
// entries, so a missing key reads back as an empty array.
void JPolyLine::AppendAttrs(CString& line) const {
  Pair(line, L"10", Points(m_aPoint, -1));
  if (m_aBulge.GetSize()) Pair(line, L"11", Doubles(m_aBulge, -1));
  if (m_aStartWidth.GetSize()) Pair(line, L"12", Doubles(m_aStartWidth, -1));
  if (m_aEndWidth.GetSize()) Pair(line, L"13", Doubles(m_aEndWidth, -1));
  if (GetSetting()) Pair(line, L"14", Int(GetSetting()));
  if (!m_sHatch.IsEmpty()) PairText(line, L"15", m_sHatch);
}

int JText::SetAttr(const CString& key, const CString& v, int strict) {
  COMMON_SET();
  if (key == L"10") return GetPoint(v, strict, m_ptInsert);
  if (key == L"11") return GetPoint(v, strict, m_ptAlign);
  if (key == L"50") return GetDouble(v, strict, m_dRotation);
  if (key == L"71") return GetInt(v, strict, m_nHAlign);
  if (key == L"72") return GetInt(v, strict, m_nVAlign);
  if (key == L"1") { m_sText = v; return 1; }
  // The font name is kept in two places, and the constructor with a font argument fills both as
  // well. Setting only one would let them drift apart.
  if (key == L"7") { m_sFont = v; m_font.m_sStyleName = v; return 1; }
  if (key == L"40") return GetDouble(v, strict, m_dHeight);
  if (key == L"41") return GetDouble(v, strict, m_dWidthFactor);
  if (key == L"3") { m_font.m_sFontFile = v; return 1; }
  if (key == L"4") { m_font.m_sBigFont = v; return 1; }
  return 0;
}

CString JText::GetAttr(const CString& key, int decimals) const {
  COMMON_GET();
  if (key == L"10") return Pt(m_ptInsert, decimals);
  if (key == L"11") return Pt(m_ptAlign, decimals);
  if (key == L"50") return Num(m_dRotation, decimals);
  if (key == L"71") return Int(m_nHAlign);
  if (key == L"72") return Int(m_nVAlign);
  if (key == L"1") return m_sText;
  if (key == L"7") return m_sFont;
  if (key == L"40") return Num(m_dHeight, decimals);
  if (key == L"41") return Num(m_dWidthFactor, decimals);
  if (key == L"3") return m_font.m_sFontFile;
  if (key == L"4") return m_font.m_sBigFont;
  return CString();
}

void JText::AppendAttrs(CString& line) const {
  Pair(line, L"10", m_ptInsert.GetDataToString());
  // Keys are left out only where the value is the reader's default, so
  // that every text reads back equal.
  if (m_ptAlign != JPoint3d()) Pair(line, L"11", m_ptAlign.GetDataToString());
  PairText(line, L"1", m_sText);
  Pair(line, L"40", JFormatNumber(m_dHeight));
  if (m_dWidthFactor != 1.0) Pair(line, L"41", JFormatNumber(m_dWidthFactor));
  if (m_dRotation != 0.0) Pair(line, L"50", JFormatNumber(m_dRotation));
  if (m_nHAlign != 0) Pair(line, L"71", Int(m_nHAlign));
  // The default here is 3, not 0, as in the default constructor. A vertical alignment of 0
  // therefore has to be written.
  if (m_nVAlign != 3) Pair(line, L"72", Int(m_nVAlign));
  if (!m_sFont.IsEmpty()) PairText(line, L"7", m_sFont);
  if (m_font.m_sFontFile != JFont().m_sFontFile) PairText(line, L"3", m_font.m_sFontFile);
  if (!m_font.m_sBigFont.IsEmpty()) PairText(line, L"4", m_font.m_sBigFont);
}

namespace {
// Shared by JArc and JCircle, with the same -1 as SetCommonAttr for a key that is not one of the
// three. The callers turn it into 0.
int SetNormal(const CString& key, const CString& v, int strict, JPoint3d& n) {
  if (key == L"210") return GetDouble(v, strict, n.x);
  if (key == L"220") return GetDouble(v, strict, n.y);
  if (key == L"230") return GetDouble(v, strict, n.z);
  return -1;
}
CString GetNormal(const CString& key, int decimals, const JPoint3d& n, bool& known) {
  known = true;
  if (key == L"210") return Num(n.x, decimals);
  if (key == L"220") return Num(n.y, decimals);
  if (key == L"230") return Num(n.z, decimals);
  known = false;
  return CString();
}
void AppendNormal(CString& line, const JPoint3d& n) {
  // A normal along z is the constructors' default. Any other is written with all three parts,
  // since a missing one would read back from 0, 0, 1.
  if (n == JPoint3d(0, 0, 1)) return;
  Pair(line, L"210", JFormatNumber(n.x));
  Pair(line, L"220", JFormatNumber(n.y));
  Pair(line, L"230", JFormatNumber(n.z));
}
}  // namespace

int JArc::SetAttr(const CString& key, const CString& v, int strict) {
  COMMON_SET();
  if (key == L"10") return GetPoint(v, strict, m_ptCenter);
  if (key == L"40") return GetDouble(v, strict, m_dRadius);
  if (key == L"50") return GetDouble(v, strict, m_dStartAngle);
  if (key == L"51") return GetDouble(v, strict, m_dEndAngle);
  int r = SetNormal(key, v, strict, m_vNormal);
  return r < 0 ? 0 : r;
}

CString JArc::GetAttr(const CString& key, int decimals) const {
  COMMON_GET();
  if (key == L"10") return Pt(m_ptCenter, decimals);
  if (key == L"40") return Num(m_dRadius, decimals);
  if (key == L"50") return Num(m_dStartAngle, decimals);
  if (key == L"51") return Num(m_dEndAngle, decimals);
  bool known;
  return GetNormal(key, decimals, m_vNormal, known);
}

void JArc::AppendAttrs(CString& line) const {
  Pair(line, L"10", m_ptCenter.GetDataToString());
  Pair(line, L"40", JFormatNumber(m_dRadius));
  Pair(line, L"50", JFormatNumber(m_dStartAngle));
  Pair(line, L"51", JFormatNumber(m_dEndAngle));
  AppendNormal(line, m_vNormal);
}

int JCircle::SetAttr(const CString& key, const CString& v, int strict) {
  COMMON_SET();
  if (key == L"10") return GetPoint(v, strict, m_ptCenter);
  if (key == L"40") return GetDouble(v, strict, m_dRadius);
  int r = SetNormal(key, v, strict, m_vNormal);
  return r < 0 ? 0 : r;
}

CString JCircle::GetAttr(const CString& key, int decimals) const {
  COMMON_GET();
  if (key == L"10") return Pt(m_ptCenter, decimals);
  if (key == L"40") return Num(m_dRadius, decimals);
  bool known;
  return GetNormal(key, decimals, m_vNormal, known);
}

void JCircle::AppendAttrs(CString& line) const {
  Pair(line, L"10", m_ptCenter.GetDataToString());
  Pair(line, L"40", JFormatNumber(m_dRadius));
  AppendNormal(line, m_vNormal);
}

namespace {
// Dimension points by key: 12, 13, 10, 14, 15 are points 1 to 5.
int DimIndex(const CString& key) {
  if (key == L"12") return 0;
  if (key == L"13") return 1;
  if (key == L"10") return 2;
  if (key == L"14") return 3;
  if (key == L"15") return 4;
  return -1;
}
// Same order as DimIndex: entry i is the key for which DimIndex returns i. If the two differ,
// points change places between writing and reading.
const wchar_t* const kDimKeys[5] = {L"12", L"13", L"10", L"14", L"15"};
}  // namespace

int JDimLinear::SetAttr(const CString& key, const CString& v, int strict) {
  COMMON_SET();
  int i = DimIndex(key);
  if (i >= 0) return GetPoint(v, strict, m_pt[i]);
  if (key == L"70") return GetInt(v, strict, m_nDimKind);
  if (key == L"3") { m_sSymbol = v; return 1; }
  if (key == L"1") { m_sText = v; return 1; }
  if (key == L"50") return GetDouble(v, strict, m_dRotation);
  if (key == L"40") return GetDouble(v, strict, m_dLeader);
  if (key == L"71") return GetInt(v, strict, m_bTwoLine);
  return 0;
}

CString JDimLinear::GetAttr(const CString& key, int decimals) const {
  COMMON_GET();
  int i = DimIndex(key);
  if (i >= 0) return Pt(m_pt[i], decimals);
  if (key == L"70") return Int(m_nDimKind);
  if (key == L"3") return m_sSymbol;
  if (key == L"1") return m_sText;
  if (key == L"50") return Num(m_dRotation, decimals);
  if (key == L"40") return Num(m_dLeader, decimals);
  if (key == L"71") return Int(m_bTwoLine);
  return CString();
}

void JDimLinear::AppendAttrs(CString& line) const {
  Pair(line, L"70", Int(m_nDimKind));
  // The first three points are written even at the origin, the last two only when they are not
  // there, because a new dimension has its points at the origin already.
  for (int i = 0; i < 5; ++i)
    if (i < 3 || m_pt[i] != JPoint3d()) Pair(line, kDimKeys[i], m_pt[i].GetDataToString());
  if (!m_sSymbol.IsEmpty()) PairText(line, L"3", m_sSymbol);
  if (!m_sText.IsEmpty()) PairText(line, L"1", m_sText);
  if (m_dRotation != 0.0) Pair(line, L"50", JFormatNumber(m_dRotation));
  if (m_dLeader != 0.0) Pair(line, L"40", JFormatNumber(m_dLeader));
  if (m_bTwoLine) Pair(line, L"71", Int(m_bTwoLine));
}

int JBlock::SetAttr(const CString& key, const CString& v, int strict) {
  COMMON_SET();
  if (key == L"2") { m_sName = v; return 1; }
  if (key == L"10") return GetPoint(v, strict, m_ptInsert);
  // Key 41 is a point here, with one factor per axis, while JText reads a single number under the
  // same key. The meaning of a key outside the common ones depends on the kind.
  if (key == L"41") return GetPoint(v, strict, m_ptScale);
  if (key == L"50") return GetDouble(v, strict, m_dRotation);
  if (key == L"70") return GetInt(v, strict, m_nExplode);
  if (key == L"71") return GetInt(v, strict, m_nDefNo);
  if (key == L"12") return GetPoint(v, strict, m_pt1);
  if (key == L"13") return GetPoint(v, strict, m_pt2);
  return 0;
}

CString JBlock::GetAttr(const CString& key, int decimals) const {
  COMMON_GET();
  if (key == L"2") return m_sName;
  if (key == L"10") return Pt(m_ptInsert, decimals);
  if (key == L"41") return Pt(m_ptScale, decimals);
  if (key == L"50") return Num(m_dRotation, decimals);
  if (key == L"70") return Int(m_nExplode);
  if (key == L"71") return Int(m_nDefNo);
  if (key == L"12") return Pt(m_pt1, decimals);
  if (key == L"13") return Pt(m_pt2, decimals);
  return CString();
}

void JBlock::AppendAttrs(CString& line) const {
  if (!m_sName.IsEmpty()) PairText(line, L"2", m_sName);
  Pair(line, L"10", m_ptInsert.GetDataToString());
  if (m_ptScale != JPoint3d(1, 1, 1)) Pair(line, L"41", m_ptScale.GetDataToString());
  if (m_dRotation != 0.0) Pair(line, L"50", JFormatNumber(m_dRotation));
  if (m_nExplode) Pair(line, L"70", Int(m_nExplode));
  if (m_nDefNo) Pair(line, L"71", Int(m_nDefNo));
  if (m_pt1 != JPoint3d()) Pair(line, L"12", m_pt1.GetDataToString());
  if (m_pt2 != JPoint3d()) Pair(line, L"13", m_pt2.GetDataToString());
}

int JBlockTable::SetAttr(const CString& key, const CString& v, int strict) {
  COMMON_SET();
  if (key == L"70") return GetInt(v, strict, m_nFlag);
  if (key == L"1") { m_sFile = v; return 1; }
  if (key == L"3") { m_sSource = v; return 1; }
  if (key == L"2") { m_sName = v; return 1; }
  if (key == L"71") return GetInt(v, strict, m_nDefNo);
  return 0;
}

CString JBlockTable::GetAttr(const CString& key, int decimals) const {
  COMMON_GET();
  if (key == L"70") return Int(m_nFlag);
  if (key == L"1") return m_sFile;
  if (key == L"3") return m_sSource;
  if (key == L"2") return m_sName;
  if (key == L"71") return Int(m_nDefNo);
  return CString();
}

void JBlockTable::AppendAttrs(CString& line) const {
  Pair(line, L"70", Int(m_nFlag));
  if (!m_sFile.IsEmpty()) PairText(line, L"1", m_sFile);
  if (!m_sSource.IsEmpty()) PairText(line, L"3", m_sSource);
  if (!m_sName.IsEmpty()) PairText(line, L"2", m_sName);
  if (m_nDefNo) Pair(line, L"71", Int(m_nDefNo));
}

int JEntityImage::SetAttr(const CString& key, const CString& v, int strict) {
  COMMON_SET();
  if (key == L"2") { m_sText2 = v; return 1; }
  if (key == L"3") { m_sExtra = v; return 1; }
  // The rectangle goes through the same parser in both modes; strict plays no part in it.
  if (key == L"RECT") return m_rect.SetDataByString(v);
  if (key == L"MATRIX") {
    // Takes exactly 16 numbers, row by row: number 6, counted from 0, lands in row 1, column 2.
    // They fill a local matrix first, so a bad number leaves the old transform untouched.
    std::vector<CString> f = SplitChar(v, L',');
    if (f.size() != 16) return 0;
    JMatrix m;
    for (int i = 0; i < 16; ++i)
      if (!GetDouble(f[i], strict, m.entry[i / 4][i % 4])) return 0;
    m_mTransform = m;
    return 1;
  }
  return 0;
}

CString JEntityImage::GetAttr(const CString& key, int decimals) const {
  COMMON_GET();
  if (key == L"2") return m_sText2;
  if (key == L"3") return m_sExtra;
  if (key == L"RECT") return m_rect.GetDataToString();
  if (key == L"MATRIX") {
    CString s;
    for (int i = 0; i < 16; ++i) {
      if (i) s += L",";
      s += Num(m_mTransform.entry[i / 4][i % 4], decimals);
    }
    return s;
  }
  return CString();
}

void JEntityImage::AppendAttrs(CString& line) const {
  if (!m_sText2.IsEmpty()) PairText(line, L"2", m_sText2);
  if (!m_sExtra.IsEmpty()) PairText(line, L"3", m_sExtra);
  // An invalid rectangle and an identity matrix are not written; reading the line then leaves the
  // values of the constructor.
  if (m_rect.isValid()) Pair(line, L"RECT", m_rect.GetDataToString());
  if (!m_mTransform.isIdentity()) Pair(line, L"MATRIX", GetAttr(L"MATRIX"));
}
