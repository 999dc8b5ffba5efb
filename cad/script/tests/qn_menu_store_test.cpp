// The picture menu, store and file-dialog commands in-process: QN_MENU's
// page question on a hand-made menu, QNSTORE, QNS against the tests'
// loopback store server, and QNF's file dialog.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "DlgScriptParam.h"
#include "FrmACAD.h"
#include "ImgMenu.h"
#include "QnCommands.h"
#include "QnGlobeInfo.h"
#include "QnsArray.h"
#include "QuennitEntry.h"
#include "STDFunctionTable.h"
#include "loopback_server.h"
#include "qn_support.h"

namespace qn_menu_store_test {

// Failure messages and key comparisons go through UTF-8, since the logs hold Chinese text and
// narrow streams print bytes.
std::string Narrow(const std::wstring& s) { return ZkToUtf8(s); }

// FakeStore is registered as a bare function pointer and can't capture a fixture, so its records
// live in this function-local static. It outlives each test, which is why SetUp empties it.
std::vector<std::vector<std::wstring>>& StoreCalls() {
  static std::vector<std::vector<std::wstring>> calls;
  return calls;
}
// Stands in for the store window under the name QN_OpenQnStore. It takes no arguments of its own:
// the caller's values are read by index from the function table, and one entry of six texts is
// added to StoreCalls per call.
void FakeStore() {
  std::vector<std::wstring> params;
  for (int i = 0; i < 6; i++) params.push_back(static_cast<LPCWSTR>(STDGlobeInfo()->GetParameter(i)));
  StoreCalls().push_back(params);
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". The prompts counted here can't overlap themselves.
size_t Count(const std::wstring& text, const std::wstring& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) n++;
  return n;
}

class QnMenuStore : public QnDrawing {
 protected:
  // The drawing and its settings root come first, because the module reads its paths when it
  // starts. FakeStore is added once the module is up.
  void SetUp() override {
    QnDrawing::SetUp();
    acrxEntryPoint(AcRx::kInitAppMsg, this);
    STDGlobeInfo()->AddFunction(L"QN_OpenQnStore", &FakeStore, 0);
    StoreCalls().clear();
  }
  void TearDown() override {
    STDFunctionTable()->DelModuleFunctions(reinterpret_cast<const void*>(&FakeStore));
    server_.reset();
    acrxEntryPoint(AcRx::kUnloadAppMsg, this);
    QnDrawing::TearDown();
  }
  // Starts a server whose one page is the store list and points the store at it. A package
  // download therefore gets no content, though its request is still recorded. The ASSERT leaves
  // only this helper, not the calling test.
  void serve(const std::string& list) {
    server_.reset(new LoopbackServer({{"/qnstore/list.txt", LoopbackServer::Ok(list)}}));
    ASSERT_TRUE(server_->ok());
    QnsArray::SetStoreBase(CString(server_->url("").c_str()));
  }
  // The package keys the store was asked to download.
  std::vector<std::string> downloaded() {
    std::vector<std::string> keys;
    for (const std::string& r : server_->requests()) {
      // The marker is 15 characters long, so the key starts at at + 15 and runs to the next '&'.
      // With "qndown.php?key=9&x" the '&' is at 16 and the length is 16 - 0 - 15 = 1, giving "9".
      // Without an '&' the length is huge and substr stops at the end of the request.
      const size_t at = r.find("qndown.php?key=");
      if (at != std::string::npos) keys.push_back(r.substr(at + 15, r.find('&', at) - at - 15));
    }
    return keys;
  }
  // Owned by the fixture so that it keeps answering across several run() calls. It is null in
  // tests that never touch the store.
  std::unique_ptr<LoopbackServer> server_;
};

// Each case runs the whole command on a fresh menu, then reads the file back from disk to see
// which page was saved. An answer outside pages 1 to 3 must leave the file's own page in place.
TEST_F(QnMenuStore, MenuAsksForThePageAndStoresOnlyAPageTheMenuHas) {
  const std::string menu = root.file("menus/m.mni");
  ASSERT_EQ(0, system(("mkdir -p '" + root.file("menus") + "'").c_str()));
  const CString path(menu.c_str());
  struct Case {
    const char* name;
    const wchar_t* answer;
    int page;  // the last selected page afterwards, from 1
  } cases[] = {
      {"a page of the menu", L"3", 3}, {"empty answer", L"", 2}, {"blanks", L"   ", 2},
      {"past the last page", L"7", 2}, {"page 0", L"0", 2},      {"cancel", L"ESC", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three pages, each opened by ***. The 1 in the first line is the current page counted from 0,
    // which is why the prompt offers page 2. The file is written again for each case because the
    // first one saves page 3 into it.
    writeText(menu, "\xEF\xBB\xBF菜单,1\r\n***一\r\nx.qnf\r\n***二\r\ny.qnf\r\n***三\r\nz.qnf\r\n");
    // The path is relative to the settings root. The command offers it as the default, so the
    // empty first answer below accepts it.
    QnGlobeInfo()->SetSetting(L"QN_MENU", L"MENUFILE", L"menus\\m.mni");
    const std::wstring log = run({L"QN_MENU", L"", c.answer});
    EXPECT_NE(std::wstring::npos, log.find(L"\nQuennitMNI菜单文件路径<\"menus\\m.mni\">:")) << Narrow(log);
    EXPECT_NE(std::wstring::npos, log.find(L"\n请选择分页，共3页<第2页>:")) << Narrow(log);
    JImgMenuArray back;
    ASSERT_EQ(1, back.LoadToolbarFile(path));
    // m_nCurGroup counts from 0 and the case table from 1: answer 3 is stored as 2, and a refused
    // answer leaves 1.
    EXPECT_EQ(c.page - 1, back.m_nCurGroup);
    // The window is registered under the menu file's base name, "m". It is destroyed at the end of
    // the round so that the next case can't find this one's window.
    CWnd* window = STDGlobeInfo()->WndLookUp(L"IMGMENU", L"m");
    ASSERT_NE(nullptr, window) << "the menu is shown";
    STDGlobeInfo()->WndDestroy(L"IMGMENU", L"m");
  }
  // Missing and unreadable menus are said so, without a line break in front.
  writeText(root.file("menus/bad.mni"), "");
  // The first path has no file behind it, while the second names a file that exists but is empty.
  // The two must give different messages.
  for (const auto& c : std::vector<std::pair<std::wstring, std::wstring>>{{L"menus\\none.mni", L"找不到文件"},
                                                                         {L"menus/bad.mni", L"无法打开文件"}}) {
    CZkUiScript ui;
    const std::wstring log = run({L"QN_MENU", c.first});
    const size_t at = log.find(c.second);
    ASSERT_NE(std::wstring::npos, at) << Narrow(log);
    EXPECT_NE(L'\n', log[at - 1]) << Narrow(log);
    EXPECT_EQ(std::wstring::npos, log.find(L"请选择分页")) << Narrow(log);
    // The path is remembered although the load failed, and exactly as typed: the second case keeps
    // its forward slash.
    EXPECT_EQ(Narrow(c.first), Narrow(static_cast<LPCWSTR>(QnGlobeInfo()->GetSetting(L"QN_MENU", L"MENUFILE"))));
  }
}

TEST_F(QnMenuStore, StoreOpensTheStoreWindowWithSixEmptyParameters) {
  run({L"QNSTORE"});
  ASSERT_EQ(1u, StoreCalls().size());
  EXPECT_EQ(std::vector<std::wstring>(6, L""), StoreCalls()[0]);
}

// The fourth listing line of a page is not special, but the count is: 45 items give pauses after
// items 21 and 41, and the last four run straight into the end line without a third pause.
TEST_F(QnMenuStore, TheListingPausesAfterEveryTwentyItemsAndAsksAgainAtTheEnd) {
  std::string list;
  for (int i = 1; i <= 45; i++) list += "id" + std::to_string(i) + "|pack" + std::to_string(i) + "|2014-5-20 9:30|a.qnf\n";
  serve(list);
  const std::wstring pause = L"\n按 ENTER 键继续:";
  // The "?" asks for the listing, the two empty answers pass the two pauses, and ESC goes to the
  // first question when it comes back.
  const std::wstring log = run({L"QNS", L"?", L"", L"", L"ESC"});
  EXPECT_NE(std::wstring::npos, log.find(L"\n搜索Quennit商店，共计 45 个开始列出：\n\tID | 名称 | 更新日期")) << Narrow(log);
  EXPECT_EQ(2u, Count(log, pause)) << Narrow(log);
  // After the 21st and the 41st item.
  EXPECT_NE(std::wstring::npos, log.find(L"\n\tid21|pack21|2014-5-20 9:30|a.qnf" + pause));
  EXPECT_NE(std::wstring::npos, log.find(L"\n\tid41|pack41|2014-5-20 9:30|a.qnf" + pause));
  EXPECT_NE(std::wstring::npos, log.find(L"\n\tid45|pack45|2014-5-20 9:30|a.qnf\n列表结束。")) << Narrow(log);
  // Then the first question again, which the cancel ended.
  EXPECT_EQ(2u, Count(log, L"\n访问Quennit商店或[输ID运行(ID)/输名称运行(名称)/列出全部(?)]:"));
  EXPECT_TRUE(StoreCalls().empty());
  // A cancel at a pause ends the command there.
  const std::wstring ended = run({L"QNS", L"？", L"ESC"});
  // The full-width question mark must start the listing just as "?" does. ESC then lands on the
  // first pause, so there is one pause, no end line and no second question.
  EXPECT_EQ(1u, Count(ended, pause));
  EXPECT_EQ(std::wstring::npos, ended.find(L"列表结束。"));
  EXPECT_EQ(1u, Count(ended, L"\n访问Quennit商店"));
}

// A store without its list, asked for the listing on the command line, says
// why and where beside the count of none, then asks again.
TEST_F(QnMenuStore, TheListingOfAStoreWithoutItsListSaysWhy) {
  // The server is reachable but has no pages. serve() can't be used here because it always
  // publishes a list.
  server_.reset(new LoopbackServer({}));
  ASSERT_TRUE(server_->ok());
  QnsArray::SetStoreBase(CString(server_->url("").c_str()));
  // With no items there is no pause to answer, so ESC goes straight to the repeated question.
  const std::wstring log = run({L"QNS", L"?", L"ESC"});
  EXPECT_NE(std::wstring::npos, log.find(L"共计 0 个开始列出：\n无法访问商店 " + ZkFromUtf8(server_->url("")) + L"："))
      << Narrow(log);
  EXPECT_NE(std::wstring::npos, log.find(L"没有商店列表")) << Narrow(log);
  EXPECT_NE(std::wstring::npos, log.find(L"\n列表结束。")) << Narrow(log);
  EXPECT_EQ(2u, Count(log, L"\n访问Quennit商店或"));
}

TEST_F(QnMenuStore, ASearchOpensTheLaterMatchAndNoMatchOpensTheStore) {
  // The rows are built to collide: "stair" is the ID of the first and part of the third's name, so
  // the result 9 shows that the later match wins. "Stairs" differs from "stair" by case and
  // doesn't match.
  serve("stair|Stairs|2014-5-20 9:30|a.qnf\n"
        "7|Rails|2014-5-20 9:30|b.qnf\n"
        "9|my stair kit|2014-5-20 9:30|c.qnf\n"
        "11|Doors|2014-5-20 9:30|d.qnf\n");
  struct Case {
    const wchar_t* answer;
    const char* downloaded;  // empty: the store window opened instead
  } cases[] = {
      {L"stair", "9"},  // an exact ID and a later name
      {L"7", "7"},      // an ID alone
      {L"Door", "11"},  // part of a name
      {L"STAIR", ""},   // IDs and names are compared with case
      {L"windows", ""},
      {L"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.answer));
    StoreCalls().clear();
    // The server keeps all requests of the test, so each case compares with the count before it.
    // Fetching the list adds nothing, as downloaded() keeps only requests with a package key.
    const size_t before = downloaded().size();
    CZkUiScript ui;  // the failed download's message
    run({L"QNS", c.answer});
    const std::vector<std::string> keys = downloaded();
    if (*c.downloaded) {
      // The request alone shows which package was chosen. Its content is never served, so the
      // command goes on to report a failure.
      ASSERT_EQ(before + 1, keys.size());
      EXPECT_EQ(c.downloaded, keys.back());
      EXPECT_TRUE(StoreCalls().empty());
    } else {
      EXPECT_EQ(before, keys.size());
      EXPECT_EQ(1u, StoreCalls().size());
    }
  }
}

TEST_F(QnMenuStore, FileDialogStartsInTheRememberedFolderAndACancelChangesNothing) {
  ASSERT_EQ(0, system(("mkdir -p '" + root.file("s") + "'").c_str()));
  JScript script = scriptFrom("action 绘制\nline(point(0, 0), point(1, 0));\n");
  const CString chosen(root.file("s/b.qnf").c_str());
  ASSERT_EQ(1, script.SaveFile(chosen, 0));
  // a.qnf itself is never created; only its folder matters for where the dialog starts. Writing
  // the setting also makes sure the ini file has content before it is read for comparison.
  QnGlobeInfo()->SetSetting(L"QN_OPEN", L"sQnfFile", CString(root.file("s/a.qnf").c_str()));
  const std::string ini = ZkToUtf8(static_cast<LPCWSTR>(QnGlobeInfo()->GetSettFile()));
  const std::string before = readText(ini);
  std::vector<ZkPrompt> asked;
  std::wstring answer;
  // The lambda holds answer by reference: while it is empty the dialog is cancelled, and assigning
  // a path later makes the same answerer accept it. Other prompts are always cancelled.
  ZkAnswerer prev = ZkSetAnswerer([&](const ZkPrompt& p) {
    asked.push_back(p);
    if (p.kind == ZkPromptKind::FileDialog && !answer.empty()) return ZkAnswer{IDOK, answer};
    return ZkAnswer{IDCANCEL, L""};
  });
  run({L"QNF"});
  ASSERT_EQ(1u, asked.size());
  ZkPrompt p = asked[0];
  EXPECT_EQ("open", Narrow(p.fields[L"mode"]));
  EXPECT_EQ("qnf", Narrow(p.fields[L"defext"]));
  EXPECT_EQ("*.qnf", Narrow(p.fields[L"file"]));
  // OFN_HIDEREADONLY and OFN_OVERWRITEPROMPT; the file need not exist.
  EXPECT_EQ(6, std::stoi(p.fields[L"flags"]) & 0x100F);
  EXPECT_NE(std::string::npos, Narrow(p.fields[L"filter"]).find("Quennit Ostrevin 文件(*.qnf)"));
  std::string folder = Narrow(p.fields[L"folder"]);
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  // Trailing separators were stripped above, so the folder compares equal with or without one.
  EXPECT_EQ(root.file("s"), folder);
  // The whole ini text is compared, so a change to an unrelated key would show as well.
  EXPECT_EQ(before, readText(ini)) << "a cancel changes nothing";
  EXPECT_EQ(nullptr, QnGlobeInfo()->m_pFrameParam);
  // A missing file is remembered and said; an existing one is loaded.
  answer = ZkFromUtf8(root.file("s/none.qnf"));
  std::wstring log = run({L"QNF"});
  EXPECT_NE(std::wstring::npos, log.find(L"找不到文件" + answer + L"!")) << Narrow(log);
  EXPECT_EQ(Narrow(answer), Narrow(static_cast<LPCWSTR>(QnGlobeInfo()->GetSetting(L"QN_OPEN", L"sQnfFile"))));
  answer = static_cast<LPCWSTR>(chosen);
  run({L"QNF"});
  // The answerer refers to locals of this test, so the previous one is put back as soon as the
  // last command has run.
  ZkSetAnswerer(prev);
  ASSERT_NE(nullptr, QnGlobeInfo()->m_pFrameParam);
  EXPECT_EQ(Narrow(answer), Narrow(static_cast<LPCWSTR>(QnGlobeInfo()->m_pFrameParam->GetDialog()->m_sFilePath)));
  EXPECT_EQ(Narrow(answer), Narrow(static_cast<LPCWSTR>(QnGlobeInfo()->GetSetting(L"QN_OPEN", L"sQnfFile"))));
}

}  // namespace qn_menu_store_test
