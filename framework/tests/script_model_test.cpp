// The script model's values and archives: lists, variables, actions, called
// scripts and scripts, with byte fixtures laid out by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "ScriptTestUtil.h"

using st::Builder;
using st::Bytes;

namespace {

// Checks how the script model's values are stored, read back, compared and looked up. The helpers
// at the top build values, or lay out archive bytes field by field for a chosen version, and nest:
// a script's bytes contain array, action and variable list bytes. Tests feed such bytes to
// ESerialize through st::Read, or write an object through st::Write and compare. Hand-made layouts
// catch a change that a round trip would miss, because there writer and reader could change
// together.
JVariable NumberVar(const wchar_t* name, double value) {
  JVariable v;
  v.m_sName = name;
  v.m_dValue = value;
  return v;
}

// Type 1 marks a text value; stat selects its form, and 1 is the 3D point used by the point tests
// below.
JVariable TextVar(const wchar_t* name, const wchar_t* value, int stat = 0) {
  JVariable v;
  v.m_sName = name;
  v.m_nType = 1;
  v.m_nStat = stat;
  v.m_sValue = value;
  return v;
}

// Returns the reading side's answer, 1 on success. The input is not const because writing can
// change it: a JScript advances its save counter.
template <class T>
int RoundTrip(T& in, T& out) {
  const Bytes bytes = st::Write([&](CArchive& ar) { in.ESerialize(ar); });
  return st::Read(bytes, [&](CArchive& ar) { return out.ESerialize(ar); });
}

// The body a variable of the given version has when its fields are the
// ones named here; the table and images are empty.
Bytes VariableBytes(int version, const std::u16string& name, double value, int cust, int flag = 0,
                    const Bytes& members = {}) {
  Builder b;
  b.I(version);
  // Each version only adds fields, and the added ones stand before the name, so an older body is
  // the same layout with a shorter front.
  if (version >= 1) b.S(u"r1").S(u"r2");
  if (version >= 2) b.S(u"r3");
  if (version >= 3) b.S(u"r4").S(u"r5");
  if (version >= 4) b.I(cust);
  // In order: name, caption, unit, type 0, stat 2, the number, an empty text value and the reserve
  // number 7.
  b.S(name).S(u"长度").S(u"mm").I(0).I(2).D(value).S(u"").I(7);
  b.I(2).B(0xAB).B(0xCD);  // bytes
  b.Append(st::EmptyTable()).Append(st::EmptyImages());
  // The flag says whether a member list follows. Only 1 makes the reader expect one, so members
  // must stay empty for any other flag.
  b.I(flag).Append(members);
  return b.b;
}

// The title, count and variables are in every version; version 1 adds a table behind them, and
// version 2 the bind flag, path, option 3 and a list of integers. Each variable carries its own
// version, independent of the list's.
Bytes VariableListBytes(int version, const std::u16string& title, const std::vector<Bytes>& vars) {
  Builder b;
  b.I(version).S(title).I(static_cast<int>(vars.size()));
  for (const Bytes& v : vars) b.Append(v);
  if (version >= 1) b.Append(st::EmptyTable());
  if (version >= 2) b.I(1).S(u"d:\\v.txt").I(3).Append(st::EmptyIntList());
  return b.b;
}

// The version number changes nothing in the layout, which lets a test give an action version 7 and
// still have readable bytes.
Bytes ActionBytes(int version, const std::u16string& name, int kind) {
  Builder b;
  b.I(version).S(name).I(kind).I(0).I(1).I(1).I(0).I(1).I(0).S(u"out.txt").S(u"t2").I(1).S(u"完成");
  b.I(2).S(u"int a = 1;").S(u"a++;");  // code lines: count, texts
  return b.b;
}

// The leading 0 is the version of the array body, not of its elements.
Bytes ArrayBody(const std::u16string& name, const std::vector<Bytes>& elements) {
  Builder b;
  b.I(0).S(name).I(static_cast<int>(elements.size()));
  for (const Bytes& e : elements) b.Append(e);
  return b.b;
}

// A script archive of the given version, holding one action and one
// variable; fields beyond the version are absent.
Bytes ScriptBytes(int version, int counter, const std::vector<Bytes>& runCalls = {}) {
  Builder b;
  b.I(version);
  // Run calls arrive with version 1 and file calls with version 2, both ahead of the actions. A
  // field left out or added at the wrong version shifts all that follows.
  if (version >= 1) b.I(counter).Append(st::EmptyTable()).Append(ArrayBody(u"", runCalls));
  if (version >= 2) b.Append(ArrayBody(u"", {}));
  if (version >= 3) b.I(1);
  b.I(0).Append(ArrayBody(u"", {ActionBytes(0, u"画", 0)}));
  // The nested list is always version 2 and its variable version 4, so a test over script versions
  // varies the outer layout alone.
  b.Append(VariableListBytes(2, u"参数", {VariableBytes(4, u"L", 12.5, 2)}));
  b.Append(st::EmptyFonts()).Append(st::EmptyLayers());
  b.I(1).S(u"s0");
  if (version >= 4) b.Append(st::EmptyPreview()).S(u"a").S(u"作者").S(u"c").S(u"d").S(u"e");
  if (version >= 5) b.I(1);
  return b.b;
}

// The path, counter and a flag of 1 are always there. Version 1 adds the given path and action 3,
// and version 2 a whole script, which the caller must supply for that version.
Bytes CallBytes(int version, const std::u16string& path, int counter, const Bytes& script = {}) {
  Builder b;
  b.I(version).S(path).I(counter).I(1);
  if (version >= 1) b.S(u"[$ins]sub\\a.qnf").I(3);
  if (version >= 2) b.Append(script);
  return b.b;
}

}  // namespace

// ---------------------------------------------------------------- JArray

