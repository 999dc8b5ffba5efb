// The Word automation objects over the story model.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <memory>

#include <afxwin.h>
#include <shellapi.h>
#include <windows.h>
#include <winclip.h>
#include <zkwin.h>

#include "officeauto.h"
#include "wordauto.h"
#include "worddispid.h"
#include "worddoc.h"
#include "xlauto.h"

using namespace zkwd;
using namespace zkoffice;

// {5A4B0002-7A6B-4F66-9C3E-0E1C2D3B4A51}
const CLSID CLSID_ZkWordApplication = {0x5A4B0002, 0x7A6B, 0x4F66, {0x9C, 0x3E, 0x0E, 0x1C, 0x2D, 0x3B, 0x4A, 0x51}};

namespace {

// Upper bound of 256 MiB that ReadPicture passes to the file read, so a huge file is refused with
// an error and not loaded.
constexpr size_t kMaxPicture = size_t(256) << 20;
// Pictures store their size in EMU while the height and width properties speak points: 914400 EMU
// to the inch over 72 points gives 12700, so a side of 100 points is kept as 1270000.
constexpr double kEmuPerPoint = 12700;
constexpr long kUndefined = 9999999;  // Word's answer for a mixed format

// A stretch of story: the selection, or a range object's own.
struct Span {
  // Half-open story positions: end is the first position after the stretch, and start equal to end
  // is a caret.
  long start = 0, end = 0;
};
typedef std::shared_ptr<Span> SpanPtr;

// One open document. Every automation object for it holds this state by shared pointer, so a
// script can keep objects after the document is closed; CheckOpen then turns their calls away.
// Code that changes the story must call Edited afterwards, or the selection and the live ranges
// point at the wrong text.
struct DocState : OpenFile {
  WdDocument model;
  SpanPtr sel = std::make_shared<Span>();
  // Held weakly because the range, font, find and shapes objects own the spans; one expires when
  // the last object using it goes.
  std::vector<std::weak_ptr<Span>> spans;  // live ranges, moved along with edits

  // Registers the span so that Edited can move it, and drops expired entries on the way so the
  // list does not grow with each range ever made. The positions are stored as given; users clamp
  // them before use.
  SpanPtr NewSpan(long a, long b) {
    auto s = std::make_shared<Span>(Span{a, b});
    spans.erase(std::remove_if(spans.begin(), spans.end(), [](const std::weak_ptr<Span>& w) { return w.expired(); }),
                spans.end());
    spans.push_back(s);
    return s;
  }
  // Start is settled first because end is then bounded by it. In a story of length 10, {12, 4}
  // becomes {10, 10}.
  void Clamp(Span& s) const {
    long len = model.Length();
    s.start = std::max(0L, std::min(s.start, len));
    s.end = std::max(s.start, std::min(s.end, len));
  }
  // [a, b) became n positions: every live span moves along.
  void Edited(long a, long b, long n) {
    dirty = true;
    auto move = [&](Span& s) {
      // A pure insertion needs its own rule, because the replacement branch would push a start
      // lying exactly at the insertion. With 3 positions inserted at 5, a span 5..8 grows to
      // 5..11, while 2..5 stays as it is.
      if (a == b) {
        if (s.start == a && s.end == a) {
          s.start = s.end = a + n;  // a caret at an insertion stays after it
        } else {
          if (s.start > a) s.start += n;
          if (s.end > a) s.end += n;
        }
      } else {
        if (s.start >= b) s.start += n - (b - a);
        else if (s.start > a) s.start = a;
        if (s.end >= b) s.end += n - (b - a);
        else if (s.end > a) s.end = a + n;
      }
      Clamp(s);
    };
    // The selection is not in the spans list, so it is moved here, once.
    move(*sel);
    for (auto& w : spans)
      if (auto s = w.lock()) move(*s);
  }
};
typedef std::shared_ptr<DocState> DocPtr;

struct AppState {
  std::vector<DocPtr> docs;
  // May be null; Active() turns that into an error for the script.
  DocPtr active;
  bool visible = false, quit = false;
  int nextDoc = 1;
  // Token of the running-object registration: ZkWdMakeRunning passes its address to be filled,
  // ZkWdStopRunning passes it again to revoke.
  DWORD rot = 0;
  std::wstring openDir;
  void Remove(const DocPtr& d) { CloseOpenFile(docs, active, d); }
};
typedef std::shared_ptr<AppState> AppPtr;

// --- the object base -----------------------------------------------------------------

struct WordApp {
  typedef WdError Error;
  static constexpr const wchar_t* kSource = L"Microsoft Word";
  static constexpr HRESULT kCode = HRESULT(0x800A1066);
  static void Before(DISPID) {}
};
typedef AutoObject<WordApp> WdObject;

// The first step of each document-bound object's Call, since those objects can outlive the open
// document.
void CheckOpen(const DocPtr& d) {
  if (!d || d->closed) Raise(L"The document has been closed.");
}

// --- Font ------------------------------------------------------------------------------

class FontObj : public WdObject {
 public:
  FontObj(DocPtr d, SpanPtr s) : doc_(std::move(d)), span_(std::move(s)) {}

