// The control library loaded and unloaded at run time by a program that
// holds only the base library: its handle appears in both spellings of the
// base library's slot and is cleared when it goes.
#include <gtest/gtest.h>

#include <windows.h>

#include "STDGlobeInfo.h"
#include "asan_build.h"

namespace {

// Instrumented by AddressSanitizer, GCC's build binds objects of "unique"
// binding inside the library, and the loader then never unloads it: there is
// no unloading whose clearing of the slot could be seen.
constexpr bool kLoaderMayKeep = kAsanBuild;

TEST(LibraryUnload, TheSlotHoldsTheHandleWhileLoadedAndIsClearedAfter) {
  ASSERT_EQ(nullptr, STDGlobeInfo()->m_hCtrlInstance);
  HMODULE lib = LoadLibraryW(CString(DUNMORROW_FILE));
  ASSERT_NE(nullptr, lib);
  EXPECT_EQ(lib, STDGlobeInfo()->m_hModule[3]);
  EXPECT_EQ(lib, STDGlobeInfo()->m_hCtrlInstance);
  typedef HINSTANCE (*InstanceProc)();
  FARPROC proc = GetProcAddress(lib, "_Z17DunmorrowInstancev");
  ASSERT_NE(nullptr, proc);
  EXPECT_EQ(lib, reinterpret_cast<InstanceProc>(reinterpret_cast<void*>(proc))());
  ASSERT_TRUE(FreeLibrary(lib));
  if (kLoaderMayKeep && GetModuleHandleW(CString(DUNMORROW_FILE)))
    GTEST_SKIP() << "the loader kept the library loaded under the sanitizer";
  EXPECT_EQ(nullptr, STDGlobeInfo()->m_hModule[3]);
  EXPECT_EQ(nullptr, STDGlobeInfo()->m_hCtrlInstance);
  // Loaded again it comes back.
  lib = LoadLibraryW(CString(DUNMORROW_FILE));
  ASSERT_NE(nullptr, lib);
  EXPECT_EQ(lib, STDGlobeInfo()->m_hCtrlInstance);
  FreeLibrary(lib);
}

}  // namespace
