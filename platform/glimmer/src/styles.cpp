// Text styles, layers, dimension scales and styles, Excel sizes.
#include <dlfcn.h>

#include <cmath>
#include <cwchar>
#include <mutex>

#include "JStyle.h"
#include "archive_util.h"
#include "profile.h"

#include <zkwin.h>

using namespace glimmer;

namespace {

// Builds the numbered key of one item field: prefix "Font", index 3 and field "Desc" give
// "Font3_Desc". The loaders, the savers and the clean-up of old items in SaveList go through here,
// so changing the pattern makes lists in existing files unreadable.
CString Key(const CString& prefix, int i, const wchar_t* field) {
  CString k;
  k.Format(L"%s%d_%s", (LPCWSTR)prefix, i, field);
  return k;
}

CString IntText(int n) {
  CString s;
  s.Format(L"%d", n);
  return s;
}

// Reads a whole number stored as text. The default is handed over as text too, so a missing key
// parses back to def.
int ReadInt(const CString& sec, const CString& key, int def, const CString& file) {
  CString v = ProfileRead(sec, key, IntText(def), file);
  double d;
  // Rejects what does not parse, has a fraction ("2.5") or lies outside the int range
  // ("3000000000"). The parse test comes first because d is unset when it fails, and the range
  // test comes before the cast because converting an oversized double to int is undefined. A NaN
  // fails the floor comparison as well.
  if (!JParseNumber(v, d) || d != std::floor(d) || std::fabs(d) > 2147483647.0) return def;
  return (int)d;
}

double ReadDouble(const CString& sec, const CString& key, double def, const CString& file) {
  CString v = ProfileRead(sec, key, JFormatNumber(def), file);
  double d;
  return JParseNumber(v, d) ? d : def;
}

// Upper bound for a stored count. It keeps a damaged count from driving a huge loop of key reads
// in LoadList or of key deletions in SaveList.
const int kMaxItems = 100000;

// Reads "<prefix>Count" items with a reader per index; 0 and nothing
// changed when the section holds no list.
template <class A, class F>
int LoadList(A& arr, const CString& sec, const CString& prefix, const CString& file, F readOne) {
  // The empty default lets a missing count fail the parse, which tells "no list" apart from a
  // stored count of 0. The latter is a valid empty list: it empties arr and returns 1.
  CString c = ProfileRead(sec, prefix + L"Count", L"", file);
  double d;
  if (!JParseNumber(c, d) || d < 0 || d > kMaxItems || d != std::floor(d)) return 0;
  // Items gather in a temporary array and replace the old content in one step once the last has
  // been read. The reader for an index supplies its own defaults, so an item with missing keys
  // still takes its place and the indexes stay aligned.
  A tmp;
  for (int i = 0; i < (int)d; ++i) tmp.Add(readOne(i));
  arr.Copy(tmp);
  return 1;
}

// Writes the count, then lets writeOne write each item; keys of items past
// the new count that an older list left are removed. One rewrite of the file.
template <class A, class F>
int SaveList(const A& arr, const CString& sec, const CString& prefix, const CString& file,
             const wchar_t* const* fields, F writeOne) {
  // The old count has to be read before the new one is written over it, as it is the one record of
  // how many numbered items the file still holds. An implausible value counts as 0, so nothing is
  // deleted then.
  int old = ReadInt(sec, prefix + L"Count", 0, file);
  if (old < 0 || old > kMaxItems) old = 0;
  ProfileBatch batch(sec, file);
  batch.Write(prefix + L"Count", IntText((int)arr.GetSize()));
  for (int i = 0; i < (int)arr.GetSize(); ++i) writeOne(batch, i, arr[i]);
  // With 5 items stored before and 3 now, the keys of items 3 and 4 go. When the list grew or kept
  // its length the loop does not run, since writeOne has overwritten the old keys.
  for (int i = (int)arr.GetSize(); i < old; ++i)
    for (const wchar_t* const* f = fields; *f; ++f) batch.Delete(Key(prefix, i, *f));
  return batch.Commit();
}

// Field names per item kind, ended by nullptr because SaveList walks them without a length. A
// field added to a SaveAllData below needs its name here too, or its keys outlive the items when a
// list shrinks.
const wchar_t* const kFontFields[] = {L"Desc", L"Style", L"Font", L"BigFont", L"Height",
                                      L"WidthFactor", L"Logic", L"LogicText", nullptr};
const wchar_t* const kLayerFields[] = {L"Desc", L"Name", L"Color", L"LineType", L"LineTypeDesc",
                                       L"LineTypeFile", L"Logic", L"LogicText", nullptr};
const wchar_t* const kScaleFields[] = {L"Symbol", L"DimStyle", L"F1", L"F2", L"F3", nullptr};

}  // namespace

// ---- JFont -------------------------------------------------------------------------

JFont::JFont(const CString& desc, const CString& style, const CString& font, double h, double wf)
    : m_sDesc(desc), m_sStyleName(style), m_sFontFile(font), m_dHeight(h), m_dWidthFactor(wf),
      m_nLogic(0) {}

// Gives a usable text style rather than a blank one: the names and sizes match what ValidData
// falls back to for bad input, so the two should be changed together.
void JFont::Reset() {
  m_sDesc.Empty();
  m_sStyleName = L"Standard";
  m_sFontFile = L"宋体";
  m_sBigFont.Empty();
  m_dHeight = 3.0;
  m_dWidthFactor = 1.0;
  m_nLogic = 0;
  m_sLogic.Empty();
}

