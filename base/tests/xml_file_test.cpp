// The XML settings store: paths, typed values, lists, attributes, deletion,
// shared copies and the bytes of its files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "XMLFile.h"
#include "test_util.h"

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The document's bytes after the declaration.
std::string Body(const std::string& bytes) {
  size_t end = bytes.find("?>");
  std::string body = end == std::string::npos ? bytes : bytes.substr(end + 2);
  while (!body.empty() && (body[0] == '\n' || body[0] == '\r')) body.erase(0, 1);
  while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
  return body;
}

}  // namespace

TEST(XMLFile, NewFileHasEmptyDefaultRoot) {
  TempDir dir;
  CString path = dir.win() + L"a.xml";
  CXMLFile xml;
  EXPECT_EQ(2, xml.load(path, L""));
  EXPECT_TRUE(xml.save(L""));
  const std::string bytes = ReadBytes(dir.native() + "/a.xml");
  EXPECT_EQ(0u, bytes.find("<?xml version=\"1.0\""));
  EXPECT_EQ(std::string::npos, bytes.find("encoding"));
  EXPECT_EQ("<xmlRoot/>", Body(bytes));
  EXPECT_EQ(path, xml.GetSaveFilePath());
}

TEST(XMLFile, ValuesAndPathsAsStored) {
  TempDir dir;
  CString path = dir.win() + L"v.xml";
  CXMLFile xml;
  ASSERT_EQ(2, xml.load(path, L"Root"));
  EXPECT_EQ(1, xml.SetData(L"Sec", L"My Key", 5));
  EXPECT_EQ(1, xml.SetData(L"Sec", L"My Key", 6));  // replaced, no second element
  xml.SetData(L"Sec", L"D", 2.5);
  xml.SetData(L"Sec/Deep/", L"x/y", L"<&>\u4e2d");
  ASSERT_TRUE(xml.save(L""));
  EXPECT_EQ("<Root><Sec><My_Key>6</My_Key><D>2.500000</D><Deep><x><y>&lt;&amp;&gt;\xe4\xb8\xad</y></x></Deep></Sec></Root>",
            Body(ReadBytes(dir.native() + "/v.xml")));

  CXMLFile back;
  ASSERT_EQ(2, back.load(path, L"ignored"));
  EXPECT_EQ(6, back.GetData(L"Sec", L"My_Key", 0));
  EXPECT_DOUBLE_EQ(2.5, back.GetData(L"Sec", L"D", 0.0));
  EXPECT_EQ(CString(L"<&>\u4e2d"), back.GetData(L"Sec/Deep/x", L"y", CString(L"none")));
  // Reads use names as given: the blank is not turned into "_".
  EXPECT_EQ(-7, back.GetData(L"Sec", L"My Key", -7));
}

TEST(XMLFile, TypedReadsAndDefaults) {
  CXMLFile xml;
  ASSERT_EQ(2, xml.load(L"", L"r"));
  EXPECT_DOUBLE_EQ(0.123457, xml.GetData(L"S", L"missing", 0.1234567));
  EXPECT_EQ(42, xml.GetData(L"S", L"missing", 42));
  EXPECT_EQ(CString(L"def"), xml.GetData(L"S", L"missing", CString(L"def")));
  struct Case {
    const wchar_t* text;
    int asInt;
    double asDouble;
  } cases[] = {{L"12abc", 12, 12.0},
               {L"  -7", -7, -7.0},
               {L"abc", 0, 0.0},
               {L"3.75e1x", 3, 37.5},
               // Integers beyond the int range are clipped to it.
               {L"2147483647", 2147483647, 2147483647.0},
               {L"2147483648", 2147483647, 2147483648.0},
               {L"99999999999", 2147483647, 99999999999.0},
               {L"-99999999999", -2147483647 - 1, -99999999999.0},
               {L"99999999999999999999999", 2147483647, 1e23}};
  for (const Case& c : cases) {
    xml.SetData(L"S", L"v", c.text);
    EXPECT_EQ(c.asInt, xml.GetData(L"S", L"v", 99)) << c.text;
    EXPECT_DOUBLE_EQ(c.asDouble, xml.GetData(L"S", L"v", 99.0)) << c.text;
  }
  // An element without text reads 0, not the default.
  EXPECT_EQ(0, xml.SetNodeValue(L"S", L"empty", L"", L"", L""));
  EXPECT_EQ(0, xml.GetData(L"S", L"empty", 99));
  // An empty value keeps the text that is there.
  xml.SetData(L"S", L"keep", L"old");
  xml.SetString(L"S", L"keep", L"");
  EXPECT_EQ(CString(L"old"), xml.GetData(L"S", L"keep", CString()));
}

