// Libraries the suite can do without: opened with every name or not at all,
// a module of the suite only from beside the library asking, the reason
// said once.
#include <gtest/gtest.h>

#include <zkoptional.h>
#include <zkwin.h>

#include <dlfcn.h>

#include <string>

namespace {

using Cos = double (*)(double);

TEST(OptionalLibrary, OpensWithAllItsNamesOrNotAtAll) {
  struct Case {
    const char* name;
    ZkOptionalLibrary lib;
    const char* second;  // a second name asked for (NULL: none)
    bool opens;
    const char* why;  // part of the reason when it does not
  } cases[] = {
      {"a library of the system", {"libm.so.6", "m", "none"}, nullptr, true, ""},
      {"a library that is not installed", {"libzk-not-installed.so.1", "x", "none"}, nullptr, false,
       "libzk-not-installed.so.1"},
      {"a name the library lacks", {"libm.so.6", "m", "none"}, "zk_no_such_name", false, "has no zk_no_such_name"},
      // a module of the suite is never taken from the system's search path
      {"a module of ours not beside us", {"libm.so.6", "m", "none", reinterpret_cast<const void*>(&ZkToUtf8)},
       nullptr, false, "libm.so.6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cos cosine = nullptr, other = nullptr;
    const ZkOptionalName two[] = {{"cos", ZkSlot(cosine)}, {c.second ? c.second : "sin", ZkSlot(other)}};
    std::string why;
    void* h = ZkOpenOptional(c.lib, two, c.second ? 2 : 1, &why);
    EXPECT_EQ(c.opens, h != nullptr) << why;
    if (c.opens) {
      ASSERT_NE(nullptr, cosine);
      EXPECT_DOUBLE_EQ(1.0, cosine(0.0));
    } else {
      EXPECT_EQ(nullptr, cosine);  // nothing bound when something is missing
      EXPECT_NE(std::string::npos, why.find(c.why)) << why;
    }
  }
}

TEST(OptionalLibrary, AModuleOfTheSuiteIsFoundBesideTheLibraryAsking) {
  // this library asked for as a module beside itself: the copy loaded already
  const void* self = reinterpret_cast<const void*>(&ZkToUtf8);
  Dl_info info{};
  ASSERT_NE(0, dladdr(self, &info));
  EXPECT_EQ(std::string(info.dli_fname), ZkModuleBeside(self, "libwin.so"));
  std::string why;
  EXPECT_EQ(dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD), ZkOpenOptional({"libwin.so", "w", "none", self}, &why)) << why;
}

TEST(OptionalLibrary, WhatIsMissingIsSaidOnceWithItsReason) {
  const ZkOptionalLibrary lib{"libzk-said-once.so.1", "The test's engine", "pages are blank"};
  testing::internal::CaptureStderr();
  ZkSayUnavailable(lib, "not here");
  ZkSayUnavailable(lib, "not here either");
  EXPECT_EQ("The test's engine is not available (not here): pages are blank.\n", testing::internal::GetCapturedStderr());
}

}  // namespace