TEST(JArrayTest, EmptyBodyLayoutAndReadBack) {
  JActionArray a;
  const Bytes bytes = st::Write([&](CArchive& ar) { a.ESerialize(ar); });
  EXPECT_EQ(bytes, Builder().I(0).S(u"").I(0).b);
  JActionArray b;
  // The target starts with one element, so a size of 0 afterwards proves that reading replaces the
  // content and does not append to it.
  b.Add(JAction());
  EXPECT_EQ(1, st::Read(bytes, [&](CArchive& ar) { return b.ESerialize(ar); }));
  EXPECT_EQ(0, b.GetSize());
}

// A refused version leaves the name and elements alone. A negative count is not an error: it reads
// as an empty array, and the name is still taken over.
TEST(JArrayTest, BodyVersionOneRefusedAndNegativeCountEmpty) {
  JActionArray a;
  a.m_sName = L"keep";
  a.Add(JAction());
  EXPECT_EQ(0, st::Read(Builder().I(1).S(u"x").I(0).b, [&](CArchive& ar) { return a.ESerialize(ar); }));
  EXPECT_EQ(1, a.GetSize());
  EXPECT_EQ(CString(L"keep"), a.m_sName);
  EXPECT_EQ(1, st::Read(Builder().I(0).S(u"n").I(-5).b, [&](CArchive& ar) { return a.ESerialize(ar); }));
  EXPECT_EQ(0, a.GetSize());
  EXPECT_EQ(CString(L"n"), a.m_sName);
}

TEST(JArrayTest, ActionElementsFromHandMadeBytes) {
  JActionArray a;
  // The second action carries version 7 and is accepted, but writing always uses version 0, so the
  // bytes expected below differ from these in that number.
  const Bytes body = ArrayBody(u"列表", {ActionBytes(0, u"甲", 1), ActionBytes(7, u"乙", 3)});
  ASSERT_EQ(1, st::Read(body, [&](CArchive& ar) { return a.ESerialize(ar); }));
  ASSERT_EQ(2, a.GetSize());
  EXPECT_EQ(CString(L"列表"), a.m_sName);
  EXPECT_EQ(CString(L"乙"), a[1].m_sName);
  EXPECT_EQ(3, a[1].m_nKind);
  // Written back, the first element has the same bytes (version 0).
  const Bytes again = st::Write([&](CArchive& ar) { a.ESerialize(ar); });
  EXPECT_EQ(ArrayBody(u"列表", {ActionBytes(0, u"甲", 1), ActionBytes(0, u"乙", 3)}), again);
}

TEST(JArrayTest, ArrayFileLayoutAndReading) {
  st::TempDir dir;
  JActionArray a;
  a.m_sName = L"acts";
  JAction act;
  act.m_sName = L"x";
  a.Add(act);
  const CString path = dir.File("a.jar");
  a.SaveFile(path);
  const Bytes file = st::FileBytes(path);
  // A file is the signature, a flag of 1 and then the same body that ESerialize writes to an
  // archive.
  Bytes expected = Builder().Sig(0x58).I(1).b;
  const Bytes body = st::Write([&](CArchive& ar) { a.ESerialize(ar); });
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(expected, file);

  JActionArray b;
  EXPECT_EQ(1, b.ReadFile(path));
  ASSERT_EQ(1, b.GetSize());
  EXPECT_EQ(CString(L"x"), b[0].m_sName);

  // Only byte 0 of the signature counts; a flag of 0 or below reads nothing.
  Bytes odd = file;
  for (int i = 1; i < 40; i++) odd[i] = 0x77;
  st::PutFile(path, odd);
  JActionArray c;
  EXPECT_EQ(1, c.ReadFile(path));
  EXPECT_EQ(1, c.GetSize());
  for (int flag : {0, -3}) {
    Bytes noBody = Builder().Sig(0x58).I(flag).b;
    st::PutFile(path, noBody);
    JActionArray d;
    d.m_sName = L"old";
    EXPECT_EQ(1, d.ReadFile(path));
    EXPECT_EQ(CString(L"old"), d.m_sName);
  }
  Bytes wrong = file;
  wrong[0] = 0x59;
  st::PutFile(path, wrong);
  EXPECT_EQ(0, c.ReadFile(path));
}

TEST(JArrayTest, ReadFileFailingPartWayAnswersZero) {
  st::TempDir dir;
  const CString path = dir.File("short.jar");
  // One byte short of the 40-byte signature, so even the right first byte does not help.
  st::PutFile(path, Bytes(39, 0x58));
  JActionArray a;
  EXPECT_EQ(0, a.ReadFile(path));
  Bytes cut = Builder().Sig(0x58).I(1).I(0).S(u"n").I(3).b;  // three elements promised, none there
  st::PutFile(path, cut);
  EXPECT_EQ(0, a.ReadFile(path));
  // A body that refuses its version is a failed read, not a success.
  Bytes refused = Builder().Sig(0x58).I(1).I(1).S(u"n").I(0).b;
  st::PutFile(path, refused);
  a.m_sName = L"old";
  EXPECT_EQ(0, a.ReadFile(path));
  EXPECT_EQ(CString(L"old"), a.m_sName);
}

// What counts as equal depends on the element type: call records never match, actions and scripts
// with a different current action do, and variables are compared by value. The sizes must agree in
// any case, as the script list with one extra element shows.
TEST(JArrayTest, EqualityByElementKind) {
  CallJScriptArray c1, c2;
  EXPECT_TRUE(c1 == c2);
  CallJScript rec;
  c1.Add(rec);
  c2.Add(rec);
  EXPECT_FALSE(c1 == c2);  // records never compare equal
  JActionArray a1, a2;
  JAction x;
  x.m_sName = L"x";
  a1.Add(x);
  a2.Add(JAction());
  EXPECT_TRUE(a1 == a2);  // actions are not compared by content
  JScriptArray s1, s2;
  s1.Add(JScript());
  JScript other;
  other.m_nCurAct = 4;
  s2.Add(other);
  EXPECT_TRUE(s1 == s2);
  s2.Add(other);
  EXPECT_FALSE(s1 == s2);
  JVariableArray v1, v2;
  v1.Add(NumberVar(L"a", 1));
  v2.Add(NumberVar(L"a", 2));
  EXPECT_FALSE(v1 == v2);
  v2[0].m_dValue = 1;
  EXPECT_TRUE(v1 == v2);
}

