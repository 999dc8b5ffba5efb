// The XML settings forms of bills and merge runs, written against a store
// with the settings files' GetData/SetData interface, and the Excel link.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BillRecord.h"
#include "LinkExcelInfo.h"
#include "TableParam.h"
#include "test_util.h"

namespace {

// A settings store whose copies share one document, as the XML file's do.
// It records the keys in the order they are written.
class FakeXml {
 public:
  // values is looked up by "section/key", while order gets the bare key at each write. A key
  // written twice therefore has one value, the later one, but two entries in order.
  struct Doc {
    std::map<std::wstring, std::wstring> values;
    std::vector<std::wstring> order;
  };
  // Copying the store copies this pointer and not the Doc, so a callee that takes the store by
  // value still writes where the test looks.
  FakeXml() : doc_(std::make_shared<Doc>()) {}

  int SetData(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
    const std::wstring path = std::wstring(section) + L"/" + key;
    doc_->values[path] = value;
    doc_->order.push_back(key);
    return 1;
  }
  // Numbers are stored as decimal text through the text overload, so each write is recorded once
  // in order and can be read back by either GetData.
  int SetData(LPCWSTR section, LPCWSTR key, int value) {
    CString text;
    text.Format(L"%d", value);
    return SetData(section, key, (LPCWSTR)text);
  }
  // The default stands in for a missing key only; a key stored with an empty text gives back that
  // empty text.
  CString GetData(LPCWSTR section, LPCWSTR key, CString def) {
    auto it = doc_->values.find(std::wstring(section) + L"/" + key);
    return it == doc_->values.end() ? def : CString(it->second.c_str());
  }
  // Only a missing key yields the default. A stored text without leading digits is present, so
  // wcstol turns it into 0.
  int GetData(LPCWSTR section, LPCWSTR key, int def) {
    auto it = doc_->values.find(std::wstring(section) + L"/" + key);
    return it == doc_->values.end() ? def : (int)std::wcstol(it->second.c_str(), nullptr, 10);
  }
  Doc& doc() { return *doc_; }

 private:
  std::shared_ptr<Doc> doc_;
};

}  // namespace

TEST(BillXml, RecordKeysAndOrder) {
  FakeXml xml;
  BillRecord r = Record({{L"a", L"1"}, {L"b", L"2"}});
  r.m_sName = L"R";
  r.SaveAllDataToXML(L"S", L"Bill", xml);
  // The count comes before the items, and item keys are glued together without a slash: "Bill" +
  // "Item0" + "m_sName". The section is not visible here because order holds bare keys.
  const std::vector<std::wstring> expected = {L"Bill/m_sName",     L"Bill/nCount",       L"BillItem0m_sName",
                                              L"BillItem0m_sValue", L"BillItem0m_sInfo", L"BillItem1m_sName",
                                              L"BillItem1m_sValue", L"BillItem1m_sInfo"};
  EXPECT_EQ(expected, xml.doc().order);

  // The target starts with an item that was not saved, so a load that appended instead of
  // replacing would fail the comparison.
  BillRecord back = Record({{L"stale", L""}});
  back.LoadAllDataToXML(L"S", L"Bill", xml);
  EXPECT_EQ(L"R", back.m_sName);
  EXPECT_EQ(1, back == r);

  // No count key: the items are emptied, the name kept.
  BillRecord none = Record({{L"x", L"y"}});
  none.m_sName = L"keep";
  none.LoadAllDataToXML(L"S", L"Other", xml);
  EXPECT_EQ(L"keep", none.m_sName);
  EXPECT_EQ(0, none.GetSize());

  // A count beyond the stored items stops at the first missing item.
  xml.SetData(L"S", L"Bill/nCount", 1000000000);
  // The new count replaces the 2 left by the save. Items 0 and 1 have keys and item 2 has none, so
  // the load ends there instead of making a billion items.
  back.LoadAllDataToXML(L"S", L"Bill", xml);
  EXPECT_EQ(2, back.GetSize());
}

TEST(BillXml, RecordListKeys) {
  FakeXml xml;
  BillRecordArray list;
  // The selection 1 lies past the single record at index 0. It is saved and read back as it is,
  // without being fitted to the list.
  list.m_nCurSel = 1;
  BillRecord r = Record({{L"a", L"1"}});
  list.Add(r);
  list.SaveAllDataToXML(L"S", L"arBillRecord", xml);
  // Prefixes nest: the list passes "arBillRecordItem0" to its record, which adds "Item0" for its
  // own first item, giving "arBillRecordItem0Item0m_sName".
  const std::vector<std::wstring> expected = {
      L"arBillRecord/m_nCurSel",         L"arBillRecord/nCount",           L"arBillRecordItem0/m_sName",
      L"arBillRecordItem0/nCount",       L"arBillRecordItem0Item0m_sName", L"arBillRecordItem0Item0m_sValue",
      L"arBillRecordItem0Item0m_sInfo"};
  EXPECT_EQ(expected, xml.doc().order);
  BillRecordArray back;
  back.LoadAllDataToXML(L"S", L"arBillRecord", xml);
  EXPECT_EQ(1, back.m_nCurSel);
  EXPECT_EQ(1, back == list);
}

