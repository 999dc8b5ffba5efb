// Bill items, records and record lists: lookups, the INI and archive forms.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <DataFile.h>

#include "BillRecord.h"
#include "TableParam.h"
#include "test_util.h"

namespace {

}  // namespace

// Covers bill items, the records that hold them and lists of records, from lookups and equality to
// the two stored forms. Archive tests build the expected bytes by hand, nesting the item bytes in
// the record and the record bytes in the list, so a change of layout at any level shows. The INI
// test saves one record and then alters its stored count to see how loading copes.
TEST(Bill, SetValueSplitsIntoNameValueInfo) {
  struct Case {
    const wchar_t* text;
    const wchar_t* name;
    const wchar_t* value;
    const wchar_t* info;
  } cases[] = {
      {L"", L"N", L"V", L"I"},
      {L"a|b|c|d", L"a", L"b", L"c"},
      {L"a||c", L"a", L"", L"c"},
      {L"a|", L"a", L"", L"I"},
  };
  // A part that is present but empty overwrites its field, while an absent part keeps the old one:
  // "a|" clears the value and leaves the info at "I". Parts after the third are ignored.
  for (const Case& c : cases) {
    BillItem item(L"N", L"V", L"I");
    item.SetValue(c.text, L"|");
    EXPECT_EQ(c.name, item.m_sName) << c.text;
    EXPECT_EQ(c.value, item.m_sValue) << c.text;
    EXPECT_EQ(c.info, item.m_sInfo) << c.text;
  }
  BillItem number(L"n", -12, L"i");
  EXPECT_EQ(L"-12", number.m_sValue);
}

TEST(Bill, LookupsAreExactAndTakeTheFirst) {
  // "A" and "a" check case sensitivity; the doubled "X" checks which of two equal names is used.
  BillRecord r = Record({{L"A", L"1"}, {L"a", L"2"}, {L"X", L"3"}, {L"X", L"4"}});
  EXPECT_EQ(L"2", r.GetValueByName(L"a"));
  EXPECT_EQ(1, r.FindByName(L"a"));
  EXPECT_EQ(-1, r.FindByName(L"x"));
  // A failed lookup returns 0 and must leave the caller's string as it was.
  CString out = L"untouched";
  EXPECT_EQ(0, r.GetValueByName(L"none", out));
  EXPECT_EQ(L"untouched", out);
  EXPECT_EQ(1, r.GetNameByValue(L"4", out));
  EXPECT_EQ(L"X", out);
  EXPECT_EQ(L"", r.GetNameByValue(L"9"));

  BillRecord one = r;
  // With 0 as last argument only the first match changes; with 1 every match does.
  EXPECT_EQ(1, one.SetValueByName(L"X", L"new", 0));
  EXPECT_EQ(L"new", one[2].m_sValue);
  EXPECT_EQ(L"4", one[3].m_sValue);
  BillRecord all = r;
  EXPECT_EQ(1, all.SetValueByName(L"X", L"new", 1));
  EXPECT_EQ(L"new", all[3].m_sValue);
  BillRecord empty;
  // The return value tells whether the name was found, not whether the value was stored: a missing
  // name gives 0 but is added as a new item.
  EXPECT_EQ(0, empty.SetValueByName(L"k", L"v", 0));
  ASSERT_EQ(1, empty.GetSize());
  EXPECT_EQ(L"v", empty.GetValueByName(L"k"));

  // Only the first "X" goes, so the second one, with value "4", moves from index 3 to 2.
  r.DelItemByName(L"X");
  ASSERT_EQ(3, r.GetSize());
  EXPECT_EQ(L"4", r[2].m_sValue);

  CMap<CString, LPCTSTR, CString, LPCTSTR> map;
  // An entry made beforehand shows that GetMap adds to the map without clearing it.
  map.SetAt(L"kept", L"k");
  all.GetMap(map);
  CString v;
  EXPECT_TRUE(map.Lookup(L"X", v));
  EXPECT_EQ(L"new", v);
  EXPECT_TRUE(map.Lookup(L"kept", v));

  CStringArray list;
  list.Add(L"old");
  EXPECT_EQ(1, all.GetDataList(list, 1));
  ASSERT_EQ(4, list.GetSize());
  EXPECT_EQ(L"2", list[1]);
  // An unknown column number gives 0 and also empties the list, so no values from the previous
  // call remain.
  EXPECT_EQ(0, all.GetDataList(list, 3));
  EXPECT_EQ(0, list.GetSize());
}

