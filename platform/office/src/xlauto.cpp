// The Excel automation objects over the workbook model.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include <unistd.h>

#include <afxwin.h>
#include <shellapi.h>
#include <windows.h>
#include <winclip.h>
#include <zkwin.h>

#include "officeauto.h"
#include "officelive.h"
#include "xlauto.h"
#include "xlbook.h"
#include "xldispid.h"

using namespace zkxl;
using namespace zkoffice;

// {5A4B0001-7A6B-4F66-9C3E-0E1C2D3B4A51}
const CLSID CLSID_ZkExcelApplication = {0x5A4B0001, 0x7A6B, 0x4F66, {0x9C, 0x3E, 0x0E, 0x1C, 0x2D, 0x3B, 0x4A, 0x51}};

namespace {

// One workbook of the application. Automation objects share ownership of it through BookPtr, so
// the model stays in memory while a script still holds a range or sheet of a workbook that has
// left the application's list. They see that it is closed from the closed flag, which CheckOpen
// tests.
struct Book : OpenFile {
  XlWorkbook model;
  zklive::Doc live;  // the LibreOffice workbook this one mirrors, if any
  std::chrono::steady_clock::time_point copied;  // when its cells were last taken from it
  bool liveOwned = false;  // opened or added there by the automation, not by the user
  bool pending = false;    // its cells not taken yet: taken at the first use
  long format = 0;  // the FileFormat of the last SaveAs; 0: from the file's name
  // activeTab counts from 0 and is not checked here, so the model must hold at least one sheet
  // before this is called. That is why a pending workbook goes through CheckOpen first.
  XlSheet& Active() { return *model.sheets[size_t(model.activeTab)]; }
};
typedef std::shared_ptr<Book> BookPtr;

// State shared by the application object and the objects it hands out. It is held by shared
// pointer, so a workbook or range that outlives the application object still has a valid list to
// work on.
struct AppState {
  std::vector<BookPtr> books;
  BookPtr active;
  bool visible = false, userControl = false, quit = false;
  bool live = false;  // the running LibreOffice: workbooks added or opened go there
  // Number for the next untitled name, Book1, Book2 and so on. It goes up with each workbook added
  // and does not go back when one closes, so a name is not given twice in a session.
  int nextBook = 1;
  // Registration handle in the table of running objects: RegisterRunning is given its address, and
  // RevokeRunning gets the same address to undo the registration.
  DWORD rot = 0;
  // Made when the window handle is first asked for and owned by this state; AppObj::Close destroys
  // and deletes it.
  CWnd* wnd = nullptr;
  // Changes the application's active workbook only. The active sheet inside the workbook is its
  // activeTab, which callers set separately.
  void Activate(const BookPtr& b) { active = b; }
  void Remove(const BookPtr& b) { CloseOpenFile(books, active, b); }
};
typedef std::shared_ptr<AppState> AppPtr;

// Null is how a property says that the cells or characters it covers differ. The result pointer
// may itself be null when the caller wants no answer.
void SetNull(VARIANT* r) {
  if (r) r->vt = VT_NULL;
}
// --- workbooks open in LibreOffice ---------------------------------------------------

// The workbook as it stands in LibreOffice, through the file model
// (formulas, names, sizes and merges as a saved file has them).
bool CopyLive(const zklive::Doc& doc, XlWorkbook* out) {
  wchar_t tmp[1024];
  // GetTempPathW returns the length written, 0 on failure, or the size it needs when the buffer is
  // too small; hence a value of 1024 or more also counts as a failure.
  DWORD n = GetTempPathW(1024, tmp);
  if (!n || n >= 1024) return false;
  // The process id keeps two programs apart and the serial keeps two copies of one program apart,
  // so a copy does not land on a file that another call is still reading.
  static int serial = 0;
  const std::wstring copy =
      std::wstring(tmp, n) + L"zk-live-" + std::to_wstring(getpid()) + L"-" + std::to_wstring(++serial) + L".xlsx";
  if (!doc.Store(copy)) return false;
  bool ok = true;
  // A file that cannot be parsed becomes a false result here instead of an exception, so that the
  // temporary copy is still deleted below.
  try {
    out->Load(ZkNativePath(copy));
  } catch (const XlError&) {
    ok = false;
  }
  DeleteFileW(copy.c_str());
  return ok;
}

// The user's active sheet and selection.
void TakeLiveSelection(Book& b) {
  long sheet = 0;
  zklive::Area a;
  if (!b.live.Selection(&sheet, &a) || sheet < 1 || sheet > long(b.model.sheets.size())) return;
  b.model.activeTab = int(sheet - 1);
  XlSheet& s = b.Active();
  s.selection = XlRect{int(a.firstRow), int(a.firstCol), int(a.lastRow), int(a.lastCol)};
  // The active cell is kept while it lies inside the new selection; otherwise it moves to the
  // top-left corner, so that it is always a cell of the selection.
  if (!s.selection.Contains(s.activeRow, s.activeCol)) {
    s.activeRow = int(a.firstRow);
    s.activeCol = int(a.firstCol);
  }
}

// Brings a mirrored workbook up to what the user sees. One reader's calls
// in a row share one copy of the cells (taken at most every 300 ms); the
// sheets keep their addresses, which objects handed out hold.
void RefreshLive(Book& b) {
  // A workbook that lives only in this model has nothing to fetch, so callers may refresh any
  // workbook without asking first.
  if (!b.live) return;
  const auto now = std::chrono::steady_clock::now();
  // A pending workbook is read whatever the time, since it has no cells at all yet. Otherwise the
  // last copy must be older than 300 ms: a call 200 ms after it reuses the cells, one after 400 ms
  // fetches them again.
  if (b.pending || now - b.copied > std::chrono::milliseconds(300)) {
    XlWorkbook fresh;
    // When the copy fails, the model keeps its earlier cells. A workbook not read before also
    // stays pending, which CheckOpen turns into an error.
    if (CopyLive(b.live, &fresh)) {
      // Contents are moved into the existing XlSheet objects, matched by position, instead of
      // replacing the pointers. Range, font and picture objects hold raw XlSheet pointers, which
      // would dangle if the sheets themselves were exchanged.
      for (size_t i = 0; i < fresh.sheets.size(); i++) {
        if (i < b.model.sheets.size()) *b.model.sheets[i] = std::move(*fresh.sheets[i]);
        else b.model.sheets.push_back(std::move(fresh.sheets[i]));
      }
      // Cells refer to their style by index into this table, so the styles must come from the same
      // copy as the cells; old styles with new cells would show wrong fonts and formats.
      b.model.styles = std::move(fresh.styles);
      b.model.names = std::move(fresh.names);
      b.model.keptParts = std::move(fresh.keptParts);
      b.model.keptWorkbookRels = std::move(fresh.keptWorkbookRels);
      b.model.keptOverrides = std::move(fresh.keptOverrides);
      b.model.keptDefaults = std::move(fresh.keptDefaults);
      b.model.keptRootRels = std::move(fresh.keptRootRels);
      b.model.keptSheets = std::move(fresh.keptSheets);
      b.dirty = false;
      b.pending = false;
    }
    // The clock is read again, so the 300 ms run from the end of the copy and not from its start.
    // It is set after a failed copy too, which keeps a failing document from being asked again at
    // every call unless it is pending.
    b.copied = std::chrono::steady_clock::now();
  }
  // The selection is read at each call, even when the cells are still fresh enough, because the
  // user may have moved it in between.
  TakeLiveSelection(b);
}

// A workbook the automation opened or added in LibreOffice.
bool MirrorNew(Book& b, const zklive::Doc& doc) {
  if (!doc || !CopyLive(doc, &b.model)) {
    if (doc) doc.Close();
    return false;
  }
  b.live = doc;
  // Taken as the automation's own by default. Open resets this when the user already had the
  // document open, so that Close leaves it alone.
  b.liveOwned = true;
  b.copied = std::chrono::steady_clock::now();
  TakeLiveSelection(b);
  return true;
}

// Cells put through the automation objects go on to the user's sheet, in
// one block.
void PushLive(const Book& b, const XlSheet& s, int sheetIndex, const XlRect& r) {
  if (!b.live) return;
  zklive::Block block;
  block.Resize(r.row2 - r.row1 + 1, r.col2 - r.col1 + 1);
  for (int row = r.row1; row <= r.row2; row++)
    for (int col = r.col1; col <= r.col2; col++) {
      const XlCell* c = s.Find(row, col);
      // A cell the model does not hold leaves its place in the block as Resize made it.
      if (!c) continue;
      zklive::Cell& out = block.At(row - r.row1, col - r.col1);
      // The formula is tested before the type, so a cell with a formula is sent as a formula even
      // if a value is stored beside it. The model keeps formulas without the equals sign, which is
      // put back here.
      if (!c->formula.empty()) {
        out.text = L"=" + c->formula;
      } else if (c->type == XlType::Number) {
        out.isNumber = true;
        out.number = c->number;
      } else {
        out.text = c->text;
      }
    }
  // The sheet index counts from 0 in the model and from 1 in the document.
  b.live.Write(sheetIndex + 1, r.row1, r.col1, block);
}

// --- the object base -------------------------------------------------------------

// The failures a test asked for (ZkXlFailCalls); user-interface thread only.
struct FailPlan {
  DISPID id = 0;
  int skip = 0, count = 0;
} g_failPlan;

// Calls with another id do not touch the plan. With skip 2 and count 1, the first two matching
// calls pass, the third raises and the fourth passes, because count is 0 by then. The count goes
// down before Raise, which does not return.
void FailIfPlanned(DISPID id) {
  FailPlan& p = g_failPlan;
  if (p.count <= 0 || p.id != id) return;
  if (p.skip > 0) {
    p.skip--;
    return;
  }
  p.count--;
  Raise(L"Microsoft Excel cannot do this now.");
}

// The traits that AutoObject is built with for Excel: the error type, the source name and code of
// its errors, and a hook that runs the planned failures.
struct ExcelApp {
  typedef XlError Error;
  static constexpr const wchar_t* kSource = L"Microsoft Excel";
  static constexpr HRESULT kCode = HRESULT(0x800A03EC);
  static void Before(DISPID id) { FailIfPlanned(id); }
};
typedef AutoObject<ExcelApp> XlObject;

class RangeObj;
IDispatch* NewRange(const AppPtr& app, const BookPtr& book, XlSheet* sheet, const XlRect& rect, int kind = 0);
IDispatch* NewSheet(const AppPtr& app, const BookPtr& book, XlSheet* sheet);

// Must run before the model is touched. It refuses a closed workbook and reads a pending one at
// its first real use, so the objects need not know whether the cells have arrived. If the read
// fails the workbook stays pending and the next call tries again.
void CheckOpen(const BookPtr& b) {
  if (!b || b->closed) Raise(L"The workbook is closed.");
  if (b->pending) {
    RefreshLive(*b);
    if (b->pending) Raise(L"The workbook could not be read from LibreOffice.");
  }
}

// Sheet lookups that survive sheet vector changes: sheets are held by pointer.
int SheetIndex(const BookPtr& b, const XlSheet* s) {
  for (size_t i = 0; i < b->model.sheets.size(); i++)
    if (b->model.sheets[i].get() == s) return int(i);
  Raise(L"The sheet is gone.");
}

// Extent of rows and columns in points.
double RowsHeight(const XlSheet& s, int r1, int r2) {
  double h = (r2 - r1 + 1) * s.defaultRowHeight;
  for (auto it = s.rowHeights.lower_bound(r1); it != s.rowHeights.end() && it->first <= r2; ++it)
    h += it->second - s.defaultRowHeight;
  return h;
}
// Same method as RowsHeight, but widths are stored in characters, so the sum is turned into points
// at the end.
double ColsWidth(const XlSheet& s, int c1, int c2) {
  double w = (c2 - c1 + 1) * s.defaultColWidth;
  for (auto it = s.colWidths.lower_bound(c1); it != s.colWidths.end() && it->first <= c2; ++it)
    w += it->second - s.defaultColWidth;
  return ZkXlCharsToPoints(w);
}

// The text a cell shows. Error cells share the last branch with text, since their text is the
// error's name; a missing cell reads as empty. The number format comes from the cell's style, so
// the cell must belong to this workbook.
std::wstring CellText(const XlWorkbook& wb, const XlCell* c) {
  if (!c) return std::wstring();
  switch (c->type) {
    case XlType::Empty: return std::wstring();
    case XlType::Number: return ZkXlFormatNumber(c->number, wb.styles[size_t(c->style)].numFmt);
    case XlType::Bool: return c->number != 0 ? L"TRUE" : L"FALSE";
    default: return c->text;
  }
}

// Leaves the result as the caller set it for a missing or empty cell, so a VARIANT that starts out
// empty reads back as empty.
void CellValue(const XlCell* c, VARIANT* r) {
  if (!r || !c) return;
  switch (c->type) {
    case XlType::Empty: break;
    case XlType::Number: SetR8(r, c->number); break;
    case XlType::Bool: SetBool(r, c->number != 0); break;
    case XlType::Text: SetText(r, c->text); break;
    case XlType::Error:
      r->vt = VT_ERROR;
      // Two errors are told apart by their text; the remaining ones share the third code.
      r->scode = c->text == L"#DIV/0!" ? 0x800A07D7 : c->text == L"#N/A" ? 0x800A07FA : 0x800A07DF;
      break;
  }
}

// True when the whole text is one finite number, fractions and exponents included: 1.5e3 gives
// 1500. 12abc is refused by the character check, a lone minus because strtod stops before it, and
// 1e999 because it overflows to infinity.
bool WholeNumber(const std::wstring& s, double* out) {
  if (s.empty() || iswspace(s.front()) || iswspace(s.back())) return false;
  std::string a;
  for (wchar_t c : s) {
    // The filter comes before strtod because that function also takes words such as inf and nan
    // and hexadecimal digits, which must stay text in a cell. It also makes the narrowing to char
    // below lose nothing for the characters that pass.
    if (!(iswdigit(c) || c == L'.' || c == L'-' || c == L'+' || c == L'e' || c == L'E')) return false;
    a += char(c);
  }
  char* end = nullptr;
  double d = strtod(a.c_str(), &end);
  if (*end || !std::isfinite(d)) return false;
  *out = d;
  return true;
}

// A text as typing it into a cell would take it.
void TypedText(XlCell& c, std::wstring t) {
  double d;
  if (!t.empty() && t[0] == L'=') c.formula = t.substr(1);
  else if (WholeNumber(t, &d)) c.type = XlType::Number, c.number = d;
  else if (!t.empty()) c.type = XlType::Text, c.text = std::move(t);
}

void PutValue(XlSheet& s, int row, int col, const VARIANT* v) {
  XlCell& c = s.At(row, col);
  // Resetting the cell drops its old value, formula and character runs in one go. The style is
  // carried over by hand, because putting a value must not change how the cell looks.
  int style = c.style;
  c = XlCell();
  c.style = style;
  // The mask takes off the by-reference flag, so a value and a pointer to a value of the same type
  // reach the same branch.
  switch (v->vt & VT_TYPEMASK) {
    // Empty and Null clear the cell and leave its formatting.
    case VT_EMPTY:
    case VT_NULL: break;
    case VT_BOOL:
      c.type = XlType::Bool;
      // A by-reference Boolean is read through its pointer. Automation's true is -1, so it is
      // brought to 1 here.
      c.number = (v->vt & VT_BYREF ? *v->pboolVal : v->boolVal) ? 1 : 0;
      break;
    case VT_BSTR: TypedText(c, Args::Text(v)); break;
    default:
      c.type = XlType::Number;
      c.number = Args::Num(v);
  }
}

// A text of several lines wraps, and its row grows to show every line
// unless it is tall enough already, as Excel does with a typed line break.
void ShowLines(XlWorkbook& wb, XlSheet& s, int row, int col) {
  const XlCell* c = s.Find(row, col);
  if (!c || c->type != XlType::Text || c->text.find(L'\n') == std::wstring::npos) return;
  // A copy, because styles are shared: cells with equal looks point at one table entry, and
  // changing that entry in place would wrap their text as well.
  XlStyle st = wb.styles[size_t(c->style)];
  if (!st.wrap) {
    st.wrap = true;
    s.At(row, col).style = wb.StyleIndex(st);
  }
  const double lines = double(std::count(c->text.begin(), c->text.end(), L'\n') + 1);
  // One row height has to suit the whole cell, so the largest font among the style and the runs
  // counts for every line.
  double size = st.fontSize;
  for (const auto& run : c->runs) size = std::max(size, run.fontSize);
  // Excel's line is 15 points for its 11-point font; quarter points
  const double needed = std::ceil(lines * size * 15.0 / 11.0 * 4) / 4;
  // The row only ever grows here. Two lines at 11 points need 30; three lines at 10 points come to
  // 40.91, rounded up to 41. A row already taller than that, by the user or by another cell, keeps
  // its height.
  if (s.RowHeight(row) < needed) s.rowHeights[row] = needed;
}

// --- Font and Characters ---------------------------------------------------------

// Per-character look of a cell's text.
struct CharLook {
  double size;
  bool super;
};

// Spreads the runs out to one entry per character, so that a change can address single characters
// by index. A run without a size of its own takes the cell's. Characters the runs do not reach get
// the cell's style, and entries beyond the text are cut off. A cell without text gives an empty
// list.
std::vector<CharLook> Looks(const XlWorkbook& wb, const XlCell& c) {
  const XlStyle& st = wb.styles[size_t(c.style)];
  std::vector<CharLook> out;
  if (c.runs.empty()) {
    out.assign(c.text.size(), CharLook{st.fontSize, st.superscript});
    return out;
  }
  for (const auto& r : c.runs)
    for (size_t i = 0; i < r.text.size(); i++) out.push_back(CharLook{r.fontSize > 0 ? r.fontSize : st.fontSize, r.superscript});
  out.resize(c.text.size(), CharLook{st.fontSize, st.superscript});
  return out;
}

// The way back from Looks: neighbours with the same look are joined into one run. For x2y with
// only the 2 raised this makes three runs; were x and 2 both raised, it would make two.
void SetLooks(XlCell& c, const std::vector<CharLook>& looks) {
  c.runs.clear();
  for (size_t i = 0; i < c.text.size() && i < looks.size(); i++) {
    if (c.runs.empty() || c.runs.back().fontSize != looks[i].size || c.runs.back().superscript != looks[i].super)
      c.runs.push_back(XlRun{L"", looks[i].size, looks[i].super, false, L""});
    c.runs.back().text += c.text[i];
  }
  if (c.runs.size() <= 1) c.runs.clear();
}

class FontObj : public XlObject {
 public:
  // start < 0: the whole of every cell in rect; else characters of the
  // top-left cell from start (0-based), len of them.
  FontObj(AppPtr app, BookPtr b, XlSheet* s, XlRect r, long start = -1, long len = 0)
      : app_(std::move(app)), book_(std::move(b)), sheet_(s), rect_(r), start_(start), len_(len) {}

