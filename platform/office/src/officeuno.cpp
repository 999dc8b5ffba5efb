// The live office layer's UNO module (liboffice_uno.so): the only code of the
// suite that includes LibreOffice's headers (generated into the build
// folder) or needs its libraries. The office library loads it on its first
// attach (officeuno.h).
#include "officeuno.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cwctype>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/bridge/XBridgeFactory2.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/io/IOException.hpp>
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
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ref.hxx>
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
namespace {

// --- text between UTF-16 and the suite's wide strings ---------------------------------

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

// --- the connection -------------------------------------------------------------------

// UNO's connection over the socket the layer connected and checked: the
// module never opens a pipe by name itself. Closing it (from any thread)
// ends the bridge; calls waiting on an answer then fail.
class SocketConnection : public cppu::WeakImplHelper1<connection::XConnection> {
 public:
  SocketConnection(int fd, const OUString& description) : fd_(fd), description_(description) {}
  ~SocketConnection() override { ::close(fd_); }
  sal_Int32 SAL_CALL read(Sequence<sal_Int8>& data, sal_Int32 count) override {
    if (count < 0) throw io::IOException(U("negative read"));
    data.realloc(count);
    sal_Int32 got = 0;
    while (got < count) {
      const ssize_t n = ::recv(fd_, data.getArray() + got, size_t(count - got), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw io::IOException(U(strerror(errno)));
      if (n == 0) break;
      got += sal_Int32(n);
    }
    if (got < count) data.realloc(got);
    return got;
  }
  void SAL_CALL write(const Sequence<sal_Int8>& data) override {
    const sal_Int8* p = data.getConstArray();
    size_t left = size_t(data.getLength());
    while (left > 0) {
      const ssize_t n = ::send(fd_, p, left, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw io::IOException(U(n < 0 ? strerror(errno) : "connection closed"));
      p += n;
      left -= size_t(n);
    }
  }
  void SAL_CALL flush() override {}
  void SAL_CALL close() override { Shut(); }
  OUString SAL_CALL getDescription() override { return description_; }
  // Wakes a reader and a writer blocked on the socket; the descriptor
  // itself goes with the object.
  void Shut() {
    if (!shut_.exchange(true)) ::shutdown(fd_, SHUT_RDWR);
  }

 private:
  const int fd_;
  const OUString description_;
  std::atomic<bool> shut_{false};
};

using Clock = std::chrono::steady_clock;

struct State {
  std::mutex lock;
  Reference<uno::XComponentContext> local;
  std::string localDir;  // the program folder the local context was made from
  Reference<lang::XComponent> bridge;
  rtl::Reference<SocketConnection> connection;
  Reference<frame::XDesktop2> desktop;
  // Calls waiting for an answer, by number: their deadlines.
  std::map<unsigned long, Clock::time_point> waiting;
  unsigned long next = 0;
  std::condition_variable changed;
  bool watching = false;
  unsigned long generation = 0;  // of the connection: one more each time
  int connectMs = 20000, answerMs = 60000;
};

State& S() {
  static State* s = new State;  // outlives static destructors that may still call in
  return *s;
}

// Ends the connection of a call past its deadline: a hung or hostile office
// cannot hold a caller (the window, a script) longer than that.
void Watch() {
  State& s = S();
  std::unique_lock<std::mutex> g(s.lock);
  for (;;) {
    auto first = s.waiting.end();
    for (auto it = s.waiting.begin(); it != s.waiting.end(); ++it)
      if (it->second != Clock::time_point::max() && (first == s.waiting.end() || it->second < first->second))
        first = it;
    if (first == s.waiting.end()) {
      s.changed.wait(g);
      continue;
    }
    if (Clock::now() < first->second) {
      s.changed.wait_until(g, first->second);
      continue;
    }
    first->second = Clock::time_point::max();  // said once; its owner removes it
    if (s.connection.is()) s.connection->Shut();
  }
}

// A call's deadline, from its start to its end.
class Deadline {
 public:
  explicit Deadline(bool connecting, int ms = 0) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.watching) {
      std::thread(Watch).detach();
      s.watching = true;
    }
    id_ = s.next++;
    // The watchdog sleeps until the first deadline it knows: it is woken
    // only when it knows none, or this one may come first. A deadline gone
    // wakes nobody; the watchdog finds it gone when its time comes.
    const Clock::time_point at =
        Clock::now() + std::chrono::milliseconds(ms > 0 ? ms : connecting ? s.connectMs : s.answerMs);
    bool wake = true;
    for (const auto& w : s.waiting) wake = wake && !(w.second <= at);
    s.waiting[id_] = at;
    if (wake) s.changed.notify_all();
  }
  ~Deadline() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.waiting.erase(id_);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  unsigned long id_ = 0;
};

Reference<frame::XDesktop2> Desk() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().desktop;
}

