// Printing to the system's printers: a CUPS server of the test's own with raw
// queues; what the print dialog offers, the job each printer receives (read
// back by pdftotext), copies, and failures that say why.
#include <afxdlgs.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dc_fixture.h"
#include "private_cups.h"
#include "scoped_env.h"
#include "wndprinter.h"
#include "test_folder.h"

namespace {

// Prints through the print dialog and printer device contexts to a private CUPS server and
// examines the jobs that arrive, then puts failing servers in its place and examines the reason
// given. The fixture's tests share one server with two queues; jobs go to zk_draft, and two tests
// rely on zk_office staying empty. The failure tests point CUPS_SERVER at a BrokenCups or an
// unusable address, shorten the timeouts, and read the reason from ZkLastPrintError or from the
// dialog's prompt. Answerer and timeouts outlive a single call, so the tests set them back.
class SystemPrinters : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cups_ = new ZkPrivateCups();
    if (cups_->ready()) {
      // The second queue is added only if the first succeeded, and ready_ stays false unless both
      // did. The extra argument makes zk_office the default printer.
      ready_ = cups_->addQueue("zk_draft", "Draft printer") && cups_->addQueue("zk_office", "Office printer", true);
    }
  }
  static void TearDownTestSuite() {
    delete cups_;
    cups_ = nullptr;
  }
  void SetUp() override {
    // Without a running server the tests are skipped with the reason, but a server that runs and
    // could not set up its queues is a failure, shown with its log.
    if (!cups_->ready()) GTEST_SKIP() << cups_->why();
    ASSERT_TRUE(ready_) << cups_->read("log/error_log");
  }
  // Prints `pages` pages, each with its own line, on the DC the dialog gave.
  static int PrintPages(HDC h, int pages, const wchar_t* title = L"Report") {
    CDC dc;
    dc.Attach(h);
    DOCINFOW di{};
    di.cbSize = sizeof di;
    di.lpszDocName = title;
    int rc = dc.StartDoc(&di);
    // StartDoc returns zero or less on failure; the loop then prints nothing and that code is
    // handed back.
    for (int p = 1; rc > 0 && p <= pages; ++p) {
      dc.StartPage();
      const CString line = CString(L"Printed page ") + std::to_wstring(p).c_str();
      dc.TextOut(600, 600, line);
      dc.EndPage();
    }
    // After the pages, the result of EndDoc replaces that of StartDoc, so a positive return means
    // the job was also finished without an error.
    rc = rc > 0 ? dc.EndDoc() : rc;
    dc.DeleteDC();
    return rc;
  }
  static ZkPrivateCups* cups_;
  static bool ready_;
};
ZkPrivateCups* SystemPrinters::cups_ = nullptr;
bool SystemPrinters::ready_ = false;

TEST_F(SystemPrinters, AreListedWithTheirDescriptionsAndTheDefault) {
  std::vector<ZkSystemPrinter> list = ZkSystemPrinters();
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ(CString(L"zk_draft"), list[0].name);
  EXPECT_EQ(CString(L"Draft printer"), list[0].info);
  EXPECT_FALSE(list[0].isDefault);
  EXPECT_EQ(CString(L"zk_office"), list[1].name);
  EXPECT_TRUE(list[1].isDefault);
}