TEST(UnionSettings, XmlAndIniKeys) {
  FakeXml xml;
  sUnion u(1, 2, 3);
  u.SaveAllDataToXML(L"S", L"U", xml);
  // The keys do not contain the "U" passed to the save, yet loading with "none" below finds
  // nothing. That argument therefore takes part in the lookup outside the key, and must be the
  // same for saving and loading.
  const std::vector<std::wstring> expected = {L"UnPlace", L"UnStart", L"UnEnd"};
  EXPECT_EQ(expected, xml.doc().order);
  sUnion back(9, 9, 9);
  back.LoadAllDataToXML(L"S", L"U", xml);
  // For runs, != answers 1 when the two agree, so this checks that 1, 2, 3 replaced the nines.
  EXPECT_EQ(1, back != u);
  sUnion kept(4, 5, 6);
  // With no stored keys each member's present value serves as the default, so the run stays 4, 5,
  // 6.
  kept.LoadAllDataToXML(L"S", L"none", xml);
  EXPECT_EQ(1, kept != sUnion(4, 5, 6));
}

TEST(LinkExcel, TextForm) {
  CLinkExcelInfo link;
  EXPECT_EQ(0, link.IsLinkExcel());
  EXPECT_EQ(0, link.IsSelectRange());
  // Fields are joined by "=|=". An empty path between two separators gives "=|=" + "=|=", which is
  // the "=|==|=" after the leading word; the five numbers follow as -1.
  EXPECT_EQ(L"Morlacke_Link_Excel=|==|=-1=|=-1=|=-1=|=-1=|=-1", link.SaveString());
  CLinkExcelInfo fresh;
  EXPECT_EQ(1, fresh.LoadString(link.SaveString()));
  EXPECT_EQ(L"", fresh.sFilePath);
  EXPECT_EQ(-1, fresh.nSheet);
  EXPECT_EQ(-1, fresh.nEndCol);

  link.sFilePath = L"D:\\a.xls";
  link.nSheet = 1;
  link.nStartRow = 2;
  link.nEndRow = 20;
  link.nStartCol = 1;
  link.nEndCol = 5;
  // The order is path, sheet, start row, end row, start column, end column: both rows come before
  // both columns.
  EXPECT_EQ(L"Morlacke_Link_Excel=|=D:\\a.xls=|=1=|=2=|=20=|=1=|=5", link.SaveString());
  EXPECT_EQ(1, link.IsSelectRange());

  CLinkExcelInfo partial;
  partial.nStartRow = 5;
  partial.nEndRow = 9;
  // The first field is not compared with the word SaveString writes, so "anything" is accepted.
  // Fields the text lacks keep their values, which is why rows 5 and 9 survive.
  EXPECT_EQ(1, partial.LoadString(L"anything=|=p.xlsx=|=2"));
  EXPECT_EQ(L"p.xlsx", partial.sFilePath);
  EXPECT_EQ(2, partial.nSheet);
  EXPECT_EQ(5, partial.nStartRow);
  EXPECT_EQ(9, partial.nEndRow);
  EXPECT_EQ(0, partial.LoadString(L""));

  CLinkExcelInfo extra;
  // After the seven fields SaveString writes come the extras: 6 goes to nExtra1, 8 to nExtra3 and
  // "x9" to nExtra4.
  EXPECT_EQ(1, extra.LoadString(L"M=|=f=|=1=|=2=|=3=|=4=|=5=|=6=|=7=|=8=|=x9=|=10=|=11"));
  EXPECT_EQ(6, extra.nExtra1);
  EXPECT_EQ(0, extra.nExtra4) << "a text without digits reads as 0";
  // The extras are read but not written back, so a text passed through load and save loses them; a
  // copied object, checked next, keeps them.
  EXPECT_EQ(L"Morlacke_Link_Excel=|=f=|=1=|=2=|=3=|=4=|=5", extra.SaveString());
  CLinkExcelInfo copy(extra);
  EXPECT_EQ(8, copy.nExtra3);

  CLinkExcelInfo range;
  // Columns 2 to 1 run backwards and make no range. Equal ends do, so the single cell at row 3,
  // column 2 counts as selected.
  range.nStartRow = range.nEndRow = 3;
  range.nStartCol = 2;
  range.nEndCol = 1;
  EXPECT_EQ(0, range.IsSelectRange());
  range.nEndCol = 2;
  EXPECT_EQ(1, range.IsSelectRange());
}

