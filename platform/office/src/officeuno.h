#pragma once
// Between the live office layer (officelive.cpp, in the office library) and
// its UNO module (officeuno.cpp, liboffice_uno.so beside it): the library
// loads the module when it first attaches, so nothing of LibreOffice's is
// needed to load the library, and a machine without LibreOffice runs on the
// files. The layer finds and checks the pipe; the module speaks UNO on it.
#include <string>
#include <vector>

#include "officelive.h"

namespace zklive {

// A document in the office; the module's own kind of it. Every call fails
// cleanly (false or empty) when the document or the connection is gone.
struct Doc::Impl {
  virtual ~Impl() {}
  virtual bool Same(const Impl& other) const = 0;
  virtual bool IsWorkbook() const = 0;
  virtual bool IsText() const = 0;
  virtual std::wstring Path() const = 0;
  virtual bool Show() const = 0;
  virtual bool Close() const = 0;
  virtual bool Store(const std::wstring& path) const = 0;
  virtual long SheetCount() const = 0;
  virtual long ActiveSheet() const = 0;
  virtual bool ActivateSheet(long sheet) const = 0;
  virtual std::wstring SheetName(long sheet) const = 0;
  virtual bool Selection(long* sheet, Area* area) const = 0;
  virtual bool Select(long sheet, const Area& area) const = 0;
  virtual bool UsedArea(long sheet, Area* area) const = 0;
  virtual bool Read(long sheet, const Area& area, Block* out, bool formulas) const = 0;
  virtual bool Write(long sheet, long row, long col, const Block& in) const = 0;
  virtual std::wstring ShownText(long sheet, long row, long col) const = 0;
  virtual std::wstring NameOf(long sheet, long row, long col) const = 0;
  virtual std::wstring Text() const = 0;
  virtual bool AppendText(const std::wstring& text) const = 0;
};

// The office as the module reaches it.
class UnoDriver {
 public:
  virtual ~UnoDriver() {}
  // Speaks UNO over fd, a connected socket whose listener the layer has
  // checked (the driver owns it from here). programDir: the office's
  // program folder, for its type registries. The greeting and the desktop's
  // answer come within the connect deadline; why says what failed.
  virtual bool Connect(int fd, const std::string& description, const std::string& programDir,
                       std::wstring* why) = 0;
  // A round trip to the office.
  virtual bool Alive() = 0;
  virtual void Drop() = 0;
  // Milliseconds for the greeting and for each later answer; a call past
  // its deadline ends the connection (the call fails, the layer detaches).
  virtual void SetDeadlines(int connectMs, int answerMs) = 0;
  virtual std::vector<Doc> Documents() = 0;
  virtual Doc Current() = 0;
  virtual Doc LoadFile(const std::wstring& path, bool hidden) = 0;
  virtual Doc LoadNew(bool workbook, bool hidden) = 0;
  // A new untitled document made from the file, as from a template: the
  // file is not the document's and may go at once. It is marked changed
  // (the office asks before it is closed unsaved). Its load may take
  // minutes (an office in its first start): the caller is not the user's
  // thread.
  virtual Doc LoadCopy(const std::wstring& path, bool hidden) = 0;
  // Ends the office when none of its documents has a window (those without
  // are the suite's); false when one has, or it did not end.
  virtual bool EndIfUnused() = 0;
};

}  // namespace zklive

// The module's one entry point, found by name.
extern "C" {
typedef zklive::UnoDriver* (*ZkOfficeUnoEntry)();
}
#define ZK_OFFICE_UNO_ENTRY "zk_office_uno_driver"
