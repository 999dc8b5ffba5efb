// The Excel automation objects, driven through the client classes only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <excel.h>
#include <shellapi.h>
#include <winclip.h>
#include <zkwin.h>

#include "office_support.h"
#include "xlbook.h"

using officetest::TempDir;

namespace {

// gtest calls SetUp once before the first test and TearDown once after the last, so one OLE
// initialization serves the whole run. Creating the application and using the clipboard both come
// after it.
struct ComLayer : testing::Environment {
  void SetUp() override { OleInitialize(nullptr); }
  void TearDown() override { OleUninitialize(); }
};
// Runs during static initialization, before RUN_ALL_TESTS looks for environments. gtest takes
// ownership of the object, so it must not be deleted here.
testing::Environment* const g_com = testing::AddGlobalTestEnvironment(new ComLayer);

// Late-bound calls mark a left-out optional argument with VT_ERROR holding DISP_E_PARAMNOTFOUND.
// An empty variant would count as a value that was passed.
COleVariant XlOmitted() { return COleVariant(long(DISP_E_PARAMNOTFOUND), VT_ERROR); }
COleVariant I(long v) { return COleVariant(v); }
COleVariant S(const wchar_t* s) { return COleVariant(s); }

// The picture draws nothing. It is a 22-byte placeable header, an 18-byte metafile header and one
// end record of three words. The size field of 12 words is 9 + 3, without the placeable part, so
// it has to change if a record is added.
std::string Wmf() {
  // placeable header: 1440 x 720 units at 1440 per inch (72 x 36 points)
  std::string d;
  // Appends the low byte first, as metafiles are little-endian: 1440 is 0x05A0 and goes in as A0
  // 05.
  auto w16 = [&](unsigned v) {
    d += char(v & 0xFF);
    d += char((v >> 8) & 0xFF);
  };
  w16(0xCDD7), w16(0x9AC6), w16(0), w16(0), w16(0), w16(1440), w16(720), w16(1440), w16(0), w16(0);
  unsigned sum = 0;
  // The checksum is the XOR of the first ten words, so it is computed after those are written and
  // before it is appended itself. The uint8_t casts keep bytes from 0x80 up from being
  // sign-extended into the high half.
  for (size_t i = 0; i < 20; i += 2) sum ^= uint8_t(d[i]) | (uint8_t(d[i + 1]) << 8);
  w16(sum);
  w16(1), w16(9), w16(0x300), w16(12), w16(0), w16(0), w16(3), w16(0), w16(0);
  w16(3), w16(0), w16(0);
  return d;
}

// Holds the application for one scope. Tests declare it before the workbooks, sheets and ranges
// they take from it, so C++ destroys those wrappers first and Quit comes last.
struct Excel {
  _Application app;
  Excel() {
    COleException e;
    // A constructor cannot use ASSERT_TRUE, which returns a value-less result from the function,
    // so a failure is recorded here and the destructor checks the pointer before it calls Quit.
    EXPECT_TRUE(app.CreateDispatch(L"Excel.Application", &e)) << std::hex << e.m_sc;
  }
  ~Excel() {
    if (app.m_lpDispatch) app.Quit();
  }
  _Workbook Add() {
    Workbooks books(app.GetWorkbooks());
    return _Workbook(books.Add(I(1)));
  }
  // The 0 after the path is UpdateLinks, so links stay as stored. The ten remaining optional
  // arguments share one omitted variant. A file that cannot be read comes back as a thrown
  // COleDispatchException.
  _Workbook Open(const std::string& path, bool readOnly = false) {
    Workbooks books(app.GetWorkbooks());
    COleVariant o = XlOmitted();
    return _Workbook(books.Open(CString(path.c_str()), COleVariant(short(0)), COleVariant(short(readOnly ? 1 : 0)),
                                o, o, o, o, o, o, o, o, o, o));
  }
};

// The format is left out, so the server has to choose it from the name: .xlsx gives a workbook and
// .csv gives text. The lone 0 is AccessMode, which the client class takes as a plain long and not
// as a variant. Afterwards the book is tied to the new path, which a later Save uses.
void SaveAs(_Workbook& book, const std::string& path) {
  COleVariant o = XlOmitted();
  book.SaveAs(S(CString(path.c_str())), o, o, o, o, o, 0, o, o, o, o);
}

// Row and column count from 1. The variant gives up its reference when it goes out of scope, so
// AddRef gives the Range one of its own to release.
Range Cell(_Worksheet& sheet, long row, long col) {
  Range cells(sheet.GetCells());
  VARIANT got = cells.GetItem(I(row), I(col));
  COleVariant v;
  v.Attach(got);  // the answer's reference is ours; a copy would keep a second one
  return Range(v.pdispVal ? (v.pdispVal->AddRef(), v.pdispVal) : nullptr);
}

// Returns what the cell shows, with its number format applied, and not its value: 1234.5 under
// #,##0.00 gives 1,234.50. The conversion to VT_BSTR comes first because bstrVal means something
// only for that type.
CString Text(Range r) {
  VARIANT got = r.GetText();
  COleVariant v;
  v.Attach(got);
  v.ChangeType(VT_BSTR);
  return CString(v.bstrVal);
}

}  // namespace

