// The workbook model: its own rules, .xlsx round trips, a hand-made file,
// files checked by openpyxl and LibreOffice, and hostile files.
#include <gtest/gtest.h>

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

// Packs name and content pairs into the bytes of a zip archive, so cases can be written as plain
// strings.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& members) { return officetest::ZipOf(members); }

// The members of a minimal workbook whose one sheet and shared strings are given.
std::vector<std::pair<std::string, std::string>> Members(const std::string& sheet, const std::string& sst) {
  // The trailing slash lets relationship types be made by appending a word. Without it, the same
  // string is the namespace bound to the prefix r.
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // Tests address these members by position: 0 is the content types part, and 0 to 3 are all that
  // come before the sheet. The sheet lies at xl/s.xml, outside the usual folder, so a reader has
  // to follow the relationships to find it.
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

// Just the opening tag, so each user adds the content and the closing tag. A test below inserts a
// declaration at offset 10, right after "<worksheet", so the tag must keep starting this way.
const char* kSheetNs = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";

// Holds each kind of cell along with a style, a merge, sizes, a selection, a picture, a second
// sheet and a name. Nearly all values differ from the defaults, so one that gets lost on the way
// shows up in the comparison.
XlWorkbook Sample() {
  XlWorkbook wb;
  XlSheet& s = wb.AddSheet(L"数据");
  s.At(1, 1).type = XlType::Number;
  s.At(1, 1).number = 3.25;
  s.At(1, 2).type = XlType::Text;
  // The text is chosen to trip a writer. It has a line break, markup characters, and the literal
  // characters _x0041_, which look like the file format's escape for "A" and must not turn into
  // one.
  s.At(1, 2).text = L"钢板\n第二行 _x0041_ <&>";
  XlCell& rich = s.At(2, 1);
  rich.type = XlType::Text;
  rich.text = L"m2";
  // The texts of the runs together make up the cell's text. The second run is 9 points and
  // superscript.
  rich.runs = {XlRun{L"m", 0, false, false, L""}, XlRun{L"2", 9, true, false, L""}};
  s.At(2, 2).type = XlType::Bool;
  s.At(2, 2).number = 1;
  s.At(3, 1).type = XlType::Number;
  s.At(3, 1).number = 6.5;
  // The formula is kept without its equals sign, and the number beside it is the stored result:
  // 3.25 * 2 = 6.5.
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
  // A cell stores an index into the workbook's style table, and StyleIndex gives the index for
  // this style.
  s.At(4, 3).style = wb.StyleIndex(st);
  // The order is first row, first column, last row, last column, so this is A5:C6.
  s.Merge(XlRect{5, 1, 6, 3});
  // Keys count from 1: row 2, then columns B and C.
  s.rowHeights[2] = 30;
  s.colWidths[2] = 20.5;
  s.colWidths[3] = 12;
  s.activeRow = 3;
  s.activeCol = 2;
  // The active cell B3 lies inside the selection B3:C4.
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
  // Tabs count from 0, so the second sheet is the active one.
  wb.activeTab = 1;
  // -1 makes the name valid in the whole workbook. A name of one sheet holds that sheet's index
  // instead.
  wb.names.push_back(XlDefinedName{L"Area", L"'数据'!$A$1:$B$2", -1});
  return wb;
}

}  // namespace

TEST(XlBook, SampleSurvivesARoundTrip) {
  XlWorkbook wb = Sample();
  XlWorkbook back;
  // Goes through memory alone, so a failure here has nothing to do with files.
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
  // The style is looked up in the loaded workbook's own table, since an index means something only
  // together with its table.
  const XlStyle& st = back.styles[size_t(s.Find(4, 3)->style)];
  EXPECT_EQ(st.fontSize, 14);
  EXPECT_EQ(st.hAlign, kAlignCenter);
  EXPECT_EQ(st.vAlign, kAlignTop);
  EXPECT_EQ(st.numFmt, L"0.00%");
  EXPECT_TRUE(st.superscript);
  ASSERT_EQ(s.merges.size(), 1u);
  EXPECT_EQ(s.merges[0], (XlRect{5, 1, 6, 3}));
  EXPECT_EQ(s.RowHeight(2), 30);
  // Row 3 has no height of its own and answers the default of 15 points.
  EXPECT_EQ(s.RowHeight(3), 15);
  EXPECT_EQ(s.ColWidth(3), 12);
  EXPECT_EQ(s.activeRow, 3);
  EXPECT_EQ(s.activeCol, 2);
  EXPECT_EQ(s.selection, (XlRect{3, 2, 4, 3}));
  ASSERT_EQ(s.pictures.size(), 1u);
  EXPECT_EQ(s.pictures[0].data.size(), sizeof kPng);
  EXPECT_EQ(s.pictures[0].row, 2);
  EXPECT_EQ(s.pictures[0].col, 3);
  // The width is stored in the file in other units, so it is compared as a floating-point result.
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
  // The 84 is the formula's stored result, 42 * 2, and is available right after loading.
  EXPECT_EQ(s.Find(2, 1)->number, 84);
  ASSERT_EQ(s.Find(2, 2)->runs.size(), 2u);
  EXPECT_TRUE(s.Find(2, 2)->runs[1].superscript);
  EXPECT_EQ(s.Find(2, 3)->text, L"line1\nline2");
  EXPECT_EQ(s.RowHeight(2), 30);
  // Asked from the covered cell B3, the area still starts at A3.
  EXPECT_EQ(s.MergeAreaOf(3, 2), (XlRect{3, 1, 3, 2}));
  EXPECT_EQ(s.UsedRange(), (XlRect{1, 1, 3, 3}));
}

