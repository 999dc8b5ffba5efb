// The workbook model: its own rules, .xlsx round trips, a hand-made file,
// files checked by openpyxl and LibreOffice, and hostile files.
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include "office_support.h"
#include "xlbook.h"

using namespace zkxl;
using officetest::TempDir;

namespace {

// A 1x1 PNG.
const unsigned char kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                              0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                              0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
                              0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99,
                              0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

std::string Zip(const std::vector<std::pair<std::string, std::string>>& members) {
  TempDir dir;
  std::string path = dir.File("z.zip");
  zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  for (const auto& m : members) {
    zipOpenNewFileInZip(zf, m.first.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
    zipWriteInFileInZip(zf, m.second.data(), unsigned(m.second.size()));
    zipCloseFileInZip(zf);
  }
  zipClose(zf, nullptr);
  return officetest::ReadAll(path);
}

// The members of a minimal workbook whose one sheet and shared strings are given.
std::vector<std::pair<std::string, std::string>> Members(const std::string& sheet, const std::string& sst) {
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  return {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"a\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/>"
                      "</Relationships>"},
      {"xl/workbook.xml",
       "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + rel.substr(0, rel.size() - 1) +
           "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"b\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"b\" Type=\"" + rel + "worksheet\" Target=\"s.xml\"/>"
       "<Relationship Id=\"c\" Type=\"" + rel + "sharedStrings\" Target=\"sst.xml\"/></Relationships>"},
      {"xl/s.xml", sheet},
      {"xl/sst.xml", sst},
  };
}

const char* kSheetNs = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";

XlWorkbook Sample() {
  XlWorkbook wb;
  XlSheet& s = wb.AddSheet(L"数据");
  s.At(1, 1).type = XlType::Number;
  s.At(1, 1).number = 3.25;
  s.At(1, 2).type = XlType::Text;
  s.At(1, 2).text = L"钢板\n第二行 _x0041_ <&>";
  XlCell& rich = s.At(2, 1);
  rich.type = XlType::Text;
  rich.text = L"m2";
  rich.runs = {XlRun{L"m", 0, false, false, L""}, XlRun{L"2", 9, true, false, L""}};
  s.At(2, 2).type = XlType::Bool;
  s.At(2, 2).number = 1;
  s.At(3, 1).type = XlType::Number;
  s.At(3, 1).number = 6.5;
  s.At(3, 1).formula = L"A1*2";
  s.At(3, 2).type = XlType::Error;
  s.At(3, 2).text = L"#DIV/0!";
  XlStyle st;
  st.fontSize = 14;
  st.hAlign = kAlignCenter;
  st.vAlign = kAlignTop;
  st.numFmt = L"0.00%";
  st.superscript = true;
  s.At(4, 3).type = XlType::Number;
  s.At(4, 3).number = 0.125;
  s.At(4, 3).style = wb.StyleIndex(st);
  s.Merge(XlRect{5, 1, 6, 3});
  s.rowHeights[2] = 30;
  s.colWidths[2] = 20.5;
  s.colWidths[3] = 12;
  s.activeRow = 3;
  s.activeCol = 2;
  s.selection = XlRect{3, 2, 4, 3};
  XlPicture p;
  p.data.assign(reinterpret_cast<const char*>(kPng), sizeof kPng);
  p.contentType = "image/png";
  p.extension = "png";
  p.row = 2;
  p.col = 3;
  p.width = 72;
  p.height = 36;
  s.pictures.push_back(p);
  XlSheet& t = wb.AddSheet();
  t.At(1, 1).type = XlType::Text;
  t.At(1, 1).text = L"second";
  wb.activeTab = 1;
  wb.names.push_back(XlDefinedName{L"Area", L"'数据'!$A$1:$B$2", -1});
  return wb;
}

}  // namespace