// Each script is stored with its counter advanced, 41 becoming 42, but the list in memory keeps
// 41. Writing a JScript directly does change the object, as SaveCounterAdvancesAndWraps shows.
TEST(JArrayTest, WritingScriptsLeavesTheirCountersAlone) {
  JScriptArray list;
  JScript s;
  s.m_nSaveCount = 41;
  list.Add(s);
  list.Add(s);
  const Bytes bytes = st::Write([&](CArchive& ar) { list.ESerialize(ar); });
  EXPECT_EQ(41, list[0].m_nSaveCount);
  JScriptArray back;
  ASSERT_EQ(1, st::Read(bytes, [&](CArchive& ar) { return back.ESerialize(ar); }));
  ASSERT_EQ(2, back.GetSize());
  EXPECT_EQ(42, back[1].m_nSaveCount);
}

// ---------------------------------------------------------------- JAction

TEST(JActionTest, NewActionAndRoundTrip) {
  JAction a;
  EXPECT_EQ(CString(L"绘制"), a.m_sName);
  EXPECT_EQ(0, a.m_nKind);
  EXPECT_EQ(1, a.m_bDragEnd);
  EXPECT_EQ(0, a.m_bMessage);
  // Values other than the defaults are set before copying and storing, since a dropped field would
  // otherwise go unnoticed.
  a.m_bMessage = 1;
  a.m_sMessage = L"完成";
  a.m_aCode.Add(L"int i;");
  a.m_sText2 = L"t";
  JAction copy = a;
  EXPECT_EQ(1, copy.m_bMessage);
  EXPECT_EQ(CString(L"完成"), copy.m_sMessage);
  JAction back;
  ASSERT_EQ(1, RoundTrip(a, back));
  EXPECT_EQ(1, back.m_bMessage);
  EXPECT_EQ(CString(L"完成"), back.m_sMessage);
  EXPECT_EQ(CString(L"t"), back.m_sText2);
  ASSERT_EQ(1, back.m_aCode.GetSize());
  EXPECT_EQ(CString(L"int i;"), back.m_aCode[0]);
}

TEST(JActionTest, VersionsAndEquality) {
  JAction a;
  EXPECT_EQ(1, st::Read(ActionBytes(7, u"n", 2), [&](CArchive& ar) { return a.ESerialize(ar); }));
  EXPECT_EQ(2, a.m_nKind);
  EXPECT_EQ(CString(L"out.txt"), a.m_sFilePath);
  // Versions above 0 are let through for actions, but a negative one is refused.
  EXPECT_EQ(0, st::Read(ActionBytes(-1, u"n", 2), [&](CArchive& ar) { return a.ESerialize(ar); }));
  JAction b;
  b.m_nKind = 5;
  // The kinds are 2 and 5 here, and the names differ too, yet the actions are equal.
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
}

TEST(JActionTest, ViewAndButtonNumbers) {
  JActionArray list;
  // The indexes are 0 to 3 for kinds 4, 0, 3 and 2. With a second argument of 0, view 0 is index 1
  // and view 1 is index 3, so kinds 4 and 3 are passed over. Button 1 is index 2, and the kind 4
  // action has no button, hence -1.
  for (int kind : {4, 0, 3, 2}) {
    JAction a;
    a.m_nKind = kind;
    list.Add(a);
  }
  EXPECT_EQ(1, list.GetActByView(0, 0));
  EXPECT_EQ(3, list.GetActByView(1, 0));
  // A view number beyond the last falls back to index 0.
  EXPECT_EQ(0, list.GetActByView(5, 0));
  EXPECT_EQ(1, list.GetActByView(1, 1));
  EXPECT_EQ(0, list.GetViewByAct(2, 0));
  EXPECT_EQ(2, list.GetActByButton(1));
  EXPECT_EQ(-1, list.GetButtonByAct(0));
  // An empty list also answers 0 throughout, so a caller must check the size before using the
  // answer as an index.
  JActionArray empty;
  EXPECT_EQ(0, empty.GetActByView(0, 0));
  EXPECT_EQ(0, empty.GetViewByAct(0, 0));
  EXPECT_EQ(0, empty.GetActByButton(0));
  EXPECT_EQ(0, empty.GetButtonByAct(0));
}

// ---------------------------------------------------------------- JVariable

TEST(JVariableTest, NewVariableAndViewInfo) {
  JVariable v;
  EXPECT_EQ(0, v.m_nType);
  EXPECT_EQ(-1, v.m_nStat);
  EXPECT_EQ(0, v.m_nCust);
  EXPECT_EQ(0.0, v.m_dValue);
  // The text shown falls back in steps: the caption if there is one, else the name, else nothing.
  // The unit is added in brackets.
  EXPECT_EQ(CString(), v.GetViewInfo());
  v.m_sName = L"L";
  EXPECT_EQ(CString(L"L"), v.GetViewInfo());
  v.m_sCaption = L"长度";
  EXPECT_EQ(CString(L"长度"), v.GetViewInfo());
  v.m_sUnit = L"mm";
  EXPECT_EQ(CString(L"长度(mm)"), v.GetViewInfo());
}