TEST(XlBook, OpenpyxlAndLibreOfficeReadWhatWeWrite) {
  TempDir dir;
  std::string file = dir.File("out.xlsx");
  XlWorkbook wb = Sample();
  // The first sheet is made active because the checks that follow look at its cells.
  wb.activeTab = 0;
  wb.Save(file);
  // openpyxl shows the formula of A3 and not its result, so the stored 6.5 is checked further down
  // in the CSV. What openpyxl does not report is looked up in the raw parts.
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
  // The line break inside B1 stays within the quotes, so this one cell covers two lines of the
  // CSV.
  EXPECT_NE(csv.find("3.25,\"钢板\n第二行 _x0041_ <&>\""), std::string::npos) << csv;
  EXPECT_NE(csv.find("\"m2\",TRUE"), std::string::npos) << csv;
  EXPECT_NE(csv.find("6.5,\"#DIV/0!\""), std::string::npos) << csv;
}

TEST(XlBook, OtherProgramsPartsAndElementsAreKept) {
  TempDir dir;
  std::string src = dir.File("py.xlsx"), dst = dir.File("again.xlsx");
  // The page setup is an element of the sheet and customXml/item1.xml a part of its own. The first
  // tests what is kept inside a part, the second what is kept beside it.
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
  // Every edge has its own source: row 3 comes from B3, column 4 from D7, and column 1 and row 11
  // from the merge A10:C11.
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

// A package checker: every relationship inside the package reaches a part,
// and the parts it lists by name answer their expected facts.
std::string PackageCheck(const std::string& path) {
  // The script leaves z, names and its imports in place, so text appended to it can go on using
  // them. A target is resolved against the folder of the part that owns the relationships, two
  // levels up from the .rels file: xl/_rels/workbook.xml.rels gives xl. Targets that start with a
  // slash count from the package root, and external ones are skipped.
  return R"(
import zipfile, posixpath, xml.etree.ElementTree as ET
z = zipfile.ZipFile(')" + path + R"(')
names = set(z.namelist())
bad = []
for n in sorted(names):
    if not n.endswith('.rels'):
        continue
    folder = posixpath.dirname(posixpath.dirname(n))
    for r in ET.fromstring(z.read(n)):
        if r.get('TargetMode') == 'External':
            continue
        t = r.get('Target')
        p = t[1:] if t.startswith('/') else posixpath.normpath(posixpath.join(folder, t))
        if p not in names:
            bad.append(n + ' -> ' + t)
print('dangling', bad)
)";
}

// Follows relationship `id` of part `src` to its part's name.
const char* kFollow = R"(
def follow(z, src, rid):
    rels = posixpath.join(posixpath.dirname(src), '_rels', posixpath.basename(src) + '.rels')
    for r in ET.fromstring(z.read(rels)):
        if r.get('Id') == rid:
            t = r.get('Target')
            return t[1:] if t.startswith('/') else posixpath.normpath(posixpath.join(posixpath.dirname(src), t))
)";

