// The control library loaded and unloaded at run time by a program that
// holds only the base library: its handle appears in both spellings of the
// base library's slot and is cleared when it goes.
#include <gtest/gtest.h>

#include <windows.h>

#include "STDGlobeInfo.h"

namespace {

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
  EXPECT_EQ(nullptr, STDGlobeInfo()->m_hModule[3]);
  EXPECT_EQ(nullptr, STDGlobeInfo()->m_hCtrlInstance);
  // Loaded again it comes back.
  lib = LoadLibraryW(CString(DUNMORROW_FILE));
  ASSERT_NE(nullptr, lib);
  EXPECT_EQ(lib, STDGlobeInfo()->m_hCtrlInstance);
  FreeLibrary(lib);
}

}  // namespace
