// The download dialog against a loopback server: a complete file on OK with
// progress shown, and nothing left behind by a cancel, a failed answer or
// credentials refused over plain http.
#include <gtest/gtest.h>

#include <loopback_server.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <wininet.h>

#include "CHttpDownloadDlg.h"
#include "kits_prompts.h"
#include "kits_temp.h"

namespace {

using kits_test::Prompts;
using kits_test::TempDir;

// Records what the dialog shows at each progress step. The checks run only inside OnProgress, so
// with no progress at all barShown stays true; a test has to assert that seen is not empty before
// it can rely on it.
class CWatchedDownload : public CHttpDownloadDlg {
 public:
  std::vector<ULONGLONG> seen;
  std::vector<CString> transferTexts;
  bool barShown = true;  // every control the user watches, at each step

 protected:
  void OnProgress(ULONGLONG received, LONGLONG) override {
    seen.push_back(received);
    CString t;
    GetDlgItemText(IDC_TRANSFER, t);
    transferTexts.push_back(t);
    // WS_VISIBLE is read from each control's own style, so the result doesn't depend on whether
    // the dialog around it is visible. One hidden control at one step sets barShown to false for
    // good.
    for (int id : {(int)IDC_STATUS, (int)IDC_PROGRESS, (int)IDC_TRANSFER, IDCANCEL})
      if (!(GetDlgItem(id)->GetStyle() & WS_VISIBLE)) barShown = false;
  }
};

// Counts the direct entries of the folder, subfolders included but not entered. The
// default-constructed iterator is the end marker.
size_t FilesIn(const TempDir& dir) {
  return (size_t)std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator());
}

TEST(Download, CompleteFileOnOkWithProgress) {
  std::string body;
  // The repeating alphabet makes a lost piece visible in the content: 65536 % 26 is 16, so
  // dropping one 64 KB block would shift every letter after it.
  for (int i = 0; i < 300000; ++i) body += (char)('a' + i % 26);
  LoopbackServer server({{"/store/tool.zip", LoopbackServer::Ok(body)}});
  ASSERT_TRUE(server.ok());
  TempDir dir;
  Prompts prompts;  // nobody cancels
  CWatchedDownload dlg;
  dlg.m_sURLToDownload = server.url("/store/tool.zip").c_str();
  dlg.m_sFileToDownloadInto = dir.W("tool.zip").c_str();
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(kits_test::ReadFile(dir / "tool.zip"), body);
  // Exactly one entry also rules out a partial or temporary file left beside the finished one.
  EXPECT_EQ(FilesIn(dir), 1u);
  EXPECT_EQ(dlg.GetError(), 0u);
  EXPECT_EQ(dlg.GetBytesReceived(), body.size());
  ASSERT_FALSE(dlg.seen.empty());
  EXPECT_EQ(dlg.seen.back(), body.size());
  // Equal neighbours pass, so a count may be reported twice but may not go backwards.
  EXPECT_TRUE(std::is_sorted(dlg.seen.begin(), dlg.seen.end()));
  EXPECT_NE(dlg.transferTexts.back().Find(L"KB"), -1) << (LPCTSTR)dlg.transferTexts.back();
  EXPECT_TRUE(dlg.barShown) << "the progress bar or a text of the dialog is hidden";
  ASSERT_EQ(prompts.Count(ZkPromptKind::Dialog), 1u);
  EXPECT_EQ(prompts.Count(ZkPromptKind::MessageBox), 0u);
  EXPECT_EQ(prompts.seen[0].fields.at(L"url"), ZkFromUtf8(server.url("/store/tool.zip")));
}