TEST(XlBook, ChartsAndShapesOfAnotherProgramSurviveAnEdit) {
  // A drawing in a folder of its own, beside a sheet outside xl/worksheets/:
  // a shape filled with the picture's own image, a group, a connector, a
  // chart, an anchor in a markup-compatibility wrapper and a picture.
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const std::string xdr = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
  // Shared by all the two-cell anchors. The drawing counts from 0, so this spans B2 to E7.
  const std::string from = "<xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
                           "<xdr:to><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>6</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>";
  // Six anchors, of which the last is a plain picture and the other five are not. The shape and
  // the picture share the relationship img, so taking over the picture must not drop an image that
  // the kept shape still needs.
  const std::string drawing =
      "<xdr:wsDr xmlns:xdr=\"" + xdr + "\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:r=\"" + rel.substr(0, rel.size() - 1) + "\" xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
      "<xdr:twoCellAnchor>" + from + "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"ZkShape\"/><xdr:cNvSpPr/></xdr:nvSpPr>"
      "<xdr:spPr><a:blipFill><a:blip r:embed=\"img\"/></a:blipFill><a:prstGeom prst=\"ellipse\"><a:avLst/></a:prstGeom></xdr:spPr>"
      "<xdr:txBody><a:bodyPr/><a:p><a:r><a:t>注释</a:t></a:r></a:p></xdr:txBody></xdr:sp><xdr:clientData/></xdr:twoCellAnchor>"
      "<xdr:twoCellAnchor>" + from + "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"3\" name=\"ZkGroup\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>"
      "<xdr:grpSpPr/></xdr:grpSp><xdr:clientData/></xdr:twoCellAnchor>"
      "<xdr:twoCellAnchor>" + from + "<xdr:cxnSp macro=\"\"><xdr:nvCxnSpPr><xdr:cNvPr id=\"4\" name=\"ZkLine\"/><xdr:cNvCxnSpPr/></xdr:nvCxnSpPr>"
      "<xdr:spPr><a:prstGeom prst=\"line\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:cxnSp><xdr:clientData/></xdr:twoCellAnchor>"
      "<xdr:twoCellAnchor>" + from + "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"5\" name=\"ZkChart\"/>"
      "<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm>"
      "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart r:id=\"ch\"/>"
      "</a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor>"
      "<mc:AlternateContent><mc:Choice Requires=\"a14\"><xdr:twoCellAnchor>" + from +
      "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"6\" name=\"ZkWrapped\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr/></xdr:sp>"
      "<xdr:clientData/></xdr:twoCellAnchor></mc:Choice><mc:Fallback/></mc:AlternateContent>"
      "<xdr:oneCellAnchor><xdr:from><xdr:col>6</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>0</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
      "<xdr:ext cx=\"127000\" cy=\"127000\"/><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"7\" name=\"ZkPicture\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
      "<xdr:blipFill><a:blip r:embed=\"img\"/></xdr:blipFill><xdr:spPr/></xdr:pic><xdr:clientData/></xdr:oneCellAnchor></xdr:wsDr>";
  const std::string chart =
      "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart><c:plotArea><c:layout/>"
      "</c:plotArea></c:chart></c:chartSpace>";
  const std::string ct =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"png\" ContentType=\"image/png\"/><Default Extension=\"bin\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings\"/>"
      "<Override PartName=\"/xl/charts/chart1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chart+xml\"/>"
      "<Override PartName=\"/xl/art/d.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/></Types>";
  // Offset 10 is the end of "<worksheet", so the declaration of the prefix r lands inside the
  // opening tag. The page setup and the drawing need it for their relationship ids.
  auto members = Members(std::string(kSheetNs).insert(10, " xmlns:r=\"" + rel.substr(0, rel.size() - 1) + "\"") +
                             "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
                             "<pageSetup orientation=\"landscape\" r:id=\"pr\"/><drawing r:id=\"dr\"/></worksheet>",
                         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>");
  // Replaces the bare content types part with one that names the types of the chart and the
  // drawing, so their survival can be checked.
  members[0].second = ct;
  const std::string png(reinterpret_cast<const char*>(kPng), sizeof kPng);
  // Targets are relative to the folder xl, so the drawing is xl/art/d.xml, not at the place a
  // reader might assume.
  members.push_back({"xl/_rels/s.xml.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"dr\" Type=\"" + rel + "drawing\" Target=\"art/d.xml\"/>"
                     "<Relationship Id=\"pr\" Type=\"" + rel + "printerSettings\" Target=\"printer/p.bin\"/></Relationships>"});
  members.push_back({"xl/printer/p.bin", "printer bytes"});
  members.push_back({"xl/art/d.xml", drawing});
  // Three forms of target are mixed on purpose: one climbing out of the folder, one absolute from
  // the package root, and one outside the package.
  members.push_back({"xl/art/_rels/d.xml.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"img\" Type=\"" + rel + "image\" Target=\"../media/image1.png\"/>"
                     "<Relationship Id=\"ch\" Type=\"" + rel + "chart\" Target=\"/xl/charts/chart1.xml\"/>"
                     "<Relationship Id=\"ln\" Type=\"" + rel + "hyperlink\" Target=\"https://example.com/\" TargetMode=\"External\"/></Relationships>"});
  members.push_back({"xl/charts/chart1.xml", chart});
  members.push_back({"xl/media/image1.png", png});

  TempDir dir;
  std::string dst = dir.File("edited.xlsx");
  XlWorkbook wb;
  wb.LoadFromBytes(Zip(members));
  const XlSheet& s = *wb.sheets[0];
  // Only the anchor holding a plain picture becomes a picture of the model. The shape, the group,
  // the connector, the chart and the wrapped anchor are kept as they came, which makes five.
  ASSERT_EQ(s.pictures.size(), 1u);
  EXPECT_EQ(s.pictures[0].name, L"ZkPicture");
  ASSERT_EQ(s.keptAnchors.size(), 5u);
  // An edit in a cell, so the saved sheet has to carry both the change and everything the model
  // does not understand.
  wb.sheets[0]->At(1, 1).number = 2;
  wb.Save(dst);

  // ours again: the same anchors, the picture still ours, the edit there
  XlWorkbook back;
  back.Load(dst);
  // The kept anchors must come back equal to those of the first load, so saving may not alter them
  // a little each time.
  EXPECT_EQ(back.sheets[0]->keptAnchors, s.keptAnchors);
  ASSERT_EQ(back.sheets[0]->pictures.size(), 1u);
  EXPECT_EQ(back.sheets[0]->pictures[0].data, png);
  EXPECT_EQ(back.sheets[0]->Find(1, 1)->number, 2);

  // Continues the checker's script. Parts are reached by following ids and not by fixed names,
  // since the writer may renumber both. It also checks that the shape and the picture reach the
  // same image bytes, that drawing ids stay unique and that the wrapped anchor still sits in its
  // wrapper.
  std::string out = officetest::Python(dir, PackageCheck(dst) + kFollow + R"(
sheet = 'xl/worksheets/sheet1.xml'
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main', 'x': ')" + xdr + R"(',
      'a': 'http://schemas.openxmlformats.org/drawingml/2006/main', 'c': 'http://schemas.openxmlformats.org/drawingml/2006/chart',
      'mc': 'http://schemas.openxmlformats.org/markup-compatibility/2006'}
R = '{)" + rel.substr(0, rel.size() - 1) + R"(}id'
E = '{)" + rel.substr(0, rel.size() - 1) + R"(}embed'
root = ET.fromstring(z.read(sheet))
print(z.read(follow(z, sheet, root.find('m:pageSetup', ns).get(R))).decode())
d = follow(z, sheet, root.find('m:drawing', ns).get(R))
dr = ET.fromstring(z.read(d))
print([e.get('name') for e in dr.iter('{)" + xdr + R"(}cNvPr')])
print(follow(z, d, dr.find('.//c:chart', ns).get(R)), z.read(follow(z, d, dr.find('.//x:sp//a:blip', ns).get(E))) == z.read(follow(z, d, dr.find('.//x:pic//a:blip', ns).get(E))))
ids = [e.get('id') for e in dr.iter('{)" + xdr + R"(}cNvPr')]
print(len(ids) == len(set(ids)))
print([e.find('.//x:cNvPr', ns).get('name') for e in dr.findall('mc:AlternateContent/mc:Choice/x:twoCellAnchor', ns)])
ct = z.read('[Content_Types].xml').decode()
print('/xl/charts/chart1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawingml.chart+xml' in ct)
)");
  EXPECT_EQ(out,
            "dangling []\n"
            "printer bytes\n"
            "['ZkShape', 'ZkGroup', 'ZkLine', 'ZkChart', 'ZkWrapped', 'ZkPicture']\n"
            "xl/charts/chart1.xml True\n"
            "True\n"
            "['ZkWrapped']\n"
            "True\n")
      << out;
}