TEST(XlAuto, BuildsAWorkbookThatOtherProgramsRead) {
  TempDir dir;
  std::string file = dir.File("made.xlsx"), wmf = dir.File("pic.wmf");
  officetest::WriteAll(wmf, Wmf());
  {
    // The inner block ends the Excel session before Python opens the file, so the checks below see
    // just what reached the disk.
    Excel xl;
    _Workbook book = xl.Add();
    _Worksheet sheet(book.GetActiveSheet());
    Range cells(sheet.GetCells());
    cells.SetItem(I(1), I(1), S(L"名称"));
    cells.SetItem(I(1), I(2), S(L"12.5"));  // numeric text becomes a number
    cells.SetItem(I(2), I(1), S(L"m2"));
    cells.SetItem(I(2), I(2), COleVariant(3.0));
    cells.SetItem(I(3), I(1), S(L"合并"));
    Range a3 = Cell(sheet, 3, 1);
    Range merged(a3.GetResize(I(1), I(2)));
    // False asks for one merged block instead of one merge per row. A3 resized to one row by two
    // columns is A3:B3.
    merged.Merge(COleVariant(short(0), VT_BOOL));
    Range a1 = Cell(sheet, 1, 1);
    a1.SetRowHeight(COleVariant(28.0));
    a1.SetColumnWidth(COleVariant(14.0));
    // -4108 is xlCenter and -4160 below is xlTop. openpyxl reads them back as center and top.
    a1.SetHorizontalAlignment(I(-4108));
    a1.SetVerticalAlignment(I(-4160));
    Font f(a1.GetFont());
    // A float variant, whose value as a double is not exactly 10.1725. The file must still say
    // 10.1725, so the size has to be written in its short decimal form.
    f.SetSize(COleVariant(10.1725f));
    Range a2 = Cell(sheet, 2, 1);
    // Start and length count characters from 1, so (2, 1) is the "2" of "m2". Formatting part of a
    // text splits the cell into runs, which the check of the shared strings looks for.
    Characters two(a2.GetCharacters(I(2), I(1)));
    Font sup(two.GetFont());
    sup.SetSuperscript(COleVariant(short(1), VT_BOOL));
    Range b3 = Cell(sheet, 3, 2);
    EXPECT_EQ(Text(b3), L"");  // covered by the merge
    Range c4 = Cell(sheet, 4, 3);
    // Insert places the picture at the active cell. The drawing counts from 0, so C4 is expected
    // as column 2 and row 3.
    c4.Activate();
    Pictures pics(sheet.Pictures(XlOmitted()));
    CPicture pic(pics.Insert(CString(wmf.c_str()), XlOmitted()));
    pic.BringToFront();
    // The natural size comes from the header: 1440 units at 1440 per inch is one inch, or 72
    // points. The new width of 100 points is then expected as cx 1270000, at 12700 units a point.
    EXPECT_DOUBLE_EQ(pic.GetWidth(), 72);
    pic.SetWidth(100);
    pic.SetHeight(50);
    SaveAs(book, file);
    EXPECT_EQ(book.GetFullName(), CString(file.c_str()));
  }
  // Cell values and styles are checked through openpyxl. The superscript run, the picture's anchor
  // and its content type are looked up in the raw parts.
  std::string out = officetest::Python(dir, R"(
import openpyxl, zipfile
ws = openpyxl.load_workbook(')" + file + R"(').active
print(ws['A1'].value, ws['B1'].value, ws['A2'].value, ws['B2'].value, ws['A3'].value)
print([str(r) for r in ws.merged_cells.ranges], ws.row_dimensions[1].height, ws.column_dimensions['A'].width)
print(ws['A1'].alignment.horizontal, ws['A1'].alignment.vertical, ws['A1'].font.sz)
z = zipfile.ZipFile(')" + file + R"(')
sst = z.read('xl/sharedStrings.xml').decode()
print('<vertAlign val="superscript"/>' in sst)
d = z.read('xl/drawings/drawing1.xml').decode()
print('<xdr:col>2</xdr:col>' in d, '<xdr:row>3</xdr:row>' in d, 'cx="1270000"' in d)
print('image/x-wmf' in z.read('[Content_Types].xml').decode())
)");
  EXPECT_EQ(out,
            "名称 12.5 m2 3 合并\n"
            "['A3:B3'] 28.0 14.0\n"
            "center top 10.1725\n"
            "True\n"
            "True True True\n"
            "True\n")
      << out;
  std::string csv = officetest::LibreOfficeCsv(dir, file);
  // The skip comes after the openpyxl checks, so those still count on a machine without
  // LibreOffice.
  if (csv.empty()) GTEST_SKIP() << "LibreOffice is not installed";
  // Texts are quoted and numbers are not, so the bare 12.5 shows that B1 was stored as a number.
  // The covered B3 is an empty field.
  EXPECT_EQ(csv, "\"名称\",12.5\n\"m2\",3\n\"合并\",\n") << csv;
}