 protected:
  template <class F>
  void EachLook(F f) {
    for (int row = rect_.row1; row <= rect_.row2; row++)
      for (int col = rect_.col1; col <= rect_.col2; col++) {
        const XlCell* c = sheet_->Find(row, col);
        XlCell blank;
        std::vector<CharLook> looks = Looks(book_->model, c ? *c : blank);
        if (looks.empty() || start_ < 0) {
          const XlStyle& st = book_->model.styles[size_t(c ? c->style : 0)];
          if (looks.empty() || start_ >= 0) looks.assign(1, CharLook{st.fontSize, st.superscript});
        }
        size_t b = start_ < 0 ? 0 : size_t(start_), e = start_ < 0 ? looks.size() : std::min(looks.size(), size_t(start_ + len_));
        for (size_t i = b; i < e; i++) f(looks[i]);
        // In character mode only the top-left cell is read, so the walk ends after it.
        if (start_ >= 0) return;
      }
  }
  // Takes two functions because a look is kept in two places: in the cell's style and, for partly
  // formatted text, in its runs. Both have to make the same change, or the two would disagree
  // about the cell.
  void Change(const std::function<void(XlStyle&)>& style, const std::function<void(CharLook&)>& look) {
    CheckOpen(book_);
    book_->dirty = true;
    XlWorkbook& wb = book_->model;
    if (start_ >= 0) {
      // Changing part of a text touches only the runs; the cell's style stays as it was and goes
      // on serving the other characters.
      XlCell& c = sheet_->At(rect_.row1, rect_.col1);
      std::vector<CharLook> looks = Looks(wb, c);
      for (size_t i = size_t(start_); i < looks.size() && i < size_t(start_ + len_); i++) look(looks[i]);
      SetLooks(c, looks);
      return;
    }
    // The loop below creates cells that do not exist yet, so the size is bounded before any is
    // made. The product is taken in double because the rows and columns of a whole sheet multiply
    // to more than an int holds.
    if (double(rect_.row2 - rect_.row1 + 1) * (rect_.col2 - rect_.col1 + 1) > 4e6) Raise(L"The range is too large.");
    for (int row = rect_.row1; row <= rect_.row2; row++)
      for (int col = rect_.col1; col <= rect_.col2; col++) {
        XlCell& c = sheet_->At(row, col);
        // Copies the shared style, edits the copy and asks the workbook for its index. Editing the
        // table entry would change the other cells that use it.
        XlStyle st = wb.styles[size_t(c.style)];
        style(st);
        c.style = wb.StyleIndex(st);
        // Runs carry their own size and superscript, which win over the style when the text is
        // read, so a change to the whole cell has to reach them too.
        if (!c.runs.empty()) {
          std::vector<CharLook> looks = Looks(wb, c);
          for (auto& l : looks) look(l);
          SetLooks(c, looks);
        }
      }
  }
  bool Call(DISPID id, bool put, const Args& a, VARIANT* r) override {
    CheckOpen(book_);
    if (id == XLID_FONT_SIZE) {
      if (put) {
        const VARIANT* v = a.Put();
        double size = Args::Num(v);
        // Widening a float shows its rounding: 10.1 arrives as about 10.1000004. Seven significant
        // digits bring back 10.1, so sizes set as single and as double compare equal.
        if (v->vt == VT_R4) {
          // a single-precision size keeps the decimal it was written as
          char buf[32];
          snprintf(buf, sizeof buf, "%.7g", double(v->fltVal));
          size = strtod(buf, nullptr);
        }
        // Sizes from 1 to 409 points are accepted, both ends included.
        if (size < 1 || size > 409) Raise(L"Unable to set the Size property of the Font class.");
        Change([&](XlStyle& s) { s.fontSize = size; }, [&](CharLook& l) { l.size = size; });
        return true;
      }
      bool first = true, mixed = false;
      double size = 0;
      // The first look sets the size and a later one that differs marks the whole as mixed, which
      // is answered with Null.
      EachLook([&](const CharLook& l) {
        if (first) size = l.size, first = false;
        else if (l.size != size) mixed = true;
      });
      if (mixed) SetNull(r);
      else SetR8(r, size);
      return true;
    }
    if (id == XLID_FONT_SUPERSCRIPT) {
      if (put) {
        bool on = Args::Bool(a.Put());
        Change([&](XlStyle& s) { s.superscript = on; }, [&](CharLook& l) { l.super = on; });
        return true;
      }
      int on = 0, off = 0;
      // Both counts above zero mean mixed, hence Null. With no characters at all the answer is
      // False.
      EachLook([&](const CharLook& l) { (l.super ? on : off)++; });
      if (on && off) SetNull(r);
      else SetBool(r, on > 0);
      return true;
    }
    return false;
  }
  AppPtr app_;
  BookPtr book_;
  XlSheet* sheet_;
  XlRect rect_;
  long start_, len_;
};

// Part of the text of the range's top-left cell. The start counts from 0 and both numbers are kept
// as asked for; they are fitted to the text at each call, because the text may have changed since.
class CharsObj : public XlObject {
 public:
  CharsObj(AppPtr app, BookPtr b, XlSheet* s, XlRect r, long start, long len)
      : app_(std::move(app)), book_(std::move(b)), sheet_(s), rect_(r), start_(start), len_(len) {}

