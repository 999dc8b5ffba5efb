// The story model: positions and edits as Word counts them, searching,
// .docx round trips, a hand-made document, documents of python-docx and
// hostile files.
#include <gtest/gtest.h>

#include "office_support.h"
#include "word_support.h"
#include "worddoc.h"

using namespace zkwd;
using officetest::TempDir;

namespace {

// Exercises the document model of worddoc.h, where the story is a row of characters and paragraph
// marks addressed by position. Docx() wraps body XML into a minimal package in memory and
// FromText() fills an empty document, so the tests need no sample files. A typical test loads or
// builds a WdDocument, edits it by position, then compares VisibleText(), FormatAt() or the
// positions returned. Tests of saving also load the bytes into a second WdDocument and mostly have
// Python open the file, so that a mistake shared by the model's reader and writer still shows.
const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// Base of the relationship types: the tests append "/officeDocument", "/image", "/hyperlink" or
// "/oleObject" to it. The same string is also bound to the r: prefix in Docx().
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A package around the given body XML, with extra members.
std::string Docx(const std::string& body, std::vector<std::pair<std::string, std::string>> extra = {},
                 const std::string& docRels = "") {
  // The root element binds only the w: and r: prefixes, so a body that uses others, such as wp:,
  // a: or pic:, must declare them itself. The body is pasted in unescaped, which lets tests pass
  // broken XML on purpose.
  std::vector<std::pair<std::string, std::string>> m = {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Default Extension=\"bin\" ContentType=\"application/octet-stream\"/>"
       "<Override PartName=\"/word/document.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
      {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"x\" Type=\"" + kRel + "/officeDocument\" Target=\"word/document.xml\"/>"
                      "</Relationships>"},
      {"word/document.xml", "<w:document xmlns:w=\"" + kW + "\" xmlns:r=\"" + kRel + "\"><w:body>" + body +
                                "</w:body></w:document>"},
  };
  // Without docRels the package has no relationship part for the document at all, so most tests
  // also check that loading copes with its absence.
  if (!docRels.empty())
    m.push_back({"word/_rels/document.xml.rels",
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + docRels +
                     "</Relationships>"});
  for (auto& e : extra) m.push_back(e);
  return officetest::ZipOf(m);
}

// An empty document already holds one paragraph mark and SetText puts the text before it.
// FromText(L"abc") therefore reads "abc\r" and has length 4, not 3.
WdDocument FromText(const std::wstring& text) {
  WdDocument d;
  d.SetText(0, 0, text);
  return d;
}

}  // namespace

TEST(WordDoc, EditsCountPositionsAsWordDoes) {
  // The range from..to is half open, and end is the position just after the inserted text, as
  // SetText returns it. Taking 1..4 out of "ab\rcd" removes b, the mark and c, which leaves "ad\r"
  // and returns 1. Text is normalized before it is counted: "1\r\n2" goes in as three characters,
  // so inserting at 1 returns 4. A negative start is clamped to 0, so -5..1 replaces just the "a".
  struct Case {
    const wchar_t* start;
    long from, to;
    const wchar_t* text;
    const wchar_t* expect;
    long end;
  } cases[] = {
      {L"", 0, 0, L"abc", L"abc\r", 3},
      {L"abc", 3, 3, L"d", L"abcd\r", 4},
      {L"abc", 4, 4, L"d", L"abcd\r", 4},        // after the final mark: goes before it
      {L"abc", 0, 4, L"x", L"x\r", 1},           // the final mark stays
      {L"ab\rcd", 1, 4, L"", L"ad\r", 1},        // a mark taken out joins paragraphs
      {L"abc", 1, 2, L"1\r\n2", L"a1\r2c\r", 4},  // CRLF is one mark
      {L"abc", 1, 1, L"\t\x0B\x01", L"a\t\x0B" L"bc\r", 3},  // other controls are left out
      {L"abc", -5, 1, L"Z", L"Zbc\r", 1},
  };
  for (const auto& c : cases) {
    WdDocument d = FromText(c.start);
    long end = d.SetText(c.from, c.to, c.text);
    EXPECT_EQ(d.VisibleText(), c.expect) << c.start << " " << c.from;
    EXPECT_EQ(end, c.end) << c.start << " " << c.from;
    // Length() counts the final paragraph mark too, so it matches the whole expected string.
    EXPECT_EQ(d.Length(), long(wcslen(c.expect)));
  }
}

