// The rich edit control as a model: text in paragraphs ('\r' ends one), a
// character format per character and a paragraph format per paragraph, the
// selection, typing, find, undo, and RTF streamed in and out (the subset of
// RTF that carries these formats).
#include "wndimpl.h"
#include "richmodel.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <cwctype>
#include <zkwin.h>

#ifndef EM_SETRECTNP
// Supplied for headers that lack it, because the message switch below names it as a case.
#define EM_SETRECTNP 0x00B4
#endif

IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

namespace {

// The pictures are shared and const, so undo steps, snapshots and copied ranges hold the same data
// instead of duplicating it.
typedef std::vector<std::shared_ptr<const ZkRichPicture>> Pictures;

// One undo or redo step: the characters [a, b) are replaced by text (with
// cf and pics), the paragraphs they touch take paras, and the selection
// becomes selA..selB. Applying a step gives the step that takes it back.
struct Splice {
  // The range is measured in the text as it stands when the step is applied, not in the text as it
  // was when the step was captured.
  LONG a = 0, b = 0;
  std::wstring text;
  // One entry per character of text, each an index into RichData::fmts. Steps are therefore
  // meaningful only while that table keeps its order, which is why replacing the table goes with
  // ForgetUndo.
  std::vector<int> cf;
  // Holds one more entry than text has '\r', because a range with k marks touches k + 1
  // paragraphs.
  std::vector<PARAFORMAT2> paras;
  Pictures pics;
  // The anchor and caret as they were when the step was captured. Apply puts them back, clamped to
  // the new length.
  LONG selA = 0, selB = 0;
  bool typed = false;  // typing that the next typed character may extend
};
// The oldest step is dropped once Record has pushed one more than this.
const size_t kUndoSteps = 100;

// The whole state of one control. Three sizes must agree after every edit: cf has one entry per
// character, paras one more than the number of '\r', and pics one per WCH_EMBEDDING. For the text
// "ab\rc" that means four cf entries and two paras. Fetch it through D, which fills in the default
// format and the first paragraph.
struct RichData : ZkCtlData {
  std::wstring text;
  std::vector<int> cf;  // per character: index into fmts
  // Distinct formats, found or added by Intern. Entries are appended, so an index in cf, typing or
  // an undo step stays good until the table is replaced as a whole.
  std::vector<CHARFORMAT2W> fmts;
  std::vector<PARAFORMAT2> paras;  // one per paragraph
  Pictures pics;                   // one per WCH_EMBEDDING in text, in order
  // The control's default format: for text set without formats, for an empty control, and for
  // \plain when RTF is read.
  CHARFORMAT2W def{};
  int typing = -1;  // the format typed text gets while the selection is empty (-1: from the text)
  // The selection runs between these two, in either order. The anchor stays put while Shift
  // extends the selection and the caret moves, so use selMin and selMax wherever a range is
  // needed.
  LONG anchor = 0, caret = 0;
  DWORD eventMask = 0;
  // The largest length of text, in characters, that Replace will leave.
  LONG limit = 32767;
  bool modified = false;
  COLORREF bk = 0xFFFFFF;
  // While true the background is the system window colour and bk is ignored.
  bool sysBk = true;
  UINT textMode = TM_RICHTEXT;
  // ECO_ flags. ECO_READONLY mirrors the window's ES_READONLY style, and editing tests the style,
  // so a change to one must be made to the other.
  DWORD options = 0;
  bool inited = false;
  std::vector<Splice> undo, redo;
  bool typingRun = false;  // the last undo step is typing the caret is still at the end of
  int wrap = 0;            // 0: by the style, 1: at the window (or formatting rectangle), 2: none, 3: at lineWidth
  LONG lineWidth = 0;      // twips, for wrap 3
  // Set by EM_SETRECT in pixels, and meaningful while hasRect is true; otherwise the client area
  // takes its place.
  RECT fmtRect{0, 0, 0, 0};
  bool hasRect = false;
  FORMATRANGE lastRange{};  // what EM_FORMATRANGE laid out last, for EM_DISPLAYBAND
  bool hasRange = false;
  LONG selMin() const { return std::min(anchor, caret); }
  LONG selMax() const { return std::max(anchor, caret); }
};

// Fills d->def with fixed values first (9 pt, normal weight, automatic colours), then overrides
// face, size, bold and character set from the window's font if it has one. It changes def alone;
// text that used the old default is moved over by the WM_SETFONT case.
void DefaultFormat(HWND h, RichData* d) {
  CHARFORMAT2W& f = d->def;
  memset(&f, 0, sizeof f);
  f.cbSize = sizeof f;
  f.dwMask = CFM_ALL | CFM_BACKCOLOR | CFM_WEIGHT;
  f.dwEffects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;
  f.yHeight = 180;  // 9 pt
  f.bCharSet = GB2312_CHARSET;
  f.wWeight = FW_NORMAL;
  wcscpy(f.szFaceName, L"宋体");
  LOGFONT lf;
  ZkWindow* w = ZkWin(h);
  // A null window, as ZkRichDefaultFormat may cause, or a window without a font leaves the fixed
  // values in place.
  if (w && w->font && ZkFontInfo(w->font, &lf)) {
    // A LOGFONT height may be negative (character height) or positive (cell height); the magnitude
    // is used for both. A height of -12 gives 12 * 15 = 180 twips, which is 9 pt.
    int px = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    f.yHeight = px * 15;  // pixels at 96 dpi to twips
    // Copying one character less than the array keeps the terminating zero that memset left in the
    // last place.
    wcsncpy(f.szFaceName, lf.lfFaceName, LF_FACESIZE - 1);
    if (lf.lfWeight >= FW_BOLD) f.dwEffects |= CFE_BOLD;
    f.bCharSet = lf.lfCharSet;
  }
}

PARAFORMAT2 DefaultPara() {
  PARAFORMAT2 p;
  memset(&p, 0, sizeof p);
  p.cbSize = sizeof p;
  // The mask names the PARAFORMAT2 fields beyond PFM_ALL as well, so the struct can be handed to a
  // caller as fully valid.
  p.dwMask = PFM_ALL | PFM_SPACEBEFORE | PFM_SPACEAFTER | PFM_LINESPACING | PFM_NUMBERINGSTART | PFM_NUMBERINGSTYLE |
             PFM_NUMBERINGTAB;
  p.wAlignment = PFA_LEFT;
  return p;
}

// The way to reach a control's state. The first call sets up the default format, makes it entry 0
// of fmts and adds the one paragraph that even an empty text has, so later code may index fmts[0]
// and paras[0].
RichData* D(HWND h) {
  RichData* d = ZkData<RichData>(h);
  if (!d->inited) {
    d->inited = true;
    DefaultFormat(h, d);
    d->fmts.push_back(d->def);
    d->paras.push_back(DefaultPara());
  }
  return d;
}

// Equality for the format table. cbSize, dwMask and the CHARFORMAT2 fields not listed here are
// ignored, so formats that differ only in those share one entry.
bool SameFormat(const CHARFORMAT2W& a, const CHARFORMAT2W& b) {
  return a.dwEffects == b.dwEffects && a.bUnderlineType == b.bUnderlineType && a.yHeight == b.yHeight && a.yOffset == b.yOffset &&
         a.crTextColor == b.crTextColor && a.bCharSet == b.bCharSet && a.bPitchAndFamily == b.bPitchAndFamily &&
         wcscmp(a.szFaceName, b.szFaceName) == 0 && a.crBackColor == b.crBackColor && a.wWeight == b.wWeight;
}

// Gives the index of an equal format, or appends a new one. The search is linear, which suits a
// table holding distinct formats rather than one per character.
int Intern(RichData* d, const CHARFORMAT2W& f) {
  for (size_t i = 0; i < d->fmts.size(); ++i)
    if (SameFormat(d->fmts[i], f)) return (int)i;
  d->fmts.push_back(f);
  return (int)d->fmts.size() - 1;
}

// Applies the fields a format names in its mask.
void Merge(CHARFORMAT2W& dst, const CHARFORMATW& src) {
  DWORD m = src.dwMask;
  // For these attributes the CFM_ mask bit and the CFE_ effect bit have the same value, so one
  // constant both tests the mask and moves the effect.
  static const DWORD effects[] = {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE, CFM_STRIKEOUT, CFM_PROTECTED, CFM_LINK};
  for (DWORD e : effects)
    if (m & e) dst.dwEffects = (dst.dwEffects & ~e) | (src.dwEffects & e);
  // CFM_SUBSCRIPT covers the superscript and subscript bits together. Copying them as a pair means
  // that setting one clears the other.
  if (m & CFM_SUBSCRIPT) dst.dwEffects = (dst.dwEffects & ~CFM_SUBSCRIPT) | (src.dwEffects & CFM_SUBSCRIPT);
  if (m & CFM_SIZE) dst.yHeight = src.yHeight;
  if (m & CFM_OFFSET) dst.yOffset = src.yOffset;
  // The automatic flag travels with the colour. Without it, text that had the automatic colour
  // would go on ignoring the new crTextColor.
  if (m & CFM_COLOR) {
    dst.crTextColor = src.crTextColor;
    dst.dwEffects = (dst.dwEffects & ~CFE_AUTOCOLOR) | (src.dwEffects & CFE_AUTOCOLOR);
  }
  if (m & CFM_FACE) wcsncpy(dst.szFaceName, src.szFaceName, LF_FACESIZE - 1);
  if (m & CFM_CHARSET) dst.bCharSet = src.bCharSet;
  if (m & CFM_FACE) dst.bPitchAndFamily = src.bPitchAndFamily;
  // A caller with the older, shorter CHARFORMAT has no memory behind these fields, so cbSize is
  // tested before the cast even if the mask names them.
  if (src.cbSize >= sizeof(CHARFORMAT2W)) {
    const CHARFORMAT2W& s2 = static_cast<const CHARFORMAT2W&>(src);
    if (m & CFM_BACKCOLOR) {
      dst.crBackColor = s2.crBackColor;
      dst.dwEffects = (dst.dwEffects & ~CFE_AUTOBACKCOLOR) | (s2.dwEffects & CFE_AUTOBACKCOLOR);
    }
    if (m & CFM_UNDERLINETYPE) dst.bUnderlineType = s2.bUnderlineType;
    if (m & CFM_WEIGHT) {
      dst.wWeight = s2.wWeight;
      // Weight and the bold flag are two views of one attribute. SameFormat compares both, so they
      // have to be kept in step, here and after the block.
      if (s2.wWeight >= FW_BOLD) dst.dwEffects |= CFE_BOLD;
      else dst.dwEffects &= ~CFE_BOLD;
    }
  }
  if (m & CFM_BOLD) dst.wWeight = (dst.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
}

// Copies a format out in the caller's size.
void Out(const CHARFORMAT2W& f, DWORD mask, CHARFORMATW* out) {
  UINT size = out->cbSize;
  // The caller's cbSize decides how much is written. It has to be set before the call, because a
  // larger struct than the caller owns would overrun it.
  if (size >= sizeof(CHARFORMAT2W)) {
    CHARFORMAT2W tmp = f;
    tmp.cbSize = sizeof(CHARFORMAT2W);
    tmp.dwMask = mask;
    *static_cast<CHARFORMAT2W*>(out) = tmp;
  } else {
    CHARFORMATW tmp = f;
    tmp.cbSize = sizeof(CHARFORMATW);
    // These two bits describe fields the short struct does not have, so the mask must not claim
    // them.
    tmp.dwMask = mask & ~(CFM_BACKCOLOR | CFM_WEIGHT);
    *out = tmp;
  }
}

// The paragraph number of a position is the count of '\r' before it. In "ab\rc" position 2, the
// mark itself, is still paragraph 0 and position 3 is paragraph 1. A position past the end counts
// as the end.
int ParaOf(const std::wstring& t, LONG pos) {
  return (int)std::count(t.begin(), t.begin() + std::min<LONG>(pos, (LONG)t.size()), L'\r');
}

// Finds the character after the para-th mark: in "ab\rc" paragraph 1 starts at 3. A number past
// the last paragraph gives the length of the text.
LONG ParaStart(const std::wstring& t, int para) {
  if (para == 0) return 0;
  int k = 0;
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] == L'\r' && ++k == para) return (LONG)i + 1;
  return (LONG)t.size();
}

// The length without the paragraph mark; start must be the first character of the paragraph for
// the result to be the whole of it.
LONG ParaLen(const std::wstring& t, LONG start) {
  LONG e = start;
  while (e < (LONG)t.size() && t[e] != L'\r') ++e;
  return e - start;
}

// EN_CHANGE and EN_UPDATE go out only if the event mask asks for them; other codes pass through.
// The parent's handler may destroy the window, so callers test ZkWin before they go on.
void Notify(HWND h, RichData* d, UINT code) {
  if (code == EN_CHANGE && !(d->eventMask & ENM_CHANGE)) return;
  if (code == EN_UPDATE && !(d->eventMask & ENM_UPDATE)) return;
  ZkNotifyParent(h, code);
}

void SelChanged(HWND h, RichData* d) {
  if (!(d->eventMask & ENM_SELCHANGE)) return;
  SELCHANGE sc{};
  sc.nmhdr.code = EN_SELCHANGE;
  sc.chrg = CHARRANGE{d->selMin(), d->selMax()};
  // SEL_MULTICHAR is added from two selected characters up, the same rule EM_SELECTIONTYPE
  // follows.
  sc.seltyp = d->selMin() == d->selMax() ? SEL_EMPTY : (SEL_TEXT | (d->selMax() - d->selMin() > 1 ? SEL_MULTICHAR : 0));
  ZkNotify(h, &sc.nmhdr);
}

// Makes a the anchor and b the caret, so a may be the larger. A negative b, or one past the end,
// means the end of the text. Moving the selection drops the chosen typing format and ends the
// typing run; setting the selection it already has changes nothing and sends nothing.
void SetSel(HWND h, RichData* d, LONG a, LONG b) {
  LONG n = (LONG)d->text.size();
  if (a < 0) {  // no selection: the caret stays
    a = b = d->caret;
  }
  if (b < 0 || b > n) b = n;
  if (a > n) a = n;
  // Leaving early also keeps a typing format chosen for this caret position.
  if (a == d->anchor && b == d->caret) return;
  d->anchor = a;
  d->caret = b;
  d->typing = -1;
  d->typingRun = false;
  SelChanged(h, d);
}

// The pictures of the objects before a, and those in [a, b) taken out.
size_t PicturesBefore(RichData* d, LONG a) {
  // Since pics is in text order, this count is also the index of the first picture at or after a.
  // It has to be taken before the text is changed.
  return (size_t)std::count(d->text.begin(), d->text.begin() + std::min<LONG>(a, (LONG)d->text.size()), WCH_EMBEDDING);
}

// What [a, b) holds now, as the step that puts it back once newLen
// characters stand there instead.
Splice Capture(RichData* d, LONG a, LONG b, LONG newLen) {
  Splice s;
  s.a = a;
  s.b = a + newLen;
  s.text = d->text.substr((size_t)a, (size_t)(b - a));
  s.cf.assign(d->cf.begin() + a, d->cf.begin() + b);
  int pa = ParaOf(d->text, a);
  size_t marks = (size_t)std::count(s.text.begin(), s.text.end(), L'\r');
  // A range with k marks touches k + 1 paragraphs, counted from the one a lies in. The limit keeps
  // the slice inside the vector.
  size_t pe = std::min(d->paras.size(), (size_t)pa + marks + 1);
  s.paras.assign(d->paras.begin() + pa, d->paras.begin() + (long)pe);
  // The picture slice is clipped to what pics holds, for both its start and its count.
  size_t k = std::min(PicturesBefore(d, a), d->pics.size());
  size_t n = std::min(d->pics.size() - k, (size_t)std::count(s.text.begin(), s.text.end(), WCH_EMBEDDING));
  s.pics.assign(d->pics.begin() + (long)k, d->pics.begin() + (long)(k + n));
  s.selA = d->anchor;
  s.selB = d->caret;
  return s;
}