 protected:
  bool Call(DISPID id, bool put, const Args& a, VARIANT* r) override {
    CheckOpen(book_);
    const XlCell* c = sheet_->Find(rect_.row1, rect_.col1);
    // A cell that is not text is taken as it is shown, so the characters of a number are those of
    // its formatted form.
    std::wstring text = c && c->type == XlType::Text ? c->text : CellText(book_->model, c);
    // For abcdef, start 4 and length 10 give b = 4 and n = 2; start 9 gives b = 6 and n = 0. The
    // substr calls below therefore stay within the text.
    long b = std::min<long>(start_, long(text.size()));
    long n = std::max<long>(0, std::min<long>(len_, long(text.size()) - b));
    switch (id) {
      case XLID_CHARS_COUNT: SetI4(r, n); return true;
      case XLID_CHARS_TEXT:
        if (put) {
          // Replaces the covered part and keeps what stands on both sides: abcdef with b = 2, n =
          // 3 and X put in becomes abXf.
          std::wstring t = text.substr(0, size_t(b)) + Args::Text(a.Put()) + text.substr(size_t(b + n));
          XlCell& cell = sheet_->At(rect_.row1, rect_.col1);
          cell.type = XlType::Text;
          cell.text = t;
          // The runs describe the old text character by character and would no longer match the
          // new one.
          cell.runs.clear();
          book_->dirty = true;
        } else {
          SetText(r, text.substr(size_t(b), size_t(n)));
        }
        return true;
      // The fitted numbers are passed on, so the font object starts inside the text and its start
      // plus length does not overflow.
      case XLID_CHARS_FONT: SetDisp(r, new FontObj(app_, book_, sheet_, rect_, b, n)); return true;
    }
    return false;
  }
  AppPtr app_;
  BookPtr book_;
  XlSheet* sheet_;
  XlRect rect_;
  long start_, len_;
};

// Holds a copy of the name and no workbook, so it needs no CheckOpen and still answers after the
// workbook has closed.
class NameObj : public XlObject {
 public:
  explicit NameObj(std::wstring n) : name_(std::move(n)) {}

 protected:
  bool Call(DISPID id, bool put, const Args&, VARIANT* r) override {
    if (id != XLID_NAME_NAME && id != DISPID_VALUE) return false;
    if (put) Raise(L"The name cannot be changed here.");
    SetText(r, name_);
    return true;
  }
  std::wstring name_;
};

// Refers to a picture by its place in the sheet's list and not by address, since adding a picture
// may move the list in memory.
class PictureObj : public XlObject {
 public:
  PictureObj(BookPtr b, XlSheet* s, size_t index) : book_(std::move(b)), sheet_(s), index_(index) {}

 protected:
  // Looks the picture up anew for each call. The reference is good only until the list next
  // changes.
  XlPicture& Pic() {
    CheckOpen(book_);
    if (index_ >= sheet_->pictures.size()) Raise(L"The picture is gone.");
    return sheet_->pictures[index_];
  }
  bool Call(DISPID id, bool put, const Args& a, VARIANT* r) override {
    XlPicture& p = Pic();
    double* field = nullptr;
    switch (id) {
      case XLID_PICTURE_BRINGTOFRONT: {
        // Copied before the erase, because p refers into the list and would then name another
        // element. The end of the list is the front, so the picture goes there and index_ follows
        // it.
        XlPicture moved = p;
        sheet_->pictures.erase(sheet_->pictures.begin() + long(index_));
        sheet_->pictures.push_back(moved);
        index_ = sheet_->pictures.size() - 1;
        book_->dirty = true;
        return true;
      }
      case XLID_PICTURE_WIDTH: field = &p.width; break;
      case XLID_PICTURE_HEIGHT: field = &p.height; break;
      case XLID_PICTURE_LEFT:
      case XLID_PICTURE_TOP: {
        bool left = id == XLID_PICTURE_LEFT;
        // A position is stored as a cell plus an offset within it. The distance from the sheet's
        // edge is the size of all columns or rows before that cell, 0 for the first, plus the
        // offset.
        double base = left ? ColsWidth(*sheet_, 1, p.col - 1) : RowsHeight(*sheet_, 1, p.row - 1);
        if (!put) {
          SetR8(r, base + (left ? p.offsetX : p.offsetY));
          return true;
        }
        // Positions left of or above the sheet are brought to its edge.
        double to = std::max(0.0, Args::Num(a.Put()));
        // find the cell that holds the new corner
        int k = 1;
        double at = 0;
        // Walks cell by cell until the next one would pass the target. With columns of 48 points,
        // Left = 100 ends in column 3 with offset 4; Left = 96 falls on a border and goes to
        // column 3 with offset 0. The last row or column takes whatever remains.
        for (;;) {
          double step = left ? ColsWidth(*sheet_, k, k) : RowsHeight(*sheet_, k, k);
          if (at + step > to || k >= (left ? kMaxCols : kMaxRows)) break;
          at += step;
          k++;
        }
        (left ? p.col : p.row) = k;
        (left ? p.offsetX : p.offsetY) = to - at;
        book_->dirty = true;
        return true;
      }
      default: return false;
    }
    if (put) {
      double v = Args::Num(a.Put());
      if (v < 0) Raise(L"A size cannot be negative.");
      *field = v;
      book_->dirty = true;
    } else {
      SetR8(r, *field);
    }
    return true;
  }
  BookPtr book_;
  XlSheet* sheet_;
  size_t index_;
};

// Natural size of an image file in points, from its header.
bool ImageSize(const std::string& d, const std::string& ext, double* w, double* h) {
  // PNG stores its numbers with the high byte first, the metafile with the low byte first. These
  // readers do no bounds check; the size tests in the conditions below cover the offsets they are
  // given.
  auto u32be = [&](size_t o) {
    return (uint32_t(uint8_t(d[o])) << 24) | (uint32_t(uint8_t(d[o + 1])) << 16) | (uint32_t(uint8_t(d[o + 2])) << 8) |
           uint8_t(d[o + 3]);
  };
  auto u16le = [&](size_t o) { return uint16_t(uint8_t(d[o]) | (uint8_t(d[o + 1]) << 8)); };
  auto s16le = [&](size_t o) { return int16_t(u16le(o)); };
  // Width and height stand at bytes 16 and 20, so 24 bytes are enough. Pixels are taken at 96 to
  // the inch, which makes 0.75 point each: 640 pixels are 480 points.
  if (ext == "png" && d.size() >= 24 && d.compare(1, 3, "PNG") == 0) {
    *w = u32be(16) * 0.75;
    *h = u32be(20) * 0.75;
    return true;
  }
  // A placeable metafile gives its frame as signed corners and the number of units per inch. A
  // frame 2880 units wide at 1440 to the inch is 2 inches, or 144 points. The corners may come in
  // either order, hence the absolute value.
  if (ext == "wmf" && d.size() >= 22 && uint8_t(d[0]) == 0xD7 && uint8_t(d[1]) == 0xCD) {
    double units = u16le(14);
    // Zero units per inch would divide by zero, so the size counts as unknown.
    if (units <= 0) return false;
    *w = std::abs(s16le(10) - s16le(6)) / units * 72;
    *h = std::abs(s16le(12) - s16le(8)) / units * 72;
    return true;
  }
  // Formats without a reader here report no size, and the caller falls back on its own.
  return false;
}

class PicturesObj : public XlObject {
 public:
  PicturesObj(AppPtr app, BookPtr b, XlSheet* s) : app_(std::move(app)), book_(std::move(b)), sheet_(s) {}