TEST(XlBook, ChartOfOpenpyxlSurvivesAnEditForOpenpyxlAndLibreOffice) {
  TempDir dir;
  std::string src = dir.File("chart.xlsx"), dst = dir.File("edited.xlsx");
  officetest::WriteAll(dir.File("p.png"), std::string(reinterpret_cast<const char*>(kPng), sizeof kPng));
  // Makes one chart on a worksheet and one on a chart sheet, which has no cells and so travels a
  // different way through loading and saving.
  std::string made = officetest::Python(dir, R"(
import openpyxl
from openpyxl.chart import BarChart, PieChart, Reference
from openpyxl.drawing.image import Image
wb = openpyxl.Workbook()
ws = wb.active
for i in range(1, 6):
    ws.append([i, i * i])
ch = BarChart()
ch.title = 'ZkSquares'
ch.add_data(Reference(ws, min_col=2, min_row=1, max_row=5))
ws.add_chart(ch, 'D2')
ws.add_image(Image(')" + dir.File("p.png") + R"('), 'H2')
cs = wb.create_chartsheet('ZkChartSheet')
pie = PieChart()
pie.title = 'ZkPie'
pie.add_data(Reference(ws, min_col=2, min_row=1, max_row=5))
cs.add_chart(pie)
wb.save(')" + src + R"(')
print('made')
)");
  ASSERT_EQ(made, "made\n");
  XlWorkbook wb;
  wb.Load(src);
  EXPECT_EQ(wb.sheets[0]->pictures.size(), 1u);
  // The chart on the worksheet is the one kept anchor. The image beside it became a picture.
  EXPECT_EQ(wb.sheets[0]->keptAnchors.size(), 1u);
  wb.sheets[0]->At(1, 1).number = 42;
  // Chart sheets are not among the workbook's sheets, but their names are taken all the same. A
  // free name that ignored them could appear twice in the file.
  EXPECT_NE(wb.FreeSheetName(), L"ZkChartSheet");
  wb.AddSheet(L"Added");
  wb.Save(dst);
  std::string out = officetest::Python(dir, R"(
import openpyxl
book = openpyxl.load_workbook(')" + dst + R"(')
ws = book.worksheets[0]
print(ws['A1'].value, ws['B5'].value, len(ws._images))
print([(type(c).__name__, c.title.tx.rich.p[0].r[0].t) for c in ws._charts])
print(book.sheetnames, [(type(c).__name__, c.title.tx.rich.p[0].r[0].t) for c in book['ZkChartSheet']._charts])
)");
  // The added sheet comes before the chart sheet, because the worksheets are written first.
  EXPECT_EQ(out,
            "42 25 1\n[('BarChart', 'ZkSquares')]\n"
            "['Sheet', 'Added', 'ZkChartSheet'] [('PieChart', 'ZkPie')]\n")
      << out;
  std::string ods = officetest::LibreOfficeConvert(dir, dst, "ods", "ods");
  if (ods.empty()) GTEST_SKIP() << "LibreOffice is not installed";
  // In an .ods file each chart is an object with a content.xml of its own. The main content.xml is
  // left out of the first check, so a chart must really exist as an object there.
  out = officetest::Python(dir, R"(
import zipfile
z = zipfile.ZipFile(')" + ods + R"(')
print(any('<chart:chart' in z.read(n).decode('utf-8', 'replace') for n in z.namelist() if n.endswith('content.xml') and n != 'content.xml'))
text = ''.join(z.read(n).decode('utf-8', 'replace') for n in z.namelist() if n.endswith('.xml'))
print('ZkSquares' in text, 'ZkPie' in text, 'ZkChartSheet' in text)
)");
  EXPECT_EQ(out, "True\nTrue True True\n") << out;
}

