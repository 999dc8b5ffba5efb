// The Word functions of scripts. With Word at hand they write into the run
// result's document at its active window's selection; without it they work
// on the run's plain output text.
#include <afxdisp.h>
#include <winclip.h>
#include <word.h>

#include "OfficeFunctionsCommon.h"

namespace office_functions {
namespace {

// Word's true and false are 16-bit integers in these calls.
COleVariant Flag(bool on) { return COleVariant(short(on ? 1 : 0)); }

// The run result's Word and its document, when Word is at hand.
struct WordOut {
  _WordApplication app;
  _WordDocument doc;

  explicit WordOut(CRunJScriptOut& out) {
    app = out.GetWordApp();
    if (app.m_lpDispatch && out.m_cWordDoc.m_lpDispatch) doc.COleDispatchDriver::operator=(out.m_cWordDoc);
  }
  bool Word() const { return app.m_lpDispatch != nullptr; }
  bool HasDoc() const { return doc.m_lpDispatch != nullptr; }
  WordSelection Selection() {
    WordWindow window(doc.GetActiveWindow());
    return WordSelection(window.GetSelection());
  }
};

// Shows field codes while alive, so searches see the codes; the old setting
// comes back afterwards.
class FieldCodesShown {
 public:
  explicit FieldCodesShown(_WordDocument& doc) {
    WordWindow window(doc.GetActiveWindow());
    view_.AttachDispatch(window.GetView());
    old_ = view_.GetShowFieldCodes();
    view_.SetShowFieldCodes(TRUE);
  }
  ~FieldCodesShown() {
    try {
      view_.SetShowFieldCodes(old_);
    } catch (CException* e) {
      e->Delete();
    }
  }