TEST(XlBook, SampleSurvivesARoundTrip) {
  XlWorkbook wb = Sample();
  XlWorkbook back;
  back.LoadFromBytes(wb.SaveToBytes());
  ASSERT_EQ(back.sheets.size(), 2u);
  const XlSheet& s = *back.sheets[0];
  EXPECT_EQ(s.name, L"数据");
  EXPECT_EQ(s.Find(1, 1)->number, 3.25);
  EXPECT_EQ(s.Find(1, 2)->text, L"钢板\n第二行 _x0041_ <&>");
  ASSERT_EQ(s.Find(2, 1)->runs.size(), 2u);
  EXPECT_TRUE(s.Find(2, 1)->runs[1].superscript);
  EXPECT_EQ(s.Find(2, 1)->runs[1].fontSize, 9);
  EXPECT_EQ(s.Find(2, 1)->text, L"m2");
  EXPECT_EQ(s.Find(2, 2)->type, XlType::Bool);
  EXPECT_EQ(s.Find(3, 1)->formula, L"A1*2");
  EXPECT_EQ(s.Find(3, 1)->number, 6.5);
  EXPECT_EQ(s.Find(3, 2)->type, XlType::Error);
  EXPECT_EQ(s.Find(3, 2)->text, L"#DIV/0!");
  const XlStyle& st = back.styles[size_t(s.Find(4, 3)->style)];
  EXPECT_EQ(st.fontSize, 14);
  EXPECT_EQ(st.hAlign, kAlignCenter);
  EXPECT_EQ(st.vAlign, kAlignTop);
  EXPECT_EQ(st.numFmt, L"0.00%");
  EXPECT_TRUE(st.superscript);
  ASSERT_EQ(s.merges.size(), 1u);
  EXPECT_EQ(s.merges[0], (XlRect{5, 1, 6, 3}));
  EXPECT_EQ(s.RowHeight(2), 30);
  EXPECT_EQ(s.RowHeight(3), 15);
  EXPECT_EQ(s.ColWidth(3), 12);
  EXPECT_EQ(s.activeRow, 3);
  EXPECT_EQ(s.activeCol, 2);
  EXPECT_EQ(s.selection, (XlRect{3, 2, 4, 3}));
  ASSERT_EQ(s.pictures.size(), 1u);
  EXPECT_EQ(s.pictures[0].data.size(), sizeof kPng);
  EXPECT_EQ(s.pictures[0].row, 2);
  EXPECT_EQ(s.pictures[0].col, 3);
  EXPECT_DOUBLE_EQ(s.pictures[0].width, 72);
  EXPECT_EQ(back.activeTab, 1);
  ASSERT_EQ(back.names.size(), 1u);
  EXPECT_EQ(back.names[0].ref, L"'数据'!$A$1:$B$2");
  // A second round trip changes nothing.
  EXPECT_EQ(back.SaveToBytes(), wb.SaveToBytes());
}

TEST(XlBook, HandMadeFileOpensWithItsCells) {
  XlWorkbook wb;
  wb.Load(std::string(ZK_OFFICE_TEST_DATA) + "/minimal.xlsx");
  ASSERT_EQ(wb.sheets.size(), 1u);
  const XlSheet& s = *wb.sheets[0];
  EXPECT_EQ(s.name, L"Data");
  EXPECT_EQ(s.Find(1, 1)->number, 42);
  EXPECT_EQ(s.Find(1, 2)->text, L"你好");
  EXPECT_EQ(s.Find(1, 3)->type, XlType::Bool);
  EXPECT_EQ(s.Find(2, 1)->formula, L"A1*2");
  EXPECT_EQ(s.Find(2, 1)->number, 84);
  ASSERT_EQ(s.Find(2, 2)->runs.size(), 2u);
  EXPECT_TRUE(s.Find(2, 2)->runs[1].superscript);
  EXPECT_EQ(s.Find(2, 3)->text, L"line1\nline2");
  EXPECT_EQ(s.RowHeight(2), 30);
  EXPECT_EQ(s.MergeAreaOf(3, 2), (XlRect{3, 1, 3, 2}));
  EXPECT_EQ(s.UsedRange(), (XlRect{1, 1, 3, 3}));
}

