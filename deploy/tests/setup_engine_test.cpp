// The set-up engine: releases, products and profiles in both registry views,
// the default start record, names from the plug-in list, and the helpers.
#include "setup_support.h"

namespace {
// Product subkey below a release key. A saved default start names the pair joined by a backslash,
// as in R17.1\ACAD-6001:804.
const wchar_t kProduct[] = L"ACAD-6001:804";

// The registry alone is not enough: a product is listed when the install folder also holds a
// module folder for its release, and none is made here.
TEST_F(SetupTest, NoModuleFolderListsNothing) {
  Product(1, L"R17.1", kProduct, {{L"Default", L""}});
  Init();
  EXPECT_TRUE(SetupGlobeInfo()->m_releases.m_records.empty());
}

// Sys17 exists beside Sys17x64, yet the one product in view 1 must give a single record, so a
// spare module folder of the other view adds nothing.
TEST_F(SetupTest, SixtyFourBitOnlyIsFoundInViewOneAndTheDefaultKeepsIt) {
  install_.mkdir("Sys17x64");
  install_.mkdir("Sys17");
  Product(1, L"R17.1", kProduct, {{L"Default", L""}, {L"Work", L"FALSE"}, {L"Lower", L"false"}, {L"Odd", L"no"}});
  Init();
  const auto& set = SetupGlobeInfo()->m_releases;
  ASSERT_EQ(1u, set.m_records.size());
  const AcadReleaseRecord& r = set.m_records[0];
  EXPECT_EQ(1, r.view);
  EXPECT_EQ(L"R17.1", r.releaseKey);
  EXPECT_EQ(kProduct, r.productKey);
  EXPECT_EQ(ZkFromUtf8(AcadFolder(L"R17.1", 1)), std::wstring(r.acadFolder.GetString()));
  ASSERT_EQ(4u, r.profiles.size());
  // Just the exact text FALSE switches a profile off. An empty value, false in small letters and
  // any other word such as no count as on, so the comparison must stay case-sensitive.
  const std::map<std::wstring, int> expected = {{L"Default", 1}, {L"Work", 0}, {L"Lower", 1}, {L"Odd", 1}};
  // The map's at() throws for a name it does not hold, so a profile that was never written fails
  // the test instead of slipping through.
  for (const auto& p : r.profiles) EXPECT_EQ(expected.at(p.name.GetString()), p.on) << Utf8(p.name);
  EXPECT_EQ(1, set.m_defaultStart.view);
  EXPECT_EQ(L"R17.1", set.m_defaultStart.releaseKey);
  // No default start was saved, so release and view come from the listed product while the profile
  // stays empty. Callers must cope with an empty profile name.
  EXPECT_EQ(L"", set.m_defaultStart.profileToStart);
  EXPECT_TRUE(set.HasView64Release());
  EXPECT_TRUE(set.HasReleaseOfMajor(17, 0));
  EXPECT_FALSE(set.HasReleaseOfMajor(16, 0));
}

TEST_F(SetupTest, IncompleteProductsAndKeysWithoutAPointAreNotListed) {
  install_.mkdir("Sys17x64");
  // A key without a point has major version -1, so this is the folder name that number would lead
  // to. With it in place, R17 must be dropped for its key and not for lack of a folder.
  install_.mkdir("Sys-1x64");
  // A product without any profile is still listed; the two below are the ones that must be left
  // out.
  Product(1, L"R17.1", kProduct, {});
  Product(1, L"R17.1", L"ACAD-6002:409", {}, L"", L"English");
  Product(1, L"R17", kProduct, {});
  Init();
  const auto& set = SetupGlobeInfo()->m_releases;
  ASSERT_EQ(1u, set.m_records.size());
  EXPECT_EQ(kProduct, set.m_records[0].productKey);
}

// The default start is built in layers: the first listed product gives the starting values, then
// each saved value that exists replaces its own part.
TEST_F(SetupTest, SavedDefaultStartIsReadBack) {
  install_.mkdir("Sys17x64");
  install_.mkdir("Sys16");
  Product(0, L"R16.2", L"ACAD-4001:804", {{L"A", L""}});
  Product(1, L"R17.1", kProduct, {{L"Work", L""}});
  const std::wstring key = L"Software\\Zarnek\\ZarnekCAD\\DefaultAcadProfile";
  // A null pointer means that the value is not written at all, which differs from writing an empty
  // one.
  struct Case {
    const wchar_t* appName;
    const wchar_t* parameter;
    const wchar_t* platform;
    const wchar_t* release;
    const wchar_t* product;
    const wchar_t* profile;
    // The expected view. Without a saved Platform it stays that of the R16.2 product, view 0, even
    // when AppName names R17.1; the second case shows this mix.
    int view;
  } cases[] = {
      {L"R17.1\\ACAD-6001:804", L"Work", L"1", L"R17.1", kProduct, L"Work", 1},
      {L"R17.1", nullptr, nullptr, L"R17.1", L"ACAD-4001:804", L"", 0},  // no backslash: the release only
      {nullptr, L"Other", L"0", L"R16.2", L"ACAD-4001:804", L"Other", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.release) + " " + Utf8(c.product));
    // Values left by the case before would otherwise fill the gaps that the null entries stand
    // for.
    RegDeleteTreeIn(HKEY_LOCAL_MACHINE, key.c_str(), 0);
    if (c.appName) SetString(HKEY_LOCAL_MACHINE, key, L"AppName", c.appName, 0);
    if (c.parameter) SetString(HKEY_LOCAL_MACHINE, key, L"Parameter", c.parameter, 0);
    if (c.platform) SetString(HKEY_LOCAL_MACHINE, key, L"Platform", c.platform, 0);
    *SetupGlobeInfo() = CSetupGlobeInfo();
    // Runs on freshly reset globals, so what is compared below can come from the registry alone.
    Init();
    const AcadReleaseRecord& d = SetupGlobeInfo()->m_releases.m_defaultStart;
    EXPECT_EQ(c.release, d.releaseKey);
    EXPECT_EQ(c.product, d.productKey);
    EXPECT_EQ(c.profile, d.profileToStart);
    EXPECT_EQ(c.view, d.view);
  }
  // And written as read.
  AcadReleaseSet& set = SetupGlobeInfo()->m_releases;
  // Changes the fields in memory only; nothing reaches the registry before SaveDefaultStart is
  // called.
  set.m_defaultStart.releaseKey = L"R17.1";
  set.m_defaultStart.productKey = kProduct;
  set.m_defaultStart.profileToStart = L"Work";
  set.m_defaultStart.view = 1;
  set.SaveDefaultStart();
  // Release and product are joined again into one AppName, and the view becomes the text 1 in
  // Platform, the same form the first case was read from.
  EXPECT_EQ(L"R17.1\\ACAD-6001:804", GetString(HKEY_LOCAL_MACHINE, key, L"AppName", 0));
  EXPECT_EQ(L"Work", GetString(HKEY_LOCAL_MACHINE, key, L"Parameter", 0));
  EXPECT_EQ(L"1", GetString(HKEY_LOCAL_MACHINE, key, L"Platform", 0));
}

