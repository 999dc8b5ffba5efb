// Pastes of what another program offers on the desktop's clipboard: only
// the format a paste takes is read from it, an image is decoded only under
// the pixel bound its header must show, text that is not UTF-8 comes with
// replacement characters, and file addresses of another host are no files.
// The other program is a helper in plain Xlib that notes what it is asked.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "screen_fixture.h"

namespace {

using namespace zkscreen;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Paste : public Desktop {
 protected:
  void TearDown() override {
    ZkStopChild(pid_, 2000);
    Desktop::TearDown();
  }
  // The helper owns the clipboard with these (type, bytes) and the layer has
  // seen the clipboard change hands (the format given shows).
  void Offer(const std::vector<std::pair<std::string, std::string>>& contents, UINT shows) {
    ZkStopChild(pid_, 2000);
    const std::string dir = Server()->Folder();
    log_ = dir + "/offer" + std::to_string(++offers_) + ".log";
    std::vector<std::string> args{ZK_CLIP_OFFER, log_};
    for (size_t i = 0; i < contents.size(); ++i) {
      const std::string file = dir + "/offer" + std::to_string(offers_) + "." + std::to_string(i);
      std::ofstream(file, std::ios::binary) << contents[i].second;
      args.push_back(contents[i].first);
      args.push_back(file);
    }
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      Server()->BecomeClient(parent);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(PumpUntil([&] { return ReadAll(log_).find("ready\n") == 0; })) << "the helper never owned the clipboard";
    ASSERT_TRUE(PumpUntil([&] { return IsClipboardFormatAvailable(shows) != FALSE; })) << "the layer never saw the offer";
  }
  // The types the helper was asked for since it took the clipboard.
  std::vector<std::string> Asked() const {
    std::vector<std::string> out;
    std::istringstream in(ReadAll(log_).substr(6));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  static std::wstring Text() {
    std::wstring text = L"(none)";
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
      text = (const wchar_t*)GlobalLock(h);
      GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
  }
  static std::vector<std::wstring> PastedFiles() {
    std::vector<std::wstring> files;
    if (!OpenClipboard(nullptr)) return files;
    if (HANDLE h = GetClipboardData(CF_HDROP)) files = ZkDroppedFiles((HDROP)h);
    CloseClipboard();
    return files;
  }
  static long PeakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
  }
  pid_t pid_ = -1;
  int offers_ = 0;
  std::string log_;
};

// A PNG of 20,000 × 20,000 one-bit pixels, small (its rows are zeros) and whole.
std::string HugePng() {
  const std::string file = Server()->Folder() + "/huge.png";
  std::ofstream(Server()->Folder() + "/huge.py") << R"(
import struct, sys, zlib
w = h = 20000
row = bytes(1 + (w + 7) // 8)
z = zlib.compressobj(9)
data = b"".join(z.compress(row) for _ in range(h)) + z.flush()
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 1, 0, 0, 0, 0)) +
                              chunk(b"IDAT", data) + chunk(b"IEND", b""))
)";
  Server()->Run("/usr/bin/python3 '" + Server()->Folder() + "/huge.py' '" + file + "'");
  return ReadAll(file);
}

TEST_F(Paste, ATextPasteAsksOnlyForTextAndAnImageBeyondTheBoundIsRefusedFromItsHeader) {
  const std::string png = HugePng();
  ASSERT_GT(png.size(), 1000u);
  ASSERT_LT(png.size(), 1000000u);
  ASSERT_NO_FATAL_FAILURE(Offer({{"image/png", png}, {"UTF8_STRING", "beside the picture"}}, CF_DIB));
  const long before = PeakKb();
  EXPECT_EQ(Text(), L"beside the picture");
  EXPECT_EQ(Asked(), (std::vector<std::string>{"TARGETS", "UTF8_STRING"})) << "a text paste reads nothing else";

  ZkScriptedAnswers answers;
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
  EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
  CloseClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_NE(answers.shown()[0].text.find(L"20000 × 20000"), std::wstring::npos) << ZkToUtf8(answers.shown()[0].text);
  EXPECT_LT(PeakKb() - before, 200 * 1024) << "the image's 400 million pixels were made";
  EXPECT_EQ(Asked(), (std::vector<std::string>{"TARGETS", "UTF8_STRING", "image/png"})) << "asked once";
}

struct TextCase {
  const char* type;
  std::string bytes;
  std::wstring pasted;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.type << " of " << c.bytes.size() << " bytes"; }

class TextPaste : public Paste, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextPaste, KeepsEveryCharacterAndReplacesBytesThatAreNotText) {
  ASSERT_NO_FATAL_FAILURE(Offer({{GetParam().type, GetParam().bytes}}, CF_UNICODETEXT));
  EXPECT_EQ(Text(), GetParam().pasted);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_NE(GetClipboardData(CF_TEXT), nullptr) << "the 8-bit text is made from it";
  CloseClipboard();
}

INSTANTIATE_TEST_SUITE_P(
    Types, TextPaste,
    ::testing::Values(TextCase{"UTF8_STRING", "a\xff b\xe4\xb8 c \xe4\xb8\xad\n", L"a\uFFFD b\uFFFD c \u4E2D\n"},
                      TextCase{"text/plain;charset=utf-8", "\xc0\xafx", L"\uFFFD\uFFFDx"},
                      TextCase{"STRING", "caf\xe9", L"caf\u00E9"},
                      TextCase{"UTF8_STRING", "", L""}));

TEST_F(Paste, FileAddressesOfAnotherHostAreNoFiles) {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  const std::string dir = Server()->Folder();
  ASSERT_NO_FATAL_FAILURE(Offer({{"text/uri-list", "file://" + dir + "/a%20b\r\n"
                                                   "file://otherhost/etc/passwd\r\n"
                                                   "file://localhost" + dir + "/c\r\n"
                                                   "file://" + std::string(host) + dir + "/d\r\n"
                                                   "http://otherhost/e\r\n"}},
                                CF_HDROP));
  const std::wstring w(dir.begin(), dir.end());
  EXPECT_EQ(PastedFiles(), (std::vector<std::wstring>{w + L"/a b", w + L"/c", w + L"/d"}));
  // a list of nothing but other hosts' files gives no file list at all
  ASSERT_NO_FATAL_FAILURE(Offer({{"text/uri-list", "file://otherhost/etc/passwd\r\n"}, {"UTF8_STRING", "x"}},
                                CF_UNICODETEXT));
  EXPECT_TRUE(PastedFiles().empty());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
}

}  // namespace
