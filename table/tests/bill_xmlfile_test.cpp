// Bills through the base library's XML settings file: the document layout
// and a save and load through a file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <XMLFile.h>

#include "BillRecord.h"

namespace {

// Reads in binary mode, so the bytes are compared as stored. A file that cannot be opened gives an
// empty string, and the search in the test then fails.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(BillXmlFile, RecordListSavesAndLoads) {
  // mkdtemp writes its unique letters over the six X's in place, so it needs a writable string
  // that ends in them.
  std::string pattern = (std::filesystem::temp_directory_path() / "zk-billxml-XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data());
  const std::string path = dir + "/bills.xml";

  BillRecordArray list;
  list.m_nCurSel = 1;
  BillRecord r;
  r.m_sName = L"R";
  BillItem a(L"a", L"1", L"x"), b(L"长", L"2", L"y");
  r.Add(a);
  r.Add(b);
  list.Add(r);
  {
    // The inner block ends this object before the file is read, so the load further down rests on
    // the file alone.
    CXMLFile xml(CString(path.c_str()));
    list.SaveAllDataToXML(L"Bills", L"arBillRecord", xml);  // a copy: same document
    ASSERT_TRUE(xml.save(L""));
  }
  const std::string text = ReadAll(path);
  // Indexes are built into the element names: record 0 is arBillRecordItem0, and its item 0 adds
  // Item0 before the field name. The second item, with a non-ASCII name, is left to the comparison
  // after the load.
  EXPECT_NE(std::string::npos,
            text.find("<Bills><arBillRecord><m_nCurSel>1</m_nCurSel><nCount>1</nCount></arBillRecord>"
                      "<arBillRecordItem0><m_sName>R</m_sName><nCount>2</nCount></arBillRecordItem0>"
                      "<arBillRecordItem0Item0m_sName>a</arBillRecordItem0Item0m_sName>"
                      "<arBillRecordItem0Item0m_sValue>1</arBillRecordItem0Item0m_sValue>"
                      "<arBillRecordItem0Item0m_sInfo>x</arBillRecordItem0Item0m_sInfo>"))
      << text;

  CXMLFile again(CString(path.c_str()));
  BillRecordArray back;
  back.LoadAllDataToXML(L"Bills", L"arBillRecord", again);
  EXPECT_EQ(1, back.m_nCurSel);
  ASSERT_EQ(1, back.GetSize());
  EXPECT_EQ(L"R", back[0].m_sName);
  EXPECT_EQ(1, back == list);
  EXPECT_EQ(L"y", back[0][1].m_sInfo);
  std::filesystem::remove_all(dir);
}