TEST(XlBook, CellsAsFilesWriteThem) {
  const std::string sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>s0</t></si></sst>";
  // Each case gives the content of sheetData and the one cell to look at. A cell without a
  // reference follows the one before it, so the second of two is B1, and a row without a number
  // after row 4 is row 5. The reference b2 is accepted in small letters. Phonetic text in rPh is
  // no part of the value, so the inline case gives "abc" and not "abcx".
  struct Case {
    const char* what;
    std::string sheetData;
    int row, col;
    XlType type;
    double number;
    const wchar_t* text;
    const wchar_t* formula;
  } cases[] = {
      {"cells without references follow each other", "<row><c><v>1</v></c><c><v>2</v></c></row>", 1, 2, XlType::Number, 2, L"", L""},
      {"rows without numbers follow each other", "<row r=\"4\"/><row><c r=\"C5\"><v>7</v></c></row>", 5, 3, XlType::Number, 7, L"", L""},
      {"rows out of order", "<row r=\"9\"><c r=\"A9\"><v>9</v></c></row><row r=\"2\"><c r=\"b2\"><v>2</v></c></row>", 2, 2, XlType::Number, 2, L"", L""},
      {"inline rich text", "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>ab</t></r><r><rPr/><t>c</t></r><rPh><t>x</t></rPh></is></c></row>", 1, 1, XlType::Text, 0, L"abc", L""},
      {"value in CDATA with an entity", "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>A2&amp;\"x\"</f><v><![CDATA[<a>]]>&amp;b</v></c></row>", 1, 1, XlType::Text, 0, L"<a>&b", L"A2&\"x\""},
      {"shared string and an unknown element among the rows", "<zk/><row r=\"3\"><c r=\"D3\" t=\"s\"><v>0</v></c><zk><c r=\"E3\"><v>5</v></c></zk></row>", 3, 4, XlType::Text, 0, L"s0", L""},
      {"error value", "<row r=\"1\"><c r=\"A1\" t=\"e\"><v>#N/A</v></c></row>", 1, 1, XlType::Error, 0, L"#N/A", L""},
      {"boolean with a formula", "<row r=\"1\"><c r=\"A1\" t=\"b\"><f>1=1</f><v>1</v></c></row>", 1, 1, XlType::Bool, 1, L"", L"1=1"},
  };
  for (const auto& c : cases) {
    XlWorkbook wb;
    // Builds a complete package around the fragment. The one shared string, s0, has index 0.
    wb.LoadFromBytes(Zip(Members(std::string(kSheetNs) + "<sheetData>" + c.sheetData + "</sheetData></worksheet>", sst)));
    const XlCell* cell = wb.sheets[0]->Find(c.row, c.col);
    // Stops the test here, as the checks below read through the pointer.
    ASSERT_NE(cell, nullptr) << c.what;
    EXPECT_EQ(cell->type, c.type) << c.what;
    EXPECT_EQ(cell->number, c.number) << c.what;
    EXPECT_EQ(cell->text, c.text) << c.what;
    EXPECT_EQ(cell->formula, c.formula) << c.what;
  }
}

TEST(XlBook, AChartSheetBeforeTheWorksheetsMovesBehindThem) {
  TempDir dir;
  std::string src = dir.File("first.xlsx"), dst = dir.File("again.xlsx");
  // The chart sheet is put in front, so the file counts Chart as 0, Data as 1 and More as 2. The
  // active tab and the name's sheet are both given as 2 in that count.
  std::string made = officetest::Python(dir, R"(
import openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Data'
for i in range(1, 4):
    ws.append([i])
ch = BarChart()
ch.add_data(Reference(ws, min_col=1, min_row=1, max_row=3))
cs = wb.create_chartsheet('Chart', 0)
cs.add_chart(ch)
ws2 = wb.create_sheet('More')
wb.defined_names.append(DefinedName('Local', localSheetId=2, attr_text='More!$A$1'))
wb.active = 2
wb.save(')" + src + R"(')
print('made')
)");
  ASSERT_EQ(made, "made\n");
  XlWorkbook wb;
  wb.Load(src);
  // The chart sheet is not counted among the sheets, so Data is 0 and More is 1. Every index taken
  // from the file has to be moved down to match.
  ASSERT_EQ(wb.sheets.size(), 2u);
  EXPECT_EQ(wb.activeTab, 1);  // "More"
  // Stays false if the name is missing altogether, so losing it fails the test as well.
  bool local = false;
  for (const auto& n : wb.names)
    if (n.name == L"Local") local = n.localSheet == 1;
  EXPECT_TRUE(local);
  wb.Save(dst);
  std::string out = officetest::Python(dir, R"(
import openpyxl
wb = openpyxl.load_workbook(')" + dst + R"(')
print(wb.sheetnames, wb.active.title, [(d.name, d.localSheetId) for d in wb.defined_names.definedName], len(wb['Chart']._charts))
)");
  // With the chart sheet written last, the active tab and the name's sheet now agree with the
  // positions in the file: both point to More at 1.
  EXPECT_EQ(out, "['Data', 'More', 'Chart'] More [('Local', 1)] 1\n") << out;
}