// Works on a record filled by hand, without registry or folders. R17.1 gives major 17 and version
// 17.1; R17 has no point, so its major is -1 though its version is still 17; an empty key gives -1
// for both.
TEST(SetupRecord, VersionsAndDisplayNames) {
  struct Case {
    const wchar_t* release;
    // The value 2 is neither of the two registry views; for R17.1 it leads to an empty display
    // name.
    int view;
    int major;
    double version;
    // The bit width is part of the name for 17.1 and 19.1 but not for 17.0, 15.0 or keys without a
    // point, where name and language are joined directly.
    const wchar_t* display;
  } cases[] = {
      {L"R17.1", 1, 17, 17.1, L"AutoCAD_64位_中文"}, {L"R17.1", 0, 17, 17.1, L"AutoCAD_32位_中文"},
      {L"R17.1", 2, 17, 17.1, L""},                  {L"R17.0", 1, 17, 17.0, L"AutoCAD_中文"},
      {L"R19.1", 1, 19, 19.1, L"AutoCAD_64位_中文"}, {L"R17", 1, -1, 17, L"AutoCAD_中文"},
      {L"", 0, -1, -1, L"AutoCAD_中文"},             {L"R15.0", 0, 15, 15.0, L"AutoCAD_中文"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.release) + " view " + std::to_string(c.view));
    AcadReleaseRecord r;
    r.releaseKey = c.release;
    r.view = c.view;
    r.productName = L"AutoCAD";
    r.language = L"中文";
    EXPECT_EQ(c.major, r.GetMajorVersion());
    // Compares with a tolerance of a few units in the last place, since decimals such as 17.1 have
    // no exact binary form.
    EXPECT_DOUBLE_EQ(c.version, r.GetVersionNumber());
    EXPECT_EQ(c.display, r.GetDisplayName());
  }
}

