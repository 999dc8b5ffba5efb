// The workbench's own dialog templates at their fonts' real sizes: each
// label whole, each control inside its dialog, no two over one another.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <zkwin.h>

#include "layout_check.h"

namespace {

void Here() {}

TEST(WorkbenchTemplatesLayout, EveryTemplateShowsItsTextsWholeWithNothingOverOrOutside) {
  // the workbench's library is linked into this program: its templates are this module's
  int count = 0;
  std::vector<std::wstring> faults =
      layout_check::CheckTemplates({ZkModuleOf(reinterpret_cast<const void*>(&Here))}, &count);
  std::printf("%d templates checked\n", count);
  EXPECT_GE(count, 3);
  EXPECT_TRUE(faults.empty()) << layout_check::Joined(faults);
}

}  // namespace
