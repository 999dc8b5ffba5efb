#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "test_util.h"

namespace {

JImageArray SampleImages() {
  JImageArray a;
  a.Add(new JLine(JPoint3d(0, 0), JPoint3d(1, 2), L"WALL"));
  JPolyLine* p = new JPolyLine;
  p->m_aPoint.Add(JPoint3d(0, 0));
  p->m_aPoint.Add(JPoint3d(1, 0));
  p->m_aBulge.Add(0.5);
  a.Add(p);
  JText* t = new JText(JPoint3d(1, 1), L"中文", 1, 1, L"HZ", 3, 0.8);
  t->m_font = JFont(L"文字", L"HZ", L"宋体", 3, 0.8);
  a.Add(t);
  a.Add(new JArc(JPoint3d(), 1, 0, 1));
  a.Add(new JCircle(JPoint3d(2, 2), 3));
  a.Add(new JDimLinear(1, JPoint3d(), JPoint3d(4, 0), JPoint3d(2, 1)));
  JBlock* b = new JBlock(L"B", JPoint3d(5, 5));
  b->m_aImage.Add(new JLine(JPoint3d(), JPoint3d(1, 0)));
  a.Add(b);
  JBlockTable* bt = new JBlockTable;
  bt->m_sName = L"B";
  a.Add(bt);
  JEntityImage* e = new JEntityImage;
  e->m_aDwg.Add(1);
  e->m_aDwg.Add(2);
  a.Add(e);
  for (INT_PTR i = 0; i < a.GetSize(); ++i) a[i]->m_nId = (int)i + 1;
  return a;
}

// Stores an object with ESerialize, reads it back into a fresh one.
template <class T>
T RoundTrip(T& src) {
  Bytes b = StoreBytes([&](CArchive& ar) { EXPECT_EQ(src.ESerialize(ar), 1); });
  T dst;
  EXPECT_EQ(LoadBytes(b, [&](CArchive& ar) { return dst.ESerialize(ar); }), 1);
  return dst;
}

// Every cut of the bytes must fail cleanly (0, no exception, no crash).
template <class T>
void ExpectTruncationsFail(const Bytes& b) {
  for (size_t n = 0; n < b.size(); ++n) {
    Bytes cut(b.begin(), b.begin() + n);
    T dst;
    EXPECT_EQ(LoadBytes(cut, [&](CArchive& ar) { return dst.ESerialize(ar); }), 0) << "cut at " << n;
  }
}

void PutInt(Bytes& b, size_t at, int v) { memcpy(&b[at], &v, 4); }

// Hand-made archive bytes: an int, a double, a short wide text as MFC
// stores it (FF FE FF, a one-byte length, UTF-16LE).
void PushInt(Bytes& b, int v) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&v);
  b.insert(b.end(), p, p + 4);
}
void PushReal(Bytes& b, double v) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&v);
  b.insert(b.end(), p, p + 8);
}
void PushText(Bytes& b, const wchar_t* s) {
  const size_t n = wcslen(s);
  b.push_back(0xFF), b.push_back(0xFE), b.push_back(0xFF), b.push_back((BYTE)n);
  for (size_t i = 0; i < n; ++i) b.push_back((BYTE)s[i]), b.push_back((BYTE)(s[i] >> 8));
}

}  // namespace

