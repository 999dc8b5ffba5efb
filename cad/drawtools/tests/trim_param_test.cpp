// Split types in "TrimDwg.xml": the values and the outline under the type's
// name, the list of names, the stored layout, and names that are no element
// names.
#include "vl_support.h"

namespace {

// Writes split types and their name list to the XML file and reads them back, both through the
// functions under test and as raw text. SaveTrimList and SaveToXml write separate parts of one
// file, and neither may drop the other's part. A type's values are found by keys built from its
// name, so the tests also cover how TrimKeyPrefix turns a name into a key. The results tell
// whether the file could be used, not whether a type exists in it.
class TrimTypes : public vl::Module {};

TEST_F(TrimTypes, ATypeRoundTripsAndMissingValuesLeaveTheFields) {
  CTrimDwgParam saved = vl::Type(L"A1", {{0, 0}, {420.125, 0}, {420.125, 297.5}, {0, 297.5}}, 2, 30, 10, 5);
  ASSERT_TRUE(saved.SaveToXml());
  CTrimDwgParam read;
  // Set beforehand to show that loading goes by the argument and leaves the object's own name
  // alone.
  read.m_sName = L"other";
  ASSERT_TRUE(read.LoadFromXml(L"A1"));
  EXPECT_EQ(std::wstring(L"other"), std::wstring(read.m_sName));
  EXPECT_DOUBLE_EQ(2, read.m_dScale);
  EXPECT_DOUBLE_EQ(30, read.m_dAngle);
  EXPECT_DOUBLE_EQ(10, read.m_dHor);
  EXPECT_DOUBLE_EQ(5, read.m_dVer);
  ASSERT_EQ(4, read.m_arrPoint.GetSize());
  EXPECT_NEAR(420.125, read.m_arrPoint[2].x, 1e-6);
  EXPECT_NEAR(297.5, read.m_arrPoint[2].y, 1e-6);

  // a name nothing is stored under changes nothing
  CTrimDwgParam kept = vl::Type(L"k", {{1, 2}}, 3, 4, 5, 6);
  // True although nothing is stored under this name, so the result cannot be used to test whether
  // a type exists. A caller must fill in the fields first if it needs defaults.
  ASSERT_TRUE(kept.LoadFromXml(L"none"));
  EXPECT_DOUBLE_EQ(3, kept.m_dScale);
  EXPECT_DOUBLE_EQ(6, kept.m_dVer);
  EXPECT_EQ(1, kept.m_arrPoint.GetSize());
}

TEST_F(TrimTypes, TheFileHasTheLayoutOfAHandWrittenOne) {
  CStringArray names;
  names.Add(L"A1");
  names.Add(L"图框");
  ASSERT_TRUE(SaveTrimList(names));
  // Saved after the list and into the same file, so finding the list items below proves that this
  // call kept them.
  ASSERT_TRUE(vl::Type(L"A1", {{0, 0}, {10, 0}, {10, 5}}, 1.5, 0, 2, 1).SaveToXml());
  // the element layout, as a user's own file would have it
  const std::string file = vl::Path(VlTrimDwgFile());
  const std::string text = readText(file);
  // A key is "A", the type's name and the field, so A1 gives AA1m_dScale. Numbers carry six
  // decimals, lists a count, and their items are numbered from 0.
  const std::string expected[] = {
      "<xmlRoot>", "<TrimList>", "<TrimListnCount>2</TrimListnCount>", "<TrimListItem0>A1</TrimListItem0>",
      "<TrimListItem1>图框</TrimListItem1>", "<Zarnek>", "<AA1m_dAngle>0.000000</AA1m_dAngle>",
      "<AA1m_dScale>1.500000</AA1m_dScale>", "<AA1m_dVer>1.000000</AA1m_dVer>", "<AA1m_dHor>2.000000</AA1m_dHor>",
      "<AA1PointArraynCount>3</AA1PointArraynCount>"};
  // Only the presence of each piece is checked, not their order or the white space between them.
  for (const auto& e : expected) EXPECT_NE(std::string::npos, text.find(e)) << e << "\n" << text;

  // and a hand-written file reads
  writeText(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xmlRoot><TrimList><TrimListnCount>1</TrimListnCount>"
                  "<TrimListItem0>B2</TrimListItem0></TrimList><Zarnek><AB2m_dAngle>15.000000</AB2m_dAngle>"
                  "<AB2m_dScale>2.000000</AB2m_dScale><AB2m_dVer>3.000000</AB2m_dVer><AB2m_dHor>4.000000</AB2m_dHor>"
                  "<AB2PointArraynCount>2</AB2PointArraynCount><AB2PointArrayItem0>0,0,0</AB2PointArrayItem0>"
                  "<AB2PointArrayItem1>7.5,8,0</AB2PointArrayItem1></Zarnek></xmlRoot>\n");
  CStringArray read;
  ASSERT_TRUE(LoadTrimList(read));
  // The file was replaced without the module's functions, so a single name shows that it is read
  // anew and not taken from memory.
  ASSERT_EQ(1, read.GetSize());
  EXPECT_EQ(std::wstring(L"B2"), std::wstring(read[0]));
  CTrimDwgParam b2;
  ASSERT_TRUE(b2.LoadFromXml(L"B2"));
  EXPECT_DOUBLE_EQ(15, b2.m_dAngle);
  EXPECT_DOUBLE_EQ(2, b2.m_dScale);
  EXPECT_DOUBLE_EQ(3, b2.m_dVer);
  EXPECT_DOUBLE_EQ(4, b2.m_dHor);
  ASSERT_EQ(2, b2.m_arrPoint.GetSize());
  EXPECT_DOUBLE_EQ(7.5, b2.m_arrPoint[1].x);
}

TEST_F(TrimTypes, NamesThatAreNoElementNamesSurviveARoundTrip) {
  const wchar_t* names[] = {L"A 1<b>", L"a/b", L"x&y\"z'", L"图 框", L"a:b"};
  // Each name gets its own scale, 2 to 6, and all are saved before any is loaded. Two names that
  // shared a key would overwrite each other and show up as a wrong scale.
  double scale = 1;
  for (const wchar_t* name : names) {
    scale += 1;
    ASSERT_TRUE(vl::Type(name, {{0, 0}, {scale, 0}, {scale, 1}}, scale).SaveToXml()) << vl::Narrow(name);
  }
  scale = 1;
  for (const wchar_t* name : names) {
    scale += 1;
    CTrimDwgParam t;
    ASSERT_TRUE(t.LoadFromXml(name));
    EXPECT_DOUBLE_EQ(scale, t.m_dScale) << vl::Narrow(name);
    ASSERT_EQ(3, t.m_arrPoint.GetSize()) << vl::Narrow(name);
    EXPECT_DOUBLE_EQ(scale, t.m_arrPoint[1].x);
  }
  // valid names keep their keys, so files already written read
  EXPECT_EQ(std::wstring(L"A图框-1.x_y"), std::wstring(TrimKeyPrefix(L"图框-1.x_y")));
  // A character not allowed in an element name becomes its code in four hex digits between _x and
  // _: the blank is 0020 and "<" is 003C. The leading "A" also gives a name starting with a digit
  // a valid first character.
  EXPECT_EQ(std::wstring(L"Aa_x0020_b_x003C_"), std::wstring(TrimKeyPrefix(L"a b<")));
}

TEST_F(TrimTypes, AFileThatDoesNotParseIsReportedAndLeftAlone) {
  const std::string file = vl::Path(VlTrimDwgFile());
  writeText(file, "<xmlRoot><TrimList>");
  CStringArray names;
  names.Add(L"stale");
  EXPECT_FALSE(LoadTrimList(names));
  // The array is emptied even though loading failed, so a caller never keeps old names beside a
  // false result.
  EXPECT_EQ(0, names.GetSize());
  CTrimDwgParam t = vl::Rect(1, 1);
  // Saving has to read the file first and gives up when that fails; writing anyway would replace
  // what the user had in it.
  EXPECT_FALSE(t.SaveToXml());
  EXPECT_FALSE(t.LoadFromXml(L"R"));
  EXPECT_EQ("<xmlRoot><TrimList>", readText(file));
}

}  // namespace