 protected:
  // One value over the span's characters; kUndefined when they differ.
  template <class F>
  double Value(F get) {
    Span s = *span_;
    doc_->Clamp(s);
    if (s.start == s.end) return get(doc_->model.FormatAt(s.start));
    double v = 0;
    bool first = true;
    long pos = 0;
    for (const auto& a : doc_->model.Atoms()) {
      // Hidden atoms take up no position, so they must be skipped before pos is advanced.
      if (!doc_->model.Visible(a)) continue;
      bool in = pos >= s.start && pos < s.end;
      pos++;
      if (!in || (a.kind != WdKind::Char && a.kind != WdKind::Picture)) continue;
      double x = get(a.fmt ? *a.fmt : WdFormat());
      if (first) v = x, first = false;
      else if (x != v) return kUndefined;
    }
    return first ? get(doc_->model.FormatAt(s.start)) : v;
  }
  // Does nothing at a caret. Formatting shifts no positions, so setting dirty is enough and Edited
  // is not needed.
  void Apply(const std::function<void(WdFormat&)>& f) {
    Span s = *span_;
    doc_->Clamp(s);
    if (s.start == s.end) return;
    doc_->model.Format(s.start, s.end, f);
    doc_->dirty = true;
  }
  static long Flag(int v) { return v == 1 ? -1 : 0; }  // Word's True is -1
  bool Call(DISPID id, bool put, const Args& a, VARIANT* r) override {
    CheckOpen(doc_);
    switch (id) {
      case WDID_FONT_SIZE: {
        if (!put) {
          // A size of 0 or less means the text carries none of its own, so the document's default
          // stands in before values are compared.
          double v = Value([&](const WdFormat& f) { return f.size > 0 ? f.size : DefaultSize(); });
          // A float holds 9999999 exactly, so the mixed answer survives the narrowing.
          if (r) r->vt = VT_R4, r->fltVal = float(v);
          return true;
        }
        double size = Args::Num(a.Put());
        // Written as a negated range so that NaN fails it too.
        if (!(size >= 1 && size <= 1638)) Raise(L"The value is out of range.");
        // For example 10.3 doubles to 20.6, rounds to 21 and is stored as 10.5.
        size = std::round(size * 2) / 2;  // Word keeps half points
        Apply([&](WdFormat& f) { f.size = size; });
        return true;
      }
      case WDID_FONT_COLORINDEX: {
        if (!put) {
          SetI4(r, long(Value([](const WdFormat& f) { return double(ZkWdIndexOfColor(f.color)); })));
          return true;
        }
        long v = Args::Long(a.Put());
        if (v < 0 || v > 16) Raise(L"The value is out of range.");
        std::string color = ZkWdColorOfIndex(int(v));
        Apply([&](WdFormat& f) { f.color = color; });
        return true;
      }
      case WDID_FONT_BOLD: return Switch(put, a, r, &WdFormat::bold);
      case WDID_FONT_ITALIC: return Switch(put, a, r, &WdFormat::italic);
      // Single and double strikethrough name each other as partner, so switching one on clears the
      // other.
      case WDID_FONT_STRIKETHROUGH: return Switch(put, a, r, &WdFormat::strike, &WdFormat::dstrike);
      case WDID_FONT_DOUBLESTRIKETHROUGH: return Switch(put, a, r, &WdFormat::dstrike, &WdFormat::strike);
      case WDID_FONT_SUPERSCRIPT:
      case WDID_FONT_SUBSCRIPT: {
        // Both properties share one field, 1 for superscript and 2 for subscript, so turning one
        // on replaces the other. Turning one off clears the field only if it holds that same
        // value: superscript off leaves a subscript alone.
        int mine = id == WDID_FONT_SUPERSCRIPT ? 1 : 2;
        if (!put) {
          SetI4(r, long(Value([&](const WdFormat& f) { return double(f.vertAlign == mine ? -1 : 0); })));
          return true;
        }
        bool on = Args::Bool(a.Put());
        Apply([&](WdFormat& f) {
          if (on) f.vertAlign = mine;
          else if (f.vertAlign == mine) f.vertAlign = 0;
        });
        return true;
      }
      case WDID_FONT_UNDERLINE: {
        if (!put) {
          // A negative underline value is reported as 0, no underline.
          SetI4(r, long(Value([](const WdFormat& f) { return double(std::max(0, f.underline)); })));
          return true;
        }
        long v = Args::Long(a.Put());
        // The accepted values have gaps, 5 and 8 among them, so a simple range check would let
        // wrong ones through.
        static const long kinds[] = {0, 1, 2, 3, 4, 6, 7, 9, 10, 11, 20, 23, 25, 26, 27, 39, 43, 55};
        if (std::find(std::begin(kinds), std::end(kinds), v) == std::end(kinds)) Raise(L"The value is out of range.");
        Apply([&](WdFormat& f) { f.underline = int(v); });
        return true;
      }
    }
    return false;
  }
  // An on/off format; turning it on turns off its exclusive partner.
  bool Switch(bool put, const Args& a, VARIANT* r, int WdFormat::*field, int WdFormat::*partner = nullptr) {
    if (!put) {
      SetI4(r, long(Value([&](const WdFormat& f) { return double(Flag(f.*field)); })));
      return true;
    }
    long v = Args::Long(a.Put());
    Apply([&](WdFormat& f) {
      int old = f.*field == 1 ? 1 : 0;
      int now = v == 9999998 ? 1 - old : v != 0 ? 1 : 0;  // wdToggle
      f.*field = now;
      // The partner is changed only where it is actually on; any other value it holds is kept.
      if (now && partner && f.*partner == 1) f.*partner = 0;
    });
    return true;
  }
  // Reads the size from the raw text of the styles part, where it stands in half points: a value
  // of 22 gives 11. Without a styles part the answer is 10.5, and without a size near the defaults
  // it is 10.
  double DefaultSize() const {
    const auto& parts = doc_->model.Package().parts;
    auto it = parts.find("word/styles.xml");
    if (it == parts.end()) return 10.5;
    size_t d = it->second.find("rPrDefault");
    size_t sz = d == std::string::npos ? d : it->second.find("<w:sz w:val=\"", d);
    // The 2000-character limit keeps the search from picking up the size of some later style when
    // the defaults name none.
    if (sz == std::string::npos || sz > d + 2000) return 10;
    // 13 is the length of the searched text, so the number starts right there; atof stops at the
    // closing quote.
    return atof(it->second.c_str() + sz + 13) / 2;
  }
  DocPtr doc_;
  SpanPtr span_;
};

// --- inline shapes -----------------------------------------------------------------------

class ShapeObj : public WdObject {
 public:
  ShapeObj(DocPtr d, WdPicturePtr p) : doc_(std::move(d)), pic_(std::move(p)) {}