TEST(WordDoc, NewTextTakesTheFormatAtItsStart) {
  WdDocument d = FromText(L"plain");
  // The range stops before the paragraph mark at 5, which stays without bold. The insertion at 5
  // sits between the bold "n" and that plain mark, so bold there can only come from the character
  // before.
  d.Format(0, 5, [](WdFormat& f) { f.bold = 1; });
  d.SetText(5, 5, L" more");        // an insertion point takes the character before
  d.SetText(0, 1, L"P");            // a replaced range takes its first character
  // "plain" plus " more" is ten characters, and swapping "p" for "P" keeps that count, so
  // positions 0 to 9 cover all the text without the mark.
  for (long i = 0; i < 10; i++) EXPECT_EQ(d.FormatAt(i).bold, 1) << i;
  WdDocument e = FromText(L"ab");
  // Only "b" gets a size. Replacing it must give X the 20 of the character it replaces and not the
  // unset size, 0, of the "a" before it, which is the opposite of what a bare insertion point
  // does.
  e.Format(1, 2, [](WdFormat& f) { f.size = 20; });
  e.SetText(1, 2, L"XY");
  EXPECT_EQ(e.FormatAt(1).size, 20);
  EXPECT_EQ(e.FormatAt(0).size, 0);
}

TEST(WordDoc, FindsAcrossRunsWithoutCaseAndWraps) {
  // The words start at 0, 6 and 11, and the paragraph mark is at 16. A search from 1 thus finds
  // the second "alpha" at 11; from 12 it finds nothing ahead and gives 0 with wrapping or -1
  // without. "a\r" matches at 15, the last letter and its mark. Empty search text gives -1 rather
  // than a match at the start.
  WdDocument d = FromText(L"Alpha beta ALPHA");
  d.Format(2, 3, [](WdFormat& f) { f.italic = 1; });  // a run border inside the first "Alpha"
  struct Case {
    const wchar_t* what;
    long from;
    bool wrap, matchCase;
    long expect;
  } cases[] = {
      {L"alpha", 0, true, false, 0},   {L"alpha", 1, true, false, 11}, {L"alpha", 12, true, false, 0},
      {L"alpha", 12, false, false, -1}, {L"ALPHA", 0, true, true, 11}, {L"gamma", 0, true, false, -1},
      {L"", 0, true, false, -1},       {L"a\r", 0, true, false, 15},   // the paragraph mark is a character
  };
  for (const auto& c : cases) EXPECT_EQ(d.Find(c.what, c.from, c.wrap, c.matchCase), c.expect) << c.what << c.from;
}

