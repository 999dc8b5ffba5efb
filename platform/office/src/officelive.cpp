// The live office layer over UNO: the only file of the suite that includes
// LibreOffice's headers (generated into the build folder).
#include "officelive.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cwctype>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/document/XActionLockable.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangeReferrer.hpp>
#include <com/sun/star/sheet/XNamedRanges.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ustrbuf.hxx>
#include <rtl/ustring.hxx>

using namespace com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OString;
using rtl::OUString;
using rtl::OUStringBuffer;

namespace zklive {

// --- text between UTF-16 and the suite's wide strings ---------------------------------

namespace {

OUString U(const std::wstring& s) {
  OUStringBuffer b(sal_Int32(s.size()));
  for (wchar_t ch : s) {
    uint32_t c = uint32_t(ch);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      b.append(sal_Unicode(0xD800 + (c >> 10)));
      b.append(sal_Unicode(0xDC00 + (c & 0x3FF)));
    } else {
      b.append(sal_Unicode(c > 0x10FFFF ? 0xFFFD : c));
    }
  }
  return b.makeStringAndClear();
}

OUString U(const char* s) { return OUString::createFromAscii(s); }

std::wstring W(const OUString& s) {
  std::wstring out;
  out.reserve(size_t(s.getLength()));
  const sal_Int32 n = s.getLength();
  for (sal_Int32 i = 0; i < n; i++) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(s[i + 1]) - 0xDC00);
      i++;
    }
    out.push_back(wchar_t(c));
  }
  return out;
}

std::string Narrow(const std::wstring& w) {
  OString o = OUStringToOString(U(w), RTL_TEXTENCODING_UTF8);
  return std::string(o.getStr(), size_t(o.getLength()));
}

bool SameNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// --- the connection -------------------------------------------------------------------

struct State {
  std::mutex lock;
  Reference<uno::XComponentContext> local;
  Reference<frame::XDesktop2> desktop;
  std::wstring why;
  std::set<std::wstring> said;
};

State& S() {
  static State* s = new State;  // outlives static destructors that may still call in
  return *s;
}

// Each reason is said once per process (the callers try again often).
void SayOnce(const std::wstring& why) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  s.why = why;
  if (!s.said.insert(why).second) return;
  fprintf(stderr, "office: %s\n", Narrow(why).c_str());
}

bool IsExecutable(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

std::string RuntimeDir() {
  const char* d = getenv("XDG_RUNTIME_DIR");
  if (d && *d) return d;
  return "/tmp/zk-" + std::to_string(getuid());
}

// The program folder of the LibreOffice that soffice belongs to.
std::string ProgramDir(const std::string& soffice) {
  char real[PATH_MAX];
  if (!realpath(soffice.c_str(), real)) return std::string();
  std::string p(real);
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

bool Headless() {
  const char* h = getenv("ZK_HEADLESS");
  if (h && *h && strcmp(h, "0") != 0) return true;
  const char* d = getenv("DISPLAY");
  const char* w = getenv("WAYLAND_DISPLAY");
  return !(d && *d) && !(w && *w);
}

Reference<uno::XComponentContext> LocalContext(const std::string& programDir) {
  // Our own process has no LibreOffice installation beside it: the type
  // and service registries come from the one we talk to.
  const std::string dirUrl = "file://" + programDir;
  rtl::Bootstrap::set(U("URE_MORE_TYPES"), U(("<" + dirUrl + "/types>*").c_str()));
  rtl::Bootstrap::set(U("URE_MORE_SERVICES"), U(("<" + dirUrl + "/services>*").c_str()));
  return cppu::defaultBootstrap_InitialComponentContext(U((dirUrl + "/unorc").c_str()));
}

Reference<frame::XDesktop2> Resolve(const Reference<uno::XComponentContext>& local) {
  Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(local);
  const std::string url = "uno:" + AcceptString() + "StarOffice.ComponentContext";
  Reference<uno::XComponentContext> remote(resolver->resolve(U(url.c_str())), UNO_QUERY_THROW);
  return frame::Desktop::create(remote);
}

// Starts soffice detached from us (it outlives the suite, as a program the
// user started would); the grandchild is reaped by init.
bool Spawn(const std::string& soffice) {
  const std::string accept = "--accept=" + AcceptString();
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    setsid();
    if (fork() != 0) _exit(0);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    execl(soffice.c_str(), soffice.c_str(), "--norestore", "--nologo", "--nodefault", accept.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return true;
}

Reference<frame::XDesktop2> Desk() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().desktop;
}

void Lost() {
  std::lock_guard<std::mutex> g(S().lock);
  S().desktop.clear();
}

// Runs a UNO call; any failure gives fallback, a lost connection detaches.
template <class T, class F>
T Guard(T fallback, F f) {
  try {
    return f();
  } catch (const lang::DisposedException&) {
    Lost();
  } catch (const uno::Exception&) {
  } catch (const std::exception&) {
  }
  return fallback;
}

beans::PropertyValue Prop(const char* name, const Any& value) {
  beans::PropertyValue p;
  p.Name = U(name);
  p.Value = value;
  return p;
}

// Formulas travel in Excel's form (arguments apart by ","); UNO's own form
// parts them by ";". Texts in quotes keep theirs.
std::wstring Separators(const std::wstring& f, wchar_t from, wchar_t to) {
  std::wstring out = f;
  bool quoted = false;
  for (wchar_t& c : out) {
    if (c == L'"') quoted = !quoted;
    else if (!quoted && c == from) c = to;
  }
  return out;
}

OUString UrlOf(const std::wstring& path) {
  OUString url;
  osl::FileBase::getFileURLFromSystemPath(U(path), url);
  return url;
}

}  // namespace

std::string PipeName() {
  // A short stable name for the folder (pipe names end up in a socket path).
  const std::string dir = RuntimeDir();
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : dir) h = (h ^ c) * 1099511628211ull;
  char buf[40];
  snprintf(buf, sizeof buf, "zk-office-%u-%016llx", unsigned(getuid()), static_cast<unsigned long long>(h));
  return buf;
}

