// Bill column styles, bill styles and bills: views of values, one-line
// column texts, value texts, equality and the XML form.
#include <gtest/gtest.h>

#include <XMLFile.h>

#include "BillStyle.h"
#include "test_util.h"

namespace {

// Pins down how bill columns, column styles and whole bills behave: choice lookups, text parsing,
// conversion between records and separated values, equality and the XML layout. The two helpers
// here build small styles whose remaining fields keep their defaults, so each test sets only what
// it examines. The XML tests share one sample bill, once compared with a file written key by key
// and once loaded back after its counts have been falsified.
BillColStyle Column(const wchar_t* name, const wchar_t* db = L"", double width = 0) {
  BillColStyle c;
  c.sName = name;
  c.sDbName = db;
  c.dWidth = width;
  return c;
}

// Three distinct names in a known order, so a test can tell matching by position from matching by
// name.
BillStyle ThreeColumns() {
  BillStyle s;
  s.Add(Column(L"a"));
  s.Add(Column(L"b"));
  s.Add(Column(L"c"));
  return s;
}

}  // namespace

TEST(BillColStyle, ViewsAndValuesOfChoices) {
  BillColStyle c;
  c.arsCmbItem.Add(L"S");
  c.arsCmbItem.Add(L"M");
  c.arsCmbItem.Add(L"L");
  // The text is read as a leading number that indexes the choices: " 2x" gives 2 and so "L". Text
  // without digits counts as 0 and shows the first choice, while an index outside 0 to 2, or a
  // number too large for an int, gives an empty view.
  struct {
    const wchar_t* value;
    const wchar_t* view;
  } views[] = {{L"2", L"L"}, {L" 2x", L"L"}, {L"+1", L"M"}, {L"", L"S"}, {L"x", L"S"},
               {L"-1", L""}, {L"3", L""},   {L"99999999999", L""}};
  for (auto& v : views) EXPECT_EQ(CString(v.view), c.GetView(CString(v.value))) << v.value;
  EXPECT_EQ(L"", c.GetView(-1));
  EXPECT_EQ(L"", c.GetView(3));
  EXPECT_EQ(L"M", c.GetView(1));
  // The reverse direction returns the index as text. The match is case-sensitive, so "m" is not
  // found and yields "-1", which GetView in turn shows as empty.
  EXPECT_EQ(L"1", c.GetValue(L"M"));
  EXPECT_EQ(L"-1", c.GetValue(L"XL"));
  EXPECT_EQ(L"-1", c.GetValue(L"m"));
}

TEST(BillColStyle, InitByText) {
  // Parts are separated by "|": name, type, then choices. For "Size|2|S|M|L" the type becomes 2
  // and three choices join the existing "old", making 4. A type part without digits, as in
  // "Size|x", sets 0, whereas a missing one keeps 5.
  struct Case {
    const wchar_t* text;
    const wchar_t* name;
    int type;
    int choices;
  } cases[] = {
      {L"", L"DB", 5, 1},             // the database name, nothing else
      {L"Size", L"Size", 5, 1},       // one part keeps the type
      {L"Size|2|S|M|L", L"Size", 2, 4},
      {L"Size|x", L"Size", 0, 1},
  };
  for (const Case& k : cases) {
    BillColStyle c;
    c.sDbName = L"DB";
    c.nDType = 5;
    c.dWidth = 7;
    c.arsCmbItem.Add(L"old");
    c.InitByCString(k.text);
    EXPECT_EQ(CString(k.name), c.sName) << k.text;
    EXPECT_EQ(k.type, c.nDType) << k.text;
    ASSERT_EQ(k.choices, c.arsCmbItem.GetSize()) << k.text;
    // Parsing appends choices and never clears them, so the earlier entry stays in front; width
    // and database name are not touched either.
    EXPECT_EQ(L"old", c.arsCmbItem[0]);
    EXPECT_DOUBLE_EQ(7, c.dWidth);
    EXPECT_EQ(L"DB", c.sDbName);
  }
}