 private:
  WordView view_;
  BOOL old_ = FALSE;
};

// One find from the selection on (wrapping at the end); replace 0 selects
// the text found, 1 replaces it, 2 replaces every occurrence.
BOOL Find(WordSelection& sel, const CString& text, const CString& with, long replace) {
  WordFind find(sel.GetFind());
  COleVariant what(text), no = Flag(false), yes = Flag(true), wrap(long(1)), by(with), how(replace);
  return find.Execute(&what, &no, &no, &no, &no, &no, &yes, &wrap, &no, &by, &how);
}

// Positions in a list of the window layer: a std::vector<long> of ours
// would export its code, which system libraries that are never unloaded
// then bind to, so that this library could never be unloaded either.
typedef CDWordArray Positions;

bool Contains(const Positions& list, long value) {
  for (INT_PTR i = 0; i < list.GetSize(); i++)
    if (static_cast<long>(list[i]) == value) return true;
  return false;
}

// How many times a find from the selection meets text before it comes
// round again; the selection is put back.
int CountOccurrences(WordSelection& sel, const CString& text) {
  const long start = sel.GetStart(), end = sel.GetEnd();
  Positions seen;
  while (Find(sel, text, CString(), 0)) {
    const long at = sel.GetStart();
    if (Contains(seen, at)) break;
    seen.Add(static_cast<DWORD>(at));
  }
  sel.SetEnd(end);
  sel.SetStart(start);
  return static_cast<int>(seen.GetSize());
}

// The selection becomes an insertion point at the end of the document.
void SelectEnd(WordSelection& sel) {
  sel.WholeStory();
  sel.SetStart(sel.GetEnd());
}

void EmptyTheClipboard() {
  if (!OpenClipboard(NULL)) return;
  EmptyClipboard();
  CloseClipboard();
}

// The whole story of a document opened read-only from path, on the
// clipboard while use runs; the clipboard is emptied and the document
// closed again afterwards, whatever happens. The output document itself,
// once saved under path, is copied but stays open.
template <typename Use>
void WithCopiedDocument(WordOut& word, const CString& path, Use use) {
  WordDocuments docs(word.app.GetDocuments());
  COleVariant file(path), no = Flag(false), yes = Flag(true), empty(L""), automatic(short(0));
  _WordDocument source(docs.Open(&file, &no, &yes, &no, &empty, &empty, &no, &empty, &empty, &automatic));
  const bool own = word.HasDoc() && source.GetFullName().CompareNoCase(word.doc.GetFullName()) == 0;
  auto close = [&] {
    EmptyTheClipboard();
    if (own) return;
    COleVariant keep(short(0)), original(short(1)), route = Flag(false);
    source.Close(&keep, &original, &route);
  };
  try {
    // Copied through its content, so that a selection of the output
    // document stays where it is.
    WordRange(source.GetContent()).Copy();
    use();
  } catch (...) {
    close();
    throw;
  }
  close();
}

// The picture of the images, to be added into the document.
struct Picture : TempPicture {
  using TempPicture::TempPicture;
  // Adds the picture at the selection, sized as answered.
  void AddAt(_WordDocument& doc, WordSelection& sel) const {
    WordInlineShapes shapes(doc.GetInlineShapes());
    COleVariant no = Flag(false), yes = Flag(true);
    VARIANT range;
    VariantInit(&range);
    range.vt = VT_DISPATCH;
    range.pdispVal = sel.GetRange();
    LPDISPATCH added = nullptr;
    try {
      added = shapes.AddPicture(path, &no, &yes, &range);
    } catch (...) {
      VariantClear(&range);
      throw;
    }
    VariantClear(&range);
    WordInlineShape shape(added);
    if (shape.m_lpDispatch && width > 1e-4 && height > 1e-4) {
      shape.SetHeight(static_cast<float>(height));
      shape.SetWidth(static_cast<float>(width));
    }
  }
};

// The font settings a property text selects; one text may select several.
void ApplyFont(_WordFont& font, CString property, const CString& value) {
  property.MakeLower();
  const int number = _wtoi(value);
  auto is = [&](const wchar_t* word, std::initializer_list<const wchar_t*> parts) {
    if (property == word) return true;
    for (const wchar_t* p : parts)
      if (property.Find(p) >= 0) return true;
    return false;
  };
  if (is(L"size", {L"高", L"大"})) font.SetSize(static_cast<float>(_wtof(value)));
  if (is(L"color", {L"色"})) font.SetColorIndex(number);
  if (is(L"bold", {L"粗"})) font.SetBold(number);
  if (is(L"italic", {L"斜"})) font.SetItalic(number);
  if (is(L"sub", {L"下"})) font.SetSubscript(number);
  if (is(L"super", {L"上"})) font.SetSuperscript(number);
  if (is(L"under", {L"线"})) font.SetUnderline(number);
  if (is(L"strike", {L"划"})) {
    font.SetStrikeThrough(number == 1 ? 1 : 0);
    font.SetDoubleStrikeThrough(number == 2 ? 1 : 0);
  }
}

}  // namespace

void WordOpen() {
  Guarded([](CRunJScriptOut& out) {
    const CString path = AbsolutePath(Param(0));
    if (!CStringOpr::FindFile(path)) return;
    WordOut word(out);
    if (!word.Word()) {
      out.m_sPlainOut += FileText(path);
      return;
    }
    if (!word.HasDoc()) return;
    WordSelection sel = word.Selection();
    SelectEnd(sel);
    sel.SetText(L" ");
    WithCopiedDocument(word, path, [&sel] { sel.Paste(); });
  });
}

void WordInsert() {
  Guarded([](CRunJScriptOut& out) {
    const CString path = AbsolutePath(Param(0));
    const CString tag = Param(1);
    if (!CStringOpr::FindFile(path)) return;
    WordOut word(out);
    if (!word.Word()) {
      out.m_sPlainOut += FileText(path);
      return;
    }
    WithCopiedDocument(word, path, [&] {
      if (!word.HasDoc() || tag.IsEmpty()) return;
      FieldCodesShown codes(word.doc);
      WordSelection sel = word.Selection();
      // Only the tags there before the first insertion take the document,
      // so a document holding the tag itself cannot make this endless.
      for (int left = CountOccurrences(sel, tag); left > 0; left--) {
        if (!Find(sel, tag, CString(), 1)) break;
        sel.Paste();
      }
    });
  });
}

void WordSave() {
  Guarded([](CRunJScriptOut& out) {
    const CString path = AbsolutePath(Param(0));
    // The old file stays until the new content replaces it.
    if (!CStringOpr::AskReplaceFile(path)) return;
    WordOut word(out);
    if (!word.Word()) {
      CStringArray lines;
      lines.Add(out.m_sPlainOut);
      CStringOpr::SaveTextFile(lines, path);
      return;
    }
    if (!word.HasDoc()) return;
    CString folder;
    CStringOpr::getPath(path, folder);
    word.app.ChangeFileOpenDirectory(folder);
    COleVariant file(path), document(short(0)), no = Flag(false), empty(L"");
    word.doc.SaveAs(&file, &document, &no, &empty, &no, &empty, &no, &no, &no, &no, &no);
  });
}

void WordAdd() {
  Guarded([](CRunJScriptOut& out) {
    const CString text = Param(0);
    WordOut word(out);
    if (!word.Word()) {
      out.m_sPlainOut += text;
      return;
    }
    if (!word.HasDoc()) return;
    WordSelection sel = word.Selection();
    SelectEnd(sel);
    sel.SetText(text);
  });
}

void WordReplace() {
  Guarded([](CRunJScriptOut& out) {
    const CString searched = Param(0), with = Param(1);
    WordOut word(out);
    if (searched.IsEmpty()) return;
    if (!word.Word()) {
      out.m_sPlainOut.Replace(searched, with);
      return;
    }
    if (!word.HasDoc()) return;
    FieldCodesShown codes(word.doc);
    WordSelection sel = word.Selection();
    Find(sel, searched, with, 2);
  });
}

void WordAddImage() {
  Guarded([](CRunJScriptOut& out) {
    const CString ids = Param(0);
    const double width = Real(1);
    WordOut word(out);
    // The plain output text takes no pictures.
    if (!word.HasDoc()) return;
    Picture picture(ids, width);
    if (!picture.made) return;
    WordSelection sel = word.Selection();
    SelectEnd(sel);
    picture.AddAt(word.doc, sel);
  });
}

void WordReplaceImage() {
  Guarded([](CRunJScriptOut& out) {
    const CString tag = Param(0), ids = Param(1);
    const double width = Real(2);
    WordOut word(out);
    if (!word.HasDoc() || tag.IsEmpty()) return;
    Picture picture(ids, width);
    if (!picture.made) return;
    FieldCodesShown codes(word.doc);
    WordSelection sel = word.Selection();
    // Bounded like the document insertion: a tag matching the picture's own
    // place must not repeat for ever.
    for (int left = CountOccurrences(sel, tag); left > 0; left--) {
      if (!Find(sel, tag, CString(), 1)) break;
      picture.AddAt(word.doc, sel);
    }
  });
}

void WordFont() {
  Guarded([](CRunJScriptOut& out) {
    const CString searched = Param(0), property = Param(1), value = Param(2);
    WordOut word(out);
    // The plain output text has no fonts.
    if (!word.HasDoc() || searched.IsEmpty()) return;
    FieldCodesShown codes(word.doc);
    WordSelection sel = word.Selection();
    Positions done;
    for (int pass = 0; pass < 100; pass++) {
      if (!Find(sel, searched, CString(), 0)) break;
      const long at = sel.GetStart();
      if (Contains(done, at)) break;
      done.Add(static_cast<DWORD>(at));
      _WordFont font(sel.GetFont());
      ApplyFont(font, property, value);
    }
  });
}

}  // namespace office_functions