TEST(JVariableTest, NameTables) {
  struct Case { int type, code; const wchar_t* name; };
  // For numbers, -2 is yes or no, -1 a decimal, 0 an integer, and 3 or 10 that many places. Codes
  // outside the range, such as 11 and -3, read as a plain decimal. The unknown type 9 is treated
  // as a number.
  for (const Case& c : {Case{0, -2, L"是/否"}, Case{0, -1, L"小数"}, Case{0, 0, L"整数"}, Case{0, 3, L"3位小数"},
                        Case{0, 11, L"小数"}, Case{0, -3, L"小数"}, Case{6, 0, L""}, Case{4, 3, L"Dwg文件"},
                        Case{9, 10, L"10位小数"}})
    EXPECT_EQ(CString(c.name), JVariable::GetStat(c.type, c.code)) << c.type << " " << c.code;
  EXPECT_EQ(0, JVariable::GetStat(0, CString(L"整数")));
  EXPECT_EQ(-1, JVariable::GetStat(0, CString(L"小数")));
  EXPECT_EQ(-2, JVariable::GetStat(0, CString(L"是/否")));
  EXPECT_EQ(10, JVariable::GetStat(0, CString(L"10位小数")));
  EXPECT_EQ(1, JVariable::GetStat(1, CString(L"3D点")));
  // An unknown name answers -1. For type 0 the same -1 is the code of a plain decimal, so there it
  // does not signal a failure.
  EXPECT_EQ(-1, JVariable::GetStat(1, CString(L"没有")));
  EXPECT_EQ(CString(L"数字"), JVariable::GetType(9));
  EXPECT_EQ(CString(L"组名"), JVariable::GetType(5));
  EXPECT_EQ(3, JVariable::GetType(CString(L"表格")));
  CStringArray names;
  EXPECT_EQ(CString(L"拾取文字"), JVariable::GetCust(1, 5, &names));
  EXPECT_EQ(6, names.GetSize());
  EXPECT_EQ(CString(L"用户输入"), JVariable::GetCust(3, 4));
  EXPECT_EQ(2, JVariable::GetCust(5, CString(L"字体斜体")));
}

TEST(JVariableTest, ValuesAndGroups) {
  JVariable n = NumberVar(L"a", 2.5);
  EXPECT_EQ(CString(L"2.5"), n.GetValue());
  // Only the leading number is taken, so the letters behind 7.25 are dropped without an error.
  n.SetValue(L"7.25abc");
  EXPECT_EQ(7.25, n.m_dValue);
  JVariable table;
  table.m_nType = 3;
  // The text is set on purpose: a table variable has no value text, and GetValue must not hand out
  // the field.
  table.m_sValue = L"x";
  EXPECT_EQ(CString(), table.GetValue());

  JVariable group;
  group.m_nType = 2;
  group.SetValue(L"1,2,3");  // no members: nothing
  EXPECT_EQ(CString(), group.m_sValue);
  JVariableArray members;
  members.Add(NumberVar(L"x", 0));
  members.Add(TextVar(L"y", L""));
  group.SetVarArray(members);
  // The text is split at commas and handed to the members in order: 1 goes to x, 2 to y, and the 3
  // has no member and is dropped.
  group.SetValue(L"1,2,3");
  JVariableArray got = group.GetVarArray();
  ASSERT_EQ(2, got.GetSize());
  EXPECT_EQ(1.0, got[0].m_dValue);
  EXPECT_EQ(CString(L"2"), got[1].m_sValue);
  // Setting an empty list removes the members altogether, leaving a null pointer and not an empty
  // array.
  group.SetVarArray(JVariableArray());
  EXPECT_EQ(nullptr, group.m_pVarArray);
}

TEST(JVariableTest, EqualityIgnoresUnstoredAndUncomparedFields) {
  JVariable a = NumberVar(L"a", 1);
  JVariable b = a;
  // These four fields can differ without breaking equality; m_sReserve3 below is compared,
  // although m_sReserve4 is not.
  b.m_sReserve4 = L"x";
  b.m_aByte.Add(1);
  b.m_nID = 9;
  b.m_nCell[0] = 3;
  EXPECT_TRUE(a == b);
  b.m_sReserve3 = L"y";
  EXPECT_FALSE(a == b);
  JVariable c = a;
  JVariableArray m;
  m.Add(NumberVar(L"d", 1));
  c.SetVarArray(m);
  EXPECT_FALSE(a == c);
  JVariable d = c;
  EXPECT_TRUE(c == d);
  EXPECT_NE(c.m_pVarArray, d.m_pVarArray);  // deep copy
}

TEST(JVariableTest, Version4FixtureFromLayout) {
  JVariable v;
  ASSERT_EQ(1, st::Read(VariableBytes(4, u"L", 12.5, 2), [&](CArchive& ar) { return v.ESerialize(ar); }));
  EXPECT_EQ(CString(L"r1"), v.m_sReserve1);
  EXPECT_EQ(CString(L"r5"), v.m_sReserve5);
  EXPECT_EQ(2, v.m_nCust);
  EXPECT_EQ(CString(L"L"), v.m_sName);
  EXPECT_EQ(CString(L"长度"), v.m_sCaption);
  EXPECT_EQ(CString(L"mm"), v.m_sUnit);
  EXPECT_EQ(2, v.m_nStat);
  EXPECT_EQ(12.5, v.m_dValue);
  EXPECT_EQ(7, v.m_nReserve);
  ASSERT_EQ(2, v.m_aByte.GetSize());
  EXPECT_EQ(0xCD, v.m_aByte[1]);
  EXPECT_EQ(nullptr, v.m_pVarArray);
  // Written back: the same bytes.
  EXPECT_EQ(VariableBytes(4, u"L", 12.5, 2), st::Write([&](CArchive& ar) { v.ESerialize(ar); }));
}