TEST(XlBook, HostileFilesFailCleanly) {
  const std::string okSheet = std::string(kSheetNs) + "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>";
  const std::string okSst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>a</t></si></sst>";
  std::string good = Zip(Members(okSheet, okSst));
  {
    // Shows that the undamaged package loads, so each failure below comes from the damage and not
    // from the material it is built on.
    XlWorkbook wb;
    ASSERT_NO_THROW(wb.LoadFromBytes(good));
    EXPECT_EQ(wb.sheets[0]->Find(1, 1)->text, L"a");
  }
  // 5000 open tags that are never closed. The reader must end in an error and not run out of
  // stack.
  std::string deep;
  for (int i = 0; i < 5000; i++) deep += "<x>";
  // Cutting 10 bytes off the end damages the zip's closing record while all members stay whole.
  // The huge counts are just claims of the file, and the index 4000000000 lies far beyond the
  // single string. XFD is the last column, 16384, so the cell after it would be 16385. The last
  // case packs just the first four members, which leaves the sheet's relationship without its
  // part.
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
      {"deep nesting among the cells",
       Zip(Members(std::string(kSheetNs) + "<sheetData><row r=\"1\"><c r=\"A1\"><v>" + deep, okSst))},
      {"sheet cut among its cells",
       Zip(Members(std::string(kSheetNs) + "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2", okSst))},
      {"external entity in a sheet",
       Zip(Members("<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" +
                       std::string(kSheetNs) + "<sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><v>&e;</v></c></row></sheetData></worksheet>",
                   okSst))},
      {"undeclared entity in a cell",
       Zip(Members(std::string(kSheetNs) + "<sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><v>&e;</v></c></row></sheetData></worksheet>", okSst))},
      {"column beyond the sheet",
       Zip(Members(std::string(kSheetNs) + "<sheetData><row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row></sheetData></worksheet>", okSst))},
      {"missing sheet part", Zip({Members(okSheet, okSst)[0], Members(okSheet, okSst)[1], Members(okSheet, okSst)[2],
                                  Members(okSheet, okSst)[3]})},
  };
  for (const auto& c : cases) {
    XlWorkbook wb;
    // Gives the workbook something to lose, so the checks below can tell an untouched workbook
    // from an emptied one.
    wb.AddSheet(L"Before");
    // The type matters: a damaged file has to surface as XlError and not as some other exception
    // from deeper down.
    EXPECT_THROW(wb.LoadFromBytes(c.bytes), XlError) << c.what;
    // a failed load leaves the workbook as it was
    ASSERT_EQ(wb.sheets.size(), 1u) << c.what;
    EXPECT_EQ(wb.sheets[0]->name, L"Before") << c.what;
  }
}

TEST(XlBook, DisplayedTextOfNumbers) {
  // Dates count days, with the time as a fraction: 44927.75 is 2023-01-01 and 0.75 * 24 = 18
  // hours. Day 60 is 29 February 1900, a date that never was but that the 1900 date system counts,
  // so day 61 is 1 March. A value that rounds to zero loses its minus sign, and -1234.5 rounds
  // away from zero to -1,235.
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
  // The sections of a format are split by semicolons. The second one serves negative numbers and
  // supplies their sign itself, so -5 appears as (5) without a minus.
  for (const auto& c : cases) EXPECT_EQ(ZkXlFormatNumber(c.value, c.format), c.text) << c.format << " " << c.value;
}

TEST(XlBook, ReferencesAndWidths) {
  int r, c;
  // Dollar signs are passed over, and letters count in base 26 from A as 1: AB is 1 * 26 + 2 = 28.
  EXPECT_TRUE(ZkXlParseCell(L"$AB$12", &r, &c));
  EXPECT_EQ(r, 12);
  EXPECT_EQ(c, 28);
  // 16384 is the last column, so this is the longest form a column name takes.
  EXPECT_EQ(ZkXlCellName(7, 16384), L"XFD7");
  // XFE is column 16385 and A1048577 is row 1048577, each one past the limit. The others lack a
  // part, have row 0, or put letters and digits in the wrong order.
  for (const wchar_t* bad : {L"", L"A0", L"XFE1", L"A1048577", L"1A", L"A1B"}) EXPECT_FALSE(ZkXlParseCell(bad, &r, &c)) << bad;
  XlRect rect;
  // The sheet name is dropped and the corners are put in order: D7:B3 becomes rows 3 to 7 and
  // columns 2 to 4.
  EXPECT_TRUE(ZkXlParseRange(L"Sheet1!$D$7:B3", &rect));
  EXPECT_EQ(rect, (XlRect{3, 2, 7, 4}));
  // The two conversions must undo each other, or a width would drift a little each time it is read
  // and set again.
  for (double w : {1.0, 8.43, 10.0, 20.5, 255.0}) EXPECT_NEAR(ZkXlPointsToChars(ZkXlCharsToPoints(w)), w, 1e-12);
  // 60 points come out as 9.801 characters.
  EXPECT_NEAR(ZkXlPointsToChars(30 * 2 / 1.0), 9.801, 1e-9);
}