TEST(Archive, ValueTypesRoundTrip) {
  JPoint3d p(1.5, -2, 3e-9);
  EXPECT_EQ(RoundTrip(p), p);
  JRect r(1, 4, 3, 2);
  EXPECT_EQ(RoundTrip(r), r);
  JMatrix m;
  m.Rotating(JPoint3d(1, 2), 0.3);
  EXPECT_EQ(RoundTrip(m), m);
  JPoint3dArray pa;
  pa.Add(p);
  pa.Add(JPoint3d(4, 5, 6));
  EXPECT_EQ(RoundTrip(pa), pa);
  JFont f(L"标注", L"DIM", L"simplex.shx", 2.5, 0.7);
  f.m_sBigFont = L"hzbig.shx";
  f.m_nLogic = 2;
  EXPECT_EQ(RoundTrip(f), f);
  JLayer l(L"墙", L"WALL", 1, L"DASHED");
  l.m_nLogic = 1;
  l.m_sLogic = L"墙2";
  EXPECT_EQ(RoundTrip(l), l);
  JDimScale s(L"1:100", L"ZK", 100, 100, 1);
  EXPECT_EQ(RoundTrip(s), s);
  JDimStyle ds;
  ds.m_sArrowBlock = L"_ARCHTICK";
  ds.m_nTad = 0;
  ds.m_dTextGap = 1.5;
  EXPECT_EQ(RoundTrip(ds), ds);
  JFontArray fa;
  fa.Add(f);
  EXPECT_EQ(RoundTrip(fa), fa);
  JLayerArray la;
  la.Add(l);
  la.Add(JLayer());
  EXPECT_EQ(RoundTrip(la), la);
  JDimScaleArray sa;
  sa.Add(s);
  EXPECT_EQ(RoundTrip(sa), sa);
}

TEST(Archive, ImagesDatabaseAndPicturesRoundTrip) {
  JImageArray a = SampleImages();
  JImageArray b = RoundTrip(a);
  EXPECT_TRUE(b.IsEqual(a));
  EXPECT_EQ(b.OpenId(3)->IsA(), CString(L"TEXT"));
  for (INT_PTR i = 0; i < a.GetSize(); ++i) {  // each kind through the clipboard form too
    Bytes bytes = StoreBytes([&](CArchive& ar) { ar << a[i]->IsA(); a[i]->Serialize(ar); });
    ASSERT_EQ(LoadBytes(bytes, [&](CArchive& ar) {
                CString kind;
                ar >> kind;
                std::unique_ptr<JImage> img(JImage::CreateByA(kind));
                if (!img) return 0;
                img->Serialize(ar);
                return img->IsEqual(*a[i]) ? 1 : 0;
              }),
              1);
  }
  JDatabase db;
  db.AddImgToDb(a);
  db.m_aFont.Add(JFont(L"文字", L"HZ", L"宋体", 3, 1));
  db.m_aLayer.Add(JLayer(L"墙", L"WALL"));
  db.m_aDimScale.Add(JDimScale(L"1:50", L"ZK", 50, 50, 1));
  JDatabase db2 = RoundTrip(db);
  EXPECT_TRUE(db2.m_aImage.IsEqual(db.m_aImage));
  EXPECT_EQ(db2.m_aFont, db.m_aFont);
  EXPECT_EQ(db2.m_aLayer, db.m_aLayer);
  EXPECT_EQ(db2.m_aDimScale, db.m_aDimScale);
  EXPECT_EQ(db2.AddImgToDb(nullptr), db.AddImgToDb(nullptr));
  ImageSetup is;
  is.m_aImage = a;
  is.m_rect = JRect(0, 10, 10, 0);
  is.m_bUseImageRect = 0;
  is.m_nHAlign = 2;
  is.m_dScale = 0.5;
  is.m_sName = L"示意图";
  for (int i = 0; i < 5000; ++i) is.m_aBytes.Add((BYTE)i);
  ImageSetup is2 = RoundTrip(is);
  EXPECT_TRUE(is2 == is);
  ImageSetupArray isa;
  isa.Add(is);
  isa.m_nBackground = 1;
  ImageSetupArray isa2 = RoundTrip(isa);
  EXPECT_EQ(isa2.GetSize(), 1);
  EXPECT_EQ(isa2.m_nBackground, 1);
  // a copy is independent of its source
  ImageSetup copy(is);
  copy.m_aImage.Reset();
  EXPECT_EQ(is.m_aImage.GetSize(), a.GetSize());
}