TEST(Bill, EqualityIgnoresNamesAndInfos) {
  BillRecord a = Record({{L"x", L"1"}, {L"y", L"2"}});
  BillRecord b = a;
  b.m_sName = L"other";
  b[0].m_sInfo = L"note";
  EXPECT_EQ(1, a == b);
  // The same items in another order make a different record, since comparison goes by position.
  BillRecord c = Record({{L"y", L"2"}, {L"x", L"1"}});
  EXPECT_EQ(1, a != c);
  BillRecordArray la, lb;
  la.Add(a);
  lb.Add(b);
  // The current selection is left out of list equality; the number of records is not.
  lb.m_nCurSel = 5;
  EXPECT_EQ(1, la == lb);
  lb.Add(c);
  EXPECT_EQ(1, la != lb);
  CStringArray names;
  names.Add(L"p");
  names.Add(L"q");
  BillRecord fromNames(names);
  ASSERT_EQ(2, fromNames.GetSize());
  EXPECT_EQ(L"q", fromNames[1].m_sName);
  EXPECT_EQ(L"", fromNames[1].m_sValue);
}

TEST(Bill, ArchiveFixtures) {
  BillItem item(L"n", L"v", L"i");
  // An item is stored as version 1 followed by name, value and info.
  const Bytes itemBytes = Fixture().i(1).s(L"n").s(L"v").s(L"i").b;
  EXPECT_EQ(itemBytes, StoreBytes(item));

  // Version 0 has no info, so loading it keeps the info already in the object. Version 2 is
  // refused.
  BillItem old(L"", L"", L"former");
  ASSERT_EQ(1, LoadBytes(old, Fixture().i(0).s(L"a").s(L"b").b));
  EXPECT_EQ(L"a", old.m_sName);
  EXPECT_EQ(L"former", old.m_sInfo);
  EXPECT_EQ(0, LoadBytes(old, Fixture().i(2).s(L"a").s(L"b").s(L"c").b));

  BillRecord r = Record({{L"n", L"v"}});
  r[0].m_sInfo = L"i";
  r.m_sName = L"R";
  // The record has its own version, then name and item count; each item follows with a version of
  // its own.
  const Bytes recordBytes = Fixture().i(0).s(L"R").i(1).raw(itemBytes).b;
  EXPECT_EQ(recordBytes, StoreBytes(r));
  BillRecord back = Record({{L"stale", L""}});
  ASSERT_EQ(1, LoadBytes(back, recordBytes));
  EXPECT_EQ(L"R", back.m_sName);
  ASSERT_EQ(1, back.GetSize());
  EXPECT_EQ(L"i", back[0].m_sInfo);
  EXPECT_EQ(0, LoadBytes(back, Fixture().i(1).s(L"R").i(0).b));

  BillRecordArray list;
  // The selection lies beyond the single record and still comes back as 3: it is stored and loaded
  // as a plain number, without a range check.
  list.m_nCurSel = 3;
  list.Add(r);
  const Bytes listBytes = Fixture().i(0).i(3).i(1).raw(recordBytes).b;
  EXPECT_EQ(listBytes, StoreBytes(list));
  BillRecordArray listBack;
  ASSERT_EQ(1, LoadBytes(listBack, listBytes));
  EXPECT_EQ(3, listBack.m_nCurSel);
  EXPECT_EQ(L"R", listBack[0].m_sName);
}