TEST(XlBook, OpenpyxlAndLibreOfficeReadWhatWeWrite) {
  TempDir dir;
  std::string file = dir.File("out.xlsx");
  XlWorkbook wb = Sample();
  wb.activeTab = 0;
  wb.Save(file);
  std::string out = officetest::Python(dir, R"(
import openpyxl, zipfile
wb = openpyxl.load_workbook(')" + file + R"(')
ws = wb.worksheets[0]
print(ws.title, ws['A1'].value, repr(ws['B1'].value), ws['A2'].value, ws['B2'].value, ws['A3'].value)
print(sorted(str(r) for r in ws.merged_cells.ranges))
print(ws.row_dimensions[2].height, ws.column_dimensions['B'].width, ws.column_dimensions['C'].width)
print(ws['C4'].number_format, ws['C4'].font.sz, ws['C4'].alignment.horizontal, ws['C4'].alignment.vertical)
z = zipfile.ZipFile(')" + file + R"(')
print(ws.sheet_view.selection[0].activeCell, ws.sheet_view.selection[0].sqref)
print(z.read('xl/drawings/_rels/drawing1.xml.rels').decode().count('media/image1.png'))
sst = z.read('xl/sharedStrings.xml').decode()
print('superscript' in sst, any(n.startswith('xl/drawings/drawing') for n in z.namelist()))
)");
  EXPECT_EQ(out,
            "数据 3.25 '钢板\\n第二行 _x0041_ <&>' m2 True =A1*2\n"
            "['A5:C6']\n"
            "30.0 20.5 12.0\n"
            "0.00% 14.0 center top\n"
            "B3 B3:C4\n"
            "1\n"
            "True True\n")
      << out;
  std::string csv = officetest::LibreOfficeCsv(dir, file);
  if (csv.empty()) GTEST_SKIP() << "LibreOffice is not installed";
  EXPECT_NE(csv.find("3.25,\"钢板\n第二行 _x0041_ <&>\""), std::string::npos) << csv;
  EXPECT_NE(csv.find("\"m2\",TRUE"), std::string::npos) << csv;
  EXPECT_NE(csv.find("6.5,\"#DIV/0!\""), std::string::npos) << csv;
}

TEST(XlBook, OtherProgramsPartsAndElementsAreKept) {
  TempDir dir;
  std::string src = dir.File("py.xlsx"), dst = dir.File("again.xlsx");
  officetest::Python(dir, R"(
import openpyxl, zipfile
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Main'
ws['B3'] = 1; ws['D7'] = 'x'
ws.merge_cells('A10:C11')
ws.page_setup.orientation = 'landscape'
wb.save(')" + src + R"(')
z = zipfile.ZipFile(')" + src + R"(', 'a')
z.writestr('customXml/item1.xml', '<zk>kept</zk>')
z.close()
)");
  XlWorkbook wb;
  wb.Load(src);
  EXPECT_EQ(wb.sheets[0]->UsedRange(), (XlRect{3, 1, 11, 4}));
  wb.Save(dst);
  std::string out = officetest::Python(dir, R"(
import openpyxl, zipfile
z = zipfile.ZipFile(')" + dst + R"(')
print(z.read('customXml/item1.xml').decode())
print('docProps/core.xml' in z.namelist(), 'landscape' in z.read('xl/worksheets/sheet1.xml').decode())
ws = openpyxl.load_workbook(')" + dst + R"(').active
print(ws.page_setup.orientation, ws['B3'].value, ws['D7'].value)
)");
  EXPECT_EQ(out, "<zk>kept</zk>\nTrue True\nlandscape 1 x\n") << out;
}

TEST(XlBook, HostileFilesFailCleanly) {
  const std::string okSheet = std::string(kSheetNs) + "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>";
  const std::string okSst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>a</t></si></sst>";
  std::string good = Zip(Members(okSheet, okSst));
  {
    XlWorkbook wb;
    ASSERT_NO_THROW(wb.LoadFromBytes(good));
    EXPECT_EQ(wb.sheets[0]->Find(1, 1)->text, L"a");
  }
  std::string deep;
  for (int i = 0; i < 5000; i++) deep += "<x>";
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a zip", "PK\x03\x04 this is not really a zip file"},
      {"truncated", good.substr(0, good.size() / 2)},
      {"truncated directory", good.substr(0, good.size() - 10)},
      {"external entity",
       Zip(Members(okSheet, "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>&e;</t></si></sst>"))},
      {"huge shared string count, index beyond the strings",
       Zip(Members(std::string(kSheetNs) + "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>4000000000</v></c></row></sheetData></worksheet>",
                   "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"4000000000\" "
                   "uniqueCount=\"4000000000\"><si><t>a</t></si></sst>"))},
      {"bad cell reference",
       Zip(Members(std::string(kSheetNs) + "<sheetData><row r=\"1\"><c r=\"ZZZZ99999999\"><v>1</v></c></row></sheetData></worksheet>", okSst))},
      {"row out of range",
       Zip(Members(std::string(kSheetNs) + "<sheetData><row r=\"2000000\"><c><v>1</v></c></row></sheetData></worksheet>", okSst))},
      {"deep nesting", Zip(Members(std::string(kSheetNs) + deep, okSst))},
      {"missing sheet part", Zip({Members(okSheet, okSst)[0], Members(okSheet, okSst)[1], Members(okSheet, okSst)[2],
                                  Members(okSheet, okSst)[3]})},
  };
  for (const auto& c : cases) {
    XlWorkbook wb;
    wb.AddSheet(L"Before");
    EXPECT_THROW(wb.LoadFromBytes(c.bytes), XlError) << c.what;
    // a failed load leaves the workbook as it was
    ASSERT_EQ(wb.sheets.size(), 1u) << c.what;
    EXPECT_EQ(wb.sheets[0]->name, L"Before") << c.what;
  }
}