TEST(Archive, HandMadeFixtures) {
  // JPoint3d: int version 1, then x, y, z as doubles (little-endian)
  Bytes b(28);
  PutInt(b, 0, 1);
  double xyz[3] = {1.0, -2.5, 4.0};
  memcpy(&b[4], xyz, 24);
  JPoint3d p;
  ASSERT_EQ(LoadBytes(b, [&](CArchive& ar) { return p.ESerialize(ar); }), 1);
  EXPECT_EQ(p, JPoint3d(1, -2.5, 4));
  EXPECT_EQ(StoreBytes([&](CArchive& ar) { p.ESerialize(ar); }), b);
  // An image list of one line with empty texts: version, count, the kind
  // as an MFC wide string (FF FE FF len UTF-16LE), then the image.
  Bytes l;
  auto i32 = [&](int v) { PushInt(l, v); };
  auto f64 = [&](double v) { PushReal(l, v); };
  auto str = [&](const wchar_t* s) { PushText(l, s); };
  i32(1); i32(1); str(L"LINE");
  i32(1);                    // image version
  i32(7);                    // id
  str(L"");                  // layer
  i32(256);                  // colour
  str(L"");                  // line type
  f64(1.0);                  // line-type scale
  i32(0);                    // hidden flag
  f64(0.0);                  // width
  str(L""); str(L""); str(L"");  // owner, operation, handle
  i32(0);                    // carried DWG bytes: none
  i32(0);                    // object id
  f64(0); f64(0); f64(0); f64(3); f64(4); f64(0);
  JImageArray arr;
  ASSERT_EQ(LoadBytes(l, [&](CArchive& ar) { return arr.ESerialize(ar); }), 1);
  ASSERT_EQ(arr.GetSize(), 1);
  EXPECT_EQ(arr[0]->m_nId, 7);
  JLine* line = dynamic_cast<JLine*>(arr[0]);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->m_ptEnd, JPoint3d(3, 4, 0));
  EXPECT_EQ(StoreBytes([&](CArchive& ar) { arr.ESerialize(ar); }), l);
}

