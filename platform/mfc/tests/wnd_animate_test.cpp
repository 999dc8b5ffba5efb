// AnimateWindow's blend as alpha steps on the process clock, and metafile
// DCs given a file name writing the picture there when they close.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "wndanimate.h"
#include "zkwin.h"

namespace wnd_animate_test {

namespace {

// Gives -1 when the window has no layered attributes to read, a value no real alpha (0 to 255) can
// take, so "not layered" and "fully transparent" stay distinct.
int Alpha(HWND w) {
  BYTE a = 0;
  COLORREF key = 0;
  DWORD flags = 0;
  return GetLayeredWindowAttributes(w, &key, &a, &flags) ? a : -1;
}

// Freezes the process clock for one test. The destructor lifts the override even when a failed
// ASSERT leaves the test early.
struct Clock {
  Clock() { ZkSetClockOverride(133000000000000000ULL, 5000); }
  ~Clock() { ZkClearClockOverride(); }
};

}  // namespace

TEST(AnimateWindow, BlendFadesOverTheTimeAndKeepsTheWindowsAlpha) {
  Clock clock;
  HWND layered = CreateWindowExW(WS_EX_LAYERED, L"AfxWnd", L"a", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
  HWND plain = CreateWindowExW(0, L"AfxWnd", L"b", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(SetLayeredWindowAttributes(layered, 0, 168, LWA_ALPHA));
  struct Case {
    HWND w;
    int alphaAfter;  // -1: not layered
  } cases[] = {{layered, 168}, {plain, -1}};
  for (const Case& c : cases) {
    ULONGLONG start = GetTickCount64();
    EXPECT_TRUE(AnimateWindow(c.w, 300, AW_BLEND | AW_HIDE));
    // Equality is exact because nothing but the animation moves the overridden clock: no allowance
    // for real time is needed.
    EXPECT_EQ(300u, GetTickCount64() - start);
    EXPECT_FALSE(IsWindowVisible(c.w));
    // The fade steps the alpha, so it has to be put back: 168 for the layered window, while the
    // plain one must end without the layered style it did not have before.
    EXPECT_EQ(c.alphaAfter, Alpha(c.w));
    EXPECT_EQ(c.alphaAfter >= 0, (GetWindowLongW(c.w, GWL_EXSTYLE) & WS_EX_LAYERED) != 0);
    // hiding a hidden window does nothing and takes no time
    start = GetTickCount64();
    EXPECT_FALSE(AnimateWindow(c.w, 300, AW_BLEND | AW_HIDE));
    EXPECT_EQ(0u, GetTickCount64() - start);
    // fading in shows it
    EXPECT_TRUE(AnimateWindow(c.w, 200, AW_BLEND));
    EXPECT_TRUE(IsWindowVisible(c.w));
    // Start was read before the refused call, which took 0, so 200 is the fade-in alone.
    EXPECT_EQ(200u, GetTickCount64() - start);
  }
  EXPECT_FALSE(AnimateWindow(nullptr, 100, AW_BLEND | AW_HIDE));
  DestroyWindow(layered);
  DestroyWindow(plain);
}

TEST(EnhMetaFile, ANamedMetafileIsWrittenWhenItCloses) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zk_emf_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::wstring file = (dir / "pic.emf").wstring();
  // The description counts 8 units: "zk" and its null (3), "pic" and its null (4), and the null
  // the literal itself ends with.
  HDC meta = CreateEnhMetaFileW(nullptr, file.c_str(), nullptr, L"zk\0pic\0");
  ASSERT_TRUE(meta);
  RECT box{10, 10, 60, 40};
  FillRect(meta, &box, (HBRUSH)GetStockObject(BLACK_BRUSH));
  EXPECT_FALSE(std::filesystem::exists(dir / "pic.emf")) << "written only on close";
  HENHMETAFILE mf = CloseEnhMetaFile(meta);
  ASSERT_TRUE(mf);
  std::ifstream in(dir / "pic.emf", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // "ZKEM", the header as held, the description's UTF-16 units, an SVG document
  ASSERT_GT(bytes.size(), 4 + sizeof(ENHMETAHEADER));
  EXPECT_EQ("ZKEM", bytes.substr(0, 4));
  ENHMETAHEADER held, written;
  ASSERT_EQ(sizeof held, GetEnhMetaFileHeader(mf, sizeof held, &held));
  // The header sits at offset 4 of a byte string, so it is copied out rather than read through a
  // cast pointer.
  memcpy(&written, bytes.data() + 4, sizeof written);
  EXPECT_EQ(0, memcmp(&held, &written, sizeof held));
  EXPECT_EQ(8u, written.nDescription);
  // Units are two bytes each, so 8 of them put the SVG 16 bytes after the header.
  const size_t svg = 4 + sizeof(ENHMETAHEADER) + 2 * written.nDescription;
  EXPECT_EQ('z', bytes[4 + sizeof(ENHMETAHEADER)]);
  EXPECT_NE(std::string::npos, bytes.find("<svg", svg));
  // The box is 60 - 10 = 50 wide. The closing quote is left out so that a unit may follow the
  // number.
  EXPECT_NE(std::string::npos, bytes.find("width=\"50", svg)) << bytes.substr(svg, 300);
  EXPECT_TRUE(DeleteEnhMetaFile(mf));
  // A file that cannot be written: no metafile.
  const std::wstring nowhere = (dir / "missing" / "pic.emf").wstring();
  meta = CreateEnhMetaFileW(nullptr, nowhere.c_str(), nullptr, nullptr);
  // Creation succeeds although the folder is missing; the failure shows at close.
  ASSERT_TRUE(meta);
  FillRect(meta, &box, (HBRUSH)GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(nullptr, CloseEnhMetaFile(meta));
  std::filesystem::remove_all(dir);
}

}  // namespace wnd_animate_test