 protected:
  bool Call(DISPID id, bool, const Args& a, VARIANT* r) override {
    CheckOpen(book_);
    if (id == XLID_PICTURES_COUNT) {
      SetI4(r, long(sheet_->pictures.size()));
      return true;
    }
    if (id != XLID_PICTURES_INSERT) return false;
    if (!a.At(0)) Raise(L"A file name is needed.", DISP_E_PARAMNOTOPTIONAL);
    std::wstring file = Args::Text(a.At(0));
    XlPicture p;
    // Files above 64 MiB are refused. GetLastError must be read right after the failed call,
    // before another call can overwrite it.
    if (!ZkReadNativeFile(ZkNativePath(file), p.data, size_t(64) << 20)) {
      if (GetLastError() == ERROR_FILE_TOO_LARGE) Raise(L"Unable to insert the picture.");
      Raise(L"Unable to get the Insert property of the Pictures class");
    }
    if (p.data.empty()) Raise(L"Unable to insert the picture.");
    size_t dot = file.rfind(L'.');
    // The extension alone decides the content type; the data is not looked at for it. A name
    // without a dot is stored as bin.
    p.extension = dot == std::wstring::npos ? "bin" : ZkToUtf8(file.substr(dot + 1));
    for (auto& ch : p.extension) ch = char(tolower(ch));
    p.contentType = p.extension == "wmf" ? "image/x-wmf" : p.extension == "emf" ? "image/x-emf"
                    : p.extension == "jpg" || p.extension == "jpeg" ? "image/jpeg" : "image/" + p.extension;
    // An unknown size becomes one inch square, which the script can change through Width and
    // Height.
    if (!ImageSize(p.data, p.extension, &p.width, &p.height)) p.width = p.height = 72;
    // The new picture starts at the sheet's active cell, so a script chooses the place by
    // selecting or activating a cell first.
    p.row = sheet_->activeRow;
    p.col = sheet_->activeCol;
    p.name = L"Picture " + std::to_wstring(sheet_->pictures.size() + 1);
    sheet_->pictures.push_back(p);
    book_->dirty = true;
    SetDisp(r, new PictureObj(book_, sheet_, sheet_->pictures.size() - 1));
    return true;
  }
  AppPtr app_;
  BookPtr book_;
  XlSheet* sheet_;
};

// --- clipboard -------------------------------------------------------------------

UINT ClipFormat() { return RegisterClipboardFormatW(L"Zarnek Excel Range"); }

// Copies cells, styles, merges and, when asked, the sizes of a block.
void CopyBlock(const XlWorkbook& from, const XlSheet& s, const XlRect& r, XlWorkbook* to, XlSheet* t, int row0,
               int col0, bool sizes) {
  // The cell map is ordered by row and then column, so the walk can start at the block's first row
  // and stop after its last. Cells of those rows outside the columns are passed over.
  for (auto it = s.cells.lower_bound(XlSheet::Key(r.row1, 0)); it != s.cells.end(); ++it) {
    int row = XlSheet::KeyRow(it->first), col = XlSheet::KeyCol(it->first);
    if (row > r.row2) break;
    if (col < r.col1 || col > r.col2) continue;
    XlCell c = it->second;
    // A style index means something only in its own workbook, so the style is looked up, or added,
    // in the target's table.
    c.style = to->StyleIndex(from.styles[size_t(c.style)]);
    // Cells move by the distance between the two top-left corners: with a source block starting at
    // row 2, column 2 and a target at 1, 1, the cell at row 3, column 2 lands at row 2, column 1.
    t->At(row - r.row1 + row0, col - r.col1 + col0) = c;
  }
  // A merged area goes along only when both its corners lie in the block; one that the block's
  // edge cuts through stays behind.
  for (const auto& m : s.merges)
    if (r.Contains(m.row1, m.col1) && r.Contains(m.row2, m.col2))
      t->Merge(XlRect{m.row1 - r.row1 + row0, m.col1 - r.col1 + col0, m.row2 - r.row1 + row0, m.col2 - r.col1 + col0});
  // Only rows and columns with a size of their own are copied below; those at the default stay at
  // the target's default.
  if (!sizes) return;
  for (auto it = s.rowHeights.lower_bound(r.row1); it != s.rowHeights.end() && it->first <= r.row2; ++it)
    t->rowHeights[it->first - r.row1 + row0] = it->second;
  for (auto it = s.colWidths.lower_bound(r.col1); it != s.colWidths.end() && it->first <= r.col2; ++it)
    t->colWidths[it->first - r.col1 + col0] = it->second;
}

// --- Range -----------------------------------------------------------------------

class RangeObj : public XlObject {
 public:
  // kind: 0 cells, 1 the rows of rect, 2 its columns
  RangeObj(AppPtr app, BookPtr b, XlSheet* s, XlRect r, int kind)
      : app_(std::move(app)), book_(std::move(b)), sheet_(s), rect_(r), kind_(kind) {}

 protected:
  int Rows() const { return rect_.row2 - rect_.row1 + 1; }
  int Cols() const { return rect_.col2 - rect_.col1 + 1; }
  // Row and column count from 1 at the range's top-left corner and may reach past the range, as in
  // Excel: from a range at row 2, column 2, (3, 1) is row 4, column 2. Only the sheet's own limits
  // raise.
  XlRect Cell(long row, long col) const {
    long r = rect_.row1 + row - 1, c = rect_.col1 + col - 1;
    if (r < 1 || r > kMaxRows || c < 1 || c > kMaxCols) Raise(L"The cell lies outside the sheet.");
    return XlRect{int(r), int(c), int(r), int(c)};
  }
  void Dirty() { book_->dirty = true; }
  double EachRowHeight(bool* same) const {
    double h = sheet_->RowHeight(rect_.row1);
    *same = true;
    // The map holds only rows with a height of their own, so this stays quick even for a range
    // that covers the whole sheet.
    for (auto it = sheet_->rowHeights.lower_bound(rect_.row1); it != sheet_->rowHeights.end() && it->first <= rect_.row2; ++it)
      if (it->second != h) *same = false;
    if (Rows() > int(sheet_->rowHeights.size()) && sheet_->defaultRowHeight != h) {
      // rows at the default among them
      int custom = 0;
      for (auto it = sheet_->rowHeights.lower_bound(rect_.row1); it != sheet_->rowHeights.end() && it->first <= rect_.row2; ++it) custom++;
      if (custom < Rows()) *same = false;
    }
    return h;
  }
  IDispatch* Sub(const XlRect& r, int kind = 0) { return NewRange(app_, book_, sheet_, r, kind); }

  // Gathers all matches, sorts them in the asked order and takes the first one past the starting
  // cell, going round at the end. Null, which the script sees as Nothing, means no cell matched.
  IDispatch* FindCell(const Args& a) {
    if (!a.At(0)) Raise(L"Nothing to find.", DISP_E_PARAMNOTOPTIONAL);
    std::wstring what = Args::Text(a.At(0));
    int afterRow = rect_.row1, afterCol = rect_.col1;
    // After may be any automation object that answers Row and Column; its position is asked for
    // through Invoke, so its class does not matter here. It has to lie within the range.
    if (const VARIANT* after = a.At(1)) {
      if (after->vt != VT_DISPATCH || !after->pdispVal) Raise(L"After must be a cell.");
      VARIANT rv, cv;
      VariantInit(&rv);
      VariantInit(&cv);
      DISPPARAMS none{nullptr, nullptr, 0, 0};
      if (FAILED(after->pdispVal->Invoke(XLID_RANGE_ROW, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &rv, nullptr, nullptr)) ||
          FAILED(after->pdispVal->Invoke(XLID_RANGE_COLUMN, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &cv, nullptr, nullptr)))
        Raise(L"After must be a cell.");
      afterRow = int(Args::Long(&rv));
      afterCol = int(Args::Long(&cv));
      if (!rect_.Contains(afterRow, afterCol)) Raise(L"After must be a cell of the range.");
    }
    long lookAt = a.LongAt(3, 2);  // 1 whole, 2 part
    long order = a.LongAt(4, 1);   // 1 by rows, 2 by columns
    long dir = a.LongAt(5, 1);     // 1 next, 2 previous
    bool matchCase = a.BoolAt(6, false);
    // Applied to the searched text and to the cells alike, so that both sides are compared in the
    // same case.
    auto fold = [&](std::wstring s) {
      if (!matchCase)
        for (auto& ch : s) ch = wchar_t(towlower(ch));
      return s;
    };
    std::wstring needle = fold(what);
    // candidates: non-empty cells inside the range, in search order
    std::vector<std::pair<int, int>> hits;
    for (auto it = sheet_->cells.lower_bound(XlSheet::Key(rect_.row1, 0)); it != sheet_->cells.end(); ++it) {
      int row = XlSheet::KeyRow(it->first), col = XlSheet::KeyCol(it->first);
      if (row > rect_.row2) break;
      if (col < rect_.col1 || col > rect_.col2) continue;
      const XlCell& c = it->second;
      // A cell with a formula is searched by the formula as typed, equals sign included; the
      // others by the text they show.
      std::wstring hay = fold(c.formula.empty() ? (c.type == XlType::Text ? c.text : CellText(book_->model, &c))
                                                : L"=" + c.formula);
      if (hay.empty()) continue;
      // An empty search text matches any non-empty cell when looking for a part, and none when
      // looking for the whole.
      bool match = lookAt == 1 ? hay == needle : hay.find(needle) != std::wstring::npos;
      if (match) hits.emplace_back(row, col);
    }
    if (hits.empty()) return nullptr;
    // Sorting and comparing go through this key, so both orders share one search. For hits at (1,
    // 3) and (2, 1), by rows the first comes first; by columns the keys are (3, 1) and (1, 2), so
    // the second does.
    auto key = [&](const std::pair<int, int>& p) {
      return order == 2 ? std::make_pair(p.second, p.first) : p;
    };
    std::sort(hits.begin(), hits.end(), [&](const auto& x, const auto& y) { return key(x) < key(y); });
    std::pair<int, int> start = key({afterRow, afterCol});
    const std::pair<int, int>* found = nullptr;
    if (dir == 2) {
      for (auto it = hits.rbegin(); it != hits.rend() && !found; ++it)
        if (key(*it) < start) found = &*it;
      if (!found) found = &hits.back();
    } else {
      // Strictly after the start, so the starting cell itself is found only on going round. With
      // hits in A1 and A3, a search after A1 gives A3 and one after A3 gives A1 again, which is
      // how a script sees that its loop is done.
      for (const auto& h : hits)
        if (key(h) > start) {
          found = &h;
          break;
        }
      if (!found) found = &hits.front();
    }
    return Sub(XlRect{found->first, found->second, found->first, found->second});
  }

  // Puts the cells on the clipboard twice: as a small workbook, from which Paste restores styles
  // and merges, and as tab-separated text for other programs.
  void Copy() {
    if (double(Rows()) * Cols() > 4e6) Raise(L"The range is too large to copy.");
    XlWorkbook block;
    XlSheet& t = block.AddSheet();
    CopyBlock(book_->model, *sheet_, rect_, &block, &t, 1, 1, true);
    // The block's selection carries its size to Paste. Blank cells at the edge are not stored, so
    // the size could not be told from the cells alone.
    t.selection = XlRect{1, 1, Rows(), Cols()};
    std::string bytes = block.SaveToBytes();
    std::wstring text;
    for (int row = rect_.row1; row <= rect_.row2; row++) {
      for (int col = rect_.col1; col <= rect_.col2; col++) {
        if (col > rect_.col1) text += L'\t';
        std::wstring t2 = CellText(book_->model, sheet_->Find(row, col));
        // A tab, line break or quote inside a cell would be read as structure, so such a cell is
        // put in quotes and its own quotes are doubled: a "b" becomes "a ""b""".
        if (t2.find_first_of(L"\t\n\"") != std::wstring::npos) {
          std::wstring q = L"\"";
          for (wchar_t ch : t2) q += ch == L'"' ? std::wstring(L"\"\"") : std::wstring(1, ch);
          t2 = q + L"\"";
        }
        text += t2;
      }
      text += L"\r\n";
    }
    CopyToClipboard(ClipFormat(), bytes, text);
  }

