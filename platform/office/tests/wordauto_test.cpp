// The Word automation objects, driven through the client classes only, with
// python-docx, headless LibreOffice and poppler reading what they save.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include <shellapi.h>
#include <winclip.h>
#include <richmodel.h>
#include <word.h>
#include <zkwin.h>

#include "office_support.h"
#include "word_support.h"
#include "worddoc.h"

using officetest::TempDir;

namespace {

// COM's mark for an optional argument left out: an error variant holding DISP_E_PARAMNOTFOUND. An
// empty string or a zero would count as a value given.
COleVariant Omitted() { return COleVariant(long(DISP_E_PARAMNOTFOUND), VT_ERROR); }
COleVariant I2(short v) { return COleVariant(v); }
// Takes UTF-8, as the literals and paths here are, and widens it first, so Chinese text reaches
// the automation call intact.
COleVariant S(const std::string& s) { return COleVariant(CString(ZkFromUtf8(s).c_str())); }

// The description of the dispatch exception f raises; empty when none.
std::string Raised(const std::function<void()>& f) {
  // Catches dispatch exceptions and nothing else; another kind passes through and fails the test.
  // An exception without a description comes back as "?", so that an empty result means f returned
  // normally.
  try {
    f();
  } catch (COleDispatchException* e) {
    std::string d = ZkToUtf8(std::wstring(LPCWSTR(e->m_strDescription)));
    // MFC exceptions are thrown by pointer and the catcher must free them; the description is
    // already copied into d.
    e->Delete();
    return d.empty() ? "?" : d;
  }
  return std::string();
}

// One running Word for the length of a test. Tests declare it before their documents and
// selections, so C++ destroys those wrappers first and Quit runs last.
struct Word {
  _WordApplication app;
  Word() {
    COleException e;
    // EXPECT rather than ASSERT, because ASSERT returns from the function and a constructor
    // doesn't allow that. After a failure the object still exists with a null dispatch, which the
    // destructor checks.
    EXPECT_TRUE(app.CreateDispatch(L"Word.Application", &e)) << std::hex << e.m_sc;
  }
  ~Word() {
    if (!app.m_lpDispatch) return;
    // Declines to save changes, so documents a test leaves modified don't hold up the end of the
    // program.
    COleVariant no = I2(0), orig = I2(1), route = I2(0);
    app.Quit(&no, &orig, &route);
  }
  _WordDocument Add() {
    WordDocuments docs(app.GetDocuments());
    COleVariant o = Omitted(), n = I2(0);
    return _WordDocument(docs.Add(&o, &n));
  }
  _WordDocument Open(const std::string& path, bool readOnly = false) {
    WordDocuments docs(app.GetDocuments());
    // Only the name and the read-only flag vary; f turns the other switches off and e fills the
    // text arguments.
    COleVariant file = S(path), f = I2(0), ro = I2(readOnly ? 1 : 0), e = S("");
    return _WordDocument(docs.Open(&file, &f, &ro, &f, &e, &e, &f, &e, &e, &f));
  }
};

// Goes through the document's own window rather than the application's current selection, so a
// test with two documents open can work in both without activating either.
WordSelection Sel(_WordDocument& doc) {
  WordWindow w(doc.GetActiveWindow());
  return WordSelection(w.GetSelection());
}

// Selects the whole story, then moves the start up to the end, which leaves an empty selection
// there; setting its text inserts. The new text lands before the final paragraph mark: appending
// "text" to a new document gives "text\r". A "\r" inside the text begins a new paragraph.
void Append(_WordDocument& doc, const std::string& text) {
  WordSelection s = Sel(doc);
  s.WholeStory();
  s.SetStart(s.GetEnd());
  s.SetText(CString(ZkFromUtf8(text).c_str()));
}

// Runs one forward search that ignores case and accepts parts of words. With replace 0 it just
// selects the next match, 1 replaces one match and 2 replaces all. With wrap 1 the search goes on
// from the start of the story after its end; with 0 it stops there.
BOOL Find(WordSelection& s, const std::string& what, const std::string& with, short replace, short wrap = 1) {
  WordFind f(s.GetFind());
  COleVariant text = S(what), no = I2(0), yes = I2(1), w = I2(wrap), by = S(with), how = I2(replace);
  return f.Execute(&text, &no, &no, &no, &no, &no, &yes, &w, &no, &by, &how);
}

// Saves under the format number given. The tests here use 0 for a Word document, 2 for plain text,
// 6 for rich text and 12 for the XML package; the file's name can also have a say, as the
// rich-text tests show.
void SaveAs(_WordDocument& doc, const std::string& path, short format = 0) {
  COleVariant file = S(path), fmt = I2(format), no = I2(0), e = S("");
  doc.SaveAs(&file, &fmt, &no, &e, &no, &e, &no, &no, &no, &no, &no);
}

std::string Text(WordSelection& s) { return ZkToUtf8(std::wstring(LPCWSTR(s.GetText()))); }

std::string Story(_WordDocument& doc) {
  WordSelection s = Sel(doc);
  // The selection belongs to the document, so reading the story would otherwise move it under the
  // caller. Restoring the start first and the end second keeps the start at or before the end at
  // both steps.
  long a = s.GetStart(), b = s.GetEnd();
  s.WholeStory();
  std::string t = Text(s);
  s.SetStart(a), s.SetEnd(b);
  return t;
}

// Formats every occurrence of what, as the script functions do.
void FormatAll(_WordDocument& doc, const std::string& what, const std::function<void(_WordFont&)>& apply) {
  // The search wraps, so it would go on finding the same places forever; a start position seen
  // before ends the loop. In the report below "12.5" stands at 17 and 29, and the third pass
  // returns to one of them. This relies on apply changing formats and not lengths, which would
  // shift the positions. The limit of 100 passes is a second stop.
  WordSelection s = Sel(doc);
  std::set<long> done;
  for (int pass = 0; pass < 100 && Find(s, what, "", 0); pass++) {
    if (!done.insert(s.GetStart()).second) break;
    _WordFont f(s.GetFont());
    apply(f);
  }
}

}  // namespace