bool JFont::operator==(const JFont& o) const {
  return m_sDesc == o.m_sDesc && m_sStyleName == o.m_sStyleName && m_sFontFile == o.m_sFontFile &&
         m_sBigFont == o.m_sBigFont && m_dHeight == o.m_dHeight && m_dWidthFactor == o.m_dWidthFactor &&
         m_nLogic == o.m_nLogic && m_sLogic == o.m_sLogic;
}

// Repairs the fields in place instead of reporting an error. Trimming comes first so that a name
// of blanks counts as empty. A big font without a dot gets the extension, "abc" becoming
// "abc.shx", while a name that has a dot stays as it is.
void JFont::ValidData() {
  m_sStyleName.Trim();
  m_sFontFile.Trim();
  m_sBigFont.Trim();
  if (m_sStyleName.IsEmpty()) m_sStyleName = L"Standard";
  if (m_sFontFile.IsEmpty()) m_sFontFile = L"宋体";
  // The negated comparison also catches NaN, for which every ordering test is false. A width
  // factor of 0 is replaced, and so is anything above 100.
  if (!(m_dWidthFactor > 0) || !std::isfinite(m_dWidthFactor) || m_dWidthFactor > 100) m_dWidthFactor = 1.0;
  // Unlike the width factor, a height of 0 is accepted and kept; negative, infinite and NaN
  // heights become 3.0.
  if (!(m_dHeight >= 0) || !std::isfinite(m_dHeight)) m_dHeight = 3.0;
  // A big font is always an SHX file.
  if (!m_sBigFont.IsEmpty() && m_sBigFont.Find(L'.') < 0) m_sBigFont += L".shx";
}

// Tests the file name's ending on a lower-case copy, so "TXT.SHX" counts and the member keeps its
// spelling. The length test excludes a bare ".shx", and a name without extension gives 0.
int JFont::IsShxFont() const {
  CString f(m_sFontFile);
  f.MakeLower();
  return f.GetLength() > 4 && f.Right(4) == L".shx" ? 1 : 0;
}

// One routine serves both directions: Ser writes or reads according to the archive's mode, so the
// sequence of calls is the stored format. Reordering, adding or removing a field needs a new
// version number and a branch for the old layout, as JDimStyle::ESerialize has.
int JFont::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    int v = 1;
    if (ar.IsStoring()) ar << v;
    else if (!ReadVersion(ar, v, 1)) return false;
    // Fields pass through a copy that is assigned back after the last one has been read, so a read
    // that stops part way leaves this object as it was.
    JFont t(*this);
    Ser(ar, t.m_sDesc);
    Ser(ar, t.m_sStyleName);
    Ser(ar, t.m_sFontFile);
    Ser(ar, t.m_sBigFont);
    Ser(ar, t.m_dHeight);
    Ser(ar, t.m_dWidthFactor);
    Ser(ar, t.m_nLogic);
    Ser(ar, t.m_sLogic);
    if (!ar.IsStoring()) *this = t;
    return true;
  });
}

// ---- JLayer ------------------------------------------------------------------------

JLayer::JLayer(const CString& desc, const CString& name, int color, const CString& lt) {
  // Reset runs first so that the fields without a parameter, such as the line type's description
  // and file, get their defaults; running it after the assignments would wipe the arguments.
  Reset();
  m_sDesc = desc;
  m_sName = name;
  m_nColor = color;
  m_sLineType = lt;
}

// The name, colour and line type set here are also what LoadAllData hands to the reader for keys
// absent from a stored layer, as far as a new JLayer starts from them.
void JLayer::Reset() {
  m_sDesc.Empty();
  m_sName = L"0";
  m_nColor = 7;
  m_sLineType = L"Continuous";
  m_sLineTypeDesc.Empty();
  m_sLineTypeFile.Empty();
  m_nLogic = 0;
  m_sLogic.Empty();
}

// Case counts here in the layer name too, while FindByName ignores it: "Wall" and "WALL" are found
// as one layer but compare as different.
bool JLayer::operator==(const JLayer& o) const {
  return m_sDesc == o.m_sDesc && m_sName == o.m_sName && m_nColor == o.m_nColor &&
         m_sLineType == o.m_sLineType && m_sLineTypeDesc == o.m_sLineTypeDesc &&
         m_sLineTypeFile == o.m_sLineTypeFile && m_nLogic == o.m_nLogic && m_sLogic == o.m_sLogic;
}

// Follows the same scheme as JFont::ESerialize: version first, then fields in fixed order through
// a copy. Each layer carries its own version, apart from the version of the list around it.
int JLayer::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    int v = 1;
    if (ar.IsStoring()) ar << v;
    else if (!ReadVersion(ar, v, 1)) return false;
    JLayer t(*this);
    Ser(ar, t.m_sDesc);
    Ser(ar, t.m_sName);
    Ser(ar, t.m_nColor);
    Ser(ar, t.m_sLineType);
    Ser(ar, t.m_sLineTypeDesc);
    Ser(ar, t.m_sLineTypeFile);
    Ser(ar, t.m_nLogic);
    Ser(ar, t.m_sLogic);
    if (!ar.IsStoring()) *this = t;
    return true;
  });
}

// ---- JDimScale ---------------------------------------------------------------------