TEST(WordDoc, SavedDocxReadsBackAndPythonDocxAgrees) {
  TempDir dir;
  // Positions: the two Chinese characters are 0 and 1, "Title" is 3 to 7, the mark 8, "second" 9
  // to 14 and "line" 16 to 19. The spaces at 2 and 15 stay unformatted, so every formatted word
  // becomes a run of its own, which the Python checks below rely on.
  WdDocument d = FromText(L"标题 Title\rsecond line");
  d.Format(0, 2, [](WdFormat& f) { f.size = 16, f.bold = 1, f.color = ZkWdColorOfIndex(6); });
  d.Format(3, 8, [](WdFormat& f) { f.italic = 1, f.underline = 1, f.vertAlign = 1; });
  d.Format(9, 15, [](WdFormat& f) { f.strike = 1, f.vertAlign = 2; });
  d.Format(16, 20, [](WdFormat& f) { f.dstrike = 1, f.underline = 3; });
  WdPicture pic;
  pic.data = wordtest::Wmf(100, 50);
  pic.ext = "wmf";
  // Picture sizes are in EMU, 12700 to the point, so this is 72 by 36 points, the figures looked
  // for in the dump's S line.
  pic.cx = 72 * 12700;
  pic.cy = 36 * 12700;
  // Length() - 1 is the place just before the final mark, so the picture ends the second
  // paragraph.
  d.AddPicture(d.Length() - 1, pic);
  std::string bytes = d.SaveDocx();

  WdDocument back;
  back.LoadDocx(bytes);
  EXPECT_EQ(back.VisibleText(), d.VisibleText());
  // This compares every position, the marks and the picture included. It relies on the text check
  // above, which shows that both documents count alike.
  for (long i = 0; i < d.Length(); i++) EXPECT_TRUE(back.FormatAt(i) == d.FormatAt(i)) << i;
  ASSERT_EQ(back.PicturePositions().size(), 1u);
  WdPicture* p = back.PictureAt(back.PicturePositions()[0]);
  EXPECT_EQ(p->data, pic.data);
  EXPECT_EQ(p->cx, pic.cx);
  // saved again, the picture keeps its one media part
  EXPECT_EQ(back.SaveDocx().size() / 1000, bytes.size() / 1000);

  std::string file = dir.File("a.docx");
  officetest::WriteAll(file, bytes);
  std::string out = wordtest::Dump(dir, file);
  EXPECT_NE(out.find("P 标题 Title"), std::string::npos) << out;
  EXPECT_NE(out.find("P second line"), std::string::npos) << out;
  // None stands for a property the run does not set, so these lines also prove that saving adds no
  // formatting of its own. The two vertAlign values come out as opposite pairs, False True for 1
  // and True False for 2, and underline 3 comes out as DOUBLE.
  EXPECT_NE(out.find("R '标题' 16.0 True None None None None None None FF0000"), std::string::npos) << out;
  EXPECT_NE(out.find("R 'Title' None None True True None None False True None"), std::string::npos) << out;
  EXPECT_NE(out.find("R 'second' None None None None True None True False None"), std::string::npos) << out;
  EXPECT_NE(out.find("R 'line' None None None DOUBLE (3) None True None None None"), std::string::npos) << out;
  EXPECT_NE(out.find("S 72.0 36.0"), std::string::npos) << out;
}

TEST(WordDoc, HandMadeDocumentKeepsWhatItDoesNotEdit) {
  // The body mixes what the model edits (runs, tab, line break) with what it must carry along:
  // centring, a bookmark, a PAGE field with its cached result 7, a table and the section's page
  // size. "Hello" is split over a bold Arial run and a plain one, so later edits have to cross a
  // run border.
  std::string body =
      "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:bookmarkStart w:id=\"0\" w:name=\"b\"/>"
      "<w:r><w:rPr><w:rFonts w:ascii=\"Arial\"/><w:b/></w:rPr><w:t>He</w:t></w:r><w:bookmarkEnd w:id=\"0\"/>"
      "<w:r><w:t xml:space=\"preserve\">llo </w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:tab/><w:t>x</w:t><w:br/><w:t>y</w:t></w:r></w:p>"
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
      "<w:p><w:r><w:t>end</w:t></w:r></w:p>"
      "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>";
  WdDocument d;
  // The extra member has a relationship of an unknown type, and its target is relative to word/.
  // Both the member and the relationship must survive the save.
  d.LoadDocx(Docx(body, {{"custom/extra.bin", "\x01\x02kept"}},
                  "<Relationship Id=\"rId9\" Type=\"urn:x\" Target=\"../custom/extra.bin\"/>"));
  // results shown: "Hello 7\tx\vy" + mark, the table as one position, "end" + mark
  EXPECT_EQ(d.VisibleText(), L"Hello 7\tx\vy\r/end\r");
  // Showing codes swaps the field's result for its instruction and so moves the positions behind
  // it. " PAGE " starts at 6, after "Hello ", which puts "page" at 7; with codes off, position 6
  // is the result "7". A position is only good for the setting under which it was found.
  d.showCodes = true;
  EXPECT_EQ(d.VisibleText(), L"Hello  PAGE \tx\vy\r/end\r");
  EXPECT_EQ(d.Find(L"page", 0, true, false), 7);
  d.showCodes = false;
  EXPECT_EQ(d.Find(L"lo 7", 0, true, false), 3);
  EXPECT_EQ(d.FormatAt(0).bold, 1);
  // -1 means that the run says nothing about bold, as opposed to 1 for on. Position 2 is the first
  // "l", in the run without properties.
  EXPECT_EQ(d.FormatAt(2).bold, -1);

  // The range covers both runs of "Hello". The new text takes the format of its first character,
  // so it is bold and Arial throughout.
  d.SetText(0, 5, L"Bye");
  std::string saved = d.SaveDocx();
  WdDocument back;
  back.LoadDocx(saved);
  EXPECT_EQ(back.VisibleText(), L"Bye 7\tx\vy\r/end\r");
  // Bold has a field of its own, so the only entry left in other is the font element, which the
  // model keeps without interpreting it.
  EXPECT_EQ(back.FormatAt(0).other.size(), 1u);  // the font stays with the run
  TempDir dir;
  std::string file = dir.File("k.docx");
  officetest::WriteAll(file, saved);
  // python-docx looks at what the edit did not touch: the table, the alignment, the page width,
  // the extra member with its relationship, the bookmark and the field code.
  std::string out = officetest::Python(dir, R"(
import docx, zipfile
d = docx.Document(')" + file + R"(')
print('T', len(d.tables), d.tables[0].cell(0, 0).text)
print('J', d.paragraphs[0].alignment)
print('W', d.sections[0].page_width.twips)
z = zipfile.ZipFile(')" + file + R"(')
print('X', z.read('custom/extra.bin'))
print('B', 'bookmarkStart' in z.read('word/document.xml').decode(), 'PAGE' in z.read('word/document.xml').decode())
print('R', 'rId9' in z.read('word/_rels/document.xml.rels').decode())
)");
  EXPECT_NE(out.find("T 1 cell"), std::string::npos) << out;
  EXPECT_NE(out.find("J CENTER"), std::string::npos) << out;
  EXPECT_NE(out.find("W 12240"), std::string::npos) << out;
  // The double backslashes are meant: Python prints the bytes in escaped form, so the output holds
  // the characters \x01 and not the control byte.
  EXPECT_NE(out.find("X b'\\x01\\x02kept'"), std::string::npos) << out;
  EXPECT_NE(out.find("B True True"), std::string::npos) << out;
  EXPECT_NE(out.find("R True"), std::string::npos) << out;
}