TEST_F(SystemPrinters, ThePrintDialogOffersThemBesideThePdfPrinterAndTheChosenOneGetsTheJob) {
  std::wstring offered;
  // Stands in for the user: records the printers offered, picks zk_draft and confirms. Other
  // prompts get the default answer. The lambda refers to a local variable, so the earlier answerer
  // is put back right after the dialog.
  ZkAnswerer before = ZkSetAnswerer([&](const ZkPrompt& p) {
    ZkAnswer a;
    if (p.kind != ZkPromptKind::PrintDialog) return ZkDefaultAnswer(p);
    offered = p.fields.at(L"printers");
    a.id = IDOK;
    a.text = L"printer:zk_draft";
    return a;
  });
  // PD_RETURNDC makes the dialog create the device context that PrintPages later takes over and
  // deletes.
  CPrintDialog dlg(FALSE, PD_ALLPAGES | PD_RETURNDC);
  dlg.m_pd.nCopies = 2;
  ASSERT_EQ(IDOK, dlg.DoModal());
  ZkSetAnswerer(before);
  EXPECT_EQ(L"Zarnek PDF\nzk_draft\nzk_office", offered);
  EXPECT_EQ(CString(L"zk_draft"), dlg.GetDeviceName());
  EXPECT_GT(PrintPages(dlg.GetPrinterDC(), 2), 0);

  std::vector<std::string> jobs = cups_->jobs("zk_draft", 1);
  ASSERT_EQ(1u, jobs.size());
  const std::string text = ZkRunCommand("pdftotext '" + jobs[0] + "' - 2>&1");
  EXPECT_NE(std::string::npos, text.find("Printed page 1")) << text;
  EXPECT_NE(std::string::npos, text.find("Printed page 2")) << text;
  const std::string info = ZkRunCommand("pdfinfo '" + jobs[0] + "'");
  ASSERT_NE(std::string::npos, info.find("Pages:")) << info;
  // The label "Pages:" has 6 characters, so atoi starts just behind it and skips the blanks. Two
  // pages in two copies must still be a document of 2 pages; 4 would mean that the copies had been
  // written out as pages.
  EXPECT_EQ(2, atoi(info.c_str() + info.find("Pages:") + 6)) << info;
  // Replaces the last four characters of the job's file name, its extension, with ".copies" to
  // find the copy count stored beside it.
  EXPECT_EQ("2\n", cups_->read(jobs[0].substr(0, jobs[0].size() - 4) + ".copies"));
  EXPECT_TRUE(cups_->jobs("zk_office", 0).empty());
}

TEST_F(SystemPrinters, AFileNamedByTheDocumentStillGetsTheDocument) {
  const ZkTestFolder temp("zk-print-");
  ASSERT_FALSE(temp.path().empty());
  const std::string folder = temp.path();
  const std::wstring out = ZkFromUtf8(folder + "/doc.pdf");
  HDC h = CreateDCW(L"WINSPOOL", L"zk_office", nullptr, nullptr);
  CDC dc;
  dc.Attach(h);
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = L"Doc";
  // Naming an output file sends the document there instead of to the queue, which is why zk_office
  // must have no job afterwards.
  di.lpszOutput = out.c_str();
  ASSERT_GT(dc.StartDoc(&di), 0);
  dc.StartPage();
  dc.TextOut(100, 100, L"to the file");
  dc.EndPage();
  EXPECT_GT(dc.EndDoc(), 0);
  EXPECT_NE(std::string::npos, ZkRunCommand("pdftotext '" + folder + "/doc.pdf' -").find("to the file"));
  EXPECT_TRUE(cups_->jobs("zk_office", 0).empty());
}

TEST_F(SystemPrinters, AJobForAPrinterThatIsNotThereFailsAndSaysWhy) {
  HDC h = CreateDCW(L"WINSPOOL", L"zk_missing", nullptr, nullptr);
  // PrintPages passes on the code of StartDoc or EndDoc, so the check holds at whichever of the
  // two the missing printer is noticed.
  EXPECT_LT(PrintPages(h, 1), 0);
  EXPECT_FALSE(ZkLastPrintError().IsEmpty());
}

// A server on a socket of the test's folder that CUPS_SERVER names and that
// fails in one way: nothing there, refusing, accepting and never answering,
// closing, answering 503, or answering something that is not IPP.
class BrokenCups {
 public:
  enum Kind { NoSocket, Refuses, Silent, Closes, Busy, NotIpp };
  // The kind's number is part of the socket's name, so servers of different kinds can share a
  // folder: Busy, for example, uses cups4.sock.
  BrokenCups(const std::string& folder, Kind kind)
      : m_kind(kind), m_path(folder + "/cups" + std::to_string((int)kind) + ".sock") {
    if (kind == NoSocket) return;
    m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // snprintf cuts the path to the size of sun_path and always terminates it.
    snprintf(a.sun_path, sizeof a.sun_path, "%s", m_path.c_str());
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    if (kind == Refuses) return;  // the socket stands, nobody listens
    // Listening starts before the thread does, so a client can connect as soon as the constructor
    // returns, even if Serve is not running yet.
    listen(m_fd, 8);
    m_thread = std::thread([this] { Serve(); });
  }
  ~BrokenCups() {
    // Serve sees the flag after at most one poll timeout, about 20 ms when idle. The join comes
    // before the close so that the thread never polls a descriptor already given back.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) close(m_fd);
  }
  const std::string& path() const { return m_path; }