void JDimScale::Reset() {
  // The texts are cleared and the three factors become 1.0 rather than 0, which leaves a value
  // multiplied or divided by them unchanged.
  m_sSymbol.Empty();
  m_sDimStyle.Empty();
  m_dF1 = m_dF2 = m_dF3 = 1.0;
}

bool JDimScale::operator==(const JDimScale& o) const {
  return m_sSymbol == o.m_sSymbol && m_sDimStyle == o.m_sDimStyle && m_dF1 == o.m_dF1 && m_dF2 == o.m_dF2 &&
         m_dF3 == o.m_dF3;
}

// The version number belongs to this type alone, so the layout of a scale can change without
// touching that of fonts or layers.
int JDimScale::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    int v = 1;
    if (ar.IsStoring()) ar << v;
    else if (!ReadVersion(ar, v, 1)) return false;
    JDimScale t(*this);
    Ser(ar, t.m_sSymbol);
    Ser(ar, t.m_sDimStyle);
    Ser(ar, t.m_dF1);
    Ser(ar, t.m_dF2);
    Ser(ar, t.m_dF3);
    if (!ar.IsStoring()) *this = t;
    return true;
  });
}

// ---- arrays --------------------------------------------------------------------------

namespace {
// Equality depends on order: the same items in another sequence are different lists. Sizes are
// compared first, which also keeps the index within b. Item equality is the exact comparison of
// the element type.
template <class A>
bool SameArrays(const A& a, const A& b) {
  if (a.GetSize() != b.GetSize()) return false;
  for (INT_PTR i = 0; i < a.GetSize(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

// Stores a list version and a count, then lets each item write itself with its own version. T is
// named by the caller because it appears in no parameter and cannot be deduced.
template <class A, class T>
int SerializeArray(CArchive& ar, A& arr) {
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      // GetSize returns INT_PTR, which is wider than int on 64-bit builds. The cast keeps the
      // stored count the same width as the int that is read back below.
      ar << (int)1 << (int)arr.GetSize();
      for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        if (!arr[i].ESerialize(ar)) return false;
      return true;
    }
    // The version and the count are checked before an item is read. Any failure from here on
    // returns before the copy, so a broken archive leaves the list as it was.
    int v, n;
    if (!ReadVersion(ar, v, 1) || !ReadCount(ar, n)) return false;
    A tmp;
    for (int i = 0; i < n; ++i) {
      // A new item per round, so nothing read for the previous one can carry over into the next.
      T item;
      if (!item.ESerialize(ar)) return false;
      tmp.Add(item);
    }
    arr.Copy(tmp);
    return true;
  });
}
// Font and layer lists are keyed by their description; these share that lookup.
template <class A>
int FindByDesc(const A& arr, const CString& desc) {
  // Exact, case-sensitive match. With duplicate descriptions the first entry wins, which makes
  // later ones unreachable through the lookup; -1 means not found.
  for (INT_PTR i = 0; i < arr.GetSize(); ++i)
    if (arr.GetAt(i).m_sDesc == desc) return (int)i;
  return -1;
}

// An unknown description yields a new item already carrying it, so a caller can edit the result
// and hand it to SetValue, which then appends it under the right key. Use FindStyleBySymbol to
// tell a found item from a new one.
template <class A, class T>
T GetByDesc(const A& arr, const CString& desc) {
  int i = FindByDesc(arr, desc);
  if (i >= 0) return arr.GetAt(i);
  T item;
  item.m_sDesc = desc;
  return item;
}

// Replaces the first entry with the same description, keeping its position, or appends. The index
// returned is where the item now stands. Going through here adds no second entry for a description
// already present.
template <class A, class T>
int PutByDesc(A& arr, const T& item) {
  int i = FindByDesc(arr, item.m_sDesc);
  if (i >= 0) {
    arr.SetAt(i, item);
    return i;
  }
  return (int)arr.Add(item);
}

// Takes over the stored entries whose description this list already has.
template <class A>
int TakeStoredByDesc(A& arr, const A& stored) {
  // Updates without adding: with A and B here and B and C in stored, B is taken over, A stays, C
  // is ignored and the result is 1. Order and length of this list do not change, and n counts
  // matches, whether or not the content differed.
  int n = 0;
  for (INT_PTR i = 0; i < arr.GetSize(); ++i) {
    int k = FindByDesc(stored, arr.GetAt(i).m_sDesc);
    // Passing the list itself would copy entries onto themselves, so it is skipped and the result
    // is 0.
    if (k >= 0 && &stored != &arr) {
      arr.SetAt(i, stored[k]);
      ++n;
    }
  }
  return n;
}
}  // namespace

bool JFontArray::operator==(const JFontArray& o) const { return SameArrays(*this, o); }

// The symbol is compared with the font's description, not with its style name.
int JFontArray::FindStyleBySymbol(const CString& symbol) const { return FindByDesc(*this, symbol); }

JFont JFontArray::GetStyleBySymbol(const CString& symbol) const {
  return GetByDesc<JFontArray, JFont>(*this, symbol);
}

int JFontArray::SetValue(const JFont& font) { return PutByDesc(*this, font); }

// This overload merges a stored list into the current one, unlike the single-font overload, which
// can append. It returns the number of entries taken over, not an index.
int JFontArray::SetValue(const JFontArray& stored) { return TakeStoredByDesc(*this, stored); }