 protected:
  bool Call(DISPID id, bool put, const Args& a, VARIANT* r) override;
  DocPtr doc_;
  WdPicturePtr pic_;
};

IDispatch* NewRange(const DocPtr& d, long a, long b);

bool ShapeObj::Call(DISPID id, bool put, const Args& a, VARIANT* r) {
  CheckOpen(doc_);
  if (id == WDID_SHAPE_RANGE) {
    // The position is found afresh by walking the visible atoms until one owns this same picture;
    // the range then covers that single position. A picture that was deleted is never met, and the
    // call raises.
    long pos = 0;
    for (const auto& at : doc_->model.Atoms()) {
      if (!doc_->model.Visible(at)) continue;
      if (at.pic == pic_) return SetDisp(r, NewRange(doc_, pos, pos + 1)), true;
      pos++;
    }
    Raise(L"The picture is no longer in the document.");
  }
  if (id != WDID_SHAPE_HEIGHT && id != WDID_SHAPE_WIDTH) return false;
  // The reference lets reading and writing share one path. Setting one side leaves the other as it
  // is, with no scaling in proportion.
  int64_t& emu = id == WDID_SHAPE_HEIGHT ? pic_->cy : pic_->cx;
  if (!put) {
    if (r) r->vt = VT_R4, r->fltVal = float(double(emu) / kEmuPerPoint);
    return true;
  }
  double pt = Args::Num(a.Put());
  if (!(pt > 0 && pt <= 1e5)) Raise(L"The value is out of range.");
  emu = int64_t(std::llround(pt * kEmuPerPoint));
  // A new size moves no story positions, so the spans need no update.
  doc_->dirty = true;
  return true;
}

class ShapesObj : public WdObject {
 public:
  // span null: the whole document
  ShapesObj(AppPtr app, DocPtr d, SpanPtr s) : app_(std::move(app)), doc_(std::move(d)), span_(std::move(s)) {}

 protected:
  // Gathered anew on each call in story order, so a picture's index can change after an edit,
  // while a ShapeObj already handed out keeps its picture.
  std::vector<WdPicturePtr> InSpan() {
    Span s{0, doc_->model.Length()};
    if (span_) s = *span_, doc_->Clamp(s);
    std::vector<WdPicturePtr> out;
    long pos = 0;
    for (const auto& at : doc_->model.Atoms()) {
      if (!doc_->model.Visible(at)) continue;
      if (at.kind == WdKind::Picture && pos >= s.start && pos < s.end) out.push_back(at.pic);
      pos++;
    }
    return out;
  }
  bool Call(DISPID id, bool, const Args& a, VARIANT* r) override;
  AppPtr app_;
  DocPtr doc_;
  SpanPtr span_;
};

class RangeObj;

// --- Find ----------------------------------------------------------------------------------

class FindObj : public WdObject {
 public:
  FindObj(DocPtr d, SpanPtr s) : doc_(std::move(d)), span_(std::move(s)) {}