unsigned long Generation() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().generation;
}

// Forgets the connection of that generation (a handle of an older one that
// failed leaves a newer connection alone); the bridge is disposed outside
// the lock (it joins its threads).
void Lost(unsigned long generation) {
  Reference<lang::XComponent> bridge;
  rtl::Reference<SocketConnection> connection;
  {
    std::lock_guard<std::mutex> g(S().lock);
    if (generation != S().generation) return;
    S().desktop.clear();
    bridge = S().bridge;
    S().bridge.clear();
    connection = S().connection;
    S().connection.clear();
  }
  if (connection.is()) connection->Shut();
  try {
    if (bridge.is()) bridge->dispose();
  } catch (const uno::Exception&) {
  }
}

// Runs a UNO call under the answer deadline; any failure gives fallback, a
// lost connection (of the generation the call's objects came from) detaches.
template <class T, class F>
T Guard(T fallback, F f, unsigned long generation = Generation(), int ms = 0) {
  Deadline deadline(false, ms);
  try {
    return f();
  } catch (const lang::DisposedException&) {
    Lost(generation);
  } catch (const uno::Exception&) {
  } catch (const std::exception&) {
  }
  return fallback;
}

Reference<uno::XComponentContext> LocalContext(const std::string& programDir) {
  // Our own process has no LibreOffice installation beside it: the type
  // and service registries come from the one we talk to.
  const std::string dirUrl = "file://" + programDir;
  rtl::Bootstrap::set(U("URE_MORE_TYPES"), U(("<" + dirUrl + "/types>*").c_str()));
  rtl::Bootstrap::set(U("URE_MORE_SERVICES"), U(("<" + dirUrl + "/services>*").c_str()));
  return cppu::defaultBootstrap_InitialComponentContext(U((dirUrl + "/unorc").c_str()));
}

// --- documents ------------------------------------------------------------------------

Area AreaOf(const table::CellRangeAddress& a) {
  Area r;
  r.firstRow = a.StartRow + 1;
  r.firstCol = a.StartColumn + 1;
  r.lastRow = a.EndRow + 1;
  r.lastCol = a.EndColumn + 1;
  return r;
}

struct UnoDoc : Doc::Impl {
  Reference<lang::XComponent> comp;
  const unsigned long generation = Generation();
  explicit UnoDoc(const Reference<lang::XComponent>& c) : comp(c) {}
  template <class T, class F>
  T Guard(T fallback, F f) const {
    return zklive::Guard(fallback, f, generation);
  }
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

  bool Same(const Doc::Impl& o) const override {
    const UnoDoc* other = dynamic_cast<const UnoDoc*>(&o);
    return other && Guard(false, [&] { return comp == other->comp; });
  }

  bool IsWorkbook() const override {
    return Guard(false, [&] { return Reference<sheet::XSpreadsheetDocument>(comp, UNO_QUERY).is(); });
  }

  bool IsText() const override {
    return Guard(false, [&] { return Reference<text::XTextDocument>(comp, UNO_QUERY).is(); });
  }

  std::wstring Path() const override {
    return Guard(std::wstring(), [&] {
      Reference<frame::XModel> m = Model();
      OUString url = m.is() ? m->getURL() : OUString(), path;
      if (url.isEmpty() || osl::FileBase::getSystemPathFromFileURL(url, path) != osl::FileBase::E_None)
        return std::wstring();
      return W(path);
    });
  }