TEST(WordDoc, ClipboardFormRoundTripsAndRefusesDamage) {
  WdDocument d;
  d.LoadDocx(Docx("<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>ab</w:t></w:r></w:p><w:tbl/><w:p/>"));
  WdPicture pic;
  pic.data = wordtest::Wmf(10, 10);
  pic.ext = "wmf";
  pic.cx = pic.cy = 12700;
  // The story is "ab\r/\r" before this, and the picture at 1 makes it "a/b\r/\r". A picture and a
  // table both read as "/" and take one position each.
  d.AddPicture(1, pic);
  WdPiece piece = d.Copy(0, d.Length());
  std::string bytes = WdDocument::Serialize(piece);
  WdPiece back = WdDocument::Deserialize(bytes);
  ASSERT_EQ(back.atoms.size(), piece.atoms.size());
  WdDocument e;
  // The piece brings both of its paragraph marks and goes before the mark the new document already
  // has, hence the two marks at the end.
  e.Insert(0, back);
  EXPECT_EQ(e.VisibleText(), L"a/b\r/\r\r");
  EXPECT_EQ(e.FormatAt(0).italic, 1);
  // a hand-made piece: "A" and a paragraph mark with empty properties
  const std::string made("ZKWD\1\0\0\0"            // version 1
                         "\0\0\0\0\0\0\0\0\0\0\0\0"  // no namespaces, formats or pictures
                         "\1\0\0\0\0\0\0\0"          // one XML text, empty
                         "\2\0\0\0"                  // two atoms
                         "\0\0A\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
                         "\1\0\0\0\0\0\0\0\0\0\0\0\0\0\1\0\0\0"
                         "\0\0\0\0",                 // no relationships
                         4 + 4 + 12 + 8 + 4 + 18 + 18 + 4);
  // Here too the document's own mark follows the inserted one. The string above needs its explicit
  // length, because a plain literal would end at the first zero byte.
  WdDocument f;
  f.Insert(0, WdDocument::Deserialize(made));
  EXPECT_EQ(f.VisibleText(), L"A\r\r");
  // every truncation and a few wild counts fail cleanly
  for (size_t n = 0; n < bytes.size(); n++) EXPECT_THROW(WdDocument::Deserialize(bytes.substr(0, n)), WdError) << n;
  std::string wild = bytes;
  // Offset 8 is where the counts start, after the 4-byte tag and the 4-byte version. The low byte
  // comes first, so FF FF FF 7F reads as 2147483647, far more entries than the data could hold,
  // and must end in WdError.
  for (size_t at : {8u, 12u, 16u}) {
    std::string w = bytes;
    w[at] = '\xFF', w[at + 1] = '\xFF', w[at + 2] = '\xFF', w[at + 3] = '\x7F';
    EXPECT_THROW(WdDocument::Deserialize(w), WdError) << at;
  }
}