// Each field starts from the value of a newly made JFont, so an older file lacking a key, or
// holding an unreadable number, still yields a complete font.
int JFontArray::LoadAllData(const CString& sec, const CString& prefix, const CString& file) {
  return LoadList(*this, sec, prefix, file, [&](int i) {
    JFont f;
    f.m_sDesc = ProfileRead(sec, Key(prefix, i, L"Desc"), f.m_sDesc, file);
    f.m_sStyleName = ProfileRead(sec, Key(prefix, i, L"Style"), f.m_sStyleName, file);
    f.m_sFontFile = ProfileRead(sec, Key(prefix, i, L"Font"), f.m_sFontFile, file);
    f.m_sBigFont = ProfileRead(sec, Key(prefix, i, L"BigFont"), f.m_sBigFont, file);
    f.m_dHeight = ReadDouble(sec, Key(prefix, i, L"Height"), f.m_dHeight, file);
    f.m_dWidthFactor = ReadDouble(sec, Key(prefix, i, L"WidthFactor"), f.m_dWidthFactor, file);
    f.m_nLogic = ReadInt(sec, Key(prefix, i, L"Logic"), f.m_nLogic, file);
    f.m_sLogic = ProfileRead(sec, Key(prefix, i, L"LogicText"), f.m_sLogic, file);
    return f;
  });
}

// The key names must match those in LoadAllData and in kFontFields. Numbers go out through the
// same formatting helpers that the readers use for their defaults, and the result is that of the
// batch's commit.
int JFontArray::SaveAllData(const CString& sec, const CString& prefix, const CString& file) const {
  return SaveList(*this, sec, prefix, file, kFontFields, [&](ProfileBatch& b, int i, const JFont& f) {
    b.Write(Key(prefix, i, L"Desc"), f.m_sDesc);
    b.Write(Key(prefix, i, L"Style"), f.m_sStyleName);
    b.Write(Key(prefix, i, L"Font"), f.m_sFontFile);
    b.Write(Key(prefix, i, L"BigFont"), f.m_sBigFont);
    b.Write(Key(prefix, i, L"Height"), JFormatNumber(f.m_dHeight));
    b.Write(Key(prefix, i, L"WidthFactor"), JFormatNumber(f.m_dWidthFactor));
    b.Write(Key(prefix, i, L"Logic"), IntText(f.m_nLogic));
    b.Write(Key(prefix, i, L"LogicText"), f.m_sLogic);
  });
}

int JFontArray::ESerialize(CArchive& ar) { return SerializeArray<JFontArray, JFont>(ar, *this); }

bool JLayerArray::operator==(const JLayerArray& o) const { return SameArrays(*this, o); }

int JLayerArray::FindStyleBySymbol(const CString& symbol) const { return FindByDesc(*this, symbol); }

JLayer JLayerArray::GetStyleBySymbol(const CString& symbol) const {
  return GetByDesc<JLayerArray, JLayer>(*this, symbol);
}

// Ignores case, unlike the lookup by description, so "WALL" finds "Wall". The first match wins and
// -1 means none.
int JLayerArray::FindByName(const CString& name) const {
  for (INT_PTR i = 0; i < GetSize(); ++i)
    if (GetAt(i).m_sName.CompareNoCase(name) == 0) return (int)i;
  return -1;
}

// Keyed by description: a layer with a new description is appended even if its name is already in
// the list.
int JLayerArray::SetValue(const JLayer& layer) { return PutByDesc(*this, layer); }

int JLayerArray::SetValue(const JLayerArray& stored) { return TakeStoredByDesc(*this, stored); }

// Works like the font loader, with a new JLayer giving the fallback for each key. A colour that is
// not a whole number keeps the fallback instead of being rounded.
int JLayerArray::LoadAllData(const CString& sec, const CString& prefix, const CString& file) {
  return LoadList(*this, sec, prefix, file, [&](int i) {
    JLayer l;
    l.m_sDesc = ProfileRead(sec, Key(prefix, i, L"Desc"), l.m_sDesc, file);
    l.m_sName = ProfileRead(sec, Key(prefix, i, L"Name"), l.m_sName, file);
    l.m_nColor = ReadInt(sec, Key(prefix, i, L"Color"), l.m_nColor, file);
    l.m_sLineType = ProfileRead(sec, Key(prefix, i, L"LineType"), l.m_sLineType, file);
    l.m_sLineTypeDesc = ProfileRead(sec, Key(prefix, i, L"LineTypeDesc"), l.m_sLineTypeDesc, file);
    l.m_sLineTypeFile = ProfileRead(sec, Key(prefix, i, L"LineTypeFile"), l.m_sLineTypeFile, file);
    l.m_nLogic = ReadInt(sec, Key(prefix, i, L"Logic"), l.m_nLogic, file);
    l.m_sLogic = ProfileRead(sec, Key(prefix, i, L"LogicText"), l.m_sLogic, file);
    return l;
  });
}

int JLayerArray::SaveAllData(const CString& sec, const CString& prefix, const CString& file) const {
  return SaveList(*this, sec, prefix, file, kLayerFields, [&](ProfileBatch& b, int i, const JLayer& l) {
    b.Write(Key(prefix, i, L"Desc"), l.m_sDesc);
    b.Write(Key(prefix, i, L"Name"), l.m_sName);
    b.Write(Key(prefix, i, L"Color"), IntText(l.m_nColor));
    b.Write(Key(prefix, i, L"LineType"), l.m_sLineType);
    b.Write(Key(prefix, i, L"LineTypeDesc"), l.m_sLineTypeDesc);
    b.Write(Key(prefix, i, L"LineTypeFile"), l.m_sLineTypeFile);
    b.Write(Key(prefix, i, L"Logic"), IntText(l.m_nLogic));
    b.Write(Key(prefix, i, L"LogicText"), l.m_sLogic);
  });
}