TEST(XMLFile, ListsKeepStaleItemsBeyondTheCount) {
  CXMLFile xml;
  ASSERT_EQ(2, xml.load(L"", L"r"));
  CStringArray abc, d, out;
  abc.Add(L"a");
  abc.Add(L"b");
  abc.Add(L"c");
  d.Add(L"d");
  xml.SaveAllDataToXML(abc, L"TrimList", L"TrimList");
  xml.LoadAllDataToXML(out, L"TrimList", L"TrimList");
  ASSERT_EQ(3, out.GetSize());
  EXPECT_EQ(CString(L"c"), out[2]);
  xml.SaveAllDataToXML(d, L"TrimList", L"TrimList");
  EXPECT_EQ(1, xml.GetData(L"TrimList", L"TrimListnCount", 0));
  EXPECT_EQ(CString(L"d"), xml.GetData(L"TrimList", L"TrimListItem0", CString()));
  EXPECT_EQ(CString(L"b"), xml.GetData(L"TrimList", L"TrimListItem1", CString()));
  EXPECT_EQ(CString(L"c"), xml.GetData(L"TrimList", L"TrimListItem2", CString()));
  out.Add(L"junk");
  xml.LoadAllDataToXML(out, L"TrimList", L"TrimList");
  ASSERT_EQ(1, out.GetSize());
  EXPECT_EQ(CString(L"d"), out[0]);
  std::vector<std::wstring> keys;
  EXPECT_EQ(0, xml.GetKeys(L"TrimList", keys));
  EXPECT_EQ((std::vector<std::wstring>{L"TrimListnCount", L"TrimListItem0", L"TrimListItem1", L"TrimListItem2"}), keys);
}

TEST(XMLFile, HugeListCountInFileCostsNothing) {
  TempDir dir;
  WriteBytes(dir.native() + "/h.xml", "<r><L><LnCount>2000000000</LnCount><LItem0>x</LItem0><LItem2>z</LItem2></L></r>");
  CXMLFile xml;
  ASSERT_EQ(2, xml.load(dir.win() + L"h.xml", L"r"));
  CStringArray out;
  xml.LoadAllDataToXML(out, L"L", L"L");
  ASSERT_EQ(3, out.GetSize());
  EXPECT_EQ(CString(L"x"), out[0]);
  EXPECT_EQ(CString(), out[1]);
  EXPECT_EQ(CString(L"z"), out[2]);
}

TEST(XMLFile, AttributesAndNodes) {
  CXMLFile xml;
  ASSERT_EQ(2, xml.load(L"", L"r"));
  EXPECT_EQ(1, xml.SetData(L"A", L"B", L"text"));
  EXPECT_EQ(0, xml.SetAttribute(L"A", L"B", L"kind", L"x\"&y"));
  EXPECT_EQ(L"x\"&y", xml.GetAttribute(L"A", L"B", L"kind"));
  EXPECT_EQ(L"", xml.GetAttribute(L"A", L"B", L"other"));
  EXPECT_EQ(L"", xml.GetAttribute(L"A", L"none", L"kind"));
  EXPECT_EQ(CString(L"text"), xml.GetData(L"A", L"B", CString()));  // attribute write keeps the text
  IXMLDOMNodePtr node;
  ASSERT_EQ(0, xml.GetNode(L"A/B", node));
  EXPECT_EQ(CString(L"x\"&y"), CXMLFile::GetAttributes(node, L"kind"));
  EXPECT_EQ(CString(L"text"), CXMLFile::GetNodeValue(node));
  EXPECT_EQ(-1, xml.GetNode(L"A/C", node));
  // Element names XML refuses are not written, and nothing breaks.
  EXPECT_EQ(-2, xml.SetNodeValue(L"A", L"1bad", L"v", L"", L""));
  EXPECT_EQ(-2, xml.SetNodeValue(L"A", L"ok", L"v", L"bad name", L"v"));
  EXPECT_EQ(-1, xml.GetNode(L"A/1bad", node));
}