TEST(LinkExcel, ArchiveFixture) {
  CLinkExcelInfo link;
  link.sFilePath = L"b.xls";
  link.nSheet = 2;
  link.nStartRow = 1;
  link.nEndRow = 4;
  link.nStartCol = 1;
  link.nEndCol = 3;
  link.nExtra1 = 77;
  // The archive form is version 0, path, sheet, two rows, two columns. nExtra1 is set to 77 above
  // to show that it is left out.
  const Bytes bytes = Fixture().i(0).s(L"b.xls").i(2).i(1).i(4).i(1).i(3).b;
  EXPECT_EQ(bytes, StoreBytes(link));
  CLinkExcelInfo back;
  ASSERT_EQ(1, LoadBytes(back, bytes));
  EXPECT_EQ(L"b.xls", back.sFilePath);
  EXPECT_EQ(3, back.nEndCol);
  EXPECT_EQ(-1, back.nExtra1);
  // Version 1 is refused, and so is the version 0 form on the next line, which ends after the
  // sheet number.
  EXPECT_EQ(0, LoadBytes(back, Fixture().i(1).s(L"b.xls").b));
  EXPECT_EQ(0, LoadBytes(back, Fixture().i(0).s(L"b.xls").i(2).b));
}

TEST(TableCompare, CellsRunsAndTables) {
  EXPECT_EQ(1, sCellText() != sCellText()) << "!= answers whether the cells agree";
  sCellText a(L"t"), b(L"t");
  // Heights are compared with a tolerance: a difference of 0.00005 still agrees, one of about 0.01
  // does not.
  b.dTextHeight += 0.00005;
  EXPECT_EQ(1, a != b);
  b.dTextHeight += 0.01;
  EXPECT_EQ(0, a != b);
  sCellText c(L"t");
  c.saText.Add(L"x");
  EXPECT_EQ(0, c != a) << "a text missing from the other list differs";
  EXPECT_EQ(1, a != c) << "texts beyond this cell's list are not looked at";
  sCellText d(L"T");
  EXPECT_EQ(0, a != d);

  EXPECT_EQ(1, sUnion(1, 2, 3) != sUnion(1, 2, 3));
  EXPECT_EQ(0, sUnion(1, 2, 3) != sUnion(1, 2, 4));

  CTableParam t;
  t.nRow = 2;
  t.nCol = 2;
  t.ReviseParam();
  CTableParam u(t);
  u.sName = L"other";
  // These five changes touch the name, bytes, reserved number, base point and rectangle, which
  // table equality leaves out. Tests that need those members compared must check them separately.
  u.arByte.Add(1);
  u.nReserve = 3;
  u.ptBase = JPoint3d(1, 1, 1);
  u.rcRect = JRect(0, 1, 1, 0);
  EXPECT_EQ(1, t == u);
  // Unlike the cell and run operators above, the table's != has its usual sense and answers 0 for
  // equal tables.
  EXPECT_EQ(0, t != u);
  u[1][1].sText = L"changed";
  EXPECT_EQ(0, t == u);
  CTableParam w(t);
  w.arHorUnion.Add(sUnion(0, 0, 1));
  EXPECT_EQ(1, t != w);
  CTableParam h(t);
  h.arRowHeight[0] = 11;
  EXPECT_EQ(1, t != h);
}

TEST(TableCompare, IdListsAndCellParameters) {
  CellIDArray ids;
  ids.AddID(CCellID(1, 2));
  ids.AddID(CCellID(1, 2));
  EXPECT_EQ(1, ids.GetSize());
  CellIDArray more;
  more.AddID(CCellID(3, 4));
  more.AddID(CCellID(1, 2));
  more.AddID(CCellID(5, 6));
  // Appending skips ids already held. (1, 2) is present, so (3, 4) and (5, 6) are added in their
  // order and (5, 6) lands at index 2.
  ids.AppendID(more);
  ASSERT_EQ(3, ids.GetSize());
  EXPECT_EQ(CCellID(5, 6), ids[2]);
  ids.DelID(CCellID(3, 4));
  // Removing an id that is not in the list changes nothing; the size falls from 3 to 2 through (3,
  // 4) alone.
  ids.DelID(CCellID(9, 9));
  EXPECT_EQ(2, ids.GetSize());
  EXPECT_EQ(0, ids.HasID(CCellID(3, 4)));

  CellParam p(L"A1+1");
  EXPECT_EQ(L"A1+1", p.sFormula);
  EXPECT_EQ(-1, p.nIndex1);
  EXPECT_EQ(-1, p.nIndex2);
  p.AddID(CCellID(0, 0));
  EXPECT_EQ(1, p.arRefCell.GetSize()) << "the id operations act on the first list";
  EXPECT_EQ(0, p.arRefByCell.GetSize());
  p.arLine[3].nB = 4;
  p.font.m_dHeight = 7;
  CellParam q(p);
  EXPECT_EQ(4, q.arLine[3].nB);
  EXPECT_EQ(1, q.HasID(CCellID(0, 0)));
  q = CString(L"B2");
  EXPECT_EQ(L"B2", q.sFormula);
  EXPECT_EQ(1, q.HasID(CCellID(0, 0))) << "assigning a text sets the formula only";
  q.Reset();
  // Reset leaves a line with nA 1, its default, instead of zeroing it, while the id list is
  // emptied.
  EXPECT_EQ(1, q.arLine[3].nA);
  EXPECT_EQ(0, q.arRefCell.GetSize());
}