TEST(SetupHelpers, TextAndPaths) {
  const std::pair<double, const wchar_t*> numbers[] = {{2, L"2"}, {-1, L"-1"}, {2.5, L"2.5"}, {0, L"0"}, {10, L"10"}};
  // Whole numbers must come out without a decimal point, because such texts are compared and
  // stored as they are.
  for (const auto& n : numbers) EXPECT_EQ(n.second, NumberToText(n.first)) << n.first;
  // Surplus backslashes at the joint, two on the left and one on the right, shrink to one.
  EXPECT_EQ(L"C:\\a\\b.txt", JoinPath(L"C:\\a\\\\", L"\\b.txt"));
  // A point in a folder name must not be taken for the start of an extension; the same holds for
  // GetFileExt below.
  EXPECT_EQ(L"b", GetFileTitle(L"C:\\a.x\\b"));
  EXPECT_EQ(L"Fennrow", GetFileTitle(L"Sys17x64\\Fennrow.arx"));
  EXPECT_EQ(L".arx", GetFileExt(L"C:\\a\\Fennrow.arx"));
  EXPECT_EQ(L"", GetFileExt(L"C:\\a.b\\name"));
  CStringArray parts;
  SplitText(L"a;;b;", L";", parts);
  // An empty item between two separators is kept, but the separator at the end opens no further
  // item, so four pieces become three.
  EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), Utf8List(parts));
  SplitText(L"", L";", parts);
  // The array still held three items from the call before, so this also shows that SplitText
  // empties its target first.
  EXPECT_EQ(0, parts.GetSize());
  parts.RemoveAll();
  for (const wchar_t* p : {L"a", L"", L"B"}) parts.Add(p);
  // The last argument decides whether empty items are kept: false drops the middle one, true
  // leaves two separators side by side.
  EXPECT_EQ(L"a;B", JoinList(parts, L";", false));
  EXPECT_EQ(L"a;;B", JoinList(parts, L";", true));
  // With false the search ignores case and finds B at index 2; with true it compares exactly and
  // returns -1.
  EXPECT_EQ(2, FindInList(parts, L"b", false));
  EXPECT_EQ(-1, FindInList(parts, L"b", true));
}

TEST_F(SetupTest, FilesAreListedByPattern) {
  install_.write("f/a.shx", "");
  install_.write("f/B.SHX", "");
  install_.write("f/c.ttf", "");
  install_.write("f/sub/d.shx", "");
  CStringArray files;
  ListFiles(install_.win() + L"f", files, false, L"*.shx");
  // Finds a.shx and B.SHX: the pattern ignores case, and without the recursion flag d.shx in the
  // subfolder is not counted.
  EXPECT_EQ(2, files.GetSize());
  files.RemoveAll();
  // Patterns are parted by a bar, and .ttf works without a star. Together with the subfolder that
  // makes a, B, c and d.
  ListFiles(install_.win() + L"f", files, true, L"*.shx|.ttf");
  EXPECT_EQ(4, files.GetSize());
}

// Entries of Acad.rx can rename application and loader. Other alone leads to LoadOther.arx, while
// an entry ending in .arx names the loader itself. The value name in the profiles stays the same
// in all four cases.
TEST_F(SetupTest, NamesFromThePluginList) {
  struct Case {
    const char* list;
    const wchar_t* app;
    const wchar_t* loader;
    const wchar_t* profileValue;
  } cases[] = {
      {"", L"ZarnekCAD", L"Fennrow.arx", L"Fennrow"},
      {"zarnekcad=100,\r\n", L"ZarnekCAD", L"Fennrow.arx", L"Fennrow"},  // case only: no change
      {"Other=100,\r\n", L"Other", L"LoadOther.arx", L"Fennrow"},
      {"Other=100,\r\nMine.arx=101,\r\n", L"Other", L"Mine.arx", L"Fennrow"},
  };
  install_.write("Sys17x64/Fennrow.arx", "loader");
  // The two loaders differ in content, so the copy checked at the end reveals which folder it was
  // taken from.
  install_.write("Sys/Fennrow.arx", "shared");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    // The list has to be in place before the globals are reset and Init runs, or the names of the
    // case before would still count.
    install_.write("Acad.rx", c.list);
    *SetupGlobeInfo() = CSetupGlobeInfo();
    Init();
    EXPECT_EQ(c.app, SetupGlobeInfo()->GetApplicationName());
    EXPECT_EQ(c.loader, SetupGlobeInfo()->GetLoaderFileName());
    EXPECT_EQ(c.profileValue, SetupGlobeInfo()->GetProfileValueName());
  }
  // The renamed loader was copied into the release module folder, not into "Sys".
  EXPECT_EQ("loader", install_.read("Sys17x64/LoadOther.arx"));
  // An empty result here means that no copy with content was put into the shared folder.
  EXPECT_EQ("", install_.read("Sys/LoadOther.arx"));
}