// Builds a report by automation alone, then checks it from outside: python-docx reads the runs and
// sizes, and LibreOffice with poppler shows that the text and the picture reach the page.
TEST(WordAuto, BuildsAReportThatOtherProgramsRead) {
  TempDir dir;
  Word w;
  _WordDocument doc = w.Add();
  EXPECT_EQ(doc.GetFullName(), L"Document1");
  Append(doc, "计算书 Report");
  Append(doc, "\rLoad: OLD-VALUE kN and ");
  // The second OLD-VALUE goes in as two pieces, so a search that looks at one insertion at a time
  // would miss it.
  Append(doc, "OLD-");
  Append(doc, "VALUE again\rsub super under strike double");
  // a format in the middle of the search text: the find crosses run borders
  {
    WordSelection s = Sel(doc);
    ASSERT_TRUE(Find(s, "D-V", "", 0));
    _WordFont(s.GetFont()).SetItalic(1);
  }
  WordSelection s = Sel(doc);
  // The lower-case search must match the upper-case text. Replacing all leaves nothing for the
  // next search, which therefore has to return FALSE.
  ASSERT_TRUE(Find(s, "old-value", "12.5", 2));
  EXPECT_FALSE(Find(s, "OLD-VALUE", "x", 2));
  FormatAll(doc, "12.5", [](_WordFont& f) {
    f.SetSize(16);
    f.SetColorIndex(6);
    f.SetBold(1);
  });
  // Matches may be parts of words, so none of the words formatted here may occur inside another;
  // otherwise a format would spread to a second word.
  FormatAll(doc, "sub", [](_WordFont& f) { f.SetSubscript(1); });
  FormatAll(doc, "super", [](_WordFont& f) { f.SetSuperscript(1); });
  FormatAll(doc, "under", [](_WordFont& f) { f.SetUnderline(1); });
  FormatAll(doc, "strike", [](_WordFont& f) { f.SetStrikeThrough(1), f.SetDoubleStrikeThrough(0); });
  FormatAll(doc, "double", [](_WordFont& f) { f.SetStrikeThrough(0), f.SetDoubleStrikeThrough(1); });
  FormatAll(doc, "Report", [](_WordFont& f) { f.SetItalic(1); });
  // the picture at the end, sized in points
  std::string wmf = dir.File("pic.wmf");
  officetest::WriteAll(wmf, wordtest::Wmf(192, 96));
  s.WholeStory();
  s.SetStart(s.GetEnd());
  {
    WordInlineShapes shapes(s.GetInlineShapes());
    // The variant takes over the reference that GetRange returns, without adding one, and releases
    // it when it is destroyed. Releasing the range separately would free it twice.
    COleVariant no = I2(0), yes = I2(1), range;
    range.vt = VT_DISPATCH;
    range.pdispVal = s.GetRange();
    WordInlineShape shape(shapes.AddPicture(CString(ZkFromUtf8(wmf).c_str()), &no, &yes, &range));
    // The metafile is 192 units wide at 96 units per inch, so 2 inches, which is 144 points. This
    // is its natural size before the calls below change it.
    EXPECT_FLOAT_EQ(shape.GetWidth(), 144);
    shape.SetHeight(100);
    shape.SetWidth(200);
  }
  // The picture counts as one character of the story and reads as "/"; the final "\r" is the
  // document's last paragraph mark.
  EXPECT_EQ(Story(doc), "计算书 Report\rLoad: 12.5 kN and 12.5 again\rsub super under strike double/\r");
  std::string file = dir.File("report.docx");
  SaveAs(doc, file);
  EXPECT_EQ(ZkNativePath(std::wstring(LPCWSTR(doc.GetFullName()))), file);

  std::string out = wordtest::Dump(dir, file);
  EXPECT_NE(out.find("P 计算书 Report\n"), std::string::npos) << out;
  EXPECT_NE(out.find("P Load: 12.5 kN and 12.5 again\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("OLD"), std::string::npos) << out;
  // both replaced texts: 16 pt, bold, red
  size_t first = out.find("R '12.5' 16.0 True None None None None None None FF0000");
  EXPECT_NE(first, std::string::npos) << out;
  // Searching from first + 1 demands a second run of this kind, so both replacements are checked.
  // Its italic column is None: the italic set in the middle of a search text must not carry over
  // to the replacement.
  EXPECT_NE(out.find("R '12.5' 16.0 True None None None None None None FF0000", first + 1), std::string::npos) << out;
  // python-docx reads subscript and superscript from one property of the run: when it is set, one
  // is True and the other False, and when it is missing both are None.
  EXPECT_NE(out.find("R 'sub' None None None None None None True False None"), std::string::npos) << out;
  EXPECT_NE(out.find("R 'super' None None None None None None False True None"), std::string::npos) << out;
  EXPECT_NE(out.find("R 'under' None None None True None None None None None"), std::string::npos) << out;
  // Switching a strike off explicitly is stored as such, so it reads False here and not None.
  EXPECT_NE(out.find("R 'strike' None None None None True False None None None"), std::string::npos) << out;
  EXPECT_NE(out.find("R 'double' None None None None False True None None None"), std::string::npos) << out;
  EXPECT_NE(out.find("R 'Report' None None True"), std::string::npos) << out;
  EXPECT_NE(out.find("S 200.0 100.0"), std::string::npos) << out;

  // LibreOffice lays it out: the replaced texts, no search text, ink where the picture stands
  std::string pdf = officetest::LibreOfficeConvert(dir, file, "pdf", "pdf");
  ASSERT_FALSE(pdf.empty()) << "LibreOffice is missing";
  std::string text = officetest::Run("pdftotext '" + pdf + "' - 2>&1");
  EXPECT_NE(text.find("12.5 kN and 12.5 again"), std::string::npos) << text;
  EXPECT_EQ(text.find("OLD"), std::string::npos) << text;
  // At 36 dots per inch a point is half a pixel, so the picture of 200 x 100 points covers 100 x
  // 50 pixels.
  std::string pgm = officetest::Run("pdftoppm -r 36 -gray -f 1 -l 1 '" + pdf + "' 2>/dev/null");
  // a P5 image: find a solid dark block of 60 x 30 pixels (the picture is 100 x 50 here)
  int width = 0, height = 0, maxv = 0, consumed = 0;
  // %n stores how many characters were read but doesn't count as a conversion, hence 3. The pixels
  // begin one byte further on, after the single whitespace that ends the header.
  ASSERT_EQ(sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &maxv, &consumed), 3) << pgm.substr(0, 20);
  const unsigned char* px = reinterpret_cast<const unsigned char*>(pgm.data()) + consumed + 1;
  // Has to come before the scan, which indexes px by width and height without checking the length
  // again.
  ASSERT_GE(pgm.size(), size_t(consumed + 1 + width * height));
  bool ink = false;
  // A 60 x 30 window has 40 pixels of play across and 20 down inside the picture, so steps of 5
  // are sure to place one wholly within it. Testing every third pixel is enough to tell a solid
  // block from text.
  for (int y = 0; y + 30 <= height && !ink; y += 5)
    for (int x = 0; x + 60 <= width && !ink; x += 5) {
      bool all = true;
      for (int yy = y; yy < y + 30 && all; yy += 3)
        for (int xx = x; xx < x + 60 && all; xx += 3) all = px[yy * width + xx] < 100;
      ink = all;
    }
  EXPECT_TRUE(ink) << "no picture on the page";
}

// Positions count characters from 0: in "one two one two" the words start at 0, 4, 8 and 12, and
// the paragraph mark is at 15.
TEST(WordAuto, FindSelectsReplacesAndWraps) {
  Word w;
  _WordDocument doc = w.Add();
  Append(doc, "one two one two");
  WordSelection s = Sel(doc);
  // The rows run in order on one document. The first six leave the text alone; the seventh turns
  // the "one" at 8 into "1", selected as 8 to 9, and the last deletes both "two" from the text
  // that leaves. A new row that replaces text changes what the rows after it must expect.
  struct Case {
    long start, end;   // the selection before
    const char* what;
    const char* with;
    short replace, wrap;
    BOOL found;
    long selStart, selEnd;
    const char* story;
  } cases[] = {
      // select only: the next occurrence after a selection, nothing changed
      {0, 0, "two", "", 0, 1, TRUE, 4, 7, "one two one two\r"},
      {4, 7, "two", "", 0, 1, TRUE, 12, 15, "one two one two\r"},
      // wrapping finds one before the selection; without it, nothing
      {13, 13, "ONE", "", 0, 1, TRUE, 0, 3, "one two one two\r"},
      {13, 13, "one", "", 0, 0, FALSE, 13, 13, "one two one two\r"},
      // an absent text changes nothing, selection included
      {2, 5, "three", "x", 2, 1, FALSE, 2, 5, "one two one two\r"},
      {2, 5, "three", "x", 1, 1, FALSE, 2, 5, "one two one two\r"},
      // one replaced: the replacement becomes the selection
      {5, 5, "one", "1", 1, 1, TRUE, 8, 9, "one two 1 two\r"},
      // all replaced
      {0, 0, "two", "", 2, 1, TRUE, 0, 0, "one  1 \r"},
  };
  for (const auto& c : cases) {
    // The start is set before the end, and may pass the old end for a moment, as in going from 0-3
    // to 13-13; setting the end last settles the selection.
    s.SetStart(c.start);
    s.SetEnd(c.end);
    EXPECT_EQ(Find(s, c.what, c.with, c.replace, c.wrap), c.found) << c.what << c.start;
    EXPECT_EQ(s.GetStart(), c.selStart) << c.what << c.start;
    EXPECT_EQ(s.GetEnd(), c.selEnd) << c.what << c.start;
    EXPECT_EQ(Story(doc), c.story) << c.what << c.start;
  }
}

// Fills the tags of one document with the story of another, while the table and the header of the
// target must survive.
TEST(WordAuto, TagsTakeAnotherDocumentsStoryThroughTheClipboard) {
  TempDir dir;
  std::string target = dir.File("target.docx"), source = dir.File("source.docx"), out = dir.File("out.docx");
  std::string made = officetest::Python(dir, R"(
import docx
d = docx.Document()
d.add_paragraph('Before [TAG] after')
t = d.add_table(rows=2, cols=2)
t.cell(1, 1).text = 'kept cell'
d.add_paragraph('and [tag] again')
d.sections[0].header.paragraphs[0].text = 'kept header'
d.save(')" + target + R"(')
s = docx.Document()
p = s.add_paragraph()
r = p.add_run('Inserted ')
r.bold = True
p.add_run('text with [TAG] inside')
s.save(')" + source + R"(')
print('made')
)");
  // The script prints "made" as its last step, so finding the word shows that both files were
  // saved; otherwise the output holds Python's error.
  ASSERT_NE(made.find("made"), std::string::npos) << made;
  Word w;
  _WordDocument doc = w.Open(target);
  _WordDocument src = w.Open(source, true);
  WordSelection from = Sel(src);
  from.WholeStory();
  // Copying comes before the replacing loop, which pastes the same clipboard contents twice.
  from.Copy();
  WordView view(WordWindow(doc.GetActiveWindow()).GetView());
  BOOL shown = view.GetShowFieldCodes();
  view.SetShowFieldCodes(TRUE);
  WordSelection s = Sel(doc);
  int pastes = 0;
  // bounded as the script functions bound it: the pasted story holds the tag too
  for (int i = 0; i < 2 && Find(s, "[tag]", "", 1); i++, pastes++) s.Paste();
  view.SetShowFieldCodes(shown);
  EXPECT_EQ(pastes, 2);
  COleVariant no = I2(0), orig = I2(1);
  src.Close(&no, &orig, &no);
  EXPECT_EQ(WordDocuments(w.app.GetDocuments()).GetCount(), 1);
  SaveAs(doc, out);
  std::string check = officetest::Python(dir, R"(
import docx
d = docx.Document(')" + out + R"(')
print('T', len(d.tables), d.tables[0].cell(1, 1).text)
print('H', d.sections[0].header.paragraphs[0].text)
for p in d.paragraphs:
    print('P', p.text, [r.bold for r in p.runs if r.text.startswith('Inserted')])
)");
  EXPECT_NE(check.find("T 1 kept cell"), std::string::npos) << check;
  EXPECT_NE(check.find("H kept header"), std::string::npos) << check;
  EXPECT_NE(check.find("P Before Inserted text with [TAG] inside [True]"), std::string::npos) << check;
  // The copied story brings its paragraph mark along, which splits the target's paragraph: what
  // followed the tag becomes a paragraph of its own, leading space included.
  EXPECT_NE(check.find("P  after"), std::string::npos) << check;
  EXPECT_NE(check.find("P and Inserted text with [TAG] inside [True]"), std::string::npos) << check;
  // the clipboard also holds the plain text for other programs
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle still belongs to the clipboard, so the text is copied into plain before
  // EmptyClipboard frees it, and the handle is not freed here.
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  std::wstring plain = h ? static_cast<const wchar_t*>(GlobalLock(h)) : L"";
  if (h) GlobalUnlock(h);
  EmptyClipboard();
  CloseClipboard();
  // The story's "\r" becomes "\r\n" in the plain text, as CF_UNICODETEXT expects.
  EXPECT_EQ(plain, L"Inserted text with [TAG] inside\r\n");
}

TEST(WordAuto, DocumentsOpenSaveAndCloseAsWordDoes) {
  TempDir dir;
  Word w;
  _WordDocument doc = w.Add();
  Append(doc, "text");
  // relative names go to the file-open folder
  w.app.ChangeFileOpenDirectory(CString(ZkFromUtf8(dir.path).c_str()));
  SaveAs(doc, "plain.txt", 2);
  // Plain text leaves out the final paragraph mark, so the file holds exactly the four letters.
  EXPECT_EQ(officetest::ReadAll(dir.File("plain.txt")), "text");
  SaveAs(doc, "rel.docx");
  EXPECT_EQ(ZkNativePath(std::wstring(LPCWSTR(doc.GetFullName()))), dir.File("rel.docx"));
  EXPECT_NE(Raised([&] { SaveAs(doc, "x.pdf", 17); }), "");
  EXPECT_NE(Raised([&] { w.app.ChangeFileOpenDirectory(L"/no/such/folder"); }), "");
  // an open document is found again, not opened twice
  _WordDocument again = w.Open(dir.File("REL.DOCX"));
  WordDocuments docs(w.app.GetDocuments());
  // The document was saved as rel.docx and opened as REL.DOCX, so the comparison with open
  // documents must ignore case.
  EXPECT_EQ(docs.GetCount(), 1);
  EXPECT_TRUE(again.GetSaved());
  // files that are no Word document fail with a dispatch exception
  officetest::WriteAll(dir.File("old.doc"), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(1024, '\0'));
  officetest::WriteAll(dir.File("bad.docx"), "PK\x03\x04 broken");
  officetest::WriteAll(dir.File("notes.txt"), "line one\nline two\n");
  EXPECT_NE(Raised([&] { w.Open(dir.File("old.doc")); }).find("97-2003"), std::string::npos);
  EXPECT_NE(Raised([&] { w.Open(dir.File("bad.docx")); }), "");
  EXPECT_NE(Raised([&] { w.Open(dir.File("missing.docx")); }), "");
  _WordDocument notes = w.Open(dir.File("notes.txt"));
  // Line feeds become paragraph marks, and the one that ends the file doesn't add an empty
  // paragraph.
  EXPECT_EQ(Story(notes), "line one\rline two\r");
  // The two documents are rel.docx and notes.txt; the three failed opens must leave nothing behind
  // in the collection.
  EXPECT_EQ(docs.GetCount(), 2);
  COleVariant file = S(dir.File("x.docx"));
  // The collection counts from 1, so 2 is the document opened last.
  COleVariant idx(2L);
  _WordDocument second(docs.Item(&idx));
  EXPECT_EQ(ZkNativePath(std::wstring(LPCWSTR(second.GetFullName()))), dir.File("notes.txt"));
  COleVariant no = I2(0), orig = I2(1);
  notes.Close(&no, &orig, &no);
  EXPECT_EQ(docs.GetCount(), 1);
  // The wrapper still holds its object after Close, so the call gets through and has to raise.
  EXPECT_NE(Raised([&] { notes.GetFullName(); }), "");
  // a picture that is no picture
  officetest::WriteAll(dir.File("nopic.wmf"), "nothing");
  WordSelection s = Sel(doc);
  WordInlineShapes shapes(s.GetInlineShapes());
  COleVariant o = Omitted();
  EXPECT_NE(Raised([&] { shapes.AddPicture(CString(ZkFromUtf8(dir.File("nopic.wmf")).c_str()), &no, &no, &o); }), "");
  // a password is refused rather than silently dropped
  COleVariant pw = S("secret"), fmt = I2(0), e = S("");
  // Calls SaveAs directly because the helper above has no way to pass a password.
  EXPECT_NE(Raised([&] { doc.SaveAs(&file, &fmt, &no, &pw, &no, &e, &no, &no, &no, &no, &no); }), "");
}

TEST(WordAuto, RunningInstanceHandOverAndTheSwitch) {
  TempDir dir;
  const char* oldTmp = getenv("TMPDIR");
  // Copies the value, since the string from getenv may change with the setenv that follows;
  // afterwards oldTmp serves only to tell whether the variable was set.
  std::string keep = oldTmp ? oldTmp : "";
  setenv("TMPDIR", dir.path.c_str(), 1);
  std::vector<ZkShellCallW> calls;
  // The recorder collects the shell calls in a local vector, so the previous one must be put back
  // before that vector goes out of scope.
  ZkShellCallRecorder before = ZkSetShellCallRecorder([&](const ZkShellCallW& c) { calls.push_back(c); });
  {
    // Uses the bare application class, because the Word helper would call Quit at the end of the
    // block and this part is about an instance left to the user.
    _WordApplication app;
    ASSERT_TRUE(app.CreateDispatch(L"Word.Application"));
    ASSERT_TRUE(ZkWdMakeRunning(app.m_lpDispatch));
    IUnknown* unk = nullptr;
    ASSERT_EQ(GetActiveObject(CLSID_ZkWordApplication, nullptr, &unk), S_OK);
    // GetActiveObject must return the very object made running, not a new one. It adds a
    // reference, released on the next line.
    EXPECT_EQ(static_cast<void*>(unk), static_cast<void*>(app.m_lpDispatch));
    unk->Release();
    WordDocuments docs(app.GetDocuments());
    COleVariant o = Omitted(), n = I2(0);
    _WordDocument saved(docs.Add(&o, &n));
    SaveAs(saved, dir.File("saved.docx"));
    _WordDocument fresh(docs.Add(&o, &n));
    Append(fresh, "for the user");
    app.SetVisible(TRUE);
    app.Activate();
    ZkWdStopRunning(app.m_lpDispatch);
  }
  ZkSetShellCallRecorder(before);
  if (oldTmp) setenv("TMPDIR", keep.c_str(), 1);
  else unsetenv("TMPDIR");
  // One call for each document: the saved one under its own path, the unsaved one as a file named
  // after its title, Document2 because it was added second.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(ZkNativePath(calls[0].file), dir.File("saved.docx"));
  std::string handed = ZkNativePath(calls[1].file);
  EXPECT_NE(handed.find("Document2.docx"), std::string::npos) << handed;
  // Loads the file with the document class itself, so the check doesn't depend on the automation
  // objects under test.
  zkwd::WdDocument back;
  back.Load(handed);
  EXPECT_EQ(back.VisibleText(), L"for the user\r");
  {
    _WordApplication app;
    ASSERT_TRUE(app.CreateDispatch(L"Word.Application"));
    ASSERT_TRUE(ZkWdMakeRunning(app.m_lpDispatch));
    COleVariant no = I2(0), orig = I2(1);
    app.Quit(&no, &orig, &no);
    IUnknown* unk = nullptr;
    // Quit must take the instance off the running list even though app still holds a reference to
    // it.
    EXPECT_NE(GetActiveObject(CLSID_ZkWordApplication, nullptr, &unk), S_OK);
  }
  setenv("ZK_OFFICE_OFF", "1", 1);
  _WordApplication off;
  EXPECT_FALSE(off.CreateDispatch(L"Word.Application"));
  // The variable acts on the whole process, so leaving it set would make CreateDispatch fail in
  // later tests.
  unsetenv("ZK_OFFICE_OFF");
}

TEST(WordAuto, RichTextKeepsTextFormatsAndPictures) {
  TempDir dir;
  Word w;
  _WordDocument doc = w.Add();
  Append(doc, "标题 Title\rsecond line");
  FormatAll(doc, "Title", [](_WordFont& f) {
    f.SetBold(1);
    f.SetSize(16);
    f.SetColorIndex(6);
  });
  FormatAll(doc, "second", [](_WordFont& f) {
    f.SetItalic(1);
    f.SetSubscript(1);
  });
  FormatAll(doc, "line", [](_WordFont& f) {
    f.SetUnderline(3);
    f.SetSuperscript(1);
  });
  std::string wmf = wordtest::Wmf(96, 48);
  officetest::WriteAll(dir.File("p.wmf"), wmf);
  WordSelection s = Sel(doc);
  s.WholeStory();
  s.SetStart(s.GetEnd());
  {
    WordInlineShapes shapes(s.GetInlineShapes());
    COleVariant no = I2(0), yes = I2(1), o = Omitted();
    WordInlineShape shape(shapes.AddPicture(CString(ZkFromUtf8(dir.File("p.wmf")).c_str()), &no, &yes, &o));
    shape.SetHeight(50);
    shape.SetWidth(100);
  }
  std::string file = dir.File("report.rtf");
  SaveAs(doc, file, 6);

  // the rich edit model reads it back
  ZkRichDoc rich;
  ASSERT_TRUE(ZkRtfRead(officetest::ReadAll(file), &rich));
  // The edit model shows the picture as the object character U+FFFC and has no final paragraph
  // mark, unlike the story read through automation.
  EXPECT_EQ(rich.text, L"标题 Title\rsecond line\xFFFC");
  // One probe for each stretch of format: "Title" starts at 3, "second" at 9 and "line" at 16.
  // Heights are in twips, 20 to the point, so 16 points give 320 and the default 210 is 10.5
  // points.
  struct Case {
    size_t at;
    DWORD effects;
    LONG twips;
    BYTE underline;
  } cases[] = {
      {0, 0, 210, 0},
      {3, CFE_BOLD, 320, 0},
      {9, CFE_ITALIC | CFE_SUBSCRIPT, 210, 0},
      {16, CFE_UNDERLINE | CFE_SUPERSCRIPT, 210, CFU_UNDERLINEDOUBLE},
  };
  for (const auto& c : cases) {
    const CHARFORMAT2W& f = rich.fmts[c.at];
    // The automatic colour flags are masked out because they may be set on any character and are
    // not what the rows compare.
    EXPECT_EQ(f.dwEffects & ~(CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR), c.effects) << c.at;
    EXPECT_EQ(f.yHeight, c.twips) << c.at;
    EXPECT_EQ(f.bUnderlineType, c.underline) << c.at;
  }
  EXPECT_EQ(rich.fmts[3].crTextColor, RGB(255, 0, 0));
  ASSERT_EQ(rich.pictures.size(), 1u);
  EXPECT_EQ(rich.pictures[0]->kind, "wmf");
  // The file keeps the bare metafile. The placeable header that Wmf puts in front is 4 + 2 + 8 + 2
  // + 4 + 2 = 22 bytes long.
  EXPECT_EQ(rich.pictures[0]->data, wmf.substr(22));
  // The size set above, 100 x 50 points, in twips.
  EXPECT_EQ(rich.pictures[0]->width, 2000);
  EXPECT_EQ(rich.pictures[0]->height, 1000);

  // LibreOffice reads the same words
  std::string txt = officetest::LibreOfficeConvert(dir, file, "txt:Text (encoded):UTF8", "txt");
  ASSERT_FALSE(txt.empty()) << "LibreOffice is missing";
  std::string words = officetest::ReadAll(txt);
  EXPECT_NE(words.find("标题 Title"), std::string::npos) << words;
  EXPECT_NE(words.find("second line"), std::string::npos) << words;

  // and Word opens it again with its formats and picture
  _WordDocument back = w.Open(file);
  EXPECT_EQ(Story(back), "标题 Title\rsecond line/\r");
  WordSelection bs = Sel(back);
  ASSERT_TRUE(Find(bs, "Title", "", 0));
  _WordFont font(bs.GetFont());
  // Automation reports true as -1, not as the 1 that was set.
  EXPECT_EQ(font.GetBold(), -1);
  EXPECT_FLOAT_EQ(font.GetSize(), 16);
  EXPECT_EQ(font.GetColorIndex(), 6);
  WordInlineShapes shapes(back.GetInlineShapes());
  ASSERT_EQ(shapes.GetCount(), 1);
  EXPECT_FLOAT_EQ(WordInlineShape(shapes.Item(1)).GetWidth(), 100);
  // saved as a Word document under a rich-text name it stays rich text;
  // the XML document format asked for by number is a package, whatever the name
  SaveAs(back, dir.File("again.rtf"), 0);
  EXPECT_EQ(officetest::ReadAll(dir.File("again.rtf")).compare(0, 5, "{\\rtf"), 0);
  SaveAs(back, dir.File("again2.rtf"), 12);
  EXPECT_EQ(officetest::ReadAll(dir.File("again2.rtf")).compare(0, 2, "PK"), 0);
}

namespace {

// Find with Word's switches: wildcards, sounds like, all word forms.
BOOL FindWith(WordSelection& s, const std::string& what, const std::string& with, short replace, bool wildcards,
              bool soundsLike = false, bool wordForms = false) {
  // The same call as in Find, with the fourth to sixth arguments taken from the flags. Match case
  // stays off, so the case sensitivity of wildcard searches comes from the search itself.
  WordFind f(s.GetFind());
  COleVariant text = S(what), no = I2(0), yes = I2(1), w = I2(1), by = S(with), how = I2(replace);
  COleVariant wild = I2(wildcards ? 1 : 0), sound = I2(soundsLike ? 1 : 0), forms = I2(wordForms ? 1 : 0);
  return f.Execute(&text, &no, &no, &wild, &sound, &forms, &yes, &w, &no, &by, &how);
}

}  // namespace

TEST(WordAuto, WildcardSearchesUseWordsPatternSyntax) {
  Word w;
  _WordDocument doc = w.Add();
  const std::string story = "the cat sat on the mat; Cattle, 2024, lot loot looot?\r";
  // Leaves out the last "\r", because a new document already ends with a paragraph mark and would
  // otherwise have two.
  Append(doc, story.substr(0, story.size() - 1));
  WordSelection s = Sel(doc);
  // The expected text is the first match from the start of the story. "c*e" begins at the c of
  // "cat" and ends at the next e, in the second "the"; "[!a-z ]" stops at ";" because the capital
  // C comes later.
  struct Case {
    const char* pattern;
    const char* found;  // the selection's text afterwards; "" when nothing is found
  } cases[] = {
      {"?at", "cat"},            // one character
      {"c*e", "cat sat on the"}, // the shortest run of characters
      {"<Cat", "Cat"},           // start of a word, case kept
      {"<cat>", "cat"},          // a whole word
      {"at>", "at"},             // end of a word
      {"[0-9]{4}", "2024"},      // a class counted
      {"[!a-z ]", ";"},          // none of the class
      {"lo@t", "lot"},           // one or more
      {"lo{2,}t", "loot"},       // at least twice
      {"lo{3;3}t", "looot"},     // the list separator of other languages
      {"m[ae]t", "mat"},
      {"t\\?", "t?"},            // an escaped special character
      {"THE", ""},               // wildcard searches always match case
      {"^32on^32", " on "},      // a character by its code
  };
  for (const auto& c : cases) {
    s.SetStart(0);
    s.SetEnd(0);
    BOOL found = FindWith(s, c.pattern, "", 0, true);
    EXPECT_EQ(found, *c.found ? TRUE : FALSE) << c.pattern;
    if (found) EXPECT_EQ(Text(s), c.found) << c.pattern;
  }
  // without the switch the same text is searched as it stands
  s.SetStart(0);
  s.SetEnd(0);
  // Taken literally, "?at" doesn't occur: the one question mark stands at the end of the story.
  EXPECT_FALSE(FindWith(s, "?at", "", 0, false));

  // groups come back in the replacement; ^& is the whole text found
  s.SetStart(0);
  s.SetEnd(0);
  // The groups c and at come back in reverse order, which makes "cat" into "atc".
  EXPECT_TRUE(FindWith(s, "(c)(at)", "\\2\\1", 1, true));
  EXPECT_EQ(Text(s), "atc");
  EXPECT_TRUE(FindWith(s, "<[0-9]@>", "[^&]", 2, true));
  EXPECT_EQ(Story(doc), "the atc sat on the mat; Cattle, [2024], lot loot looot?\r");
}

TEST(WordAuto, FindRefusesWhatItCannotSearchAndBadPatterns) {
  Word w;
  _WordDocument doc = w.Add();
  // The text serves two purposes: "cat" is there for the refused searches to damage, and the run
  // of 40 letters makes the last pattern expensive.
  Append(doc, std::string(40, 'a') + " cat");
  WordSelection s = Sel(doc);
  struct Case {
    const char* pattern;
    bool wildcards, soundsLike, wordForms;
    const char* error;  // part of the description raised
  } cases[] = {
      {"kat", false, true, false, "sound like"},
      {"cats", false, false, true, "word forms"},
      {"[z-a]", true, false, false, "Pattern Match"},  // a range going down
      {"(cat", true, false, false, "Pattern Match"},
      {"cat)", true, false, false, "Pattern Match"},
      {"{2}", true, false, false, "Pattern Match"},    // a count after nothing
      {"a{x}", true, false, false, "Pattern Match"},
      {"[abc", true, false, false, "Pattern Match"},
      {"@a", true, false, false, "Pattern Match"},
      {"a^", true, false, false, "Pattern Match"},
  };
  for (const auto& c : cases) {
    s.SetStart(0);
    s.SetEnd(0);
    // Asks to replace all with "x", so a search that went ahead instead of raising would show up
    // in the story check after the loop. When nothing is raised the error is empty and the row
    // fails.
    std::string error = Raised([&] { FindWith(s, c.pattern, "x", 2, c.wildcards, c.soundsLike, c.wordForms); });
    EXPECT_NE(error.find(c.error), std::string::npos) << c.pattern << ": " << error;
  }
  EXPECT_EQ(Story(doc), std::string(40, 'a') + " cat\r");
  // a pattern that backtracks without end fails or misses, in bounded time
  s.SetStart(0);
  s.SetEnd(0);
  std::string error;
  // Starts as TRUE, so without an exception the test passes only if the search itself returned
  // FALSE. The story has no b, and the nested repeats can split the 40 letters in an enormous
  // number of ways.
  BOOL found = TRUE;
  error = Raised([&] { found = FindWith(s, "(a@)@(a@)@b", "", 0, true); });
  EXPECT_TRUE(!error.empty() || !found);
}

TEST(WordAuto, SavingUnderARichTextNameWritesRichText) {
  TempDir dir;
  Word w;
  _WordDocument doc = w.Add();
  Append(doc, "标题 Title\rsecond line");
  struct Case {
    const char* name;
    short format;
    const char* head;  // the file's first bytes
  } cases[] = {
      {"a.rtf", 0, "{\\rtf"},   // a Word document under a rich-text name
      {"b.RTF", 16, "{\\rtf"},  // the default format too, whatever the case
      {"c.docx", 0, "PK"},
      {"d.rtf", 12, "PK"},      // a format asked for by name stays what it is
  };
  for (const auto& c : cases) {
    std::string file = dir.File(c.name);
    SaveAs(doc, file, c.format);
    std::string bytes = officetest::ReadAll(file);
    // Compares just the first bytes, enough to tell rich text from a package; the name alone
    // proves nothing about the contents.
    EXPECT_EQ(bytes.compare(0, strlen(c.head), c.head), 0) << c.name;
  }
  std::string txt = officetest::LibreOfficeConvert(dir, dir.File("a.rtf"), "txt:Text (encoded):UTF8", "txt");
  ASSERT_FALSE(txt.empty()) << "LibreOffice is missing";
  std::string words = officetest::ReadAll(txt);
  EXPECT_NE(words.find("标题 Title"), std::string::npos) << words;
  EXPECT_NE(words.find("second line"), std::string::npos) << words;
  // The last save gave the open document the name d.rtf, so a.rtf is no longer the name of an open
  // document here.
  _WordDocument back = w.Open(dir.File("a.rtf"));
  EXPECT_EQ(Story(back), "标题 Title\rsecond line\r");
}