// Carries out one step and returns its inverse, which the caller puts on the other stack; that is
// how undo feeds redo and the reverse. The inverse is captured first, while the old content is
// still there, and its sizes tell how many paragraphs and pictures to remove.
Splice Apply(RichData* d, const Splice& s) {
  Splice back = Capture(d, s.a, s.b, (LONG)s.text.size());
  int pa = ParaOf(d->text, s.a);
  size_t old = back.paras.size();
  d->paras.erase(d->paras.begin() + pa, d->paras.begin() + pa + (long)old);
  d->paras.insert(d->paras.begin() + pa, s.paras.begin(), s.paras.end());
  // Pictures and paragraphs are located by counting characters in the text, so both are exchanged
  // before the text is replaced.
  size_t k = std::min(PicturesBefore(d, s.a), d->pics.size());
  d->pics.erase(d->pics.begin() + (long)k, d->pics.begin() + (long)(k + back.pics.size()));
  d->pics.insert(d->pics.begin() + (long)k, s.pics.begin(), s.pics.end());
  d->text.replace((size_t)s.a, (size_t)(s.b - s.a), s.text);
  // The format indexes are replaced over the same range as the text, keeping one per character.
  d->cf.erase(d->cf.begin() + s.a, d->cf.begin() + s.b);
  d->cf.insert(d->cf.begin() + s.a, s.cf.begin(), s.cf.end());
  // Restores the rule of one paragraph more than there are marks, whatever the step brought:
  // missing entries copy the last one and surplus ones are cut.
  size_t want = (size_t)std::count(d->text.begin(), d->text.end(), L'\r') + 1;
  while (d->paras.size() < want) d->paras.push_back(d->paras.empty() ? DefaultPara() : d->paras.back());
  d->paras.resize(want);
  LONG n = (LONG)d->text.size();
  // The stored selection is clamped, as the text may now be shorter than the positions it names.
  d->anchor = std::min(s.selA, n);
  d->caret = std::min(s.selB, n);
  d->typing = -1;
  return back;
}

// Keeps a step that undoes a change about to be made; a new change ends
// what could be redone.
void Record(RichData* d, Splice s) {
  d->redo.clear();
  d->undo.push_back(std::move(s));
  if (d->undo.size() > kUndoSteps) d->undo.erase(d->undo.begin());
  d->typingRun = false;
}
// Needed whenever text changes without a recorded step, because the positions in the stored steps
// would then point at other characters.
void ForgetUndo(RichData* d) {
  d->undo.clear();
  d->redo.clear();
  d->typingRun = false;
}
// The paragraphs [pa, pb] as the characters that hold them.
void ParaSpan(RichData* d, int pa, int pb, LONG* a, LONG* b) {
  *a = ParaStart(d->text, pa);
  // The end leaves out the last paragraph's mark, so Capture over the span holds pb - pa marks and
  // hence exactly pb - pa + 1 paragraph formats.
  LONG e = ParaStart(d->text, pb);
  *b = e + ParaLen(d->text, e);
}
// Removes the pictures whose objects lie in [a, b) and returns the index where they were, which is
// where replacements belong. Call it while the text still holds the range.
size_t DropPictures(RichData* d, LONG a, LONG b) {
  size_t k = PicturesBefore(d, a);
  size_t n = (size_t)std::count(d->text.begin() + a, d->text.begin() + b, WCH_EMBEDDING);
  if (k <= d->pics.size()) d->pics.erase(d->pics.begin() + (long)k, d->pics.begin() + (long)std::min(d->pics.size(), k + n));
  return k;
}

// Replaces [a, b) by s; inserted text takes fmt (or the format around it).
void Replace(HWND h, RichData* d, LONG a, LONG b, std::wstring s, int fmt, bool undoable, bool user) {
  std::wstring norm;
  for (size_t i = 0; i < s.size(); ++i) {
    // Of "\r\n" the '\r' is skipped and the '\n' then becomes '\r', so "a\r\nb" is stored as
    // "a\rb". A lone '\n' becomes '\r' too.
    if (s[i] == L'\r' && i + 1 < s.size() && s[i + 1] == L'\n') continue;
    if (s[i] == WCH_EMBEDDING) continue;  // typed text makes no objects
    norm.push_back(s[i] == L'\n' ? L'\r' : s[i]);
  }
  ZkWindow* w = ZkWin(h);
  if (!(w->style & ES_MULTILINE)) {
    // A single-line control keeps only what comes before the first line end.
    size_t p = norm.find(L'\r');
    if (p != std::wstring::npos) norm.erase(p);
  }
  // The replaced characters count as free. With a limit of 10, a text of 8 and a selection of 3,
  // room is 10 - (8 - 3) = 5, so 7 pasted characters are cut to 5 and the parent is told. Room can
  // be negative when the limit was lowered below the text.
  LONG room = d->limit - ((LONG)d->text.size() - (b - a));
  if ((LONG)norm.size() > room) {
    norm.resize((size_t)std::max<LONG>(room, 0));
    ZkNotifyParent(h, EN_MAXTEXT);
    // The parent's handler may have destroyed the window, and d with it.
    if (!ZkWin(h)) return;
  }
  if (norm.empty() && a == b) return;
  if (undoable) {
    // typed characters one after another are one step, as a user expects
    bool typed = user && a == b && norm.size() == 1 && norm[0] != L'\r';
    // Extends the last step if the new character lands where that step ends. Typing "abc" at 5
    // gives a step [5, 6), then widens it to [5, 7) and [5, 8), each replaced by nothing, so one
    // undo takes out all three characters.
    if (typed && d->typingRun && !d->undo.empty() && d->undo.back().typed && d->undo.back().b == a) {
      d->undo.back().b += 1;
      // Record is not called on this path, so the redo steps have to be dropped here.
      d->redo.clear();
    } else {
      Splice back = Capture(d, a, b, (LONG)norm.size());
      back.typed = typed;
      Record(d, std::move(back));
    }
    d->typingRun = typed;
  } else if (!user) {
    ForgetUndo(d);
  }
  if (fmt < 0) {
    // The format comes from the first rule that fits: the one chosen for typing, if the range is
    // the selection itself; the character before; the character at a, when inserting at the very
    // start; the default, when there is no text.
    if (d->typing >= 0 && a == d->selMin() && b == d->selMax()) fmt = d->typing;
    else if (a > 0 && a <= (LONG)d->cf.size()) fmt = d->cf[a - 1];
    else if (a < (LONG)d->cf.size()) fmt = d->cf[a];
    else fmt = Intern(d, d->def);
  }
  // paragraphs: removed marks merge paragraphs, inserted ones split them
  int pa = ParaOf(d->text, a);
  int removed = (int)std::count(d->text.begin() + a, d->text.begin() + b, L'\r');
  int added = (int)std::count(norm.begin(), norm.end(), L'\r');
  // The paragraph a lies in survives and keeps its format. Removing marks drops the paragraphs
  // after them, so in "a\rb" deleting the mark leaves paragraph 0's format for "ab". Each inserted
  // mark adds a copy, so Enter continues the current paragraph format.
  PARAFORMAT2 keep = d->paras[std::min<size_t>((size_t)pa, d->paras.size() - 1)];
  d->paras.erase(d->paras.begin() + pa + 1, d->paras.begin() + pa + 1 + removed);
  d->paras.insert(d->paras.begin() + pa + 1, (size_t)added, keep);
  // Must come before the text is replaced, since the objects are counted in it.
  DropPictures(d, a, b);
  d->text.replace((size_t)a, (size_t)(b - a), norm);
  d->cf.erase(d->cf.begin() + a, d->cf.begin() + b);
  d->cf.insert(d->cf.begin() + a, norm.size(), fmt);
  // The caret is set directly rather than through SetSel, which would clear the typing format.
  // This way the format chosen for an empty selection stays in force for the next typed character.
  d->anchor = d->caret = a + (LONG)norm.size();
  d->modified = true;
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, d, EN_UPDATE);
  // A handler may have destroyed the window, so it is checked and the state fetched anew before
  // each further notification.
  if (ZkWin(h)) Notify(h, D(h), EN_CHANGE);
  if (ZkWin(h)) SelChanged(h, D(h));
}

// --- RTF out ---------------------------------------------------------------------------------------
std::string PictRtf(const ZkRichPicture& p) {
  if (!p.rtf.empty()) return p.rtf;
  bool meta = p.kind == "wmf" || p.kind == "emf";
  std::string out = "{\\pict";
  out += p.kind == "png" ? "\\pngblip" : p.kind == "emf" ? "\\emfblip" : p.kind == "jpeg" ? "\\jpegblip" : "\\wmetafile8";
  // metafiles give their size in hundredths of a millimetre, bitmaps in pixels
  long w = meta ? (long)p.width * 2540 / 1440 : p.width / 15, h = meta ? (long)p.height * 2540 / 1440 : p.height / 15;
  out += "\\picw" + std::to_string(w) + "\\pich" + std::to_string(h) + "\\picwgoal" + std::to_string(p.width) +
         "\\pichgoal" + std::to_string(p.height) + "\n";
  static const char hex[] = "0123456789abcdef";
  for (size_t i = 0; i < p.data.size(); ++i) {
    out += hex[(unsigned char)p.data[i] >> 4];
    out += hex[(unsigned char)p.data[i] & 15];
    // Breaks the line after 64 bytes, which is 128 digits; readers skip line ends in the data.
    if (i % 64 == 63) out += '\n';
  }
  return out + "}";
}

// Builds the body first and the header last. The font and colour tables can then still grow while
// the body is written, as a bullet does by adding the Symbol font, and the header lists whatever
// ended up in use.
std::string WriteRtf(const ZkRichDoc& doc, const CHARFORMAT2W& def) {
  std::vector<std::wstring> fonts;
  std::vector<BYTE> charsets;
  std::vector<COLORREF> colors;
  auto fontByName = [&](const std::wstring& name, BYTE charset) {
    // Fonts are matched by name alone; the character set first seen with a name is the one written
    // for it.
    for (size_t i = 0; i < fonts.size(); ++i)
      if (fonts[i] == name) return (int)i;
    fonts.push_back(name);
    charsets.push_back(charset);
    return (int)fonts.size() - 1;
  };
  auto fontIdx = [&](const CHARFORMAT2W& f) { return fontByName(f.szFaceName, f.bCharSet); };
  auto colorIdx = [&](COLORREF c) {
    for (size_t i = 0; i < colors.size(); ++i)
      if (colors[i] == c) return (int)i + 1;
    colors.push_back(c);
    return (int)colors.size();
  };
  // Registering the default first makes it font 0, which the header names with \deff0.
  fontIdx(def);
  // Characters without a format are left out, so the loop can index fmts freely.
  size_t n = std::min(doc.text.size(), doc.fmts.size());
  for (size_t i = 0; i < n; ++i) {
    const CHARFORMAT2W& f = doc.fmts[i];
    fontIdx(f);
    if (!(f.dwEffects & CFE_AUTOCOLOR)) colorIdx(f.crTextColor);
    if (!(f.dwEffects & CFE_AUTOBACKCOLOR)) colorIdx(f.crBackColor);
  }
  std::string body;
  auto word = [&](const std::string& s) { body += s; };
  const CHARFORMAT2W* cur = nullptr;
  size_t para = 0, pic = 0;
  bool paraStart = true;
  PARAFORMAT2 plain = DefaultPara();
  for (size_t i = 0; i < n; ++i) {
    if (paraStart) {
      paraStart = false;
      const PARAFORMAT2& pf = para < doc.paras.size() ? doc.paras[para] : plain;
      // \pard resets the paragraph to RTF's defaults, so only what differs from them needs to be
      // written after it.
      word("\\pard");
      if (pf.wAlignment == PFA_CENTER) word("\\qc");
      else if (pf.wAlignment == PFA_RIGHT) word("\\qr");
      else if (pf.wAlignment == PFA_JUSTIFY) word("\\qj");
      // RTF's left indent is that of the lines after the first
      LONG li = pf.dxStartIndent + pf.dxOffset, fi = -pf.dxOffset;
      if (li) word("\\li" + std::to_string(li));
      if (pf.dxRightIndent) word("\\ri" + std::to_string(pf.dxRightIndent));
      if (fi) word("\\fi" + std::to_string(fi));
      for (int t = 0; t < std::min<int>(pf.cTabCount, MAX_TAB_STOPS); ++t) word("\\tx" + std::to_string(pf.rgxTabs[t]));
      if (pf.wNumbering == PFN_BULLET) {
        word("{\\*\\pn\\pnlvlblt\\pnf" + std::to_string(fontByName(L"Symbol", SYMBOL_CHARSET)) +
             "\\pnindent0{\\pntxtb\\'b7}}");
      } else if (pf.wNumbering >= PFN_ARABIC && pf.wNumbering <= PFN_UCROMAN) {
        // The order follows the PFN_ constants from PFN_ARABIC to PFN_UCROMAN, as the entry is
        // picked by their difference.
        static const char* kinds[] = {"pndec", "pnlcltr", "pnucltr", "pnlcrm", "pnucrm"};
        std::string pn = "{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart" +
                         std::to_string(std::max<int>(1, pf.wNumberingStart)) + "\\" + kinds[pf.wNumbering - PFN_ARABIC];
        // These bits hold the PFNS_ style. Parentheses on both sides need a text before and one
        // after, a period or a single parenthesis only one after, and other styles such as
        // PFNS_PLAIN write neither.
        WORD style = pf.wNumberingStyle & 0x0F00;
        if (style == PFNS_PARENS) pn += "{\\pntxtb (}";
        if (style == PFNS_PERIOD) pn += "{\\pntxta .}";
        else if (style == PFNS_PAREN || style == PFNS_PARENS) pn += "{\\pntxta )}";
        word(pn + "}");
      }
      if (pf.dySpaceBefore) word("\\sb" + std::to_string(pf.dySpaceBefore));
      if (pf.dySpaceAfter) word("\\sa" + std::to_string(pf.dySpaceAfter));
      // Makes the first character of the paragraph write its format out in full, even if it equals
      // the one before the mark.
      cur = nullptr;
    }
    const CHARFORMAT2W& f = doc.fmts[i];
    // A format is written only where it changes. \plain first clears the previous run's
    // attributes, so the words after it need to name just what is on.
    if (!cur || !SameFormat(*cur, f)) {
      // LibreOffice keeps a raised or lowered run going through \plain
      if (cur && (cur->dwEffects & CFM_SUBSCRIPT)) word("\\nosupersub");
      word("\\plain\\f" + std::to_string(fontIdx(f)) + "\\fs" + std::to_string(f.yHeight / 10));
      if (!(f.dwEffects & CFE_AUTOCOLOR)) word("\\cf" + std::to_string(colorIdx(f.crTextColor)));
      if (!(f.dwEffects & CFE_AUTOBACKCOLOR)) word("\\highlight" + std::to_string(colorIdx(f.crBackColor)));
      if (f.dwEffects & CFE_BOLD) word("\\b");
      if (f.dwEffects & CFE_ITALIC) word("\\i");
      if (f.dwEffects & CFE_UNDERLINE) word(f.bUnderlineType == CFU_UNDERLINEDOUBLE ? "\\uldb" : "\\ul");
      if (f.dwEffects & CFE_STRIKEOUT) word("\\strike");
      if (f.dwEffects & CFE_SUPERSCRIPT) word("\\super");
      else if (f.dwEffects & CFE_SUBSCRIPT) word("\\sub");
      if (f.yOffset > 0) word("\\up" + std::to_string(f.yOffset / 10));
      if (f.yOffset < 0) word("\\dn" + std::to_string(-f.yOffset / 10));
      // This space ends the last control word. Without it, text starting with a letter or digit
      // would be read as part of that word.
      body += " ";
      cur = &f;
    }
    wchar_t c = doc.text[i];
    if (c == L'\r') {
      body += "\\par\n";
      ++para;
      paraStart = true;
    } else if (c == WCH_EMBEDDING) {
      if (pic < doc.pictures.size() && doc.pictures[pic]) body += PictRtf(*doc.pictures[pic]);
      // Counts on even where no picture is written, so later objects stay paired with their own
      // pictures.
      ++pic;
    } else if (c == L'\t') {
      body += "\\tab ";
    } else if (c == L'\v') {
      body += "\\line ";
    } else if (c == L'\\' || c == L'{' || c == L'}') {
      body += '\\';
      body += (char)c;
    } else if (c < 0x80) {
      body += (char)c;
    } else {
      // a Unicode escape with the ANSI form as the fallback reader's text
      std::string ansi = ZkToAnsi(std::wstring(1, c));
      body += "\\u" + std::to_string((int)(short)(unsigned short)c);
      char buf[8];
      if (ansi.size() == 1 && (unsigned char)ansi[0] < 0x80) {
        body += ansi[0] == '?' ? "?" : ansi;
      } else {
        snprintf(buf, sizeof buf, "\\'%02x", (unsigned char)(ansi.empty() ? '?' : ansi[0]));
        body += buf;
      }
    }
  }
  std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1{\\fonttbl";
  for (size_t i = 0; i < fonts.size(); ++i) {
    std::string name;
    for (wchar_t c : fonts[i]) {
      if (c < 0x80) name += (char)c;
      else name += "\\u" + std::to_string((int)(short)(unsigned short)c) + "?";
    }
    out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset" + std::to_string(charsets[i]) + " " + name + ";}";
  }
  out += "}";
  if (!colors.empty()) {
    // The lone ';' is the empty entry 0, which makes the first real colour number 1, as colorIdx
    // counts.
    out += "{\\colortbl ;";
    for (COLORREF c : colors)
      out += "\\red" + std::to_string(GetRValue(c)) + "\\green" + std::to_string(GetGValue(c)) + "\\blue" +
             std::to_string(GetBValue(c)) + ";";
    out += "}";
  }
  out += "\n\\viewkind4" + body + "}\n";
  return out;
}