TEST(WordDoc, HostileFilesFailCleanly) {
  std::string good = Docx("<w:p><w:r><w:t>x</w:t></w:r></w:p>");
  std::string deep;
  for (int i = 0; i < 5000; i++) deep += "<w:sdt>";
  // These are 200 fields opened inside each other, with no end for any of them.
  std::string fields;
  for (int i = 0; i < 200; i++) fields += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>";
  // The order matters: the loop below picks out the one loadable document by its index, 5. A case
  // added before it shifts that index. The last two go in as rich text, since LoadBytes tells the
  // format from the bytes.
  const std::string cases[] = {
      good.substr(0, good.size() / 2),
      good.substr(0, 30),
      std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'),  // a Word 97 file
      Docx("<w:p><w:r><w:t>unclosed</w:r></w:p>"),
      officetest::ZipOf({{"[Content_Types].xml", "<Types/>"}}),  // no relationships
      Docx("<w:p/>").replace(0, 0, ""),
      officetest::ZipOf({{"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                         "relationships\"><Relationship Id=\"a\" Type=\"" + kRel +
                                             "/officeDocument\" Target=\"../../etc/passwd\"/></Relationships>"}}),
      officetest::ZipOf({{"_rels/.rels", "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>"}}),
      Docx(deep),
      Docx("<w:p>" + fields + "</w:p>"),
      "{\\rtf1 " + std::string(300, '{'),          // rich text nested too deeply
      "{\\rtf1 A{\\pict\\pngblip 8950",           // a picture cut off
  };
  int n = 0;
  for (const auto& c : cases) {
    // A fresh document for each case makes "\r" the known state to compare with after a failed
    // load.
    WdDocument d;
    if (n == 5) {  // the sound one among them
      EXPECT_NO_THROW(d.LoadBytes(c));
    } else {
      EXPECT_THROW(d.LoadBytes(c), WdError) << n;
      EXPECT_EQ(d.VisibleText(), L"\r") << n;  // a failed load leaves the document as it was
    }
    n++;
  }
}

TEST(WordDoc, PlainTextOpensAsParagraphs) {
  // A trailing line end closes the last paragraph and opens no empty one, so "one\r\ntwo\n" has
  // two marks. Byte order marks are dropped from the text. D6 D0 has no mark and is not valid
  // UTF-8, so it is read as GBK. The UTF-16 case gives its length, 6, because it contains zero
  // bytes.
  struct Case {
    std::string bytes;
    const wchar_t* expect;
  } cases[] = {
      {"one\r\ntwo\n", L"one\rtwo\r"},
      {"\xEF\xBB\xBF\xE4\xB8\xAD", L"中\r"},
      {"\xD6\xD0", L"中\r"},  // GBK
      {std::string("\xFF\xFEh\0i\0", 6), L"hi\r"},
      {"", L"\r"},
  };
  for (const auto& c : cases) {
    WdDocument d;
    d.LoadBytes(c.bytes);
    EXPECT_EQ(d.VisibleText(), c.expect) << c.bytes;
  }
}