TEST(XlAuto, ReadsWhatAnotherProgramWrote) {
  TempDir dir;
  std::string src = dir.File("py.xlsx"), dst = dir.File("copy.xlsx");
  // A1 is touched but left without a value, so it must not count as used. The extra zip member is
  // a part that the workbook does not refer to.
  std::string out = officetest::Python(dir, R"(
import openpyxl, zipfile
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Main'
ws['B3'] = 1234.5; ws['B3'].number_format = '#,##0.00'
ws['C4'] = 0.25; ws['C4'].number_format = '0%'
ws['D7'] = 'end'
ws['A1'].value = None
ws.merge_cells('A5:C5')
ws.sheet_view.selection[0].activeCell = 'C4'
ws.sheet_view.selection[0].sqref = 'C4'
dn = DefinedName('Total', localSheetId=0, attr_text="Main!$B$3")
wb.defined_names.append(dn)
wb.save(')" + src + R"(')
z = zipfile.ZipFile(')" + src + R"(', 'a')
z.writestr('customXml/item1.xml', '<zk/>')
z.close()
print('ok')
)");
  // Python prints ok last, so an error while making the file stops the test here and is not taken
  // for a reading error.
  ASSERT_EQ(out, "ok\n") << out;
  Excel xl;
  _Workbook book = xl.Open(src);
  _Worksheet sheet(book.GetActiveSheet());
  Range used(sheet.GetUsedRange());
  Range rows(used.GetRows()), cols(used.GetColumns());
  // Last index is first plus count minus one: rows 3 to 7 give 3 + 5 - 1 = 7, and columns A to D
  // give 1 + 4 - 1 = 4.
  EXPECT_EQ(used.GetRow() + rows.GetCount() - 1, 7);
  EXPECT_EQ(used.GetColumn() + cols.GetCount() - 1, 4);
  EXPECT_EQ(used.GetRow(), 3);
  EXPECT_EQ(used.GetColumn(), 1);  // the merge A5:C5 reaches column A
  Range b3 = Cell(sheet, 3, 2), c4 = Cell(sheet, 4, 3);
  EXPECT_EQ(Text(b3), L"1,234.50");
  EXPECT_EQ(Text(c4), L"25%");
  // the merged area of B5 starts before it, in column A
  Range b5 = Cell(sheet, 5, 2);
  Range area(b5.GetMergeArea());
  EXPECT_EQ(area.GetColumn(), 1);
  EXPECT_EQ(Range(area.GetColumns()).GetCount(), 3);
  EXPECT_EQ(COleVariant(b5.GetMergeCells()).boolVal, VARIANT_TRUE);
  COleVariant left = area.GetLeft();
  EXPECT_EQ(left.dblVal, 0);
  // the name of B3
  VARIANT gotName = b3.GetName();
  COleVariant nv;
  nv.Attach(gotName);
  ASSERT_EQ(nv.vt, VT_DISPATCH);
  // The variant keeps its own reference and releases it at the end, so the Name wrapper needs
  // another. The type is asserted first because pdispVal is valid only for VT_DISPATCH.
  nv.pdispVal->AddRef();
  Name name(nv.pdispVal);
  // The name belongs to one sheet, so it is reported with the sheet in front.
  EXPECT_EQ(name.GetName(), L"Main!Total");
  // the user's selection
  Window win(xl.app.GetActiveWindow());
  // Nothing was selected through automation, so C4 can only come from the sheet view stored in the
  // file.
  Range sel(win.GetRangeSelection());
  EXPECT_EQ(sel.GetRow(), 4);
  EXPECT_EQ(sel.GetColumn(), 3);
  SaveAs(book, dst);
  // The unknown part must follow the workbook to a new path, not just survive a save in place.
  out = officetest::Python(dir, "import zipfile\nprint(zipfile.ZipFile('" + dst + "').read('customXml/item1.xml').decode())\n");
  EXPECT_EQ(out, "<zk/>\n");
}