TEST(XlBook, MergesFoldTogetherAndClearCoveredValues) {
  XlWorkbook wb;
  XlSheet& s = wb.AddSheet();
  s.At(1, 1).type = XlType::Number;
  s.At(1, 2).type = XlType::Text;
  s.At(1, 2).text = L"gone";
  s.Merge(XlRect{1, 1, 1, 2});
  // The covered cell still exists after the merge but is empty, so its text cannot turn up again
  // later.
  EXPECT_EQ(s.Find(1, 2)->type, XlType::Empty);
  // B1:C3 overlaps A1:B1. Two merges may not share a cell, so they become one area around both,
  // A1:C3.
  s.Merge(XlRect{1, 2, 3, 3});
  ASSERT_EQ(s.merges.size(), 1u);
  EXPECT_EQ(s.merges[0], (XlRect{1, 1, 3, 3}));
  EXPECT_EQ(s.MergeAreaOf(2, 2), (XlRect{1, 1, 3, 3}));
  // One cell inside the area is enough to undo the whole merge.
  s.Unmerge(XlRect{2, 2, 2, 2});
  EXPECT_TRUE(s.merges.empty());
}

namespace {

// What Python's zipfile says of a member: its size and CRC.
std::string ZipInfo(const TempDir& dir, const std::string& file, const std::string& member) {
  // Size and CRC come from the zip's directory, so two members can be compared without unpacking
  // them.
  return officetest::Python(dir, "import zipfile\ni = zipfile.ZipFile('" + file + "').getinfo('" + member +
                                     "')\nprint(i.file_size, i.CRC)\n");
}

}  // namespace

TEST(XlBook, TextsXmlCannotHoldAreEscapedAndTheFileReopens) {
  TempDir dir;
  XlWorkbook wb;
  // The literal is split after \x01 because the b would otherwise be read as a further hex digit.
  // The text holds control characters, the two noncharacters FFFE and FFFF, and half of a
  // surrogate pair, none of which XML may contain.
  const std::wstring bad = std::wstring(L"a\x01" L"b\x1F") + wchar_t(0xFFFE) + wchar_t(0xFFFF) + wchar_t(0xD800) + L"c";
  // The same kind of character also goes into the sheet name, the font, the number format and the
  // defined name, as each is written by a different part of the output.
  XlSheet& s = wb.AddSheet(L"S" + std::wstring(1, wchar_t(0x02)));
  s.At(1, 1).type = XlType::Text;
  s.At(1, 1).text = bad;
  XlStyle st;
  st.fontName = L"Font\x07Name";  // a font name from a damaged document
  st.numFmt = std::wstring(L"0.0\x01");
  s.At(2, 1).type = XlType::Number;
  s.At(2, 1).number = 1.5;
  s.At(2, 1).style = wb.StyleIndex(st);
  wb.names.push_back(XlDefinedName{L"N\x03", L"S!$A$1", -1});
  std::string file = dir.File("bad.xlsx");
  ASSERT_NO_THROW(wb.Save(file));
  XlWorkbook back;
  ASSERT_NO_THROW(back.Load(file));
  // the cell keeps every character through the workbook's own escape
  EXPECT_EQ(back.sheets[0]->Find(1, 1)->text, bad);
  // Another reader must accept the file too. The font only has to have some name, since exact
  // characters are asked of the cell text alone.
  EXPECT_EQ(officetest::Python(dir, "import openpyxl\nwb = openpyxl.load_workbook('" + file +
                                        "')\nws = wb.worksheets[0]\nprint(ws['A2'].value, ws['A2'].font.name is not None)\n"),
            "1.5 True\n");
}

