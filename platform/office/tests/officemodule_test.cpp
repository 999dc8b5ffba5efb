// The office library needs none of LibreOffice's libraries to load: UNO is
// a module it loads on the first attach. A headless run where they are
// missing reads and writes the workbook files and says why once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "office_support.h"

namespace officemodule_test {
namespace {


using officetest::TempDir;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) n++;
  return n;
}

TEST(OfficeModule, TheLibraryNamesNoUnoLibraryItsModuleDoes) {
  int status = -1;
  const std::string library = officetest::Run("readelf -d '" ZK_OFFICE_LIBRARY "'", &status);
  ASSERT_EQ(0, status);
  EXPECT_NE(library.find("(NEEDED)"), std::string::npos) << library;
  for (const char* uno : {"libuno_", "libreg", "libstore", "libcppu", "libsal"})
    EXPECT_EQ(library.find(uno), std::string::npos) << uno << "\n" << library;
  const std::string module = officetest::Run("readelf -d '" ZK_OFFICE_UNO_MODULE "'", &status);
  ASSERT_EQ(0, status);
  EXPECT_NE(module.find("libuno_cppu.so"), std::string::npos) << module;
}

// The probe runs in a mount namespace of its own where a part of
// LibreOffice is hidden: its UNO libraries (empty files in their place), or
// the whole installation.
TEST(OfficeModule, HeadlessRunsUseTheFilesWhenLibreOfficeOrItsUnoLibrariesAreHidden) {
  std::string unshare;
  for (const char* way : {"unshare -m", "unshare -rm"})
    if (officetest::Run(std::string(way) + " sh -c 'mount -t tmpfs none /mnt && echo yes' 2>/dev/null") == "yes\n") {
      unshare = way;
      break;
    }
  if (unshare.empty()) GTEST_SKIP() << "no mount namespace for the probe";
  if (access("/usr/lib/libreoffice/program/libuno_cppu.so.3", F_OK) != 0) GTEST_SKIP() << "LibreOffice is not installed";
  struct Case {
    const char* hidden;
    const char* hide;
    const char* said;
  } cases[] = {
      {"its UNO libraries",
       "for f in libuno_cppu.so.3 libuno_sal.so.3 libuno_cppuhelpergcc3.so.3; do "
       "mount --bind /dev/null /usr/lib/libreoffice/program/$f || exit 9; done",
       "LibreOffice 的 UNO 库无法加载"},
      {"LibreOffice", "mount -t tmpfs none /usr/lib/libreoffice || exit 9", "LibreOffice 未安装"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string book = dir.File("book.xlsx"), err = dir.File("err");
    int status = -1;
    const std::string out = officetest::Run(unshare + " sh -c '" + c.hide + "; exec env ZK_HEADLESS=1 " ZK_OFFICE_PROBE " " + book +
                                    "' 2>'" + err + "'",
                                &status);
    const std::string said = officetest::ReadAll(err);
    ASSERT_EQ(0, status) << c.hidden << "\n" << out << said;
    EXPECT_EQ(out, "attached=0 uno-mapped=0\n") << c.hidden;
    EXPECT_EQ(Count(said, c.said), 1u) << c.hidden << "\n" << said;
    EXPECT_EQ(Count(said, "office: "), 1u) << c.hidden << "\n" << said;
    const std::string a1 = officetest::Python(
        dir, "import openpyxl\nprint(openpyxl.load_workbook('" + book + "').active['A1'].value)\n");
    EXPECT_EQ(a1, "无 UNO\n") << c.hidden;
  }
}

}  // namespace
}  // namespace officemodule_test