TEST(XlAuto, MixedSuperscriptAndCharacters) {
  Excel xl;
  _Workbook book = xl.Open(std::string(ZK_OFFICE_TEST_DATA) + "/minimal.xlsx");
  _Worksheet sheet(book.GetActiveSheet());
  Range b2 = Cell(sheet, 2, 2);  // "m" then a superscript "2"
  Font f(b2.GetFont());
  // A property that differs within the range is reported as VT_NULL, as "m" is normal and "2" is
  // raised.
  EXPECT_EQ(COleVariant(f.GetSuperscript()).vt, VT_NULL);
  // With the length left out, the characters run from the start position to the end of the text.
  Characters all(b2.GetCharacters(I(1), XlOmitted()));
  EXPECT_EQ(all.GetCount(), 2);
  struct Case {
    long at;
    const wchar_t* text;
    VARIANT_BOOL super;
  } cases[] = {{1, L"m", VARIANT_FALSE}, {2, L"2", VARIANT_TRUE}};
  for (const auto& c : cases) {
    Characters one(b2.GetCharacters(I(c.at), I(1)));
    EXPECT_EQ(one.GetText(), c.text);
    Font cf(one.GetFont());
    COleVariant s = cf.GetSuperscript();
    // One character has one format, so the answer is a real boolean here. The type is asserted
    // before boolVal is read.
    ASSERT_EQ(s.vt, VT_BOOL);
    EXPECT_EQ(s.boolVal, c.super);
  }
  Range a1 = Cell(sheet, 1, 1);
  Font plain(a1.GetFont());
  COleVariant p = plain.GetSuperscript();
  EXPECT_EQ(p.vt, VT_BOOL);
  EXPECT_EQ(p.boolVal, VARIANT_FALSE);
  COleVariant size = plain.GetSize();
  size.ChangeType(VT_R8);
  EXPECT_EQ(size.dblVal, 11);
  // a fresh cell is general and bottom
  Range z = Cell(sheet, 20, 20);
  EXPECT_EQ(COleVariant(z.GetHorizontalAlignment()).lVal, 1);
  EXPECT_EQ(COleVariant(z.GetVerticalAlignment()).lVal, -4107);
  // line feeds in a cell are character 10
  Range c2 = Cell(sheet, 2, 3);
  EXPECT_EQ(Text(c2), L"line1\nline2");
}

TEST(XlAuto, FindsTexts) {
  Excel xl;
  _Workbook book = xl.Add();
  _Worksheet sheet(book.GetActiveSheet());
  Range cells(sheet.GetCells());
  // The filled cells by rows are A1, C2, A3, B4 and by columns A1, A3, B4, C2. The cases below
  // depend on these two orders.
  cells.SetItem(I(1), I(1), S(L"螺栓 M12"));
  cells.SetItem(I(2), I(3), S(L"螺母"));
  cells.SetItem(I(4), I(2), S(L"m12 washer"));
  cells.SetItem(I(3), I(1), COleVariant(12.0));
  // lookAt 2 matches part of a cell and 1 the whole cell; order 1 goes by rows and 2 by columns.
  // Looking for M12 with matching case passes over "m12 washer" in B4 and wraps round to A1, while
  // without it B4 is met first.
  struct Case {
    const wchar_t* what;
    long lookAt, order;
    bool matchCase;
    long row, col;  // 0: not found
  } cases[] = {
      {L"螺", 2, 1, false, 1, 1},   // by rows from after A1 wraps round to A1? no: C2 comes first
      {L"M12", 2, 1, true, 1, 1},
      {L"M12", 2, 1, false, 4, 2},
      {L"螺母", 1, 1, false, 2, 3},
      {L"螺", 1, 1, false, 0, 0},
      {L"12", 2, 2, false, 3, 1},
      {L"nothing", 2, 1, false, 0, 0},
  };
  // This is the expectation that counts for the first case. The search begins after the first cell
  // of the range, so A1 is tried last and C2 is the hit.
  cases[0].row = 2, cases[0].col = 3;
  for (const auto& c : cases) {
    // Find answers a null pointer when nothing matches and does not throw. A hit carries a
    // reference that the caller must release.
    LPDISPATCH hit = cells.Find(S(c.what), XlOmitted(), I(-4123), I(c.lookAt), I(c.order), 1,
                                COleVariant(short(c.matchCase ? 1 : 0), VT_BOOL));
    if (!c.row) {
      EXPECT_EQ(hit, nullptr) << CStringA(c.what);
      if (hit) hit->Release();
      continue;
    }
    ASSERT_NE(hit, nullptr) << CStringA(c.what);
    // Takes over the reference from Find, so this path needs no Release of its own.
    Range r(hit);
    EXPECT_EQ(r.GetRow(), c.row) << CStringA(c.what);
    EXPECT_EQ(r.GetColumn(), c.col) << CStringA(c.what);
  }
}