TEST(XlBook, ForeignPrefixesAndUnknownElementsReopen) {
  TempDir dir;
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  // Prefixes are only local names for namespaces, so the reader must go by the namespace. In the
  // first case the default namespace belongs to someone else, and in the second the prefix r does
  // not mean relationships, so r:id there must not be taken for one.
  struct Case {
    const char* what;
    std::string sheet;
  } cases[] = {
      {"the main namespace under another prefix, an unknown element declaring its own",
       "<x:worksheet xmlns:x=\"" + main + "\" xmlns=\"urn:zk:other\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\">"
       "<x:v>7</x:v></x:c></x:row></x:sheetData><thing xmlns=\"urn:zk:other\" a=\"1\"><kid/></thing></x:worksheet>"},
      {"an unknown element of a namespace declared on the root",
       "<x:worksheet xmlns:x=\"" + main + "\" xmlns:o=\"urn:zk:other\" xmlns:r=\"urn:zk:not-rels\"><x:sheetData>"
       "<x:row r=\"1\"><x:c r=\"A1\"><x:v>7</x:v></x:c></x:row></x:sheetData>"
       "<o:thing r:id=\"z\"><o:kid o:b=\"2\"/></o:thing></x:worksheet>"},
      {"the usual prefixes, an element with the default namespace of its own",
       std::string(kSheetNs) + "<sheetData><row r=\"1\"><c r=\"A1\"><v>7</v></c></row></sheetData>"
       "<ext xmlns=\"urn:zk:other\"><in xmlns:q=\"urn:zk:q\" q:c=\"3\"/></ext></worksheet>"},
  };
  for (const auto& c : cases) {
    std::string file = dir.File("ns.xlsx");
    XlWorkbook wb;
    ASSERT_NO_THROW(wb.LoadFromBytes(Zip(Members(c.sheet, "<sst xmlns=\"" + main + "\"/>")))) << c.what;
    // The first save turns the foreign file into one of our own. The loop below then loads and
    // saves that output again.
    ASSERT_NO_THROW(wb.Save(file)) << c.what;
    // saved twice over: every save reopens
    for (int round = 0; round < 2; round++) {
      XlWorkbook back;
      ASSERT_NO_THROW(back.Load(file)) << c.what << round;
      EXPECT_EQ(back.sheets[0]->Find(1, 1)->number, 7) << c.what;
      // The unknown element is kept as a single piece. A count other than 1 would mean that a save
      // lost it or wrote it twice.
      EXPECT_EQ(back.sheets[0]->opaque.size(), 1u) << c.what;
      ASSERT_NO_THROW(back.Save(file)) << c.what;
    }
    // Checks the file after all three saves, the first one and the two of the loop.
    EXPECT_EQ(officetest::Python(dir, "import openpyxl\nprint(openpyxl.load_workbook('" + file + "').active['A1'].value)\n"),
              "7\n")
        << c.what;
    // every part is well-formed XML with its namespaces declared once
    std::string lint = officetest::Python(dir, "import zipfile, xml.dom.minidom\nz = zipfile.ZipFile('" + file +
                                                   "')\nfor n in z.namelist():\n    if n.endswith('.xml') or "
                                                   "n.endswith('.rels'):\n        xml.dom.minidom.parseString(z.read(n))\n"
                                                   "print('ok')\n");
    EXPECT_EQ(lint, "ok\n") << c.what;
  }
}

TEST(XlBook, ZipBombsAreRefusedAndUnknownMembersAreNotInflated) {
  TempDir dir;
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string okSst = "<sst xmlns=\"" + main + "\"><si><t>a</t></si></sst>";
  const std::string okSheet = std::string(kSheetNs) +
                              "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>";
  // 17 MB (past the ratio's floor) that deflate to well under a thousandth of it
  std::string padding(17u << 20, ' ');
  {
    // a sheet that expands past the ratio is refused before it is parsed
    std::string sheet = std::string(kSheetNs) + "<sheetData>" + padding + "</sheetData></worksheet>";
    XlWorkbook wb;
    // As with the damaged files, a refused load has to leave this sheet in place.
    wb.AddSheet(L"Before");
    EXPECT_THROW(wb.LoadFromBytes(Zip(Members(sheet, okSst))), XlError);
    EXPECT_EQ(wb.sheets[0]->name, L"Before");
    // and shared strings
    EXPECT_THROW(wb.LoadFromBytes(Zip(Members(okSheet, "<sst xmlns=\"" + main + "\">" + padding + "</sst>"))), XlError);
  }
  {
    // unknown members are copied as stored: never inflated, so never refused
    auto members = Members(okSheet, okSst);
    // The same padding that is refused in a sheet is accepted here, because these members are
    // carried over in their packed form.
    for (int i = 0; i < 2; i++) members.push_back({"custom/blob" + std::to_string(i) + ".bin", padding});
    std::string src = dir.File("src.xlsx");
    officetest::WriteAll(src, Zip(members));
    XlWorkbook wb;
    ASSERT_NO_THROW(wb.Load(src));
    // A real change, so the save has to write the sheet anew while it copies the unknown members.
    wb.sheets[0]->At(2, 1).type = XlType::Number;
    wb.sheets[0]->At(2, 1).number = 2;
    std::string out = dir.File("out.xlsx");
    ASSERT_NO_THROW(wb.Save(out));
    for (int i = 0; i < 2; i++) {
      std::string m = "custom/blob" + std::to_string(i) + ".bin";
      // Equal size and CRC show that the copied member still unpacks to the same content.
      EXPECT_EQ(ZipInfo(dir, out, m), ZipInfo(dir, src, m)) << m;
    }
    // the copy reopens, and saving over the file it was read from keeps them
    XlWorkbook back;
    ASSERT_NO_THROW(back.Load(out));
    EXPECT_EQ(back.sheets[0]->Find(2, 1)->number, 2);
    // Source and target are the same path here, so the unknown members must be taken from the old
    // file before the new one replaces it.
    ASSERT_NO_THROW(back.Save(out));
    EXPECT_EQ(ZipInfo(dir, out, "custom/blob1.bin"), ZipInfo(dir, src, "custom/blob1.bin"));
  }
}