TEST(BillColStyle, DefaultsAndEquality) {
  // A lookup that finds nothing returns a default column, which makes this also the check of the
  // defaults.
  const BillColStyle none = ThreeColumns().GetStyleByName(L"z");
  EXPECT_EQ(0, none.nDType);
  EXPECT_EQ(1, none.bExportExcel);
  EXPECT_EQ(-1, none.nColPosShowImage);
  EXPECT_TRUE(none.sName.IsEmpty());
  EXPECT_DOUBLE_EQ(0, none.dWidth);

  // Widths are compared with a tolerance: a gap of 0.0001 still counts as equal, while 0.0002 and
  // 0.001 do not.
  struct {
    double a, b;
    bool equal;
  } widths[] = {{10.0, 10.00005, true}, {10.0, 10.0001, true}, {10.0, 10.001, false}, {10.0, 9.9998, false}};
  for (auto& w : widths) EXPECT_EQ(w.equal, Column(L"a", L"d", w.a) == Column(L"a", L"d", w.b)) << w.b;

  BillColStyle a = Column(L"a", L"d", 1), b = a;
  // Choices, default text, export flag and image column take no part in equality, so b still
  // equals a after all four have changed. The type does count, and database names differ by case.
  b.arsCmbItem.Add(L"x");
  b.m_sDefault = L"q";
  b.bExportExcel = 0;
  b.nColPosShowImage = 3;
  EXPECT_TRUE(a == b);
  b.nDType = 1;
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(Column(L"a", L"d") != Column(L"a", L"D"));
  // Equality would not notice a lost choice list or image column, so the copy is checked field by
  // field.
  BillColStyle copy(b);
  EXPECT_EQ(1, copy.arsCmbItem.GetSize());
  EXPECT_EQ(3, copy.nColPosShowImage);
  copy.Reset();
  EXPECT_EQ(0, copy.arsCmbItem.GetSize());
  EXPECT_EQ(1, copy.bExportExcel);
}

TEST(BillStyle, LookupsAndValueTexts) {
  BillStyle s = ThreeColumns();
  s[1].sDbName = L"B_DB";
  // A second column named "a" with another database name shows which of the two a lookup picks.
  s.Add(Column(L"a", L"second"));
  EXPECT_EQ(L"", s.GetStyleByName(L"a").sDbName);  // the first of that name
  EXPECT_EQ(L"b", s.GetStyleByDbName(L"B_DB").sName);
  CStringArray names;
  // The stale entry proves that the output array is cleared first: four names come back, not five.
  names.Add(L"stale");
  s.GetAllColName(names);
  ASSERT_EQ(4, names.GetSize());
  EXPECT_EQ(L"c", names[2]);

  const BillStyle three = ThreeColumns();
  // Values are assigned to columns by position. With three columns, "a;b;c;d" drops the fourth
  // value and "a;b" yields only two items, while ";;" yields three empty ones.
  struct {
    const wchar_t* text;
    int items;
    const wchar_t* last;
  } reads[] = {{L"a;b", 2, L"b"}, {L"a;b;c;d", 3, L"c"}, {L"", 0, L""}, {L";;", 3, L""}};
  for (auto& r : reads) {
    const BillRecord rec = three.GetBillRecordByValueString(r.text, L";");
    ASSERT_EQ(r.items, rec.GetSize()) << r.text;
    if (r.items) {
      EXPECT_EQ(CString(r.last), rec[r.items - 1].m_sValue);
      EXPECT_EQ(three[r.items - 1].sName, rec[r.items - 1].m_sName);
    }
  }
  // Writing follows the column order, not the record order. A column missing from the record
  // leaves an empty place, the unknown "x" is dropped, and of two items named "a" the first value
  // is taken.
  struct {
    BillRecord rec;
    const wchar_t* text;
  } writes[] = {{Record({{L"a", L"1"}, {L"c", L"3"}}), L"1;;3"},
                {Record({{L"b", L"2"}, {L"a", L"1"}, {L"x", L"9"}}), L"1;2;"},
                {Record({{L"a", L"1"}, {L"a", L"7"}}), L"1;;"},
                {Record({}), L";;"}};
  for (auto& w : writes) EXPECT_EQ(CString(w.text), three.SetBillRecordToValueString(w.rec, L";"));
  BillStyle empty;
  BillRecord any = Record({{L"a", L"1"}});
  EXPECT_EQ(L"", empty.SetBillRecordToValueString(any, L";"));

  // The last value is empty on purpose: the text ends in a separator, and reading it back must
  // still produce the third item.
  BillRecord full = Record({{L"a", L"x"}, {L"b", L"长"}, {L"c", L""}});
  const CString text = three.SetBillRecordToValueString(full, L"|");
  EXPECT_TRUE(three.GetBillRecordByValueString(text, L"|") == full);
}