  bool Call(DISPID id, bool put, const Args& a, VARIANT* r) override {
    CheckOpen(book_);
    XlWorkbook& wb = book_->model;
    switch (id) {
      case XLID_RANGE_ROW: SetI4(r, rect_.row1); return true;
      case XLID_RANGE_COLUMN: SetI4(r, rect_.col1); return true;
      case XLID_RANGE_ROWS: SetDisp(r, Sub(rect_, 1)); return true;
      case XLID_RANGE_COLUMNS: SetDisp(r, Sub(rect_, 2)); return true;
      case XLID_RANGE_COUNT: {
        // For Rows and Columns objects Count means rows or columns, otherwise cells. The whole
        // sheet has more cells than a 32-bit result holds, so the count is made in double and
        // tested first.
        double n = kind_ == 1 ? Rows() : kind_ == 2 ? Cols() : double(Rows()) * Cols();
        if (n > 2147483647.0) Raise(L"Overflow.", DISP_E_OVERFLOW);
        SetI4(r, long(n));
        return true;
      }
      case DISPID_VALUE:
      case XLID_RANGE_ITEM: {
        // The default member without an index is the range's value; with one it is an item. Both
        // spellings of a cell thus end in the same code.
        if (!a.At(0)) {
          if (id == DISPID_VALUE) return Call(XLID_RANGE_VALUE, put, a, r);
          Raise(L"An index is needed.", DISP_E_PARAMNOTOPTIONAL);
        }
        XlRect cell;
        if (a.At(1)) {
          cell = Cell(Args::Long(a.At(0)), Args::Long(a.At(1)));
        } else {
          // A single index counts whole rows or columns for those kinds, otherwise cells from left
          // to right and then down: in a range three columns wide, index 5 gives (5 - 1) / 3 + 1 =
          // row 2 and (5 - 1) % 3 + 1 = column 2.
          long i = Args::Long(a.At(0));
          if (i < 1) Raise(L"The index lies outside the range.");
          if (kind_ == 1) cell = XlRect{rect_.row1 + int(i) - 1, rect_.col1, rect_.row1 + int(i) - 1, rect_.col2};
          else if (kind_ == 2) cell = XlRect{rect_.row1, rect_.col1 + int(i) - 1, rect_.row2, rect_.col1 + int(i) - 1};
          else cell = Cell((i - 1) / Cols() + 1, (i - 1) % Cols() + 1);
          if (cell.row2 > kMaxRows || cell.col2 > kMaxCols) Raise(L"The index lies outside the sheet.");
        }
        if (put) {
          PutValue(*sheet_, cell.row1, cell.col1, a.Put());
          ShowLines(wb, *sheet_, cell.row1, cell.col1);
          Dirty();
          // Comes after the model is written, since PushLive reads the cell from there.
          PushLive(*book_, *sheet_, SheetIndex(book_, sheet_), XlRect{cell.row1, cell.col1, cell.row1, cell.col1});
        } else {
          SetDisp(r, Sub(cell));
        }
        return true;
      }
      case XLID_RANGE_VALUE:
      case XLID_RANGE_FORMULA:
        if (put) {
          if (double(Rows()) * Cols() > 4e6) Raise(L"The range is too large.");
          // The same value goes into every cell of the range. Value and Formula share this code,
          // because a text starting with an equals sign becomes a formula either way.
          for (int row = rect_.row1; row <= rect_.row2; row++)
            for (int col = rect_.col1; col <= rect_.col2; col++) {
              PutValue(*sheet_, row, col, a.Put());
              ShowLines(wb, *sheet_, row, col);
            }
          Dirty();
          PushLive(*book_, *sheet_, SheetIndex(book_, sheet_), rect_);
        } else if (id == XLID_RANGE_VALUE) {
          CellValue(sheet_->Find(rect_.row1, rect_.col1), r);
        } else {
          const XlCell* c = sheet_->Find(rect_.row1, rect_.col1);
          // Formula gives the formula with its equals sign, or a number in the General format
          // whatever the cell's own format is: 0.5 in a percent cell reads as 0.5 here and as a
          // percentage through Text.
          SetText(r, c && !c->formula.empty() ? L"=" + c->formula : c && c->type == XlType::Number
                                                                         ? ZkXlFormatNumber(c->number, L"General")
                                                                         : CellText(wb, c));
        }
        return true;
      case XLID_RANGE_TEXT: {
        std::wstring t = CellText(wb, sheet_->Find(rect_.row1, rect_.col1));
        // Cells that show different texts give Null. Above 100,000 cells the comparison is left
        // out and the first cell's text is the answer.
        for (int row = rect_.row1; row <= rect_.row2 && Rows() * double(Cols()) <= 1e5; row++)
          for (int col = rect_.col1; col <= rect_.col2; col++)
            if (CellText(wb, sheet_->Find(row, col)) != t) {
              SetNull(r);
              return true;
            }
        SetText(r, t);
        return true;
      }
      case XLID_RANGE_NUMBERFORMAT:
        if (put) {
          std::wstring f = Args::Text(a.Put());
          for (int row = rect_.row1; row <= rect_.row2; row++)
            for (int col = rect_.col1; col <= rect_.col2; col++) {
              XlCell& c = sheet_->At(row, col);
              // The style is copied, changed and looked up again, because table entries are shared
              // between cells.
              XlStyle st = wb.styles[size_t(c.style)];
              st.numFmt = f;
              c.style = wb.StyleIndex(st);
            }
          Dirty();
        } else {
          const XlCell* c = sheet_->Find(rect_.row1, rect_.col1);
          SetText(r, wb.styles[size_t(c ? c->style : 0)].numFmt);
        }
        return true;
      case XLID_RANGE_RESIZE: {
        // A size left out keeps the present one, so Resize(5) changes only the number of rows. The
        // top-left corner stays where it is.
        long rows = a.LongAt(0, Rows()), cols = a.LongAt(1, Cols());
        if (rows < 1 || cols < 1 || rect_.row1 + rows - 1 > kMaxRows || rect_.col1 + cols - 1 > kMaxCols)
          Raise(L"Resize lies outside the sheet.");
        SetDisp(r, Sub(XlRect{rect_.row1, rect_.col1, rect_.row1 + int(rows) - 1, rect_.col1 + int(cols) - 1}));
        return true;
      }
      case XLID_RANGE_MERGE:
        // With Across set, each row of the range becomes a merged area of its own.
        if (a.BoolAt(0, false)) {
          for (int row = rect_.row1; row <= rect_.row2; row++) sheet_->Merge(XlRect{row, rect_.col1, row, rect_.col2});
        } else {
          sheet_->Merge(rect_);
        }
        Dirty();
        return true;
      case XLID_RANGE_MERGECELLS: {
        if (put) {
          if (Args::Bool(a.Put())) sheet_->Merge(rect_);
          else sheet_->Unmerge(rect_);
          Dirty();
          return true;
        }
        // true when the range is made of whole merged areas, false when it
        // touches none, else mixed
        bool any = false, all = true;
        // The merge list is tried first: a range that touches no merged area is answered without
        // looking at its cells.
        for (const auto& m : sheet_->merges)
          if (m.Intersects(rect_)) any = true;
        if (!any) {
          SetBool(r, false);
          return true;
        }
        for (int row = rect_.row1; row <= rect_.row2 && all; row++)
          for (int col = rect_.col1; col <= rect_.col2 && all; col++) {
            XlRect m = sheet_->MergeAreaOf(row, col);
            // An area of one cell means that this cell is not merged.
            if (m.row1 == m.row2 && m.col1 == m.col2) all = false;
          }
        if (all) SetBool(r, true);
        else SetNull(r);
        return true;
      }
      case XLID_RANGE_MERGEAREA: SetDisp(r, Sub(sheet_->MergeAreaOf(rect_.row1, rect_.col1))); return true;
      case XLID_RANGE_ROWHEIGHT:
        if (put) {
          double h = Args::Num(a.Put());
          if (h < 0 || h > 409) Raise(L"Unable to set the RowHeight property of the Range class");
          if (Rows() > 1048576) Raise(L"The range is too large.");
          for (int row = rect_.row1; row <= rect_.row2; row++) sheet_->rowHeights[row] = h;
          Dirty();
        } else {
          bool same;
          double h = EachRowHeight(&same);
          if (same) SetR8(r, h);
          else SetNull(r);
        }
        return true;
      case XLID_RANGE_COLUMNWIDTH:
        if (put) {
          double w = Args::Num(a.Put());
          if (w < 0 || w > 255) Raise(L"Unable to set the ColumnWidth property of the Range class");
          for (int col = rect_.col1; col <= rect_.col2; col++) sheet_->colWidths[col] = w;
          Dirty();
        } else {
          double w = sheet_->ColWidth(rect_.col1);
          bool same = true;
          // Stops at the first column that differs from the first one; differing widths are
          // answered with Null.
          for (int col = rect_.col1; col <= rect_.col2 && same && col < rect_.col1 + 20000; col++)
            if (sheet_->ColWidth(col) != w) same = false;
          if (same) SetR8(r, w);
          else SetNull(r);
        }
        return true;
      case XLID_RANGE_HEIGHT: SetR8(r, RowsHeight(*sheet_, rect_.row1, rect_.row2)); return true;
      case XLID_RANGE_WIDTH: SetR8(r, ColsWidth(*sheet_, rect_.col1, rect_.col2)); return true;
      case XLID_RANGE_LEFT: SetR8(r, rect_.col1 > 1 ? ColsWidth(*sheet_, 1, rect_.col1 - 1) : 0); return true;
      case XLID_RANGE_TOP: SetR8(r, rect_.row1 > 1 ? RowsHeight(*sheet_, 1, rect_.row1 - 1) : 0); return true;
      case XLID_RANGE_FONT: SetDisp(r, new FontObj(app_, book_, sheet_, rect_)); return true;
      case XLID_RANGE_CHARACTERS: {
        // Start counts from 1 for the script and from 0 in CharsObj. Without a length the rest of
        // the text is meant, so a very large number is passed and CharsObj fits it to the text.
        long start = a.LongAt(0, 1), len = a.LongAt(1, 0x7FFFFFFF);
        if (start < 1 || len < 0) Raise(L"Unable to get the Characters property of the Range class");
        SetDisp(r, new CharsObj(app_, book_, sheet_, rect_, start - 1, len));
        return true;
      }
      case XLID_RANGE_HALIGN:
      case XLID_RANGE_VALIGN: {
        bool h = id == XLID_RANGE_HALIGN;
        if (put) {
          long v = Args::Long(a.Put());
          static const long hs[] = {kAlignGeneral, kAlignLeft, kAlignCenter, kAlignRight, -4130, 5, -4117, 7};
          static const long vs[] = {kAlignTop, kAlignCenter, kAlignBottom, -4130, -4117};
          // The value is checked against the list for its direction before any cell is touched, so
          // a bad one changes nothing.
          bool ok = h ? std::count(std::begin(hs), std::end(hs), v) : std::count(std::begin(vs), std::end(vs), v);
          if (!ok) Raise(h ? L"Unable to set the HorizontalAlignment property of the Range class"
                           : L"Unable to set the VerticalAlignment property of the Range class");
          if (double(Rows()) * Cols() > 4e6) Raise(L"The range is too large.");
          for (int row = rect_.row1; row <= rect_.row2; row++)
            for (int col = rect_.col1; col <= rect_.col2; col++) {
              XlCell& c = sheet_->At(row, col);
              XlStyle st = wb.styles[size_t(c.style)];
              (h ? st.hAlign : st.vAlign) = int(v);
              c.style = wb.StyleIndex(st);
            }
          Dirty();
        } else {
          const XlCell* c = sheet_->Find(rect_.row1, rect_.col1);
          const XlStyle& st = wb.styles[size_t(c ? c->style : 0)];
          SetI4(r, h ? st.hAlign : st.vAlign);
        }
        return true;
      }
      case XLID_RANGE_NAME: {
        int sheetIndex = SheetIndex(book_, sheet_);
        // Looks for the first defined name that refers to exactly this rectangle; a name for a
        // larger area around it does not count.
        for (const auto& n : wb.names) {
          XlRect nr;
          std::wstring ref = n.ref;
          // The last exclamation mark separates sheet and cells, so one inside a quoted sheet name
          // does not split it. The quotes come off before the comparison: 'My Sheet'!A1 is
          // compared as My Sheet.
          size_t bang = ref.rfind(L'!');
          std::wstring sheetName = bang == std::wstring::npos ? L"" : ref.substr(0, bang);
          if (sheetName.size() >= 2 && sheetName.front() == L'\'' && sheetName.back() == L'\'')
            sheetName = sheetName.substr(1, sheetName.size() - 2);
          if (!ZkXlParseRange(ref, &nr) || !(nr == rect_)) continue;
          if (!sheetName.empty() && sheetName != sheet_->name) continue;
          // localSheet is 0 or more for a name that belongs to one sheet, and then it must be this
          // one. Such a name is shown with its sheet in front, as in Sheet1!Total.
          if (n.localSheet >= 0 && n.localSheet != sheetIndex) continue;
          std::wstring shown = n.localSheet >= 0 ? sheet_->name + L"!" + n.name : n.name;
          SetDisp(r, new NameObj(shown));
          return true;
        }
        Raise(L"The range has no name.");
      }
      case XLID_RANGE_SELECT:
        // Select changes the sheet's selection but not which sheet or workbook is active. The
        // active cell moves only when it falls outside the new selection.
        sheet_->selection = rect_;
        if (!rect_.Contains(sheet_->activeRow, sheet_->activeCol)) sheet_->activeRow = rect_.row1, sheet_->activeCol = rect_.col1;
        if (book_->live)  // the user sees the selection move
          book_->live.Select(SheetIndex(book_, sheet_) + 1, zklive::Area{rect_.row1, rect_.col1, rect_.row2, rect_.col2});
        return true;
      case XLID_RANGE_ACTIVATE:
        // Activating a cell inside the selection keeps the selection; one outside replaces it with
        // that single cell. Unlike Select, this also brings the sheet and its workbook to the
        // front.
        if (!sheet_->selection.Contains(rect_.row1, rect_.col1)) sheet_->selection = XlRect{rect_.row1, rect_.col1, rect_.row1, rect_.col1};
        sheet_->activeRow = rect_.row1;
        sheet_->activeCol = rect_.col1;
        book_->model.activeTab = SheetIndex(book_, sheet_);
        app_->Activate(book_);
        return true;
      case XLID_RANGE_COPY: Copy(); SetBool(r, true); return true;
      case XLID_RANGE_FIND: SetDisp(r, FindCell(a)); return true;
    }
    return false;
  }
  AppPtr app_;
  BookPtr book_;
  XlSheet* sheet_;
  XlRect rect_;
  int kind_;
};

IDispatch* NewRange(const AppPtr& app, const BookPtr& book, XlSheet* sheet, const XlRect& rect, int kind) {
  return new RangeObj(app, book, sheet, rect, kind);
}

// --- Worksheet, Worksheets, Window -----------------------------------------------

class SheetObj : public XlObject {
 public:
  SheetObj(AppPtr app, BookPtr b, XlSheet* s) : app_(std::move(app)), book_(std::move(b)), sheet_(s) {}
  // Gives C++ code the model itself. Its edits go past the automation calls, so the workbook is
  // marked as changed beforehand when writing is meant.
  XlSheet* Model(XlWorkbook** book, bool forWriting) {
    CheckOpen(book_);
    SheetIndex(book_, sheet_);  // still one of the workbook's
    if (forWriting) book_->dirty = true;
    if (book) *book = &book_->model;
    return sheet_;
  }