TEST(XlAuto, CopiesAndPastesBetweenWorkbooks) {
  Excel xl;
  _Workbook one = xl.Add(), two = xl.Add();
  _Worksheet s1(one.GetActiveSheet()), s2(two.GetActiveSheet());
  Range c1(s1.GetCells());
  c1.SetItem(I(1), I(1), S(L"甲"));
  c1.SetItem(I(1), I(2), COleVariant(2.5));
  c1.SetItem(I(2), I(1), S(L"a\tb"));
  Range a1 = Cell(s1, 1, 1);
  Range block(a1.GetResize(I(2), I(2)));
  Range row2(Cell(s1, 2, 1).GetResize(I(1), I(2)));
  row2.Merge(COleVariant(short(0), VT_BOOL));
  // The source row and column get sizes unlike the default, so that the comparison after the paste
  // would notice if they came along.
  a1.SetRowHeight(COleVariant(30.0));
  a1.SetColumnWidth(COleVariant(25.0));
  // With no destination given, the block goes to the clipboard, where the test can read it as
  // text.
  block.Copy(XlOmitted());
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(h, nullptr);
  // The text is copied out while the memory is locked. The handle still belongs to the clipboard,
  // so it is unlocked but not freed.
  std::wstring text(static_cast<const wchar_t*>(GlobalLock(h)));
  GlobalUnlock(h);
  CloseClipboard();
  // Tabs part the cells and CR LF ends each row. The cell that holds a tab is quoted, and the
  // covered B2 leaves an empty field after the last tab.
  EXPECT_EQ(text, L"甲\t2.5\r\n\"a\tb\"\t\r\n");
  Range b3 = Cell(s2, 3, 2);
  // Paste without a destination goes to the selection, so the order matters. From B3 on, A1 lands
  // in B3, B1 in C3, and the merged A2:B2 in B4:C4.
  b3.Select();
  s2.Paste(XlOmitted(), XlOmitted());
  EXPECT_EQ(Text(Cell(s2, 3, 2)), L"甲");
  EXPECT_EQ(COleVariant(Cell(s2, 3, 3).GetValue()).dblVal, 2.5);
  EXPECT_EQ(COleVariant(Cell(s2, 4, 2).GetMergeCells()).boolVal, VARIANT_TRUE);
  // the target's row heights and column widths stay as they were
  EXPECT_EQ(COleVariant(Cell(s2, 3, 2).GetRowHeight()).dblVal, COleVariant(Cell(s2, 9, 2).GetRowHeight()).dblVal);
  EXPECT_EQ(COleVariant(Cell(s2, 3, 2).GetColumnWidth()).dblVal, COleVariant(Cell(s2, 3, 9).GetColumnWidth()).dblVal);
  // plain text from another program goes in by tabs and lines
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Drops what Copy left behind, so the next paste finds just the plain text set below.
  EmptyClipboard();
  std::wstring plain = L"x\t7\r\ny\t8\r\n";
  // SetClipboardData needs movable memory. The extra character is the terminator, and once the
  // call succeeds the memory belongs to the system, so it is not freed here.
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, (plain.size() + 1) * sizeof(wchar_t));
  wcscpy(static_cast<wchar_t*>(GlobalLock(g)), plain.c_str());
  GlobalUnlock(g);
  SetClipboardData(CF_UNICODETEXT, g);
  CloseClipboard();
  Range e1 = Cell(s2, 1, 5);
  e1.Select();
  s2.Paste(XlOmitted(), XlOmitted());
  EXPECT_EQ(Text(Cell(s2, 2, 5)), L"y");
  // Pasted at E1, the 8 lands in F2. It must arrive as a number and not as text.
  EXPECT_EQ(COleVariant(Cell(s2, 2, 6).GetValue()).vt, VT_R8);
}