// The characters [a, b) of a control as a document of their own; without
// objects, a space stands for each.
std::string Rtf(RichData* d, LONG a, LONG b, bool noObjects = false) {
  ZkRichDoc doc;
  doc.text = d->text.substr((size_t)a, (size_t)(b - a));
  for (LONG i = a; i < b; ++i) doc.fmts.push_back(d->fmts[(size_t)d->cf[(size_t)i]]);
  int pa = ParaOf(d->text, a), pb = ParaOf(d->text, b);
  // Paragraphs at both ends are included even if the range covers only part of them.
  for (int p = pa; p <= pb && p < (int)d->paras.size(); ++p) doc.paras.push_back(d->paras[(size_t)p]);
  size_t k = PicturesBefore(d, a);
  size_t cnt = (size_t)std::count(doc.text.begin(), doc.text.end(), WCH_EMBEDDING);
  for (size_t i = k; i < k + cnt && i < d->pics.size(); ++i) doc.pictures.push_back(d->pics[i]);
  if (noObjects) {
    // One character replaces one character, so the formats collected above still line up.
    std::replace(doc.text.begin(), doc.text.end(), WCH_EMBEDDING, L' ');
    doc.pictures.clear();
  }
  return WriteRtf(doc, d->def);
}

// --- RTF in --------------------------------------------------------------------------------------------
struct RtfState {
  CHARFORMAT2W cf;
  PARAFORMAT2 pf;
  LONG li = 0, fi = 0;  // RTF's indents, turned into the control's at the paragraph's end
  int uc = 1;
  bool skip = false;  // inside a destination we ignore
  int dest = 0;       // 1 font table, 2 colour table, 3 numbering, 4 text after a number, 5 text before it
};

// RTF's left and first-line indents as the control's start indent and offset.
void RtfIndents(PARAFORMAT2& p, LONG li, LONG fi) {
  p.dxStartIndent = li + fi;
  p.dxOffset = -fi;
}

typedef ZkRichDoc RtfResult;

// The end of the group that starts before from (the index of its '}'), or
// npos when the text ends first.
size_t GroupEnd(const std::string& src, size_t from) {
  int depth = 1;
  for (size_t k = from; k < src.size(); ++k) {
    char c = src[k];
    if (c == '\\') {
      // \binN is followed by N raw bytes that may contain braces, so they are jumped over. In
      // "\bin3 }}}}" the first three braces are data and the fourth closes the group. A count that
      // reaches past the source means the group has no end.
      if (src.compare(k + 1, 3, "bin") == 0 && k + 4 < src.size() && isdigit((unsigned char)src[k + 4])) {
        size_t e = k + 4;
        unsigned long long len = 0;
        while (e < src.size() && isdigit((unsigned char)src[e]) && len < src.size()) len = len * 10 + (unsigned)(src[e++] - '0');
        if (e < src.size() && src[e] == ' ') ++e;
        if (len > src.size() - e) return std::string::npos;
        k = e + (size_t)len - 1;
      } else {
        ++k;
      }
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return k;
    }
  }
  return std::string::npos;
}

// A picture group ("{\pict ...}"): its kind, data and shown size.
ZkRichPicture ReadPict(const std::string& g) {
  ZkRichPicture p;
  p.rtf = g;
  long picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
  // nibble holds the first hex digit of a byte until the second arrives, or -1. Line ends between
  // the two digits do no harm.
  int depth = 0, nibble = -1;
  for (size_t i = 0; i < g.size(); ++i) {
    char c = g[i];
    if (c == '{') {
      ++depth;
      continue;
    }
    if (c == '}') {
      --depth;
      continue;
    }
    if (depth != 1) continue;  // nested groups (ids, properties) carry no data
    if (c == '\\') {
      size_t ws = ++i;
      while (i < g.size() && isalpha((unsigned char)g[i])) ++i;
      std::string w = g.substr(ws, i - ws);
      long v = 0;
      bool hasV = false;
      if (i < g.size() && (g[i] == '-' || isdigit((unsigned char)g[i]))) {
        size_t ps = i++;
        while (i < g.size() && isdigit((unsigned char)g[i]) && i - ps < 12) ++i;
        v = strtol(g.substr(ps, i - ps).c_str(), nullptr, 10);
        hasV = true;
      }
      if (i < g.size() && g[i] == ' ') ++i;
      // i now stands on the last character of the word, so the loop's ++i moves to the one after
      // it.
      --i;
      if (w == "wmetafile") p.kind = "wmf";
      else if (w == "pngblip") p.kind = "png";
      else if (w == "emfblip") p.kind = "emf";
      else if (w == "jpegblip") p.kind = "jpeg";
      else if (w == "picw") picw = v;
      else if (w == "pich") pich = v;
      else if (w == "picwgoal") goalw = v;
      else if (w == "pichgoal") goalh = v;
      else if (w == "picscalex" && v > 0) scalex = v;
      else if (w == "picscaley" && v > 0) scaley = v;
      else if (w == "bin" && hasV && v > 0 && (size_t)v <= g.size() - i - 1) {
        p.data.append(g, i + 1, (size_t)v);
        i += (size_t)v;
      }
      continue;
    }
    int h = isdigit((unsigned char)c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (h < 0) continue;
    if (nibble < 0) {
      nibble = h;
    } else {
      p.data += (char)(nibble << 4 | h);
      nibble = -1;
    }
  }
  bool meta = p.kind == "wmf" || p.kind == "emf";
  // The goal size in twips is preferred. Without it a metafile's hundredths of a millimetre or a
  // bitmap's pixels are converted, then the scale applies: 100 pixels at 50 percent give 100 * 15
  // = 1500, then 750 twips.
  long w = goalw > 0 ? goalw : meta ? picw * 1440 / 2540 : picw * 15;
  long h = goalh > 0 ? goalh : meta ? pich * 1440 / 2540 : pich * 15;
  p.width = std::max(0L, w * scalex / 100);
  p.height = std::max(0L, h * scaley / 100);
  return p;
}

// What reading one RTF stream holds between its steps: the groups open, the
// font and colour tables so far, the paragraph being read and the bytes of
// the code page not yet turned into text.
struct RtfParse {
  RtfParse(const std::string& s, const CHARFORMAT2W& d, RtfResult& o) : src(s), def(d), out(o) {
    st.cf = def;
    st.pf = DefaultPara();
    paraNow = st.pf;
  }
  const std::string& src;
  const CHARFORMAT2W& def;
  RtfResult& out;
  // Kept in step with stack: both are pushed on '{' and popped on '}'. The offset lets a
  // destination word see how its group began and lets a picture be cut out of the source.
  std::vector<size_t> starts;  // where each open group began
  std::vector<RtfState> stack;
  RtfState st;
  // From the \f number to the face name and character set.
  std::map<int, std::pair<std::wstring, BYTE>> fonts;
  std::vector<COLORREF> colors{0};
  // The font table entry being filled. It is not part of RtfState, because entries usually sit in
  // groups of their own inside the table's group.
  int curFont = -1;
  std::wstring fontName;
  int r = 0, g = 0, b = 0;
  // Bytes of 0x80 and above, and those given as \'hh, gather here until something else arrives,
  // because a character of the code page may take two of them.
  std::string pendingBytes;
  int skipChars = 0;
  // The format of the paragraph being read. A group's end restores st but not this, so what a
  // group said about the paragraph holds until its \par.
  PARAFORMAT2 paraNow;
  LONG nowLi = 0, nowFi = 0;
  size_t pnOuter = 0;  // the state a numbering group sets its paragraph's numbering in
};

// field: 0 the kind, 1 the first number, 2 the style (the text around the number)
void RtfSetNumbering(RtfParse& p, int field, WORD value) {
  // Both targets are needed. The first numbers the current paragraph; the second is the state that
  // comes back when the numbering group closes, so the following paragraphs go on being numbered
  // until \pard.
  PARAFORMAT2* targets[2] = {&p.paraNow, p.pnOuter < p.stack.size() ? &p.stack[p.pnOuter].pf : nullptr};
  for (PARAFORMAT2* t : targets) {
    if (!t) continue;
    if (field == 0) t->wNumbering = value;
    else if (field == 1) t->wNumberingStart = value;
    else t->wNumberingStyle = (WORD)((t->wNumberingStyle & ~0x0F00) | value);
  }
}

// Turns the waiting bytes into text in one go and sends it where the current destination wants it.
// It must run before the state changes, so the text gets the format and the place it had in the
// stream.
void RtfFlushBytes(RtfParse& p) {
  if (p.pendingBytes.empty()) return;
  std::wstring w = ZkFromAnsi(p.pendingBytes);
  p.pendingBytes.clear();
  for (wchar_t c : w) {
    if (p.st.dest == 1) p.fontName += c;
    else if (p.st.dest >= 2) continue;  // a bullet's own character is the control's to show
    else if (!p.st.skip) {
      p.out.text += c;
      p.out.fmts.push_back(p.st.cf);
    }
  }
}

// The one way for a single character into the result, the font name, the colour table or the
// numbering style, depending on the destination. Waiting bytes go out first to keep the order of
// the text.
void RtfEmit(RtfParse& p, wchar_t c) {
  RtfFlushBytes(p);
  if (p.skipChars > 0) {
    --p.skipChars;
    return;
  }
  const RtfState& st = p.st;
  if (st.dest == 1) {
    if (c == L';') {
      // A ';' closes a font table entry and files the gathered name under the current number.
      if (p.curFont >= 0) p.fonts[p.curFont].first = p.fontName;
      p.fontName.clear();
    } else {
      p.fontName += c;
    }
    return;
  }
  if (st.dest == 2) {
    if (c == L';') {
      // The colour is complete at the ';'. For "{\colortbl ;\red255\green0\blue0;}" the first ';'
      // stores black as entry 0 and the second stores red as entry 1, which \cf1 then finds.
      p.colors.push_back(RGB(p.r, p.g, p.b));
      p.r = p.g = p.b = 0;
    }
    return;
  }
  if (st.dest >= 3) {  // the text around a number tells its style
    if (st.dest == 5 && c == L'(') RtfSetNumbering(p, 2, PFNS_PARENS);
    if (st.dest == 4 && c == L'.') RtfSetNumbering(p, 2, PFNS_PERIOD);
    // A ')' alone means PFNS_PAREN, but must not undo a '(' seen earlier. If the '(' comes later,
    // it raises the style to PFNS_PARENS itself, so the order of the two groups does not matter.
    if (st.dest == 4 && c == L')' && (p.paraNow.wNumberingStyle & 0x0F00) != PFNS_PARENS)
      RtfSetNumbering(p, 2, PFNS_PAREN);
    return;
  }
  if (st.skip) return;
  p.out.text += c;
  p.out.fmts.push_back(st.cf);
}

// A "\uN" word: the character, then the fallback characters it stands for are skipped.
void RtfUnicode(RtfParse& p, LONG param) {
  // RTF writes the number as a signed 16-bit value: -248 becomes 65288, which is U+FF08.
  RtfEmit(p, (wchar_t)(param < 0 ? param + 65536 : param));
  p.skipChars = p.st.uc;
}

// false: nested too deeply to be a document.
bool RtfOpenGroup(RtfParse& p, size_t at) {
  RtfFlushBytes(p);
  p.starts.push_back(at);
  p.stack.push_back(p.st);
  return p.stack.size() <= 256;  // hostile nesting
}

// true when no group is left open: the stream ends there.
bool RtfCloseGroup(RtfParse& p) {
  RtfFlushBytes(p);
  // A '}' without an open group also ends the reading, as does the one that closes the outermost
  // group; what follows it is ignored.
  if (p.stack.empty()) return true;
  p.st = p.stack.back();
  p.stack.pop_back();
  p.starts.pop_back();
  return p.stack.empty();
}

// A character of the text itself: bytes of the code page wait for the rest
// of their character.
void RtfPlainChar(RtfParse& p, char c) {
  if (p.skipChars > 0) {
    --p.skipChars;
    return;
  }
  if ((unsigned char)c >= 0x80) {
    p.pendingBytes += c;
    return;
  }
  RtfEmit(p, (wchar_t)(unsigned char)c);
}

// "\'hh": one byte of the code page.
void RtfHexByte(RtfParse& p, int v) {
  if (p.skipChars > 0) {
    --p.skipChars;
    return;
  }
  p.pendingBytes += (char)v;
}

// A control symbol: a backslash and one character that is no letter.
void RtfControlSymbol(RtfParse& p, char s) {
  // \* marks a destination that a reader may ignore, so the group is skipped until a word it does
  // know, such as pn or shppict, turns skipping off again.
  if (s == '*') {
    p.st.skip = true;
    p.st.dest = 0;
  } else if (s == '~') {
    RtfEmit(p, 0xA0);
  } else if (s == '\\' || s == '{' || s == '}') {
    RtfEmit(p, (wchar_t)s);
  } else if (s == '\n' || s == '\r') {
    RtfEmit(p, L'\r');
  }
}

// Done: the word was used or deliberately ignored. Other: it belongs to the text or its formats,
// so the next handlers see it. Bad: the stream cannot be read on.
enum class RtfWord { Done, Other, Bad };

// Words that start or belong to a destination (tables, numbering, pictures,
// groups left out). i is past the word; a picture moves it to its group's end.
RtfWord RtfDestinationWord(RtfParse& p, const std::string& w, size_t ws, size_t& i, LONG param) {
  const std::string& src = p.src;
  RtfState& st = p.st;
  if (w == "fonttbl") {
    st.dest = 1;
  } else if (w == "colortbl") {
    st.dest = 2;
    // Drops the single black entry the parse starts with, so the numbers match the stream's own
    // table.
    p.colors.clear();
  } else if (w == "pn" && st.dest == 0 && !p.stack.empty() &&
             (src.compare(p.starts.back(), ws - p.starts.back(), "{\\*\\") == 0 ||
              src.compare(p.starts.back(), ws - p.starts.back(), "{\\") == 0)) {
    st.skip = false;  // the numbering of this paragraph, which the control shows itself
    st.dest = 3;
    // The top of the stack is the state saved when this group opened, which is the one that
    // returns at its end.
    p.pnOuter = p.stack.size() - 1;
    // Starts from no surrounding text; a pntxta or pntxtb group then raises the style if it holds
    // a '.', ')' or '('.
    RtfSetNumbering(p, 2, PFNS_PLAIN);
  } else if (st.dest >= 3) {
    if (w == "pnlvlblt") RtfSetNumbering(p, 0, PFN_BULLET);
    else if (w == "pnlvlbody" || w == "pnlvlcont") RtfSetNumbering(p, 0, PFN_ARABIC);
    else if (w == "pndec") RtfSetNumbering(p, 0, PFN_ARABIC);
    else if (w == "pnlcltr") RtfSetNumbering(p, 0, PFN_LCLETTER);
    else if (w == "pnucltr") RtfSetNumbering(p, 0, PFN_UCLETTER);
    else if (w == "pnlcrm") RtfSetNumbering(p, 0, PFN_LCROMAN);
    else if (w == "pnucrm") RtfSetNumbering(p, 0, PFN_UCROMAN);
    else if (w == "pnstart" && param > 0 && param < 0x10000) RtfSetNumbering(p, 1, (WORD)param);
    else if (w == "pntxta") st.dest = 4;
    else if (w == "pntxtb") st.dest = 5;
    else if (w == "u") RtfUnicode(p, param);
  } else if (w == "shppict") {
    st.skip = false;  // Word's picture, preferred to the fallback that follows
  } else if (w == "nonshppict") {
    // Groups inside inherit skip, so the second copy of the picture fails the test in the next
    // branch and does not become a second object.
    st.skip = true;
  } else if (w == "pict" && !st.skip && st.dest == 0 && !p.starts.empty()) {
    // The source from the group's '{' to its '}' is cut out and read on its own, because \bin data
    // must not pass through the main loop.
    size_t end = GroupEnd(src, i);
    if (end == std::string::npos) return RtfWord::Bad;
    RtfFlushBytes(p);
    auto pic = std::make_shared<ZkRichPicture>(ReadPict(src.substr(p.starts.back(), end - p.starts.back() + 1)));
    // The object takes one character, one format and one picture, which keeps the three lists in
    // step.
    p.out.text += WCH_EMBEDDING;
    p.out.fmts.push_back(st.cf);
    p.out.pictures.push_back(pic);
    i = end;  // the group's end closes it as any other
  } else if (w == "stylesheet" || w == "info" || w == "pict" || w == "object" || w == "header" || w == "footer" ||
             w == "footnote" || w == "listtable" || w == "listoverridetable" || w == "rsidtbl" || w == "generator" ||
             w == "xmlnstbl" || w == "themedata" || w == "colorschememapping" || w == "latentstyles" ||
             w == "datastore" || w == "filetbl" || w == "revtbl" || w == "pntext" || w == "listtext") {
    // Includes pntext and listtext, which hold the number as ready text. The control shows numbers
    // from the paragraph format, so keeping them would show the number twice.
    st.skip = true;
  } else if (st.dest == 1) {
    // A new entry begins with an empty name and the default character set until \fcharset or the
    // name arrives.
    if (w == "f") p.curFont = (int)param, p.fonts[p.curFont] = {L"", DEFAULT_CHARSET};
    else if (w == "fcharset" && p.curFont >= 0) p.fonts[p.curFont].second = (BYTE)param;
    else if (w == "u") RtfUnicode(p, param);
  } else if (st.dest == 2) {
    if (w == "red") p.r = (int)param;
    else if (w == "green") p.g = (int)param;
    else if (w == "blue") p.b = (int)param;
  } else {
    return RtfWord::Other;
  }
  return RtfWord::Done;
}

// Words of the text: breaks, tabs, characters by number.
bool RtfTextWord(RtfParse& p, const std::string& w, LONG param) {
  RtfState& st = p.st;
  if (w == "par" || w == "sect") {
    // The mark goes out first, then the paragraph's format is filed, since RTF fixes a paragraph's
    // format at its end. The next paragraph starts from the group's format, so settings carry over
    // until \pard.
    RtfEmit(p, L'\r');
    RtfIndents(p.paraNow, p.nowLi, p.nowFi);
    p.out.paras.push_back(p.paraNow);
    p.paraNow = st.pf;
    p.nowLi = st.li;
    p.nowFi = st.fi;
  } else if (w == "line") {
    RtfEmit(p, L'\v');
  } else if (w == "tab") {
    RtfEmit(p, L'\t');
  } else if (w == "u") {
    RtfUnicode(p, param);
  } else if (w == "uc") {
    // Belongs to the state, so the group's end brings the old count back.
    st.uc = (int)std::max<LONG>(0, param);
  } else {
    return false;
  }
  return true;
}

// A word switched off by a parameter of 0, else on.
void RtfToggle(CHARFORMAT2W& cf, DWORD effect, bool hasParam, LONG param) {
  if (hasParam && param == 0) cf.dwEffects &= ~effect;
  else cf.dwEffects |= effect;
}

// Words of the character format.
bool RtfCharWord(RtfParse& p, const std::string& w, bool hasParam, LONG param) {
  CHARFORMAT2W& cf = p.st.cf;
  if (w == "plain") {
    // Back to the default format handed to the parse, which for a control is its own default
    // rather than one fixed by RTF.
    cf = p.def;
  } else if (w == "b") {
    RtfToggle(cf, CFE_BOLD, hasParam, param);
    // wWeight follows the flag, because SameFormat compares both.
    cf.wWeight = (cf.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
  } else if (w == "i") {
    RtfToggle(cf, CFE_ITALIC, hasParam, param);
  } else if (w == "ul") {
    RtfToggle(cf, CFE_UNDERLINE, hasParam, param);
    cf.bUnderlineType = (cf.dwEffects & CFE_UNDERLINE) ? CFU_UNDERLINE : CFU_UNDERLINENONE;
  } else if (w == "ulnone") {
    cf.dwEffects &= ~CFE_UNDERLINE;
    cf.bUnderlineType = CFU_UNDERLINENONE;
  } else if (w == "uldb") {
    cf.dwEffects |= CFE_UNDERLINE;
    cf.bUnderlineType = CFU_UNDERLINEDOUBLE;
  } else if (w == "super" || w == "sub") {
    // Clears both bits before setting one, as the two exclude each other.
    cf.dwEffects = (cf.dwEffects & ~CFM_SUBSCRIPT) | (w == "super" ? CFE_SUPERSCRIPT : CFE_SUBSCRIPT);
  } else if (w == "nosupersub") {
    cf.dwEffects &= ~CFM_SUBSCRIPT;
  } else if (w == "striked" || w == "strike") {
    RtfToggle(cf, CFE_STRIKEOUT, hasParam, param);
  } else if (w == "fs") {
    // Half points to twips: \fs24 becomes 240, that is 12 pt. A size of zero or less is ignored.
    if (param > 0) cf.yHeight = param * 10;
  } else if (w == "up") {
    cf.yOffset = param * 10;
  } else if (w == "dn") {
    cf.yOffset = -param * 10;
  } else if (w == "f") {
    auto it = p.fonts.find((int)param);
    // A number missing from the font table leaves the current font as it is.
    if (it != p.fonts.end()) {
      wcsncpy(cf.szFaceName, it->second.first.c_str(), LF_FACESIZE - 1);
      cf.szFaceName[LF_FACESIZE - 1] = 0;
      cf.bCharSet = it->second.second;
    }
  } else if (w == "cf") {
    // Entry 0, and numbers outside the table, mean the automatic colour.
    if (param <= 0 || param >= (LONG)p.colors.size()) {
      cf.dwEffects |= CFE_AUTOCOLOR;
    } else {
      cf.dwEffects &= ~CFE_AUTOCOLOR;
      cf.crTextColor = p.colors[(size_t)param];
    }
  } else if (w == "highlight" || w == "cb") {
    if (param > 0 && param < (LONG)p.colors.size()) {
      cf.dwEffects &= ~CFE_AUTOBACKCOLOR;
      cf.crBackColor = p.colors[(size_t)param];
    } else {
      cf.dwEffects |= CFE_AUTOBACKCOLOR;
    }
  } else {
    return false;
  }
  return true;
}

// Words of the paragraph format: the group's and the paragraph being read.
void RtfParaWord(RtfParse& p, const std::string& w, LONG param) {
  RtfState& st = p.st;
  PARAFORMAT2& now = p.paraNow;
  if (w == "pard") {
    st.pf = DefaultPara();
    now = st.pf;
    // The indents are kept apart from the formats in RTF's own terms, so they have to be reset
    // separately.
    st.li = st.fi = p.nowLi = p.nowFi = 0;
  } else if (w == "ql" || w == "qr" || w == "qc" || w == "qj") {
    st.pf.wAlignment = w == "ql" ? PFA_LEFT : w == "qr" ? PFA_RIGHT : w == "qc" ? PFA_CENTER : PFA_JUSTIFY;
    now.wAlignment = st.pf.wAlignment;
  } else if (w == "li") {
    // Not converted yet, because the start indent depends on \fi as well and the two may come in
    // either order.
    st.li = p.nowLi = param;
  } else if (w == "ri") {
    st.pf.dxRightIndent = now.dxRightIndent = param;
  } else if (w == "fi") {
    st.fi = p.nowFi = param;
  } else if (w == "tx") {
    // Each \tx appends a stop; those beyond MAX_TAB_STOPS are dropped.
    if (st.pf.cTabCount < MAX_TAB_STOPS) st.pf.rgxTabs[st.pf.cTabCount++] = param;
    if (now.cTabCount < MAX_TAB_STOPS) now.rgxTabs[now.cTabCount++] = param;
  } else if (w == "sb") {
    st.pf.dySpaceBefore = now.dySpaceBefore = param;
  } else if (w == "sa") {
    st.pf.dySpaceAfter = now.dySpaceAfter = param;
  }
}

// A control word from its first letter at i, with its parameter and the
// space that ends it; i is left past them. false: the stream is broken.
bool RtfControlWord(RtfParse& p, size_t& i) {
  const std::string& src = p.src;
  const size_t n = src.size();
  size_t ws = i;
  while (i < n && isalpha((unsigned char)src[i])) ++i;
  std::string w = src.substr(ws, i - ws);
  bool hasParam = false;
  LONG param = 0;
  if (i < n && (src[i] == '-' || isdigit((unsigned char)src[i]))) {
    size_t ps = i;
    if (src[i] == '-') ++i;
    while (i < n && isdigit((unsigned char)src[i])) ++i;
    param = strtol(src.substr(ps, i - ps).c_str(), nullptr, 10);
    hasParam = true;
  }
  // One space after a control word belongs to the word and is not text; a second one would be.
  if (i < n && src[i] == ' ') ++i;
  if (w != "u" && w != "'") RtfFlushBytes(p);
  // Destinations come first, because inside a table or a skipped group a word can mean something
  // else than in the text.
  switch (RtfDestinationWord(p, w, ws, i, param)) {
    case RtfWord::Bad: return false;
    case RtfWord::Done: return true;
    case RtfWord::Other: break;
  }
  if (!RtfTextWord(p, w, param) && !RtfCharWord(p, w, hasParam, param)) RtfParaWord(p, w, param);
  return true;
}

// Reads a whole stream into out, which should be empty, and gives false if it is no RTF, is larger
// than 64 MB, is nested too deeply or breaks off inside a picture. out may be partly filled by
// then, so callers must not use it after a failure. text and fmts grow together, one format per
// character.
bool ParseRtf(const std::string& src, const CHARFORMAT2W& def, RtfResult& out) {
  if (src.compare(0, 5, "{\\rtf") != 0 || src.size() > ((size_t)64 << 20)) return false;
  RtfParse p(src, def, out);
  size_t i = 0, n = src.size();
  while (i < n) {
    char c = src[i];
    if (c == '{') {
      if (!RtfOpenGroup(p, i++)) return false;
      continue;
    }
    if (c == '}') {
      ++i;
      if (RtfCloseGroup(p)) break;
      continue;
    }
    // Line ends in the source only lay out the file; paragraphs come from \par.
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      RtfPlainChar(p, c);
      ++i;
      continue;
    }
    // control word or symbol
    ++i;
    if (i >= n) break;
    char s = src[i];
    if (s == '\'') {
      // The stream breaks off inside the escape; what was read so far is kept.
      if (i + 2 >= n) break;
      int v = (int)strtol(src.substr(i + 1, 2).c_str(), nullptr, 16);
      i += 3;
      RtfHexByte(p, v);
      continue;
    }
    if (!isalpha((unsigned char)s)) {
      ++i;
      RtfControlSymbol(p, s);
      continue;
    }
    if (!RtfControlWord(p, i)) return false;
  }
  RtfFlushBytes(p);
  RtfIndents(p.paraNow, p.nowLi, p.nowFi);
  // The text after the last \par is a paragraph of its own, so there is one more than there were
  // marks.
  out.paras.push_back(p.paraNow);
  // the final paragraph mark belongs to the stream's end
  if (!out.text.empty() && out.text.back() == L'\r' && out.paras.size() > 1) {
    out.text.pop_back();
    out.fmts.pop_back();
    out.paras.pop_back();
  }
  return true;
}

// Puts parsed or plain text into [a, b).
void Insert(HWND h, RichData* d, LONG a, LONG b, const RtfResult& r) {
  // Must stay first: it captures what the lines below overwrite. Callers that replace the whole
  // document drop the history.
  Record(d, Capture(d, a, b, (LONG)r.text.size()));
  int pa = ParaOf(d->text, a);
  int removed = (int)std::count(d->text.begin() + a, d->text.begin() + b, L'\r');
  // Run before the text changes; the index it gives is where the new pictures go.
  size_t k = DropPictures(d, a, b);
  d->pics.insert(d->pics.begin() + (long)std::min(k, d->pics.size()), r.pictures.begin(), r.pictures.end());
  d->text.replace((size_t)a, (size_t)(b - a), r.text);
  std::vector<int> idx;
  // Formats from outside are turned into indexes of this control's table.
  for (const auto& f : r.fmts) idx.push_back(Intern(d, f));
  d->cf.erase(d->cf.begin() + a, d->cf.begin() + b);
  d->cf.insert(d->cf.begin() + a, idx.begin(), idx.end());
  // the first inserted paragraph takes the stream's first paragraph format
  d->paras.erase(d->paras.begin() + pa + 1, d->paras.begin() + pa + 1 + removed);
  // Plain leaves r.paras empty, and then the paragraph at a keeps its own format.
  if (!r.paras.empty()) {
    d->paras[(size_t)pa] = r.paras[0];
    d->paras.insert(d->paras.begin() + pa + 1, r.paras.begin() + 1, r.paras.end());
  }
  // every '\r' needs a paragraph after it
  size_t want = (size_t)std::count(d->text.begin(), d->text.end(), L'\r') + 1;
  while (d->paras.size() < want) d->paras.push_back(d->paras.back());
  d->paras.resize(want);
  d->anchor = d->caret = a + (LONG)r.text.size();
  d->modified = true;
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, d, EN_CHANGE);
}