int JLayerArray::ESerialize(CArchive& ar) { return SerializeArray<JLayerArray, JLayer>(ar, *this); }

bool JDimScaleArray::operator==(const JDimScaleArray& o) const { return SameArrays(*this, o); }

// Scales have no description and are keyed by m_sSymbol, so they need their own search instead of
// FindByDesc. The match is exact and the first one counts.
int JDimScaleArray::FindStyleBySymbol(const CString& symbol) const {
  for (INT_PTR i = 0; i < GetSize(); ++i)
    if (GetAt(i).m_sSymbol == symbol) return (int)i;
  return -1;
}

// Unlike the font and layer versions, an unknown symbol gives a plain default scale that does not
// carry the symbol asked for.
JDimScale JDimScaleArray::GetStyleBySymbol(const CString& symbol) const {
  int i = FindStyleBySymbol(symbol);
  return i >= 0 ? GetAt(i) : JDimScale();
}

// Missing or unreadable factors fall back to those of a new JDimScale one by one, so one bad
// number does not cost the rest of the item.
int JDimScaleArray::LoadAllData(const CString& sec, const CString& prefix, const CString& file) {
  return LoadList(*this, sec, prefix, file, [&](int i) {
    JDimScale s;
    s.m_sSymbol = ProfileRead(sec, Key(prefix, i, L"Symbol"), s.m_sSymbol, file);
    s.m_sDimStyle = ProfileRead(sec, Key(prefix, i, L"DimStyle"), s.m_sDimStyle, file);
    s.m_dF1 = ReadDouble(sec, Key(prefix, i, L"F1"), s.m_dF1, file);
    s.m_dF2 = ReadDouble(sec, Key(prefix, i, L"F2"), s.m_dF2, file);
    s.m_dF3 = ReadDouble(sec, Key(prefix, i, L"F3"), s.m_dF3, file);
    return s;
  });
}

int JDimScaleArray::SaveAllData(const CString& sec, const CString& prefix, const CString& file) const {
  return SaveList(*this, sec, prefix, file, kScaleFields, [&](ProfileBatch& b, int i, const JDimScale& s) {
    b.Write(Key(prefix, i, L"Symbol"), s.m_sSymbol);
    b.Write(Key(prefix, i, L"DimStyle"), s.m_sDimStyle);
    b.Write(Key(prefix, i, L"F1"), JFormatNumber(s.m_dF1));
    b.Write(Key(prefix, i, L"F2"), JFormatNumber(s.m_dF2));
    b.Write(Key(prefix, i, L"F3"), JFormatNumber(s.m_dF3));
  });
}

int JDimScaleArray::ESerialize(CArchive& ar) { return SerializeArray<JDimScaleArray, JDimScale>(ar, *this); }

// ---- JDimStyle ---------------------------------------------------------------------

namespace {
// Styles stored before the suffix switches named themselves with every part,
// as a fresh style still does.
constexpr int kSuffixBefore = 1;
}  // namespace

// The lengths belong together: text and arrows are 2.5, while the text gap and extension line
// offset are a quarter of that, 0.625. LoadAllData does not call this; it falls back to the values
// the object holds at the time.
void JDimStyle::Reset() {
  m_sName = L"ZK";
  m_nTextColor = 7;
  m_dTextHeight = 2.5;
  m_sArrowBlock.Empty();
  m_dArrowSize = 2.5;
  m_dTickSize = 0.0;
  m_dDimLineExt = 0.0;
  m_dExtLineExt = 1.25;
  m_dTextVertPos = 0.0;
  m_dExtLineOffset = 0.625;
  m_dTextGap = 0.625;
  m_nDec = 2;
  m_nAngDec = 0;
  m_nTofl = 1;
  m_nSoxd = 0;
  m_nTih = 0;
  m_nToh = 0;
  m_nTix = 0;
  m_nJust = 0;
  m_nAtFit = 3;
  m_nTMove = 0;
  m_nZin = 8;
  m_nTad = 1;
  m_nScaleSuffix = 1;
  m_nUnitSuffix = 1;
}

// A new member has to be added here as well as in Reset, LoadAllData, SaveAllData and ESerialize;
// left out here, styles differing in nothing else would pass as equal.
bool JDimStyle::operator==(const JDimStyle& o) const {
  return m_sName == o.m_sName && m_nTextColor == o.m_nTextColor && m_dTextHeight == o.m_dTextHeight &&
         m_sArrowBlock == o.m_sArrowBlock && m_dArrowSize == o.m_dArrowSize && m_dTickSize == o.m_dTickSize &&
         m_dDimLineExt == o.m_dDimLineExt && m_dExtLineExt == o.m_dExtLineExt &&
         m_dTextVertPos == o.m_dTextVertPos && m_dExtLineOffset == o.m_dExtLineOffset &&
         m_dTextGap == o.m_dTextGap && m_nDec == o.m_nDec && m_nAngDec == o.m_nAngDec && m_nTofl == o.m_nTofl &&
         m_nSoxd == o.m_nSoxd && m_nTih == o.m_nTih && m_nToh == o.m_nToh && m_nTix == o.m_nTix &&
         m_nJust == o.m_nJust && m_nAtFit == o.m_nAtFit && m_nTMove == o.m_nTMove && m_nZin == o.m_nZin &&
         m_nTad == o.m_nTad && m_nScaleSuffix == o.m_nScaleSuffix && m_nUnitSuffix == o.m_nUnitSuffix;
}