TEST(XlAuto, SavingClosingAndReadOnly) {
  TempDir dir;
  std::string file = dir.File("keep.xlsx");
  Excel xl;
  {
    _Workbook book = xl.Add();
    EXPECT_EQ(book.GetFullName(), L"Book1");
    Range(_Worksheet(book.GetActiveSheet()).GetCells()).SetItem(I(1), I(1), S(L"old"));
    SaveAs(book, file);
    book.Close(COleVariant(short(0), VT_BOOL), S(L""), COleVariant(short(0), VT_BOOL));
  }
  // These bytes are the baseline: every later attempt that should leave the file alone is compared
  // with them.
  std::string saved = officetest::ReadAll(file);
  {
    // changes closed without saving are discarded
    _Workbook book = xl.Open(file);
    Range(_Worksheet(book.GetActiveSheet()).GetCells()).SetItem(I(1), I(1), S(L"new"));
    book.Close(COleVariant(short(0), VT_BOOL), S(L""), COleVariant(short(0), VT_BOOL));
    EXPECT_EQ(officetest::ReadAll(file), saved);
    // Closing must also take the book out of the collection, counting the first one closed above.
    EXPECT_EQ(Workbooks(xl.app.GetWorkbooks()).GetCount(), 0);
  }
  {
    // read-only refuses its own file; elsewhere works
    _Workbook book = xl.Open(file, true);
    Range(_Worksheet(book.GetActiveSheet()).GetCells()).SetItem(I(1), I(1), S(L"new"));
    // MFC throws its exceptions as pointers, so the expected type is a pointer too.
    EXPECT_THROW(book.Save(), COleDispatchException*);
    EXPECT_THROW(SaveAs(book, file), COleDispatchException*);
    EXPECT_EQ(officetest::ReadAll(file), saved);
    // Saving under another name ties the book to that file, which is why the Save below writes
    // other.xlsx and not the read-only one.
    SaveAs(book, dir.File("other.xlsx"));
    // a failed save keeps the old file
    Range(_Worksheet(book.GetActiveSheet()).GetCells()).SetItem(I(1), I(1), S(L"newer"));
    std::string other = officetest::ReadAll(dir.File("other.xlsx"));
    ZkFailNextSaves(1);
    EXPECT_THROW(book.Save(), COleDispatchException*);
    // Set back to 0 so that no later save in this process is made to fail.
    ZkFailNextSaves(0);
    EXPECT_EQ(officetest::ReadAll(dir.File("other.xlsx")), other);
  }
}

TEST(XlAuto, BadFilesFailOpenWithADispatchException) {
  TempDir dir;
  std::string good = officetest::ReadAll(std::string(ZK_OFFICE_TEST_DATA) + "/minimal.xlsx");
  // The first third of a zip lacks the directory at its end, the second file is no zip at all, and
  // the third does not exist.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"trunc.xlsx", good.substr(0, good.size() / 3)}, {"text.xlsx", "hello"}, {"missing.xlsx", ""}};
  Excel xl;
  for (const auto& c : cases) {
    // Only missing.xlsx starts with an m, so it is the one that never reaches the disk.
    if (*c.name != 'm') officetest::WriteAll(dir.File(c.name), c.bytes);
    // Caught by hand because the description is checked too, and because an MFC exception must be
    // deleted by whoever catches it.
    try {
      xl.Open(dir.File(c.name));
      ADD_FAILURE() << c.name;
    } catch (COleDispatchException* e) {
      EXPECT_FALSE(e->m_strDescription.IsEmpty());
      e->Delete();
    }
  }
  // A failed open must not leave a half-loaded book in the collection.
  EXPECT_EQ(Workbooks(xl.app.GetWorkbooks()).GetCount(), 0);
}

TEST(XlAuto, RunningInstanceHandOverAndTheSwitch) {
  TempDir dir;
  const char* oldTmp = getenv("TMPDIR");
  // Copied now, since the pointer from getenv may no longer hold the old value after setenv.
  std::string keep = oldTmp ? oldTmp : "";
  setenv("TMPDIR", dir.path.c_str(), 1);
  std::vector<ZkShellCallW> calls;
  ZkShellCallRecorder before = ZkSetShellCallRecorder([&](const ZkShellCallW& c) { calls.push_back(c); });
  {
    // Uses _Application directly, because the destructor of the Excel helper would call Quit and
    // the workbooks must be handed to the user instead.
    _Application app;
    ASSERT_TRUE(app.CreateDispatch(L"Excel.Application"));
    ASSERT_TRUE(ZkXlMakeRunning(app.m_lpDispatch));
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(L"Excel.Application", &clsid), S_OK);
    IUnknown* unk = nullptr;
    ASSERT_EQ(GetActiveObject(clsid, nullptr, &unk), S_OK);
    // A client that asks for the active object must get this very object and not a new server.
    EXPECT_EQ(static_cast<void*>(unk), static_cast<void*>(app.m_lpDispatch));
    unk->Release();
    Workbooks books(app.GetWorkbooks());
    _Workbook saved(books.Add(I(1)));
    SaveAs(saved, dir.File("saved.xlsx"));
    _Workbook fresh(books.Add(I(1)));
    // The first book used up the number 1 although it was since saved under another name.
    EXPECT_EQ(fresh.GetFullName(), L"Book2");
    EXPECT_NE(app.GetHwnd(), 0);
    app.SetVisible(TRUE);
    app.SetUserControl(TRUE);
    ZkXlStopRunning(app.m_lpDispatch);
    EXPECT_NE(GetActiveObject(clsid, nullptr, &unk), S_OK);
  }
  // The recorder refers to the local list of calls, so the earlier one is put back before the
  // assertions below can leave the function.
  ZkSetShellCallRecorder(before);
  if (oldTmp) setenv("TMPDIR", keep.c_str(), 1);
  else unsetenv("TMPDIR");
  // the saved workbook as its file, the fresh one saved first
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(ZkNativePath(calls[0].file), dir.File("saved.xlsx"));
  // A book that was never saved has no file to hand over, so it is written first, under its own
  // name, to a folder with the user's id in the temporary directory.
  EXPECT_EQ(ZkNativePath(calls[1].file), dir.File("zk-" + std::to_string(getuid()) + "/Book2.xlsx"));
  zkxl::XlWorkbook back;
  EXPECT_NO_THROW(back.Load(ZkNativePath(calls[1].file)));
  // Quit ends a running instance
  {
    _Application app;
    ASSERT_TRUE(app.CreateDispatch(L"Excel.Application"));
    ASSERT_TRUE(ZkXlMakeRunning(app.m_lpDispatch));
    app.Quit();
    IUnknown* unk = nullptr;
    EXPECT_NE(GetActiveObject(CLSID_ZkExcelApplication, nullptr, &unk), S_OK);
  }
  setenv("ZK_OFFICE_OFF", "1", 1);
  _Application off;
  EXPECT_FALSE(off.CreateDispatch(L"Excel.Application"));
  // Taken out again, since the setting would stop later tests in this process from creating the
  // application.
  unsetenv("ZK_OFFICE_OFF");
}

