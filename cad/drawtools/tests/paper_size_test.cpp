// Paper sizes in INI files: the keys each class writes, lists replaced on
// loading, missing keys, the list of size names, and copies.
#include "vl_support.h"

#include "DataFile.h"
#include "PaperSize.h"

namespace {

// A paper.ini path in a temporary folder of its own for each test. dir must stay declared before
// path, whose initialiser reads it.
struct Ini {
  TempDir dir;
  CString path = CString((dir.path + "/paper.ini").c_str());
};

CPaperAddSize Extra(const wchar_t* dis, double len) {
  CPaperAddSize a;
  a.Dis = dis;
  a.Len = len;
  return a;
}

// Saves a size with two extras, checks the raw keys, then loads it over an object that already
// holds five extras.
TEST(PaperSizes, TwoExtraSizesWriteTheirCountAndNumberedKeysAndReplaceFive) {
  Ini ini;
  CPaperSize a3;
  a3.L = 420;
  a3.B = 297;
  a3.c = 5;
  a3.a = 25;
  CPaperAddSize e1 = Extra(L"A3+1/4", 525), e2 = Extra(L"A3+1/2", 630);
  a3.Add.Add(e1);
  a3.Add.Add(e2);
  a3.SaveAllDataToINI(L"A3", ini.path);
  // Read back by key name rather than through CPaperSize: a wrong name used alike in saving and
  // loading would otherwise pass unnoticed. The defaults given differ from the expected values, so
  // a missing key fails too.
  CDataFile file(ini.path);
  EXPECT_EQ(2, file.GetData(L"A3", L"AddCount", 0));
  EXPECT_EQ(std::wstring(L"A3+1/4"), std::wstring(file.GetData(L"A3", L"Add1Dis", CString())));
  EXPECT_DOUBLE_EQ(525, file.GetData(L"A3", L"Add1Len", 0.0));
  EXPECT_EQ(std::wstring(L"A3+1/2"), std::wstring(file.GetData(L"A3", L"Add2Dis", CString())));
  EXPECT_DOUBLE_EQ(630, file.GetData(L"A3", L"Add2Len", 0.0));
  EXPECT_DOUBLE_EQ(420, file.GetData(L"A3", L"L", 0.0));
  EXPECT_DOUBLE_EQ(25, file.GetData(L"A3", L"a", 0.0));

  CPaperSize read;
  // Loading has to empty the list first; appending would leave 5 + 2 = 7 entries.
  for (int i = 0; i < 5; i++) {
    CPaperAddSize e = Extra(L"old", i);
    read.Add.Add(e);
  }
  read.LoadAllDataToINI(L"A3", ini.path);
  ASSERT_EQ(2, read.Add.GetSize());
  // Keys count from 1 and the array from 0, so Add2Dis lands at index 1.
  EXPECT_EQ(std::wstring(L"A3+1/2"), std::wstring(read.Add[1].Dis));
  EXPECT_DOUBLE_EQ(630, read.Add[1].Len);
  EXPECT_DOUBLE_EQ(297, read.B);
  EXPECT_DOUBLE_EQ(5, read.c);
}

TEST(PaperSizes, AnEmptySectionLeavesTheSizeAndEmptiesItsExtras) {
  Ini ini;
  CPaperSize size;
  size.L = 1.25;
  size.B = 2.5;
  size.c = 3.125;
  size.a = 4;
  CPaperAddSize e = Extra(L"x", 1);
  size.Add.Add(e);
  // Nothing was written, so each plain field must keep its value when its key is missing, while a
  // missing count means no extras and the old one goes.
  size.LoadAllDataToINI(L"none", ini.path);
  EXPECT_DOUBLE_EQ(1.25, size.L);
  EXPECT_DOUBLE_EQ(2.5, size.B);
  EXPECT_DOUBLE_EQ(3.125, size.c);
  EXPECT_DOUBLE_EQ(4, size.a);
  EXPECT_EQ(0, size.Add.GetSize());
  CPaperAddSize extra = Extra(L"keep", 7.125);
  extra.LoadAllDataToINI(L"none", L"p", ini.path);
  EXPECT_EQ(std::wstring(L"keep"), std::wstring(extra.Dis));
  EXPECT_DOUBLE_EQ(7.125, extra.Len);
}

// The count alone decides how many names are added: 1 kept + 3 counted = 4, with an empty string
// for each missing SizeN key.
TEST(PaperSizes, TheNameListAppendsCountNamesEvenWhenSomeAreMissing) {
  Ini ini;
  CDataFile file(ini.path);
  file.SetData(L"PaperSize", L"count", 3);
  file.SetData(L"PaperSize", L"Size1", L"A0");
  CStringArray names;
  names.Add(L"kept");
  // Reads through the path while file is still alive, so the values set above must be visible by
  // then.
  CPaperSize::LoadAllPaperSize(names, ini.path);
  ASSERT_EQ(4, names.GetSize());
  EXPECT_EQ(std::wstring(L"kept"), std::wstring(names[0]));
  EXPECT_EQ(std::wstring(L"A0"), std::wstring(names[1]));
  EXPECT_TRUE(names[2].IsEmpty());
  EXPECT_TRUE(names[3].IsEmpty());
}

TEST(PaperSizes, CopiesKeepEveryFieldAndArraysReplaceTheirEntries) {
  CPaperParam p;
  EXPECT_DOUBLE_EQ(500, p.m_dWidth);
  EXPECT_DOUBLE_EQ(6, p.m_dValue4);
  EXPECT_DOUBLE_EQ(6, p.m_dValue7);
  EXPECT_DOUBLE_EQ(0, p.m_dValue8);
  p.m_cPaperSize.L = 841;
  CPaperAddSize e = Extra(L"A0+", 1051);
  p.m_cPaperSize.Add.Add(e);
  p.m_cTable.nRow = 3;
  p.m_sText1 = L"一";
  p.m_sText2 = L"二";
  p.m_nValue1 = 1;
  p.m_nValue2 = 2;
  p.m_nValue3 = 3;
  double* values[] = {&p.m_dValue1, &p.m_dValue2, &p.m_dValue3, &p.m_dValue4, &p.m_dValue5,
                      &p.m_dValue6, &p.m_dValue7, &p.m_dValue8, &p.m_dValue9};
  // The nine fields get 10 to 18, all different, so a copy that swaps two of those checked shows
  // up: m_dValue3 must be 12 and m_dValue9 18.
  for (int i = 0; i < 9; i++) *values[i] = 10 + i;
  p.m_dWidth = 1;
  p.m_dHeight = 2;

  CPaperFrameParam frame;
  // Assignment from the base type and construction from it are separate ways to copy, and a field
  // added to the class has to survive both.
  frame = p;
  CPaperFrameParam built(p);
  for (const CPaperFrameParam* f : {&frame, &built}) {
    EXPECT_DOUBLE_EQ(841, f->m_cPaperSize.L);
    ASSERT_EQ(1, f->m_cPaperSize.Add.GetSize());
    EXPECT_EQ(3, f->m_cTable.nRow);
    EXPECT_EQ(std::wstring(L"一"), std::wstring(f->m_sText1));
    EXPECT_EQ(std::wstring(L"二"), std::wstring(f->m_sText2));
    EXPECT_EQ(1, f->m_nValue1);
    EXPECT_EQ(3, f->m_nValue3);
    EXPECT_DOUBLE_EQ(12, f->m_dValue3);
    EXPECT_DOUBLE_EQ(18, f->m_dValue9);
  }
  CPaperParamArray list;
  list.Add(p);
  list.Add(p);
  CPaperParamArray other;
  other.Add(p);
  // other already holds one entry, so a size of 2 rather than 3 shows that assignment replaces the
  // entries.
  other = list;
  ASSERT_EQ(2, other.GetSize());
  EXPECT_DOUBLE_EQ(2, other[1].m_dHeight);
  CPaperParamArray copy(list);
  EXPECT_EQ(2, copy.GetSize());
  copy.Reset();
  EXPECT_EQ(0, copy.GetSize());
}

}  // namespace
