// Header-template list files: the stored list, and tables and templates
// read as lists of one; hostile files refused with the list unchanged.
#include <gtest/gtest.h>

#include <windows.h>
#include <zkwin.h>

#include "RunJScriptOut.h"
#include "../../table/tests/test_util.h"

namespace {

// Builds the bytes of a list file in memory: a signature block, the list's name, a count and two
// templates. The tests write those bytes to a temporary directory, read them with
// CJTableArray::ReadFile and look at the elements, or compare what SaveFile writes with the same
// bytes. The damaged files are copies of that fixture with bytes overwritten or the end cut off,
// so the helpers' order of appends is the format all four kinds of check rest on.
Fixture& Sign(Fixture& f, unsigned char b0, unsigned char b5) {
  f.byte(b0).byte(0x18).byte(0x18).byte(0x18).byte(0x18).byte(b5);
  // Six bytes are already written, so the zeros bring the block to 40 and the value 10 starts at
  // offset 40, where the refusal test puts its 9.
  for (int k = 6; k < 40; k++) f.byte(0);
  return f.i(10);
}

Fixture& EmptyTable(Fixture& f, const wchar_t* name) {
  f.i(1).i(0).i(0).i(0).s(name).i(0).raw(Form(JPoint3d())).raw(Form(JRect()));
  return EmptyTail(f);
}

// A template with empty lists.
Fixture& Title(Fixture& f, const wchar_t* name, const wchar_t* type, int kind) {
  // The table part comes first with an empty name; the template's own name follows it.
  EmptyTable(f, L"");
  return f.i(0).s(name).s(L"1.0").s(type).i(kind).i(0).i(0).i(0);
}

Bytes ListFixture() {
  Fixture f;
  Sign(f, 'X', 0x18).i(0).s(L"表头");
  // Must equal the number of Title calls below.
  f.i(2);
  Title(f, L"螺栓", L"标准", 1);
  Title(f, L"Nuts", L"", 2);
  return f.b;
}

Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

TEST(TitleList, ListOfTwoReadsAndWritesBack) {
  TempDir dir;
  dir.Write("l.lst", ListFixture());
  CJTableArray list;
  ASSERT_EQ(1, list.ReadFile(dir.File("l.lst")));
  EXPECT_EQ(L"表头", list.m_sName);
  ASSERT_EQ(2, list.GetSize());
  EXPECT_EQ(L"螺栓", list[0].sTitleName);
  EXPECT_EQ(L"标准", list[0].sTitleType);
  EXPECT_EQ(1, list[0].nTableKind);
  EXPECT_EQ(2, list[1].nTableKind);
  ASSERT_EQ(1, list.SaveFile(dir.File("back.lst")));
  // Comparing whole files also covers what the field checks leave out, such as the second name and
  // the versions.
  EXPECT_EQ(ListFixture(), AsBytes(dir.Read("back.lst")));
}

TEST(TitleList, ListsOfTemplatesStayOutOfListFiles) {
  TempDir dir;
  CTableTitleParam a;
  a.sTitleName = L"螺栓";
  a.sTitleType = L"标准";
  a.nTableKind = 1;
  // Already gone after Add, as the check on the stored element shows; the string set later on the
  // element itself is what puts SaveFile to the test.
  a.saList1.Add(L"lost");
  CTableTitleParam b;
  b.sTitleName = L"Nuts";
  b.nTableKind = 2;
  CJTableArray list;
  list.m_sName = L"表头";
  list.Add(a);
  list.Add(b);
  EXPECT_EQ(0, list[0].saList1.GetSize());  // a copy went in
  list[0].saList1.Add(L"set on the element");
  ASSERT_EQ(1, list.SaveFile(dir.File("l.lst")));
  EXPECT_EQ(ListFixture(), AsBytes(dir.Read("l.lst")));
}

TEST(TitleList, TableAndTemplateFilesReadAsListsOfOne) {
  TempDir dir;
  CTableParam t;
  t.nRow = 2;
  t.nCol = 3;
  // Runs after the sizes are set and before cell [1][2], the last one of a 2 by 3 table, is used.
  t.ReviseParam();
  t[1][2].sText = L"x";
  ASSERT_EQ(1, t.SaveFile(dir.File("t.mkf")));
  CTableTitleParam tpl;
  tpl.nRow = 1;
  tpl.nCol = 1;
  tpl.ReviseParam();
  tpl.sTitleName = L"H";
  tpl.sVersion = L"3";
  tpl.sTitleType = L"K";
  tpl.nTableKind = 2;
  tpl.saList2.Add(L"not carried");
  ASSERT_EQ(1, tpl.SaveFile(dir.File("h.mkt")));

  // One list takes both reads, so a size of 1 after the second shows that reading replaces the
  // elements.
  CJTableArray list;
  list.m_sName = L"kept";
  ASSERT_EQ(1, list.ReadFile(dir.File("t.mkf")));
  ASSERT_EQ(1, list.GetSize());
  EXPECT_EQ(L"kept", list.m_sName);
  EXPECT_TRUE(list[0] == t);
  EXPECT_TRUE(list[0].sTitleName.IsEmpty());
  EXPECT_EQ(L"1.0", list[0].sVersion);
  EXPECT_TRUE(list[0].sTitleType.IsEmpty());
  EXPECT_EQ(0, list[0].nTableKind);

  ASSERT_EQ(1, list.ReadFile(dir.File("h.mkt")));
  ASSERT_EQ(1, list.GetSize());
  EXPECT_EQ(L"H", list[0].sTitleName);
  EXPECT_EQ(L"3", list[0].sVersion);
  EXPECT_EQ(L"K", list[0].sTitleType);
  EXPECT_EQ(2, list[0].nTableKind);
  EXPECT_EQ(0, list[0].saList2.GetSize());
}

TEST(TitleList, HostileFilesLeaveTheList) {
  ZkScriptedAnswers answers;
  TempDir dir;
  const Bytes good = ListFixture();
  std::vector<std::pair<std::string, Bytes>> bad;
  Bytes b = good;
  b[0] = 'Y';
  bad.push_back({"wrong byte 0", b});
  b = good;
  b[40] = 9;
  bad.push_back({"version 9", b});
  b = good;
  b[50] = b[51] = b[52] = 0xFF;  // after the name: count huge
  bad.push_back({"huge count", b});
  // Cuts at 0, 7, 14 and so on, beginning with an empty file and stopping short of the full
  // length.
  for (size_t len = 0; len < good.size(); len += 7) bad.push_back({"cut", Bytes(good.begin(), good.begin() + (long)len)});
  for (const auto& c : bad) {
    dir.Write("bad", c.second);
    CJTableArray list;
    list.m_sName = L"mine";
    list.Add(CTableTitleParam());
    EXPECT_EQ(0, list.ReadFile(dir.File("bad"))) << c.first;
    EXPECT_EQ(L"mine", list.m_sName) << c.first;
    EXPECT_EQ(1, list.GetSize()) << c.first;
  }
  // Has to come before the absent file is read, because that read does show a message.
  EXPECT_TRUE(answers.shown().empty());
  CJTableArray list;
  EXPECT_EQ(0, list.ReadFile(dir.File("absent.lst")));
  EXPECT_EQ(1u, answers.shown().size());
}