TEST(XlBook, DisplayedTextOfNumbers) {
  struct Case {
    double value;
    const wchar_t* format;
    const wchar_t* text;
  } cases[] = {
      {1234.5, L"General", L"1234.5"},
      {1.0 / 3, L"General", L"0.3333333333"},
      {-2, L"General", L"-2"},
      {123456789012.0, L"General", L"1.23457E+11"},
      {3.14159, L"0", L"3"},
      {3.14159, L"0.00", L"3.14"},
      {-0.001, L"0.00", L"0.00"},
      {1234567.891, L"#,##0.00", L"1,234,567.89"},
      {-1234.5, L"#,##0", L"-1,235"},
      {0.256, L"0%", L"26%"},
      {0.256, L"0.0%", L"25.6%"},
      {-5, L"#,##0;(#,##0)", L"(5)"},
      {44927, L"yyyy-mm-dd", L"2023-01-01"},
      {44927.75, L"yyyy/m/d h:mm", L"2023/1/1 18:00"},
      {0.5104166666666666, L"hh:mm:ss", L"12:15:00"},
      {60, L"yyyy-mm-dd", L"1900-02-29"},
      {61, L"m/d/yyyy", L"3/1/1900"},
      {45000.25, L"h:mm AM/PM", L"6:00 AM"},
      {12, L"@", L"12"},
      {7, L"0\"台\"", L"7台"},
  };
  for (const auto& c : cases) EXPECT_EQ(ZkXlFormatNumber(c.value, c.format), c.text) << c.format << " " << c.value;
}

TEST(XlBook, ReferencesAndWidths) {
  int r, c;
  EXPECT_TRUE(ZkXlParseCell(L"$AB$12", &r, &c));
  EXPECT_EQ(r, 12);
  EXPECT_EQ(c, 28);
  EXPECT_EQ(ZkXlCellName(7, 16384), L"XFD7");
  for (const wchar_t* bad : {L"", L"A0", L"XFE1", L"A1048577", L"1A", L"A1B"}) EXPECT_FALSE(ZkXlParseCell(bad, &r, &c)) << bad;
  XlRect rect;
  EXPECT_TRUE(ZkXlParseRange(L"Sheet1!$D$7:B3", &rect));
  EXPECT_EQ(rect, (XlRect{3, 2, 7, 4}));
  for (double w : {1.0, 8.43, 10.0, 20.5, 255.0}) EXPECT_NEAR(ZkXlPointsToChars(ZkXlCharsToPoints(w)), w, 1e-12);
  EXPECT_NEAR(ZkXlPointsToChars(30 * 2 / 1.0), 9.801, 1e-9);
}

TEST(XlBook, MergesFoldTogetherAndClearCoveredValues) {
  XlWorkbook wb;
  XlSheet& s = wb.AddSheet();
  s.At(1, 1).type = XlType::Number;
  s.At(1, 2).type = XlType::Text;
  s.At(1, 2).text = L"gone";
  s.Merge(XlRect{1, 1, 1, 2});
  EXPECT_EQ(s.Find(1, 2)->type, XlType::Empty);
  s.Merge(XlRect{1, 2, 3, 3});
  ASSERT_EQ(s.merges.size(), 1u);
  EXPECT_EQ(s.merges[0], (XlRect{1, 1, 3, 3}));
  EXPECT_EQ(s.MergeAreaOf(2, 2), (XlRect{1, 1, 3, 3}));
  s.Unmerge(XlRect{2, 2, 2, 2});
  EXPECT_TRUE(s.merges.empty());
}