// Builds the name from the base name and the factors. "ZK" with 100, 50 and 1 gives "ZK_100_50_1"
// with both switches on, "ZK_100_50" without the unit suffix and "ZK_1" without the scale suffix.
// With a switch off, styles that differ only in the factors it covers share one name.
CString JDimStyle::GetDimStyleName(double f1, double f2, double f3) const {
  CString n = m_sName;
  if (m_nScaleSuffix) n += L"_" + JFormatTrim(f1, 6) + L"_" + JFormatTrim(f2, 6);
  if (m_nUnitSuffix) n += L"_" + JFormatTrim(f3, 6);
  return n;
}

namespace {
struct Arrow { const wchar_t* block; const wchar_t* name; };
// The position of a row is the index that GetArrowBlockInfo accepts, so new rows belong at the
// end. The size 20 is repeated there as the bound; a larger size without matching rows would leave
// null pointers in the table.
const Arrow kArrows[20] = {
    {L"", L"实心闭合"},           {L"_CLOSEDBLANK", L"空心闭合"}, {L"_CLOSED", L"闭合"},
    {L"_DOT", L"点"},             {L"_ARCHTICK", L"建筑标记"},    {L"_OBLIQUE", L"倾斜"},
    {L"_OPEN", L"打开"},          {L"_ORIGIN", L"指示原点"},      {L"_ORIGIN2", L"指示原点 2"},
    {L"_OPEN90", L"直角"},        {L"_OPEN30", L"30 度角"},       {L"_DOTSMALL", L"小点"},
    {L"_DOTBLANK", L"空心点"},    {L"_SMALL", L"空心小点"},       {L"_BOXBLANK", L"方框"},
    {L"_BOXFILLED", L"实心方框"}, {L"_DATUMBLANK", L"基准三角形"}, {L"_DATUMFILLED", L"实心基准三角形"},
    {L"_INTEGRAL", L"积分"},      {L"_NONE", L"无"},
};
}  // namespace

// Translates between block names and display names. Mode 0 gives the display name, by row when
// index is 0 or more and by text otherwise; any other mode goes from display name to block name
// and ignores index.
CString JDimStyle::GetArrowBlockInfo(const CString& text, int mode, int index) {
  if (mode == 0) {
    // A valid index wins over text: 3 gives the name of "_DOT" whatever text holds, and 20 or more
    // gives an empty string.
    if (index >= 0) return index < 20 ? CString(kArrows[index].name) : CString();
    for (const Arrow& a : kArrows)
      if (text.CompareNoCase(a.block) == 0) return a.name;
    return text;  // a user block shows its own name
  }
  // This direction compares exactly, whereas block names above match without regard to case.
  for (const Arrow& a : kArrows)
    if (text == a.name) return a.block;
  return text;  // not a display name: taken as a block name
}

int JDimStyle::LoadAllData(const CString& sec, const CString& file) {
  // SaveAllData writes DIMTXT each time, so its absence marks a section that holds no style. The
  // object then stays untouched and the caller gets 0.
  CString probe = ProfileRead(sec, L"DIMTXT", L"", file);
  if (probe.IsEmpty()) return 0;
  // Works on a copy of the current style: a key missing from the section keeps the value this
  // object had before the call, not the one Reset would give.
  JDimStyle d(*this);
  d.m_sName = ProfileRead(sec, L"Name", d.m_sName, file);
  d.m_nTextColor = ReadInt(sec, L"DIMCLRT", d.m_nTextColor, file);
  d.m_dTextHeight = ReadDouble(sec, L"DIMTXT", d.m_dTextHeight, file);
  d.m_sArrowBlock = ProfileRead(sec, L"DIMBLK", d.m_sArrowBlock, file);
  d.m_dArrowSize = ReadDouble(sec, L"DIMASZ", d.m_dArrowSize, file);
  d.m_dTickSize = ReadDouble(sec, L"DIMTSZ", d.m_dTickSize, file);
  d.m_dDimLineExt = ReadDouble(sec, L"DIMDLE", d.m_dDimLineExt, file);
  d.m_dExtLineExt = ReadDouble(sec, L"DIMEXE", d.m_dExtLineExt, file);
  d.m_dTextVertPos = ReadDouble(sec, L"DIMTVP", d.m_dTextVertPos, file);
  d.m_dExtLineOffset = ReadDouble(sec, L"DIMEXO", d.m_dExtLineOffset, file);
  d.m_dTextGap = ReadDouble(sec, L"DIMGAP", d.m_dTextGap, file);
  d.m_nDec = ReadInt(sec, L"DIMDEC", d.m_nDec, file);
  d.m_nAngDec = ReadInt(sec, L"DIMADEC", d.m_nAngDec, file);
  d.m_nTofl = ReadInt(sec, L"DIMTOFL", d.m_nTofl, file);
  d.m_nSoxd = ReadInt(sec, L"DIMSOXD", d.m_nSoxd, file);
  d.m_nTih = ReadInt(sec, L"DIMTIH", d.m_nTih, file);
  d.m_nToh = ReadInt(sec, L"DIMTOH", d.m_nToh, file);
  d.m_nTix = ReadInt(sec, L"DIMTIX", d.m_nTix, file);
  d.m_nJust = ReadInt(sec, L"DIMJUST", d.m_nJust, file);
  d.m_nAtFit = ReadInt(sec, L"DIMATFIT", d.m_nAtFit, file);
  d.m_nTMove = ReadInt(sec, L"DIMTMOVE", d.m_nTMove, file);
  d.m_nZin = ReadInt(sec, L"DIMZIN", d.m_nZin, file);
  d.m_nTad = ReadInt(sec, L"DIMTAD", d.m_nTad, file);
  // Written before the switches existed: the name carried every part.
  d.m_nScaleSuffix = ReadInt(sec, L"ScaleSuffix", kSuffixBefore, file) ? 1 : 0;
  // Any non-zero number becomes 1, so a stored 5 compares equal to 1 in operator==. Unlike the
  // other fields, a missing switch does not keep the current value but takes kSuffixBefore.
  d.m_nUnitSuffix = ReadInt(sec, L"UnitSuffix", kSuffixBefore, file) ? 1 : 0;
  *this = d;
  return 1;
}