TEST(JVariableTest, OlderVersionsAndRefusals) {
  for (int version = 0; version <= 3; version++) {
    JVariable v;
    // Set before reading, so that the 0 expected afterwards proves that older versions reset the
    // field and do not leave it alone.
    v.m_nCust = 4;
    ASSERT_EQ(1, st::Read(VariableBytes(version, u"N", 3.0, 5), [&](CArchive& ar) { return v.ESerialize(ar); }))
        << version;
    EXPECT_EQ(0, v.m_nCust) << version;  // no input kind before version 4
    EXPECT_EQ(CString(L"N"), v.m_sName);
    EXPECT_EQ(CString(version >= 1 ? L"r1" : L""), v.m_sReserve1);
    EXPECT_EQ(CString(version >= 2 ? L"r3" : L""), v.m_sReserve3);
    EXPECT_EQ(CString(version >= 3 ? L"r4" : L""), v.m_sReserve4);
  }
  // Just past the newest version, 4, and just below the oldest, 0.
  for (int version : {5, -1}) {
    JVariable v;
    EXPECT_EQ(0, st::Read(VariableBytes(version, u"N", 3.0, 5), [&](CArchive& ar) { return v.ESerialize(ar); }));
  }
}

TEST(JVariableTest, MembersFromHandMadeBytes) {
  const Bytes members = VariableListBytes(2, u"默认", {VariableBytes(4, u"m", 1.0, 0)});
  JVariable v;
  ASSERT_EQ(1, st::Read(VariableBytes(4, u"G", 0, 0, 1, members), [&](CArchive& ar) { return v.ESerialize(ar); }));
  ASSERT_NE(nullptr, v.m_pVarArray);
  EXPECT_EQ(CString(L"默认"), v.m_pVarArray->m_sTitle);
  ASSERT_EQ(1, v.m_pVarArray->GetSize());
  // A members flag other than 1 reads no members.
  JVariable w;
  // With flag 2 no member bytes are supplied, so a reader that expected some would run out of data
  // and fail.
  EXPECT_EQ(1, st::Read(VariableBytes(4, u"G", 0, 0, 2), [&](CArchive& ar) { return w.ESerialize(ar); }));
  EXPECT_EQ(nullptr, w.m_pVarArray);
}

TEST(JVariableArrayTest, VersionsFromHandMadeBytes) {
  for (int version = 0; version <= 2; version++) {
    JVariableArray list;
    // The two variables have versions 4 and 2 inside one list, which shows that each element is
    // read by its own version number.
    ASSERT_EQ(1, st::Read(VariableListBytes(version, u"T", {VariableBytes(4, u"a", 1, 0), VariableBytes(2, u"b", 2, 0)}),
                          [&](CArchive& ar) { return list.ESerialize(ar); }))
        << version;
    EXPECT_EQ(CString(L"T"), list.m_sTitle);
    ASSERT_EQ(2, list.GetSize());
    EXPECT_EQ(CString(L"b"), list[1].m_sName);
    EXPECT_EQ(version >= 2 ? 1 : 0, list.m_bBindFile);
    // Lists older than version 2 do not store the option, and it then stands at 1; the fixture
    // stores 3 to tell the two apart.
    EXPECT_EQ(version >= 2 ? 3 : 1, list.m_nOption);
  }
  JVariableArray list;
  EXPECT_EQ(0, st::Read(VariableListBytes(3, u"T", {}), [&](CArchive& ar) { return list.ESerialize(ar); }));
}

TEST(JVariableArrayTest, RoundTripKeepsEverythingStored) {
  JVariableArray list;
  list.m_sTitle = L"参数";
  // The list's m_sName is not part of the archive and comes back empty, yet the lists still
  // compare equal, so the comparison leaves it out.
  list.m_sName = L"not stored";
  list.Add(NumberVar(L"a", 1.5));
  JVariable g = TextVar(L"p", L"1,2,3", 1);
  JVariableArray defaults;
  defaults.Add(TextVar(L"", L"0,0,0", 1));
  g.SetVarArray(defaults);
  list.Add(g);
  list.m_bBindFile = 1;
  list.m_sBindPath = L"c:\\x.txt";
  list.m_nOption = 0;
  list.m_aStored.Add(5);
  list.m_aWork.Add(6);
  // Named default sets travel with the list; the name is read back at the end of the test.
  list.AddDefaultValueByName(L"set");
  JVariableArray back;
  back.m_aWork.Add(1);
  ASSERT_EQ(1, RoundTrip(list, back));
  EXPECT_TRUE(list == back);
  EXPECT_EQ(CString(L"参数"), back.m_sTitle);
  EXPECT_EQ(CString(), back.m_sName);
  EXPECT_EQ(1, back.m_bBindFile);
  EXPECT_EQ(CString(L"c:\\x.txt"), back.m_sBindPath);
  EXPECT_EQ(0, back.m_nOption);
  ASSERT_EQ(1, back.m_aStored.GetSize());
  ASSERT_NE(nullptr, back[1].m_pVarArray);
  EXPECT_EQ(CString(L"0,0,0"), back[1].m_pVarArray->GetAt(0).m_sValue);
  CStringArray names;
  back.GetDefaultValue(names, 2);
  ASSERT_EQ(1, names.GetSize());
  EXPECT_EQ(CString(L"set"), names[0]);
}

TEST(JVariableArrayTest, NamedDefaultSets) {
  JVariableArray list;
  list.Add(NumberVar(L"a", 1));
  // A table variable sits between the two others, so that applying a set has to keep the values
  // matched to the right variables.
  JVariable t;
  t.m_nType = 3;
  list.Add(t);
  list.Add(TextVar(L"c", L"x"));
  list.AddDefaultValueByName(L"one");
  list[0].m_dValue = 5;
  list[2].m_sValue = L"y";
  list.AddDefaultValueByName(L"two");
  list.SetDefaultValueByName(L"one");
  EXPECT_EQ(1.0, list[0].m_dValue);
  EXPECT_EQ(CString(L"x"), list[2].m_sValue);
  list.SetDefaultValueByName(L"two");
  EXPECT_EQ(5.0, list[0].m_dValue);
  EXPECT_EQ(CString(L"y"), list[2].m_sValue);
  // Storing a set under an existing name replaces it.
  list[0].m_dValue = 9;
  list.AddDefaultValueByName(L"one");
  CStringArray names;
  list.GetDefaultValue(names, 2);
  ASSERT_EQ(2, names.GetSize());
  // Overwritten so that the 9 seen after applying the set must come from the set and not from what
  // was already there.
  list[0].m_dValue = 0;
  list.SetDefaultValueByName(L"one");
  EXPECT_EQ(9.0, list[0].m_dValue);
  list.DelDefaultValueByName(L"one");
  list.GetDefaultValue(names, 2);
  ASSERT_EQ(1, names.GetSize());
  EXPECT_EQ(CString(L"two"), names[0]);
  // With 0 the result is one value per variable, table included, so there are three entries and
  // the last is the text y.
  list.GetDefaultValue(names, 0);
  ASSERT_EQ(3, names.GetSize());
  EXPECT_EQ(CString(L"y"), names[2]);
}

