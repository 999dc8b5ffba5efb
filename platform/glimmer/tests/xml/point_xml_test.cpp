// Point lists in the base library's XML settings files: the library itself
// does not link the base library; only this test does, to use a real file.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../test_util.h"
#include "XMLFile.h"


TEST(PointXml, PointListRoundTripsThroughARealFile) {
  TempFolder dir;
  ASSERT_FALSE(dir.path.empty());
  const CString file = CString((dir.path + "/TrimDwg.xml").c_str());
  JPoint3dArray pts;
  pts.Add(JPoint3d(0, 0, 0));
  pts.Add(JPoint3d(0.1, -2.5, 3));
  pts.Add(JPoint3d(1e15, -0.333333, 12.5));
  {
    CXMLFile xml;
    ASSERT_EQ(2, xml.load(file, L"xmlRoot"));
    ASSERT_EQ(1, pts.SaveAllDataToXML(L"Zarnek", L"AWallPointArray", xml));  // a copy shares the document
    ASSERT_TRUE(xml.save(file));
  }
  // the file holds one point text per item under the list keys
  std::ifstream in(dir.path + "/TrimDwg.xml");
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(std::string::npos, ss.str().find("<AWallPointArraynCount>3</AWallPointArraynCount>")) << ss.str();
  EXPECT_NE(std::string::npos, ss.str().find("<AWallPointArrayItem1>0.1,-2.5,3</AWallPointArrayItem1>")) << ss.str();

  CXMLFile back;
  ASSERT_EQ(2, back.load(file, L"xmlRoot"));
  JPoint3dArray read;
  read.Add(JPoint3d(9, 9, 9));
  ASSERT_EQ(1, read.LoadAllDataToXML(L"Zarnek", L"AWallPointArray", back));
  EXPECT_TRUE(read == pts) << read.GetSize() << " " << (read.GetSize() ? (LPCWSTR)read.GetDataToString() : L"");

  // a missing list loads empty; a malformed item leaves the list alone
  JPoint3dArray none;
  none.Add(JPoint3d(1, 1));
  EXPECT_EQ(1, none.LoadAllDataToXML(L"Zarnek", L"ANoPointArray", back));
  EXPECT_EQ(0, none.GetSize());
  ASSERT_EQ(1, back.SetData(L"Zarnek", L"AWallPointArrayItem2", L"1,2,x"));
  ASSERT_EQ(CString(L"1,2,x"), back.GetData(L"Zarnek", L"AWallPointArrayItem2", CString()));
  JPoint3dArray kept = pts;
  EXPECT_EQ(0, kept.LoadAllDataToXML(L"Zarnek", L"AWallPointArray", back));
  EXPECT_TRUE(kept == pts);
}