// Plain text as a parse result, with the line ends normalised as in Replace and the same format f
// for each character. It names no paragraph formats, so Insert keeps those of the control.
RtfResult Plain(RichData* d, const std::wstring& s, const CHARFORMAT2W& f) {
  RtfResult r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L'\r' && i + 1 < s.size() && s[i + 1] == L'\n') continue;
    r.text.push_back(s[i] == L'\n' ? L'\r' : s[i]);
    r.fmts.push_back(f);
  }
  (void)d;
  return r;
}

// The outward form of the text. "a\rb" has 3 characters in the control but 4 here, so offsets into
// WM_GETTEXT's string differ from character positions after the first paragraph.
std::wstring WithCrLf(const std::wstring& t) {
  std::wstring o;
  for (wchar_t c : t) {
    if (c == L'\r') o += L"\r\n";
    else o += c;
  }
  return o;
}

// What counts as part of a word for double clicks, SCF_WORD and whole-word search. Characters
// above 0x2E80, ideographs among them, count as word characters, so a run of them is one word.
bool WordChar(wchar_t c) { return iswalnum(c) || c == L'_' || c > 0x2E80; }

}  // namespace

// A temporary RichData, outside any control, receives the format.
CHARFORMAT2W ZkRichDefaultFormat() {
  RichData d;
  DefaultFormat(nullptr, &d);
  return d.def;
}

PARAFORMAT2 ZkRichDefaultPara() { return DefaultPara(); }

BOOL ZkRtfRead(const std::string& rtf, ZkRichDoc* doc, const CHARFORMAT2W* def) {
  if (!doc) return FALSE;
  ZkRichDoc out;
  // Parsing goes into a local document, so *doc stays as it was when the stream is refused.
  if (!ParseRtf(rtf, def ? *def : ZkRichDefaultFormat(), out)) return FALSE;
  *doc = std::move(out);
  return TRUE;
}

std::string ZkRtfWrite(const ZkRichDoc& doc, const CHARFORMAT2W* def) {
  return WriteRtf(doc, def ? *def : ZkRichDefaultFormat());
}

// A copy of a control's content and selection. The format table is copied along with cf, whose
// numbers mean nothing without it. Undo steps, limits and options are not part of it.
struct ZkRichSnapshot {
  HWND owner = nullptr;
  std::wstring text;
  std::vector<int> cf;
  std::vector<CHARFORMAT2W> fmts;
  std::vector<PARAFORMAT2> paras;
  Pictures pics;
  LONG anchor = 0, caret = 0;
};

std::shared_ptr<const ZkRichSnapshot> ZkRichEditSnapshot(HWND h) {
  if (!ZkWin(h)) return nullptr;
  RichData* d = D(h);
  auto s = std::make_shared<ZkRichSnapshot>();
  // Ties the snapshot to its control; ZkRichEditRestore refuses another one.
  s->owner = h;
  s->text = d->text;
  s->cf = d->cf;
  s->fmts = d->fmts;
  s->paras = d->paras;
  s->pics = d->pics;
  s->anchor = d->anchor;
  s->caret = d->caret;
  return s;
}

BOOL ZkRichEditRestore(HWND h, const std::shared_ptr<const ZkRichSnapshot>& s) {
  if (!s || s->owner != h || !ZkWin(h)) return FALSE;
  RichData* d = D(h);
  d->text = s->text;
  d->cf = s->cf;
  d->fmts = s->fmts;
  d->paras = s->paras;
  d->pics = s->pics;
  d->anchor = s->anchor;
  d->caret = s->caret;
  // The typing format is an index into the table that has just been replaced.
  d->typing = -1;
  // The stored steps hold positions and format numbers of the text that is gone.
  ForgetUndo(d);
  d->modified = true;
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, d, EN_CHANGE);
  return TRUE;
}