 protected:
  // Runs one Find.Execute: reads the options, picks the start point, then either replaces every
  // hit or moves the shared span onto a single one. The result tells whether anything was found.
  bool Call(DISPID id, bool, const Args& a, VARIANT* r) override {
    CheckOpen(doc_);
    if (id != WDID_FIND_EXECUTE) return false;
    // Arguments go by position: 0 the text, 1 match case, 2 whole word, 3 wildcards, 6 forward, 7
    // wrap, 9 the replacement, 10 how many to replace (0 none, 1 one, 2 all).
    std::wstring what = a.TextAt(0);
    bool matchCase = a.BoolAt(1, false), wholeWord = a.BoolAt(2, false), forward = a.BoolAt(6, true);
    const bool wildcards = a.BoolAt(3, false);
    // Searches by sound or by word forms need a language's lexicon: refused
    // rather than run as a plain search that would answer something else.
    if (a.BoolAt(4, false)) Raise(L"Searching for words that sound like the text is not supported here.");
    if (a.BoolAt(5, false)) Raise(L"Searching for all word forms of the text is not supported here.");
    long wrap = a.LongAt(7, 0);
    // Tells a missing replacement from an empty one: an empty string deletes the hits, while
    // without the argument the replace count is forced to 0 and the call only searches.
    bool replacing = a.At(9) != nullptr;
    std::wstring with = a.TextAt(9);
    long replace = a.LongAt(10, 0);
    if (replace < 0 || replace > 2) Raise(L"The value is out of range.");
    if (!replacing) replace = 0;
    // Word's special characters for paragraph marks and tabs; a wildcard
    // pattern reads its own carets
    auto special = [](std::wstring s) {
      // Each pass removes one caret and puts in none, so the loop ends.
      for (size_t p; (p = s.find(L"^p")) != std::wstring::npos;) s.replace(p, 2, L"\r");
      for (size_t p; (p = s.find(L"^t")) != std::wstring::npos;) s.replace(p, 2, L"\t");
      return s;
    };
    if (!wildcards) what = special(what);
    with = special(with);
    if (what.empty()) Raise(L"There is no text to find.");
    WdDocument& m = doc_->model;
    Span& s = *span_;
    doc_->Clamp(s);
    // A forward search starts behind a non-empty span, so repeated calls step from hit to hit:
    // after a hit at 4..7 the next one starts at 7. A backward search takes hits that end at or
    // before 4.
    long from = forward ? (s.start == s.end ? s.start : s.end) : s.start;
    // Only a wrap value of 1 continues past the end of the story; any other value stops there.
    bool cont = wrap == 1;
    // One occurrence: its span and the text that replaces it.
    struct Hit {
      long at = -1, end = -1;
      std::wstring with;
    };
    // Brings both matchers to the same Hit, with at left at -1 when nothing is found, so the
    // replacing code below need not know which one ran.
    auto next = [&](long pos, bool wrapping, bool ahead) {
      Hit h;
      if (wildcards) {
        WdMatch w;
        try {
          w = m.FindWildcards(what, pos, wrapping, ahead);
        } catch (const WdError& e) {
          // The matcher reports a bad pattern as WdError with UTF-8 text; it is raised again as an
          // automation error.
          Raise(ZkFromUtf8(e.what()));
        }
        if (w.start < 0) return h;
        h.at = w.start;
        h.end = w.end;
        // The matched text must be read now, before SetText overwrites it.
        if (replace) h.with = ZkWdWildcardReplacement(with, w, m.Text(w.start, w.end));
        return h;
      }
      h.at = Next(what, pos, wrapping, matchCase, wholeWord, ahead);
      // In a plain search one character fills one position, so the end follows from the pattern's
      // length.
      if (h.at >= 0) h.end = h.at + long(what.size()), h.with = with;
      return h;
    };

    if (replace == 2) {
      // every occurrence (from the start point on without wrapping)
      long pos = cont ? 0 : from, found = 0;
      for (;;) {
        Hit h = next(pos, false, true);
        // the final paragraph mark is never replaced
        if (h.at < 0 || h.end >= m.Length()) break;
        long end = m.SetText(h.at, h.end, h.with);
        doc_->Edited(h.at, h.end, end - h.at);
        found++;
        // The search goes on behind the new text, so replacing "a" by "aa" does not find its own
        // output and run forever.
        pos = end;
      }
      SetBool(r, found > 0);
      return true;
    }
    Hit h = next(from, cont, forward);
    // A miss leaves the span where it was.
    if (h.at < 0) {
      SetBool(r, false);
      return true;
    }
    long stop = h.end;
    if (replace == 1) {
      stop = m.SetText(h.at, h.end, h.with);
      doc_->Edited(h.at, h.end, stop - h.at);
    }
    // Written last, over whatever Edited did to this same span, so the range or selection ends up
    // covering the hit or its replacement.
    s.start = h.at;
    s.end = stop;
    SetBool(r, true);
    return true;
  }
  // Searches for plain text and returns the start, or -1. The model is always asked not to wrap,
  // because a hit refused by the whole-word test must be followed by a retry one position further
  // on.
  long Next(const std::wstring& what, long from, bool wrap, bool matchCase, bool wholeWord, bool forward) const {
    const WdDocument& m = doc_->model;
    // A hit is whole when neither neighbour is a letter or digit; an empty neighbour, as before
    // position 0, counts as a boundary.
    auto whole = [&](long at) {
      if (!wholeWord) return true;
      long end = at + long(what.size());
      std::wstring before = at > 0 ? m.Text(at - 1, at) : std::wstring();
      std::wstring after = m.Text(end, end + 1);
      return !(before.size() && iswalnum(wint_t(before[0]))) && !(after.size() && iswalnum(wint_t(after[0])));
    };
    if (forward) {
      for (long pos = from;;) {
        long at = m.Find(what, pos, false, matchCase);
        if (at < 0) break;
        if (whole(at)) return at;
        pos = at + 1;
      }
      if (!wrap) return -1;
      // The second pass needs no stop at from: the first one found nothing at or after it, so any
      // hit here lies before.
      for (long pos = 0;;) {
        long at = m.Find(what, pos, false, matchCase);
        if (at < 0) return -1;
        if (whole(at)) return at;
        pos = at + 1;
      }
    }
    // backwards: the last occurrence ending at or before from
    long best = -1, wrapped = -1;
    for (long pos = 0;;) {
      long at = m.Find(what, pos, false, matchCase);
      if (at < 0) break;
      if (whole(at)) {
        if (at + long(what.size()) <= from) best = at;
        else wrapped = at;
      }
      pos = at + 1;
    }
    return best >= 0 ? best : wrap ? wrapped : -1;
  }
  DocPtr doc_;
  SpanPtr span_;
};

// --- Selection and Range -------------------------------------------------------------------

UINT ClipFormat() { return RegisterClipboardFormatW(L"Zarnek Word Story"); }

// Serves both as Selection, sharing the document's own sel span, and as Range, with a span from
// NewSpan. Setters write straight into that span, so the objects sharing it see the change.
class RangeObj : public WdObject {
 public:
  RangeObj(AppPtr app, DocPtr d, SpanPtr s, bool selection)
      : app_(std::move(app)), doc_(std::move(d)), span_(std::move(s)), selection_(selection) {}
  const DocPtr& Doc() const { return doc_; }
  Span Get() const {
    Span s = *span_;
    doc_->Clamp(s);
    return s;
  }

