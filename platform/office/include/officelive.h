#pragma once
// The LibreOffice the user runs, as the live Excel and Word of the suite.
//
// The layer talks to LibreOffice through UNO over a pipe private to the user
// (never a TCP port). The pipe's name is a random one only the user can
// read: the one the set-up wrote into the user's LibreOffice profile (every
// LibreOffice the user starts then listens there), else one kept in the
// runtime folder. LibreOffice puts a pipe's socket in the shared temporary
// folder: the layer connects only to a socket of the user's own (another
// user's is refused, and said), and every connection and answer has a
// deadline. It attaches to an office already listening there; it starts one
// only when asked to show something, and only when LibreOffice is installed
// and a display is there (no ZK_HEADLESS). Otherwise the file-based layer
// works as before, and the reason is said once on standard error.
//
// UNO itself lives in a module the library loads on its first attach:
// without LibreOffice's libraries the library loads and uses the files.
//
// Rows and columns are numbered from 1 and sheets from 1, as Excel does.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "office_export.h"

namespace zklive {

// One cell of a block: a number, a text, or empty (no number, no text).
struct Cell {
  bool isNumber = false;
  double number = 0;
  std::wstring text;
};

struct Block {
  long rows = 0, cols = 0;
  std::vector<Cell> cells;  // row by row
  Cell& At(long r, long c) { return cells[size_t(r * cols + c)]; }
  const Cell& At(long r, long c) const { return cells[size_t(r * cols + c)]; }
  void Resize(long r, long c) {
    rows = r;
    cols = c;
    cells.assign(size_t(r * c), Cell());
  }
};

struct Area {
  long firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
  long Rows() const { return lastRow - firstRow + 1; }
  long Cols() const { return lastCol - firstCol + 1; }
};

// A document open in the live LibreOffice (a workbook or a text document).
// Every call fails cleanly (false or empty) when the document or the
// connection is gone.
class OFFICE_API Doc {
 public:
  struct Impl;
  Doc() {}
  explicit Doc(std::shared_ptr<Impl> p) : p_(std::move(p)) {}
  explicit operator bool() const { return p_ != nullptr; }
  // The same document (two handles of one).
  bool operator==(const Doc& o) const;
  bool IsWorkbook() const;
  bool IsText() const;
  // The file's full path; empty for a document never saved.
  std::wstring Path() const;
  // Brings the document's window forward (a no-op without a window).
  bool Show() const;
  bool Close() const;
  // Saves into path (the kind by its extension: .xlsx, .ods, .docx, .odt,
  // .pdf) or, with an empty path, into the document's own file.
  bool Store(const std::wstring& path) const;

  // Workbooks.
  long SheetCount() const;
  long ActiveSheet() const;  // 0 without a view
  bool ActivateSheet(long sheet) const;
  std::wstring SheetName(long sheet) const;
  // The user's selection on the active sheet (its enclosing range when it is
  // several); false without a view or a cell selection.
  bool Selection(long* sheet, Area* area) const;
  bool Select(long sheet, const Area& area) const;
  // The used area of a sheet; false for an empty sheet.
  bool UsedArea(long sheet, Area* area) const;
  // Reads a range in one block: values, or formulas (a constant gives its
  // text as typed). Formulas read and written are in Excel's form: English
  // names, arguments apart by ",".
  bool Read(long sheet, const Area& area, Block* out, bool formulas = false) const;
  // Writes a block at (row, col): numbers as numbers, a text starting with
  // '=' as a formula, other texts as text.
  bool Write(long sheet, long row, long col, const Block& in) const;
  // The text a cell shows (formatted as on screen).
  std::wstring ShownText(long sheet, long row, long col) const;
  // The defined name whose range is exactly that cell; empty when none.
  std::wstring NameOf(long sheet, long row, long col) const;

  // Text documents.
  std::wstring Text() const;
  bool AppendText(const std::wstring& text) const;

 private:
  std::shared_ptr<Impl> p_;
};

// The pipe of this user (from the user's LibreOffice profile, else the
// runtime folder) and LibreOffice's accept string for it.
OFFICE_API std::string PipeName();
OFFICE_API std::string AcceptString();
// Where LibreOffice puts the socket of the pipe of that name.
OFFICE_API std::string PipeSocket(const std::string& name);
// The user's LibreOffice profile setting (registrymodifications.xcu under
// the user's configuration folder) that makes each LibreOffice the user
// starts listen on a pipe of the user's own, for the set-up: Connect writes
// it (a random name; one the suite wrote before is kept), Disconnect takes
// the suite's out again. A connection setting of the user's own is left
// alone (a pipe of the user's is used as it is). false: the layer cannot
// reach the user's LibreOffice (a TCP setting, a file that is no profile),
// why says why.
OFFICE_API std::string ProfileRegistry();
OFFICE_API bool ConnectUsersOffice(std::wstring* why);
OFFICE_API bool DisconnectUsersOffice(std::wstring* why);
// Milliseconds allowed for connecting (greeting included) and for each
// answer; past them the connection is ended and the layer detaches.
OFFICE_API void SetDeadlines(int connectMs, int answerMs);
// The soffice program found on PATH; empty when LibreOffice is not there.
OFFICE_API std::string Program();
// Attaches to the LibreOffice listening on the pipe; with start, starts one
// when none listens and it may (installed, a display, not headless). false:
// the file-based layer is used (said once).
OFFICE_API bool Attach(bool start);
OFFICE_API bool Attached();
OFFICE_API void Detach();
// The reason the live layer is not used, as said once; empty while attached.
OFFICE_API std::wstring WhyNot();

// The document that has the focus (the last active one); empty when none.
OFFICE_API Doc Current();
OFFICE_API std::vector<Doc> Documents();
// The open document of that path (case ignored), else opens it; hidden
// documents get no window.
OFFICE_API Doc Open(const std::wstring& path, bool hidden = false);
// Shows a workbook or document file to the user in LibreOffice: attaches
// (starting one when onScreen), opens it or finds it open, brings it
// forward. Off screen it is opened hidden: there is nothing to draw on, and
// the live documents still hold it. false: the caller shows it another way.
OFFICE_API bool Present(const std::wstring& path, bool onScreen);
// Shows the file's content on screen as a new, unsaved document of the
// user's LibreOffice (attaching, or starting one): the file is not the
// document's, so it may go at once. The document counts as changed: the
// office asks before it is closed unsaved. false: no LibreOffice can show it.
OFFICE_API bool PresentCopy(const std::wstring& path);
// Present (on screen) or PresentCopy, on a thread of its own: starting an
// office takes seconds, and meanwhile the office may wait for the caller's
// windows (their clipboard, a grab let go), so the caller's thread goes on
// with its messages. done gets the result on that thread once it is known.
OFFICE_API void PresentLater(const std::wstring& path, bool copy, std::function<void(bool shown)> done);
// A new empty workbook or text document.
OFFICE_API Doc NewWorkbook(bool hidden = false);
OFFICE_API Doc NewText(bool hidden = false);

}  // namespace zklive