std::string AcceptString() { return "pipe,name=" + PipeName() + ";urp;"; }

std::string Program() {
  const char* path = getenv("PATH");
  if (!path) return std::string();
  std::string p(path);
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string dir = p.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/soffice";
      if (IsExecutable(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::string();
}

bool Attached() {
  Reference<frame::XDesktop2> d = Desk();
  if (!d.is()) return false;
  return Guard(false, [&] {
    d->getCurrentFrame();  // a round trip: the bridge is alive
    return true;
  });
}

bool Attach(bool start) {
  if (Attached()) return true;
  const std::string soffice = Program();
  if (soffice.empty()) {
    SayOnce(L"LibreOffice 未安装，Excel 与 Word 使用文件");
    return false;
  }
  const std::string programDir = ProgramDir(soffice);
  Reference<uno::XComponentContext> local;
  {
    std::lock_guard<std::mutex> g(S().lock);
    if (!S().local.is()) {
      try {
        S().local = LocalContext(programDir);
      } catch (const uno::Exception&) {
        S().local.clear();
      }
    }
    local = S().local;
  }
  if (!local.is()) {
    SayOnce(L"LibreOffice 的 UNO 无法初始化，Excel 与 Word 使用文件");
    return false;
  }
  auto tryResolve = [&]() -> bool {
    try {
      Reference<frame::XDesktop2> d = Resolve(local);
      std::lock_guard<std::mutex> g(S().lock);
      S().desktop = d;
      S().why.clear();
      return d.is();
    } catch (const uno::Exception&) {
      return false;
    }
  };
  if (tryResolve()) return true;
  if (!start) {
    SayOnce(L"没有运行中的 LibreOffice，Excel 与 Word 使用文件");
    return false;
  }
  if (Headless()) {
    SayOnce(L"无显示 (headless)，Excel 与 Word 使用文件");
    return false;
  }
  if (!Spawn(soffice)) {
    SayOnce(L"LibreOffice 无法启动，Excel 与 Word 使用文件");
    return false;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    if (tryResolve()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  SayOnce(L"LibreOffice 启动超时，Excel 与 Word 使用文件");
  return false;
}

void Detach() { Lost(); }

std::wstring WhyNot() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().desktop.is() ? std::wstring() : S().why;
}

// --- documents ------------------------------------------------------------------------

struct Doc::Impl {
  Reference<lang::XComponent> comp;
  Reference<frame::XModel> Model() const { return Reference<frame::XModel>(comp, UNO_QUERY); }
  Reference<frame::XController> Controller() const {
    Reference<frame::XModel> m = Model();
    return m.is() ? m->getCurrentController() : Reference<frame::XController>();
  }
  Reference<sheet::XSpreadsheet> Sheet(long n) const {
    Reference<sheet::XSpreadsheetDocument> d(comp, UNO_QUERY_THROW);
    Reference<container::XIndexAccess> sheets(d->getSheets(), UNO_QUERY_THROW);
    if (n < 1 || n > sheets->getCount()) throw uno::RuntimeException(U("no such sheet"));
    return Reference<sheet::XSpreadsheet>(sheets->getByIndex(sal_Int32(n - 1)), UNO_QUERY_THROW);
  }
  Reference<table::XCellRange> RangeOf(long sheet, const Area& a) const {
    if (a.firstRow < 1 || a.firstCol < 1 || a.lastRow < a.firstRow || a.lastCol < a.firstCol)
      throw uno::RuntimeException(U("bad range"));
    return Sheet(sheet)->getCellRangeByPosition(sal_Int32(a.firstCol - 1), sal_Int32(a.firstRow - 1),
                                                sal_Int32(a.lastCol - 1), sal_Int32(a.lastRow - 1));
  }
};

namespace {

Doc Wrap(const Reference<lang::XComponent>& c) {
  if (!c.is()) return Doc();
  auto p = std::make_shared<Doc::Impl>();
  p->comp = c;
  return Doc(p);
}

Area AreaOf(const table::CellRangeAddress& a) {
  Area r;
  r.firstRow = a.StartRow + 1;
  r.firstCol = a.StartColumn + 1;
  r.lastRow = a.EndRow + 1;
  r.lastCol = a.EndColumn + 1;
  return r;
}

}  // namespace

bool Doc::operator==(const Doc& o) const {
  if (!p_ || !o.p_) return p_ == o.p_;
  return Guard(false, [&] { return p_->comp == o.p_->comp; });
}

bool Doc::IsWorkbook() const {
  return p_ && Guard(false, [&] { return Reference<sheet::XSpreadsheetDocument>(p_->comp, UNO_QUERY).is(); });
}

bool Doc::IsText() const {
  return p_ && Guard(false, [&] { return Reference<text::XTextDocument>(p_->comp, UNO_QUERY).is(); });
}

std::wstring Doc::Path() const {
  if (!p_) return std::wstring();
  return Guard(std::wstring(), [&] {
    Reference<frame::XModel> m = p_->Model();
    OUString url = m.is() ? m->getURL() : OUString(), path;
    if (url.isEmpty() || osl::FileBase::getSystemPathFromFileURL(url, path) != osl::FileBase::E_None)
      return std::wstring();
    return W(path);
  });
}

bool Doc::Show() const {
  if (!p_) return false;
  return Guard(false, [&] {
    Reference<frame::XController> c = p_->Controller();
    if (!c.is()) return false;
    Reference<awt::XWindow> w = c->getFrame()->getContainerWindow();
    if (!w.is()) return false;
    w->setVisible(true);
    Reference<awt::XTopWindow> top(w, UNO_QUERY);
    if (top.is()) top->toFront();
    c->getFrame()->activate();
    return true;
  });
}

bool Doc::Close() const {
  if (!p_) return false;
  return Guard(false, [&] {
    Reference<util::XCloseable> c(p_->comp, UNO_QUERY);
    if (c.is())
      c->close(true);
    else
      p_->comp->dispose();
    return true;
  });
}

bool Doc::Store(const std::wstring& path) const {
  if (!p_) return false;
  return Guard(false, [&] {
    Reference<frame::XStorable> st(p_->comp, UNO_QUERY_THROW);
    if (path.empty()) {
      st->store();
      return true;
    }
    std::wstring ext;
    size_t dot = path.rfind(L'.');
    if (dot != std::wstring::npos)
      for (wchar_t c : path.substr(dot + 1)) ext.push_back(wchar_t(std::towlower(c)));
    const bool sheet = IsWorkbook();
    const char* filter = nullptr;
    if (ext == L"xlsx") filter = "Calc MS Excel 2007 XML";
    else if (ext == L"xls") filter = "MS Excel 97";
    else if (ext == L"ods") filter = "calc8";
    else if (ext == L"docx") filter = "MS Word 2007 XML";
    else if (ext == L"doc") filter = "MS Word 97";
    else if (ext == L"odt") filter = "writer8";
    else if (ext == L"pdf") filter = sheet ? "calc_pdf_Export" : "writer_pdf_Export";
    if (!filter) return false;
    const beans::PropertyValue list[] = {Prop("FilterName", Any(U(filter))), Prop("Overwrite", Any(true))};
    Sequence<beans::PropertyValue> props(list, 2);
    st->storeToURL(UrlOf(path), props);
    return true;
  });
}

long Doc::SheetCount() const {
  if (!p_) return 0;
  return Guard(0L, [&] {
    Reference<sheet::XSpreadsheetDocument> d(p_->comp, UNO_QUERY);
    if (!d.is()) return 0L;
    Reference<container::XIndexAccess> sheets(d->getSheets(), UNO_QUERY_THROW);
    return long(sheets->getCount());
  });
}

long Doc::ActiveSheet() const {
  if (!p_) return 0;
  return Guard(0L, [&] {
    Reference<sheet::XSpreadsheetView> view(p_->Controller(), UNO_QUERY);
    if (!view.is()) return 0L;
    Reference<sheet::XCellRangeAddressable> a(view->getActiveSheet(), UNO_QUERY_THROW);
    return long(a->getRangeAddress().Sheet) + 1;
  });
}

bool Doc::ActivateSheet(long sheet) const {
  if (!p_) return false;
  return Guard(false, [&] {
    Reference<sheet::XSpreadsheetView> view(p_->Controller(), UNO_QUERY);
    if (!view.is()) return false;
    view->setActiveSheet(p_->Sheet(sheet));
    return true;
  });
}

std::wstring Doc::SheetName(long sheet) const {
  if (!p_) return std::wstring();
  return Guard(std::wstring(), [&] {
    Reference<container::XNamed> n(p_->Sheet(sheet), UNO_QUERY_THROW);
    return W(n->getName());
  });
}

bool Doc::Selection(long* sheet, Area* area) const {
  if (!p_) return false;
  return Guard(false, [&] {
    Reference<frame::XModel> m = p_->Model();
    if (!m.is() || !m->getCurrentController().is()) return false;
    Reference<uno::XInterface> sel = m->getCurrentSelection();
    Reference<sheet::XCellRangeAddressable> one(sel, UNO_QUERY);
    table::CellRangeAddress a;
    if (one.is()) {
      a = one->getRangeAddress();
    } else {
      Reference<sheet::XSheetCellRanges> many(sel, UNO_QUERY);
      if (!many.is()) return false;
      Sequence<table::CellRangeAddress> all = many->getRangeAddresses();
      if (all.getLength() == 0) return false;
      a = all[0];
      for (const table::CellRangeAddress& b : all) {
        a.StartRow = std::min(a.StartRow, b.StartRow);
        a.StartColumn = std::min(a.StartColumn, b.StartColumn);
        a.EndRow = std::max(a.EndRow, b.EndRow);
        a.EndColumn = std::max(a.EndColumn, b.EndColumn);
      }
    }
    if (sheet) *sheet = long(a.Sheet) + 1;
    if (area) *area = AreaOf(a);
    return true;
  });
}

bool Doc::Select(long sheet, const Area& area) const {
  if (!p_) return false;
  return Guard(false, [&] {
    Reference<frame::XController> c = p_->Controller();
    Reference<view::XSelectionSupplier> sel(c, UNO_QUERY);
    if (!sel.is()) return false;
    Reference<sheet::XSpreadsheetView> view(c, UNO_QUERY);
    if (view.is()) view->setActiveSheet(p_->Sheet(sheet));
    return bool(sel->select(Any(p_->RangeOf(sheet, area))));
  });
}

bool Doc::UsedArea(long sheet, Area* area) const {
  if (!p_) return false;
  return Guard(false, [&] {
    Reference<sheet::XSpreadsheet> s = p_->Sheet(sheet);
    Reference<sheet::XSheetCellCursor> cur = s->createCursor();
    Reference<sheet::XUsedAreaCursor> used(cur, UNO_QUERY_THROW);
    used->gotoStartOfUsedArea(false);
    used->gotoEndOfUsedArea(true);
    Reference<sheet::XCellRangeAddressable> a(cur, UNO_QUERY_THROW);
    table::CellRangeAddress r = a->getRangeAddress();
    if (r.StartRow == r.EndRow && r.StartColumn == r.EndColumn &&
        s->getCellByPosition(r.StartColumn, r.StartRow)->getType() == table::CellContentType_EMPTY)
      return false;
    if (area) *area = AreaOf(r);
    return true;
  });
}

bool Doc::Read(long sheet, const Area& area, Block* out, bool formulas) const {
  if (!p_ || !out) return false;
  return Guard(false, [&] {
    Reference<table::XCellRange> range = p_->RangeOf(sheet, area);
    out->Resize(area.Rows(), area.Cols());
    if (formulas) {
      Reference<sheet::XCellRangeFormula> f(range, UNO_QUERY_THROW);
      const Sequence<Sequence<OUString>> rows = f->getFormulaArray();
      for (sal_Int32 r = 0; r < rows.getLength() && r < out->rows; r++)
        for (sal_Int32 c = 0; c < rows[r].getLength() && c < out->cols; c++) {
          std::wstring t = W(rows[r][c]);
          out->At(r, c).text = !t.empty() && t[0] == L'=' ? Separators(t, L';', L',') : t;
        }
      return true;
    }
    Reference<sheet::XCellRangeData> d(range, UNO_QUERY_THROW);
    const Sequence<Sequence<Any>> rows = d->getDataArray();
    for (sal_Int32 r = 0; r < rows.getLength() && r < out->rows; r++) {
      const Sequence<Any>& row = rows[r];
      for (sal_Int32 c = 0; c < row.getLength() && c < out->cols; c++) {
        Cell& cell = out->At(r, c);
        double v;
        OUString s;
        if (row[c] >>= v) {
          cell.isNumber = true;
          cell.number = v;
        } else if (row[c] >>= s) {
          cell.text = W(s);
        }
      }
    }
    return true;
  });
}

bool Doc::Write(long sheet, long row, long col, const Block& in) const {
  if (!p_ || in.rows < 1 || in.cols < 1) return false;
  return Guard(false, [&] {
    Area a;
    a.firstRow = row;
    a.firstCol = col;
    a.lastRow = row + in.rows - 1;
    a.lastCol = col + in.cols - 1;
    Reference<table::XCellRange> range = p_->RangeOf(sheet, a);
    Sequence<Sequence<Any>> rows(sal_Int32(in.rows));
    auto* rp = rows.getArray();
    std::vector<std::pair<long, long>> formulas;
    for (long r = 0; r < in.rows; r++) {
      rp[r].realloc(sal_Int32(in.cols));
      Any* cp = rp[r].getArray();
      for (long c = 0; c < in.cols; c++) {
        const Cell& cell = in.At(r, c);
        if (cell.isNumber) {
          cp[c] <<= cell.number;
        } else {
          if (!cell.text.empty() && cell.text[0] == L'=') formulas.emplace_back(r, c);
          cp[c] <<= U(cell.text);
        }
      }
    }
    // Row heights are fitted once at the end, not after every cell.
    Reference<frame::XModel> model = p_->Model();
    Reference<document::XActionLockable> lock(p_->comp, UNO_QUERY);
    if (model.is()) model->lockControllers();
    if (lock.is()) lock->addActionLock();
    Reference<document::XUndoManagerSupplier> undoSupplier(p_->comp, UNO_QUERY);
    Reference<document::XUndoManager> undo = undoSupplier.is() ? undoSupplier->getUndoManager() : nullptr;
    if (undo.is()) undo->lock();
    Reference<beans::XPropertySet> docProps(p_->comp, UNO_QUERY);
    bool fitted = false;
    if (docProps.is()) {
      docProps->getPropertyValue(U("IsAdjustHeightEnabled")) >>= fitted;
      if (fitted) docProps->setPropertyValue(U("IsAdjustHeightEnabled"), Any(false));
    }
    struct Unlock {
      std::function<void()> f;
      ~Unlock() {
        try {
          f();
        } catch (const uno::Exception&) {
        }
      }
    } unlock{[&] {
      if (fitted) docProps->setPropertyValue(U("IsAdjustHeightEnabled"), Any(true));
      if (undo.is()) undo->unlock();
      if (lock.is()) lock->removeActionLock();
      if (model.is()) model->unlockControllers();
    }};
    Reference<sheet::XCellRangeData> d(range, UNO_QUERY_THROW);
    d->setDataArray(rows);
    // Formulas are few; each becomes a formula as typing it would make it.
    for (const auto& f : formulas)
      range->getCellByPosition(sal_Int32(f.second), sal_Int32(f.first))
          ->setFormula(U(Separators(in.At(f.first, f.second).text, L',', L';')));
    return true;
  });
}

std::wstring Doc::ShownText(long sheet, long row, long col) const {
  if (!p_ || row < 1 || col < 1) return std::wstring();
  return Guard(std::wstring(), [&] {
    Reference<text::XTextRange> t(p_->Sheet(sheet)->getCellByPosition(sal_Int32(col - 1), sal_Int32(row - 1)),
                                  UNO_QUERY_THROW);
    return W(t->getString());
  });
}

std::wstring Doc::NameOf(long sheet, long row, long col) const {
  if (!p_) return std::wstring();
  return Guard(std::wstring(), [&] {
    Reference<beans::XPropertySet> props(p_->comp, UNO_QUERY_THROW);
    Reference<container::XIndexAccess> names(props->getPropertyValue(U("NamedRanges")), UNO_QUERY_THROW);
    const sal_Int32 n = names->getCount();
    for (sal_Int32 i = 0; i < n; i++) {
      Reference<sheet::XCellRangeReferrer> ref(names->getByIndex(i), UNO_QUERY);
      if (!ref.is()) continue;
      Reference<sheet::XCellRangeAddressable> cells;
      try {
        cells.set(ref->getReferredCells(), UNO_QUERY);
      } catch (const uno::RuntimeException&) {
        continue;  // a name that is no range (a formula)
      }
      if (!cells.is()) continue;
      table::CellRangeAddress a = cells->getRangeAddress();
      if (a.Sheet + 1 == sheet && a.StartRow + 1 == row && a.EndRow + 1 == row && a.StartColumn + 1 == col &&
          a.EndColumn + 1 == col) {
        Reference<container::XNamed> named(ref, UNO_QUERY);
        if (named.is()) return W(named->getName());
      }
    }
    return std::wstring();
  });
}

std::wstring Doc::Text() const {
  if (!p_) return std::wstring();
  return Guard(std::wstring(), [&] {
    Reference<text::XTextDocument> d(p_->comp, UNO_QUERY);
    return d.is() ? W(d->getText()->getString()) : std::wstring();
  });
}

bool Doc::AppendText(const std::wstring& s) const {
  if (!p_) return false;
  return Guard(false, [&] {
    Reference<text::XTextDocument> d(p_->comp, UNO_QUERY);
    if (!d.is()) return false;
    Reference<text::XText> t = d->getText();
    t->insertString(t->getEnd(), U(s), false);
    return true;
  });
}

// --- the desktop ----------------------------------------------------------------------

std::vector<Doc> Documents() {
  std::vector<Doc> out;
  Reference<frame::XDesktop2> d = Desk();
  if (!d.is()) return out;
  Guard(0, [&] {
    Reference<container::XEnumeration> e = d->getComponents()->createEnumeration();
    while (e->hasMoreElements()) {
      Reference<lang::XComponent> c(e->nextElement(), UNO_QUERY);
      if (Reference<frame::XModel>(c, UNO_QUERY).is()) out.push_back(Wrap(c));
    }
    return 0;
  });
  return out;
}

Doc Current() {
  Reference<frame::XDesktop2> d = Desk();
  if (!d.is()) return Doc();
  Doc doc = Guard(Doc(), [&] { return Wrap(d->getCurrentComponent()); });
  if (doc) return doc;
  std::vector<Doc> all = Documents();
  return all.empty() ? Doc() : all.back();
}

namespace {

Doc Load(const OUString& url, bool hidden) {
  Reference<frame::XDesktop2> d = Desk();
  if (!d.is()) return Doc();
  return Guard(Doc(), [&] {
    const beans::PropertyValue list[] = {Prop("Hidden", Any(hidden))};
    Sequence<beans::PropertyValue> props(list, 1);
    return Wrap(d->loadComponentFromURL(url, U("_blank"), 0, props));
  });
}

}  // namespace

Doc Open(const std::wstring& path, bool hidden) {
  for (const Doc& doc : Documents())
    if (SameNoCase(doc.Path(), path)) return doc;
  return Load(UrlOf(path), hidden);
}

bool Present(const std::wstring& path, bool onScreen) {
  if (!Attach(onScreen)) return false;
  Doc doc = Open(path, !onScreen);
  if (!doc) return false;
  if (onScreen) doc.Show();
  return true;
}

Doc NewWorkbook(bool hidden) { return Load(U("private:factory/scalc"), hidden); }
Doc NewText(bool hidden) { return Load(U("private:factory/swriter"), hidden); }

}  // namespace zklive