// The getters read the registry at each call: values set between two calls show at once, without
// Init.
TEST_F(SetupTest, SwitchesOfTheProductKey) {
  const std::wstring key = L"Software\\Zarnek\\ZarnekCAD";
  CSetupGlobeInfo* info = SetupGlobeInfo();
  // With no values stored, the open mode is 0 and the associations and the program switch count as
  // on.
  EXPECT_EQ(0, info->GetOpenScriptMode());
  EXPECT_TRUE(info->IsScriptAssociated());
  EXPECT_TRUE(info->GetOpenExeSwitch());
  SetString(HKEY_LOCAL_MACHINE, key, L"OpenScript", L"-1", 0);
  // OpenQnf and OpenMni work the other way round from their names: 1 means no association and 0
  // means associated.
  SetString(HKEY_LOCAL_MACHINE, key, L"OpenQnf", L"1", 0);
  SetString(HKEY_LOCAL_MACHINE, key, L"OpenMni", L"0", 0);
  SetString(HKEY_LOCAL_MACHINE, key, L"OpenExe", L"0", 0);
  // A stored -1 is reported as mode 0, so callers do not have to deal with a negative mode.
  EXPECT_EQ(0, info->GetOpenScriptMode());
  EXPECT_FALSE(info->IsScriptAssociated());
  EXPECT_TRUE(info->IsMenuAssociated());
  EXPECT_FALSE(info->GetOpenExeSwitch());
  SetString(HKEY_LOCAL_MACHINE, key, L"OpenScript", L"1", 0);
  EXPECT_EQ(1, info->GetOpenScriptMode());
}

TEST_F(SetupTest, LongValuesAreReadWhole) {
  // Longer than the usual fixed buffers, so a read that cuts the text off shows in the length.
  std::wstring long_value(5000, L'x');
  SetString(HKEY_CURRENT_USER, L"K", L"V", long_value);
  // A known text in the output makes visible whether a failed call touched it.
  CString out = L"before";
  EXPECT_EQ(ERROR_SUCCESS, RegReadString(HKEY_CURRENT_USER, L"K", L"V", out, 1));
  EXPECT_EQ(5000, out.GetLength());
  out = L"before";
  // On failure the output keeps its old text, so a caller can preset a default and ignore the
  // result.
  EXPECT_NE(ERROR_SUCCESS, RegReadString(HKEY_CURRENT_USER, L"K", L"Missing", out, 1));
  EXPECT_EQ(L"before", out);
  SetDword(HKEY_CURRENT_USER, L"K", L"D", 3);
  // A number is not converted to text; a value of another type is a failure like a missing one.
  EXPECT_NE(ERROR_SUCCESS, RegReadString(HKEY_CURRENT_USER, L"K", L"D", out, 1));
  EXPECT_EQ(L"before", out);
}
}  // namespace

namespace {
// The fake CAD installation of the tests and the README is one product of
// release R17.1 in the 64-bit view with two profiles.
TEST_F(SetupTest, TheFakeInstallationIsFoundAsOneProductWithTwoProfiles) {
  install_.mkdir("Sys17x64");
  // The program runs as a process of its own and shares the registry store through the inherited
  // environment. The quotes keep paths with blanks whole.
  const std::string cmd = std::string("'") + ZK_FAKE_ACAD_EXE + "' --acad-folder '" + acad_.native() + "' >/dev/null 2>&1";
  ASSERT_EQ(0, system(cmd.c_str()));
  // Must follow the command, because the list of releases is built from what that program has just
  // written.
  Init();
  const auto& set = SetupGlobeInfo()->m_releases;
  ASSERT_EQ(1u, set.m_records.size());
  const AcadReleaseRecord& r = set.m_records[0];
  EXPECT_EQ(L"R17.1", r.releaseKey);
  EXPECT_EQ(1, r.view);
  EXPECT_EQ(ZkFromUtf8(acad_.native()), std::wstring(r.acadFolder.GetString()));
  ASSERT_EQ(2u, r.profiles.size());
  // Version 17.1 in view 1 puts the bit width between product name and language.
  EXPECT_EQ(L"AutoCAD 2008_64位_Chinese (Simplified)", r.GetDisplayName());
  CString current;
  // The unnamed value of the Profiles key holds the name of the current profile.
  RegReadString(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804\\Profiles", L"", current, 1);
  EXPECT_EQ(L"<<Unnamed Profile>>", current);
  // Without a store of the test's own it writes nothing.
  unsetenv("ZK_REGISTRY_DIR");
  // The same command line must now end with an error code, as the child inherits an environment
  // without the store.
  EXPECT_NE(0, system(cmd.c_str()));
}
}  // namespace
