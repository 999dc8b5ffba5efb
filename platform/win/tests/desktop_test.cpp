// Desktop entries and file types: what the desktop's own tools read back,
// the user's other defaults kept, and nothing left behind on removal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "run_command.h"
#include "scoped_env.h"
#include "testutil.h"
#include "zkdesktop.h"
#include "zkwin.h"

namespace {

// Every file below a folder, one per line, sorted.
std::string Tree(const std::string& root) {
  // The paths come out relative to the folder because of the `cd`, and an empty folder gives an
  // empty string. Only names are listed, so comparing two of these shows a file added or missing
  // but not one whose content changed. The root is put between single quotes and so must hold none
  // itself.
  return ZkRunCommand("cd '" + root + "' && find . -mindepth 1 | sort");
}

// Points the XDG data and config folders into a temporary one, so that entries, types and defaults
// land there and the programs the tests start, which inherit the environment, look there too.
class Desktop : public ::testing::Test {
 protected:
  Desktop()
      : data_("XDG_DATA_HOME", dir_ / "data"), config_("XDG_CONFIG_HOME", dir_ / "config"),
        dataDirs_("XDG_DATA_DIRS", "/usr/share") {
    // Only the config folder is made here. A test that needs the data folder to exist before it
    // takes a snapshot makes it itself.
    mkdir((dir_ / "config").c_str(), 0700);
  }
  // A program that writes its arguments, one per line, to `log`.
  std::string Recorder(const std::string& name, const std::string& log) {
    // `"$@"` in quotes keeps an argument with blanks on one line, so the log shows whether a path
    // arrived whole or was split on the way. The name may hold a folder, which the caller makes
    // first.
    const std::string path = dir_ / name;
    writeBytes(path, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + log + "'\n");
    chmod(path.c_str(), 0755);
    return path;
  }
  // A complete entry that is accepted as it stands. Tests change single fields of it, so a refusal
  // can be put down to the changed field. The id gives the file name, zk-test-open.desktop, and
  // the MIME type is the one Type() declares, which ties the two together.
  ZkDesktopEntry Entry(const std::string& program) {
    ZkDesktopEntry e;
    e.id = "zk-test-open";
    e.name = L"脚本 Straße";
    e.program = program;
    e.arguments = {"/p"};
    e.mimeTypes = {"application/x-zk-test"};
    return e;
  }
  ZkDesktopFileType Type() {
    ZkDesktopFileType t;
    t.mimeType = "application/x-zk-test";
    t.comment = L"测试文件";
    t.patterns = {"*.zkt"};
    return t;
  }
  // Declared before the environment guards because their initialisers build paths from it, and
  // members are initialised in the order of declaration. It is also destroyed after them.
  TempDir dir_;
  ZkScopedEnv data_, config_, dataDirs_;
};

TEST_F(Desktop, AFileOfTheTypeOpensWithTheEntrysProgramAndItsArguments) {
  if (access("/usr/bin/gio", X_OK) != 0) GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
  mkdir((dir_ / "my dir").c_str(), 0755);
  const std::string log = dir_ / "opened.txt";
  // A program whose folder has a blank and a quote: the Exec line quotes it.
  mkdir((dir_ / "bin \"x\"").c_str(), 0755);
  ASSERT_TRUE(ZkDesktopAddEntry(Entry(Recorder("bin \"x\"/open me", log))));
  ASSERT_TRUE(ZkDesktopAddFileType(Type(), "zk-test-open"));
  // The upper-case ending is on purpose: the type's pattern is "*.zkt", and the desktop has to
  // match it whatever the case.
  const std::string file = dir_ / "my dir/Gear 1.ZKT";
  writeBytes(file, "x");

  // sed prints just the attribute's line and strips its label, so what is compared is the bare
  // type and a line break.
  EXPECT_EQ("application/x-zk-test\n", ZkRunCommand("gio info -a standard::content-type '" + file +
                                                    "' | sed -n 's/^ *standard::content-type: //p'"));
  // Without xdg-mime only this check is left out; the opening below still needs the default to be
  // right.
  if (access("/usr/bin/xdg-mime", X_OK) == 0)
    EXPECT_EQ("zk-test-open.desktop\n", ZkRunCommand("xdg-mime query default application/x-zk-test 2>/dev/null"));
  int status = -1;
  ZkRunCommand("gio open '" + file + "' 2>&1", &status);
  EXPECT_EQ(0, status);
  // The open command may return before the started program has written its log, so the test polls:
  // 200 rounds of 25 ms, five seconds at most. If the log never appears, the comparison below
  // fails.
  for (int i = 0; i < 200 && !exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  // The entry's own argument comes first and the opened file last, each whole on its line in spite
  // of the blanks in "my dir/Gear 1.ZKT".
  EXPECT_EQ("/p\n" + file + "\n", readBytes(log));
}

// The entry's settings reach the program the desktop starts, whatever the
// desktop's own environment holds: a value with a blank and a '$' as it was
// given, one the desktop has otherwise replaced.
TEST_F(Desktop, TheEntrysSettingsReachTheProgramTheDesktopStarts) {
  if (access("/usr/bin/gio", X_OK) != 0) GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
  const std::string log = dir_ / "opened.txt";
  // The blank in the program's name makes the Exec line quote both the setting and the program
  // behind `env`.
  const std::string program = dir_ / "show settings";
  // The braces gather all output under one redirection, which gives the log a fixed order: the two
  // settings, then the arguments.
  writeBytes(program, "#!/bin/sh\n{ echo \"$ZK_REGISTRY_DIR\"; echo \"$ZK_OTHER\"; for a in \"$@\"; do echo \"$a\"; done; } > '" +
                          log + "'\n");
  chmod(program.c_str(), 0755);
  ZkDesktopEntry e = Entry(program);
  // `/` binds tighter than `+`, so the path is joined first and the name put before it. The "$x"
  // must arrive as these two characters; if anything on the way expanded it, the logged path would
  // end at "my store/".
  e.environment = {"ZK_REGISTRY_DIR=" + dir_ / "my store/$x", "ZK_OTHER=1"};
  ASSERT_TRUE(ZkDesktopAddEntry(e));
  ASSERT_TRUE(ZkDesktopAddFileType(Type(), "zk-test-open"));
  const std::string file = dir_ / "Gear.zkt";
  writeBytes(file, "x");
  int status = -1;
  // The desktop's side is given other values for both names. Reading 1 and not 2 in the log proves
  // that the entry's settings replace inherited ones.
  const std::string said = ZkRunCommand("ZK_REGISTRY_DIR=/elsewhere ZK_OTHER=2 gio open '" + file + "' 2>&1", &status);
  EXPECT_EQ(0, status) << said;
  for (int i = 0; i < 200 && !exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(dir_ / "my store/$x\n1\n/p\n" + file + "\n", readBytes(log));
}

TEST_F(Desktop, RemovingPutsTheFoldersBackAsTheyWereAndKeepsTheUsersOtherDefaults) {
  const std::string mimeapps = dir_ / "config/mimeapps.list";
  // A group follows the defaults, with a blank line between, so the test can see that the new
  // default goes into the right group and leaves the other one alone.
  const std::string users =
      "[Default Applications]\ntext/plain=editor.desktop\n\n[Added Associations]\nimage/png=viewer.desktop;\n";
  writeBytes(mimeapps, users);
  ZkDesktopEntry e = Entry("/bin/true");
  e.iconFile = dir_ / "icon.png";
  writeBytes(e.iconFile, "\x89PNG");
  // Made before the snapshot so that it belongs to the state the removal has to restore.
  mkdir((dir_ / "data").c_str(), 0700);
  // Taken when the icon, the user's list and both folders exist; from here on every new name comes
  // from the calls under test.
  const std::string before = Tree(dir_.path);

  ASSERT_TRUE(ZkDesktopAddEntry(e));
  ZkDesktopFileType t = Type();
  t.iconFile = e.iconFile;
  ASSERT_TRUE(ZkDesktopAddFileType(t, "zk-test-open"));
  // Written twice: still one default line.
  ASSERT_TRUE(ZkDesktopAddFileType(t, "zk-test-open"));
  // The new line stands at the end of its own group, before the blank line, and the user's lines
  // keep their order and text.
  EXPECT_EQ("[Default Applications]\ntext/plain=editor.desktop\napplication/x-zk-test=zk-test-open.desktop\n\n"
            "[Added Associations]\nimage/png=viewer.desktop;\n",
            readBytes(mimeapps));
  // One source image is installed under two names: the entry's id among the applications, and the
  // MIME type with its '/' turned into '-' among the file types.
  EXPECT_TRUE(exists(dir_ / "data/icons/hicolor/48x48/apps/zk-test-open.png"));
  EXPECT_TRUE(exists(dir_ / "data/icons/hicolor/48x48/mimetypes/application-x-zk-test.png"));
  const std::string desktop = readBytes(dir_ / "data/applications/zk-test-open.desktop");
  EXPECT_NE(std::string::npos, desktop.find("Name=脚本 Straße\n")) << desktop;
  // The file placeholder follows the entry's own arguments, so "/bin/true" with "/p" gives
  // "/bin/true /p %f".
  EXPECT_NE(std::string::npos, desktop.find("Exec=/bin/true /p %f\n")) << desktop;
  EXPECT_NE(std::string::npos, desktop.find("MimeType=application/x-zk-test;\n")) << desktop;

  ASSERT_TRUE(ZkDesktopRemoveFileType("application/x-zk-test"));
  ASSERT_TRUE(ZkDesktopRemoveEntry("zk-test-open"));
  // The list is compared by content because Tree() sees names only and would not notice a default
  // line left in it.
  EXPECT_EQ(users.substr(0, users.size()), readBytes(mimeapps));
  EXPECT_EQ(before, Tree(dir_.path));
  // Removing what is not there is no failure.
  EXPECT_TRUE(ZkDesktopRemoveEntry("zk-test-open"));
  EXPECT_TRUE(ZkDesktopRemoveFileType("application/x-zk-test"));
}

TEST_F(Desktop, NamesThatWouldLeaveTheFoldersAreRefused) {
  const std::string before = Tree(dir_.path);
  // The id becomes part of a file name. These would climb out of the folder, go into a subfolder,
  // name nothing, make a hidden file or hold a blank; adding, removing and setting a default must
  // each turn them down.
  for (const char* id : {"../escape", "a/b", "", ".hidden", "x y"}) {
    ZkDesktopEntry e = Entry("/bin/true");
    e.id = id;
    EXPECT_FALSE(ZkDesktopAddEntry(e)) << id;
    EXPECT_FALSE(ZkDesktopRemoveEntry(id)) << id;
    EXPECT_FALSE(ZkDesktopSetDefaultOpener("image/vnd.dwg", id)) << id;
  }
  // A type needs exactly one '/' with something on both sides: "nosubtype" has none, "a/b/c" has
  // two and "text/" has nothing after it.
  for (const char* type : {"application/../../x", "nosubtype", "a/b/c", "text/"}) {
    ZkDesktopFileType t = Type();
    t.mimeType = type;
    EXPECT_FALSE(ZkDesktopAddFileType(t, "zk-test-open")) << type;
    EXPECT_FALSE(ZkDesktopRemoveFileType(type)) << type;
    // The id is a valid one here, so the refusal is owed to the type; in the loop above it is the
    // other way round.
    EXPECT_FALSE(ZkDesktopSetDefaultOpener(type, "zk-test-open")) << type;
  }
  // A mime type may not smuggle its way into the entry either.
  ZkDesktopEntry e = Entry("/bin/true");
  // Written as it is, the line break would end the MimeType line and start a second Exec line.
  e.mimeTypes = {"text/plain\nExec=evil"};
  EXPECT_FALSE(ZkDesktopAddEntry(e));
  // One snapshot covers all the refusals: none may leave a file, nor even a folder made on the
  // way.
  EXPECT_EQ(before, Tree(dir_.path));
}

TEST_F(Desktop, ExecLinesQuoteWhatTheDesktopWouldSplitOrExpand) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    // Two layers of escaping add up here. Inside double quotes a '"', '$' or backslash gets a
    // backslash, and then the file format doubles every backslash. So the value "$x\" becomes
    // "\$x\\" and is written "\\$x\\\\". A '%' is doubled because a single one starts a
    // placeholder, and an empty argument is written as "" so that it is not lost.
    const char* exec;
    // Last in the struct so that rows without settings can leave it out and get an empty list.
    std::vector<std::string> env;
  } cases[] = {
      {"/opt/zk/Ostrevin", {}, "Exec=/opt/zk/Ostrevin %f"},
      {"/opt/my zk/Ostrevin", {"/p"}, "Exec=\"/opt/my zk/Ostrevin\" /p %f"},
      {"/opt/zk/a\"b", {}, "Exec=\"/opt/zk/a\\\\\"b\" %f"},
      {"/opt/zk/$HOME", {"100%"}, "Exec=\"/opt/zk/\\\\$HOME\" 100%% %f"},
      {"/opt/zk/x", {""}, "Exec=/opt/zk/x \"\" %f"},
      // settings the program starts with, through env, quoted as arguments are
      {"/opt/zk/acad.exe", {"/p", "<<Unnamed Profile>>"},
       "Exec=env ZK_REGISTRY_DIR=/home/u/.local/share/zarnek/cad/registry /opt/zk/acad.exe /p \"<<Unnamed Profile>>\" %f",
       {"ZK_REGISTRY_DIR=/home/u/.local/share/zarnek/cad/registry"}},
      {"/opt/my zk/acad.exe", {}, "Exec=env \"ZK_REGISTRY_DIR=/my store/\\\\$x\\\\\\\\\" A_1= \"/opt/my zk/acad.exe\" %f",
       {"ZK_REGISTRY_DIR=/my store/$x\\", "A_1="}},
  };
  for (const Case& c : cases) {
    ZkDesktopEntry e = Entry(c.program);
    e.arguments = c.args;
    e.environment = c.env;
    // Every case writes the same id, so the file read next is the one just replaced.
    ASSERT_TRUE(ZkDesktopAddEntry(e)) << c.program;
    const std::string desktop = readBytes(dir_ / "data/applications/zk-test-open.desktop");
    // The line break is part of the search, so extra text after "%f" would make the case fail.
    EXPECT_NE(std::string::npos, desktop.find(std::string(c.exec) + "\n")) << desktop;
  }
}

// Every field of an entry either reaches the file in a form the format has
// (line breaks and tabs of the name and comment escaped) or is refused with
// nothing written; what is written passes desktop-file-validate, and an entry
// it rejects is refused too.
TEST_F(Desktop, EntryFieldsAreEscapedOrRefusedAndWhatIsWrittenValidates) {
  const bool validator = access("/usr/bin/desktop-file-validate", X_OK) == 0;
  struct Case {
    const char* what;
    // A plain function pointer is enough since the lambdas capture nothing. Each changes a fresh
    // entry, so no case sees the changes of another.
    void (*change)(ZkDesktopEntry&);
    const char* line;  // in the file; null: refused
  } cases[] = {
      {"name with a line break", [](ZkDesktopEntry& e) { e.name = L"two\nlines"; }, "Name=two\\nlines\n"},
      {"comment with a tab", [](ZkDesktopEntry& e) { e.comment = L"a\tb\\c"; }, "Comment=a\\tb\\\\c\n"},
      {"categories", [](ZkDesktopEntry& e) { e.categories = "Graphics;X-Zarnek"; }, "Categories=Graphics;X-Zarnek;\n"},
      {"bell in the name", [](ZkDesktopEntry& e) { e.name = L"ring\a"; }, nullptr},
      {"escape in the comment", [](ZkDesktopEntry& e) { e.comment = L"\x1b[31m"; }, nullptr},
      {"half a surrogate pair", [](ZkDesktopEntry& e) { e.name = std::wstring(1, (wchar_t)0xD800); }, nullptr},
      {"a line through the categories", [](ZkDesktopEntry& e) { e.categories = "Graphics;\nExec=evil;"; }, nullptr},
      {"a blank in a category", [](ZkDesktopEntry& e) { e.categories = "Gra phics;"; }, nullptr},
      {"control character in the program", [](ZkDesktopEntry& e) { e.program = "/opt/zk/a\x01z"; }, nullptr},
      {"program not UTF-8", [](ZkDesktopEntry& e) { e.program = "/opt/zk/\xff"; }, nullptr},
      {"line break in an argument", [](ZkDesktopEntry& e) { e.arguments = {"x\ny"}; }, nullptr},
      {"line break in the icon name", [](ZkDesktopEntry& e) { e.iconName = "icon\nExec=evil"; }, nullptr},
      {"a setting without a name", [](ZkDesktopEntry& e) { e.environment = {"=x"}; }, nullptr},
      {"a setting without '='", [](ZkDesktopEntry& e) { e.environment = {"ZK_REGISTRY_DIR"}; }, nullptr},
      {"a setting named from a digit", [](ZkDesktopEntry& e) { e.environment = {"1X=a"}; }, nullptr},
      {"a blank in a setting's name", [](ZkDesktopEntry& e) { e.environment = {"A B=c"}; }, nullptr},
      {"a line break in a setting", [](ZkDesktopEntry& e) { e.environment = {"A=b\nExec=evil"}; }, nullptr},
      {"a program env would take for a setting",
       [](ZkDesktopEntry& e) {
         // `env` takes each leading word with a '=' for a setting. After "A=b" it would read this
         // path as one more and never start it, so the pair is refused.
         e.program = "/opt/a=b/acad.exe";
         e.environment = {"A=b"};
       },
       nullptr},
      {"a setting", [](ZkDesktopEntry& e) { e.environment = {"ZK_REGISTRY_DIR=/home/u/reg"}; },
       "Exec=env ZK_REGISTRY_DIR=/home/u/reg /bin/true /p %f\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An accepted case leaves its file behind. It is removed before the snapshot so that each case
    // starts without an entry; the first time round there is nothing to remove.
    ZkDesktopRemoveEntry("zk-test-open");
    const std::string before = Tree(dir_.path);
    ZkDesktopEntry e = Entry("/bin/true");
    c.change(e);
    const std::string file = dir_ / "data/applications/zk-test-open.desktop";
    if (!c.line) {
      EXPECT_FALSE(ZkDesktopAddEntry(e));
      // Read right after the refused call, before another call can set a different last error.
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
      EXPECT_EQ(before, Tree(dir_.path));
      continue;
    }
    ASSERT_TRUE(ZkDesktopAddEntry(e));
    EXPECT_NE(std::string::npos, readBytes(file).find(c.line)) << readBytes(file);
    // The validator's own output goes to stderr, so stdout holds only its exit status and "0\n"
    // means accepted.
    if (validator) EXPECT_EQ("0\n", ZkRunCommand("desktop-file-validate --no-hints '" + file + "' >&2; echo $?"));
  }
  // The skip comes after the loop: without the tool the field checks above have still run, and
  // only the part that depends on its verdict is left out.
  if (!validator) GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
  // categories of the right form that the format does not know: the validator's refusal
  ZkDesktopRemoveEntry("zk-test-open");
  const std::string before = Tree(dir_.path);
  ZkDesktopEntry e = Entry("/bin/true");
  e.categories = "NoSuchCategory;";
  EXPECT_FALSE(ZkDesktopAddEntry(e));
  // A different error from the table's refusals: the field's form is right, so it is the finished
  // entry that is rejected and must not stay.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);
  EXPECT_EQ(before, Tree(dir_.path));
}

// A file type's comment and patterns: tabs and line breaks go into the XML,
// other control characters are refused; a package the MIME database's tool
// does not take is an error and goes again.
TEST_F(Desktop, FileTypeTextsAreRefusedWhereXmlHasNoFormAndARejectedPackageGoes) {
  struct Case {
    const char* what;
    std::wstring comment;
    std::string pattern;
    // Whether the call is to succeed; where it is false, nothing may be left on disk.
    bool written;
  } cases[] = {
      {"comment of two lines", L"第一行\n第二行\tx & <y>", "*.zkt", true},
      {"control character in the comment", L"bad \x01", "*.zkt", false},
      {"noncharacter in the comment", std::wstring(L"x") + (wchar_t)0xFFFF, "*.zkt", false},
      {"control character in the pattern", L"ok", "*.zk\x02", false},
      {"empty pattern", L"ok", "", false},
  };
  const std::string package = dir_ / "data/mime/packages/application-x-zk-test.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZkDesktopRemoveFileType("application/x-zk-test");
    const std::string before = Tree(dir_.path);
    ZkDesktopFileType t = Type();
    t.comment = c.comment;
    t.patterns = {c.pattern};
    // Comparing with FALSE turns the BOOL into a bool, so it can be held against the table's
    // value.
    EXPECT_EQ(c.written, ZkDesktopAddFileType(t, std::string()) != FALSE);
    if (!c.written) {
      EXPECT_EQ(before, Tree(dir_.path));
      continue;
    }
    if (access("/usr/bin/xmllint", X_OK) == 0)
      EXPECT_EQ("0\n", ZkRunCommand("xmllint --noout '" + package + "' >&2; echo $?"));
    // This file lists the types the database knows, one per line, so a hit shows that the package
    // was taken in and not merely written.
    if (access("/usr/bin/update-mime-database", X_OK) == 0)
      EXPECT_NE(std::string::npos, readBytes(dir_ / "data/mime/types").find("application/x-zk-test\n"));
  }
  ZkDesktopRemoveFileType("application/x-zk-test");
  // a database tool that takes nothing in
  const std::string tools = dir_ / "tools";
  mkdir(tools.c_str(), 0755);
  // Stands in for the real tool: it leaves an empty list of types in the folder it is given and
  // reports success. The exit status alone therefore cannot tell the caller that the package was
  // not taken.
  writeBytes(tools + "/update-mime-database", "#!/bin/sh\n: > \"$1/types\"\n");
  chmod((tools + "/update-mime-database").c_str(), 0755);
  ZkScopedEnv path("PATH", tools + ":/usr/bin:/bin");
  const std::string before = Tree(dir_.path);
  EXPECT_FALSE(ZkDesktopAddFileType(Type(), "zk-test-open"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);
  EXPECT_EQ(before, Tree(dir_.path)) << "the package, its database and no default for it";
}

}  // namespace