// Gives the format of the character at i with the mask saying that its fields are valid. Positions
// outside the text, including the one after the last character, give FALSE.
BOOL ZkRichEditCharFormatAt(HWND h, long i, CHARFORMAT2* pcf) {
  ZkWindow* w = ZkWin(h);
  if (!w || !pcf) return FALSE;
  RichData* d = D(h);
  if (i < 0 || i >= (LONG)d->cf.size()) return FALSE;
  *pcf = d->fmts[d->cf[i]];
  pcf->cbSize = sizeof(CHARFORMAT2);
  pcf->dwMask = CFM_ALL | CFM_BACKCOLOR | CFM_WEIGHT;
  return TRUE;
}

// --- layout on a device context ----------------------------------------------------------------
// Lines of the text as a DC lays them out: characters keep their formats
// (face, size in twips, bold, italic, colour); lines break at paragraph
// ends and, within the width, after spaces or between ideographs.
struct RichRun {
  LONG cp = 0, end = 0;
  int x = 0, width = 0;
  int fmt = -1;
};
struct RichLine {
  LONG cp = 0, end = 0;  // characters [cp, end); end includes the paragraph mark
  // y is the top of the line from the start of the layout, and ascent the distance from there to
  // the base line.
  int y = 0, height = 0, ascent = 0;
  std::vector<RichRun> runs;
};