namespace {

// Answers every property with the same 32-bit number.
struct NegativeServer : ZkDispatchObject {
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* r, EXCEPINFO*, UINT*) override {
    if (!r) return DISP_E_MEMBERNOTFOUND;
    VariantInit(r);
    r->vt = VT_I4;
    r->lVal = -7;
    return S_OK;
  }
};

TEST(XlClient, LongResultsKeepTheirSign) {
  NegativeServer* s = new NegativeServer;
  _Application app;
  // FALSE means that the wrapper does not release the object. The test keeps the one reference
  // from new, shares it between two wrappers, and releases it after both are detached.
  app.AttachDispatch(s, FALSE);
  // Read as unsigned, -7 would come out as 4294967289.
  EXPECT_EQ(-7, app.GetHwnd());
  Workbooks books;
  books.AttachDispatch(s, FALSE);
  EXPECT_EQ(-7, books.GetCount());
  books.DetachDispatch();
  app.DetachDispatch();
  s->Release();
}

}  // namespace

namespace {

// A format given here wins over the name: 6 writes commas even into named.xls.
void SaveAsFormat(_Workbook& book, const std::string& path, const COleVariant& format) {
  COleVariant o = XlOmitted();
  book.SaveAs(S(CString(path.c_str())), format, o, o, o, o, 0, o, o, o, o);
}

// What Python's csv module reads of a file, one repr'd row a line.
std::string PythonRows(const TempDir& dir, const std::string& file, const char* delimiter) {
  // The delimiter is pasted into Python source, so a tab is passed as a backslash and a t.
  // utf-8-sig drops the byte order mark, and newline='' leaves line breaks inside quotes to the
  // csv module.
  return officetest::Python(dir, "import csv\nwith open('" + file +
                                     "', newline='', encoding='utf-8-sig') as f:\n"
                                     "    for row in csv.reader(f, delimiter='" + delimiter + "'):\n"
                                     "        print(repr(row))\n");
}

}  // namespace