TEST(Bill, TruncatedAndHostileArchivesFail) {
  BillRecordArray list;
  BillRecord first = Record({{L"a", L"1"}, {L"b", L"2"}});
  BillRecord second = Record({{L"c", L"3"}});
  list.Add(first);
  list.Add(second);
  const Bytes bytes = StoreBytes(list);
  // Tries every length short of the complete archive, including none at all, so a cut inside any
  // field must be reported as a failure.
  for (size_t n = 0; n < bytes.size(); n++) {
    BillRecordArray back;
    ASSERT_EQ(0, LoadBytes(back, Bytes(bytes.begin(), bytes.begin() + n))) << n;
  }
  BillRecord r;
  // Counts with no items behind them: very large ones and a negative one must make the load return
  // 0.
  EXPECT_EQ(0, LoadBytes(r, Fixture().i(0).s(L"").i(0x7FFFFFFF).b));
  EXPECT_EQ(0, LoadBytes(r, Fixture().i(0).s(L"").i(-1).b));
  BillRecordArray l;
  EXPECT_EQ(0, LoadBytes(l, Fixture().i(0).i(0).i(1 << 28).b));
  // A text claiming a length of 2^31 units (FF FE FF, FF, FFFF, DWORD).
  BillItem item;
  Fixture huge;
  huge.i(1).byte(0xFF).byte(0xFE).byte(0xFF).byte(0xFF).byte(0xFF).byte(0xFF);
  // The strings after the false length are well formed, which leaves that length as the only
  // reason to fail.
  huge.byte(0x00).byte(0x00).byte(0x00).byte(0x80).s(L"v").s(L"i");
  EXPECT_EQ(0, LoadBytes(item, huge.b));
}

TEST(Bill, IniFormKeysAndMissingCount) {
  TempDir dir;
  const CString path = dir.File("bill.ini");
  BillRecord r = Record({{L"宽", L"10"}, {L"高", L"20"}});
  r.m_sName = L"尺寸";
  r[1].m_sInfo = L"mm";
  ASSERT_EQ(1, r.SaveDataToINI(L"Sec", L"TurnText", path));
  const std::string text = dir.Read("bill.ini");
  // Keys are the prefix, then "Item" and the index where needed, then the field name, all joined
  // without separators.
  for (const char* key : {"TurnTextm_sName=", "TurnTextnCount=2", "TurnTextItem0m_sName=", "TurnTextItem0m_sValue=10",
                          "TurnTextItem1m_sInfo=mm"})
    EXPECT_NE(std::string::npos, text.find(key)) << key;

  BillRecord back = Record({{L"stale", L""}});
  ASSERT_EQ(1, back.LoadDataToINI(L"Sec", L"TurnText", path));
  EXPECT_EQ(L"尺寸", back.m_sName);
  ASSERT_EQ(2, back.GetSize());
  EXPECT_EQ(L"20", back.GetValueByName(L"高"));
  EXPECT_EQ(L"mm", back[1].m_sInfo);

  // No count key (and a stored -1): the record stays as it was.
  BillRecord kept = Record({{L"k", L"v"}});
  kept.m_sName = L"name";
  kept.LoadDataToINI(L"Sec", L"Other", path);
  EXPECT_EQ(L"name", kept.m_sName);
  EXPECT_EQ(1, kept.GetSize());
  BillRecord minus;
  minus.SaveDataToINI(L"Neg", L"P", path);
  // The stored count of the empty record is overwritten with -1. Its stored name is empty as well,
  // so the kept "name" proves that nothing at all was taken over.
  CDataFile(path).SetData(L"Neg", L"PnCount", -1);
  kept.LoadDataToINI(L"Neg", L"P", path);
  EXPECT_EQ(L"name", kept.m_sName);
  EXPECT_EQ(1, kept.GetSize());

  // A count far beyond the stored items ends at the first missing item.
  CDataFile(path).SetData(L"Sec", L"TurnTextnCount", 1000000000);
  back.LoadDataToINI(L"Sec", L"TurnText", path);
  EXPECT_EQ(2, back.GetSize());

  sUnion run(1, 2, 3);
  run.SaveAllData(L"Run", L"u", path);
  EXPECT_NE(std::string::npos, dir.Read("bill.ini").find("unStart=2"));
  sUnion runBack(7, 7, 7);
  runBack.LoadAllData(L"Run", L"u", path);
  EXPECT_EQ(1, runBack != run);
  sUnion runKept(7, 8, 9);
  runKept.LoadAllData(L"Run", L"none", path);
  EXPECT_EQ(1, runKept != sUnion(7, 8, 9));

  BillItem item;
  // An item can be loaded by itself when given the full prefix that the record built for it.
  item.LoadDataToINI(L"Sec", L"TurnTextItem1", path);
  EXPECT_EQ(L"高", item.m_sName);
  EXPECT_EQ(L"mm", item.m_sInfo);
}