TEST(JVariableArrayTest, LookupsAndPoints) {
  JVariableArray list;
  JVariable n = NumberVar(L"a", 2.0);
  n.m_nCust = 2;
  list.Add(n);
  // The second argument must match m_nCust, which is 2 here, so asking with 0 finds nothing.
  // Numbers match within a small tolerance: a difference of 0.00005 passes and 0.0002 does not.
  EXPECT_EQ(0, list.FindVariableByValue(L"2.00005", 2));
  EXPECT_EQ(-1, list.FindVariableByValue(L"2.0002", 2));
  EXPECT_EQ(-1, list.FindVariableByValue(L"2", 0));
  for (int i = 0; i < 3; i++) {
    JVariable p = TextVar(L"p", L"", 1);
    // The three points get ids 10, 11 and 12 at indexes 1, 2 and 3, so id 11 is index 2, and the
    // last point is index 3.
    p.m_nID = 10 + i;
    list.Add(p);
  }
  EXPECT_EQ(3, list.GetPointVarCount());
  EXPECT_EQ(3, list.GetVariableLastType(1, 1, 0));
  EXPECT_EQ(2, list.GetVariableByID(11));
  EXPECT_EQ(-1, list.GetVariableByID(99));
  JPoint3dArray pts;
  pts.Add(JPoint3d(1, 2, 3));
  // One point for three point variables: the last point given is repeated for the rest, so all
  // three get the same text.
  list.SetPointVarValue(pts);
  for (int i = 1; i <= 3; i++) EXPECT_EQ(JPoint3d(1, 2, 3).GetDataToString(), list[i].m_sValue);
}

// ---------------------------------------------------------------- CallJScript

TEST(CallJScriptTest, VersionsFromHandMadeBytes) {
  // One record is read three times in a row, so each read must also put right what the previous
  // one left behind.
  CallJScript r;
  ASSERT_EQ(1, st::Read(CallBytes(0, u"a.qnf", 12), [&](CArchive& ar) { return r.ESerialize(ar); }));
  EXPECT_EQ(CString(L"a.qnf"), r.m_sPath);
  EXPECT_EQ(12, r.m_nCount);
  EXPECT_EQ(1, r.m_bFailed);
  EXPECT_EQ(CString(), r.m_sGivenPath);
  EXPECT_EQ(-1, r.m_nAction);
  ASSERT_EQ(1, st::Read(CallBytes(1, u"b.qnf", 3), [&](CArchive& ar) { return r.ESerialize(ar); }));
  EXPECT_EQ(CString(L"[$ins]sub\\a.qnf"), r.m_sGivenPath);
  EXPECT_EQ(3, r.m_nAction);
  EXPECT_EQ(-1, r.m_cScript.m_nCurAct);
  ASSERT_EQ(1, st::Read(CallBytes(2, u"c.qnf", 3, ScriptBytes(5, 77)), [&](CArchive& ar) { return r.ESerialize(ar); }));
  EXPECT_EQ(77, r.m_cScript.m_nSaveCount);
  EXPECT_EQ(1, r.m_cScript.m_aAction.GetSize());
  EXPECT_EQ(0, st::Read(CallBytes(3, u"c", 3), [&](CArchive& ar) { return r.ESerialize(ar); }));
}