TEST(WordDoc, PictureSizesFromTheirBytes) {
  std::string ext;
  double w = 0, h = 0;
  ASSERT_TRUE(ZkWdPictureInfo(wordtest::Wmf(144, 72), &ext, &w, &h));
  EXPECT_EQ(ext, "wmf");
  // The size comes back in points, with 96 units to the inch: 144 becomes 108 and 72 becomes 54.
  EXPECT_DOUBLE_EQ(w, 144 * 72.0 / 96);
  EXPECT_DOUBLE_EQ(h, 72 * 72.0 / 96);
  ASSERT_TRUE(ZkWdPictureInfo(wordtest::Png(), &ext, &w, &h));
  EXPECT_EQ(ext, "png");
  // One pixel at 96 to the inch is 0.75 points.
  EXPECT_DOUBLE_EQ(w, 0.75);
  EXPECT_FALSE(ZkWdPictureInfo("not a picture", &ext, &w, &h));
  // The start of a PNG signature is not enough: data that stops there is refused, not measured.
  EXPECT_FALSE(ZkWdPictureInfo("\x89PNG", &ext, &w, &h));
  EXPECT_EQ(ZkWdIndexOfColor(ZkWdColorOfIndex(6)), 6);
  EXPECT_EQ(ZkWdColorOfIndex(6), "FF0000");
  // A colour outside the index table gives 9999999, so it cannot be mistaken for a real index,
  // while "auto" is index 0.
  EXPECT_EQ(ZkWdIndexOfColor("123456"), 9999999);
  EXPECT_EQ(ZkWdIndexOfColor("auto"), 0);
}

TEST(WordDoc, PiecesTakeTheirPicturesAndLinksToAnotherDocument) {
  const std::string png = wordtest::Png();
  // Three kinds of reference are at stake: a link to an external target, an image embedded inside
  // a table, which the story shows as a single position, and an object whose data is another
  // package member.
  std::string body =
      "<w:p><w:hyperlink r:id=\"h1\"><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p>"
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:drawing>"
      "<wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
      "<wp:extent cx=\"12700\" cy=\"12700\"/><wp:docPr id=\"1\" name=\"p\"/>"
      "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr>"
      "<pic:cNvPr id=\"1\" name=\"p\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"img\"/>"
      "</pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>"
      "</w:tc></w:tr></w:tbl>"
      "<w:p><w:r><w:object r:id=\"ole1\"/></w:r><w:r><w:t>end</w:t></w:r></w:p>";
  WdDocument src;
  src.LoadDocx(Docx(body, {{"word/media/a.png", png}, {"word/embeddings/o.bin", "ole"}},
                    "<Relationship Id=\"h1\" Type=\"" + kRel + "/hyperlink\" Target=\"http://example.com/\" "
                    "TargetMode=\"External\"/><Relationship Id=\"img\" Type=\"" + kRel + "/image\" "
                    "Target=\"media/a.png\"/><Relationship Id=\"ole1\" Type=\"" + kRel + "/oleObject\" "
                    "Target=\"embeddings/o.bin\"/>"));
  // within the document a copy keeps its ids
  size_t rels = src.Package().rels.size();
  // The whole story is put in again before the final mark, so the source now holds two links, two
  // tables and two objects. The ids still mean the same thing in this package, so no relationship
  // is added.
  src.Insert(src.Length() - 1, src.Copy(0, src.Length()));
  EXPECT_EQ(src.Package().rels.size(), rels);
  // into another one, through the clipboard form
  WdDocument dst;
  dst.SetText(0, 0, L"Start ");
  // Position 6 is right behind "Start ". Going through Serialize means that the piece must carry
  // the picture bytes and link targets itself, as the receiver has no access to the source
  // package.
  dst.Insert(6, WdDocument::Deserialize(WdDocument::Serialize(src.Copy(0, src.Length()))));
  TempDir dir;
  std::string file = dir.File("d.docx");
  officetest::WriteAll(file, dst.SaveDocx());
  officetest::WriteAll(dir.File("p.png"), png);
  std::string out = officetest::Python(dir, R"(
import docx, zipfile
d = docx.Document(')" + file + R"(')
print('T', len(d.tables))
for r in d.part.rels.values():
    if r.is_external: print('E', r.target_ref)
    elif r.reltype.endswith('/image'): print('I', r.target_part.blob == open(')" + dir.File("p.png") + R"(', 'rb').read())
print('O', 'ole1' in zipfile.ZipFile(')" + file + R"(').read('word/document.xml').decode())
)");
  // Both tables of the doubled source arrive. The image is compared byte by byte with the PNG, so
  // a relationship that leads to wrong data would fail as well.
  EXPECT_NE(out.find("T 2"), std::string::npos) << out;
  EXPECT_NE(out.find("E http://example.com/"), std::string::npos) << out;
  EXPECT_NE(out.find("I True"), std::string::npos) << out;
  EXPECT_NE(out.find("O False"), std::string::npos) << out;  // what could not follow stayed behind
}