TEST(Archive, RefusesTruncatedAndHostileBytes) {
  JImageArray a = SampleImages();
  Bytes b = StoreBytes([&](CArchive& ar) { a.ESerialize(ar); });
  ExpectTruncationsFail<JImageArray>(b);
  // a failed read leaves the target as it was
  JImageArray keep;
  keep.Add(new JLine);
  Bytes cut(b.begin(), b.begin() + b.size() / 2);
  EXPECT_EQ(LoadBytes(cut, [&](CArchive& ar) { return keep.ESerialize(ar); }), 0);
  EXPECT_EQ(keep.GetSize(), 1);
  // a huge count with few bytes behind it
  Bytes huge = b;
  PutInt(huge, 4, 0x7FFFFFFF);
  JImageArray h;
  EXPECT_EQ(LoadBytes(huge, [&](CArchive& ar) { return h.ESerialize(ar); }), 0);
  PutInt(huge, 4, -5);
  EXPECT_EQ(LoadBytes(huge, [&](CArchive& ar) { return h.ESerialize(ar); }), 0);
  // versions from the future and unknown kinds
  Bytes future = b;
  PutInt(future, 0, 99);
  EXPECT_EQ(LoadBytes(future, [&](CArchive& ar) { return h.ESerialize(ar); }), 0);
  Bytes kind = b;
  kind[12] = 'X';  // "LINE" -> "XINE"
  EXPECT_EQ(LoadBytes(kind, [&](CArchive& ar) { return h.ESerialize(ar); }), 0);

  // a kind text claiming two giga characters
  Bytes longText(b.begin(), b.begin() + 8);
  for (BYTE x : {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) longText.push_back(x);
  longText.push_back('L');
  longText.push_back(0);
  EXPECT_EQ(LoadBytes(longText, [&](CArchive& ar) { return h.ESerialize(ar); }), 0);

  JDatabase db;
  db.AddImgToDb(a);
  db.m_aFont.Add(JFont());
  ExpectTruncationsFail<JDatabase>(StoreBytes([&](CArchive& ar) { db.ESerialize(ar); }));
  ImageSetup is;
  is.m_aImage = a;
  is.m_aBytes.Add(1);
  ExpectTruncationsFail<ImageSetup>(StoreBytes([&](CArchive& ar) { is.ESerialize(ar); }));
  // picture bytes claiming two gigabytes
  ImageSetup small;
  Bytes sb = StoreBytes([&](CArchive& ar) { small.ESerialize(ar); });
  PutInt(sb, sb.size() - 4, 0x7FFFFFF0);
  EXPECT_EQ(LoadBytes(sb, [&](CArchive& ar) { return small.ESerialize(ar); }), 0);
  JFontArray fa;
  fa.Add(JFont());
  ExpectTruncationsFail<JFontArray>(StoreBytes([&](CArchive& ar) { fa.ESerialize(ar); }));
}

TEST(Archive, NestingIsBounded) {
  // blocks inside blocks: 16 levels are read, deeper input is refused
  auto nested = [](int depth) {
    JBlock* top = new JBlock(L"B0", JPoint3d());
    JBlock* cur = top;
    for (int i = 1; i < depth; ++i) {
      JBlock* b = new JBlock(L"B", JPoint3d());
      cur->m_aImage.Add(b);
      cur = b;
    }
    JImageArray* a = new JImageArray;
    a->Add(top);
    return a;
  };
  std::unique_ptr<JImageArray> ok(nested(16));
  Bytes b = StoreBytes([&](CArchive& ar) { EXPECT_EQ(ok->ESerialize(ar), 1); });
  JImageArray back;
  EXPECT_EQ(LoadBytes(b, [&](CArchive& ar) { return back.ESerialize(ar); }), 1);
  std::unique_ptr<JImageArray> deep(nested(40));
  int stored = -1;
  StoreBytes([&](CArchive& ar) { stored = deep->ESerialize(ar); });
  EXPECT_EQ(stored, 0);
  // hand-made deep input: each level is an image list holding one block
  Bytes d;
  auto i32 = [&](int v) { Bytes t(4); memcpy(t.data(), &v, 4); d.insert(d.end(), t.begin(), t.end()); };
  auto f64 = [&](double v) { Bytes t(8); memcpy(t.data(), &v, 8); d.insert(d.end(), t.begin(), t.end()); };
  auto str = [&](const wchar_t* s) {
    size_t n = wcslen(s);
    d.push_back(0xFF); d.push_back(0xFE); d.push_back(0xFF); d.push_back((BYTE)n);
    for (size_t i = 0; i < n; ++i) { d.push_back((BYTE)s[i]); d.push_back(0); }
  };
  for (int level = 0; level < 200; ++level) {
    i32(1); i32(1); str(L"BLOCK");
    i32(1); i32(0); str(L""); i32(256); str(L""); f64(1); i32(0); f64(0); str(L""); str(L""); str(L"");
    i32(0); i32(0);                  // DWG bytes, object id
    str(L"B");                       // name
    for (int k = 0; k < 6; ++k) f64(0);  // insert, scale
    f64(0); i32(0); i32(0);          // rotation, explode, definition number
    for (int k = 0; k < 6; ++k) f64(0);  // reference points
  }
  JImageArray hostile;
  EXPECT_EQ(LoadBytes(d, [&](CArchive& ar) { return hostile.ESerialize(ar); }), 0);
}

TEST(JifFile, SaveAndRead) {
  JImageArray a = SampleImages();
  CString path = TempPath("pic.Jif");
  ASSERT_EQ(a.SaveFile(path), 1);
  JImageArray b;
  ASSERT_EQ(b.ReadFile(path), 1);
  EXPECT_TRUE(b.IsEqual(a));
  EXPECT_EQ(b.ReadFile(TempPath("missing.Jif")), 0);
  // paths as the suite builds them, with backslashes and another case
  CString win = TempPath("Win.Jif");
  win.Replace(L'/', L'\\');
  ASSERT_EQ(a.SaveFile(win), 1);
  ASSERT_EQ(a.SaveFile(win), 1);  // over an existing file
  CString other = TempPath("WIN.jif");
  JImageArray c;
  ASSERT_EQ(c.ReadFile(other), 1);
  EXPECT_TRUE(c.IsEqual(a));
  // a file that is not an image list
  CString junk = TempPath("junk.Jif");
  FILE* f = fopen(CStringA(junk).GetString(), "wb");
  fputs("not an image file", f);
  fclose(f);
  EXPECT_EQ(b.ReadFile(junk), 0);
  EXPECT_TRUE(b.IsEqual(a));
}

// Coordinates, sizes, ratios and factors must be finite numbers: a stored
// NaN or infinity makes the read fail, a finite value reads back.
TEST(Archive, NonFiniteNumbersAreRefused) {
  struct Case {
    const char* what;
    std::function<Bytes(double)> store;
    std::function<int(const Bytes&)> load;
  };
  auto images = [](std::function<JImage*(double)> make) {
    return [make](double v) {
      JImageArray a;
      a.Add(make(v));
      return StoreBytes([&](CArchive& ar) { a.ESerialize(ar); });
    };
  };
  auto loadImages = [](const Bytes& b) {
    JImageArray a;
    return LoadBytes(b, [&](CArchive& ar) { return a.ESerialize(ar); });
  };
  auto setup = [](std::function<void(ImageSetup&, double)> edit) {
    return [edit](double v) {
      ImageSetup s;
      edit(s, v);
      return StoreBytes([&](CArchive& ar) { s.ESerialize(ar); });
    };
  };
  auto loadSetup = [](const Bytes& b) {
    ImageSetup s;
    return LoadBytes(b, [&](CArchive& ar) { return s.ESerialize(ar); });
  };
  const Case cases[] = {
      {"line end", images([](double v) { return new JLine(JPoint3d(0, 0), JPoint3d(v, 1), L"0"); }), loadImages},
      {"circle radius", images([](double v) { return new JCircle(JPoint3d(), v); }), loadImages},
      {"text height", images([](double v) { return new JText(JPoint3d(), L"t", 0, 3, L"", v, 1.0); }),
       loadImages},
      {"polyline vertex", images([](double v) {
         JPolyLine* p = new JPolyLine;
         p->m_aPoint.Add(JPoint3d(0, v));
         return p;
       }),
       loadImages},
      {"fill ratio", setup([](ImageSetup& s, double v) { s.m_dFillRatio = v; }), loadSetup},
      {"picture scale", setup([](ImageSetup& s, double v) { s.m_dScale = v; }), loadSetup},
      {"picture value", setup([](ImageSetup& s, double v) { s.m_dValue = v; }), loadSetup},
      {"point", [](double v) {
         JPoint3d p(1, v, 2);
         return StoreBytes([&](CArchive& ar) { p.ESerialize(ar); });
       },
       [](const Bytes& b) {
         JPoint3d p;
         return LoadBytes(b, [&](CArchive& ar) { return p.ESerialize(ar); });
       }},
      {"rectangle", [](double v) {
         JRect r(0, v, 1, 0);
         return StoreBytes([&](CArchive& ar) { r.ESerialize(ar); });
       },
       [](const Bytes& b) {
         JRect r;
         return LoadBytes(b, [&](CArchive& ar) { return r.ESerialize(ar); });
       }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(1, c.load(c.store(0.5))) << c.what;
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) EXPECT_EQ(0, c.load(c.store(bad))) << c.what << " " << bad;
  }
}

// The style's name carries the scales and the unit ratio only as its two
// switches say; the switches are stored, and a style stored before them
// keeps the name it had (every part).
TEST(DimStyleSuffixes, NameFollowsTheSwitches) {
  struct Case { int scale, unit; const wchar_t* name; } cases[] = {
      {1, 1, L"标注_100_50_10"}, {1, 0, L"标注_100_50"}, {0, 1, L"标注_10"}, {0, 0, L"标注"}};
  for (const Case& c : cases) {
    JDimStyle ds;
    ds.m_sName = L"标注";
    ds.m_nScaleSuffix = c.scale;
    ds.m_nUnitSuffix = c.unit;
    EXPECT_EQ(ds.GetDimStyleName(100, 50, 10), CString(c.name)) << c.scale << c.unit;
    JDimStyle back = RoundTrip(ds);
    EXPECT_EQ(back, ds);
    EXPECT_EQ(back.GetDimStyleName(100, 50, 10), CString(c.name));
  }
  JDimStyle fresh;  // a fresh style names itself with every part, as before the switches
  EXPECT_EQ(fresh.m_nScaleSuffix, 1);
  EXPECT_EQ(fresh.m_nUnitSuffix, 1);
  JDimStyle changed;
  changed.m_nUnitSuffix = 0;
  EXPECT_NE(changed, fresh);
  JDimStyle off;
  off.m_nScaleSuffix = 0;
  ExpectTruncationsFail<JDimStyle>(StoreBytes([&](CArchive& ar) { off.ESerialize(ar); }));
}

TEST(DimStyleSuffixes, StyleStoredBeforeTheSwitchesNamesEveryPart) {
  // Version 1 as written before: name "ZK_", colour 3, text height 2.5,
  // arrow "_DOT", seven lengths, twelve integers; nothing after DIMTAD.
  Bytes l;
  auto i32 = [&](int v) { PushInt(l, v); };
  auto f64 = [&](double v) { PushReal(l, v); };
  auto str = [&](const wchar_t* s) { PushText(l, s); };
  i32(1);
  str(L"ZK_");
  i32(3);
  f64(2.5);
  str(L"_DOT");
  for (double v : {3.0, 0.0, 0.0, 1.25, 0.0, 0.625, 0.625}) f64(v);
  for (int v : {2, 0, 1, 0, 0, 0, 0, 0, 3, 0, 8, 1}) i32(v);
  JDimStyle ds;
  ds.m_nScaleSuffix = 0;
  ASSERT_EQ(LoadBytes(l, [&](CArchive& ar) { return ds.ESerialize(ar); }), 1);
  EXPECT_EQ(ds.m_sArrowBlock, CString(L"_DOT"));
  EXPECT_DOUBLE_EQ(ds.m_dArrowSize, 3.0);
  EXPECT_EQ(ds.m_nTad, 1);
  EXPECT_EQ(ds.m_nScaleSuffix, 1);
  EXPECT_EQ(ds.m_nUnitSuffix, 1);
  EXPECT_EQ(ds.GetDimStyleName(100, 100, 1), CString(L"ZK__100_100_1"));
  // Stored again it is version 2 with both switches after DIMTAD.
  Bytes again = StoreBytes([&](CArchive& ar) { ds.ESerialize(ar); });
  ASSERT_EQ(again.size(), l.size() + 8);
  EXPECT_EQ(again[0], 2);
  EXPECT_TRUE(std::equal(l.begin() + 4, l.end(), again.begin() + 4));
  EXPECT_EQ(again[l.size()], 1);
  EXPECT_EQ(again[l.size() + 4], 1);
  // A later version is refused and leaves the style as it was.
  PutInt(again, 0, 3);
  JDimStyle keep;
  keep.m_sName = L"KEEP";
  EXPECT_EQ(LoadBytes(again, [&](CArchive& ar) { return keep.ESerialize(ar); }), 0);
  EXPECT_EQ(keep.m_sName, CString(L"KEEP"));
}

TEST(DimStyleSuffixes, SettingsKeepTheSwitchesAndOldSectionsNameEveryPart) {
  TempFolder dir;
  ASSERT_FALSE(dir.path.empty());
  const CString ini = CString((dir.path + "/dim.ini").c_str());
  JDimStyle ds;
  ds.m_sName = L"样式";
  ds.m_nScaleSuffix = 0;
  ds.m_nUnitSuffix = 1;
  ASSERT_EQ(ds.SaveAllData(L"FKEY_DIMSTYLE_SYSTEM", ini), 1);
  JDimStyle back;
  ASSERT_EQ(back.LoadAllData(L"FKEY_DIMSTYLE_SYSTEM", ini), 1);
  EXPECT_EQ(back, ds);
  EXPECT_EQ(back.GetDimStyleName(100, 100, 10), CString(L"样式_10"));
  // A section written before the switches: no suffix keys.
  const CString old = CString((dir.path + "/old.ini").c_str());
  {
    std::ofstream f(dir.path + "/old.ini");
    f << "[FKEY_DIMSTYLE_SYSTEM]\nName=ZK_\nDIMTXT=2.5\nDIMASZ=3\n";
  }
  JDimStyle read;
  ASSERT_EQ(read.LoadAllData(L"FKEY_DIMSTYLE_SYSTEM", old), 1);
  EXPECT_EQ(read.m_nScaleSuffix, 1);
  EXPECT_EQ(read.m_nUnitSuffix, 1);
  EXPECT_EQ(read.GetDimStyleName(100, 50, 1), CString(L"ZK__100_50_1"));
}