TEST(CBillParam, ResetEqualityAndStyleFromRecords) {
  CBillParam bill;
  bill.m_sTableName = L"明细";
  BillRecord first = Record({{L"A", L"1"}, {L"B", L"2"}});
  bill.arBillRecord.Add(first);
  BillRecord second = Record({{L"B", L"3"}, {L"A", L"4"}, {L"C", L""}});
  bill.arBillRecord.Add(second);
  // Column B exists beforehand with its own database name and width. Building the style from the
  // records must keep it in first place and append A and C in the order they first appear, without
  // duplicates.
  bill.stBillStyle.Add(Column(L"B", L"keep", 5));
  bill.GetStyleByRecord();
  ASSERT_EQ(3, bill.stBillStyle.GetSize());
  EXPECT_EQ(L"keep", bill.stBillStyle[0].sDbName);
  EXPECT_EQ(L"A", bill.stBillStyle[1].sName);
  EXPECT_EQ(L"C", bill.stBillStyle[2].sName);
  EXPECT_EQ(-1, bill.stBillStyle[2].nColPosShowImage);

  // The table name is left out of equality; a changed column width is enough to make two bills
  // differ.
  CBillParam other(bill);
  other.m_sTableName = L"another";
  EXPECT_TRUE(other == bill);
  other.stBillStyle[0].dWidth = 6;
  EXPECT_TRUE(other != bill);

  // Reset must return the selection to 0 along with emptying both lists, yet the table name
  // survives.
  bill.arBillRecord.m_nCurSel = 1;
  bill.Reset();
  EXPECT_EQ(0, bill.arBillRecord.GetSize());
  EXPECT_EQ(0, bill.arBillRecord.m_nCurSel);
  EXPECT_EQ(0, bill.stBillStyle.GetSize());
  EXPECT_EQ(L"明细", bill.m_sTableName);
}

namespace {

// Nearly every column field gets a value other than its default, so a field lost on saving or
// loading shows up. The non-ASCII name also exercises the text encoding.
CBillParam SampleBill() {
  CBillParam bill;
  bill.m_sTableName = L"T";
  BillRecord r = Record({{L"长", L"5"}});
  r.m_sName = L"R";
  bill.arBillRecord.Add(r);
  BillColStyle c = Column(L"长", L"LEN", 12.5);
  c.nDType = 2;
  c.m_sDefault = L"0";
  c.bExportExcel = 0;
  c.nColPosShowImage = 3;
  c.arsCmbItem.Add(L"S");
  bill.stBillStyle.Add(c);
  return bill;
}

}  // namespace