 protected:
  bool Call(DISPID id, bool put, const Args& a, VARIANT* r) override {
    CheckOpen(doc_);
    Span& s = *span_;
    // Clamped in place on every call, since the positions may have been given beyond the story or
    // the story may have shrunk.
    doc_->Clamp(s);
    WdDocument& m = doc_->model;
    switch (id) {
      case WDID_RANGE_START:
        if (!put) return SetI4(r, s.start), true;
        // A start beyond the end drags the end along: 8 set on 2..5 gives 8..8. The end setter
        // mirrors this, so 1 gives 1..1.
        s.start = Args::Long(a.Put());
        s.end = std::max(s.end, s.start);
        doc_->Clamp(s);
        return true;
      case WDID_RANGE_END:
        if (!put) return SetI4(r, s.end), true;
        s.end = Args::Long(a.Put());
        s.start = std::min(s.start, s.end);
        doc_->Clamp(s);
        return true;
      case WDID_RANGE_TEXT: {
        if (!put) return SetText(r, m.Text(s.start, s.end)), true;
        std::wstring text = Args::Text(a.Put());
        // Keeps the final paragraph mark out of the replaced stretch. With a length of 10, a span
        // 4..10 is cut to 4..9, and a caret at 10 becomes 9..9.
        long a0 = std::min(s.start, m.Length() - 1), b0 = std::max(a0, std::min(s.end, m.Length() - 1));
        long end = m.SetText(a0, b0, text);
        doc_->Edited(a0, b0, end - a0);
        // Set by hand because Edited puts a caret behind inserted text, while after a Text put the
        // range must cover it.
        s.start = a0;
        s.end = end;
        return true;
      }
      case WDID_RANGE_TYPETEXT: {
        std::wstring text = a.TextAt(0);
        long a0 = std::min(s.start, m.Length() - 1), b0 = std::max(a0, std::min(s.end, m.Length() - 1));
        long end = m.SetText(a0, b0, text);
        doc_->Edited(a0, b0, end - a0);
        // Collapses behind the typed text, so the next TypeText carries on from there.
        s.start = s.end = end;
        return true;
      }
      case WDID_RANGE_DELETE:
        if (s.start < s.end) {
          // The final paragraph mark stays even when it is selected. A caret deletes nothing, yet
          // the call still answers 1.
          long b = std::min(s.end, m.Length() - 1);
          m.Erase(s.start, b);
          doc_->Edited(s.start, b, 0);
          s.end = s.start;
        }
        SetI4(r, 1);
        return true;
      case WDID_RANGE_WHOLESTORY:
        s.start = 0;
        s.end = m.Length();
        return true;
      case WDID_RANGE_COLLAPSE: {
        long dir = a.LongAt(0, 1);  // 1 to the start, 0 to the end
        if (dir == 0) s.start = s.end;
        else s.end = s.start;
        return true;
      }
      // Copies the positions into the selection instead of sharing the span, so the two move
      // independently afterwards.
      case WDID_RANGE_SELECT:
        *doc_->sel = s;
        app_->active = doc_;
        return true;
      case WDID_RANGE_COPY: Copy(s); return true;
      case WDID_RANGE_PASTE: Paste(s); return true;
      // The duplicate gets its own span, whereas Font, Find and InlineShapes below share this one
      // and act on the range itself.
      case WDID_RANGE_RANGE: SetDisp(r, NewRange(doc_, s.start, s.end)); return true;
      case WDID_RANGE_FONT: SetDisp(r, new FontObj(doc_, span_)); return true;
      case WDID_RANGE_FIND: SetDisp(r, new FindObj(doc_, span_)); return true;
      case WDID_RANGE_INLINESHAPES: SetDisp(r, new ShapesObj(app_, doc_, span_)); return true;
    }
    return false;
  }
  // Offers two forms: the serialized piece under the private format for pasting back here, and
  // plain text for other programs.
  void Copy(const Span& s) {
    if (s.start == s.end) Raise(L"This command is not available because no text is selected.");
    WdPiece piece = doc_->model.Copy(s.start, s.end);
    std::string bytes = WdDocument::Serialize(piece);
    std::wstring text = doc_->model.PlainText(piece);
    CopyToClipboard(ClipFormat(), bytes, text);
  }
  void Paste(Span& s) {
    if (!OpenClipboard(nullptr)) Raise(L"The clipboard cannot be opened.");
    std::string bytes = GetClipboardBytes(ClipFormat());
    // Plain text is asked for only when the private format is missing, so a story piece keeps its
    // formatting.
    std::string text = bytes.empty() ? GetClipboardBytes(CF_UNICODETEXT) : std::string();
    // Closed before the story is touched, so the errors raised below do not leave the clipboard
    // open.
    CloseClipboard();
    WdDocument& m = doc_->model;
    long a0 = std::min(s.start, m.Length() - 1), b0 = std::max(a0, std::min(s.end, m.Length() - 1));
    long end;
    if (!bytes.empty()) {
      // Decoded before the erase, so a throw while decoding leaves the story as it was.
      WdPiece piece = WdDocument::Deserialize(bytes);
      m.Erase(a0, b0);
      end = m.Insert(a0, piece);
    } else if (!text.empty()) {
      // The byte count is turned into characters and the text cut at the first null, because the
      // clipboard block can be longer than its text.
      std::wstring w(reinterpret_cast<const wchar_t*>(text.data()), text.size() / sizeof(wchar_t));
      w = w.substr(0, w.find(L'\0'));
      end = m.SetText(a0, b0, w);
    } else {
      Raise(L"The clipboard holds nothing to paste.");
    }
    doc_->Edited(a0, b0, end - a0);
    s.start = s.end = end;
  }
  AppPtr app_;
  DocPtr doc_;
  SpanPtr span_;
  bool selection_;
};

// Registers a fresh span, so the new range follows later edits independently of the one it was
// taken from.
IDispatch* NewRange(const DocPtr& d, long a, long b) {
  static AppPtr none = std::make_shared<AppState>();
  return new RangeObj(none, d, d->NewSpan(a, b), false);
}

std::string ReadPicture(const std::wstring& path) {
  std::string bytes;
  if (!ZkReadNativeFile(ZkNativePath(path), bytes, kMaxPicture)) {
    // Read at once, before building the messages can call anything that changes the last error.
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_TOO_LARGE) Raise(L"The picture file " + path + L" is empty or too large.");
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) Raise(L"The file " + path + L" cannot be found.");
    Raise(L"The file " + path + L" cannot be read.");
  }
  if (bytes.empty()) Raise(L"The picture file " + path + L" is empty or too large.");
  return bytes;
}