TEST(CallJScriptTest, NewRecordWrittenAndFilePathNeed) {
  CallJScript r;
  const Bytes bytes = st::Write([&](CArchive& ar) { r.ESerialize(ar); });
  // Only the front of the record is compared, because the nested script behind it starts with a
  // counter that is drawn anew for each script.
  Bytes head = Builder().I(2).S(u"").I(0).I(0).S(u"").I(-1).b;
  ASSERT_GT(bytes.size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
  // The mark counts only at the very start of the path; in the middle it is ordinary text.
  r.m_sGivenPath = L"[$ins]sub\\a.qnf";
  EXPECT_EQ(1, r.IsNeedFilePath());
  r.m_sGivenPath = L"sub\\[$ins]a.qnf";
  EXPECT_EQ(0, r.IsNeedFilePath());
  r.m_sGivenPath = L"sub\\a.qnf";
  EXPECT_EQ(0, r.IsNeedFilePath());
  JScript s;
  EXPECT_EQ(0, s.IsNeedFilePath());
  r.m_sGivenPath = L"[$ins]sub\\a.qnf";
  // A script needs a file path as soon as one of its run calls does.
  s.m_aRunCall.Add(r);
  EXPECT_EQ(1, s.IsNeedFilePath());
}

TEST(CallJScriptTest, NeverEqual) {
  CallJScript a;
  CallJScript b = a;
  EXPECT_TRUE(a != b);
  // A record is unequal even to itself, so an equality test can never be used to find one in a
  // list.
  EXPECT_TRUE(a != a);
}

// ---------------------------------------------------------------- JScript

TEST(JScriptTest, SaveCounterAdvancesAndWraps) {
  // Saving adds one, and a counter that reaches 32000 starts again at 0: 31999 + 1 gives 0. A
  // value already beyond the limit, 32005, also goes to 0.
  for (auto c : {std::pair<int, int>{5, 6}, {31999, 0}, {32005, 0}}) {
    JScript s;
    s.m_nSaveCount = c.first;
    const Bytes bytes = st::Write([&](CArchive& ar) { s.ESerialize(ar); });
    EXPECT_EQ(c.second, s.m_nSaveCount);
    int stored = 0;
    // The counter is the second integer, right after the version. What is stored is the advanced
    // value, the same one the object now holds.
    std::memcpy(&stored, bytes.data() + 4, 4);
    EXPECT_EQ(c.second, stored);
  }
}

TEST(JScriptTest, RoundTripOfAWholeScript) {
  JScript s;
  s.m_nSaveCount = 100;
  s.m_bPacked = 1;
  s.m_nCurAct = 1;
  JAction a;
  a.m_aCode.Add(L"Line(0,0,10,10);");
  s.m_aAction.Add(a);
  a.m_nKind = 4;
  s.m_aAction.Add(a);
  s.m_aVariable.Add(NumberVar(L"L", 3));
  JFont font;
  s.m_aFont.Add(font);
  s.m_aString.Add(L"文字");
  s.m_bAutoPreview = 1;
  s.m_sReserve1 = L"r1";
  s.m_sReserve5 = L"r5";
  s.m_cPreview.m_sName = L"预览";
  s.m_cTable.SetItem(0, 0, sCellText(L"表"));
  CallJScript call;
  call.m_sPath = L"b.qnf";
  // The called script has content of its own, to check that a record carries the whole nested
  // script and not just its path.
  call.m_cScript.m_aString.Add(L"inner");
  s.m_aFileCall.Add(call);
  s.m_aRunCall.Add(call);
  s.m_aRunCall.Add(call);
  // These two fields belong to the running program only: they are set here and must come back as 0
  // and empty.
  s.m_bPreview = 1;
  s.m_sFilePath = L"x";

  JScript back;
  ASSERT_EQ(1, RoundTrip(s, back));
  EXPECT_EQ(101, back.m_nSaveCount);
  EXPECT_EQ(1, back.m_bPacked);
  EXPECT_EQ(1, back.m_nCurAct);
  ASSERT_EQ(2, back.m_aAction.GetSize());
  EXPECT_EQ(4, back.m_aAction[1].m_nKind);
  EXPECT_EQ(CString(L"Line(0,0,10,10);"), back.m_aAction[0].m_aCode[0]);
  EXPECT_TRUE(s.m_aVariable == back.m_aVariable);
  EXPECT_EQ(1, back.m_aFont.GetSize());
  EXPECT_EQ(CString(L"文字"), back.m_aString[0]);
  EXPECT_EQ(1, back.m_bAutoPreview);
  EXPECT_EQ(CString(L"r5"), back.m_sReserve5);
  EXPECT_EQ(s.m_sAuthor, back.m_sAuthor);
  EXPECT_EQ(CString(L"预览"), back.m_cPreview.m_sName);
  EXPECT_TRUE(s.m_cTable == back.m_cTable);
  ASSERT_EQ(1, back.m_aFileCall.GetSize());
  ASSERT_EQ(2, back.m_aRunCall.GetSize());
  EXPECT_EQ(CString(L"inner"), back.m_aRunCall[1].m_cScript.m_aString[0]);
  EXPECT_EQ(0, back.m_bPreview);
  EXPECT_EQ(CString(), back.m_sFilePath);
}

TEST(JScriptTest, OlderVersionsFromHandMadeBytes) {
  for (int version = 0; version <= 5; version++) {
    JScript s;
    // The values set before reading differ from those in the bytes, so the test can tell a field
    // that was read from one that was left alone. For versions too old to store them, the counter
    // stays 9, the file call stays and the reserve text stays kept.
    s.m_nSaveCount = 9;
    s.m_bPacked = 1;
    s.m_sReserve3 = L"kept";
    s.m_bAutoPreview = 0;
    CallJScript keep;
    keep.m_sPath = L"keep";
    s.m_aFileCall.Add(keep);
    ASSERT_EQ(1, st::Read(ScriptBytes(version, 55), [&](CArchive& ar) { return s.ESerialize(ar); })) << version;
    EXPECT_EQ(version >= 1 ? 55 : 9, s.m_nSaveCount) << version;
    EXPECT_EQ(version >= 2 ? 0 : 1, s.m_aFileCall.GetSize()) << version;
    EXPECT_EQ(version >= 3 ? 1 : 0, s.m_bAutoPreview) << version;
    EXPECT_EQ(CString(version >= 4 ? L"c" : L"kept"), s.m_sReserve3) << version;
    EXPECT_EQ(1, s.m_bPacked) << version;  // version 5 stores 1 as well
    ASSERT_EQ(1, s.m_aAction.GetSize());
    EXPECT_EQ(CString(L"画"), s.m_aAction[0].m_sName);
    ASSERT_EQ(1, s.m_aVariable.GetSize());
    EXPECT_EQ(12.5, s.m_aVariable[0].m_dValue);
    EXPECT_EQ(CString(L"s0"), s.m_aString[0]);
  }
  JScript s;
  // Version 6 is laid out like 5 plus a higher number, so the refusal comes from the version check
  // and not from missing data.
  EXPECT_EQ(0, st::Read(ScriptBytes(6, 1), [&](CArchive& ar) { return s.ESerialize(ar); }));
  EXPECT_EQ(0, st::Read(ScriptBytes(-1, 1), [&](CArchive& ar) { return s.ESerialize(ar); }));
}

TEST(JScriptTest, ReducedArchive) {
  JScript s;
  s.m_nCurAct = 2;
  s.m_aVariable.Add(NumberVar(L"a", 4));
  s.m_aString.Add(L"not in it");
  const Bytes bytes = st::Write([&](CArchive& ar) { s.ESerializeMin(ar); });
  // The reduced form has its own version, 0, whose lowest byte comes first; setting that byte to 1
  // below is enough to have it refused.
  EXPECT_EQ(0, bytes[0]);
  JScript back;
  ASSERT_EQ(1, st::Read(bytes, [&](CArchive& ar) { return back.ESerializeMin(ar); }));
  EXPECT_EQ(2, back.m_nCurAct);
  EXPECT_TRUE(s.m_aVariable == back.m_aVariable);
  EXPECT_EQ(0, back.m_aString.GetSize());
  Bytes bad = bytes;
  bad[0] = 1;
  EXPECT_EQ(0, st::Read(bad, [&](CArchive& ar) { return back.ESerializeMin(ar); }));
}

TEST(JScriptTest, ActionsPreviewAndReset) {
  JScript s;
  EXPECT_EQ(0, s.IsValidAct(-1));
  // An invalid index does not fail but yields a newly made action, recognisable by its default
  // name.
  EXPECT_EQ(CString(L"绘制"), s.GetAction(-1).m_sName);
  JAction pub;
  pub.m_nKind = 4;
  pub.m_sName = L"pub";
  s.m_aAction.Add(pub);
  // A kind 4 action is public: IsValidAct refuses its index although it lies in range, and
  // GetAction then answers with a default action.
  EXPECT_EQ(0, s.IsValidAct(0));
  EXPECT_EQ(1, s.IsValidPublic(0));
  EXPECT_EQ(CString(L"绘制"), s.GetAction(0).m_sName);
  EXPECT_EQ(CString(L"绘制"), s.GetPublic(0).m_sName);
  s.m_cPreview.m_aImage.Add(new JLine());
  EXPECT_EQ(1, s.havePreview());
  EXPECT_EQ(1, s.delPreview());
  EXPECT_EQ(0, s.havePreview());
  // Reset clears the content but keeps the save counter and the run calls. The script still equals
  // a new one afterwards, so neither of them takes part in the comparison.
  s.m_nSaveCount = 77;
  s.m_aRunCall.Add(CallJScript());
  s.Reset();
  EXPECT_EQ(77, s.m_nSaveCount);
  EXPECT_EQ(1, s.m_aRunCall.GetSize());
  EXPECT_EQ(0, s.m_aAction.GetSize());
  EXPECT_TRUE(JScript() == s);
  EXPECT_FALSE(JScript() != s);
}

TEST(JScriptTest, NewScriptsStartTheirSaveCounterBelow328) {
  std::set<int> starts;
  for (unsigned seed = 1; seed <= 200; seed++) {
    // Fixed seeds make the drawn starts repeatable within one C library. The highest start is 327,
    // far below the wrap at 32000, so the first save always just adds one.
    srand(seed);
    JScript fresh;
    const int start = fresh.m_nSaveCount;
    ASSERT_GE(start, 0);
    ASSERT_LE(start, 327);
    starts.insert(start);
    st::Write([&](CArchive& ar) { fresh.ESerialize(ar); });
    EXPECT_EQ(start + 1, fresh.m_nSaveCount) << "the first save advances, it does not wrap";
  }
  // Two hundred seeds over 328 possible values will repeat some, so the test asks for more than 50
  // distinct starts and not for 200.
  EXPECT_GT(starts.size(), 50u) << "the start is drawn, not fixed";
}

namespace {

// A table form that stores nothing but asks for rows x cols filler cells.
Bytes FillerTable(int rows, int cols) {
  Builder b;
  b.I(1).I(0).I(rows).I(cols).S(u"").I(0);
  b.I(1).D(0).D(0).D(0);                    // base point
  b.I(1).D(1e300).D(-1e300).D(-1e300).D(1e300);  // rectangle
  for (int k = 0; k < 9; k++) b.I(0);        // heights, widths, runs, bytes
  return b.b;
}

// A variable list of n variables whose tables each ask for rows x cols.
Bytes FillerVariables(int n, int rows, int cols) {
  // The table bytes are built once and shared by every variable, so the archive stays small while
  // the cells asked for grow with n.
  const Bytes table = FillerTable(rows, cols);
  Builder b;
  b.I(2).S(u"").I(n);
  for (int i = 0; i < n; i++) {
    // A version 4 variable: five empty reserve texts and the input kind, then name, caption, unit,
    // type, stat, number, text and reserve number. The next line adds no bytes, the table, the
    // images and no members.
    b.I(4).S(u"").S(u"").S(u"").S(u"").S(u"").I(0).S(u"v").S(u"").S(u"").I(2).I(0).D(0).S(u"").I(0);
    b.I(0).Append(table).Append(st::EmptyImages()).I(0);
  }
  b.Append(st::EmptyTable()).I(0).S(u"").I(1).Append(st::EmptyIntList());
  return b.b;
}

// Starts from a new list on each call and returns the reader's answer, so what is counted for one
// archive can be compared with the next.
int ReadVariables(const Bytes& archive) {
  JVariableArray a;
  return st::Read(archive, [&](CArchive& ar) { return a.ESerialize(ar); });
}

}  // namespace

// The filler a table may ask for is budgeted over the whole file: a small
// file whose variables all ask for 256 x 256 cells is refused, not made.
TEST(ScriptModelTest, FillerCellsAreBudgetedOverTheWholeFile) {
  // A few kilobytes of variables whose tables each ask for thousands of
  // cells cannot make millions of them.
  const Bytes hostile = FillerVariables(12, 256, 256);
  // The archive is under 4096 bytes yet asks for 12 x 65536 = 786432 cells.
  EXPECT_LT(hostile.size(), 4096u);
  EXPECT_EQ(0, ReadVariables(hostile));
  // Each table asks for only 3600 cells, but 40 of them make 144000, so it is the sum that is
  // refused. The last case, 3 x 900 = 2700 cells, must still load, which keeps the limit from
  // hitting ordinary files.
  EXPECT_EQ(0, ReadVariables(FillerVariables(40, 60, 60)));
  EXPECT_EQ(1, ReadVariables(FillerVariables(3, 30, 30)));
}