// The keys mirror those in LoadAllData one for one. DIMTXT must stay among them, as loading takes
// a section without it for empty.
int JDimStyle::SaveAllData(const CString& sec, const CString& file) const {
  auto I = IntText;
  auto D = [](double v) { return JFormatNumber(v); };
  ProfileBatch b(sec, file);
  b.Write(L"Name", m_sName);
  b.Write(L"DIMCLRT", I(m_nTextColor));
  b.Write(L"DIMTXT", D(m_dTextHeight));
  b.Write(L"DIMBLK", m_sArrowBlock);
  b.Write(L"DIMASZ", D(m_dArrowSize));
  b.Write(L"DIMTSZ", D(m_dTickSize));
  b.Write(L"DIMDLE", D(m_dDimLineExt));
  b.Write(L"DIMEXE", D(m_dExtLineExt));
  b.Write(L"DIMTVP", D(m_dTextVertPos));
  b.Write(L"DIMEXO", D(m_dExtLineOffset));
  b.Write(L"DIMGAP", D(m_dTextGap));
  b.Write(L"DIMDEC", I(m_nDec));
  b.Write(L"DIMADEC", I(m_nAngDec));
  b.Write(L"DIMTOFL", I(m_nTofl));
  b.Write(L"DIMSOXD", I(m_nSoxd));
  b.Write(L"DIMTIH", I(m_nTih));
  b.Write(L"DIMTOH", I(m_nToh));
  b.Write(L"DIMTIX", I(m_nTix));
  b.Write(L"DIMJUST", I(m_nJust));
  b.Write(L"DIMATFIT", I(m_nAtFit));
  b.Write(L"DIMTMOVE", I(m_nTMove));
  b.Write(L"DIMZIN", I(m_nZin));
  b.Write(L"DIMTAD", I(m_nTad));
  b.Write(L"ScaleSuffix", I(m_nScaleSuffix));
  b.Write(L"UnitSuffix", I(m_nUnitSuffix));
  return b.Commit();
}

int JDimStyle::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    // Version 2 added the two suffix switches at the end of the layout. Writing uses the newest
    // version, while reading goes by the version found in the archive.
    int v = 2;
    if (ar.IsStoring()) ar << v;
    else if (!ReadVersion(ar, v, 2)) return false;
    JDimStyle t(*this);
    Ser(ar, t.m_sName);
    Ser(ar, t.m_nTextColor);
    Ser(ar, t.m_dTextHeight);
    Ser(ar, t.m_sArrowBlock);
    Ser(ar, t.m_dArrowSize);
    Ser(ar, t.m_dTickSize);
    Ser(ar, t.m_dDimLineExt);
    Ser(ar, t.m_dExtLineExt);
    Ser(ar, t.m_dTextVertPos);
    Ser(ar, t.m_dExtLineOffset);
    Ser(ar, t.m_dTextGap);
    Ser(ar, t.m_nDec);
    Ser(ar, t.m_nAngDec);
    Ser(ar, t.m_nTofl);
    Ser(ar, t.m_nSoxd);
    Ser(ar, t.m_nTih);
    Ser(ar, t.m_nToh);
    Ser(ar, t.m_nTix);
    Ser(ar, t.m_nJust);
    Ser(ar, t.m_nAtFit);
    Ser(ar, t.m_nTMove);
    Ser(ar, t.m_nZin);
    Ser(ar, t.m_nTad);
    // Version 1 data ends with the field before this, so reading on would swallow bytes belonging
    // to whatever follows in the archive. When storing, v is 2 and this branch is taken.
    if (v >= 2) {
      Ser(ar, t.m_nScaleSuffix);
      Ser(ar, t.m_nUnitSuffix);
      // Brings loaded switches to 0 or 1 as LoadAllData does; when storing, the values go out
      // unchanged.
      if (!ar.IsStoring()) {
        t.m_nScaleSuffix = t.m_nScaleSuffix ? 1 : 0;
        t.m_nUnitSuffix = t.m_nUnitSuffix ? 1 : 0;
      }
    } else {
      t.m_nScaleSuffix = t.m_nUnitSuffix = kSuffixBefore;
    }
    if (!ar.IsStoring()) *this = t;
    return true;
  });
}