TEST(BillXml, KeysOfABillWithAnEmptyPrefix) {
  TempDir dir;
  const CString ours = dir.File("ours.xml"), hand = dir.File("hand.xml");
  {
    CXMLFile xml(ours);
    SampleBill().SaveAllDataToXML(L"S", L"", xml);
    ASSERT_TRUE(xml.save(L""));
  }
  {
    // Writes the expected file key by key. The list's own values and the record's name and count
    // follow a slash, but the fields of record items and columns are joined directly to "Item0".
    // Changing either form would break the reading of stored files.
    CXMLFile xml(hand);
    const wchar_t* s = L"S";
    xml.SetData(s, L"m_sTableName", L"T");
    xml.SetData(s, L"arBillRecord/m_nCurSel", 0);
    xml.SetData(s, L"arBillRecord/nCount", 1);
    xml.SetData(s, L"arBillRecordItem0/m_sName", L"R");
    xml.SetData(s, L"arBillRecordItem0/nCount", 1);
    xml.SetData(s, L"arBillRecordItem0Item0m_sName", L"长");
    xml.SetData(s, L"arBillRecordItem0Item0m_sValue", L"5");
    xml.SetData(s, L"arBillRecordItem0Item0m_sInfo", L"");
    xml.SetData(s, L"stBillStyle/nCount", 1);
    xml.SetData(s, L"stBillStyleItem0nDType", 2);
    xml.SetData(s, L"stBillStyleItem0sDbName", L"LEN");
    xml.SetData(s, L"stBillStyleItem0sName", L"长");
    // Widths are stored as text with six decimals, so 12.5 must appear as "12.500000".
    xml.SetData(s, L"stBillStyleItem0dWidth", L"12.500000");
    xml.SetData(s, L"stBillStyleItem0m_sDefault", L"0");
    xml.SetData(s, L"stBillStyleItem0bExportExcel", 0);
    xml.SetData(s, L"stBillStyleItem0nColPosShowImage", 3);
    xml.SetData(s, L"stBillStyleItem0arsCmbItemnCount", 1);
    xml.SetData(s, L"stBillStyleItem0arsCmbItemItem0", L"S");
    ASSERT_TRUE(xml.save(L""));
  }
  EXPECT_EQ(dir.Read("hand.xml"), dir.Read("ours.xml"));
}

TEST(BillXml, RoundTripAndCountsBeyondTheColumns) {
  TempDir dir;
  const CString path = dir.File("b.xml");
  {
    CXMLFile xml(path);
    SampleBill().SaveAllDataToXML(L"S", L"P", xml);
    // Both counts claim more than is stored: 5 columns against 1, and 4 choices against 1. Loading
    // has to stop at what really exists instead of adding empty entries.
    xml.SetData(L"S", L"PstBillStyle/nCount", 5);  // more than stored
    xml.SetData(L"S", L"PstBillStyleItem0arsCmbItemnCount", 4);
    ASSERT_TRUE(xml.save(L""));
  }
  CXMLFile xml(path);
  CBillParam back;
  // Old content in the target shows that loading replaces the table name and the columns rather
  // than adding to them.
  back.m_sTableName = L"old";
  back.stBillStyle.Add(Column(L"gone"));
  back.LoadAllDataToXML(L"S", L"P", xml);
  const CBillParam sample = SampleBill();
  EXPECT_TRUE(back == sample);
  // Bill equality skips the table name, and column equality skips several fields, so these are
  // checked one by one.
  EXPECT_EQ(L"T", back.m_sTableName);
  ASSERT_EQ(1, back.stBillStyle.GetSize());
  const BillColStyle& c = back.stBillStyle[0];
  EXPECT_EQ(L"0", c.m_sDefault);
  EXPECT_EQ(0, c.bExportExcel);
  EXPECT_EQ(3, c.nColPosShowImage);
  ASSERT_EQ(1, c.arsCmbItem.GetSize());
  EXPECT_EQ(L"S", c.arsCmbItem[0]);

  // Nothing stored under a prefix: the table name stays, lists empty.
  CBillParam none = SampleBill();
  none.LoadAllDataToXML(L"S", L"Q", xml);
  EXPECT_EQ(L"T", none.m_sTableName);
  EXPECT_EQ(0, none.stBillStyle.GetSize());
}
