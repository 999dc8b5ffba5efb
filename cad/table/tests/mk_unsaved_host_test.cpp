// A table typed into the table module's editor is never thrown away without
// the editor's question, whichever command a user types into the host:
// another table put into the editor (MK_TABLE, MK_EDIT, MK_EXCEL and
// MK_EXCEL_IMPORT) or the suite unloaded with its windows (QYV, RELOADZARNEK,
// the host's ARXUNLOAD).
// Yes saves, No lets the table go, Cancel keeps it and the command stops.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <zkwin.h>

#include <string>
#include <utility>

#include "TableParam.h"
#include "host_install.h"
#include "host_support.h"
#include "mk_support.h"

namespace mk_unsaved_host_test {

namespace {

const char kQuestion[] = "该表格还未保存，是否保存？";

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A 2 x 2 table whose first cell reads "标题".
void WriteTitled(const std::string& path) {
  CTableParam table = mk::Table({8, 10}, {20, 30});
  table[0][0].sText = L"标题";
  ASSERT_TRUE(table.SaveFile(CString(path.c_str())));
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// The host with the suite loaded by its loader, the titled table drawn at
// 0,0 (for MK_EDIT to pick), the editor opened and, when typed is given,
// typed into its first cell; then lines, then the first cell printed.
struct HostRun {
  std::string out, saved;
  int status = -1;
};
HostRun RunHost(PrivateInstall& install, const char* typed, const std::string& lines) {
  const std::string mkf = install.work.file("titled.mkf");
  WriteTitled(mkf);
  HostRun run;
  run.saved = install.work.file("kept.mkf");
  std::string input = "ARXLOAD " + install.program(FileName(ZK_FENNROW_MODULE)) + "\nARXLOAD " + ZK_MORLACKE_PROBE +
                      "\nZKMKDRAW\n" + mkf + "\n0,0\nMK_OPEN\n";
  if (typed) input += std::string("ZKMKTYPE\n") + typed + "\n";
  // in lines "<saved>" stands for the file a save goes to, "<morlacke>" for the module's
  std::string rest = lines;
  for (const auto& name : {std::make_pair(std::string("<saved>"), run.saved),
                           std::make_pair(std::string("<morlacke>"), install.program(FileName(ZK_MORLACKE_MODULE)))})
    for (size_t at = rest.find(name.first); at != std::string::npos; at = rest.find(name.first))
      rest.replace(at, name.first.size(), name.second);
  run.out = install.runHost(input + "ZKMKTEXT\n" + rest + "ZKMKTEXT\nZKMKPROBE\n", {}, run.status);
  return run;
}

// The first cell of the table saved by a Yes ("" when nothing was saved).
std::string SavedCell(const std::string& path, bool& found) {
  CTableParam table;
  found = table.LoadFile(CString(path.c_str())) != 0;
  if (!found || table.GetSize() < 1 || table[0].GetSize() < 1) return std::string();
  return ZkToUtf8(std::wstring((LPCWSTR)table[0][0].sText));
}

}  // namespace

TEST(UnsavedTableInTheHost, ACommandPuttingAnotherTableIntoTheEditorAsksFirstAndCancelKeepsTheTypedCell) {
  PrivateInstall install(ZK_MORLACKE_MODULE);
  ASSERT_TRUE(install.ok);
  const struct {
    const char* name;
    const char* typed;      // typed into the first cell first (null: the table as opened)
    const char* lines;      // the command and the answers to what it asks
    bool asks;
    const char* goesOn;     // what the command shows when it goes on past the question
    bool wentOn;
    const char* cell;       // the editor's first cell at the end
    const char* savedCell;  // the first cell of the table saved (null: nothing saved)
  } cases[] = {
      {"MK_TABLE, Cancel", "zk", "MK_TABLE\ncancel\n", true, "[dialog]", false, "zk", nullptr},
      {"MK_EDIT, Cancel", "zk", "MK_EDIT\ncancel\n", true, "Select objects", false, "zk", nullptr},
      {"MK_EXCEL, Cancel", "zk", "MK_EXCEL\ncancel\n", true, "[dialog]", false, "zk", nullptr},
      {"MK_EXCEL_IMPORT, Cancel", "zk", "MK_EXCEL_IMPORT\ncancel\n", true, "[dialog]", false, "zk", nullptr},
      // No lets the typed table go: the new one, the picked one
      {"MK_TABLE, No", "zk", "MK_TABLE\nno\nok\n", true, "[dialog]", true, "", nullptr},
      {"MK_EDIT, No", "zk", "MK_EDIT\nno\nW\n-1,1\n60,-30\n\n", true, "Select objects", true, "标题", nullptr},
      // No and the import dialog cancelled: the table stays as it was
      {"MK_EXCEL, No, import cancelled", "zk", "MK_EXCEL\nno\ncancel\n", true, "[dialog]", true, "zk", nullptr},
      // Yes saves, then the command goes on
      {"MK_TABLE, Yes, saved", "zk", "MK_TABLE\nyes\n<saved>\nok\n", true, "[dialog]", true, "", "zk"},
      {"MK_EDIT, Yes, saved", "zk", "MK_EDIT\nyes\n<saved>\nW\n-1,1\n60,-30\n\n", true, "Select objects", true, "标题",
       "zk"},
      // Yes with the save dialog cancelled: nothing saved, nothing replaced
      {"MK_TABLE, Yes, save cancelled", "zk", "MK_TABLE\nyes\n\n", true, "[dialog]", false, "zk", nullptr},
      // A table as it was opened goes without a question
      {"MK_TABLE, nothing typed", nullptr, "MK_TABLE\nok\n", false, "[dialog]", true, "", nullptr},
      {"MK_EDIT, nothing typed", nullptr, "MK_EDIT\nW\n-1,1\n60,-30\n\n", false, "Select objects", true, "标题", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HostRun run = RunHost(install, c.typed, c.lines);
    const std::string& out = run.out;
    // what was typed sits in the cell before the command
    const size_t before = out.find("editor: [");
    ASSERT_NE(std::string::npos, before) << out;
    EXPECT_EQ(0u, out.find(std::string("editor: [") + (c.typed ? c.typed : "") + "]", before) - before) << out;
    EXPECT_EQ(c.asks ? 1u : 0u, Count(out, kQuestion)) << out;
    const size_t asked = c.asks ? out.find(kQuestion) : before;
    const size_t end = out.find("editor: ", before + 1);
    ASSERT_NE(std::string::npos, end) << out;
    const std::string after = out.substr(asked, end - asked);
    EXPECT_EQ(c.wentOn, after.find(c.goesOn) != std::string::npos) << out;
    EXPECT_NE(std::string::npos, out.find(std::string("editor: [") + c.cell + "]", end)) << out;
    bool found = false;
    const std::string saved = SavedCell(run.saved, found);
    EXPECT_EQ(c.savedCell != nullptr, found) << out;
    if (c.savedCell) EXPECT_EQ(c.savedCell, saved) << out;
    // the suite stays loaded
    EXPECT_NE(std::string::npos, out.find("morlacke commands: MK_OPEN")) << out;
    EXPECT_EQ(0, run.status) << out;
    std::remove(run.saved.c_str());
  }
}

TEST(UnsavedTableInTheHost, UnloadingTheSuiteAsksAboutAChangedTableAndCancelKeepsSuiteAndTable) {
  PrivateInstall install(ZK_MORLACKE_MODULE);
  ASSERT_TRUE(install.ok);
  const struct {
    const char* name;
    const char* typed;
    const char* lines;
    bool asks;
    bool unloaded;
    const char* savedCell;
  } cases[] = {
      {"QYV, Cancel", "zk", "QYV\ncancel\n", true, false, nullptr},
      {"QYV, No", "zk", "QYV\nno\n", true, true, nullptr},
      {"QYV, Yes, saved", "zk", "QYV\nyes\n<saved>\n", true, true, "zk"},
      {"QYV, Yes, save cancelled", "zk", "QYV\nyes\n\n", true, false, nullptr},
      {"RELOADZARNEK, Cancel", "zk", "RELOADZARNEK\ncancel\n", true, false, nullptr},
      {"QYV, nothing typed", nullptr, "QYV\n", false, true, nullptr},
      // the host's own unloading of one module
      {"ARXUNLOAD, Cancel", "zk", "ARXUNLOAD <morlacke>\ncancel\n", true, false, nullptr},
      {"ARXUNLOAD, No", "zk", "ARXUNLOAD <morlacke>\nno\n", true, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HostRun run = RunHost(install, c.typed, c.lines);
    const std::string& out = run.out;
    EXPECT_EQ(c.asks ? 1u : 0u, Count(out, kQuestion)) << out;
    const size_t before = out.find("editor: [");
    ASSERT_NE(std::string::npos, before) << out;
    const size_t end = out.find("editor: ", before + 1);
    ASSERT_NE(std::string::npos, end) << out;
    if (c.unloaded) {
      EXPECT_EQ(end, out.find("editor: none", end)) << out;
      EXPECT_NE(std::string::npos, out.find("morlacke commands: \n", end)) << out;
    } else {
      EXPECT_EQ(end, out.find(std::string("editor: [") + c.typed + "]", end)) << out;
      EXPECT_NE(std::string::npos, out.find("morlacke commands: MK_OPEN", end)) << out;
    }
    bool found = false;
    const std::string saved = SavedCell(run.saved, found);
    EXPECT_EQ(c.savedCell != nullptr, found) << out;
    if (c.savedCell) EXPECT_EQ(c.savedCell, saved) << out;
    EXPECT_EQ(0, run.status) << out;
    std::remove(run.saved.c_str());
  }
}

}  // namespace mk_unsaved_host_test