// Makes the font for a format at the DC's resolution; the caller deletes it. 180 twips are 12
// pixels at 96 dpi and 75 at 600 dpi. The negative height asks for the character height rather
// than the cell height.
static HFONT RichFont(HDC dc, const CHARFORMAT2W& f) {
  LOGFONTW lf{};
  lf.lfHeight = -MulDiv((int)f.yHeight, GetDeviceCaps(dc, LOGPIXELSY), 1440);
  lf.lfWeight = (f.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (f.dwEffects & CFE_ITALIC) ? 1 : 0;
  lf.lfUnderline = (f.dwEffects & CFE_UNDERLINE) ? 1 : 0;
  lf.lfCharSet = f.bCharSet;
  wcsncpy(lf.lfFaceName, f.szFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&lf);
}

// Gives the default format for a position outside the text, so an empty control still has
// something to measure with.
static const CHARFORMAT2W& RichFmt(RichData* d, LONG cp) {
  if (cp >= 0 && cp < (LONG)d->cf.size() && d->cf[cp] >= 0 && d->cf[cp] < (int)d->fmts.size()) return d->fmts[d->cf[cp]];
  return d->def;
}

static bool RichWide(wchar_t c) { return c >= 0x2E80 && c <= 0xFFEF; }

// Breaks [from, to) into lines and measures them, for the screen and for EM_FORMATRANGE alike. A
// negative to means the end of the text; a width of 0 or less turns wrapping off. Line positions
// start at 0, so the caller adds its own origin.
static std::vector<RichLine> RichLayout(RichData* d, HDC dc, LONG from, LONG to, int width) {
  std::vector<RichLine> lines;
  LONG n = (LONG)d->text.size();
  to = to < 0 || to > n ? n : to;
  from = std::max<LONG>(0, std::min(from, to));
  // One font with its metrics per format index, made on first use and deleted at the end; the key
  // -1 stands for the default format.
  std::map<int, std::pair<HFONT, TEXTMETRICW>> fonts;
  // an object shows as a box of its picture's size
  std::map<LONG, SIZE> boxes;
  // Runs from the start of the text even when from is larger, because pictures are matched to
  // objects by counting.
  for (LONG k = 0, pic = 0; k < n; ++k)
    if (d->text[(size_t)k] == WCH_EMBEDDING) {
      const ZkRichPicture* p = pic < (LONG)d->pics.size() ? d->pics[(size_t)pic].get() : nullptr;
      ++pic;
      if (k < from || k >= to) continue;
      LONG w = p ? p->width : 0, h = p ? p->height : 0;
      // Twips to device units, at least 1 so an object can still be seen and hit if its picture is
      // missing or has no size.
      boxes[k] = SIZE{std::max(1, MulDiv((int)w, GetDeviceCaps(dc, LOGPIXELSX), 1440)),
                      std::max(1, MulDiv((int)h, GetDeviceCaps(dc, LOGPIXELSY), 1440))};
    }
  auto fontOf = [&](LONG cp) -> std::pair<HFONT, TEXTMETRICW>& {
    int k = cp >= 0 && cp < (LONG)d->cf.size() ? d->cf[cp] : -1;
    auto it = fonts.find(k);
    if (it != fonts.end()) return it->second;
    HFONT f = RichFont(dc, RichFmt(d, cp));
    TEXTMETRICW tm{};
    HGDIOBJ old = SelectObject(dc, f);
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    return fonts[k] = {f, tm};
  };
  // The width of one character, measured alone: 0 for line ends, the box for an object.
  auto adv = [&](LONG cp) {
    wchar_t c = d->text[(size_t)cp];
    if (c == L'\r' || c == L'\n') return 0;
    auto box = boxes.find(cp);
    if (box != boxes.end()) return (int)box->second.cx;
    HGDIOBJ old = SelectObject(dc, fontOf(cp).first);
    SIZE sz{0, 0};
    GetTextExtentPoint32W(dc, &c, 1, &sz);
    SelectObject(dc, old);
    return (int)sz.cx;
  };
  int y = 0;
  LONG cp = from;
  // The second condition makes one line even for an empty range, so an empty control has a line
  // with a height.
  while (cp < to || (cp == to && lines.empty())) {
    RichLine line;
    line.cp = cp;
    int x = 0;
    LONG breakAt = -1;
    LONG i = cp;
    for (; i < to; ++i) {
      wchar_t c = d->text[(size_t)i];
      if (c == L'\r' || c == L'\n') {
        ++i;
        break;
      }
      int a = adv(i);
      // The first character of a line is accepted whatever its width. That guarantees progress
      // when the width is smaller than a character.
      if (width > 0 && x + a > width && i > cp) {
        // With 10-pixel characters and a width of 50, "ab cdefg" overflows at 'e' (60 > 50). The
        // last place to break is 3, after the space, so the line is [0, 3). Without such a place
        // the line breaks right before the character that does not fit.
        i = breakAt > cp ? breakAt : i;
        break;
      }
      x += a;
      // A line may end after a space, after a wide character, or before one.
      if (c == L' ' || RichWide(c) || (i + 1 < to && RichWide(d->text[(size_t)i + 1]))) breakAt = i + 1;
    }
    line.end = i;
    // runs of one format, with positions
    int rx = 0, asc = 0, desc = 0;
    for (LONG k = line.cp; k < line.end; ++k) {
      auto& f = fontOf(k);
      // The line is as tall as the largest ascent plus the largest descent on it, so fonts of
      // different sizes share one base line.
      asc = std::max<int>(asc, f.second.tmAscent);
      desc = std::max<int>(desc, f.second.tmDescent);
      int fmt = k < (LONG)d->cf.size() ? d->cf[k] : -1;
      int a = adv(k);
      bool object = boxes.count(k) != 0;
      // An object stands on the base line, so its whole height counts as ascent.
      if (object) asc = std::max<int>(asc, (int)boxes[k].cy);
      // an object is a run of its own
      bool afterObject = !line.runs.empty() && boxes.count(line.runs.back().cp) != 0;
      // RichDrawLines recognises an object by a run of exactly one character, and RichPosFromChar
      // spreads a run's width evenly, so an object must not share a run with text.
      if (line.runs.empty() || line.runs.back().fmt != fmt || object || afterObject)
        line.runs.push_back(RichRun{k, k, rx, 0, fmt});
      line.runs.back().end = k + 1;
      line.runs.back().width += a;
      rx += a;
    }
    if (line.runs.empty()) {
      // Reached only for an empty range: the metrics come from the last character before it, or
      // from the default format when there is no text.
      auto& f = fontOf(std::min(line.cp, n - 1));
      asc = f.second.tmAscent;
      desc = f.second.tmDescent;
    }
    line.y = y;
    line.ascent = asc;
    line.height = asc + desc;
    y += line.height;
    lines.push_back(line);
    if (line.end == cp) break;  // nothing more fits
    cp = line.end;
    if (cp >= to) break;
  }
  for (auto& f : fonts) DeleteObject(f.second.first);
  return lines;
}

// Draws lines from RichLayout with their origin at (x0, y0). They must have been laid out for the
// same text and a DC of the same resolution, since the runs carry pixel positions. The DC is given
// back as it was.
static void RichDrawLines(RichData* d, HDC dc, const std::vector<RichLine>& lines, int x0, int y0) {
  int saved = SaveDC(dc);
  SetBkMode(dc, TRANSPARENT);
  // With TA_BASELINE the y given to ExtTextOut is the base line, so runs of different sizes on a
  // line stand level.
  SetTextAlign(dc, TA_LEFT | TA_BASELINE);
  for (const RichLine& l : lines)
    for (const RichRun& r : l.runs) {
      const CHARFORMAT2W& f = RichFmt(d, r.cp);
      HFONT font = RichFont(dc, f);
      HGDIOBJ old = SelectObject(dc, font);
      SetTextColor(dc, (f.dwEffects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : f.crTextColor);
      std::wstring t = d->text.substr((size_t)r.cp, (size_t)(r.end - r.cp));
      if (t.size() == 1 && t[0] == WCH_EMBEDDING) {
        // the object's box, standing on the base line
        HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        // The picture's height is looked up again because the line's ascent may come from taller
        // text beside it.
        size_t k = PicturesBefore(d, r.cp);
        LONG twips = k < d->pics.size() && d->pics[k] ? d->pics[k]->height : 0;
        int hgt = std::max(1, MulDiv((int)twips, GetDeviceCaps(dc, LOGPIXELSY), 1440));
        int base = y0 + l.y + l.ascent;
        Rectangle(dc, x0 + r.x, base - hgt, x0 + r.x + r.width, base);
        SelectObject(dc, brush);
        // The old font goes back first, since a font selected into a DC must not be deleted.
        SelectObject(dc, old);
        DeleteObject(font);
        continue;
      }
      while (!t.empty() && (t.back() == L'\r' || t.back() == L'\n')) t.pop_back();
      if (!t.empty()) ExtTextOutW(dc, x0 + r.x, y0 + l.y + l.ascent, 0, nullptr, t.c_str(), (UINT)t.size(), nullptr);
      SelectObject(dc, old);
      DeleteObject(font);
    }
  RestoreDC(dc, saved);
}

// Lays out (and draws when render) the range of fr within fr.rc (twips on
// fr.hdc); answers the first character that did not fit. band: draw into
// this device rectangle instead.
static LRESULT RichFormatRange(HWND, RichData* d, const FORMATRANGE& fr, bool render, const RECT* band) {
  HDC dc = fr.hdc ? fr.hdc : fr.hdcTarget;
  LONG n = (LONG)d->text.size();
  LONG from = std::max<LONG>(0, fr.chrg.cpMin), to = fr.chrg.cpMax < 0 ? n : std::min<LONG>(n, fr.chrg.cpMax);
  if (!dc || from >= to) return to;
  int dx = GetDeviceCaps(dc, LOGPIXELSX), dy = GetDeviceCaps(dc, LOGPIXELSY);
  // A twip is 1/1440 inch, so 1440 twips become 96 pixels at 96 dpi.
  RECT r{MulDiv(fr.rc.left, dx, 1440), MulDiv(fr.rc.top, dy, 1440), MulDiv(fr.rc.right, dx, 1440), MulDiv(fr.rc.bottom, dy, 1440)};
  if (band) r = *band;
  std::vector<RichLine> lines = RichLayout(d, dc, from, to, r.right - r.left);
  size_t fit = 0;
  while (fit < lines.size() && lines[fit].y + lines[fit].height <= r.bottom - r.top) ++fit;
  // Without this the answer would be the start of the range, and a caller printing page after page
  // would not move on.
  if (fit == 0 && !lines.empty()) fit = 1;  // a line taller than the page still goes on it
  lines.resize(fit);
  if (render) RichDrawLines(d, dc, lines, r.left, r.top);
  return lines.empty() ? to : lines.back().end;
}

// The formatting rectangle: the one set by EM_SETRECT, else the client area.
static RECT RichFormatRect(HWND h, RichData* d) {
  if (d->hasRect) return d->fmtRect;
  RECT c{0, 0, 0, 0};
  GetClientRect(h, &c);
  return c;
}

// Where the text starts on the screen (pixels in the control).
static POINT RichOrigin(HWND h, RichData* d, int paintX) {
  if (!d->hasRect) return POINT{paintX, 0};
  RECT r = RichFormatRect(h, d);
  return POINT{r.left, r.top};
}

// The width lines wrap at on the screen, in pixels (0: they do not wrap).
static int RichWrapWidth(HWND h, RichData* d, HDC dc) {
  DWORD style = (DWORD)GetWindowLongW(h, GWL_STYLE);
  // The tests go from strongest to weakest: a single-line control or wrap 2 does not wrap, wrap 3
  // uses its own width, wrap 0 does not wrap if the style has a horizontal scroll bar, and the
  // rest wraps at the rectangle.
  if (!(style & ES_MULTILINE) || d->wrap == 2) return 0;
  // 2880 twips are 192 pixels at 96 dpi. At least 1 is returned, because 0 would mean no wrapping.
  if (d->wrap == 3) return std::max(1, MulDiv((int)d->lineWidth, GetDeviceCaps(dc, LOGPIXELSX), 1440));
  RECT r = RichFormatRect(h, d);
  if (d->wrap == 0 && (style & WS_HSCROLL)) return 0;
  return std::max<int>(1, r.right - r.left);
}

// Lays out the whole text anew on each call. Nothing is cached, so there is nothing to invalidate
// after an edit.
static std::vector<RichLine> RichScreenLayout(HWND h, RichData* d) {
  HDC dc = GetDC(h);
  std::vector<RichLine> lines = dc ? RichLayout(d, dc, 0, -1, RichWrapWidth(h, d, dc)) : std::vector<RichLine>();
  if (dc) ReleaseDC(h, dc);
  return lines;
}

static POINT RichPosFromChar(const std::vector<RichLine>& lines, LONG cp) {
  for (const RichLine& l : lines) {
    // Positions at or past the end of the text belong to the last line.
    if (cp < l.cp || (cp >= l.end && &l != &lines.back())) continue;
    int x = 0;
    for (const RichRun& r : l.runs) {
      if (cp >= r.end) {
        x = r.x + r.width;
        continue;
      }
      // The run's width is shared out evenly over its characters: the third of four in a 60-pixel
      // run starts at 30. That is approximate for proportional fonts, but RichCharFromPos uses the
      // same division, so the two agree. The 64-bit product avoids overflow.
      x = r.x + (int)((long long)r.width * (cp - r.cp) / std::max<LONG>(1, r.end - r.cp));
      break;
    }
    return POINT{x, l.y};
  }
  return POINT{0, 0};
}

// The inverse of RichPosFromChar. A point above the text falls on the first line and one below it
// on the last.
static LRESULT RichCharFromPos(const std::vector<RichLine>& lines, POINT pt, const std::wstring& text) {
  LONG len = (LONG)text.size();
  if (lines.empty()) return 0;
  const RichLine* line = &lines.back();
  for (const RichLine& l : lines)
    if (pt.y < l.y + l.height) {
      line = &l;
      break;
    }
  for (const RichRun& r : line->runs) {
    LONG n = r.end - r.cp;
    for (LONG k = 0; k < n; ++k) {
      int x0 = r.x + (int)((long long)r.width * k / n), x1 = r.x + (int)((long long)r.width * (k + 1) / n);
      // The middle of a character decides. With 10-pixel characters, x = 14 is left of the middle
      // of the second one (15) and gives its position, while x = 16 gives the one after it.
      if (pt.x < (x0 + x1) / 2) return r.cp + k;
    }
  }
  // right of the text: the line's end, before its paragraph mark
  LONG end = std::min(line->end, len);
  if (end > line->cp && (text[(size_t)end - 1] == L'\r' || text[(size_t)end - 1] == L'\n')) --end;
  return end;
}

// Default painting: the laid-out text on the background colour.
bool ZkRichPaint(HWND h, HDC dc) {
  RichData* d = ZkData<RichData>(h);
  if (!d) return false;
  RECT c{0, 0, 0, 0};
  GetClientRect(h, &c);
  // The brush takes the system colour at the time of painting, so a changed colour scheme is
  // followed without a message.
  HBRUSH b = CreateSolidBrush(d->sysBk ? GetSysColor(COLOR_WINDOW) : d->bk);
  FillRect(dc, &c, b);
  DeleteObject(b);
  POINT o = RichOrigin(h, d, 1);
  RichDrawLines(d, dc, RichLayout(d, dc, 0, -1, RichWrapWidth(h, d, dc)), o.x, o.y);
  return true;
}

// The window procedure of all rich edit classes, and the place where messages turn into calls of
// the functions above. CRichEditCtrl only sends messages here. len is the length on entry, so code
// that runs after an edit must not rely on it.
LRESULT ZkRichEditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  RichData* d = D(h);
  LONG len = (LONG)d->text.size();
  // EN_MSGFILTER: the parent sees keyboard and mouse input first
  if (((msg >= WM_KEYFIRST && msg <= WM_KEYLAST) && (d->eventMask & ENM_KEYEVENTS)) ||
      ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) && (d->eventMask & ENM_MOUSEEVENTS))) {
    MSGFILTER mf{};
    mf.nmhdr.code = EN_MSGFILTER;
    mf.msg = msg;
    mf.wParam = wp;
    mf.lParam = lp;
    // A nonzero answer swallows the input. Otherwise the parent may have altered the message, so
    // the fields are read back before the switch.
    if (ZkNotify(h, &mf.nmhdr)) return 0;
    if (!ZkWin(h)) return 0;
    msg = mf.msg;
    wp = mf.wParam;
    lp = mf.lParam;
  }
  switch (msg) {
    case WM_NCCREATE:
      // Carries the creation style over into the options, so EM_GETOPTIONS agrees with it from the
      // start.
      if (w->style & ES_READONLY) d->options |= ECO_READONLY;
      return TRUE;
    case WM_SETFONT: {
      // Comes before DefaultFormat, which reads the font from the window record.
      DefWindowProcW(h, msg, wp, lp);
      CHARFORMAT2W old = d->def;
      DefaultFormat(h, d);
      // text still in the old default takes the new one
      for (auto& f : d->fmts)
        if (SameFormat(f, old)) f = d->def;
      return 0;
    }
    case WM_SETTEXT: {
      std::wstring s = lp ? (const wchar_t*)lp : L"";
      RtfResult r;
      // A failed parse may leave r half filled; the plain branch then replaces it whole, and the
      // source shows up as ordinary text.
      if (s.compare(0, 5, L"{\\rtf") == 0 && ParseRtf(ZkToAnsi(s), d->def, r)) {
      } else {
        r = Plain(d, s, d->def);
      }
      // The old content goes before Insert, which then works on an empty text with one plain
      // paragraph.
      d->fmts.assign(1, d->def);
      d->cf.clear();
      d->text.clear();
      d->pics.clear();
      d->paras.assign(1, DefaultPara());
      Insert(h, d, 0, 0, r);
      d->anchor = d->caret = 0;
      // Insert has set the modified flag and recorded an undo step. Text set by the program counts
      // as a fresh document, so both are taken back.
      d->modified = false;
      ForgetUndo(d);
      return TRUE;
    }
    case WM_GETTEXT:
      return ZkCopyText(WithCrLf(d->text), wp, lp);
    case WM_GETTEXTLENGTH:
      return (LRESULT)WithCrLf(d->text).size();
    case EM_GETTEXTLENGTHEX: {
      GETTEXTLENGTHEX* g = (GETTEXTLENGTHEX*)wp;
      bool crlf = g && (g->flags & GTL_USECRLF);
      // Without GTL_USECRLF a paragraph mark counts as one character, the same measure that
      // selection positions use.
      return crlf ? (LRESULT)WithCrLf(d->text).size() : len;
    }
    case WM_GETDLGCODE: {
      LRESULT r = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      MSG* m = (MSG*)lp;
      // Enter is claimed only with ES_WANTRETURN; otherwise the dialog keeps it for its default
      // button.
      if ((w->style & ES_MULTILINE) && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN &&
          (w->style & ES_WANTRETURN))
        r |= DLGC_WANTALLKEYS;
      return r;
    }
    case EM_EXGETSEL:
      if (lp) *(CHARRANGE*)lp = CHARRANGE{d->selMin(), d->selMax()};
      return 0;
    case EM_EXSETSEL: {
      const CHARRANGE* cr = (const CHARRANGE*)lp;
      if (!cr) return d->selMax();
      if (cr->cpMin == 0 && cr->cpMax == -1) SetSel(h, d, 0, len);
      else SetSel(h, d, cr->cpMin, cr->cpMax);
      return D(h)->selMax();
    }
    case EM_GETSEL:
      if (wp) *(DWORD*)wp = (DWORD)d->selMin();
      if (lp) *(DWORD*)lp = (DWORD)d->selMax();
      // The packed result has 16 bits per end, so larger positions are capped at 0xFFFF. The
      // pointers receive the full values.
      return MAKELONG(std::min<LONG>(d->selMin(), 0xFFFF), std::min<LONG>(d->selMax(), 0xFFFF));
    case EM_SETSEL:
      SetSel(h, d, (LONG)(INT_PTR)wp, (LONG)lp);
      return 0;
    case EM_REPLACESEL: {
      std::wstring s = lp ? (const wchar_t*)lp : L"";
      // wp tells whether the change can be undone. If not, Replace drops the history, because its
      // positions no longer fit.
      Replace(h, d, d->selMin(), d->selMax(), s, -1, wp != 0, false);
      return 0;
    }
    case EM_SETTEXTEX: {
      SETTEXTEX* st = (SETTEXTEX*)wp;
      std::wstring s = lp ? (const wchar_t*)lp : L"";
      bool sel = st && (st->flags & ST_SELECTION);
      LONG a = sel ? d->selMin() : 0, b = sel ? d->selMax() : len;
      RtfResult r;
      if (!(s.compare(0, 5, L"{\\rtf") == 0 && ParseRtf(ZkToAnsi(s), d->def, r))) {
        // Plain text takes the format of the character before it, or the default at the start of
        // the text.
        int fi = a > 0 && a <= (LONG)d->cf.size() ? d->cf[a - 1] : Intern(d, d->def);
        r = Plain(d, s, d->fmts[(size_t)fi]);
      }
      Insert(h, d, a, b, r);
      return 1;
    }
    case EM_GETSELTEXT: {
      std::wstring s = d->text.substr((size_t)d->selMin(), (size_t)(d->selMax() - d->selMin()));
      if (lp) {
        // The caller's buffer must hold the selection plus a terminating zero. Paragraph marks
        // stay single '\r' here, so EM_EXGETSEL tells the size needed.
        wmemcpy((wchar_t*)lp, s.c_str(), s.size());
        ((wchar_t*)lp)[s.size()] = 0;
      }
      return (LRESULT)s.size();
    }
    case EM_GETTEXTRANGE: {
      TEXTRANGEW* tr = (TEXTRANGEW*)lp;
      if (!tr || !tr->lpstrText) return 0;
      LONG a = std::max<LONG>(0, tr->chrg.cpMin), b = tr->chrg.cpMax < 0 ? len : std::min(len, tr->chrg.cpMax);
      if (b < a) b = a;
      std::wstring s = d->text.substr((size_t)a, (size_t)(b - a));
      wmemcpy(tr->lpstrText, s.c_str(), s.size());
      tr->lpstrText[s.size()] = 0;
      return (LRESULT)s.size();
    }
    case EM_SELECTIONTYPE: {
      LONG n = d->selMax() - d->selMin();
      return n == 0 ? SEL_EMPTY : (SEL_TEXT | (n > 1 ? SEL_MULTICHAR : 0));
    }
    case EM_SETCHARFORMAT: {
      const CHARFORMATW* cf = (const CHARFORMATW*)lp;
      // The size tells which struct lp points at, so any other value is refused before a field is
      // read.
      if (!cf || (cf->cbSize != sizeof(CHARFORMATW) && cf->cbSize != sizeof(CHARFORMAT2W))) return FALSE;
      if (wp & SCF_ALL) {
        // The step replaces the text by itself with the old formats, so undoing it changes only
        // the look.
        if (len) Record(d, Capture(d, 0, len, len));
        for (LONG i = 0; i < len; ++i) {
          // Merged into each character's own format rather than assigned, so a text with mixed
          // fonts can be made bold and keep them. Intern then maps equal results to one entry.
          CHARFORMAT2W f = d->fmts[d->cf[i]];
          Merge(f, *cf);
          d->cf[i] = Intern(d, f);
        }
        Merge(d->def, *cf);
      } else if (wp & (SCF_SELECTION | SCF_WORD)) {
        LONG a = d->selMin(), b = d->selMax();
        // An empty selection inside or beside a word grows to the whole word. Where there is none
        // it stays empty, and the format goes to typing instead.
        if ((wp & SCF_WORD) && a == b) {
          while (a > 0 && WordChar(d->text[a - 1])) --a;
          while (b < len && WordChar(d->text[b])) ++b;
        }
        if (a == b) {
          // an empty selection sets the format typing will use
          CHARFORMAT2W f = d->typing >= 0 ? d->fmts[d->typing]
                           : (a > 0 ? d->fmts[d->cf[a - 1]] : (len ? d->fmts[d->cf[0]] : d->def));
          Merge(f, *cf);
          d->typing = Intern(d, f);
        } else {
          Record(d, Capture(d, a, b, b - a));
          for (LONG i = a; i < b; ++i) {
            CHARFORMAT2W f = d->fmts[d->cf[i]];
            Merge(f, *cf);
            d->cf[i] = Intern(d, f);
          }
        }
      } else {
        Merge(d->def, *cf);
        // In an empty control entry 0 is the old default; it is updated in place so it does not
        // linger as a format of its own.
        if (len == 0) d->fmts[0] = d->def;
      }
      d->modified = true;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case EM_GETCHARFORMAT: {
      CHARFORMATW* cf = (CHARFORMATW*)lp;
      if (!cf) return 0;
      if (wp == SCF_DEFAULT) {
        Out(d->def, CFM_ALL | CFM_BACKCOLOR | CFM_WEIGHT, cf);
        return cf->dwMask;
      }
      LONG a = d->selMin(), b = d->selMax();
      DWORD mask = CFM_ALL | CFM_BACKCOLOR | CFM_WEIGHT;
      if (a == b) {
        // The same order as in EM_SETCHARFORMAT: the chosen typing format, the character before
        // the caret, the first character, the default.
        const CHARFORMAT2W& f = d->typing >= 0 ? d->fmts[d->typing]
                                : (a > 0 ? d->fmts[d->cf[a - 1]] : (len ? d->fmts[d->cf[0]] : d->def));
        Out(f, mask, cf);
        return cf->dwMask;
      }
      // The first character supplies the values, and a mask bit survives only while the rest of
      // the selection agrees with it. In a selection that is half bold, CFM_BOLD is missing from
      // the answer, which a tool bar can show as undecided.
      CHARFORMAT2W first = d->fmts[d->cf[a]];
      for (LONG i = a + 1; i < b; ++i) {
        const CHARFORMAT2W& f = d->fmts[d->cf[i]];
        static const DWORD effects[] = {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE, CFM_STRIKEOUT, CFM_PROTECTED, CFM_LINK};
        for (DWORD e : effects)
          if ((f.dwEffects & e) != (first.dwEffects & e)) mask &= ~e;
        if (f.yHeight != first.yHeight) mask &= ~CFM_SIZE;
        if (f.yOffset != first.yOffset) mask &= ~CFM_OFFSET;
        // Two texts with the automatic colour could still hold different unused colours, so the
        // flag and the value are both compared.
        if (f.crTextColor != first.crTextColor || (f.dwEffects & CFE_AUTOCOLOR) != (first.dwEffects & CFE_AUTOCOLOR))
          mask &= ~CFM_COLOR;
        if (wcscmp(f.szFaceName, first.szFaceName) != 0) mask &= ~CFM_FACE;
        if (f.bCharSet != first.bCharSet) mask &= ~CFM_CHARSET;
        if (f.crBackColor != first.crBackColor) mask &= ~CFM_BACKCOLOR;
        if (f.wWeight != first.wWeight) mask &= ~CFM_WEIGHT;
      }
      Out(first, mask, cf);
      return cf->dwMask;
    }
    case EM_SETPARAFORMAT: {
      const PARAFORMAT* pf = (const PARAFORMAT*)lp;
      if (!pf) return FALSE;
      int a = ParaOf(d->text, d->selMin()), b = ParaOf(d->text, d->selMax());
      LONG ca = 0, cb = 0;
      // The span covers whole paragraphs even if the selection covers part of them, because the
      // undo step must hold the format of each one changed.
      ParaSpan(d, a, b, &ca, &cb);
      Record(d, Capture(d, ca, cb, cb - ca));
      for (int p = a; p <= b && p < (int)d->paras.size(); ++p) {
        PARAFORMAT2& t = d->paras[(size_t)p];
        DWORD m = pf->dwMask;
        if (m & PFM_ALIGNMENT) t.wAlignment = pf->wAlignment;
        if (m & PFM_STARTINDENT) t.dxStartIndent = pf->dxStartIndent;
        // A relative indent: the given value is added to what the paragraph has. With 360 present
        // and 360 given the result is 720.
        if (m & PFM_OFFSETINDENT) t.dxStartIndent += pf->dxStartIndent;
        if (m & PFM_RIGHTINDENT) t.dxRightIndent = pf->dxRightIndent;
        if (m & PFM_OFFSET) t.dxOffset = pf->dxOffset;
        if (m & PFM_NUMBERING) t.wNumbering = pf->wNumbering;
        if (m & PFM_TABSTOPS) {
          // The count is limited to the size of the array before the stops are copied.
          t.cTabCount = std::min<SHORT>(pf->cTabCount, MAX_TAB_STOPS);
          std::copy(pf->rgxTabs, pf->rgxTabs + t.cTabCount, t.rgxTabs);
        }
        // The smaller PARAFORMAT ends before these fields, so they are read only if the caller's
        // size covers them.
        if (pf->cbSize >= sizeof(PARAFORMAT2)) {
          const PARAFORMAT2& p2 = static_cast<const PARAFORMAT2&>(*pf);
          if (m & PFM_SPACEBEFORE) t.dySpaceBefore = p2.dySpaceBefore;
          if (m & PFM_SPACEAFTER) t.dySpaceAfter = p2.dySpaceAfter;
          if (m & PFM_LINESPACING) {
            t.dyLineSpacing = p2.dyLineSpacing;
            t.bLineSpacingRule = p2.bLineSpacingRule;
          }
          if (m & PFM_NUMBERINGSTART) t.wNumberingStart = p2.wNumberingStart;
          if (m & PFM_NUMBERINGSTYLE) t.wNumberingStyle = p2.wNumberingStyle;
          if (m & PFM_NUMBERINGTAB) t.wNumberingTab = p2.wNumberingTab;
        }
      }
      d->modified = true;
      return TRUE;
    }
    case EM_GETPARAFORMAT: {
      PARAFORMAT* pf = (PARAFORMAT*)lp;
      if (!pf) return 0;
      int a = ParaOf(d->text, d->selMin()), b = ParaOf(d->text, d->selMax());
      PARAFORMAT2 f = d->paras[(size_t)std::min<int>(a, (int)d->paras.size() - 1)];
      DWORD mask = PFM_ALL | PFM_SPACEBEFORE | PFM_SPACEAFTER | PFM_LINESPACING | PFM_NUMBERINGSTART | PFM_NUMBERINGSTYLE |
                   PFM_NUMBERINGTAB;
      for (int p = a + 1; p <= b && p < (int)d->paras.size(); ++p) {
        const PARAFORMAT2& o = d->paras[(size_t)p];
        if (o.wAlignment != f.wAlignment) mask &= ~PFM_ALIGNMENT;
        if (o.dxStartIndent != f.dxStartIndent) mask &= ~PFM_STARTINDENT;
        if (o.dxRightIndent != f.dxRightIndent) mask &= ~PFM_RIGHTINDENT;
        if (o.dxOffset != f.dxOffset) mask &= ~PFM_OFFSET;
        if (o.wNumbering != f.wNumbering) mask &= ~PFM_NUMBERING;
        // The counts are compared first; only with equal counts does it make sense to compare the
        // stops.
        if (o.cTabCount != f.cTabCount || !std::equal(o.rgxTabs, o.rgxTabs + o.cTabCount, f.rgxTabs))
          mask &= ~PFM_TABSTOPS;
      }
      UINT size = pf->cbSize;
      if (size >= sizeof(PARAFORMAT2)) {
        f.cbSize = sizeof(PARAFORMAT2);
        f.dwMask = mask;
        *static_cast<PARAFORMAT2*>(pf) = f;
      } else {
        PARAFORMAT p1 = f;
        p1.cbSize = sizeof(PARAFORMAT);
        // PFM_ALL covers the fields of the short struct, so the bits for the longer one are
        // dropped.
        p1.dwMask = mask & PFM_ALL;
        *pf = p1;
      }
      return pf->dwMask;
    }
    case EM_STREAMOUT: {
      EDITSTREAM* es = (EDITSTREAM*)lp;
      if (!es || !es->pfnCallback) return 0;
      bool sel = (wp & SFF_SELECTION) != 0;
      LONG a = sel ? d->selMin() : 0, b = sel ? d->selMax() : len;
      std::string bytes;
      // The low four bits give the format and SF_UNICODE is a separate flag above them, so it has
      // to be tested on the wider value.
      UINT fmt = (UINT)wp & 0xFF;
      if ((fmt & 0x0F) == SF_RTF || (fmt & 0x0F) == SF_RTFNOOBJS) {
        bytes = Rtf(d, a, b, (fmt & 0x0F) == SF_RTFNOOBJS);
      } else if (fmt & SF_UNICODE) {
        std::wstring t = WithCrLf(d->text.substr((size_t)a, (size_t)(b - a)));
        // Writes each character as two bytes, low byte first, the order EM_STREAMIN reads.
        for (wchar_t c : t) {
          bytes += (char)(c & 0xFF);
          bytes += (char)((c >> 8) & 0xFF);
        }
      } else {
        bytes = ZkToAnsi(WithCrLf(d->text.substr((size_t)a, (size_t)(b - a))));
      }
      size_t off = 0;
      es->dwError = 0;
      while (off < bytes.size()) {
        // The callback gets at most 4096 bytes at a time and may take fewer; the next call
        // continues after the ones it took. An error code or no progress ends the loop.
        LONG chunk = (LONG)std::min<size_t>(4096, bytes.size() - off), done = 0;
        DWORD err = es->pfnCallback(es->dwCookie, (LPBYTE)bytes.data() + off, chunk, &done);
        if (err) {
          es->dwError = err;
          break;
        }
        if (done <= 0) break;
        off += (size_t)done;
      }
      // The result counts the characters of the range, not the bytes written.
      return (LRESULT)(b - a);
    }
    case EM_STREAMIN: {
      EDITSTREAM* es = (EDITSTREAM*)lp;
      if (!es || !es->pfnCallback) return 0;
      std::string bytes;
      char buf[4096];
      es->dwError = 0;
      // The whole stream is collected before anything in the control is touched, so an error from
      // the callback leaves the text as it was.
      for (;;) {
        LONG got = 0;
        DWORD err = es->pfnCallback(es->dwCookie, (LPBYTE)buf, (LONG)sizeof buf, &got);
        if (err) {
          es->dwError = err;
          break;
        }
        if (got <= 0) break;
        bytes.append(buf, (size_t)got);
        if (bytes.size() > (size_t)64 << 20) {  // a stream this large is not a document
          es->dwError = (DWORD)-16;
          break;
        }
      }
      if (es->dwError) return 0;
      bool sel = (wp & SFF_SELECTION) != 0;
      LONG a = sel ? d->selMin() : 0, b = sel ? d->selMax() : len;
      RtfResult r;
      UINT fmt = (UINT)wp & 0x0F;
      bool asRtf = (fmt == SF_RTF || fmt == SF_RTFNOOBJS);
      if (asRtf) {
        if (!ParseRtf(bytes, d->def, r)) {
          es->dwError = (DWORD)-16;  // not RTF: nothing changes
          return 0;
        }
      } else if (wp & SF_UNICODE) {
        std::wstring t;
        // Pairs of bytes, low byte first; an odd byte at the end is dropped.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) t += (wchar_t)((unsigned char)bytes[i] | ((unsigned char)bytes[i + 1] << 8));
        r = Plain(d, t, d->def);
      } else {
        r = Plain(d, ZkFromAnsi(bytes), d->def);
      }
      // Replacing everything starts from an empty document, as WM_SETTEXT does. A selection insert
      // skips this and stays undoable.
      if (!sel) {
        ForgetUndo(d);
        d->fmts.assign(1, d->def);
        d->pics.clear();
        d->cf.clear();
        d->text.clear();
        d->paras.assign(1, DefaultPara());
        a = b = 0;
      }
      Insert(h, d, a, b, r);
      if (!sel) {
        // Insert has set the flag and moved the caret; a freshly loaded document is unmodified
        // with the caret at its start.
        d->modified = false;
        d->anchor = d->caret = 0;
      }
      return (LRESULT)r.text.size();
    }
    case EM_FINDTEXTEX: case EM_FINDTEXTEXW: case EM_FINDTEXT: case EM_FINDTEXTW: {
      FINDTEXTEXW* ft = (FINDTEXTEXW*)lp;
      if (!ft || !ft->lpstrText) return -1;
      std::wstring pat = ft->lpstrText;
      if (pat.empty()) return -1;
      bool down = (wp & FR_DOWN) != 0, mc = (wp & FR_MATCHCASE) != 0, ww = (wp & FR_WHOLEWORD) != 0;
      // For an upward search the caller gives the start in cpMin and the far end in cpMax, so the
      // two are swapped. With cpMin 10 and cpMax -1 the range becomes [0, 10).
      LONG lo = ft->chrg.cpMin, hi = ft->chrg.cpMax < 0 ? len : ft->chrg.cpMax;
      if (!down) std::swap(lo, hi);
      if (lo < 0) lo = 0;
      if (hi > len) hi = len;
      if (!down && ft->chrg.cpMax < 0) lo = 0;
      auto eq = [&](wchar_t x, wchar_t y) { return mc ? x == y : towlower(x) == towlower(y); };
      auto at = [&](LONG p) {
        if (p < 0 || p + (LONG)pat.size() > len) return false;
        for (size_t k = 0; k < pat.size(); ++k)
          if (!eq(d->text[p + k], pat[k])) return false;
        // A whole word needs a character that is no word character, or the edge of the text, on
        // both sides. These neighbours are looked at even if they lie outside the searched range.
        if (ww) {
          if (p > 0 && WordChar(d->text[p - 1])) return false;
          LONG e = p + (LONG)pat.size();
          if (e < len && WordChar(d->text[e])) return false;
        }
        return true;
      };
      LONG found = -1;
      if (down) {
        // The match has to lie entirely inside the range, in both directions.
        for (LONG p = lo; p + (LONG)pat.size() <= hi; ++p)
          if (at(p)) {
            found = p;
            break;
          }
      } else {
        for (LONG p = hi - (LONG)pat.size(); p >= lo; --p)
          if (at(p)) {
            found = p;
            break;
          }
      }
      // Only the EX forms have a chrgText field to fill in.
      if (found >= 0 && (msg == EM_FINDTEXTEX || msg == EM_FINDTEXTEXW))
        ft->chrgText = CHARRANGE{found, found + (LONG)pat.size()};
      return found;
    }
    case EM_GETLINECOUNT:
      // A line in the EM_ line messages is a paragraph, not a wrapped line of the layout, so the
      // count does not change with the window's width.
      return (LRESULT)std::count(d->text.begin(), d->text.end(), L'\r') + 1;
    case EM_LINEINDEX: {
      int line = (int)(INT_PTR)wp;
      // A negative number asks for the line of the caret.
      if (line < 0) line = ParaOf(d->text, d->caret);
      if (line > (int)std::count(d->text.begin(), d->text.end(), L'\r')) return -1;
      return ParaStart(d->text, line);
    }
    case EM_LINELENGTH: {
      LONG pos = (LONG)(INT_PTR)wp;
      if (pos < 0) pos = d->caret;
      // Takes a character position, not a line number: the position leads to its paragraph, and
      // that to its start and length.
      return ParaLen(d->text, ParaStart(d->text, ParaOf(d->text, pos)));
    }
    case EM_LINEFROMCHAR: case EM_EXLINEFROMCHAR: {
      LONG pos = msg == EM_EXLINEFROMCHAR ? (LONG)lp : (LONG)(INT_PTR)wp;
      if (pos < 0) pos = d->selMin();
      return ParaOf(d->text, pos);
    }
    case EM_GETLINE: {
      LONG s = ParaStart(d->text, (int)wp);
      if (!lp || (int)wp > (int)std::count(d->text.begin(), d->text.end(), L'\r')) return 0;
      // By convention the first WORD of the buffer holds its size in characters, so it must be
      // read before the text overwrites it. No terminating zero is written; the return value is
      // the length.
      WORD cap = *(WORD*)lp;
      LONG n = std::min<LONG>(ParaLen(d->text, s), cap);
      wmemcpy((wchar_t*)lp, d->text.c_str() + s, (size_t)n);
      return n;
    }
    case EM_GETFIRSTVISIBLELINE:
      return 0;
    case EM_SETTARGETDEVICE:
      // (0, 0): wrap at the window; (0, 1): no wrapping; else at lp twips
      if (lp == 0) d->wrap = 1;
      else if (lp == 1 && !wp) d->wrap = 2;
      else d->wrap = 3, d->lineWidth = (LONG)lp;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case EM_GETRECT:
      if (lp) *(RECT*)lp = RichFormatRect(h, d);
      return 0;
    case EM_SETRECT: case EM_SETRECTNP: {
      const RECT* r = (const RECT*)lp;
      // A null rectangle returns the text to the client area.
      d->hasRect = r != nullptr;
      if (r) d->fmtRect = *r;
      // EM_SETRECTNP differs only in leaving the repaint to the caller.
      if (msg == EM_SETRECT) InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    // Accepted without effect: no scroll position is kept, as the answer 0 to
    // EM_GETFIRSTVISIBLELINE also shows.
    case EM_LINESCROLL: case EM_SCROLLCARET: case EM_HIDESELECTION:
    case EM_AUTOURLDETECT:
      return TRUE;
    case EM_REQUESTRESIZE:
      if (d->eventMask & ENM_REQUESTRESIZE) {
        REQRESIZE rr{};
        rr.nmhdr.code = EN_REQUESTRESIZE;
        int lines = (int)std::count(d->text.begin(), d->text.end(), L'\r') + 1;
        RECT c = ZkClientRect(w);
        // An estimate rather than a layout: each paragraph counts as one line of the default
        // font's height plus 3 pixels. At 180 twips that is 12 + 3 = 15, so three paragraphs ask
        // for 45.
        rr.rc = RECT{0, 0, c.right, lines * (int)(d->def.yHeight / 15 + 3)};
        ZkNotify(h, &rr.nmhdr);
      }
      return 0;
    case EM_FORMATRANGE: {
      FORMATRANGE* fr = (FORMATRANGE*)lp;
      if (!fr) {  // clears the cache
        d->hasRange = false;
        return 0;
      }
      // Copied by value and kept even when only measuring, so a caller can lay out first and draw
      // later with EM_DISPLAYBAND. The DC in the copy must still exist by then.
      d->lastRange = *fr;
      d->hasRange = true;
      return RichFormatRange(h, d, *fr, wp != 0, nullptr);
    }
    case EM_DISPLAYBAND: {
      const RECT* r = (const RECT*)lp;
      if (!d->hasRange || !r) return FALSE;
      RichFormatRange(h, d, d->lastRange, true, r);
      return TRUE;
    }
    case EM_POSFROMCHAR: {
      // wp points at the result and lp is the character position.
      POINT* pt = (POINT*)wp;
      if (!pt) return 0;
      std::vector<RichLine> lines = RichScreenLayout(h, d);
      *pt = RichPosFromChar(lines, (LONG)lp);
      POINT o = RichOrigin(h, d, 0);
      pt->x += o.x;
      pt->y += o.y;
      return 0;
    }
    case EM_CHARFROMPOS: {
      const POINT* pt = (const POINT*)lp;
      if (!pt) return 0;
      std::vector<RichLine> lines = RichScreenLayout(h, d);
      // The point is in client coordinates while the layout starts at 0, so the origin is taken
      // off here and added back in EM_POSFROMCHAR.
      POINT o = RichOrigin(h, d, 0);
      return RichCharFromPos(lines, POINT{pt->x - o.x, pt->y - o.y}, d->text);
    }
    case EM_SETBKGNDCOLOR: {
      // Gives back the colour actually in use before, resolving the system colour if that was
      // active.
      COLORREF old = d->sysBk ? GetSysColor(COLOR_WINDOW) : d->bk;
      d->sysBk = wp != 0;
      d->bk = (COLORREF)lp;
      return old;
    }
    case EM_SETEVENTMASK: {
      DWORD old = d->eventMask;
      d->eventMask = (DWORD)lp;
      return old;
    }
    case EM_GETEVENTMASK:
      return d->eventMask;
    case EM_EXLIMITTEXT:
      // Zero asks for the default limit, here 64000 characters. Text already longer is not cut;
      // Replace refuses to add more.
      d->limit = lp ? (LONG)lp : 64000;
      return 0;
    case EM_LIMITTEXT:
      d->limit = wp ? (LONG)wp : 64000;
      return 0;
    case EM_GETLIMITTEXT:
      return d->limit;
    case EM_GETMODIFY:
      return d->modified;
    case EM_SETMODIFY:
      d->modified = wp != 0;
      return 0;
    case EM_CANUNDO:
      return !d->undo.empty();
    case EM_CANREDO:
      return !d->redo.empty();
    case EM_EMPTYUNDOBUFFER:
      ForgetUndo(d);
      return 0;
    case EM_UNDO: case WM_UNDO: case EM_REDO: {
      bool undo = msg != EM_REDO;
      // Undo and redo are the same act with the stacks exchanged: the step leaves one, is applied,
      // and its inverse goes on the other. Record is not used here, because it would clear the
      // redo stack.
      std::vector<Splice>& from = undo ? d->undo : d->redo;
      if (from.empty()) return FALSE;
      Splice step = std::move(from.back());
      from.pop_back();
      Splice back = Apply(d, step);
      (undo ? d->redo : d->undo).push_back(std::move(back));
      // The next typed character must start a step of its own instead of widening one from before
      // the undo.
      d->typingRun = false;
      d->modified = true;
      InvalidateRect(h, nullptr, TRUE);
      Notify(h, d, EN_CHANGE);
      if (ZkWin(h)) SelChanged(h, D(h));
      return TRUE;
    }
    case EM_SETREADONLY:
      if (wp) {
        // The style and the option change together, since editing tests the style and
        // EM_GETOPTIONS reports the option.
        w->style |= ES_READONLY;
        d->options |= ECO_READONLY;
      } else {
        w->style &= ~ES_READONLY;
        d->options &= ~ECO_READONLY;
      }
      return TRUE;
    case EM_SETOPTIONS: {
      DWORD v = (DWORD)lp;
      switch (wp) {
        case ECOOP_SET: d->options = v; break;
        case ECOOP_OR: d->options |= v; break;
        case ECOOP_AND: d->options &= v; break;
        case ECOOP_XOR: d->options ^= v; break;
      }
      // Whatever the operation did to the options, the style is brought in line with the result.
      if (d->options & ECO_READONLY) w->style |= ES_READONLY;
      else w->style &= ~ES_READONLY;
      return d->options;
    }
    case EM_GETOPTIONS:
      return d->options;
    case EM_SETTEXTMODE:
      if (len) return 1;  // only an empty control changes mode
      d->textMode = (UINT)wp;
      return 0;
    case EM_GETTEXTMODE:
      return d->textMode;
    case EM_CANPASTE:
      return !ZkClipText(h).empty();
    case WM_COPY:
      // Only the characters are copied, without formats. An empty selection leaves the clipboard
      // as it is.
      if (d->selMin() != d->selMax()) ZkSetClipText(h, d->text.substr((size_t)d->selMin(), (size_t)(d->selMax() - d->selMin())));
      return 0;
    case WM_CUT:
      // Copying comes first, as the text is gone afterwards. In a read-only control a cut just
      // copies.
      ZkRichEditProc(h, WM_COPY, 0, 0);
      if (!(w->style & ES_READONLY)) Replace(h, d, d->selMin(), d->selMax(), L"", -1, true, true);
      return 0;
    case WM_CLEAR:
      if (!(w->style & ES_READONLY)) Replace(h, d, d->selMin(), d->selMax(), L"", -1, true, true);
      return 0;
    case WM_PASTE:
      // Replace does the rest: it normalises line ends, respects the length limit and gives the
      // text the format at the caret.
      if (!(w->style & ES_READONLY)) Replace(h, d, d->selMin(), d->selMax(), ZkClipText(h), -1, true, true);
      return 0;
    case WM_CHAR: {
      wchar_t c = (wchar_t)wp;
      // Ctrl with a letter arrives as that letter's number in the alphabet: 3 is C, 22 is V, 24 is
      // X, 26 is Z, 25 is Y and 1 is A. They come before the read-only test so that copying and
      // selecting work there too; cut and paste test the style themselves.
      if (c == 3) return ZkRichEditProc(h, WM_COPY, 0, 0);
      if (c == 22) return ZkRichEditProc(h, WM_PASTE, 0, 0);
      if (c == 24) return ZkRichEditProc(h, WM_CUT, 0, 0);
      if (c == 26) return ZkRichEditProc(h, EM_UNDO, 0, 0);
      if (c == 25) return ZkRichEditProc(h, EM_REDO, 0, 0);
      if (c == 1) {
        SetSel(h, d, 0, len);
        return 0;
      }
      if (w->style & ES_READONLY) {
        MessageBeep(0);
        return 0;
      }
      if (c == 8) {
        LONG a = d->selMin(), b = d->selMax();
        // Backspace without a selection takes the character before the caret. At the start of the
        // text the range stays empty and nothing happens.
        if (a == b && a > 0) --a;
        if (a != b) Replace(h, d, a, b, L"", -1, true, true);
        return 0;
      }
      if (c == L'\r') {
        // In a single-line control Enter is dropped without a sound.
        if (w->style & ES_MULTILINE) Replace(h, d, d->selMin(), d->selMax(), L"\r", -1, true, true);
        return 0;
      }
      // Other control characters, '\n' among them, are not text.
      if (c < 32 && c != L'\t') return 0;
      if ((w->style & ES_NUMBER) && !(c >= L'0' && c <= L'9')) {
        MessageBeep(0);
        return 0;
      }
      // One character with user set is what lets Replace join it to the current typing step.
      Replace(h, d, d->selMin(), d->selMax(), std::wstring(1, c), -1, true, true);
      return 0;
    }
    case WM_KEYDOWN: {
      bool shift = GetKeyState(VK_SHIFT) < 0;
      LONG nc = d->caret;
      switch (wp) {
        case VK_LEFT: nc = std::max<LONG>(0, nc - 1); break;
        case VK_RIGHT: nc = std::min(len, nc + 1); break;
        case VK_HOME: nc = ParaStart(d->text, ParaOf(d->text, nc)); break;
        case VK_END: {
          LONG s = ParaStart(d->text, ParaOf(d->text, nc));
          nc = s + ParaLen(d->text, s);
          break;
        }
        // Moves by paragraphs and keeps the column where it can: from column 5 into a paragraph of
        // 3 characters the caret goes to its end. On the first or last paragraph the key does
        // nothing.
        case VK_UP: case VK_DOWN: {
          int line = ParaOf(d->text, nc) + (wp == VK_UP ? -1 : 1);
          int lines = (int)std::count(d->text.begin(), d->text.end(), L'\r');
          if (line < 0 || line > lines) return 0;
          LONG col = nc - ParaStart(d->text, ParaOf(d->text, nc));
          LONG s = ParaStart(d->text, line);
          nc = s + std::min(col, ParaLen(d->text, s));
          break;
        }
        case VK_DELETE: {
          if (w->style & ES_READONLY) return 0;
          LONG a = d->selMin(), b = d->selMax();
          // Without a selection the character after the caret goes; at a paragraph's end that is
          // the mark, which joins the next paragraph.
          if (a == b && b < len) ++b;
          if (a != b) Replace(h, d, a, b, L"", -1, true, true);
          return 0;
        }
        default:
          return 0;
      }
      // With Shift the anchor stays and the selection grows or shrinks; without it both ends move
      // to the new place.
      SetSel(h, d, shift ? d->anchor : nc, nc);
      return 0;
    }
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: {
      SetFocus(h);
      POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      LONG pos = (LONG)ZkRichEditProc(h, EM_CHARFROMPOS, 0, (LPARAM)&pt);
      if (msg == WM_LBUTTONDBLCLK) {
        LONG a = pos, b = pos;
        while (a > 0 && WordChar(d->text[a - 1])) --a;
        while (b < len && WordChar(d->text[b])) ++b;
        SetSel(h, d, a, b);
      } else {
        SetSel(h, d, GetKeyState(VK_SHIFT) < 0 ? d->anchor : pos, pos);
      }
      return 0;
    }
    case WM_SETFOCUS:
      ZkNotifyParent(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      ZkNotifyParent(h, EN_KILLFOCUS);
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// One procedure serves four class names, so dialogs and programs that ask for any of these
// versions get this control. CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive. These statics
// register the classes while the program starts.
static ZkClassReg s_re2(L"RichEdit20W", ZkRichEditProc, CS_DBLCLKS, [] { return (CWnd*)new CRichEditCtrl(); });
static ZkClassReg s_re2a(L"RichEdit20A", ZkRichEditProc, CS_DBLCLKS, [] { return (CWnd*)new CRichEditCtrl(); });
static ZkClassReg s_re5(L"RICHEDIT50W", ZkRichEditProc, CS_DBLCLKS, [] { return (CWnd*)new CRichEditCtrl(); });
static ZkClassReg s_re1(L"RICHEDIT", ZkRichEditProc, CS_DBLCLKS, [] { return (CWnd*)new CRichEditCtrl(); });

// --- CRichEditCtrl -----------------------------------------------------------------------------------------
BOOL CRichEditCtrl::Create(DWORD s, const RECT& r, CWnd* p, UINT id) { return CWnd::Create(L"RichEdit20W", nullptr, s, r, p, id); }
BOOL CRichEditCtrl::CanUndo() const { return (BOOL)SendMessage(EM_CANUNDO); }
BOOL CRichEditCtrl::CanRedo() const { return (BOOL)SendMessage(EM_CANREDO); }
int CRichEditCtrl::GetLineCount() const { return (int)SendMessage(EM_GETLINECOUNT); }
BOOL CRichEditCtrl::GetModify() const { return (BOOL)SendMessage(EM_GETMODIFY); }
void CRichEditCtrl::SetModify(BOOL b) { SendMessage(EM_SETMODIFY, b); }
void CRichEditCtrl::GetRect(LPRECT r) const { SendMessage(EM_GETRECT, 0, (LPARAM)r); }
// The answer comes back through the pointer in wParam, with the character number in lParam.
CPoint CRichEditCtrl::GetCharPos(long n) const {
  POINT pt{0, 0};
  SendMessage(EM_POSFROMCHAR, (WPARAM)&pt, n);
  return CPoint(pt);
}
void CRichEditCtrl::SetOptions(WORD op, DWORD f) { SendMessage(EM_SETOPTIONS, op, (LPARAM)f); }
// The caller must have put the buffer's size in its first WORD; the overload below does that
// itself. Neither adds a terminating zero.
int CRichEditCtrl::GetLine(int i, LPTSTR buf) const { return (int)SendMessage(EM_GETLINE, (WPARAM)i, (LPARAM)buf); }
int CRichEditCtrl::GetLine(int i, LPTSTR buf, int n) const {
  *(WORD*)buf = (WORD)n;
  return (int)SendMessage(EM_GETLINE, (WPARAM)i, (LPARAM)buf);
}
BOOL CRichEditCtrl::CanPaste(UINT) const { return (BOOL)SendMessage(EM_CANPASTE); }
// Gives the ends in ascending order, whichever of them the caret is at.
void CRichEditCtrl::GetSel(long& a, long& b) const {
  CHARRANGE cr{};
  SendMessage(EM_EXGETSEL, 0, (LPARAM)&cr);
  a = cr.cpMin;
  b = cr.cpMax;
}
void CRichEditCtrl::GetSel(CHARRANGE& cr) const { SendMessage(EM_EXGETSEL, 0, (LPARAM)&cr); }
void CRichEditCtrl::LimitText(long n) { SendMessage(EM_EXLIMITTEXT, 0, n); }
long CRichEditCtrl::LineFromChar(long i) const { return (long)SendMessage(EM_EXLINEFROMCHAR, 0, i); }
int CRichEditCtrl::LineIndex(int n) const { return (int)SendMessage(EM_LINEINDEX, (WPARAM)(INT_PTR)n); }
int CRichEditCtrl::LineLength(int n) const { return (int)SendMessage(EM_LINELENGTH, (WPARAM)(INT_PTR)n); }
// The message wants the lines in lParam and the characters in wParam, hence the exchanged order.
void CRichEditCtrl::LineScroll(int a, int b) { SendMessage(EM_LINESCROLL, (WPARAM)b, a); }
void CRichEditCtrl::SetSel(long a, long b) {
  CHARRANGE cr{(LONG)a, (LONG)b};
  SendMessage(EM_EXSETSEL, 0, (LPARAM)&cr);
}
void CRichEditCtrl::SetSel(CHARRANGE& cr) { SendMessage(EM_EXSETSEL, 0, (LPARAM)&cr); }
DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT& cf) const {
  // The size tells the control which struct it may fill, so the wrappers for formats set it before
  // sending and callers need not.
  cf.cbSize = sizeof(CHARFORMAT);
  return (DWORD)SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, (LPARAM)&cf);
}
DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT2& cf) const {
  cf.cbSize = sizeof(CHARFORMAT2);
  return (DWORD)SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, (LPARAM)&cf);
}
DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT& cf) const {
  cf.cbSize = sizeof(CHARFORMAT);
  return (DWORD)SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
}
DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT2& cf) const {
  cf.cbSize = sizeof(CHARFORMAT2);
  return (DWORD)SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
}
long CRichEditCtrl::GetEventMask() const { return (long)SendMessage(EM_GETEVENTMASK); }
long CRichEditCtrl::GetLimitText() const { return (long)SendMessage(EM_GETLIMITTEXT); }
DWORD CRichEditCtrl::GetParaFormat(PARAFORMAT& pf) const {
  pf.cbSize = sizeof(PARAFORMAT);
  return (DWORD)SendMessage(EM_GETPARAFORMAT, 0, (LPARAM)&pf);
}
DWORD CRichEditCtrl::GetParaFormat(PARAFORMAT2& pf) const {
  pf.cbSize = sizeof(PARAFORMAT2);
  return (DWORD)SendMessage(EM_GETPARAFORMAT, 0, (LPARAM)&pf);
}
// Converts the selection to ANSI and returns its length in bytes, which can be larger than the
// number of characters. With a null buffer it only measures; otherwise the buffer needs that
// length plus one.
long CRichEditCtrl::GetSelText(LPSTR buf) const {
  CString s = GetSelText();
  std::string a = ZkToAnsi((LPCTSTR)s);
  if (buf) memcpy(buf, a.c_str(), a.size() + 1);
  return (long)a.size();
}
CString CRichEditCtrl::GetSelText() const {
  CHARRANGE cr{};
  SendMessage(EM_EXGETSEL, 0, (LPARAM)&cr);
  // One more than the selection for the terminating zero that EM_GETSELTEXT writes.
  std::wstring buf((size_t)std::max<long>(0, cr.cpMax - cr.cpMin) + 1, L'\0');
  SendMessage(EM_GETSELTEXT, 0, (LPARAM)&buf[0]);
  return CString(buf.c_str());
}
WORD CRichEditCtrl::GetSelectionType() const { return (WORD)SendMessage(EM_SELECTIONTYPE); }
COLORREF CRichEditCtrl::SetBackgroundColor(BOOL s, COLORREF c) { return (COLORREF)SendMessage(EM_SETBKGNDCOLOR, s, (LPARAM)c); }
BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT& cf) {
  cf.cbSize = sizeof(CHARFORMAT);
  return (BOOL)SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, (LPARAM)&cf);
}
BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT2& cf) {
  cf.cbSize = sizeof(CHARFORMAT2);
  return (BOOL)SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, (LPARAM)&cf);
}
BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT& cf) {
  cf.cbSize = sizeof(CHARFORMAT);
  return (BOOL)SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
}
BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT2& cf) {
  cf.cbSize = sizeof(CHARFORMAT2);
  return (BOOL)SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
}
BOOL CRichEditCtrl::SetWordCharFormat(CHARFORMAT& cf) {
  cf.cbSize = sizeof(CHARFORMAT);
  // SCF_WORD makes the control widen an empty selection to the word around it; a selection that is
  // not empty is used as it is.
  return (BOOL)SendMessage(EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, (LPARAM)&cf);
}
BOOL CRichEditCtrl::SetWordCharFormat(CHARFORMAT2& cf) {
  cf.cbSize = sizeof(CHARFORMAT2);
  return (BOOL)SendMessage(EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, (LPARAM)&cf);
}
DWORD CRichEditCtrl::SetEventMask(DWORD m) { return (DWORD)SendMessage(EM_SETEVENTMASK, 0, (LPARAM)m); }
BOOL CRichEditCtrl::SetParaFormat(PARAFORMAT& pf) {
  pf.cbSize = sizeof(PARAFORMAT);
  return (BOOL)SendMessage(EM_SETPARAFORMAT, 0, (LPARAM)&pf);
}
BOOL CRichEditCtrl::SetParaFormat(PARAFORMAT2& pf) {
  pf.cbSize = sizeof(PARAFORMAT2);
  return (BOOL)SendMessage(EM_SETPARAFORMAT, 0, (LPARAM)&pf);
}
BOOL CRichEditCtrl::SetTargetDevice(HDC h, long w) { return (BOOL)SendMessage(EM_SETTARGETDEVICE, (WPARAM)h, w); }
// Counts a paragraph mark as two characters, to match the text WM_GETTEXT gives. GetTextLengthEx
// counts it as one unless GTL_USECRLF is passed.
long CRichEditCtrl::GetTextLength() const { return (long)SendMessage(WM_GETTEXTLENGTH); }
long CRichEditCtrl::GetTextLengthEx(DWORD f, UINT cp) const {
  GETTEXTLENGTHEX g{f, cp};
  return (long)SendMessage(EM_GETTEXTLENGTHEX, (WPARAM)&g);
}
BOOL CRichEditCtrl::SetReadOnly(BOOL b) { return (BOOL)SendMessage(EM_SETREADONLY, b); }
int CRichEditCtrl::GetFirstVisibleLine() const { return (int)SendMessage(EM_GETFIRSTVISIBLELINE); }
void CRichEditCtrl::EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
void CRichEditCtrl::HideSelection(BOOL a, BOOL b) { SendMessage(EM_HIDESELECTION, a, b); }
void CRichEditCtrl::ReplaceSel(LPCTSTR s, BOOL u) { SendMessage(EM_REPLACESEL, u, (LPARAM)s); }
long CRichEditCtrl::StreamIn(int f, EDITSTREAM& es) { return (long)SendMessage(EM_STREAMIN, (WPARAM)f, (LPARAM)&es); }
long CRichEditCtrl::StreamOut(int f, EDITSTREAM& es) { return (long)SendMessage(EM_STREAMOUT, (WPARAM)f, (LPARAM)&es); }
BOOL CRichEditCtrl::Undo() { return (BOOL)SendMessage(EM_UNDO); }
BOOL CRichEditCtrl::Redo() { return (BOOL)SendMessage(EM_REDO); }
void CRichEditCtrl::Clear() { SendMessage(WM_CLEAR); }
void CRichEditCtrl::Copy() { SendMessage(WM_COPY); }
void CRichEditCtrl::Cut() { SendMessage(WM_CUT); }
void CRichEditCtrl::Paste() { SendMessage(WM_PASTE); }
long CRichEditCtrl::FindText(DWORD f, FINDTEXTEX* p) const { return (long)SendMessage(EM_FINDTEXTEXW, f, (LPARAM)p); }
long CRichEditCtrl::FormatRange(FORMATRANGE* p, BOOL b) { return (long)SendMessage(EM_FORMATRANGE, b, (LPARAM)p); }
void CRichEditCtrl::RequestResize() { SendMessage(EM_REQUESTRESIZE); }
BOOL CRichEditCtrl::DisplayBand(LPRECT r) { return (BOOL)SendMessage(EM_DISPLAYBAND, 0, (LPARAM)r); }
int CRichEditCtrl::CharFromPos(CPoint pt) const {
  // The message takes the address of a POINT, so the argument is copied into a local one.
  POINT p = pt;
  return (int)SendMessage(EM_CHARFROMPOS, 0, (LPARAM)&p);
}
CPoint CRichEditCtrl::PosFromChar(UINT n) const { return GetCharPos((long)n); }
void CRichEditCtrl::SetRect(LPCRECT r) { SendMessage(EM_SETRECT, 0, (LPARAM)r); }
BOOL CRichEditCtrl::SetAutoURLDetect(BOOL b) { return !SendMessage(EM_AUTOURLDETECT, b); }
UINT CRichEditCtrl::SetTextMode(UINT m) { return (UINT)SendMessage(EM_SETTEXTMODE, m); }
UINT CRichEditCtrl::GetTextMode() const { return (UINT)SendMessage(EM_GETTEXTMODE); }