TEST(Download, FailuresAndRefusalsLeaveNoFile) {
  LoopbackServer server({{"/gone", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\nConnection: close\r\n\r\nno!"},
                         {"/ok", LoopbackServer::Ok("fine")},
                         {"/file", LoopbackServer::Redirect("file:///etc/passwd")},
                         {"/loop", LoopbackServer::Redirect("/loop")}});
  ASSERT_TRUE(server.ok());
  // Every refusal says why: the status, the address a redirect led to, the
  // file that could not be written.
  struct {
    const char* what;
    std::string path;
    const wchar_t* user;
    const wchar_t* messagePart;
    bool oldFile;  // a file of that name was there before
    // Rows that give five values get this default; only the last row names a path inside a folder
    // that doesn't exist.
    const char* into = "out.bin";
  } cases[] = {
      {"not found", "/gone", L"", L"404", false},
      {"not found, older file kept", "/gone", L"", L"404", true},
      {"credentials over plain http", "/ok", L"admin", L"HTTPS", false},
      {"a redirect to a local file", "/file", L"", L"转向了 file:///etc/passwd", false},
      {"redirects without end", "/loop", L"", L"转向的次数过多", false},
      {"a folder that is not there", "/ok", L"", L"无法写入", false, "missing/out.bin"},
  };
  for (auto& c : cases) {
    TempDir dir;
    if (c.oldFile) kits_test::WriteFile(dir / "out.bin", "old");
    Prompts prompts;
    prompts.Answer(IDOK);  // the failure message
    // The server is shared by all rows and has already logged requests from earlier ones, so the
    // last check compares with this count and not with zero.
    size_t before = server.requests().size();
    CHttpDownloadDlg dlg;
    dlg.m_sURLToDownload = server.url(c.path).c_str();
    dlg.m_sFileToDownloadInto = dir.W(c.into).c_str();
    dlg.m_sUserName = c.user;
    // Set in every row, so the search for it in the message text means something even where no
    // user name is given.
    dlg.m_sPassword = L"secret";
    // A failure returns the same code as a user's cancel; the message box checked next is what
    // tells them apart.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.what;
    const ZkPrompt* box = prompts.Last(ZkPromptKind::MessageBox);
    ASSERT_NE(box, nullptr) << c.what;
    EXPECT_NE(box->text.find(c.messagePart), std::wstring::npos) << c.what << ": " << ZkToUtf8(box->text);
    EXPECT_EQ(box->text.find(L"secret"), std::wstring::npos) << c.what;
    if (c.oldFile) {
      EXPECT_EQ(kits_test::ReadFile(dir / "out.bin"), "old") << c.what;
      EXPECT_EQ(FilesIn(dir), 1u) << c.what;
    } else {
      EXPECT_EQ(FilesIn(dir), 0u) << c.what;
    }
    if (*c.user) {
      EXPECT_EQ(server.requests().size(), before) << c.what << ": nothing sent";
    }
  }
}

TEST(Download, CancelWhileTheTransferRuns) {
  // The header promises 1000000 bytes but only 200000 follow, so the download can't complete
  // before Cancel is pressed.
  LoopbackServer server({{"/slow", LoopbackServer::Stall("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" +
                                                         std::string(200000, 'x'))}});
  ASSERT_TRUE(server.ok());
  TempDir dir;
  CWatchedDownload dlg;
  dlg.m_sURLToDownload = server.url("/slow").c_str();
  dlg.m_sFileToDownloadInto = dir.W("slow.bin").c_str();
  int boxes = 0;
  bool sawProgress = false;
  // Runs while DoModal is still blocking and captures this test's locals by reference, so the
  // previous answerer must be put back before they go out of scope.
  ZkAnswerer prev = ZkSetAnswerer([&](const ZkPrompt& p) {
    if (p.kind == ZkPromptKind::MessageBox) {
      ++boxes;
      return ZkAnswer{IDOK, L""};
    }
    // the user watches the bar move, then presses Cancel
    CWnd* live = CWnd::FromHandle(p.owner);
    // Waits for the first non-zero count, for at most 3000 rounds of 2 ms sleep, about 6 seconds.
    // The empty test comes first because back() on an empty vector is undefined.
    for (int i = 0; i < 3000 && (dlg.seen.empty() || dlg.seen.back() == 0); ++i) {
      ZkAdvanceAndPump(60);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Evaluated again because the loop may also have run out of rounds. Cancel is pressed either
    // way, and the missing progress is reported after the dialog closes.
    sawProgress = !dlg.seen.empty() && dlg.seen.back() > 0;
    ZkPressButton(live, IDCANCEL);
    return ZkAnswer{0, L""};
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  ZkSetAnswerer(prev);
  EXPECT_EQ(boxes, 0);  // a cancel is no failure to report
  EXPECT_EQ(FilesIn(dir), 0u);
  // Either code counts as a cancel: the general Windows one or the one WinINet reports for an
  // operation broken off.
  EXPECT_TRUE(dlg.GetError() == ERROR_CANCELLED || dlg.GetError() == ERROR_INTERNET_OPERATION_CANCELLED)
      << dlg.GetError();
  EXPECT_TRUE(sawProgress);
  EXPECT_GT(dlg.GetBytesReceived(), 0u);  // it had started (progress comes with each piece read, not each 64 KB)
}

}  // namespace