bool ShapesObj::Call(DISPID id, bool, const Args& a, VARIANT* r) {
  CheckOpen(doc_);
  switch (id) {
    case WDID_SHAPES_COUNT: SetI4(r, long(InSpan().size())); return true;
    case DISPID_VALUE:
    case WDID_SHAPES_ITEM: {
      // Indexes start at 1; a missing one becomes 0 and fails the range check below.
      long i = a.At(0) ? Args::Long(a.At(0)) : 0;
      auto pics = InSpan();
      if (i < 1 || size_t(i) > pics.size()) Raise(L"The requested member of the collection does not exist.", DISP_E_BADINDEX);
      SetDisp(r, new ShapeObj(doc_, pics[size_t(i - 1)]));
      return true;
    }
    case WDID_SHAPES_ADDPICTURE: {
      if (!a.At(0)) Raise(L"A file name is needed.", DISP_E_PARAMNOTOPTIONAL);
      std::wstring path = FullPath(Args::Text(a.At(0)), app_->openDir);
      // Without a range argument the picture replaces this collection's span, or goes to the start
      // of the story for the whole-document collection.
      Span where = span_ ? *span_ : Span{0, 0};
      if (const VARIANT* v = a.At(3)) {
        IDispatch* d = (v->vt & VT_TYPEMASK) == VT_DISPATCH ? (v->vt & VT_BYREF ? *v->ppdispVal : v->pdispVal) : nullptr;
        // Only a range object of this implementation and of the same document is accepted, since
        // positions mean nothing in another story.
        auto* range = dynamic_cast<RangeObj*>(d);
        if (!range || range->Doc() != doc_) Raise(L"The range is not a range of this document.", DISP_E_TYPEMISMATCH);
        where = range->Get();
      }
      doc_->Clamp(where);
      WdPicture pic;
      // The file is read and recognised before anything is erased, so a bad picture leaves the
      // document unchanged.
      pic.data = ReadPicture(path);
      double w, h;
      if (!ZkWdPictureInfo(pic.data, &pic.ext, &w, &h)) Raise(L"The file " + path + L" is no picture Word can insert.");
      // At least one point per side, so no picture is stored with zero size; 72 points become
      // 914400 EMU.
      pic.cx = int64_t(std::llround(std::max(1.0, w) * kEmuPerPoint));
      pic.cy = int64_t(std::llround(std::max(1.0, h) * kEmuPerPoint));
      size_t slash = path.find_last_of(L"\\/");
      pic.name = ZkToUtf8(slash == std::wstring::npos ? path : path.substr(slash + 1));
      WdDocument& m = doc_->model;
      long a0 = std::min(where.start, m.Length() - 1), b0 = std::max(a0, std::min(where.end, m.Length() - 1));
      m.Erase(a0, b0);
      long at = m.AddPicture(a0, pic);
      // The picture fills one position, so the new stretch ends at at + 1; inserted at 4, it
      // counts as 1.
      doc_->Edited(a0, b0, at + 1 - a0);
      WdPicture* added = m.PictureAt(at);
      // PictureAt gives a raw pointer, so the shared pointer that already owns the picture is
      // looked up; wrapping the raw one in a new shared pointer would free it twice.
      WdPicturePtr keep;
      for (const auto& x : m.Atoms())
        if (x.pic.get() == added) keep = x.pic;
      SetDisp(r, new ShapeObj(doc_, keep));
      return true;
    }
  }
  return false;
}

// --- View, Window ---------------------------------------------------------------------------

class ViewObj : public WdObject {
 public:
  explicit ViewObj(DocPtr d) : doc_(std::move(d)) {}

 protected:
  bool Call(DISPID id, bool put, const Args& a, VARIANT* r) override {
    CheckOpen(doc_);
    if (id != WDID_VIEW_SHOWFIELDCODES) return false;
    if (!put) return SetBool(r, doc_->model.showCodes), true;
    doc_->model.showCodes = Args::Bool(a.Put());
    // The selection is fitted to the length under the new setting; ranges are clamped when next
    // used.
    doc_->Clamp(*doc_->sel);
    return true;
  }
  DocPtr doc_;
};

class WindowObj : public WdObject {
 public:
  WindowObj(AppPtr app, DocPtr d) : app_(std::move(app)), doc_(std::move(d)) {}

 protected:
  bool Call(DISPID id, bool, const Args&, VARIANT* r) override {
    CheckOpen(doc_);
    switch (id) {
      case WDID_WINDOW_SELECTION: SetDisp(r, new RangeObj(app_, doc_, doc_->sel, true)); return true;
      case WDID_WINDOW_VIEW: SetDisp(r, new ViewObj(doc_)); return true;
      case WDID_WINDOW_ACTIVATE: app_->active = doc_; return true;
    }
    return false;
  }
  AppPtr app_;
  DocPtr doc_;
};

// --- Document, Documents ----------------------------------------------------------------------

std::string Bytes(const DocState& d, const std::wstring& path, long format) {
  // A document saved as a Word document under a rich-text name is written as
  // rich text: a zip package under that name is a file no reader opens.
  if ((format == 0 || format == 16) && EndsWithNoCase(path, L".rtf")) format = 6;
  switch (format) {
    case 0:   // Word document
    case 12:  // Word XML document
    case 16:  // the default format
      return d.model.SaveDocx();
    case 6: return d.model.SaveRtf();
    // SaveText delivers UTF-8, so it goes through wide text to reach the ANSI code page; format 7
    // below keeps the UTF-8 and puts a byte order mark in front.
    case 2: return ZkToAnsi(ZkFromUtf8(d.model.SaveText()));
    case 7: return "\xEF\xBB\xBF" + d.model.SaveText();
  }
  Raise(L"This file format cannot be written.");
}

// The bytes are complete before the file is written, so an unsupported format raises without
// touching it. Dirty is cleared only after a successful write.
void SaveDoc(DocState& d, const std::wstring& path, long format) {
  std::string bytes = Bytes(d, path, format);
  if (!ZkSaveFile(path, bytes.data(), bytes.size())) Raise(L"The document cannot be saved as " + path + L".");
  d.dirty = false;
}