 protected:
  // Takes either an address as text or an automation object. An object counts as its top-left
  // cell, which is what Range(Cells(1, 1), Cells(3, 2)) needs for its two corners.
  XlRect RangeArg(const VARIANT* v) {
    if (v->vt == VT_DISPATCH && v->pdispVal) {
      VARIANT a, b, c, d;
      VariantInit(&a), VariantInit(&b), VariantInit(&c), VariantInit(&d);
      DISPPARAMS none{nullptr, nullptr, 0, 0};
      IDispatch* p = v->pdispVal;
      if (FAILED(p->Invoke(XLID_RANGE_ROW, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &a, nullptr, nullptr)) ||
          FAILED(p->Invoke(XLID_RANGE_COLUMN, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &b, nullptr, nullptr)))
        Raise(L"Not a range.");
      int row = int(Args::Long(&a)), col = int(Args::Long(&b));
      return XlRect{row, col, row, col};
    }
    XlRect r;
    if (!ZkXlParseRange(Args::Text(v), &r)) Raise(L"Method 'Range' of object '_Worksheet' failed");
    return r;
  }
  // Pastes at the top-left corner of the sheet's selection. The workbook block from RangeObj::Copy
  // is preferred; plain text is asked for only when there is none.
  void Paste() {
    if (!OpenClipboard(nullptr)) Raise(L"The clipboard cannot be opened.");
    std::string bytes = GetClipboardBytes(ClipFormat());
    std::string textBytes = bytes.empty() ? GetClipboardBytes(CF_UNICODETEXT) : std::string();
    // Closed before the data is worked on, so the errors raised further down do not leave the
    // clipboard locked for other programs.
    CloseClipboard();
    int row0 = sheet_->selection.row1, col0 = sheet_->selection.col1;
    XlWorkbook& wb = book_->model;
    if (!bytes.empty()) {
      XlWorkbook block;
      block.LoadFromBytes(bytes);
      const XlSheet& s = *block.sheets[0];
      // The block starts at row 1, column 1, and its selection is the size Copy recorded, trailing
      // blanks included.
      XlRect used = s.selection;
      // Tested before the sheet is changed, so a paste that does not fit leaves it as it was.
      // Three rows pasted at row 5 end at row 7.
      if (row0 + used.row2 - 1 > kMaxRows || col0 + used.col2 - 1 > kMaxCols) Raise(L"The paste lies outside the sheet.");
      // The target is cleared first because CopyBlock brings only cells that exist: a blank in the
      // block would otherwise leave the old cell standing, and an old merge could overlap a new
      // one.
      sheet_->Unmerge(XlRect{row0, col0, row0 + used.row2 - 1, col0 + used.col2 - 1});
      for (int row = row0; row < row0 + used.row2; row++)
        for (int col = col0; col < col0 + used.col2; col++) sheet_->Erase(row, col);
      // As in Excel, a pasted range brings its cells but leaves the
      // target's row heights and column widths.
      CopyBlock(block, s, used, &wb, sheet_, row0, col0, false);
      sheet_->selection = XlRect{row0, col0, row0 + used.row2 - 1, col0 + used.col2 - 1};
    } else if (!textBytes.empty()) {
      std::wstring text(reinterpret_cast<const wchar_t*>(textBytes.data()), textBytes.size() / sizeof(wchar_t));
      // Clipboard text ends with a zero character, and what may follow it is not part of the text.
      // Without a zero the whole of it is kept.
      text = text.substr(0, text.find(L'\0'));
      int row = row0, col = col0;
      std::wstring cell;
      // Writes the collected cell as if it had been typed, so numbers and formulas in plain text
      // are recognised. PutValue wants a VARIANT; VariantClear frees the string made for it.
      auto flush = [&]() {
        if (row > kMaxRows || col > kMaxCols) Raise(L"The paste lies outside the sheet.");
        VARIANT v;
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(cell.data(), UINT(cell.size()));
        PutValue(*sheet_, row, col, &v);
        VariantClear(&v);
        cell.clear();
      };
      for (size_t i = 0; i < text.size(); i++) {
        wchar_t ch = text[i];
        // An empty field between two tabs is written too, which clears the cell there.
        if (ch == L'\t') flush(), col++;
        else if (ch == L'\r' || ch == L'\n') {
          // A carriage return followed by a line feed is one line break, not two, so rows are not
          // skipped.
          if (ch == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') i++;
          flush();
          row++;
          col = col0;
        } else cell += ch;
      }
      // The last line may lack a line break. After a final break the cell is empty, and nothing is
      // written in the row below.
      if (!cell.empty()) flush();
    } else {
      Raise(L"Paste method of Worksheet class failed");
    }
    book_->dirty = true;
  }
  bool Call(DISPID id, bool put, const Args& a, VARIANT* r) override {
    CheckOpen(book_);
    switch (id) {
      case XLID_SHEET_INDEX: SetI4(r, SheetIndex(book_, sheet_) + 1); return true;
      case XLID_SHEET_NAME:
        if (put) {
          std::wstring n = Args::Text(a.Put());
          // From 1 to 31 characters, and none of those listed.
          if (n.empty() || n.size() > 31 || n.find_first_of(L"[]:*?/\\") != std::wstring::npos)
            Raise(L"That name is not valid for a sheet.");
          for (const auto& s : book_->model.sheets)
            if (s.get() != sheet_ && s->name == n) Raise(L"That name is already taken.");
          sheet_->name = n;
          book_->dirty = true;
        } else {
          SetText(r, sheet_->name);
        }
        return true;
      case XLID_SHEET_ACTIVATE:
        // Both levels are set: the sheet becomes the workbook's active one, and the workbook the
        // application's.
        book_->model.activeTab = SheetIndex(book_, sheet_);
        app_->Activate(book_);
        return true;
      case XLID_SHEET_USEDRANGE: SetDisp(r, NewRange(app_, book_, sheet_, sheet_->UsedRange())); return true;
      // The whole sheet as one range. It is only a rectangle, so no cells are created by asking
      // for it.
      case XLID_SHEET_CELLS: SetDisp(r, NewRange(app_, book_, sheet_, XlRect{1, 1, kMaxRows, kMaxCols})); return true;
      case XLID_SHEET_RANGE: {
        if (!a.At(0)) Raise(L"A range is needed.", DISP_E_PARAMNOTOPTIONAL);
        XlRect r1 = RangeArg(a.At(0));
        if (a.At(1)) {
          XlRect r2 = RangeArg(a.At(1));
          // The two corners may come in any order; the result is the smallest rectangle around
          // both. B5 and D2 give rows 2 to 5 and columns 2 to 4.
          r1 = XlRect{std::min(r1.row1, r2.row1), std::min(r1.col1, r2.col1), std::max(r1.row2, r2.row2),
                      std::max(r1.col2, r2.col2)};
        }
        SetDisp(r, NewRange(app_, book_, sheet_, r1));
        return true;
      }
      case XLID_SHEET_PASTE:
        // Paste works from the selection, so a destination is made the selection first.
        if (const VARIANT* dest = a.At(0)) {
          XlRect d = RangeArg(dest);
          sheet_->selection = d;
        }
        Paste();
        return true;
      case XLID_SHEET_PICTURES: SetDisp(r, new PicturesObj(app_, book_, sheet_)); return true;
    }
    return false;
  }
  AppPtr app_;
  BookPtr book_;
  XlSheet* sheet_;
};

IDispatch* NewSheet(const AppPtr& app, const BookPtr& book, XlSheet* sheet) { return new SheetObj(app, book, sheet); }

class SheetsObj : public XlObject {
 public:
  SheetsObj(AppPtr app, BookPtr b) : app_(std::move(app)), book_(std::move(b)) {}

