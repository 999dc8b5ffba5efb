// The project panel in the host as a user meets it: shown at the left at
// start, hidden and shown by ZARN, kept off the top, floating no smaller than
// its minimum, closed, and where the user left it at the next run.
#include <gtest/gtest.h>

#include <libgen.h>

#include <string>

#include "host_install.h"
#include "zkwin.h"

namespace {

std::string BaseName(const std::string& path) {
  std::string copy = path;
  return basename(&copy[0]);
}

// Finds each line in order; the offset after the last.
void ExpectInOrder(const std::string& out, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = out.find(line, at);
    ASSERT_NE(std::string::npos, found) << "missing \"" << line << "\" after offset " << at << " in:\n" << out;
    at = found + line.size();
  }
}

// The four numbers printed after "what: ".
std::vector<int> RectOf(const std::string& out, const std::string& what) {
  std::vector<int> r(4, 0);
  const size_t at = out.find("\n" + what + ": ");
  if (at == std::string::npos) return r;
  sscanf(out.c_str() + at + what.size() + 3, "%d %d %d %d", &r[0], &r[1], &r[2], &r[3]);
  return r;
}

TEST(ProjPanelInHost, ZarnTogglesTheBarWhichKeepsItsPlaceAcrossRuns) {
  PrivateInstall install(ZK_PRAVIK_MODULE);
  ASSERT_TRUE(install.ok);
  const std::string pravik = install.program(BaseName(ZK_PRAVIK_MODULE));
  const std::string png = install.work.file("frame.png");
  int status = -1;
  std::string out = install.runHost("ARXLOAD " + pravik + "\nARXLOAD " + ZK_SHELL_PANEL +
                                        "\nZKPANEL\nZARN\nZKPANEL\nZARN\nZKPANEL\nZKPANELTOP\nZKPANEL\n"
                                        "ZKPANELPNG\n" + png + "\nZKPANELFLOAT\nZKPANELRIGHT\nZKPANEL\nZKPANELKEYS\n"
                                        "ZKPANELCLOSE\nZKPANEL\nARXUNLOAD " + pravik + "\nZKPANEL\n",
                                    {}, status);
  EXPECT_EQ(0, status) << out;
  ExpectInOrder(out, {"panel: shown 1 at left", "panel: shown 0 at left", "panel: shown 1 at left", "dock top: 0",
                      "panel: shown 1 at left", "png: 1", "floating: 1 200x600", "dock right: 1",
                      "panel: shown 1 at right", "panel after keys: 1", "panel: shown 0 at right", "panel: none"});

  // Pixels of the frame: the bar's title strip, the folder tool bar's
  // buttons and the slider's title buttons with the tree below them.
  const std::vector<int> bar = RectOf(out, "bar"), tools = RectOf(out, "folder bar"), slider = RectOf(out, "slider");
  ASSERT_GT(bar[2] - bar[0], 150) << out;
  ASSERT_GT(tools[2] - tools[0], 50) << out;
  ASSERT_GT(slider[3] - slider[1], 100) << out;
  char script[2048];
  snprintf(script, sizeof script,
           "from PIL import Image\n"
           "im = Image.open('%s').convert('RGB')\n"
           "def colours(l, t, r, b):\n"
           "  return len(set(im.getpixel((x, y)) for x in range(l, r) for y in range(t, b)))\n"
           "assert im.getpixel((%d, %d)) != im.getpixel((%d, %d)), 'title strip'\n"
           "assert colours(%d, %d, %d, %d) >= 3, 'tool bar buttons'\n"
           "assert colours(%d, %d, %d, %d) >= 3, 'title buttons'\n"
           "assert colours(%d, %d, %d, %d) >= 2, 'tree'\n"
           "print('ok')\n",
           png.c_str(), bar[0] + 60, bar[1] + 12, bar[0] + 60, bar[1] + 40, tools[0], tools[1], tools[2], tools[3],
           slider[0], slider[1], slider[2], slider[1] + 24, slider[0], slider[1] + 24, slider[2], slider[3]);
  std::string said;
  EXPECT_EQ(0, runPython(script, said)) << said;
  EXPECT_EQ("ok\n", said);

  // Closed by the user: the next run keeps it hidden until ZARN, which shows
  // it where it was left.
  out = install.runHost("ARXLOAD " + pravik + "\nARXLOAD " + ZK_SHELL_PANEL + "\nZKPANEL\nZARN\nZKPANEL\n", {},
                        status);
  EXPECT_EQ(0, status) << out;
  ExpectInOrder(out, {"panel: none", "panel: shown 1 at right"});
}

}  // namespace