 private:
  void Serve() {
    // Slot 0 is the listening socket and later slots are connections. The heads list has an unused
    // first entry so that one index serves both lists.
    std::vector<pollfd> fds{{m_fd, POLLIN, 0}};
    std::vector<std::string> heads{""};
    while (!m_stop) {
      if (poll(fds.data(), fds.size(), 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        const int c = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) {
          fds.push_back({c, POLLIN, 0});
          heads.emplace_back();
        }
      }
      // A connection accepted just above has revents 0 and is passed over until the next poll.
      for (size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        const ssize_t n = recv(fds[i].fd, buf, sizeof buf, 0);
        if (n > 0) heads[i].append(buf, (size_t)n);
        const bool headIn = heads[i].find("\r\n\r\n") != std::string::npos;
        // A silent server keeps reading and never replies; the other kinds wait for the blank line
        // that ends the request head. When the client has closed or recv fails, n is not positive
        // and the connection is closed below.
        if (n > 0 && (m_kind == Silent || !headIn)) continue;
        if (n > 0 && m_kind == Busy) Send(fds[i].fd, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
        if (n > 0 && m_kind == NotIpp)
          Send(fds[i].fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 13\r\n\r\n<html></html>");
        // For Closes neither reply above applies, so the client sees the connection end without an
        // answer.
        close(fds[i].fd);
        // The slot stays in place so that the indexes still match; poll ignores negative
        // descriptors.
        fds[i].fd = -1;
      }
    }
    // Connections still open when the server stops, such as those of a silent one, are closed
    // here.
    for (size_t i = 1; i < fds.size(); ++i)
      if (fds[i].fd >= 0) close(fds[i].fd);
  }
  // With MSG_NOSIGNAL a client that has already gone causes an error return instead of a SIGPIPE
  // that would end the test process.
  static void Send(int fd, const std::string& s) { send(fd, s.data(), s.size(), MSG_NOSIGNAL); }

  Kind m_kind;
  std::string m_path;
  int m_fd = -1;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// Each way a server can fail ends the printer list and a job within the
// deadlines, and the reason names the server and what it did.
TEST(CupsFailures, ListAndJobEndInTimeAndSayWhatTheServerDid) {
  const ZkTestFolder folder("zk-cups-broken-");
  ASSERT_FALSE(folder.path().empty());
  // In milliseconds: the 500 appears in the silent server's message as 0.5 s.
  ZkSetPrintTimeouts(500, 500);
  const struct {
    BrokenCups::Kind kind;
    const wchar_t* said;
  } cases[] = {
      {BrokenCups::NoSocket, L"there is no server socket"},
      {BrokenCups::Refuses, L"refused the connection"},
      {BrokenCups::Silent, L"no answer within 0.5 s"},
      {BrokenCups::Closes, L"closed the connection without an answer"},
      {BrokenCups::Busy, L"answered HTTP 503"},
      {BrokenCups::NotIpp, L"text/html, not IPP"},
  };
  // Just a PDF header line is enough, since none of these servers accepts a job.
  const std::vector<unsigned char> pdf{'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'};
  for (const auto& c : cases) {
    BrokenCups server(folder.path(), c.kind);
    // Declared after the server and so destroyed first: CUPS_SERVER stops naming the socket before
    // the server behind it goes away.
    ZkScopedEnv env("CUPS_SERVER", server.path());
    const CString server_name = CString(L"CUPS server ") + ZkFromUtf8(server.path()).c_str() + L": ";
    SCOPED_TRACE(ZkToUtf8(c.said));
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ZkSystemPrinters().empty());
    // The limit is far above the half-second timeouts, which leaves room for a slow machine but
    // not for waits that ignore them.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // Find returning 0 means the message begins with the server's name; the reason may follow
    // anywhere after it.
    EXPECT_EQ(0, ZkLastPrintError().Find(server_name)) << ZkToUtf8((LPCTSTR)ZkLastPrintError());
    EXPECT_NE(-1, ZkLastPrintError().Find(c.said)) << ZkToUtf8((LPCTSTR)ZkLastPrintError());

    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ZkPrintOnSystemPrinter(L"zk_draft", pdf, L"Report", 1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(0, ZkLastPrintError().Find(server_name)) << ZkToUtf8((LPCTSTR)ZkLastPrintError());
    EXPECT_NE(-1, ZkLastPrintError().Find(c.said)) << ZkToUtf8((LPCTSTR)ZkLastPrintError());
  }
  ZkSetPrintTimeouts(0, 0);
}

// A connection that cannot be made says what happened, whichever errno the
// attempt ended with: a refused TCP port is refused, not "host is down".
TEST(CupsFailures, AFailedConnectionSaysWhatHappened) {
  const ZkTestFolder folder("zk-cups-connect-");
  ASSERT_FALSE(folder.path().empty());
  ZkSetPrintTimeouts(1000, 1000);
  // a TCP port nobody listens on: bound, its number noted, closed again
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof in;
  // The port was left at zero, so the system picks a free one, and getsockname then tells which.
  ASSERT_EQ(0, bind(probe, reinterpret_cast<sockaddr*>(&in), sizeof in));
  ASSERT_EQ(0, getsockname(probe, reinterpret_cast<sockaddr*>(&in), &len));
  close(probe);
  const std::string refusedPort = "127.0.0.1:" + std::to_string(ntohs(in.sin_port));
  // a plain file where a folder of the socket's path should be
  const std::string file = folder.path() + "/plain";
  FILE* plain = fopen(file.c_str(), "w");
  ASSERT_NE(nullptr, plain);
  fclose(plain);
  // a datagram socket where the stream socket should be
  const std::string dgram = folder.path() + "/dgram.sock";
  // Stays open until the cases are done, because the path must lead to a live socket of the wrong
  // type rather than to one left behind by a closed socket.
  const int d = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un un{};
  un.sun_family = AF_UNIX;
  snprintf(un.sun_path, sizeof un.sun_path, "%s", dgram.c_str());
  ASSERT_EQ(0, bind(d, reinterpret_cast<sockaddr*>(&un), sizeof un));
  // The name of 200 letters cannot fit in sun_path, which holds 108 bytes on Linux, so that case
  // has to fail before a connection is tried.
  const struct {
    std::string server;
    const wchar_t* said;
  } cases[] = {
      {refusedPort, L"refused the connection"},
      {file + "/cups.sock", L"is not a folder"},
      {dgram, L"not a stream socket"},
      {folder.path() + "/" + std::string(200, 'n') + ".sock", L"path is too long"},
      {folder.path() + "/missing.sock", L"there is no server socket"},
  };
  for (const auto& c : cases) {
    ZkScopedEnv env("CUPS_SERVER", c.server);
    SCOPED_TRACE(c.server);
    EXPECT_TRUE(ZkSystemPrinters().empty());
    const std::string said = ZkToUtf8((LPCTSTR)ZkLastPrintError());
    EXPECT_NE(-1, ZkLastPrintError().Find(c.said)) << said;
    EXPECT_EQ(std::string::npos, said.find("down")) << said;
  }
  close(d);
  ZkSetPrintTimeouts(0, 0);
}

// The print dialog still opens with the PDF printer when the server never
// answers, and tells why the system's printers are missing.
TEST(CupsFailures, ThePrintDialogSaysWhyThePrintersAreMissing) {
  const ZkTestFolder folder("zk-cups-broken-");
  ASSERT_FALSE(folder.path().empty());
  // The message checked at the end says 2 s, which comes from the second value: that one limits
  // the wait for an answer.
  ZkSetPrintTimeouts(500, 2000);
  BrokenCups server(folder.path(), BrokenCups::Silent);
  ZkScopedEnv env("CUPS_SERVER", server.path());
  ZkPrompt shown;
  ZkAnswerer before = ZkSetAnswerer([&](const ZkPrompt& p) {
    if (p.kind != ZkPromptKind::PrintDialog) return ZkDefaultAnswer(p);
    // Copies the prompt, since its fields are examined after the dialog has closed.
    shown = p;
    return ZkAnswer{IDCANCEL, L""};
  });
  CPrintDialog dlg(FALSE, PD_ALLPAGES);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  // one wait for a silent server, not one for each request libcups makes
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  ZkSetAnswerer(before);
  ZkSetPrintTimeouts(0, 0);
  EXPECT_EQ(L"Zarnek PDF", shown.fields[L"printers"]);
  // A position of 0 means that the error begins with the server's name.
  EXPECT_EQ(0u, shown.fields[L"printersError"].find(L"CUPS server " + ZkFromUtf8(server.path())));
  EXPECT_NE(std::wstring::npos, shown.fields[L"printersError"].find(L"no answer within 2 s"));
}

}  // namespace