TEST(XMLFile, ParseKeys) {
  CXMLFile xml;
  struct Case {
    const wchar_t* path;
    std::vector<std::wstring> names;
  } cases[] = {{L"a/b/c", {L"a", L"b", L"c"}}, {L"a b/c", {L"a_b", L"c"}}, {L"a/", {L"a"}},
               {L"a//b", {L"a", L"", L"b"}}, {L"", {L""}}};
  for (const Case& c : cases) {
    int count = 0;
    std::wstring* names = xml.ParseKeys(c.path, count);
    EXPECT_EQ(c.names, std::vector<std::wstring>(names, names + count)) << ZkToUtf8(c.path);
    delete[] names;
  }
}

TEST(XMLFile, DeleteAndKeys) {
  CXMLFile xml;
  ASSERT_EQ(2, xml.load(L"", L"r"));
  xml.SetData(L"S", L"A", 1);
  xml.SetData(L"S", L"B", 2);
  xml.SetData(L"T", L"A", 3);
  EXPECT_EQ(-1, xml.DeleteSetting(L"S", L"A"));
  EXPECT_EQ(7, xml.GetData(L"S", L"A", 7));
  EXPECT_EQ(2, xml.GetData(L"S", L"B", 7));
  EXPECT_EQ(-1, xml.DeleteSetting(L"S", L""));
  EXPECT_EQ(7, xml.GetData(L"S", L"B", 7));
  EXPECT_EQ(3, xml.GetData(L"T", L"A", 7));
  std::vector<std::wstring> keys;
  EXPECT_EQ(0, xml.GetKeys(L"missing", keys));
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(0, xml.GetKeys(L"T/A", keys));
  EXPECT_EQ(std::vector<std::wstring>{L"#text"}, keys);
  CXMLFile none;
  EXPECT_EQ(-1, none.GetKeys(L"T", keys));
  EXPECT_EQ(-2, none.SetString(L"T", L"A", L"x"));
  EXPECT_FALSE(none.save(L"/tmp/never-written.xml"));
}

TEST(XMLFile, LoadedLayoutAndRepeatedNames) {
  TempDir dir;
  WriteBytes(dir.native() + "/l.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Other>\n  <S>\n    <A>1</A>\n    <B>2</B>\n    <A>3</A>\n"
             "  </S>\n</Other>\n");
  CXMLFile xml;
  ASSERT_EQ(2, xml.load(dir.win() + L"l.xml", L"r"));
  std::vector<std::wstring> keys;
  xml.GetKeys(L"S", keys);
  EXPECT_EQ((std::vector<std::wstring>{L"A", L"B", L"A"}), keys);
  EXPECT_EQ(1, xml.GetData(L"S", L"A", 0));  // the first of equal names
  // An empty section finds the key at any depth.
  EXPECT_EQ(2, xml.GetData(L"", L"B", 0));
  EXPECT_EQ(7, xml.GetData(L"", L"S/B/../A", 7)) << "the path is not an expression";
  EXPECT_EQ(2, xml.GetData(L"", L"S/B", 0));
  EXPECT_EQ(-1, xml.GetData(L"", L"C", -1));
  xml.SetData(L"S", L"A", 9);
  xml.SetData(L"N", L"k", L"v");
  ASSERT_TRUE(xml.save(L""));
  EXPECT_EQ("<Other><S><A>9</A><B>2</B><A>3</A></S><N><k>v</k></N></Other>",
            Body(ReadBytes(dir.native() + "/l.xml")));
  // A second load of a held document changes nothing.
  EXPECT_EQ(0, xml.load(dir.win() + L"other.xml", L"x"));
  EXPECT_EQ(dir.win() + L"l.xml", xml.GetSaveFilePath());
}

