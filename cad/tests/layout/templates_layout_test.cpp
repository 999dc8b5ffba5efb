// Every dialog template of the suite's libraries and plug-ins, opened at its
// font's real size at the usual and at twice the screen's scale: each label
// whole, each control inside its dialog and inside the frame of the group box
// holding it, no two controls over one another. The list of what was checked
// is printed.
#include <afxwin.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "layout_check.h"
#include "screen_dpi.h"

namespace {

TEST(TemplatesLayout, EveryTemplateShowsItsTextsWholeWithNothingOverOrOutside) {
  // the plug-ins register their templates as they load
  std::stringstream plugins(ZK_LAYOUT_PLUGINS);
  std::string path;
  while (std::getline(plugins, path, '|'))
    ASSERT_NE(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL), nullptr) << path << ": " << dlerror();
  for (int dpi : {96, 192}) {
    SCOPED_TRACE(std::to_string(dpi) + " dots an inch");
    ZkScreenDpiForTest scale(dpi);
    int count = 0;
    std::vector<std::wstring> faults = layout_check::CheckTemplates(
        {}, &count,
        {{233, L"", "the class bar sizes and places its buttons itself, its own tests pin them"},
         {278, L"", "the tab panel lays its boxes out right to left and shows pictures on its toggles, checked as it shows"},
         {203, L"", "the fill pop-up shows one of its alternate buttons and hides its place holders"}});
    std::printf("%d templates checked at %d dots an inch\n", count, dpi);
    EXPECT_GT(count, 35);
    EXPECT_TRUE(faults.empty()) << layout_check::Joined(faults);
  }
}

}  // namespace