// ---- CExcelSetup / JOfficeSet ---------------------------------------------------------

bool CExcelSetup::operator==(const CExcelSetup& o) const {
  return nFixedSize == o.nFixedSize && nRowHeight == o.nRowHeight && dScale == o.dScale &&
         dTextHeight == o.dTextHeight;
}

// With a fixed size each row gets nRowHeight, whatever its height in the sheet. Otherwise points
// are divided by the scale, 30 points at scale 2 giving 15; a scale of 0 or less leaves them as
// they are.
double CExcelSetup::GetJHeight(double rowPoints) const {
  if (nFixedSize) return nRowHeight;
  return dScale > 0 ? rowPoints / dScale : rowPoints;
}

// With a fixed size the cell keeps its proportions: 60 points wide in a 15 point row with
// nRowHeight 8 gives 60 / 15 * 8 = 32. A row height of 0 or less would break the division, so the
// width then passes through unchanged.
double CExcelSetup::GetJWidth(double widthPoints, double rowPoints) const {
  if (nFixedSize) return rowPoints > 0 ? widthPoints / rowPoints * nRowHeight : widthPoints;
  return dScale > 0 ? widthPoints / dScale : widthPoints;
}

int CExcelSetup::LoadAllData(const CString& sec, const CString& file) {
  // The presence of dScale decides whether the section holds a setup, so SaveAllData must go on
  // writing it. After that each field falls back to its current value on its own.
  if (ProfileRead(sec, L"dScale", L"", file).IsEmpty()) return 0;
  nFixedSize = ReadInt(sec, L"nFixedSize", nFixedSize, file);
  nRowHeight = ReadInt(sec, L"nRowHeight", nRowHeight, file);
  dScale = ReadDouble(sec, L"dScale", dScale, file);
  dTextHeight = ReadDouble(sec, L"dTextHeight", dTextHeight, file);
  return 1;
}

int CExcelSetup::SaveAllData(const CString& sec, const CString& file) const {
  ProfileBatch b(sec, file);
  b.Write(L"nFixedSize", IntText(nFixedSize));
  b.Write(L"nRowHeight", IntText(nRowHeight));
  b.Write(L"dScale", JFormatNumber(dScale));
  b.Write(L"dTextHeight", JFormatNumber(dTextHeight));
  return b.Commit();
}

namespace {
// Guards the flag and the setup together, so a reader cannot see the flag set while the setup is
// half assigned. The flag is what separates a setup chosen by the program from one never given.
std::mutex g_excelMutex;
bool g_excelSet = false;
CExcelSetup g_excel;
}  // namespace

// A setup given through SetExcelSetup takes precedence for the rest of the process. Until then the
// file is read anew on each call and the result is not kept, so a change to the file shows at the
// next call.
CExcelSetup JOfficeSet::GetExcelSetup() {
  std::lock_guard<std::mutex> lock(g_excelMutex);
  if (g_excelSet) return g_excel;
  // The configuration file of the install tree: <root>/Support/Location/,
  // the root being the parent of this library's folder.
  CExcelSetup s;
  Dl_info info;
  // The address of this very function makes dladdr name the library that contains it, wherever
  // that is installed. If the lookup fails, the setup keeps its initial values.
  if (dladdr((void*)&JOfficeSet::GetExcelSetup, &info) && info.dli_fname) {
    std::string lib(info.dli_fname);
    size_t a = lib.rfind('/');
    // Finds the second slash from the end: "/opt/app/bin/x.so" has a at 12 and b at 8, so the root
    // is "/opt/app". With a at 0, a - 1 would wrap round and search the whole string, hence the
    // test.
    size_t b = a == std::string::npos || a == 0 ? std::string::npos : lib.rfind('/', a - 1);
    if (b != std::string::npos) {
      CString root(ZkFromNative(lib.substr(0, b)).c_str());
      // The result can be ignored: without a stored setup, s still holds its initial values, which
      // are then returned.
      s.LoadAllData(L"FKEY_EXCEL_CFG", root + L"/Support/Location/ZarnekCADCfg.ini");
    }
  }
  return s;
}

// Stores a copy under the lock and switches GetExcelSetup from the file to this value. Nothing is
// written to disk.
void JOfficeSet::SetExcelSetup(const CExcelSetup& s) {
  std::lock_guard<std::mutex> lock(g_excelMutex);
  g_excel = s;
  g_excelSet = true;
}

// Maps Excel's horizontal alignment constants to 0 for left, 1 for centre and 2 for right.
// Justified and distributed text count as centred, and an unlisted value falls to left.
int JOfficeSet::GetJHAlign(int a) {
  switch (a) {
    case -4108:  // xlCenter
    case 7:      // xlCenterAcrossSelection
    case -4130:  // xlJustify
    case -4117:  // xlDistributed
      return 1;
    case -4152:  // xlRight
      return 2;
    default:     // xlLeft, xlGeneral, xlFill
      return 0;
  }
}

// Gives 0 for top, 1 for middle and 2 for bottom. An unlisted value goes to bottom, which is also
// Excel's own default for cells.
int JOfficeSet::GetJVAlign(int a) {
  switch (a) {
    case -4160: return 0;  // xlTop
    case -4108:            // xlCenter
    case -4130:            // xlJustify
    case -4117:            // xlDistributed
      return 1;
    default: return 2;     // xlBottom
  }
}
