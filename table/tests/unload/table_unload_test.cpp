// The table library loaded and unloaded at run time by a program that holds
// only the base library: its entry starts the global object (the symbol list
// read from the settings folder the base library points at), puts its handle
// into the base library's slot and clears it when it goes.
#include <gtest/gtest.h>

#include <windows.h>
#include <winprofile.h>

#include <cstdlib>
#include <string>

#include "STDGlobeInfo.h"
#include "asan_build.h"
#include "test_folder.h"

class CTableGlobeInfo;

namespace {

// Instrumented by AddressSanitizer, GCC's build binds objects of "unique"
// binding inside the library, and the loader then never unloads it: there is
// no unloading whose clearing of the slot could be seen.
constexpr bool kLoaderMayKeep = kAsanBuild;

// Only what this test reads of the object: its symbol list's size through
// the exported accessor, without the library's headers (called through
// its own type: a call through another type is undefined).
typedef CTableGlobeInfo* (*GlobeProc)();

TEST(TableLibraryUnload, TheEntryStartsTheObjectAndTheSlotIsClearedAtUnload) {
  const ZkTestFolder temp("zk-tableunload-");
  ASSERT_FALSE(temp.path().empty());
  const std::string root = temp.path();
  const CString savedRoot = STDGlobeInfo()->m_sRootPath;
  STDGlobeInfo()->SetRootPath(CString(root.c_str()) + L"/");
  const CString ini = STDGlobeInfo()->GetLocaPath() + L"Table.ini";
  WritePrivateProfileStringW(L"AcDlgVar", L"TurnTextnCount", L"0", ini);

  ASSERT_EQ(nullptr, STDGlobeInfo()->m_hModule[4]);
  HMODULE lib = LoadLibraryW(CString(GORSEL_FILE));
  ASSERT_NE(nullptr, lib);
  EXPECT_EQ(lib, STDGlobeInfo()->m_hModule[4]);
  // The accessor is exported under its plain name.
  FARPROC proc = GetProcAddress(lib, "TableGlobeInfo");
  ASSERT_NE(nullptr, proc);
  EXPECT_NE(nullptr, reinterpret_cast<GlobeProc>(reinterpret_cast<void*>(proc))());
  // Init made the language folder.
  const DWORD attributes = GetFileAttributesW(STDGlobeInfo()->GetSuppPath() + L"Language\\Gorsel");
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
  // The defaults it took were not written.
  EXPECT_EQ(-1, static_cast<int>(GetPrivateProfileIntW(L"AcDlgVar", L"TurnTextItem0m_sName", -1, ini)));

  ASSERT_TRUE(FreeLibrary(lib));
  const bool kept = kLoaderMayKeep && GetModuleHandleW(CString(GORSEL_FILE));
  if (!kept) {
    EXPECT_EQ(nullptr, STDGlobeInfo()->m_hModule[4]);
  }
  STDGlobeInfo()->SetRootPath(savedRoot);
  if (kept) GTEST_SKIP() << "the loader kept the library loaded under the sanitizer";
}

}  // namespace