class DocObj : public WdObject {
 public:
  DocObj(AppPtr app, DocPtr d) : app_(std::move(app)), doc_(std::move(d)) {}

 protected:
  bool Call(DISPID id, bool, const Args& a, VARIANT* r) override {
    CheckOpen(doc_);
    switch (id) {
      case WDID_DOC_FULLNAME: SetText(r, doc_->FullName()); return true;
      case WDID_DOC_NAME: SetText(r, doc_->Name()); return true;
      case WDID_DOC_SAVED: SetBool(r, !doc_->dirty); return true;
      case WDID_DOC_ACTIVATE: app_->active = doc_; return true;
      case WDID_DOC_ACTIVEWINDOW: SetDisp(r, new WindowObj(app_, doc_)); return true;
      case WDID_DOC_CONTENT: SetDisp(r, new RangeObj(app_, doc_, doc_->NewSpan(0, doc_->model.Length()), false)); return true;
      case WDID_DOC_RANGE: {
        long len = doc_->model.Length();
        long s = a.LongAt(0, 0), e = a.LongAt(1, len);
        // An end before the start is raised to it, and positions beyond the story are clamped on
        // the range's first use.
        SetDisp(r, new RangeObj(app_, doc_, doc_->NewSpan(s, std::max(s, e)), false));
        return true;
      }
      case WDID_DOC_INLINESHAPES: SetDisp(r, new ShapesObj(app_, doc_, nullptr)); return true;
      case WDID_DOC_SAVE:
        if (doc_->fullName.empty()) Raise(L"The document has no file yet: use SaveAs.");
        if (doc_->readOnly) Raise(L"The document is read-only: it cannot be saved over its own file.");
        // Format 0 still becomes rich text in Bytes when the file name ends in .rtf.
        SaveDoc(*doc_, doc_->fullName, 0);
        return true;
      case WDID_DOC_SAVEAS: {
        if (!a.At(0)) Raise(L"A file name is needed.", DISP_E_PARAMNOTOPTIONAL);
        if (!a.TextAt(3).empty() || !a.TextAt(5).empty())
          Raise(L"Documents cannot be protected with a password here.");
        std::wstring path = FullPath(Args::Text(a.At(0)), app_->openDir);
        if (doc_->readOnly && ZkCompareNoCase(path, doc_->fullName) == 0)
          Raise(L"The document is read-only: it cannot be saved over its own file.");
        SaveDoc(*doc_, path, a.LongAt(1, 0));
        // The new name is taken only once the save has succeeded. A read-only document saved under
        // another name is writable from then on.
        doc_->fullName = path;
        doc_->readOnly = false;
        return true;
      }
      case WDID_DOC_CLOSE: {
        // Without the argument, changes are dropped. When asked to save, a failure raises before
        // Remove, so the document stays open.
        long save = a.LongAt(0, 0);  // -1 save, 0 do not, -2 ask: nobody to ask here
        if (save == -1 && doc_->dirty) {
          if (doc_->fullName.empty() || doc_->readOnly) Raise(L"The document cannot be saved to its own file.");
          SaveDoc(*doc_, doc_->fullName, 0);
        }
        app_->Remove(doc_);
        return true;
      }
    }
    return false;
  }
  AppPtr app_;
  DocPtr doc_;
};

class DocsObj : public WdObject {
 public:
  explicit DocsObj(AppPtr app) : app_(std::move(app)) {}

 protected:
  // Makes a state that is not yet in the list; it joins in Add, so a failed Load leaves the open
  // documents as they were.
  DocPtr Fresh() {
    auto d = std::make_shared<DocState>();
    d->untitled = L"Document" + std::to_wstring(app_->nextDoc++);
    return d;
  }
  void Load(DocState& d, const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
      Raise(L"This file could not be found. (" + path + L")");
    try {
      d.model.Load(ZkNativePath(path));
    } catch (const WdError& e) {
      Raise(L"Word cannot open " + path + L": " + ZkFromUtf8(e.what()));
    }
  }
  void Add(const DocPtr& d, VARIANT* r) {
    app_->docs.push_back(d);
    app_->active = d;
    SetDisp(r, new DocObj(app_, d));
  }
  bool Call(DISPID id, bool, const Args& a, VARIANT* r) override {
    auto& docs = app_->docs;
    switch (id) {
      case WDID_DOCS_COUNT: SetI4(r, long(docs.size())); return true;
      case DISPID_VALUE:
      case WDID_DOCS_ITEM: {
        if (!a.At(0)) Raise(L"An index is needed.", DISP_E_PARAMNOTOPTIONAL);
        // A string is always taken as a name or full path, ignoring case, even if it holds digits;
        // anything else is read as an index from 1.
        if ((a.At(0)->vt & VT_TYPEMASK) == VT_BSTR) {
          std::wstring n = Args::Text(a.At(0));
          for (auto& d : docs)
            if (ZkCompareNoCase(d->Name(), n) == 0 || ZkCompareNoCase(d->FullName(), n) == 0)
              return SetDisp(r, new DocObj(app_, d)), true;
          Raise(L"The requested member of the collection does not exist.", DISP_E_BADINDEX);
        }
        long i = Args::Long(a.At(0));
        if (i < 1 || size_t(i) > docs.size())
          Raise(L"The requested member of the collection does not exist.", DISP_E_BADINDEX);
        SetDisp(r, new DocObj(app_, docs[size_t(i - 1)]));
        return true;
      }
      case WDID_DOCS_ADD: {
        DocPtr d = Fresh();
        std::wstring tmpl = a.TextAt(0);
        // The template's path is not stored as fullName, so Save asks for SaveAs and cannot
        // overwrite the template.
        if (!tmpl.empty()) Load(*d, FullPath(tmpl, app_->openDir));  // a new document from a template
        Add(d, r);
        return true;
      }
      case WDID_DOCS_OPEN: {
        if (!a.At(0)) Raise(L"A file name is needed.", DISP_E_PARAMNOTOPTIONAL);
        std::wstring path = FullPath(Args::Text(a.At(0)), app_->openDir);
        bool readOnly = a.BoolAt(2, false), revert = a.BoolAt(6, false);
        long format = a.LongAt(9, 0);
        if (format < 0 || format > 5) Raise(L"This open format is not known.");
        // A file that is already open is activated and returned as it stands, unsaved changes
        // included, unless revert is given.
        for (auto& d : docs)
          if (ZkCompareNoCase(d->fullName, path) == 0 && !revert) {
            app_->active = d;
            return SetDisp(r, new DocObj(app_, d)), true;
          }
        DocPtr d = Fresh();
        // Loaded before the open copy is removed, so a revert that fails keeps the old document.
        Load(*d, path);
        d->fullName = path;
        d->readOnly = readOnly;
        for (auto it = docs.begin(); it != docs.end(); ++it)
          if (ZkCompareNoCase((*it)->fullName, path) == 0) {
            app_->Remove(*it);  // Revert: the file again in place of the open copy
            // The loop must end here, as Remove changes the list being walked.
            break;
          }
        Add(d, r);
        return true;
      }
    }
    return false;
  }
  AppPtr app_;
};

