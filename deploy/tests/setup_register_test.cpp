// Registration of the loader: snapshots of the registry store after the
// set-up's words, trusted paths, associations, fonts and starts.
#include <sys/stat.h>
#include <unistd.h>

#include <officelive.h>

#include "run_command.h"
#include "source_dir.h"
#include "setup_support.h"

namespace setup_register_test {

namespace {
const wchar_t kProduct[] = L"ACAD-6001:804";
// Path below the hive, used with HKEY_LOCAL_MACHINE for the application key and with
// HKEY_CURRENT_USER for the profiles.
const std::wstring kR171 = L"Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804";

// Reads one profile's list of trusted paths. A missing value comes back as (none), so the tests
// can tell a list that was never written from one that was emptied.
std::wstring Trusted(const std::wstring& release, const std::wstring& product, const std::wstring& profile) {
  return GetString(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\" + release + L"\\" + product + L"\\Profiles\\" + profile + L"\\Variables",
                   L"TRUSTEDPATHS");
}
// Puts a list in place before the set-up runs, as the user would have left it.
void SetTrusted(const std::wstring& release, const std::wstring& product, const std::wstring& profile, const std::wstring& v) {
  SetString(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\" + release + L"\\" + product + L"\\Profiles\\" + profile + L"\\Variables",
            L"TRUSTEDPATHS", v);
}

// Gives each test one 64-bit product with a module folder, the script program and a plug-in list.
// Tests add further products and folders, then run the set-up by its command words.
class Registration : public SetupTest {
 protected:
  void SetUp() override {
    // The base goes first: the folders and the registry store used below come from it.
    SetupTest::SetUp();
    install_.mkdir("Sys17x64");
    // An empty file is enough here, since writing the associations asks whether the program exists
    // and does not run it.
    install_.write("Sys/Ostrevin.exe", "");
    install_.write("Acad.rx", "Pravik.arx=2,Core\r\nZarnekCAD=100,\r\nFennrow.arx=101,\r\n");
    // Default starts without a value and Work is switched off, so one test can watch both: the
    // first becomes TRUE and the second stays FALSE.
    Product(1, L"R17.1", kProduct, {{L"Default", L""}, {L"Work", L"FALSE"}});
  }
  // Runs one command word as a new process would: the globals are reset and read again, so only
  // the registry and the files carry over between two calls. The result is the exit code, 0 or,
  // after a failure that was told, 1.
  int Word(const wchar_t* word) {
    *SetupGlobeInfo() = CSetupGlobeInfo();
    Init();
    return RunSetupWord(word);
  }
  // The folder ends in a forward slash while the parts appended to it use backslashes. Stored
  // values have this mixed form, so expected texts must be built from here.
  std::wstring Root() const { return ZkFromUtf8(install_.native() + "/"); }
  // Stands in for the message boxes: push() queues an answer, and shown() lists the prompts of all
  // words run so far in the test.
  ZkScriptedAnswers answers_;
};

TEST_F(Registration, AllRegistersAndNullTakesEverythingOut) {
  // Taken after the product was written but before the suite was, so it is the state that null has
  // to restore.
  const std::vector<std::string> before = Snapshot();
  ASSERT_EQ(0, Word(L"all"));
  // The whole store is compared, so an extra value fails as surely as a missing one. The product
  // is 64-bit and its application key lies outside WOW6432Node. The suite's own key is written in
  // both views, but the open switches and the default start only in the 32-bit one.
  EXPECT_EQ(Lines(Expand({
                "HKLM\\Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804|AcadLocation=" + AcadFolder(L"R17.1", 1),
                "HKLM\\Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804|ProductName=AutoCAD 2008",
                "HKLM\\Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804|Language=Chinese (PRC)",
                "HKLM\\Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804\\Applications\\ZarnekCAD|LOADCTRLS=dword:2",
                "HKLM\\Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804\\Applications\\ZarnekCAD|LOADER=<I>Sys17x64\\Fennrow.arx",
                "HKLM\\Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804\\Applications\\ZarnekCAD\\Commands|ZarnekCAD=ZarnekCAD",
                "HKLM\\Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804\\Applications\\ZarnekCAD\\Groups|ZarnekCAD=ZarnekCAD",
                "HKLM\\Software\\WOW6432Node\\Zarnek|CurVer=ZarnekCAD",
                "HKLM\\Software\\WOW6432Node\\Zarnek\\ZarnekCAD|OpenScript=0",
                "HKLM\\Software\\WOW6432Node\\Zarnek\\ZarnekCAD|OpenQnf=0",
                "HKLM\\Software\\WOW6432Node\\Zarnek\\ZarnekCAD|OpenMni=0",
                "HKLM\\Software\\WOW6432Node\\Zarnek\\ZarnekCAD|OpenExe=0",
                "HKLM\\Software\\WOW6432Node\\Zarnek\\ZarnekCAD|ProductName=Zarnek",
                "HKLM\\Software\\WOW6432Node\\Zarnek\\ZarnekCAD|Version=3.1.60315",
                "HKLM\\Software\\WOW6432Node\\Zarnek\\ZarnekCAD|InstallPath=<I>",
                "HKLM\\Software\\WOW6432Node\\Zarnek\\ZarnekCAD\\DefaultAcadProfile|AppName=R17.1\\ACAD-6001:804",
                "HKLM\\Software\\WOW6432Node\\Zarnek\\ZarnekCAD\\DefaultAcadProfile|Parameter=",
                "HKLM\\Software\\WOW6432Node\\Zarnek\\ZarnekCAD\\DefaultAcadProfile|Platform=1",
                "HKLM\\Software\\Zarnek|CurVer=ZarnekCAD",
                "HKLM\\Software\\Zarnek\\ZarnekCAD|ProductName=Zarnek",
                "HKLM\\Software\\Zarnek\\ZarnekCAD|Version=3.1.60315",
                "HKLM\\Software\\Zarnek\\ZarnekCAD|InstallPath=<I>",
                "HKCU\\Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804\\Profiles\\Default|Fennrow=TRUE",
                "HKCU\\Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804\\Profiles\\Work|Fennrow=FALSE",
                "HKCR\\.mni\\DefaultIcon|@=<I>Sys\\Ostrevin.exe,0",
                "HKCR\\.mni\\shell\\open\\command|@=\"<I>Sys\\Ostrevin.exe\" \"%1\"",
                "HKCR\\.qnf\\DefaultIcon|@=<I>Sys\\Ostrevin.exe,1",
                "HKCR\\.qnf\\shell\\open\\command|@=\"<I>Sys\\Ostrevin.exe\" \"%1\"",
            })),
            Lines(Snapshot()));
  // A profile switched off keeps the application key: the loader loads, the suite does not.
  ASSERT_EQ(0, Word(L"null"));
  std::vector<std::string> expected;
  // The store before held one such line, the FALSE of Work. Null removes the value from each
  // profile, even where it was there before the set-up ran.
  for (const auto& line : before)
    if (line.find("|Fennrow=") == std::string::npos) expected.push_back(line);
  // Guards the filter above: if it dropped no line or several, the comparison that follows would
  // prove something else.
  EXPECT_EQ(before.size() - 1, expected.size());
  EXPECT_EQ(Lines(expected), Lines(Snapshot()));
  // Neither word asks or reports anything when all goes well.
  EXPECT_TRUE(answers_.shown().empty());
}

TEST_F(Registration, TrustedPathsFromMajorNineteenExceptR190) {
  // The folder goes by major version, so R19.0 and R19.1 share it. The missing list of R19.0 is
  // therefore due to its version and not to a product left out.
  install_.mkdir("Sys19x64");
  Product(1, L"R19.0", L"ACAD-B001:804", {{L"P", L""}});
  Product(1, L"R19.1", L"ACAD-D001:804", {{L"P", L""}});
  Product(1, L"R20.0", L"ACAD-E001:804", {{L"P", L""}});
  install_.mkdir("Sys20x64");
  // An item of the user's own, which must stay in front with the suite's two folders appended
  // after it.
  SetTrusted(L"R19.1", L"ACAD-D001:804", L"P", L"D:\\Mine");
  ASSERT_EQ(0, Word(L"all"));
  const std::wstring root = Root();
  EXPECT_EQ(L"(none)", Trusted(L"R19.0", L"ACAD-B001:804", L"P"));
  // The suite adds two folders in small letters, the shared one and that of the release.
  EXPECT_EQ(L"D:\\Mine;" + root + L"sys;" + root + L"sys19x64", Trusted(L"R19.1", L"ACAD-D001:804", L"P"));
  EXPECT_EQ(root + L"sys;" + root + L"sys20x64", Trusted(L"R20.0", L"ACAD-E001:804", L"P"));
  // Release 17 gets no list at all, not even an empty one.
  EXPECT_EQ(L"(none)", Trusted(L"R17.1", kProduct, L"Default"));
  // Twice: one item each.
  ASSERT_EQ(0, Word(L"all"));
  EXPECT_EQ(L"D:\\Mine;" + root + L"sys;" + root + L"sys19x64", Trusted(L"R19.1", L"ACAD-D001:804", L"P"));
  // Unregistering leaves the user's own items.
  ASSERT_EQ(0, Word(L"null"));
  EXPECT_EQ(L"D:\\Mine", Trusted(L"R19.1", L"ACAD-D001:804", L"P"));
  // The list held nothing but the suite's items, so the value stays behind as an empty text and is
  // not deleted.
  EXPECT_EQ(L"", Trusted(L"R20.0", L"ACAD-E001:804", L"P"));
}

TEST_F(Registration, AMovedInstallFolderReplacesTheOldItems) {
  install_.mkdir("Sys19x64");
  Product(1, L"R19.1", L"ACAD-D001:804", {{L"P", L""}});
  // The stored path tells the set-up which items came from an earlier folder. It has to be there
  // before the word runs, because all writes the new path over it.
  SetString(HKEY_LOCAL_MACHINE, L"Software\\Zarnek\\ZarnekCAD", L"InstallPath", L"C:\\Old\\", 0);
  // SYS differs in case from what the set-up writes and must still be recognised. Of the two
  // entries for that folder the first is removed, then sys19x64, which leaves A and the last item.
  SetTrusted(L"R19.1", L"ACAD-D001:804", L"P", L"C:\\old\\SYS;A;C:\\Old\\sys19x64;C:\\Old\\sys");
  ASSERT_EQ(0, Word(L"all"));
  const std::wstring root = Root();
  // The first equal item of each goes; a second copy stays as the user's.
  EXPECT_EQ(L"A;C:\\Old\\sys;" + root + L"sys;" + root + L"sys19x64", Trusted(L"R19.1", L"ACAD-D001:804", L"P"));
}

TEST_F(Registration, ALongTrustedPathListIsKeptWhole) {
  install_.mkdir("Sys19x64");
  Product(1, L"R19.1", L"ACAD-D001:804", {{L"P", L""}});
  std::wstring mine;
  // Sixty items make a list of 1729 characters, long enough to show a read into a short buffer,
  // which would lose the user's folders when the list is written back.
  for (int i = 0; i < 60; i++) mine += L"D:\\Projects\\Folder number " + std::to_wstring(i) + L";";
  // Without the last separator the text has the form the set-up leaves behind, so it can be
  // compared unchanged after null.
  mine.pop_back();
  SetTrusted(L"R19.1", L"ACAD-D001:804", L"P", mine);
  ASSERT_EQ(0, Word(L"all"));
  const std::wstring root = Root();
  EXPECT_EQ(mine + L";" + root + L"sys;" + root + L"sys19x64", Trusted(L"R19.1", L"ACAD-D001:804", L"P"));
  ASSERT_EQ(0, Word(L"null"));
  EXPECT_EQ(mine, Trusted(L"R19.1", L"ACAD-D001:804", L"P"));
}

TEST_F(Registration, AnUnreadableTrustedPathListIsNotWrittenBackAndTheFailureIsTold) {
  install_.mkdir("Sys19x64");
  Product(1, L"R19.1", L"ACAD-D001:804", {{L"P", L""}});
  const std::wstring vars = L"Software\\Autodesk\\AutoCAD\\R19.1\\ACAD-D001:804\\Profiles\\P\\Variables";
  // A number where a text is expected makes the read fail. Treating that as an empty list would
  // replace the user's value by the suite's items alone.
  SetDword(HKEY_CURRENT_USER, vars, L"TRUSTEDPATHS", 7);
  // One list that cannot be extended is enough for exit code 1, although the rest of the work is
  // carried on.
  EXPECT_EQ(1, Word(L"all"));
  HKEY k = nullptr;
  // Uses the registry calls directly, because the type has to be checked as well as the content.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, vars.c_str(), 0, KEY_READ, &k));
  // The size goes in as the room in v and comes back as the number of bytes read, so it must be
  // set before the call.
  DWORD type = 0, v = 0, size = sizeof v;
  RegQueryValueExW(k, L"TRUSTEDPATHS", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
  RegCloseKey(k);
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
  EXPECT_EQ(7u, v);
  // Everything else was still registered.
  EXPECT_EQ(L"TRUE", GetString(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\R19.1\\ACAD-D001:804\\Profiles\\P", L"Fennrow"));
  const std::vector<ZkPrompt> shown = answers_.shown();
  ASSERT_EQ(1u, shown.size());
  // The message names the value, so the user can find what was left unchanged.
  EXPECT_NE(std::wstring::npos, shown[0].text.find(L"TRUSTEDPATHS"));
}

// Each LibreOffice the user starts listens where the suite's Excel looks:
// the set-up writes the connection setting into the user's profile (once;
// its name stays), the words that take the suite out take it out again.
TEST_F(Registration, AllPointsTheUsersLibreOfficeAtTheSuiteAndNullTakesItOut) {
  // Needs an installed LibreOffice; the test is skipped without one.
  if (zklive::Program().empty()) GTEST_SKIP() << "LibreOffice is not installed";
  const std::string name = "config/libreoffice/4/user/registrymodifications.xcu", xcu = desktop_.file(name);
  ASSERT_EQ(0, Word(L"all"));
  // Kept as the reference for the second run, which must leave the file the same byte for byte.
  const std::string written = ReadWholeFile(xcu);
  EXPECT_NE(std::string::npos, written.find("<item oor:path=\"/org.openoffice.Setup/Office\"><prop "
                                            "oor:name=\"ooSetupConnectionURL\" oor:op=\"fuse\"><value>" +
                                            zklive::AcceptString() + "</value>"))
      << written;
  // Searching backwards from position 0 can match at the start only, so this tests the prefix.
  EXPECT_EQ(0u, zklive::PipeName().rfind("zk-office-", 0));
  ASSERT_EQ(0, Word(L"all"));
  // The setting is neither added twice nor given a new pipe name. An office already started with
  // the old name would otherwise no longer be found.
  EXPECT_EQ(written, ReadWholeFile(xcu));
  ASSERT_EQ(0, Word(L"null"));
  EXPECT_EQ(std::string::npos, ReadWholeFile(xcu).find("ooSetupConnectionURL"));
  // A network port of the user's own is left alone; the set-up says it cannot reach that office.
  const std::string port =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\">\n"
      "<item oor:path=\"/org.openoffice.Setup/Office\"><prop oor:name=\"ooSetupConnectionURL\" oor:op=\"fuse\">"
      "<value>socket,host=0,port=2002;urp;</value></prop></item>\n</oor:items>\n";
  // Replaces the whole profile by one in which the same property holds a value that is not the
  // suite's.
  desktop_.write(name, port);
  // The existing connection is not overwritten; the word reports it once and returns 1.
  EXPECT_EQ(1, Word(L"all"));
  EXPECT_EQ(port, ReadWholeFile(xcu));
  const std::vector<ZkPrompt> shown = answers_.shown();
  ASSERT_EQ(1u, shown.size());
  EXPECT_NE(std::wstring::npos, shown[0].text.find(L"LibreOffice: ")) << ZkToUtf8(shown[0].text);
  // Null recognises the suite's setting by its value and not by the property name alone, so the
  // port stays and nothing counts as a failure.
  EXPECT_EQ(0, Word(L"null"));
  EXPECT_EQ(port, ReadWholeFile(xcu));
}

// A profile merged by hand holds the suite's setting and the user's own
// properties in one item: "null" takes out the setting alone (with its line
// when it has one), every property of the user's stays byte for byte.
TEST_F(Registration, NullTakesOnlyTheSuitesSettingOutOfAnItemTheUserShares) {
  const std::string data = zkTestSourceDir() + "/deploy/tests/data/";
  const std::string name = "config/libreoffice/4/user/registrymodifications.xcu", xcu = desktop_.file(name);
  // The setting comes with the file and no all runs before, so null must find it from the profile
  // itself.
  desktop_.write(name, ReadWholeFile(data + "hand-merged-profile.xcu"));
  ASSERT_EQ(0, Word(L"null"));
  // Compares whole files, so changed blanks or line ends in the user's part would show too.
  EXPECT_EQ(ReadWholeFile(data + "hand-merged-profile-after-null.xcu"), ReadWholeFile(xcu));
  EXPECT_TRUE(answers_.shown().empty());
}

TEST_F(Registration, AssociationsQuoteTheProgramAndKeepTheOpenMode) {
  const std::wstring key = L"Software\\Zarnek\\ZarnekCAD";
  // Set before the word runs, because the open command is built from the mode stored at that time.
  SetString(HKEY_LOCAL_MACHINE, key, L"OpenScript", L"1", 0);
  ASSERT_EQ(0, Word(L"all"));
  const std::wstring program = Root() + L"Sys\\Ostrevin.exe";
  // Mode 1 puts /p between program and file. Both names are in quotes, since either may contain
  // blanks.
  EXPECT_EQ(L"\"" + program + L"\" /p \"%1\"", GetString(HKEY_CLASSES_ROOT, L".qnf\\shell\\open\\command", L"", 0));
  // The mode in effect is stored, so a second "all" keeps it.
  EXPECT_EQ(L"1", GetString(HKEY_LOCAL_MACHINE, key, L"OpenScript", 0));
  ASSERT_EQ(0, Word(L"all"));
  EXPECT_EQ(L"\"" + program + L"\" /p \"%1\"", GetString(HKEY_CLASSES_ROOT, L".qnf\\shell\\open\\command", L"", 0));
  ASSERT_EQ(0, Word(L"null"));
  EXPECT_EQ(L"(none)", GetString(HKEY_CLASSES_ROOT, L".qnf\\shell\\open\\command", L"", 0));
}

TEST_F(Registration, WithoutTheScriptProgramNoAssociationIsWritten) {
  // The program is looked for when the word runs, so removing it after the fixture made it is
  // enough.
  std::filesystem::remove(install_.file("Sys/Ostrevin.exe"));
  ASSERT_EQ(0, Word(L"all"));
  EXPECT_EQ(L"(none)", GetString(HKEY_CLASSES_ROOT, L".qnf\\shell\\open\\command", L"", 0));
  // The switches are left out together with the open commands, but the word still succeeds and the
  // loader is registered as usual.
  EXPECT_EQ(L"(none)", GetString(HKEY_LOCAL_MACHINE, L"Software\\Zarnek\\ZarnekCAD", L"OpenQnf", 0));
  EXPECT_EQ(L"TRUE", GetString(HKEY_CURRENT_USER, kR171 + L"\\Profiles\\Default", L"Fennrow"));
}

TEST_F(Registration, NullClearsBothViewsOfEveryProduct) {
  // A folder without x64 belongs to 32-bit releases, so the product below is registered in view 0
  // beside the 64-bit one of the fixture.
  install_.mkdir("Sys16");
  Product(0, L"R16.2", L"ACAD-4001:804", {{L"Q", L""}});
  ASSERT_EQ(0, Word(L"all"));
  EXPECT_EQ(L"TRUE", GetString(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\R16.2\\ACAD-4001:804\\Profiles\\Q", L"Fennrow", 0));
  const std::wstring app16 = L"Software\\Autodesk\\AutoCAD\\R16.2\\ACAD-4001:804\\Applications\\ZarnekCAD";
  EXPECT_EQ(Root() + L"Sys16\\Fennrow.arx", GetString(HKEY_LOCAL_MACHINE, app16, L"LOADER", 0));
  // A product without module folder is still cleaned.
  SetString(HKEY_LOCAL_MACHINE, L"Software\\Autodesk\\AutoCAD\\R18.0\\ACAD-8001:804\\Applications\\ZarnekCAD", L"LOADER", L"x", 0);
  ASSERT_EQ(0, Word(L"null"));
  EXPECT_EQ(L"(none)", GetString(HKEY_LOCAL_MACHINE, app16, L"LOADER", 0));
  EXPECT_EQ(L"(none)", GetString(HKEY_LOCAL_MACHINE, kR171 + L"\\Applications\\ZarnekCAD", L"LOADER", 1));
  EXPECT_EQ(L"(none)",
            GetString(HKEY_LOCAL_MACHINE, L"Software\\Autodesk\\AutoCAD\\R18.0\\ACAD-8001:804\\Applications\\ZarnekCAD", L"LOADER", 0));
  // The suite's key was written in both views, so each has to be looked at by itself.
  EXPECT_EQ(L"(none)", GetString(HKEY_LOCAL_MACHINE, L"Software\\Zarnek", L"CurVer", 0));
  EXPECT_EQ(L"(none)", GetString(HKEY_LOCAL_MACHINE, L"Software\\Zarnek", L"CurVer", 1));
  EXPECT_EQ(L"(none)", GetString(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\R16.2\\ACAD-4001:804\\Profiles\\Q", L"Fennrow", 0));
}

// Release 15 is registered by reference: the product's application key holds just a REGPATH, and
// the module, commands and groups lie under the suite's own key in R15.
TEST_F(Registration, OldReleasesGetTheirOwnKeys) {
  install_.mkdir("Sys15");
  Product(0, L"R15.0", L"ACAD-1:804", {{L"P", L""}});
  ASSERT_EQ(0, Word(L"all"));
  const std::wstring app = L"Software\\Autodesk\\AutoCAD\\R15.0\\ACAD-1:804\\Applications\\ZarnekCAD";
  EXPECT_EQ(L"\\\\HKEY_LOCAL_MACHINE\\Software\\Zarnek\\ZarnekCAD\\R15", GetString(HKEY_LOCAL_MACHINE, app, L"REGPATH", 0));
  // The newer form must not be written beside the older one.
  EXPECT_EQ(L"(none)", GetString(HKEY_LOCAL_MACHINE, app, L"LOADER", 0));
  // MODULE takes the place of LOADER and names the file in the module folder of release 15.
  EXPECT_EQ(Root() + L"Sys15\\Fennrow.arx", GetString(HKEY_LOCAL_MACHINE, L"Software\\Zarnek\\ZarnekCAD\\R15\\Loader", L"MODULE", 0));
  for (const wchar_t* sub : {L"Commands", L"Groups", L"Name"})
    EXPECT_EQ(L"ZarnekCAD", GetString(HKEY_LOCAL_MACHINE, std::wstring(L"Software\\Zarnek\\ZarnekCAD\\R15\\") + sub, L"ZarnekCAD", 0));
}

TEST_F(Registration, FontsAreCopiedOnlyWhenMissing) {
  install_.write("Support/ShxFonts/hz.shx", "new");
  install_.write("Support/ShxFonts/txt.shx", "new");
  install_.write("Support/ShxFonts/readme.txt", "");
  // Writes into the Fonts folder of the product, which must already exist, as a file stream makes
  // no folders. The content old differs from the suite's new, so overwriting would show.
  std::ofstream(AcadFolder(L"R17.1", 1) + "/Fonts/txt.shx") << "old";
  *SetupGlobeInfo() = CSetupGlobeInfo();
  Init();
  // Set after Init and followed by a direct call: running a command word here would reset the
  // globals and lose the switch.
  SetupGlobeInfo()->m_releases.m_copyFonts = 1;
  RegisterLoaderInAllAcad(SetupGlobeInfo()->m_releases);
  EXPECT_TRUE(SetupGlobeInfo()->m_failures.empty());
  DeployTempDir unused;
  std::ifstream a(AcadFolder(L"R17.1", 1) + "/Fonts/hz.shx"), b(AcadFolder(L"R17.1", 1) + "/Fonts/txt.shx");
  std::string sa, sb;
  a >> sa;
  b >> sb;
  // A missing font is copied, while one of the same name keeps the user's content.
  EXPECT_EQ("new", sa);
  EXPECT_EQ("old", sb);
  // The source folder is filtered, so files that are not fonts do not reach the CAD folder.
  EXPECT_FALSE(std::filesystem::exists(AcadFolder(L"R17.1", 1) + "/Fonts/readme.txt"));
}

TEST_F(Registration, UninstallAsksAndNoChangesNothing) {
  ASSERT_EQ(0, Word(L"all"));
  const std::vector<std::string> registered = Snapshot();
  // The answer must be queued before the word runs, because the question is asked inside it.
  answers_.push(IDNO);
  // Declining is not a failure: the code is 0, and the store must equal the one after all.
  EXPECT_EQ(0, Word(L"uninstall"));
  EXPECT_EQ(Lines(registered), Lines(Snapshot()));
  ASSERT_EQ(1u, answers_.shown().size());
  EXPECT_EQ(L"是所有AutoCAD上都不加载本软件吗？", answers_.shown()[0].text);
  EXPECT_EQ(L"Zarnek软件", answers_.shown()[0].caption);
  answers_.push(IDYES);
  EXPECT_EQ(0, Word(L"uninstall"));
  // After yes the application key is gone, as it is after null.
  EXPECT_EQ(L"(none)", GetString(HKEY_LOCAL_MACHINE, kR171 + L"\\Applications\\ZarnekCAD", L"LOADER", 1));
}

TEST_F(Registration, OtherWordsChangeNothingYet) {
  const std::vector<std::string> before = Snapshot();
  // Words are compared exactly: START is not start, and /all is not all.
  for (const wchar_t* w : {L"START", L"", L"/all", L"setup"}) {
    EXPECT_EQ(0, Word(w));
    EXPECT_EQ(Lines(before), Lines(Snapshot()));
  }
  // One prompt for each of the four words; the list grows over the whole test.
  EXPECT_EQ(4u, answers_.shown().size());
}

// Holds its own copies of the texts, so they can be compared after the recorded call has ended.
struct StartCall {
  std::wstring file, parameters, directory;
};

// Adds a recorder for program starts, so a test can check which file, arguments and folder the
// set-up hands to the shell.
class Starts : public Registration {
 protected:
  void SetUp() override {
    Registration::SetUp();
    // Setting a recorder returns the one before, which has to be kept for TearDown. The lambda
    // holds this and must not stay in place longer than the fixture.
    previous_ = ZkSetShellCallRecorder([this](const ZkShellCallW& c) { calls_.push_back({c.file, c.parameters, c.directory}); });
  }
  void TearDown() override {
    // Put back before the base is taken down, so no later call reaches the members of a finished
    // test.
    ZkSetShellCallRecorder(previous_);
    Registration::TearDown();
  }
  std::vector<StartCall> calls_;
  ZkShellCallRecorder previous_;
};

TEST_F(Starts, StartOpensAutoCADWithTheDefaultProfile) {
  const std::wstring location = ZkFromUtf8(AcadFolder(L"R17.1", 1));
  ASSERT_EQ(0, Word(L"start"));
  ASSERT_EQ(1u, calls_.size());
  EXPECT_EQ(location + L"\\acad.exe", calls_[0].file);
  // Nothing is saved yet, so the profile is empty; the switch is still passed, with an empty pair
  // of quotes.
  EXPECT_EQ(L"/p \"\"", calls_[0].parameters);
  EXPECT_EQ(location, calls_[0].directory);
  SetString(HKEY_LOCAL_MACHINE, L"Software\\Zarnek\\ZarnekCAD\\DefaultAcadProfile", L"Parameter", L"Zarnek Work", 0);
  // With AutoCAD present this word starts it just as start does. Word reads the registry again, so
  // the profile saved above takes effect.
  ASSERT_EQ(0, Word(L"quennit"));
  ASSERT_EQ(2u, calls_.size());
  EXPECT_EQ(L"/p \"Zarnek Work\"", calls_[1].parameters);
  // Splits the arguments as the started program would: the quotes must keep the profile name with
  // its blank in one piece.
  std::vector<std::wstring> argv = ZkSplitCommandLine(calls_[1].parameters.c_str(), false);
  EXPECT_EQ((std::vector<std::wstring>{L"/p", L"Zarnek Work"}), argv);
}

TEST_F(Starts, WithoutAutoCADStartTellsAndQuennitOpensTheSample) {
  // The product stays in the registry, but without its module folder it is not listed, and the
  // set-up behaves as if AutoCAD were not installed.
  std::filesystem::remove_all(install_.file("Sys17x64"));
  // The user is told by a message, yet the exit code stays 0 and nothing is started.
  EXPECT_EQ(0, Word(L"start"));
  EXPECT_TRUE(calls_.empty());
  ASSERT_EQ(1u, answers_.shown().size());
  EXPECT_EQ(L"您的计算机没有安装 AutoCAD 软件！\n请安装后重新运行设置！", answers_.shown()[0].text);
  EXPECT_EQ(0, Word(L"quennit"));
  ASSERT_EQ(1u, calls_.size());
  EXPECT_EQ(Root() + L"Sys\\Ostrevin.exe", calls_[0].file);
  // The sample script is opened with /p, and its full path must arrive as one argument.
  EXPECT_EQ((std::vector<std::wstring>{L"/p", Root() + L"Support\\Sample\\机械冲头.qnf"}),
            ZkSplitCommandLine(calls_[0].parameters, false));
}

// What the desktop opens a script or picture menu with, and the arguments it
// hands over, as the desktop's own tools see them.
TEST_F(Registration, TheDesktopOpensScriptsAndMenusWithTheScriptProgramUntilNull) {
  for (const char* tool : {"/usr/bin/gio", "/usr/bin/xdg-mime"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed (libglib2.0-bin, xdg-utils)";
  const std::string log = desktop_.file("opened.txt");
  // A small shell script takes the program's place and writes each argument on a line of its own,
  // so a path broken at a blank would show as two lines.
  install_.write("Sys/Ostrevin.exe", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + log + "'\n");
  // The desktop can start it only with the execute permission, which writing the file does not
  // give.
  chmod(install_.file("Sys/Ostrevin.exe").c_str(), 0755);
  install_.write("My Scripts/Gear.qnf", "x");
  // The ending in capitals checks that the file type is recognised whatever the case.
  install_.write("My Scripts/Tools.MNI", "x");
  install_.write("Support/Icons/zarnek-cad.png", "\x89PNG");
  // Opens a file as the desktop would and returns what the started program logged. The optional
  // text goes in front of the command to set environment variables.
  auto opened = [&](const std::string& name, const std::string& env = std::string()) {
    // Removed first, so the wait below ends on a new log and not on the one from the opening
    // before.
    unlink(log.c_str());
    ZkRunCommand(env + "gio open '" + install_.file(name) + "' 2>&1");
    // The command may return before the program has written its log, hence the wait: at most 200
    // times 25 ms, that is 5 seconds. If no log appears, the comparison fails.
    for (int i = 0; i < 200 && access(log.c_str(), F_OK) != 0; ++i) usleep(25000);
    return ReadWholeFile(log);
  };
  auto opener = [](const char* type) { return ZkRunCommand(std::string("xdg-mime query default ") + type + " 2>/dev/null"); };

  ASSERT_EQ(0, Word(L"all"));
  EXPECT_EQ("zarnek-ostrevin.desktop\n", opener("application/x-zarnek-script"));
  EXPECT_EQ("zarnek-ostrevin.desktop\n", opener("application/x-zarnek-menu"));
  EXPECT_EQ(install_.file("My Scripts/Gear.qnf") + "\n", opened("My Scripts/Gear.qnf"));
  EXPECT_EQ(install_.file("My Scripts/Tools.MNI") + "\n", opened("My Scripts/Tools.MNI"));
  const std::string entry = desktop_.read("data/applications/zarnek-ostrevin.desktop");
  // The entry passes a single file as %f without quotes of its own, since the desktop hands it
  // over as one argument.
  EXPECT_NE(std::string::npos, entry.find("Exec=" + install_.file("Sys/Ostrevin.exe") + " %f\n")) << entry;
  // the CAD host with the default profile (the default start names none: the
  // first profile the suite loads in) and its own icon; it opens drawings
  const std::string cad = desktop_.read("data/applications/zarnek-cad.desktop");
  // The entry is used by the desktop, so the registry's path has to be turned into its native
  // form.
  const std::string acad = ZkNativePath(ZkFromUtf8(AcadFolder(L"R17.1", 1)) + L"\\acad.exe");
  // started on this set-up's registry store, whichever the desktop names
  const std::string store = ZkRegistryDir();
  EXPECT_NE(std::string::npos, cad.find("Exec=env ZK_REGISTRY_DIR=" + store + " " + acad + " /p Default %f\n")) << cad;
  EXPECT_NE(std::string::npos, cad.find("Icon=zarnek-cad\n")) << cad;
  EXPECT_NE(std::string::npos, cad.find("MimeType=image/vnd.dwg;image/vnd.dxf;\n")) << cad;
  EXPECT_EQ("zarnek-cad.desktop\n", opener("image/vnd.dwg"));
  EXPECT_EQ("zarnek-cad.desktop\n", opener("image/vnd.dxf"));
  {
    // The stream is a temporary and closes at the end of this statement, so the script is complete
    // before it is made executable and started.
    std::ofstream(acad) << "#!/bin/sh\n{ echo \"$ZK_REGISTRY_DIR\"; for a in \"$@\"; do echo \"$a\"; done; } > '" + log + "'\n";
    chmod(acad.c_str(), 0755);
    install_.write("Drawings/Plan 1.dwg", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
    // The opening command names another store, but the one written into the entry wins. The file
    // comes last, after the switch and the profile, and stays whole despite its blank.
    EXPECT_EQ(store + "\n/p\nDefault\n" + install_.file("Drawings/Plan 1.dwg") + "\n",
              opened("Drawings/Plan 1.dwg", "ZK_REGISTRY_DIR='" + desktop_.file("another store") + "' "));
    unlink(acad.c_str());
  }

  // Scripts opened with "/p": the switch comes before the file.
  WriteFileAssociations(0, 1, 0, 0);
  // The variant with the switch has an entry of its own, so the mode is changed by choosing
  // another default program for the type.
  EXPECT_EQ("zarnek-ostrevin-p.desktop\n", opener("application/x-zarnek-script"));
  EXPECT_EQ("/p\n" + install_.file("My Scripts/Gear.qnf") + "\n", opened("My Scripts/Gear.qnf"));
  // No menu association: such files are no longer of the suite's type; scripts still are.
  auto type = [&](const std::string& name) {
    // Asks the desktop for the file's type and cuts the value out of the listing; the result keeps
    // its line end, which the expected texts include.
    return ZkRunCommand("gio info -a standard::content-type '" + install_.file(name) +
                        "' | sed -n 's/^ *standard::content-type: //p'");
  };
  EXPECT_EQ("application/x-zarnek-menu\n", type("My Scripts/Tools.MNI"));
  // The third argument set to 1 takes the menus out. The second is 0 again, so scripts return to
  // the entry without the switch.
  WriteFileAssociations(0, 0, 1, 0);
  EXPECT_EQ("zarnek-ostrevin.desktop\n", opener("application/x-zarnek-script"));
  EXPECT_EQ("application/x-zarnek-script\n", type("My Scripts/Gear.qnf"));
  EXPECT_NE("application/x-zarnek-menu\n", type("My Scripts/Tools.MNI"));

  // The log lies in the same folder that is searched below and would otherwise count as a file
  // left behind.
  unlink(log.c_str());
  ASSERT_EQ(0, Word(L"null"));
  // Looks for files only, so empty folders may remain, but no entry, type description or icon.
  EXPECT_EQ("", ZkRunCommand("cd '" + desktop_.native() + "' && find . -type f"));
}

TEST_F(Starts, TheFileListHandsAScriptToTheScriptProgram) {
  // The script is second in the list and has its ending in capitals: the other lines are passed
  // over, and the comparison ignores case.
  install_.write("Hollimer.rx", "readme.txt\r\nD:\\My Work\\Gear.QNF\r\nother.mni\r\n");
  bool handed = false;
  *SetupGlobeInfo() = CSetupGlobeInfo();
  Init();
  // Called directly because Word does not pass on the second result, which tells whether a script
  // was handed over.
  EXPECT_EQ(0, RunSetupWord(L"", &handed));
  EXPECT_TRUE(handed);
  ASSERT_EQ(1u, calls_.size());
  // Just the quoted file is passed, without /p, as the open mode is 0 here.
  EXPECT_EQ(L"\"D:\\My Work\\Gear.QNF\"", calls_[0].parameters);
  // Nothing listed: as any other word.
  install_.write("Hollimer.rx", "readme.txt\r\n");
  // The list is read again at each call, without a new Init. The flag still holds true from
  // before, so the check below also shows that it is set back.
  EXPECT_EQ(0, RunSetupWord(L"", &handed));
  EXPECT_FALSE(handed);
  EXPECT_EQ(1u, calls_.size());
}
}  // namespace

namespace {
// An install folder with blanks: the stored open commands still name the
// program and the file as one argument each.
TEST_F(SetupTest, AssociationsOfAFolderWithBlanksSplitBackIntoProgramAndFile) {
  // The blank lies in the folder above the program, where a missing pair of quotes would cut the
  // program's path.
  install_.write("My Suite/Sys/Ostrevin.exe", "");
  const CString root = install_.win() + L"My Suite/";
  // Starts the globals at the nested folder instead of the fixture's own; the commands written
  // next must name the program there.
  SetupGlobeInfo()->InitAt(root);
  // The fourth argument is the program switch, checked at the end as OpenExe.
  WriteFileAssociations(0, 0, 0, 1);
  const std::wstring program = std::wstring(root.GetString()) + L"Sys\\Ostrevin.exe";
  for (const wchar_t* key : {L".qnf\\shell\\open\\command", L".mni\\shell\\open\\command"}) {
    std::wstring command = GetString(HKEY_CLASSES_ROOT, key, L"", 0);
    // Puts a file name with a blank in place of %1, as the shell does when a file is opened.
    const size_t at = command.find(L"%1");
    ASSERT_NE(std::wstring::npos, at) << Utf8(key);
    command.replace(at, 2, L"D:\\My Work\\a.qnf");
    // True is passed because this text begins with the program, unlike the bare arguments split in
    // the start tests. Exactly two parts may come out.
    EXPECT_EQ((std::vector<std::wstring>{program, L"D:\\My Work\\a.qnf"}), ZkSplitCommandLine(command, true)) << Utf8(key);
  }
  EXPECT_EQ(L"1", GetString(HKEY_LOCAL_MACHINE, L"Software\\Zarnek\\ZarnekCAD", L"OpenExe", 0));
}
}  // namespace

}  // namespace setup_register_test