TEST(WordDoc, ControlCharactersInFontNamesAndTextsStillSaveADocumentThatReopens) {
  TempDir dir;
  // XML 1.0 cannot hold characters 01 and 1F even when escaped, so they have to be dropped from
  // the font name, while the quote, < , & and > can stay if they are escaped. Either mistake would
  // leave a document.xml that does not parse, which the reload and python-docx would both show.
  struct Case {
    const char* what;
    std::string rtf;
    std::wstring text;  // what the story reads back
  } cases[] = {
      {"font name with control characters", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Bad\\'01Fo\\'1fnt;}}\\f0 hello\\par}",
       L"hello\r"},
      {"font name of quotes and brackets", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil A\"<&>;}}\\f0 x\\par}", L"x\r"},
  };
  for (const auto& c : cases) {
    WdDocument d;
    ASSERT_NO_THROW(d.LoadRtf(c.rtf)) << c.what;
    std::string file = dir.File("f.docx");
    std::string bytes;
    ASSERT_NO_THROW(bytes = d.SaveDocx()) << c.what;
    officetest::WriteAll(file, bytes);
    WdDocument back;
    ASSERT_NO_THROW(back.LoadDocx(bytes)) << c.what;
    EXPECT_EQ(back.VisibleText(), c.text) << c.what;
    EXPECT_NE(wordtest::Dump(dir, file).find("P "), std::string::npos) << c.what;
  }
  // texts with what XML cannot hold: left out, the rest kept
  WdDocument d;
  // The literal is split after \x01 because the b would otherwise be read as another hex digit.
  // FFFE and a lone surrogate, D800, are not allowed in XML, so only a, b and c remain.
  d.SetText(0, 0, std::wstring(L"a\x01" L"b") + wchar_t(0xFFFE) + wchar_t(0xD800) + L"c");
  WdDocument back;
  ASSERT_NO_THROW(back.LoadDocx(d.SaveDocx()));
  EXPECT_EQ(back.VisibleText(), L"abc\r");
}

TEST(WordDoc, ZipBombsAreRefusedAndUnknownMembersAreNotInflated) {
  // 17 MiB of spaces deflate to a small fraction of that, so the packages stay small while the
  // member is huge once unpacked. The same padding is refused inside document.xml, which has to be
  // read, and accepted in a member that is merely carried along.
  std::string padding(17u << 20, ' ');
  {
    WdDocument d;
    EXPECT_THROW(d.LoadDocx(Docx("<w:p><w:r><w:t>x</w:t></w:r></w:p>" + padding)), WdError);
    EXPECT_EQ(d.VisibleText(), L"\r");
  }
  // a header the model does not read travels as stored
  std::string src = Docx("<w:p><w:r><w:t>body</w:t></w:r></w:p>", {{"word/big.bin", padding}});
  WdDocument d;
  ASSERT_NO_THROW(d.LoadDocx(src));
  d.SetText(0, 0, L"new ");
  std::string saved = d.SaveDocx();
  // Had the member been written out unpacked, the file would be about 17 MiB larger. The 4096
  // bytes leave room for the edit and for small differences in the parts written anew.
  EXPECT_LT(saved.size(), src.size() + 4096);
  WdDocument back;
  ASSERT_NO_THROW(back.LoadDocx(saved));
  EXPECT_EQ(back.VisibleText(), L"new body\r");
  TempDir dir;
  officetest::WriteAll(dir.File("a.docx"), src);
  officetest::WriteAll(dir.File("b.docx"), saved);
  // Size and CRC come from the zip directory, and the expected output is the source's pair printed
  // twice, so both files must describe the same member.
  EXPECT_EQ(officetest::Python(dir, "import zipfile\nfor f in ('a', 'b'):\n    i = zipfile.ZipFile('" + dir.path +
                                        "/' + f + '.docx').getinfo('word/big.bin')\n    print(i.file_size, i.CRC)\n"),
            officetest::Python(dir, "import zipfile\ni = zipfile.ZipFile('" + dir.path +
                                        "/a.docx').getinfo('word/big.bin')\nprint(i.file_size, i.CRC)\nprint(i.file_size, i.CRC)\n"));
}