 protected:
  bool Call(DISPID id, bool, const Args& a, VARIANT* r) override {
    CheckOpen(book_);
    auto& sheets = book_->model.sheets;
    if (id == XLID_SHEETS_COUNT) {
      SetI4(r, long(sheets.size()));
      return true;
    }
    if (id != XLID_SHEETS_ITEM && id != DISPID_VALUE) return false;
    if (!a.At(0)) Raise(L"An index is needed.", DISP_E_PARAMNOTOPTIONAL);
    // A text is always taken as a sheet's name, without regard to case, even if it looks like a
    // number: "2" finds a sheet named 2, while the number 2 gives the second sheet.
    if ((a.At(0)->vt & VT_TYPEMASK) == VT_BSTR) {
      std::wstring n = Args::Text(a.At(0));
      for (auto& s : sheets)
        if (CString(s->name.c_str()).CompareNoCase(n.c_str()) == 0) {
          SetDisp(r, NewSheet(app_, book_, s.get()));
          return true;
        }
      Raise(L"Subscript out of range", DISP_E_BADINDEX);
    }
    long i = Args::Long(a.At(0));
    if (i < 1 || size_t(i) > sheets.size()) Raise(L"Subscript out of range", DISP_E_BADINDEX);
    SetDisp(r, NewSheet(app_, book_, sheets[size_t(i - 1)].get()));
    return true;
  }
  AppPtr app_;
  BookPtr book_;
};

class WindowObj : public XlObject {
 public:
  WindowObj(AppPtr app, BookPtr b) : app_(std::move(app)), book_(std::move(b)) {}

 protected:
  bool Call(DISPID id, bool, const Args&, VARIANT* r) override {
    CheckOpen(book_);
    if (id != XLID_WINDOW_RANGESELECTION) return false;
    XlSheet& s = book_->Active();
    // The range is fixed when asked for; it does not follow later changes of the selection.
    SetDisp(r, NewRange(app_, book_, &s, s.selection));
    return true;
  }
  AppPtr app_;
  BookPtr book_;
};

// --- Workbook, Workbooks ---------------------------------------------------------

// What a save writes: a workbook, or the active sheet as comma- or
// tab-separated text.
enum class SaveKind { Workbook, Csv, Text };

// From SaveAs's FileFormat when given (nonzero), else from the file's name:
// a zip package under a text name is a file no reader opens.
SaveKind KindOf(const std::wstring& path, long format) {
  // A format that is given decides alone: a listed CSV number makes text even for a name ending in
  // .xlsx, and a number not listed here makes a workbook even for one ending in .csv. Only 0
  // leaves the choice to the name.
  switch (format) {
    case 0: break;
    case 6: case 22: case 23: case 24: case 62: return SaveKind::Csv;     // the CSV kinds
    case -4158: case 19: case 20: case 21: case 42: return SaveKind::Text; // the text kinds
    default: return SaveKind::Workbook;
  }
  if (EndsWithNoCase(path, L".csv")) return SaveKind::Csv;
  if (EndsWithNoCase(path, L".txt")) return SaveKind::Text;
  return SaveKind::Workbook;
}

// Saves under path as the format asks; Save and Close keep the format of
// the last SaveAs.
void SaveBook(const BookPtr& b, const std::wstring& path, long format) {
  const SaveKind kind = KindOf(path, format);
  // Text files are written from the model even for a workbook open in LibreOffice, so the document
  // there keeps its own file and format.
  if (b->live && kind == SaveKind::Workbook) {
    // LibreOffice holds the workbook: it writes the file
    const std::wstring native = ZkFromUtf8(ZkNativePath(path));
    // When the target is the document's own file, an empty name is passed to Store instead of the
    // path.
    if (!b->live.Store(native == b->live.Path() ? std::wstring() : native))
      Raise(L"Cannot save the workbook as " + path + L".");
    b->dirty = false;
    return;
  }
  // A workbook is saved whole; text holds the active sheet alone, with commas or tabs between the
  // cells.
  std::string bytes = kind == SaveKind::Workbook ? b->model.SaveToBytes()
                                                 : ZkXlDelimitedText(b->model, b->Active(), kind == SaveKind::Csv ? L',' : L'\t');
  if (!ZkSaveFile(path, bytes.data(), bytes.size())) Raise(L"Cannot save the workbook as " + path + L".");
  // Reached only after a successful write, as Raise leaves the function. A failed save thus keeps
  // the workbook marked as changed.
  b->dirty = false;
}

class BookObj : public XlObject {
 public:
  BookObj(AppPtr app, BookPtr b) : app_(std::move(app)), book_(std::move(b)) {}

 protected:
  bool Call(DISPID id, bool, const Args& a, VARIANT* r) override {
    CheckOpen(book_);
    switch (id) {
      case XLID_BOOK_FULLNAME: SetText(r, book_->FullName()); return true;
      case XLID_BOOK_NAME: SetText(r, book_->Name()); return true;
      // A workbook without a file counts as not saved, even if nothing was changed in it.
      case XLID_BOOK_SAVED: SetBool(r, !book_->dirty && !book_->fullName.empty()); return true;
      case XLID_BOOK_ACTIVATE: app_->Activate(book_); return true;
      case XLID_BOOK_WORKSHEETS: SetDisp(r, new SheetsObj(app_, book_)); return true;
      case XLID_BOOK_ACTIVESHEET: SetDisp(r, NewSheet(app_, book_, &book_->Active())); return true;
      case XLID_BOOK_CLOSE: {
        // Without the argument nothing is saved and no question is asked: changes are dropped.
        bool save = a.BoolAt(0, false);
        if (save) {
          std::wstring name = a.At(1) ? Args::Text(a.At(1)) : std::wstring();
          if (!name.empty()) {
            // The save comes before anything is closed. If it fails, the error leaves from here
            // and the workbook is still open with its changes.
            SaveBook(book_, FullPath(name), book_->format);
            book_->fullName = FullPath(name);
          } else {
            if (book_->fullName.empty() || book_->readOnly) Raise(L"The workbook cannot be saved to its own file.");
            SaveBook(book_, book_->fullName, book_->format);
          }
        }
        // A document the user opened stays open in LibreOffice; only one that the automation
        // brought there is closed along with the workbook.
        if (book_->live && book_->liveOwned) book_->live.Close();
        app_->Remove(book_);
        return true;
      }
      case XLID_BOOK_SAVEAS: {
        if (!a.At(0)) Raise(L"A file name is needed.", DISP_E_PARAMNOTOPTIONAL);
        std::wstring path = FullPath(Args::Text(a.At(0)));
        // Paths are compared without regard to case. Under another name a read-only workbook may
        // be saved, and it then stops being read-only, since the new file is its own.
        if (book_->readOnly && CString(path.c_str()).CompareNoCase(book_->fullName.c_str()) == 0)
          Raise(L"The workbook is read-only: it cannot be saved over its own file.");
        const long format = a.At(1) ? Args::Long(a.At(1)) : 0;
        // The new name and format are taken over only after the write succeeded, so a failed
        // SaveAs leaves a later Save going to the old file in the old format.
        SaveBook(book_, path, format);
        book_->format = format;
        book_->fullName = path;
        book_->readOnly = false;
        return true;
      }
      case XLID_BOOK_SAVE:
        if (book_->fullName.empty()) Raise(L"The workbook has no file yet: use SaveAs.");
        if (book_->readOnly) Raise(L"The workbook is read-only: it cannot be saved over its own file.");
        SaveBook(book_, book_->fullName, book_->format);
        return true;
    }
    return false;
  }
  AppPtr app_;
  BookPtr book_;
};

class BooksObj : public XlObject {
 public:
  explicit BooksObj(AppPtr app) : app_(std::move(app)) {}

 protected:
  bool Call(DISPID id, bool, const Args& a, VARIANT* r) override {
    auto& books = app_->books;
    switch (id) {
      case XLID_BOOKS_COUNT: SetI4(r, long(books.size())); return true;
      case DISPID_VALUE:
      case XLID_BOOKS_ITEM: {
        if (!a.At(0)) Raise(L"An index is needed.", DISP_E_PARAMNOTOPTIONAL);
        // Text is looked up as a workbook's name without regard to case, numbers count from 1 in
        // the order of the list.
        if ((a.At(0)->vt & VT_TYPEMASK) == VT_BSTR) {
          std::wstring n = Args::Text(a.At(0));
          for (auto& b : books)
            if (CString(b->Name().c_str()).CompareNoCase(n.c_str()) == 0) {
              SetDisp(r, new BookObj(app_, b));
              return true;
            }
          Raise(L"Subscript out of range", DISP_E_BADINDEX);
        }
        long i = Args::Long(a.At(0));
        if (i < 1 || size_t(i) > books.size()) Raise(L"Subscript out of range", DISP_E_BADINDEX);
        SetDisp(r, new BookObj(app_, books[size_t(i - 1)]));
        return true;
      }
      case XLID_BOOKS_ADD: {
        // A text here would name a template file. Of the numbers, the two listed are accepted, and
        // both give the same plain new workbook.
        if (const VARIANT* t = a.At(0)) {
          if ((t->vt & VT_TYPEMASK) == VT_BSTR) Raise(L"Templates are not supported.");
          long kind = Args::Long(t);
          if (kind != 1 && kind != -4167) Raise(L"Unknown kind of workbook.");
        }
        auto b = std::make_shared<Book>();
        // Tries LibreOffice first when attached to it. If that fails, the code below makes the
        // workbook in the model alone, so Add still succeeds.
        if (app_->live && MirrorNew(*b, zklive::NewWorkbook(!ZkOnScreen()))) {
          b->untitled = L"Book" + std::to_wstring(app_->nextBook++);
          books.push_back(b);
          app_->Activate(b);
          SetDisp(r, new BookObj(app_, b));
          return true;
        }
        // A new workbook needs a sheet at once, because Active reads the sheet at activeTab
        // without a check.
        b->model.AddSheet();
        b->untitled = L"Book" + std::to_wstring(app_->nextBook++);
        books.push_back(b);
        app_->Activate(b);
        SetDisp(r, new BookObj(app_, b));
        return true;
      }
      case XLID_BOOKS_OPEN: {
        if (!a.At(0)) Raise(L"A file name is needed.", DISP_E_PARAMNOTOPTIONAL);
        std::wstring path = FullPath(Args::Text(a.At(0)));
        bool readOnly = a.BoolAt(2, false);
        auto b = std::make_shared<Book>();
        const std::wstring native = ZkFromUtf8(ZkNativePath(path));
        // Must be found out before the document is opened: afterwards it would be in the list in
        // either case. The result decides whether Close may close it.
        bool wasOpen = false;
        if (app_->live)
          for (const zklive::Doc& d : zklive::Documents()) wasOpen = wasOpen || d.Path() == native;
        // A read-only workbook is not opened in LibreOffice but loaded into the model, where the
        // readOnly flag guards its file.
        if (app_->live && !readOnly && MirrorNew(*b, zklive::Open(native, !ZkOnScreen()))) {
          b->liveOwned = !wasOpen;  // the user's own stays open when closed here
          b->fullName = path;
          books.push_back(b);
          app_->Activate(b);
          SetDisp(r, new BookObj(app_, b));
          return true;
        }
        try {
          // The book joins the list only after loading, so a failed Open leaves the list and the
          // active workbook as they were. The error is raised again with the file's name in front.
          b->model.Load(ZkNativePath(path));
        } catch (const XlError& e) {
          Raise(L"'" + path + L"' cannot be opened: " + ZkFromUtf8(e.what()));
        }
        b->fullName = path;
        b->readOnly = readOnly;
        books.push_back(b);
        app_->Activate(b);
        SetDisp(r, new BookObj(app_, b));
        return true;
      }
      // Takes the workbooks off the list from the last to the first. Unlike a workbook's own
      // Close, there is no choice to save here.
      case XLID_BOOKS_CLOSE:
        while (!books.empty()) app_->Remove(books.back());
        return true;
    }
    return false;
  }
  AppPtr app_;
};

// --- Application -----------------------------------------------------------------

class AppObj : public XlObject {
 public:
  AppObj() : app_(std::make_shared<AppState>()) {}
  AppPtr State() { return app_; }