  bool Show() const override {
    return Guard(false, [&] {
      Reference<frame::XController> c = Controller();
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

  bool Close() const override {
    return Guard(false, [&] {
      Reference<util::XCloseable> c(comp, UNO_QUERY);
      if (c.is())
        c->close(true);
      else
        comp->dispose();
      return true;
    });
  }

  bool Store(const std::wstring& path) const override {
    return Guard(false, [&] {
      Reference<frame::XStorable> st(comp, UNO_QUERY_THROW);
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

  long SheetCount() const override {
    return Guard(0L, [&] {
      Reference<sheet::XSpreadsheetDocument> d(comp, UNO_QUERY);
      if (!d.is()) return 0L;
      Reference<container::XIndexAccess> sheets(d->getSheets(), UNO_QUERY_THROW);
      return long(sheets->getCount());
    });
  }

  long ActiveSheet() const override {
    return Guard(0L, [&] {
      Reference<sheet::XSpreadsheetView> view(Controller(), UNO_QUERY);
      if (!view.is()) return 0L;
      Reference<sheet::XCellRangeAddressable> a(view->getActiveSheet(), UNO_QUERY_THROW);
      return long(a->getRangeAddress().Sheet) + 1;
    });
  }

  bool ActivateSheet(long sheet) const override {
    return Guard(false, [&] {
      Reference<sheet::XSpreadsheetView> view(Controller(), UNO_QUERY);
      if (!view.is()) return false;
      view->setActiveSheet(Sheet(sheet));
      return true;
    });
  }

  std::wstring SheetName(long sheet) const override {
    return Guard(std::wstring(), [&] {
      Reference<container::XNamed> n(Sheet(sheet), UNO_QUERY_THROW);
      return W(n->getName());
    });
  }

  bool Selection(long* sheet, Area* area) const override {
    return Guard(false, [&] {
      Reference<frame::XModel> m = Model();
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

  bool Select(long sheet, const Area& area) const override {
    return Guard(false, [&] {
      Reference<frame::XController> c = Controller();
      Reference<view::XSelectionSupplier> sel(c, UNO_QUERY);
      if (!sel.is()) return false;
      Reference<sheet::XSpreadsheetView> view(c, UNO_QUERY);
      if (view.is()) view->setActiveSheet(Sheet(sheet));
      return bool(sel->select(Any(RangeOf(sheet, area))));
    });
  }

  bool UsedArea(long sheet, Area* area) const override {
    return Guard(false, [&] {
      Reference<sheet::XSpreadsheet> s = Sheet(sheet);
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

  bool Read(long sheet, const Area& area, Block* out, bool formulas) const override {
    if (!out) return false;
    return Guard(false, [&] {
      Reference<table::XCellRange> range = RangeOf(sheet, area);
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

  bool Write(long sheet, long row, long col, const Block& in) const override {
    if (in.rows < 1 || in.cols < 1) return false;
    return Guard(false, [&] {
      Area a;
      a.firstRow = row;
      a.firstCol = col;
      a.lastRow = row + in.rows - 1;
      a.lastCol = col + in.cols - 1;
      Reference<table::XCellRange> range = RangeOf(sheet, a);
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
      Reference<frame::XModel> model = Model();
      Reference<document::XActionLockable> lock(comp, UNO_QUERY);
      if (model.is()) model->lockControllers();
      if (lock.is()) lock->addActionLock();
      Reference<document::XUndoManagerSupplier> undoSupplier(comp, UNO_QUERY);
      Reference<document::XUndoManager> undo = undoSupplier.is() ? undoSupplier->getUndoManager() : nullptr;
      if (undo.is()) undo->lock();
      Reference<beans::XPropertySet> docProps(comp, UNO_QUERY);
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

  std::wstring ShownText(long sheet, long row, long col) const override {
    if (row < 1 || col < 1) return std::wstring();
    return Guard(std::wstring(), [&] {
      Reference<text::XTextRange> t(Sheet(sheet)->getCellByPosition(sal_Int32(col - 1), sal_Int32(row - 1)),
                                    UNO_QUERY_THROW);
      return W(t->getString());
    });
  }

  std::wstring NameOf(long sheet, long row, long col) const override {
    return Guard(std::wstring(), [&] {
      Reference<beans::XPropertySet> props(comp, UNO_QUERY_THROW);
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

  std::wstring Text() const override {
    return Guard(std::wstring(), [&] {
      Reference<text::XTextDocument> d(comp, UNO_QUERY);
      return d.is() ? W(d->getText()->getString()) : std::wstring();
    });
  }

  bool AppendText(const std::wstring& s) const override {
    return Guard(false, [&] {
      Reference<text::XTextDocument> d(comp, UNO_QUERY);
      if (!d.is()) return false;
      Reference<text::XText> t = d->getText();
      t->insertString(t->getEnd(), U(s), false);
      return true;
    });
  }
};

Doc Wrap(const Reference<lang::XComponent>& c) {
  if (!c.is()) return Doc();
  return Doc(std::make_shared<UnoDoc>(c));
}

// --- the desktop ----------------------------------------------------------------------

class Driver : public UnoDriver {
 public:
  bool Connect(int fd, const std::string& description, const std::string& programDir,
               std::wstring* why) override {
    Lost(Generation());
    rtl::Reference<SocketConnection> connection(new SocketConnection(fd, U(description.c_str())));
    unsigned long generation = 0;
    Reference<uno::XComponentContext> local;
    {
      std::lock_guard<std::mutex> g(S().lock);
      if (!S().local.is() || S().localDir != programDir) {
        try {
          S().local = LocalContext(programDir);
          S().localDir = programDir;
        } catch (const uno::Exception&) {
          S().local.clear();
        }
      }
      local = S().local;
      S().connection = connection;
      generation = ++S().generation;
    }
    if (!local.is()) {
      Lost(generation);
      if (why) *why = L"LibreOffice 的 UNO 无法初始化";
      return false;
    }
    try {
      Deadline deadline(true);
      Reference<bridge::XBridgeFactory2> factory = bridge::BridgeFactory::create(local);
      Reference<bridge::XBridge> bridge =
          factory->createBridge(OUString(), U("urp"), Reference<connection::XConnection>(connection.get()), nullptr);
      {
        std::lock_guard<std::mutex> g(S().lock);
        S().bridge.set(bridge, UNO_QUERY);
      }
      Reference<uno::XComponentContext> remote(bridge->getInstance(U("StarOffice.ComponentContext")),
                                               UNO_QUERY_THROW);
      Reference<frame::XDesktop2> desktop = frame::Desktop::create(remote);
      std::lock_guard<std::mutex> g(S().lock);
      S().desktop = desktop;
      return desktop.is();
    } catch (const uno::Exception& e) {
      Lost(generation);
      if (why) *why = L"LibreOffice 没有应答 (" + W(U(description.c_str())) + L": " + W(e.Message) + L")";
      return false;
    }
  }

  bool Alive() override {
    Reference<frame::XDesktop2> d = Desk();
    if (!d.is()) return false;
    return Guard(false, [&] {
      d->getCurrentFrame();  // a round trip: the bridge is alive
      return true;
    });
  }

  void Drop() override { Lost(Generation()); }

  void SetDeadlines(int connectMs, int answerMs) override {
    std::lock_guard<std::mutex> g(S().lock);
    S().connectMs = connectMs;
    S().answerMs = answerMs;
  }

  std::vector<Doc> Documents() override {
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

  Doc Current() override {
    Reference<frame::XDesktop2> d = Desk();
    if (!d.is()) return Doc();
    Doc doc = Guard(Doc(), [&] { return Wrap(d->getCurrentComponent()); });
    if (doc) return doc;
    std::vector<Doc> all = Documents();
    return all.empty() ? Doc() : all.back();
  }

  Doc LoadFile(const std::wstring& path, bool hidden) override { return Load(UrlOf(path), hidden); }
  Doc LoadNew(bool workbook, bool hidden) override {
    return Load(U(workbook ? "private:factory/scalc" : "private:factory/swriter"), hidden);
  }
  Doc LoadCopy(const std::wstring& path, bool hidden) override { return Load(UrlOf(path), hidden, true); }

  bool EndIfUnused() override {
    Reference<frame::XDesktop2> d = Desk();
    if (!d.is()) return false;
    return Guard(false, [&] {
      std::vector<Reference<util::XCloseable>> windowless;
      Reference<container::XEnumeration> e = d->getComponents()->createEnumeration();
      while (e->hasMoreElements()) {
        Reference<frame::XModel> m(e->nextElement(), UNO_QUERY);
        if (!m.is()) continue;
        Reference<frame::XController> c = m->getCurrentController();
        Reference<frame::XFrame> f = c.is() ? c->getFrame() : nullptr;
        Reference<awt::XWindow2> w(f.is() ? f->getContainerWindow() : nullptr, UNO_QUERY);
        if (w.is() && w->isVisible()) return false;  // the user's
        Reference<util::XCloseable> closeable(m, UNO_QUERY);
        if (closeable.is()) windowless.push_back(closeable);
      }
      for (const auto& c : windowless) c->close(true);
      return bool(d->terminate());
    });
  }

 private:
  // A copy's load waits this long: the office may be in its first start.
  static constexpr int kCopyLoadMs = 600000;

  static Doc Load(const OUString& url, bool hidden, bool asTemplate = false) {
    Reference<frame::XDesktop2> d = Desk();
    if (!d.is()) return Doc();
    return Guard(
        Doc(),
        [&] {
          const beans::PropertyValue list[] = {Prop("Hidden", Any(hidden)), Prop("AsTemplate", Any(asTemplate))};
          Sequence<beans::PropertyValue> props(list, 2);
          Reference<lang::XComponent> c = d->loadComponentFromURL(url, U("_blank"), 0, props);
          // a copy handed to the user is theirs alone until they save it
          Reference<util::XModifiable> changed(c, UNO_QUERY);
          if (asTemplate && changed.is()) changed->setModified(true);
          return Wrap(c);
        },
        Generation(), asTemplate ? kCopyLoadMs : 0);
  }
};

}  // namespace
}  // namespace zklive

extern "C" __attribute__((visibility("default"))) zklive::UnoDriver* zk_office_uno_driver() {
  static zklive::Driver* driver = new zklive::Driver;  // lives as long as the process
  return driver;
}