TEST(XMLFile, HostileFilesFailCleanly) {
  TempDir dir;
  std::string deep;
  for (int i = 0; i < 100000; i++) deep += "<a>";
  const std::string files[] = {"<r><a>1</a", "", "\xff\xfe\x00", deep,
                               "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r><a>&e;</a></r>"};
  int n = 0;
  for (const std::string& bytes : files) {
    std::string name = "h" + std::to_string(n++) + ".xml";
    WriteBytes(dir.native() + "/" + name, bytes);
    CXMLFile xml;
    int loaded = xml.load(dir.win() + CString(name.c_str()), L"r");
    EXPECT_GE(loaded, 1);
    EXPECT_EQ(5, xml.GetData(L"x", L"y", 5));
    if (loaded == 1) {
      EXPECT_EQ(-2, xml.SetString(L"a", L"b", L"c"));
      IXMLDOMElementPtr root;
      EXPECT_EQ(-1, xml.GetRootElem(root));
    }
    // Entities from outside are never read in.
    CString text = xml.GetData(L"r", L"a", CString());
    EXPECT_EQ(-1, text.Find(L"root:"));
  }
  // The failed file is not touched, not even by a save.
  CXMLFile failed;
  ASSERT_EQ(1, failed.load(dir.win() + L"h0.xml", L"r"));
  EXPECT_FALSE(failed.save(L""));
  EXPECT_EQ("<r><a>1</a", ReadBytes(dir.native() + "/h0.xml"));
}

TEST(XMLFile, CopiesShareOneDocument) {
  CXMLFile* a = new CXMLFile;
  ASSERT_EQ(2, a->load(L"", L"r"));
  CXMLFile b(*a);
  CXMLFile c;
  c = b;
  b.SetData(L"S", L"k", L"from b");
  EXPECT_EQ(CString(L"from b"), a->GetData(L"S", L"k", CString()));
  IXMLDOMNodePtr node;
  ASSERT_EQ(0, c.GetNode(L"S/k", node));
  delete a;
  c.SetData(L"S", L"k2", 2);
  EXPECT_EQ(2, b.GetData(L"S", L"k2", 0));
  // A node handle outlives the removal of its element.
  b.DeleteSetting(L"S", L"");
  EXPECT_EQ(CString(L"from b"), CXMLFile::GetNodeValue(node));
  b.DiscardChanges();
  EXPECT_EQ(2, c.GetData(L"S", L"k2", 2));
  EXPECT_EQ(0, b.GetData(L"S", L"k2", 0));
}

TEST(XMLFile, ClearDeletesTheFileAndStartsAfresh) {
  TempDir dir;
  CString path = dir.win() + L"c.xml";
  CXMLFile xml;
  xml.load(path, L"Mine");
  xml.SetData(L"S", L"k", 1);
  ASSERT_TRUE(xml.save(L""));
  xml.clear();
  EXPECT_FALSE(std::filesystem::exists(dir.native() + "/c.xml"));
  EXPECT_EQ(0, xml.GetData(L"S", L"k", 0));
  ASSERT_TRUE(xml.save(L""));
  EXPECT_EQ("<xmlRoot/>", Body(ReadBytes(dir.native() + "/c.xml")));
}

TEST(XMLFile, FailedSaveKeepsDocumentAndPath) {
  TempDir dir;
  CXMLFile xml;
  xml.load(dir.win() + L"k.xml", L"r");
  xml.SetData(L"S", L"k", 1);
  EXPECT_FALSE(xml.save(dir.win() + L"no/such/folder/k.xml"));
  EXPECT_EQ(dir.win() + L"k.xml", xml.GetSaveFilePath());
  EXPECT_EQ(1, xml.GetData(L"S", L"k", 0));
  EXPECT_TRUE(xml.save(dir.win() + L"k2.xml"));
  EXPECT_EQ(dir.win() + L"k2.xml", xml.GetSaveFilePath());
}

TEST(XMLFile, NamedEncodingIsKept) {
  TempDir dir;
  WriteBytes(dir.native() + "/g.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?><r><S><k>\xd6\xd0</k></S></r>");
  CXMLFile xml;
  ASSERT_EQ(2, xml.load(dir.win() + L"g.xml", L"r"));
  EXPECT_EQ(CString(L"\u4e2d"), xml.GetData(L"S", L"k", CString()));
  xml.SetData(L"S", L"n", L"\u6587");
  ASSERT_TRUE(xml.save(L""));
  const std::string bytes = ReadBytes(dir.native() + "/g.xml");
  EXPECT_NE(std::string::npos, bytes.find("encoding=\"GBK\""));
  EXPECT_EQ("<r><S><k>\xd6\xd0</k><n>\xce\xc4</n></S></r>", Body(bytes));
}