 protected:
  ~AppObj() override {
    // Runs when the last reference goes. If the script left Excel visible and under the user's
    // control without quitting, the workbooks are passed to the user. This has to come before
    // Close, which empties the list.
    if (!app_->quit && app_->visible && app_->userControl) HandOver();
    Close();
  }
  void Close() {
    while (!app_->books.empty()) app_->Remove(app_->books.back());
    if (app_->wnd) {
      // The window itself is destroyed before its wrapper object is deleted, and the pointer is
      // reset so that Close can run again from the destructor after Quit.
      app_->wnd->DestroyWindow();
      delete app_->wnd;
      app_->wnd = nullptr;
    }
  }
  // The user gets each workbook through the shell's opener: an unsaved one
  // saved first under its name in the private temporary folder.
  void HandOver() {
    for (const auto& b : app_->books)
      if (b->live) {
        if (ZkOnScreen()) b->live.Show();  // the user has it open already
      } else {
        // The writer is passed as a function, so the workbook is turned into bytes only if
        // HandOverFile calls for them.
        HandOverFile(!b->dirty, b->fullName, b->Name(), L".xlsx", [&] { return b->model.SaveToBytes(); });
      }
  }
  bool Call(DISPID id, bool put, const Args& a, VARIANT* r) override {
    // After Quit the object may still be held by a script, but it answers nothing more.
    if (app_->quit) Raise(L"The application has quit.", RPC_E_DISCONNECTED);
    switch (id) {
      case XLID_APP_VISIBLE:
        if (put) app_->visible = Args::Bool(a.Put());
        else SetBool(r, app_->visible);
        // There is a window only if its handle was asked for earlier. One made later takes its
        // visibility from the flag set here.
        if (put && app_->wnd) app_->wnd->ShowWindow(app_->visible ? SW_SHOW : SW_HIDE);
        // LibreOffice's window comes forward (there is none to draw off screen)
        if (put && app_->visible && app_->active && app_->active->live && ZkOnScreen()) app_->active->live.Show();
        return true;
      case XLID_APP_USERCONTROL:
        if (put) app_->userControl = Args::Bool(a.Put());
        else SetBool(r, app_->userControl);
        return true;
      case XLID_APP_QUIT:
        // Empties the list and removes the window first, then marks the application as ended and
        // takes it out of the table of running objects, so that a new script does not pick it up.
        Close();
        app_->quit = true;
        ZkXlStopRunning(this);
        return true;
      case XLID_APP_HWND: {
        // Made on first demand and kept, so later calls give the same handle. On failure the
        // pointer goes back to null, and the next call tries again.
        if (!app_->wnd) {
          app_->wnd = new CWnd;
          if (!app_->wnd->CreateEx(0, nullptr, L"Microsoft Excel", WS_OVERLAPPEDWINDOW | (app_->visible ? WS_VISIBLE : 0),
                                   0, 0, 800, 600, nullptr, nullptr)) {
            delete app_->wnd;
            app_->wnd = nullptr;
            Raise(L"The application window cannot be made.");
          }
        }
        SetI4(r, long(reinterpret_cast<intptr_t>(app_->wnd->GetSafeHwnd())));
        return true;
      }
      case XLID_APP_WORKBOOKS: SetDisp(r, new BooksObj(app_)); return true;
      case XLID_APP_ACTIVEWORKBOOK:
        if (app_->active) {  // what the user sees now
          // Refreshing comes first, so the answer reflects the user's present sheet and selection.
          // CheckOpen then raises if the cells could never be read. Without an active workbook the
          // result is Nothing.
          RefreshLive(*app_->active);
          CheckOpen(app_->active);
        }
        SetDisp(r, app_->active ? new BookObj(app_, app_->active) : nullptr);
        return true;
      case XLID_APP_ACTIVESHEET:
        if (app_->active) {  // what the user sees now
          RefreshLive(*app_->active);
          CheckOpen(app_->active);
        }
        SetDisp(r, app_->active ? NewSheet(app_, app_->active, &app_->active->Active()) : nullptr);
        return true;
      case XLID_APP_ACTIVEWINDOW:
        if (app_->active) {  // what the user sees now
          RefreshLive(*app_->active);
          CheckOpen(app_->active);
        }
        SetDisp(r, app_->active ? new WindowObj(app_, app_->active) : nullptr);
        return true;
    }
    return false;
  }
  AppPtr app_;
  // These three functions need the protected state: to attach workbooks, and to keep the
  // registration handle.
  friend BOOL(::ZkXlMakeRunning)(IDispatch*);
  friend IDispatch*(::ZkXlAttachLive)();
  friend void ::ZkXlStopRunning(IDispatch*);
};

// Unset, empty and exactly 0 leave the layer on; any other value, even the word no, switches it
// off.
bool LayerOff() {
  const char* v = getenv("ZK_OFFICE_OFF");
  return v && *v && strcmp(v, "0") != 0;
}

HRESULT CreateApp(REFIID riid, void** ppv) { return CreateAutoApp<AppObj>(!LayerOff(), riid, ppv); }

// A static object, so the class is registered under its name and id when the program starts,
// without a call from elsewhere.
ZkClassRegistration g_excel(L"Excel.Application", CLSID_ZkExcelApplication, CreateApp);

}  // namespace

BOOL ZkXlAvailable() { return !LayerOff(); }

// Builds an application object over the workbooks open in LibreOffice. Null means that the layer
// is off, that LibreOffice cannot be attached to, or that no workbook is open there. The caller
// has to release the result.
IDispatch* ZkXlAttachLive() {
  if (LayerOff() || !zklive::Attach(false)) return nullptr;
  const zklive::Doc current = zklive::Current();
  auto* app = new AppObj;
  app->app_->live = true;
  for (const zklive::Doc& d : zklive::Documents()) {
    // Text documents and the like are open in the same program and are passed over.
    if (!d.IsWorkbook()) continue;
    auto b = std::make_shared<Book>();
    b->live = d;
    b->fullName = d.Path();
    b->pending = true;  // a reader that only looks for its name pays nothing
    app->app_->books.push_back(b);
    // the user's current workbook is the active one, else the last opened
    if (!app->app_->active || d == current) app->app_->Activate(b);
  }
  if (app->app_->books.empty()) {
    // The destructor is protected, so the object goes away by giving up its reference. It has no
    // workbooks, so there is nothing to hand over.
    app->Release();
    return nullptr;
  }
  return app;
}

BOOL ZkXlMakeRunning(IDispatch* app) {
  auto* a = dynamic_cast<AppObj*>(app);
  // An object of another class, or a null pointer, fails the cast and gives FALSE. The handle is
  // kept in the application's state, where ZkXlStopRunning finds it.
  return a ? RegisterRunning(app, CLSID_ZkExcelApplication, &a->app_->rot) : FALSE;
}

void ZkXlStopRunning(IDispatch* app) {
  if (auto* a = dynamic_cast<AppObj*>(app)) RevokeRunning(&a->app_->rot);
}

UINT ZkXlClipboardFormat() { return ClipFormat(); }

void ZkXlFailCalls(DISPID id, int skip, int count) {
  // Replaces any earlier plan. Negative numbers count as 0, and a count of 0 ends the failures.
  g_failPlan.id = id;
  g_failPlan.skip = skip < 0 ? 0 : skip;
  g_failPlan.count = count < 0 ? 0 : count;
}

// --- direct access ----------------------------------------------------------------

XlSheet* ZkXlSheetOf(IDispatch* sheet, XlWorkbook** book, bool forWriting) {
  // The sheet returned still belongs to its workbook: the caller must not delete it or keep it
  // beyond the workbook's life. Errors end here as null, so callers need not handle exceptions.
  auto* obj = dynamic_cast<SheetObj*>(sheet);
  if (!obj) return nullptr;
  try {
    return obj->Model(book, forWriting);
  } catch (...) {
    return nullptr;  // a closed workbook or a deleted sheet
  }
}

// Does for C++ callers what PutValue and ShowLines do for a script's text. It works on the model
// alone: marking the workbook as changed is up to the caller, for instance through ZkXlSheetOf
// with forWriting.
void ZkXlPutText(XlWorkbook& book, XlSheet& sheet, int row, int col, const std::wstring& text) {
  XlCell& c = sheet.At(row, col);
  const int style = c.style;
  c = XlCell();
  c.style = style;
  TypedText(c, text);
  ShowLines(book, sheet, row, col);
}

std::wstring ZkXlShownText(const XlWorkbook& book, const XlCell* cell) { return CellText(book, cell); }

// The answer Looks would give for one character, without building the whole list. The outputs are
// left untouched when the index lies beyond the text.
bool ZkXlLookAt(const XlWorkbook& book, const XlCell& cell, size_t index, double* size, bool* superscript) {
  if (index >= cell.text.size()) return false;
  const XlStyle& st = book.styles[size_t(cell.style)];
  *size = st.fontSize;
  *superscript = st.superscript;
  size_t at = 0;
  for (const auto& r : cell.runs) {
    // at is the number of characters in the runs before this one. For H2O with runs of one
    // character each, index 1 fails 1 < 1 in the first run and passes 1 < 2 in the second. Past
    // the last run the cell's own look, set above, stands.
    if (index < at + r.text.size()) {
      *size = r.fontSize > 0 ? r.fontSize : st.fontSize;
      *superscript = r.superscript;
      return true;
    }
    at += r.text.size();
  }
  return true;
}