// --- Application ----------------------------------------------------------------------------------

class AppObj : public WdObject {
 public:
  AppObj() : app_(std::make_shared<AppState>()) {}

 protected:
  // Runs when the last reference is released. If the application was made visible and never quit,
  // the documents pass to the user first; then all are closed.
  ~AppObj() override {
    if (!app_->quit && app_->visible) HandOver();
    while (!app_->docs.empty()) app_->Remove(app_->docs.back());
  }
  // The user gets each document through the shell's opener.
  void HandOver() {
    // The first argument says whether the document is unchanged. Its content is handed over as a
    // function, so it is serialized only if that is called.
    for (const auto& d : app_->docs)
      HandOverFile(!d->dirty, d->fullName, d->Name(), L".docx", [&] { return d->model.SaveDocx(); });
  }
  DocPtr Active() {
    if (!app_->active) Raise(L"This command is not available because no document is open.");
    return app_->active;
  }
  bool Call(DISPID id, bool put, const Args& a, VARIANT* r) override {
    // Holds for every member, so once Quit has run this object answers nothing but this error.
    if (app_->quit) Raise(L"The application has quit.", RPC_E_DISCONNECTED);
    switch (id) {
      case WDID_APP_VISIBLE:
        if (put) app_->visible = Args::Bool(a.Put());
        else SetBool(r, app_->visible);
        return true;
      case WDID_APP_ACTIVATE: return true;
      case WDID_APP_DOCUMENTS: SetDisp(r, new DocsObj(app_)); return true;
      case WDID_APP_ACTIVEDOCUMENT: SetDisp(r, new DocObj(app_, Active())); return true;
      // The active document is chosen at the moment of the call; the returned object stays with it
      // even if another one is activated later.
      case WDID_APP_SELECTION: {
        DocPtr d = Active();
        SetDisp(r, new RangeObj(app_, d, d->sel, true));
        return true;
      }
      case WDID_APP_CHANGEFILEOPENDIRECTORY: {
        std::wstring dir = FullPath(a.TextAt(0));
        DWORD attr = GetFileAttributesW(dir.c_str());
        if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY))
          Raise(L"The folder " + dir + L" is not valid.");
        // Stored only after the folder is verified; relative names in Open, Add, SaveAs and
        // AddPicture are resolved against it.
        app_->openDir = dir;
        return true;
      }
      case WDID_APP_QUIT: {
        long save = a.LongAt(0, 0);
        // Only -1 saves. Untitled and read-only documents are passed over without an error, unlike
        // in Close, and their changes are lost. A save that fails raises before any document is
        // closed, so the application keeps running.
        if (save == -1)
          for (const auto& d : app_->docs)
            if (d->dirty && !d->fullName.empty() && !d->readOnly) SaveDoc(*d, d->fullName, 0);
        while (!app_->docs.empty()) app_->Remove(app_->docs.back());
        // Tells the destructor not to hand anything over.
        app_->quit = true;
        ZkWdStopRunning(this);
        return true;
      }
    }
    return false;
  }
  AppPtr app_;
  // These two functions reach through the protected app_ to the registration token.
  friend BOOL(::ZkWdMakeRunning)(IDispatch*);
  friend void(::ZkWdStopRunning)(IDispatch*);
};

// The layer's one switch is Excel's.
HRESULT CreateApp(REFIID riid, void** ppv) { return CreateAutoApp<AppObj>(ZkXlAvailable(), riid, ppv); }

// A namespace-scope object, so the class is registered by its constructor during static
// initialization, with CreateApp as the factory.
ZkClassRegistration g_word(L"Word.Application", CLSID_ZkWordApplication, CreateApp);

}  // namespace

BOOL ZkWdAvailable() { return ZkXlAvailable(); }

// Accepts only this implementation's application object; any other pointer, null included, gives
// FALSE.
BOOL ZkWdMakeRunning(IDispatch* app) {
  auto* a = dynamic_cast<AppObj*>(app);
  return a ? RegisterRunning(app, CLSID_ZkWordApplication, &a->app_->rot) : FALSE;
}

void ZkWdStopRunning(IDispatch* app) {
  if (auto* a = dynamic_cast<AppObj*>(app)) RevokeRunning(&a->app_->rot);
}

// Gives code outside this unit the same private format that Copy and Paste use.
UINT ZkWdClipboardFormat() { return ClipFormat(); }