TEST(XlAuto, SavingUnderATextNameWritesTheActiveSheetAsDelimitedText) {
  TempDir dir;
  Excel x;
  _Workbook book = x.Add();
  _Worksheet sheet(book.GetActiveSheet());
  Range cells(sheet.GetCells());
  auto put = [&](long r, long c, const COleVariant& v) { cells.SetItem(I(r), I(c), v); };
  put(1, 1, S(L"名称"));
  put(1, 2, S(L"a,b"));
  put(1, 3, S(L"say \"hi\""));
  put(2, 1, S(L"two\nlines"));
  put(2, 2, COleVariant(0.000123456789));
  put(2, 3, COleVariant(1234567.125));
  // The one cell in column D makes every row four fields wide: rows 1 and 2 end with an empty
  // field and row 3 starts with three.
  put(3, 4, S(L"  spaced  "));
  const std::string rows =
      "['名称', 'a,b', 'say \"hi\"', '']\n"
      "['two\\nlines', '0.000123456789', '1234567.125', '']\n"
      "['', '', '', '  spaced  ']\n";
  struct Case {
    const char* name;
    long format;  // 0: left out
    const char* delimiter;
  } cases[] = {
      {"out.csv", 0, ","},
      {"OUT2.CSV", 0, ","},
      {"out.txt", 0, "\\t"},
      {"named.xls", 6, ","},      // xlCSV asked for
      {"named2.dat", -4158, "\\t"},  // xlText asked for
  };
  // One book is saved under each name in turn. It ends up tied to named2.dat as tab-separated
  // text, which the Save after the loop relies on.
  for (const auto& c : cases) {
    std::string file = dir.File(c.name);
    if (c.format) SaveAsFormat(book, file, I(c.format));
    else SaveAs(book, file);
    // The three bytes are the UTF-8 byte order mark, expected in each text file.
    EXPECT_EQ(officetest::ReadAll(file).compare(0, 3, "\xEF\xBB\xBF"), 0) << c.name;
    EXPECT_EQ(PythonRows(dir, file, c.delimiter), rows) << c.name;
  }
  // Save keeps writing text to a text file
  put(3, 1, S(L"later"));
  book.Save();
  EXPECT_NE(PythonRows(dir, dir.File("named2.dat"), "\\t").find("'later'"), std::string::npos);
  // any other name is a workbook
  SaveAs(book, dir.File("book.xlsx"));
  // A zip archive starts with PK.
  EXPECT_EQ(officetest::ReadAll(dir.File("book.xlsx")).compare(0, 2, "PK"), 0);

  // LibreOffice reads the CSV with the same values
  if (access("/usr/bin/soffice", X_OK) == 0) {
    // as a user's LibreOffice opens it: comma-separated, UTF-8
    officetest::Run("HOME='" + dir.path + "' /usr/bin/soffice --headless -env:UserInstallation=file://" + dir.path +
                    "/lo --infilter=CSV:44,34,76,1 --convert-to xlsx --outdir '" + dir.File("lo") + "' '" +
                    dir.File("out.csv") + "' >/dev/null 2>&1");
    const std::string ods = dir.File("lo/out.xlsx");
    std::string got = officetest::Python(dir, "import openpyxl\nws = openpyxl.load_workbook('" + ods +
                                                  "').active\nfor r in ws.iter_rows(values_only=True):\n    print(r)\n");
    EXPECT_NE(got.find("'名称', 'a,b', 'say \"hi\"'"), std::string::npos) << got;
    EXPECT_NE(got.find("0.000123456789"), std::string::npos) << got;
    EXPECT_NE(got.find("'two\\nlines'"), std::string::npos) << got;
  }
}

TEST(XlAuto, ValuesKeepTheirDigitsAndLineBreaksWrapInATallEnoughRow) {
  TempDir dir;
  Excel x;
  _Workbook book = x.Add();
  _Worksheet sheet(book.GetActiveSheet());
  Range cells(sheet.GetCells());
  // Each number must read back as the shortest digits that still name the same double, so
  // 123456789012345678 becomes 123456789012345680.
  struct Case {
    double value;
    const char* python;  // repr of what openpyxl reads
  } numbers[] = {
      {0.000123456789, "0.000123456789"}, {0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"},
      {123456789012345678.0, "123456789012345680"}, {-2.5e-300, "-2.5e-300"}, {42, "42"},
  };
  long row = 1;
  for (const auto& n : numbers) cells.SetItem(I(row++), I(1), COleVariant(n.value));
  // Three lines at the default 15 points need 45, the height expected for row 1. Row 2 has one
  // line and must get no height at all.
  cells.SetItem(I(1), I(2), S(L"one\ntwo\nthree"));  // row 1: three lines
  cells.SetItem(I(2), I(2), S(L"one line"));
  // The height is set before the text, so the two lines, which need 30 points, find 60 already
  // there and must not lower it.
  Range(sheet.GetRange(S(L"B3"), S(L"B3"))).SetRowHeight(I(60));
  cells.SetItem(I(3), I(2), S(L"a\nb"));  // already tall enough: kept
  std::string file = dir.File("v.xlsx");
  SaveAs(book, file);
  std::string got = officetest::Python(dir, R"(
import openpyxl
ws = openpyxl.load_workbook(')" + file + R"(').active
for r in range(1, 7):
    print(repr(ws.cell(r, 1).value))
for r in range(1, 4):
    c = ws.cell(r, 2)
    print(bool(c.alignment.wrap_text), ws.row_dimensions[r].height)
)");
  std::string want;
  for (const auto& n : numbers) want += std::string(n.python) + "\n";
  want += "True 45.0\nFalse None\nTrue 60.0\n";
  EXPECT_EQ(got, want);
}
