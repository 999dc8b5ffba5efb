// Store lists, versions and store actions against a loopback store server
// and a temporary install tree.
#include <gtest/gtest.h>
#include <zklistings.h>

#include <afx.h>
#include <afxwin.h>
#include <wndzk.h>
#include <zkwin.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <iconv.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BillRecord.h"
#include "CHttpDownloadDlg.h"
#include "DlgScriptStore.h"
#include "RunJImage.h"
#include "ViewDirTree.h"
#include "WndSliderView.h"
#include "editor_frameparam_util.h"
#include "QnsArray.h"
#include "STDFunctionTable.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "loopback_server.h"
#include "run_command.h"
#include "script_frame_test_util.h"
#include "store_site.h"
#include "zip_forge.h"

namespace store_qns {

// A zip archive with stored members, written by hand so that hostile names
// ("../x", "/etc/x", "C:\x") can be put in.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& members) {
  std::vector<ZkForgedMember> forged;
  // Only the name and the data are given here, so each member keeps the defaults of the other
  // ZkForgedMember fields. The tests of refused packages call ZkForgeZip themselves where they
  // need a false size, CRC, method or flag.
  for (const auto& m : members) forged.push_back(ZkForgedMember{m.first, m.second});
  return ZkForgeZip(forged);
}

// Reads in binary, so archives compare byte for byte. A file that cannot be opened gives an empty
// string and no error; a test that compares two files must therefore first make sure that one of
// them has content.
std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A complete raw answer, headers included, for the server's address map. The zero Content-Length
// tells the client that no body follows, so it has nothing to wait for.
const std::string kNotFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// --- lines, archive and versions --------------------------------------------------

TEST(StoreQnsLines, ParseAndWriteBack) {
  struct Case {
    const wchar_t* line;
    const wchar_t* id;
    const wchar_t* version;
    int files;
    const wchar_t* written;
  } cases[] = {
      {L"7|Stairs|2014-5-20 9:30|Stairs\\a.qnf?Stairs\\", L"7", L"2014-5-20 9:30", 2,
       L"7|Stairs|2014-5-20 9:30|Stairs\\a.qnf?Stairs\\"},
      {L"7|Stairs", L"7", L"", 0, L"7|Stairs||"},
      {L"", L"", L"", 0, L"|||"},
      {L"||", L"", L"", 0, L"|||"},
      {L"9|N|v|a??b|", L"9", L"v", 3, L"9|N|v|a?b"},  // empty names are left out of the join
      {L"9|N|v|a|0123abcd", L"9", L"v", 1, L"9|N|v|a"},  // the checksum is never written back
  };
  for (const Case& c : cases) {
    // The item starts with x, y and z in its fields, so a row also shows that SetString replaces
    // what was there. After "7|Stairs" the version must be empty, not the earlier "z".
    QnsItem item(L"x", L"y", L"z");
    item.SetString(c.line);
    EXPECT_EQ(item.m_sID, c.id) << c.line;
    EXPECT_EQ(item.m_sVersion, c.version) << c.line;
    EXPECT_EQ(item.m_aFiles.GetSize(), c.files) << c.line;
    EXPECT_EQ(item.GetString(), c.written) << c.line;
  }
  QnsItem item;
  item.SetString(L"9|N|2014-5-20 9:30|a|0123abcd");
  EXPECT_EQ(item.m_sSha256, L"0123abcd");
  // The version in a form fit for file names: the blank and the colon become hyphens. Backup
  // folders and kept packages under History carry it, as in Stairs2014-5-20-9-30.zip.
  EXPECT_EQ(item.GetValidPathVer(), L"2014-5-20-9-30");

  QnsArray list;
  CStringArray lines;
  // The blank line still becomes an entry at index 0, which is why id 3 is then found at index 1.
  // Indexes in the list follow the lines one to one.
  lines.Add(L"");
  lines.Add(L"3|A|2014-1-1 1:1");
  list.SetStringArray(lines);
  EXPECT_EQ(list.Find(L"3"), 1);
  EXPECT_EQ(list.Find(L"4"), -1);
  EXPECT_EQ(list.GetNameByID(L"3"), L"A");
  // An unknown id answers false and leaves the caller's string as it was, so callers have to test
  // the result and not the string.
  CString kept = L"kept";
  EXPECT_FALSE(list.GetVerByID(L"4", kept));
  EXPECT_EQ(kept, L"kept");
  // The name B is not in the list yet. The call answers false because it found nothing to change,
  // but it adds an entry, as the lookup on the next line shows.
  EXPECT_FALSE(list.SetIDByName(L"B", L"5", 0));
  EXPECT_EQ(list.GetIDByName(L"B"), L"5");
}

TEST(StoreQnsArchive, RoundTripAndHostileInput) {
  QnsArray list;
  list.m_sName = L"商店";
  QnsItem a(L"7", L"Stairs", L"2014-5-20 9:30");
  // This name is there to be lost: the archive form holds no file names, so the entry read back
  // has none, unlike the text form written by GetString.
  a.m_aFiles.Add(L"not archived");
  list.Add(a);
  CMemFile mem;
  {
    // The inner scope matters. CArchive buffers its output and writes the rest when it is
    // destroyed, so the length and bytes of mem may only be taken after the block has ended.
    CArchive ar(&mem, CArchive::store);
    ASSERT_EQ(list.ESerialize(ar), 1);
  }
  const ULONGLONG size = mem.GetLength();
  std::vector<BYTE> bytes((size_t)size);
  mem.SeekToBegin();
  mem.Read(bytes.data(), (UINT)size);
  // version 0, then (after the name) the count 1.
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 4), std::vector<BYTE>({0, 0, 0, 0}));
  {
    CMemFile in(bytes.data(), (UINT)bytes.size());
    CArchive ar(&in, CArchive::load);
    QnsArray back;
    ASSERT_EQ(back.ESerialize(ar), 1);
    // Equality holds although list[0] has one file name and back[0] has none, so comparing two
    // lists says nothing about their file names.
    EXPECT_EQ(back, list);
    EXPECT_EQ(back.m_sName, L"商店");
    EXPECT_EQ(back[0].m_aFiles.GetSize(), 0);
  }
  {
    std::vector<BYTE> bad = bytes;
    // The first byte is the low byte of the version number, so this turns version 0 into 1.
    // ESerialize has to answer 0 for it and not read on as if the layout were known.
    bad[0] = 1;
    CMemFile in(bad.data(), (UINT)bad.size());
    CArchive ar(&in, CArchive::load);
    QnsArray back;
    EXPECT_EQ(back.ESerialize(ar), 0);
  }
  // A huge count on a short archive fails instead of reserving memory.
  const BYTE huge[] = {0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  // The nine bytes read as version 0, an empty name and the count 0x7FFFFFFF, which is 2147483647,
  // with no entries behind it. Either an answer of 0 or an exception counts as failing, since
  // CArchive throws when it runs past the end of its data.
  bool failed = false;
  try {
    CMemFile in(const_cast<BYTE*>(huge), sizeof huge);
    CArchive ar(&in, CArchive::load);
    QnsArray back;
    failed = back.ESerialize(ar) == 0;
  } catch (...) {
    failed = true;
  }
  EXPECT_TRUE(failed);
}

TEST(StoreQnsVersions, ComparedAsWholeNumbers) {
  // The column newer says whether a is newer than b. Text order would get some rows wrong:
  // "2014-5-20 10:0" sorts before "2014-5-20 9:59" because 1 comes before 9. An empty version is
  // older than a dated one, and two empty ones are equal, so neither asks for an update.
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool newer;
  } cases[] = {
      {L"2014-5-20 9:30", L"2014-5-20 9:30", false}, {L"2014-5-20 9:31", L"2014-5-20 9:30", true},
      {L"2014-5-20 9:30", L"", true},                {L"", L"2014-5-20 9:30", false},
      {L"", L"", false},                             {L"2014-5-20 23:59", L"2014-5-21 0:0", false},
      {L"2014-5-21 0:0", L"2014-5-20 23:59", true},  {L"2014-5-20 10:0", L"2014-5-20 9:59", true},
  };
  for (const Case& c : cases) EXPECT_EQ(QnsArray::NeedUpdate(c.a, c.b), c.newer) << c.a << " / " << c.b;
  // Every minute of a day counts as newer than the one before, and the
  // number gives its time back.
  for (int m = 1; m < 1440; m++) {
    // Hours and minutes are written without leading zeros, as the store writes them. At m = 60 the
    // pair is "1:0" against "0:59", the step where an hour turns over; VersionString must give the
    // same unpadded text back from the number.
    CString a, b;
    a.Format(L"2014-5-20 %d:%d", m / 60, m % 60);
    b.Format(L"2014-5-20 %d:%d", (m - 1) / 60, (m - 1) % 60);
    ASSERT_TRUE(QnsArray::NeedUpdate(a, b)) << (LPCWSTR)a;
    ASSERT_EQ(QnsArray::VersionString(QnsArray::VersionDouble(a)), a);
  }
  // The number is the date as year, month and day in eight digits, with hour and minute as four
  // decimals: 9:30 becomes 0.0930. Two digits for each part keep the order of the numbers the same
  // as the order in time.
  EXPECT_DOUBLE_EQ(QnsArray::VersionDouble(L"2014-5-20 9:30"), 20140520.0 + 0.0930);
}

// --- the store in a temporary install tree -----------------------------------------

class StoreQnsTest : public frametest::StagedTree {
 protected:
  void SetUp() override {
    StagedTree::SetUp();
    Native("Support/Location/keep");
    // Each prompt is recorded before it is answered, so tests can read what the user would have
    // been told. A file dialog gets saveAs_, or a cancel while that is empty; other prompts get
    // their default button, or OK when they name none. The earlier answerer is kept for TearDown.
    prev_ = ZkSetAnswerer([this](const ZkPrompt& p) {
      prompts_.push_back(p);
      if (p.kind == ZkPromptKind::FileDialog) return ZkAnswer{saveAs_.empty() ? IDCANCEL : IDOK, saveAs_};
      return ZkAnswer{p.defaultId ? p.defaultId : IDOK, L""};
    });
    // Both ways of opening an installed package lead to one recorder, so a test can count openings
    // without a menu or script window appearing. The record outlives the fixture object and has to
    // be emptied for each test.
    STDGlobeInfo()->AddFunction(L"QN_OpenMniMenu", &StoreQnsTest::Opened, 0);
    STDGlobeInfo()->AddFunction(L"QN_OpenRunScript", &StoreQnsTest::Opened, 0);
    opened().clear();
  }
  void TearDown() override {
    ZkSetAnswerer(prev_);
    // Our handlers go; the ones they covered answer again.
    STDFunctionTable()->DelModuleFunctions(reinterpret_cast<const void*>(&StoreQnsTest::Opened));
    server_.reset();
    StagedTree::TearDown();
  }
  // Static because Opened is a plain function without a fixture object to write to. Being shared
  // by all tests in the process, the list is cleared in SetUp.
  static std::vector<std::wstring>& opened() {
    static std::vector<std::wstring> list;
    return list;
  }
  // Records the first parameter of the running function, which holds the path to open. Its address
  // is also what TearDown hands to DelModuleFunctions to find the entries to remove.
  static void Opened() { opened().push_back((LPCWSTR)STDGlobeInfo()->GetParameter(0)); }

  // Puts up a store with this list and points QnsArray at it. The map is taken by value so the
  // list can be added to it. The new server is built before the old one goes, so its address
  // differs and the store base must be set again; its request log starts empty, so Downloads()
  // counts from the latest Serve.
  void Serve(const std::string& list, std::map<std::string, std::string> more = {}) {
    more["/qnstore/list.txt"] = LoopbackServer::Ok(list);
    server_.reset(new LoopbackServer(more));
    ASSERT_TRUE(server_->ok());
    QnsArray::SetStoreBase(CString(server_->url("").c_str()));
  }
  int Downloads() {
    int n = 0;
    // Requests for the list or for pages do not name qndown.php and are not counted, so the number
    // stands for packages asked for, whether or not they arrived.
    for (const auto& r : server_->requests()) n += r.find("qndown.php") != std::string::npos;
    return n;
  }
  // Installs key 7, which must be refused: what the message boxes said.
  std::wstring RefusedInstall() {
    // Earlier prompts are dropped so the returned text belongs to this one action. The texts are
    // joined without a separator, which lets a caller compare the whole string when a single box
    // was shown.
    prompts_.clear();
    CString url;
    EXPECT_FALSE(QnsArray::DownQnStore(L"7", L"", url, L"down"));
    std::wstring said;
    for (const ZkPrompt& p : prompts_)
      if (p.kind == ZkPromptKind::MessageBox) said += p.text;
    return said;
  }
  std::filesystem::path Download() { return std::filesystem::path(root_) / "Support/Download"; }
  std::filesystem::path Store() { return std::filesystem::path(root_) / "Support/QnStore"; }
  // The record of installed packages. While no record exists this is an empty string, so a check
  // that an id is not found passes both for a list without it and for no list at all.
  std::string LocalList() { return Read(Store() / "QnStore.lst"); }

  std::unique_ptr<LoopbackServer> server_;
  ZkAnswerer prev_;
  // The prompts shown since the test began or since the last clear(), in the order they appeared;
  // back() is therefore the latest message.
  std::vector<ZkPrompt> prompts_;
  // The path a file dialog answers with. Left empty, the dialog is cancelled.
  std::wstring saveAs_;
};

TEST_F(StoreQnsTest, RemoteListIsReadWholeWithoutCarriageReturns) {
  std::string list = "1|A|2014-5-20 9:30|a.qnf\r\n";
  // The loop adds ids 2 to 399, so with the first line there are 399 entries and index 398 holds
  // id 399. Lines end in CR LF, and the file name is the last field: a carriage return left in
  // place would show up as "x\r".
  for (int i = 2; i < 400; i++) list += std::to_string(i) + "|Package number " + std::to_string(i) + "|2014-5-20 9:30|x\r\n";
  ASSERT_GT(list.size(), 10000u);
  Serve(list);
  QnsArray remote;
  QnsArray::GetWebQnsList(remote);
  ASSERT_EQ(remote.GetSize(), 399);
  EXPECT_EQ(remote[0].m_aFiles[0], L"a.qnf");
  EXPECT_EQ(remote[398].m_sID, L"399");
  EXPECT_EQ(remote[398].m_aFiles[0], L"x");
}

TEST_F(StoreQnsTest, AnOversizedListKeepsItsFinishedLinesOnly) {
  std::string list;
  while (list.size() < 1024 * 1024 + 100) list += "5|Pack|2014-5-20 9:30|" + std::string(200, 'f') + "\n";
  Serve(list);
  QnsArray remote;
  QnsArray::GetWebQnsList(remote);
  ASSERT_GT(remote.GetSize(), 0);
  for (INT_PTR i = 0; i < remote.GetSize(); i++) ASSERT_EQ(remote[i].m_aFiles[0].GetLength(), 200);
}

TEST_F(StoreQnsTest, NoStoreAddressMeansNoListsAndNoAction) {
  QnsArray remote;
  QnsArray::GetWebQnsList(remote);
  EXPECT_EQ(remote.GetSize(), 0);
  CString url;
  EXPECT_FALSE(QnsArray::DownQnStore(L"7", L"", url, L"open"));
  // An address given without a scheme is taken as https, and GetStoreBase returns it with the
  // scheme in front.
  QnsArray::SetStoreBase(L"store.example");
  EXPECT_EQ(QnsArray::GetStoreBase(), L"https://store.example");
}

TEST_F(StoreQnsTest, OpenInstallsRecordsBacksUpAndOpensTheMenu) {
  // The first package also carries brenlow.EXE, which the installation must leave out. The unusual
  // letter case shows that the name is matched without regard to case. The second package differs
  // in its contents, so a replaced file can be told from a kept one.
  const std::string v1 = Zip({{"Stairs/sub/a.qnf", "one"}, {"Stairs/menu.mni", "menu1"}, {"brenlow.EXE", "MZ"}});
  const std::string v2 = Zip({{"Stairs/sub/a.qnf", "two"}, {"Stairs/menu.mni", "menu2"}});
  Serve("7|Stairs|2014-5-20 9:30|\n", {{"/qnstore/qndown.php?key=7&downmode=1", LoopbackServer::Ok(v1)}});
  // Filled beforehand, so the check after the call proves that the action wrote the page address
  // itself.
  CString url = L"left";
  ASSERT_TRUE(QnsArray::DownQnStore(L"7", L"", url, L""));
  // the page is asked again: it names the package installed at once
  EXPECT_EQ(url, QnsArray::GetStorePage(QnsArray::GetStoreBase()));
  EXPECT_EQ(Read(Download() / "Stairs/sub/a.qnf"), "one");
  EXPECT_FALSE(std::filesystem::exists(Download() / "brenlow.EXE"));
  EXPECT_EQ(Read(Store() / "DownLoad/Stairs.zip"), v1);
  const CString dl = STDGlobeInfo()->GetDownload();
  auto full = [&](const wchar_t* name) { return std::string(CStringA(CStringOpr::GetAbsolutePath(name, dl))); };
  // Member names, then each top folder once, all as full paths.
  const std::string expected = "7|Stairs|2014-5-20 9:30|" + full(L"Stairs\\sub\\a.qnf") + "?" + full(L"Stairs\\") +
                               "?" + full(L"Stairs\\menu.mni");
  EXPECT_NE(LocalList().find(expected), std::string::npos) << LocalList();
  ASSERT_EQ(opened().size(), 1u);
  EXPECT_NE(opened()[0].find(L"menu.mni"), std::wstring::npos);

  // Equal versions: nothing is downloaded, the menu opens again.
  const int before = Downloads();
  ASSERT_TRUE(QnsArray::DownQnStore(L"7", L"", url, L"open"));
  EXPECT_EQ(Downloads(), before);
  EXPECT_EQ(opened().size(), 2u);

  // A newer version replaces it; the old files and package go to History.
  Serve("7|Stairs|2014-5-20 9:31|\n", {{"/qnstore/qndown.php?key=7&downmode=1", LoopbackServer::Ok(v2)}});
  ASSERT_TRUE(QnsArray::DownQnStore(L"7", L"", url, L"update"));
  // An update ends on the page with the #myqn anchor, the installed packages, where the first
  // installation above ended on the plain store page.
  EXPECT_EQ(url, CString(server_->url("/qnstore/index.php#myqn").c_str()));
  EXPECT_EQ(Read(Download() / "Stairs/sub/a.qnf"), "two");
  EXPECT_EQ(Read(Store() / "History/Setup/Stairs2014-5-20-9-30.zip"), v1);
  bool backedUp = false;
  // The folder's name continues after the bracket with text the test does not know, so it is found
  // by its beginning: rfind with position 0 can match only at the start. The old a.qnf keeps its
  // place below it, under Stairs/sub.
  for (const auto& e : std::filesystem::directory_iterator(Store() / "History"))
    if (e.path().filename().string().rfind("Stairs2014-5-20-9-30[", 0) == 0)
      backedUp = Read(e.path() / "Stairs/sub/a.qnf") == "one";
  EXPECT_TRUE(backedUp);
  EXPECT_NE(LocalList().find("7|Stairs|2014-5-20 9:31|"), std::string::npos);

  // Uninstall removes files and record and returns to the installed page.
  ASSERT_TRUE(QnsArray::DownQnStore(L"7", L"", url, L"uninstall"));
  EXPECT_FALSE(std::filesystem::exists(Download() / "Stairs/sub/a.qnf"));
  EXPECT_EQ(LocalList().find("7|"), std::string::npos);
  EXPECT_NE(url.Find(L"/qnstore/index.php#myqn"), -1);
  // Emptied so that the next check sees an address written by this call. Uninstalling a package
  // that is not installed still succeeds and leads to the same page.
  url.Empty();
  ASSERT_TRUE(QnsArray::DownQnStore(L"7", L"", url, L"uninstall"));  // not installed
  EXPECT_NE(url.Find(L"#myqn"), -1);
  EXPECT_FALSE(QnsArray::DownQnStore(L"8", L"", url, L"open"));  // no such package
  EXPECT_FALSE(QnsArray::DownQnStore(L"", L"", url, L"open"));
}

// An id GBK cannot hold ("Größe-1" from a UTF-8 list) is recorded whole in
// the local list, so the installed package matches its remote entry again.
TEST_F(StoreQnsTest, IdsBeyondTheCodePageStillMatchTheirRemoteEntry) {
  // The literal is broken before the e on purpose. A hex escape takes every hex digit that
  // follows, so "\x9Fe" would be read as one oversized character. The bytes C3 B6 and C3 9F are ö
  // and ß in UTF-8.
  const std::string zip = Zip({{"Gr\xC3\xB6\xC3\x9F" "e/a.qnf", "one"}});
  Serve("\xEF\xBB\xBF" "Gr\xC3\xB6\xC3\x9F" "e-1|Gr\xC3\xB6\xC3\x9F" "e|2014-5-20 9:30|\n",
        {{"/qnstore/qndown.php?key=Gr%C3%B6%C3%9Fe-1&downmode=1", LoopbackServer::Ok(zip)}});
  CString url;
  ASSERT_TRUE(QnsArray::DownQnStore(L"Größe-1", L"", url, L"open"));
  EXPECT_EQ(Downloads(), 1);
  QnsArray local;
  QnsArray::GetLocalQnsList(local);
  ASSERT_EQ(local.GetSize(), 1);
  EXPECT_EQ(local[0].m_sID, L"Größe-1");
  EXPECT_EQ(local[0].m_sName, L"Größe");
  EXPECT_EQ(local.GetVerByID(L"Größe-1"), L"2014-5-20 9:30");
  // Installed and current: opening again downloads nothing.
  ASSERT_TRUE(QnsArray::DownQnStore(L"Größe-1", L"", url, L"open"));
  EXPECT_EQ(Downloads(), 1);
  // Written as UTF-8 after a signature, since GBK cannot hold the id.
  EXPECT_EQ(LocalList().compare(0, 3, "\xEF\xBB\xBF"), 0);
}

TEST_F(StoreQnsTest, AnEmptyRemoteVersionInstallsNothing) {
  Serve("7|Stairs||\n", {{"/qnstore/qndown.php?key=7&downmode=1", LoopbackServer::Ok(Zip({{"a.qnf", "x"}}))}});
  CString url;
  // The action succeeds although it does nothing: an empty remote version is not newer than the
  // missing local one. The package is on offer at its address, so a count of zero shows that it
  // was not asked for.
  ASSERT_TRUE(QnsArray::DownQnStore(L"7", L"", url, L"open"));
  EXPECT_EQ(Downloads(), 0);
  EXPECT_FALSE(std::filesystem::exists(Download() / "a.qnf"));
}

TEST_F(StoreQnsTest, HostileNamesAreRefusedAndNothingIsWrittenOutside) {
  // Seen from Support/Download, "../x" would land in Support/x, and "ok/../../y" goes into ok,
  // back out and then up to Support/y. The other two are absolute, one in each style. ok/a.qnf is
  // an ordinary member, there to show that it is not installed either.
  const std::string zip =
      Zip({{"../x", "out"}, {"/tmp/zk_store_qns_abs", "abs"}, {"C:\\x", "drive"}, {"ok/a.qnf", "fine"},
           {"ok/../../y", "out"}});
  // The names outside the download folder also stand in the list line, and the next call passes a
  // climbing name for the package file. Archive, list and caller are thus three separate sources
  // of such paths, and none may leave a file or a record.
  Serve("7|Evil|2014-5-20 9:30|..\\x?/etc/x?C:\\x\n",
        {{"/qnstore/qndown.php?key=7&downmode=1", LoopbackServer::Ok(zip)}});
  CString url;
  // One forged name refuses the whole package, and says so.
  ASSERT_FALSE(QnsArray::DownQnStore(L"7", L"..\\..\\..\\evil.zip", url, L"down"));
  EXPECT_FALSE(std::filesystem::exists(Download() / "ok/a.qnf"));
  ASSERT_FALSE(prompts_.empty());
  EXPECT_NE(prompts_.back().text.find(L"指向下载文件夹之外"), std::wstring::npos);
  EXPECT_FALSE(std::filesystem::exists(Store() / "DownLoad/evil.zip"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root_) / "evil.zip"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root_) / "Support/x"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root_) / "Support/y"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/zk_store_qns_abs"));
  EXPECT_EQ(LocalList().find(".."), std::string::npos);
  EXPECT_EQ(LocalList().find("C:"), std::string::npos);

  // A forged local record cannot make an uninstall delete outside the
  // download folder.
  WriteFile("Support/victim.txt", "keep");
  // The record names the same file twice, once by its absolute path and once by climbing out of
  // the download folder with "..\victim.txt". The uninstall still answers true, but the file must
  // keep its content.
  WriteFile("Support/QnStore/QnStore.lst", "7|Evil|2014-5-20 9:30|" + root_ + "/Support/victim.txt?" +
                                               std::string(CStringA(STDGlobeInfo()->GetDownload())) +
                                               "..\\victim.txt\n");
  ASSERT_TRUE(QnsArray::DownQnStore(L"7", L"", url, L"uninstall"));
  EXPECT_EQ(Read(std::filesystem::path(root_) / "Support/victim.txt"), "keep");
}

TEST_F(StoreQnsTest, AFailedDownloadOrBadChecksumKeepsTheOldInstallation) {
  const std::string zip = Zip({{"a.qnf", "new"}});
  // The remote 9:31 against the recorded 9:30 makes an update due, so the action does ask for the
  // package and gets the 404. The old file and the old record must both still be there afterwards.
  Serve("7|P|2014-5-20 9:31|\n", {{"/qnstore/qndown.php?key=7&downmode=1", kNotFound}});
  WriteFile("Support/Download/a.qnf", "old");
  const std::string dl = std::string(CStringA(STDGlobeInfo()->GetDownload()));
  WriteFile("Support/QnStore/QnStore.lst", "7|P|2014-5-20 9:30|" + dl + "a.qnf\n");
  CString url;
  ASSERT_FALSE(QnsArray::DownQnStore(L"7", L"", url, L"open"));
  EXPECT_EQ(Read(Download() / "a.qnf"), "old");
  EXPECT_NE(LocalList().find("2014-5-20 9:30"), std::string::npos);

  Serve("7|P|2014-5-20 9:31||" + std::string(64, '0') + "\n",
        {{"/qnstore/qndown.php?key=7&downmode=1", LoopbackServer::Ok(zip)}});
  ASSERT_FALSE(QnsArray::DownQnStore(L"7", L"", url, L"open"));
  // The second Serve started a new count, so 1 means the package was fetched this time. The
  // refusal therefore comes from comparing checksums after the download, before the old file is
  // touched.
  EXPECT_EQ(Downloads(), 1);
  EXPECT_EQ(Read(Download() / "a.qnf"), "old");
  EXPECT_NE(LocalList().find("2014-5-20 9:30"), std::string::npos);
}

TEST_F(StoreQnsTest, AMatchingChecksumInstalls) {
  const std::string zip = Zip({{"a.qnf", "new"}});
  // The checksum of the archive, counted by an independent program.
  const std::string file = root_ + "/pkg.zip";
  WriteFile("pkg.zip", zip);
  FILE* p = popen(("sha256sum '" + file + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  // sha256sum prints 64 hex digits first and then the file name. Exactly 64 are read, and the last
  // of the 65 places stays zero to end the string.
  char sum[65] = {0};
  ASSERT_EQ(fread(sum, 1, 64, p), 64u);
  pclose(p);
  Serve("7|P|2014-5-20 9:31||" + std::string(sum) + "\n",
        {{"/qnstore/qndown.php?key=7&downmode=1", LoopbackServer::Ok(zip)}});
  CString url;
  ASSERT_TRUE(QnsArray::DownQnStore(L"7", L"", url, L"down"));
  EXPECT_EQ(Read(Download() / "a.qnf"), "new");
  EXPECT_EQ(LocalList().find(sum), std::string::npos);  // lines keep four fields
}

// Hostile packages and answers: each is refused whole, says why in a
// message, answers false, and leaves nothing installed, recorded, staged or
// half-downloaded.
TEST_F(StoreQnsTest, HostilePackagesAndAnswersAreRefusedAndSaidWhy) {
  const std::string request = "/qnstore/qndown.php?key=7&downmode=1";
  std::string many;
  {
    std::vector<ZkForgedMember> members;
    // The loop runs up to and including 20000, which makes 20001 members, one more than the limit
    // named in the expected message.
    for (int i = 0; i <= 20000; i++) members.push_back({"m/" + std::to_string(i), ""});
    many = ZkForgeZip(members);
  }
  // One megabyte of a single letter, which deflates to very little. The member stated as 1000
  // bytes long therefore comes from a small download but would unpack to 1048576 bytes.
  const std::string big(1 << 20, 'a');
  // Puts an ordinary member, Stairs/ok.qnf, in front of the bad one. Because of it the check that
  // no Stairs folder exists means something: the package is refused whole, not just from the bad
  // member on.
  auto forged = [](ZkForgedMember m) { return LoopbackServer::Ok(ZkForgeZip({{"Stairs/ok.qnf", "ok"}, m})); };
  // This second host would hand out a perfectly good package. If the redirect were followed, the
  // request would be in its log, so the empty log at the end shows that it was refused before the
  // host was contacted.
  LoopbackServer other({{"/pkg.zip", LoopbackServer::Ok(Zip({{"a.qnf", "far"}}))}});
  ASSERT_TRUE(other.ok());
  const std::string elsewhere = "http://localhost:" + std::to_string(other.port()) + "/pkg.zip";
  struct Case {
    const char* what;
    std::string answer;
    const wchar_t* said;
    ULONGLONG maxBytes = 0;  // the download's bounds, when the case shortens them
    DWORD lowSpeedBytes = 0, lowSpeedWindowMs = 0;
  } cases[] = {
      {"a small archive stating 300 MB", forged({"big.qnf", "tiny", false, 300 << 20}), L"大小或校验值"},
      {"a member inflating past its stated size", forged({"bomb.qnf", big, true, 1000}), L"大小或校验值"},
      {"a member ending short of its stated size", forged({"short.qnf", "abc", true, 1000}), L"大小或校验值"},
      {"a member with another CRC", forged({"crc.qnf", big, true, -1, 1}), L"大小或校验值"},
      {"a stored member with another CRC", forged({"crc.qnf", "text", false, -1, 7}), L"大小或校验值"},
      {"an encrypted member", forged({"enc.qnf", "xx", false, -1, 0, -1, 1}), L"已加密或使用了不支持的压缩方式"},
      {"a member packed by another method", forged({"bz.qnf", "xx", false, -1, 0, 12}),
       L"已加密或使用了不支持的压缩方式"},
      {"more than 20000 members", LoopbackServer::Ok(many), L"超过了 20000 个的上限"},
      {"members stating more than 512 MB", forged({"huge.qnf", "", false, 600ll << 20}), L"超过 512 MB"},
      {"a 300-character name", forged({"Stairs/" + std::string(300, 'n'), "x"}), L"成员名称过长"},
      {"a name climbing out", forged({"Stairs/../../x.qnf", "x"}), L"指向下载文件夹之外"},
      {"an answer that is no zip", LoopbackServer::Ok("<html>busy</html>"), L"不是可读的 zip"},
      {"an answer refused by the server", kNotFound, L"HTTP 404"},
      {"an endless answer", LoopbackServer::Endless("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"), L"文件过大",
       1 << 20},
      {"a 2 GB length", LoopbackServer::Stall("HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n"), L"文件过大"},
      {"a trickling answer", LoopbackServer::Trickle("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", 50),
       L"数据来得太慢", 0, 1000, 600},
      {"a redirect to another host", LoopbackServer::Redirect(elsewhere), L"另一台主机"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without files, record, kept packages or staging folders. Without this,
    // something left by one case could hide or imitate a failure in the next.
    std::filesystem::remove_all(Download());
    std::filesystem::remove_all(Store());
    Serve("7|Stairs|2014-5-20 9:30|\n", {{request, c.answer}});
    // The limits belong to the class and not to one download, so they are put back with zeros
    // right after the call. Left in place, a case's 1 MB bound would also apply to the downloads
    // of later tests.
    CHttpDownloadDlg::SetLimits(c.maxBytes, c.lowSpeedBytes, c.lowSpeedWindowMs);
    prompts_.clear();
    CString url;
    EXPECT_FALSE(QnsArray::DownQnStore(L"7", L"", url, L"open"));
    CHttpDownloadDlg::SetLimits(0, 0, 0);
    std::wstring said;
    for (const ZkPrompt& p : prompts_)
      if (p.kind == ZkPromptKind::MessageBox) said += p.text + L"\n";
    EXPECT_NE(said.find(c.said), std::wstring::npos) << ZkToUtf8(said);
    EXPECT_FALSE(std::filesystem::exists(Download() / "Stairs"));
    EXPECT_EQ(LocalList().find("7|"), std::string::npos);
    // Cache is where an installation stages its files and DownLoad is where it keeps the package.
    // Either may be missing, if the refusal came early, but neither may hold anything.
    for (const char* folder : {"Cache", "DownLoad"})
      EXPECT_TRUE(!std::filesystem::exists(Store() / folder) || std::filesystem::is_empty(Store() / folder)) << folder;
    EXPECT_TRUE(opened().empty());
  }
  EXPECT_TRUE(other.requests().empty());  // the other host was never asked
}

// A redirect to another host is followed when the list gives the package's
// checksum, and the package installs when it matches.
TEST_F(StoreQnsTest, ARedirectToAnotherHostIsFollowedForAPackageWithItsChecksum) {
  const std::string zip = Zip({{"a.qnf", "far"}});
  LoopbackServer other({{"/pkg.zip", LoopbackServer::Ok(zip)}});
  ASSERT_TRUE(other.ok());
  WriteFile("pkg.zip", zip);
  const std::string sum = ZkRunCommand("sha256sum '" + root_ + "/pkg.zip'").substr(0, 64);
  // A failed command would give some other text, and the test would then go on with a wrong
  // checksum and fail for a reason that has nothing to do with redirects.
  ASSERT_EQ(sum.size(), 64u);
  Serve("7|P|2014-5-20 9:31||" + sum + "\n",
        {{"/qnstore/qndown.php?key=7&downmode=1",
          LoopbackServer::Redirect("http://localhost:" + std::to_string(other.port()) + "/pkg.zip")}});
  CString url;
  ASSERT_TRUE(QnsArray::DownQnStore(L"7", L"", url, L"down"));
  EXPECT_EQ(Read(Download() / "a.qnf"), "far");
  EXPECT_EQ(other.requests().size(), 1u);
}

// A key a static store cannot name a file with is refused and said so.
TEST_F(StoreQnsTest, AKeyWithASlashOnAStaticStoreIsRefused) {
  // A static store keeps its packages as files under packages, named after their keys, so a key
  // with a slash would name a path. The list does contain this key: the refusal is about its form
  // and not about an unknown package.
  Serve("a/b|P|2014-5-20 9:31|\n", {{"/qnstore/index.html", LoopbackServer::Ok("<html></html>")}});
  CString url;
  EXPECT_FALSE(QnsArray::DownQnStore(L"a/b", L"", url, L"down"));
  ASSERT_FALSE(prompts_.empty());
  EXPECT_NE(prompts_.back().text.find(L"不能含有 / 或 \\"), std::wstring::npos);
  for (const auto& r : server_->requests()) EXPECT_EQ(r.find("packages"), std::string::npos);
}

TEST_F(StoreQnsTest, SaveAsDownloadsWhereTheUserChose) {
  // The list is empty because saving a package elsewhere does not need an entry. The key "a b&c"
  // has to travel as a%20b%26c, or the & would end the value. The answer is no archive, which
  // shows that a saved file is written as it came.
  Serve("", {{"/qnstore/qndown.php?key=a%20b%26c&downmode=1", LoopbackServer::Ok("PK-bytes")}});
  saveAs_ = std::wstring(CString((root_ + "/chosen.zip").c_str()));
  CString url;
  ASSERT_TRUE(QnsArray::DownQnStore(L"a b&c", L"x.zip", url, L"save"));
  EXPECT_EQ(Read(std::filesystem::path(root_) / "chosen.zip"), "PK-bytes");
}

TEST_F(StoreQnsTest, InstallingKeepsWhatItReplacesAndLeavesNoStaging) {
  // Stairs/own.txt is the user's, not the package's; Stairs/keep.qnf is named
  // by the remote line but missing from the archive.
  WriteFile("Support/Download/Stairs/a.qnf", "user's a");
  WriteFile("Support/Download/Stairs/own.txt", "mine");
  WriteFile("Support/Download/Stairs/keep.qnf", "kept");
  // A member whose name ends in a slash stands for a folder, so Stairs/empty has to exist after
  // the installation although it holds no file.
  const std::string zip = Zip({{"Stairs/a.qnf", "new a"}, {"Stairs/sub/b.qnf", "new b"}, {"Stairs/empty/", ""}});
  Serve("7|Stairs|2014-5-20 9:30|Stairs\\keep.qnf\n",
        {{"/qnstore/qndown.php?key=7&downmode=1", LoopbackServer::Ok(zip)}});
  CString url;
  ASSERT_TRUE(QnsArray::DownQnStore(L"7", L"", url, L"down"));
  EXPECT_EQ(Read(Download() / "Stairs/a.qnf"), "new a");
  EXPECT_EQ(Read(Download() / "Stairs/sub/b.qnf"), "new b");
  EXPECT_TRUE(std::filesystem::is_directory(Download() / "Stairs/empty"));
  EXPECT_EQ(Read(Download() / "Stairs/own.txt"), "mine");
  EXPECT_EQ(Read(Download() / "Stairs/keep.qnf"), "kept");
  // The file it replaced is in the action's backup folder.
  std::string backedUp;
  // The backup folder is named "Stairs[" without a version here, since no version of the package
  // was recorded before this action. The uninstall further down knows the version, and its folder
  // begins with "Stairs2014-5-20-9-30[".
  for (const auto& e : std::filesystem::directory_iterator(Store() / "History"))
    if (e.path().filename().string().rfind("Stairs[", 0) == 0) backedUp = Read(e.path() / "Stairs/a.qnf");
  EXPECT_EQ(backedUp, "user's a");
  EXPECT_TRUE(std::filesystem::is_empty(Store() / "Cache"));

  // Removing it takes the package's files only, into a backup; the user's
  // file and the folder holding it stay.
  ASSERT_TRUE(QnsArray::DownQnStore(L"7", L"", url, L"uninstall"));
  EXPECT_FALSE(std::filesystem::exists(Download() / "Stairs/a.qnf"));
  EXPECT_FALSE(std::filesystem::exists(Download() / "Stairs/sub"));
  EXPECT_EQ(Read(Download() / "Stairs/own.txt"), "mine");
  // Counted and not just flagged, so that a second backup of the same version would fail the test
  // too.
  int copies = 0;
  for (const auto& e : std::filesystem::directory_iterator(Store() / "History"))
    if (e.path().filename().string().rfind("Stairs2014-5-20-9-30[", 0) == 0)
      copies += Read(e.path() / "Stairs/sub/b.qnf") == "new b";
  EXPECT_EQ(copies, 1);

  // A damaged archive installs nothing and leaves nothing behind.
  WriteFile("Support/Download/Stairs/a.qnf", "old");
  // A zip's directory stands at its end, so the first half of the file has member data but no
  // directory to find it by. The server's answer is complete; only the archive is damaged.
  Serve("7|Stairs|2014-5-20 9:31|\n",
        {{"/qnstore/qndown.php?key=7&downmode=1", LoopbackServer::Ok(zip.substr(0, zip.size() / 2))}});
  ASSERT_FALSE(QnsArray::DownQnStore(L"7", L"", url, L"down"));
  EXPECT_EQ(Read(Download() / "Stairs/a.qnf"), "old");
  EXPECT_EQ(LocalList().find("7|"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(Store() / "Cache"));
}

// An install lists each folder it writes into once, whatever the number of
// members: a folder read for each new file made installs quadratic in them.
// Members whose names differ only in case still land on one file.
TEST_F(StoreQnsTest, AnInstallReadsEachFolderOnceWhateverItsMembers) {
  // There are 3003 members: 3000 numbered files, two names that differ only in case, and one below
  // FLAT, which differs from Flat only in case.
  std::vector<std::pair<std::string, std::string>> members;
  for (int i = 0; i < 3000; i++) members.push_back({"Flat/m" + std::to_string(i) + ".txt", "x"});
  members.push_back({"Flat/Case.TXT", "first"});
  members.push_back({"Flat/case.txt", "second"});
  members.push_back({"FLAT/Deeper/d.txt", "d"});
  WriteFile("Support/Download/Flat/m7.txt", "user's");
  Serve("7|Flat|2014-5-20 9:30|\n", {{"/qnstore/qndown.php?key=7&downmode=1", LoopbackServer::Ok(Zip(members))}});
  // The counter runs for the whole process, so only the difference belongs to this installation.
  // The bound of 100 leaves room for fixed work but lies far below the 3000 members, so one
  // reading per file would break it.
  const size_t before = ZkFolderListings::FoldersRead();
  CString url;
  ASSERT_TRUE(QnsArray::DownQnStore(L"7", L"", url, L"down"));
  EXPECT_LT(ZkFolderListings::FoldersRead() - before, 100u);
  EXPECT_EQ(Read(Download() / "Flat/m0.txt"), "x");
  EXPECT_EQ(Read(Download() / "Flat/m7.txt"), "x");
  EXPECT_EQ(Read(Download() / "Flat/m2999.txt"), "x");
  EXPECT_EQ(Read(Download() / "Flat/Deeper/d.txt"), "d");
  size_t cased = 0, files = 0;
  for (const auto& e : std::filesystem::directory_iterator(Download() / "Flat")) {
    files++;
    const std::string name = e.path().filename().string();
    if (name == "Case.TXT" || name == "case.txt") {
      cased++;
      // Either spelling may survive, but the content must be that of the later member, just as
      // unpacking in order would overwrite the first.
      EXPECT_EQ(Read(e.path()), "second");
    }
  }
  EXPECT_EQ(cased, 1u);
  // The 3000 numbered files, the one file left of the two case spellings, and the folder Deeper,
  // which the iterator counts like a file: 3002 entries.
  EXPECT_EQ(files, 3000u + 1 + 1);
  EXPECT_FALSE(std::filesystem::exists(Download() / "FLAT"));
  EXPECT_TRUE(std::filesystem::is_empty(Store() / "Cache"));
}

// A member that cannot be placed (a file of the user's stands where its
// folder would go) stops the installation, says which member and why, and
// puts back what the installation had moved: nothing is half installed.
TEST_F(StoreQnsTest, AMemberThatCannotBePlacedLeavesTheOldInstallationAndSaysWhy) {
  WriteFile("Support/Download/a.qnf", "old a");
  WriteFile("Support/Download/Stairs/b.qnf", "old b");
  WriteFile("Support/Download/Blocked", "the user's file");
  const std::string dl = std::string(CStringA(STDGlobeInfo()->GetDownload()));
  WriteFile("Support/QnStore/QnStore.lst", "7|P|2014-5-20 9:30|" + dl + "Stairs\\b.qnf|" + dl + "Stairs\\\n");
  const std::string list = LocalList();
  // The order of the members matters. a.qnf and Stairs/b.qnf come before Blocked/x.qnf, which
  // cannot be placed because Blocked is a file. The failure thus comes with replacements already
  // due or made, and the old contents checked below show that these were undone.
  const std::string zip = Zip({{"a.qnf", "new a"}, {"Stairs/b.qnf", "new b"}, {"Blocked/x.qnf", "x"}});
  Serve("7|P|2014-5-20 9:31|\n", {{"/qnstore/qndown.php?key=7&downmode=1", LoopbackServer::Ok(zip)}});
  const std::wstring said = RefusedInstall();
  EXPECT_NE(said.find(L"Blocked\\x.qnf"), std::wstring::npos) << ZkToUtf8(said);
  EXPECT_NE(said.find(L"无法放入下载文件夹"), std::wstring::npos) << ZkToUtf8(said);
  EXPECT_EQ(Read(Download() / "a.qnf"), "old a");
  EXPECT_EQ(Read(Download() / "Stairs/b.qnf"), "old b");
  EXPECT_EQ(Read(Download() / "Blocked"), "the user's file");
  EXPECT_EQ(LocalList(), list);
  EXPECT_TRUE(std::filesystem::is_empty(Store() / "Cache"));
  for (const auto& e : std::filesystem::recursive_directory_iterator(Store() / "History"))
    EXPECT_FALSE(e.is_regular_file()) << e.path();  // every file went back
}

// A staging folder left by an installation ended midway goes when the next
// one starts; one still in use by a running installation stays.
TEST_F(StoreQnsTest, AStagingFolderLeftBehindGoesWithTheNextInstall) {
  WriteFile("Support/QnStore/Cache/~stage999999-0/Flat/m1.txt", "x");
  WriteFile("Support/QnStore/Cache/~stage999998-0/Flat/m1.txt", "x");
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(7);
  // Set after the file inside was written, since creating a file renews the time of its folder.
  // Seven hours is old enough to be removed, while the second folder keeps the present time and
  // must stay.
  std::filesystem::last_write_time(Store() / "Cache/~stage999999-0", old);
  Serve("7|P|2014-5-20 9:30|\n", {{"/qnstore/qndown.php?key=7&downmode=1", LoopbackServer::Ok(Zip({{"a.qnf", "a"}}))}});
  CString url;
  ASSERT_TRUE(QnsArray::DownQnStore(L"7", L"", url, L"down"));
  EXPECT_EQ(Read(Download() / "a.qnf"), "a");
  EXPECT_FALSE(std::filesystem::exists(Store() / "Cache/~stage999999-0"));
  EXPECT_TRUE(std::filesystem::exists(Store() / "Cache/~stage999998-0/Flat/m1.txt"));
}

// A stale staging entry is weighed by what it is itself: a link into a
// folder of the user's is never followed (an old one goes as a link, a
// young one stays), a file and another user's folder stay; the user's
// folder and its subfolders keep every file through the install.
TEST_F(StoreQnsTest, AStagingEntryThatIsNoFolderOfTheStoresIsNeverFollowedOrEmptied) {
  // the user's folder, 8 hours old like everything in it
  WriteFile("mine/keep.qnf", "mine");
  WriteFile("mine/sub/deeper.txt", "deeper");
  const std::string mine = root_ + "/mine";
  // Sets access and modification time a number of hours back, 8 hours being 28800 seconds. With
  // link true the flag makes utimensat change the symbolic link itself; without it the time would
  // go to the folder the link leads to, or the call would fail for a link that leads nowhere.
  const auto setAge = [](const std::string& path, int hours, bool link) {
    const time_t at = time(nullptr) - hours * 3600;
    const timespec times[2] = {{at, 0}, {at, 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, link ? AT_SYMLINK_NOFOLLOW : 0) == 0;
  };
  for (const char* p : {"mine/keep.qnf", "mine/sub/deeper.txt", "mine/sub", "mine"}) ASSERT_TRUE(setAge(root_ + "/" + p, 8, false));
  const std::filesystem::path cache = Store() / "Cache";
  std::filesystem::create_directories(cache);
  struct Case {
    const char* name;
    const char* what;
    bool stays;
  } cases[] = {
      {"~stage999-0", "an old link to the user's folder", false},
      {"~stage998-0", "a young link to the user's folder", true},
      {"~stage997-0", "an old link that leads nowhere", false},
      {"~stage996-0", "an old file", true},
      {"~stage995-0", "an old folder of another user", true},
  };
  ASSERT_EQ(0, symlink(mine.c_str(), (cache / "~stage999-0").c_str()));
  ASSERT_TRUE(setAge((cache / "~stage999-0").string(), 8, true));
  // This link is made now, but the folder it leads to is 8 hours old. It stays only if the age is
  // taken from the link; judged by its target it would be removed.
  ASSERT_EQ(0, symlink(mine.c_str(), (cache / "~stage998-0").c_str()));
  ASSERT_EQ(0, symlink((root_ + "/nowhere").c_str(), (cache / "~stage997-0").c_str()));
  ASSERT_TRUE(setAge((cache / "~stage997-0").string(), 8, true));
  WriteFile("Support/QnStore/Cache/~stage996-0", "a file of the user's");
  ASSERT_TRUE(setAge((cache / "~stage996-0").string(), 8, false));
  WriteFile("Support/QnStore/Cache/~stage995-0/theirs.txt", "theirs");
  const bool root = geteuid() == 0;
  // Giving a folder to another user needs root. Without root the folder remains the tester's own,
  // so its expected result does not apply and the loop below leaves that case out.
  if (root) ASSERT_EQ(0, chown((cache / "~stage995-0").c_str(), 65534, 65534));
  // The age comes after the writing, because creating theirs.txt renewed the folder's time. Too
  // young a folder would stay for its age, and the case would say nothing about its owner.
  ASSERT_TRUE(setAge((cache / "~stage995-0").string(), 8, false));

  Serve("7|P|2014-5-20 9:30|\n", {{"/qnstore/qndown.php?key=7&downmode=1", LoopbackServer::Ok(Zip({{"a.qnf", "a"}}))}});
  CString url;
  ASSERT_TRUE(QnsArray::DownQnStore(L"7", L"", url, L"down"));
  EXPECT_EQ(Read(Download() / "a.qnf"), "a");
  for (const Case& c : cases) {
    if (!root && std::string(c.name) == "~stage995-0") continue;
    // symlink_status looks at the entry itself. exists() would follow a link and report the one
    // that leads nowhere as missing even while it is still in the folder.
    EXPECT_EQ(std::filesystem::symlink_status(cache / c.name).type() != std::filesystem::file_type::not_found, c.stays)
        << c.what;
  }
  EXPECT_EQ(Read(root_ + "/mine/keep.qnf"), "mine");
  EXPECT_EQ(Read(root_ + "/mine/sub/deeper.txt"), "deeper");
  EXPECT_EQ(Read(cache / "~stage996-0"), "a file of the user's");
  if (root) EXPECT_EQ(Read(cache / "~stage995-0/theirs.txt"), "theirs");
}

// A store that cannot be reached, or a server without the store's list,
// says why and where, for an install and for a package saved elsewhere.
TEST_F(StoreQnsTest, AStoreThatCannotBeReachedSaysWhyAndWhere) {
  // a port nobody listens on: bound, then closed
  int port = 0;
  {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The address has port 0, which lets the system choose a free one. getsockname then tells
    // which it was, and after the close a connection to it is refused at once.
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    ASSERT_EQ(0, getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len));
    port = ntohs(addr.sin_port);
    close(fd);
  }
  LoopbackServer bare({{"/index.html", LoopbackServer::Ok("<html></html>")}});
  ASSERT_TRUE(bare.ok());
  WriteFile("emptystore/qnstore/index.html", "<html></html>");
  struct Case {
    const char* what;
    std::string base;
    const wchar_t* why;
  } cases[] = {
      {"a refused port", "http://127.0.0.1:" + std::to_string(port), L"无法连接到服务器"},
      {"a web server without the list", bare.url(""), L"没有商店列表"},
      {"a store folder without the list", "file://" + root_ + "/emptystore", L"文件不存在"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QnsArray::SetStoreBase(CString(c.base.c_str()));
    const CString base = QnsArray::GetStoreBase();
    const std::wstring said = RefusedInstall();
    EXPECT_NE(said.find(L"无法访问商店 " + std::wstring((LPCWSTR)base) + L"："), std::wstring::npos) << ZkToUtf8(said);
    EXPECT_NE(said.find(c.why), std::wstring::npos) << ZkToUtf8(said);
    // the command line's list says it too
    QnsArray list;
    CString why;
    EXPECT_FALSE(QnsArray::GetWebQnsList(list, why));
    // Both ways of asking must give the same words: the reason returned to the command line equals
    // the whole text of the message box, store address included.
    EXPECT_EQ(std::wstring((LPCWSTR)why), said);
    EXPECT_EQ(list.GetSize(), 0);
  }
  // a package saved elsewhere goes to the store's download address, which
  // fails with its reason too
  QnsArray::SetStoreBase(CString(cases[0].base.c_str()));
  // The file dialog is answered with a path, so the action gets as far as the download. Only the
  // message and the missing file are checked afterwards, because the reason given is what matters
  // here.
  saveAs_ = ZkFromUtf8(root_ + "/saved.zip");
  prompts_.clear();
  CString url;
  QnsArray::DownQnStore(L"7", L"x.zip", url, L"save");
  std::wstring said;
  for (const ZkPrompt& p : prompts_)
    if (p.kind == ZkPromptKind::MessageBox) said += p.text;
  EXPECT_NE(said.find(L"qndown.php?key=7"), std::wstring::npos) << ZkToUtf8(said);
  EXPECT_NE(said.find(L"无法连接到服务器"), std::wstring::npos) << ZkToUtf8(said);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/saved.zip"));
}

// A package of a store folder that is no regular file (a FIFO, a folder, a
// socket, a link to a device) is refused as what it is, never as a file
// that may not be read; nothing is waited on.
TEST_F(StoreQnsTest, APackageThatIsNoRegularFileIsRefusedAsSuch) {
  WriteFile("folderstore/qnstore/index.html", "<html></html>");
  WriteFile("folderstore/qnstore/list.txt", "7|P|2014-5-20 9:30|\n");
  QnsArray::SetStoreBase(CString(("file://" + root_ + "/folderstore").c_str()));
  // The calls that make the FIFO, folder, socket and link below do not create parent folders, so
  // the packages folder has to exist from here on.
  const std::string package = Native("folderstore/qnstore/packages/7.zip");
  enum Kind { Fifo, Folder, Socket, DeviceLink };
  const struct {
    const char* what;
    Kind kind;
  } cases[] = {{"a FIFO", Fifo}, {"a folder", Folder}, {"a socket", Socket}, {"a link to /dev/zero", DeviceLink}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes away what the previous case put there. For a symbolic link remove_all deletes the link
    // and does not follow it, so /dev/zero is not touched.
    std::filesystem::remove_all(package);
    int listener = -1;
    switch (c.kind) {
      case Fifo: ASSERT_EQ(0, mkfifo(package.c_str(), 0600)); break;
      case Folder: ASSERT_TRUE(std::filesystem::create_directory(package)); break;
      case DeviceLink: ASSERT_EQ(0, symlink("/dev/zero", package.c_str())); break;
      case Socket: {
        listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // A socket's path field has a small fixed size. The path must be shorter than the field,
        // because the next line copies its ending zero as well.
        ASSERT_LT(package.size(), sizeof addr.sun_path);
        memcpy(addr.sun_path, package.c_str(), package.size() + 1);
        ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
        ASSERT_EQ(0, listen(listener, 1));
        break;
      }
    }
    // Opening a FIFO for reading normally waits until someone writes, and /dev/zero never ends.
    // The limit of five seconds therefore fails if the package is opened or read like an ordinary
    // file before its kind is looked at.
    const auto t0 = std::chrono::steady_clock::now();
    const std::wstring said = RefusedInstall();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    if (listener >= 0) close(listener);
    EXPECT_NE(said.find(L"packages/7.zip：不是普通文件"), std::wstring::npos) << ZkToUtf8(said);
    EXPECT_EQ(said.find(L"denied"), std::wstring::npos) << ZkToUtf8(said);
    EXPECT_FALSE(std::filesystem::exists(Download() / "P"));
  }
}

// A store folder without the package says which file it could not take
// and why.
TEST_F(StoreQnsTest, AStoreFolderWithoutThePackageSaysWhy) {
  WriteFile("folderstore/qnstore/index.html", "<html></html>");
  WriteFile("folderstore/qnstore/list.txt", "7|P|2014-5-20 9:30|\n");
  QnsArray::SetStoreBase(CString(("file://" + root_ + "/folderstore").c_str()));
  const std::wstring said = RefusedInstall();
  EXPECT_NE(said.find(L"packages/7.zip："), std::wstring::npos) << ZkToUtf8(said);
  // At least two characters have to follow the first full-width colon, so a message that names the
  // file but breaks off before its reason fails.
  EXPECT_GT(said.size(), said.find(L"：") + 2) << ZkToUtf8(said);
  EXPECT_FALSE(std::filesystem::exists(Download() / "P"));
}

TEST_F(StoreQnsTest, TheRemoteListIsGbkUnlessItSaysOtherwise) {
  // glibc's converter, not ours, makes and checks the bytes.
  auto convert = [](const std::string& text, const char* to, const char* from, bool* ok) {
    iconv_t cd = iconv_open(to, from);
    // Four times the input plus 16 bytes is more than either conversion needs. outLeft then tells
    // how much of it was not used, and the string is cut to what was written.
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* o = &out[0];
    size_t outLeft = out.size();
    *ok = iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
  };
  // The text is chosen so that its UTF-8 bytes cannot be GBK. The last character, 中, takes three
  // bytes; read in pairs, its third byte is joined with the line feed, which is no valid second
  // byte.
  const std::string utf8 = "7|楼梯|2014-5-20 9:30|楼梯\\a.qnf?中\n";
  bool ok = false;
  const std::string gbk = convert(utf8, "GBK", "UTF-8", &ok);
  ASSERT_TRUE(ok);
  convert(utf8, "UTF-8", "GBK", &ok);
  ASSERT_FALSE(ok);  // these UTF-8 bytes are no GBK text
  const CString name = CString(ZkFromUtf8("楼梯").c_str());
  const CString file = CString(ZkFromUtf8("楼梯\\a.qnf").c_str());
  // Builds an answer with a chosen Content-Type, for the cases where the server states the
  // encoding. The length is counted in bytes of the body as sent.
  auto raw = [](const std::string& type, const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  };
  struct Case {
    const char* what;
    std::string answer;
  } cases[] = {
      {"GBK, undeclared", LoopbackServer::Ok(gbk)},
      {"GBK, declared", raw("text/plain; charset=GBK", gbk)},
      {"UTF-8, declared", raw("text/plain;charset=\"utf-8\"", utf8)},
      {"UTF-8 with a byte-order mark", LoopbackServer::Ok("\xEF\xBB\xBF" + utf8)},
      {"UTF-8, undeclared", LoopbackServer::Ok(utf8)},
  };
  for (const Case& c : cases) {
    // Serve is not used here because it wraps the list in a plain answer of its own, whereas these
    // cases supply whole answers with their own headers.
    server_.reset(new LoopbackServer({{"/qnstore/list.txt", c.answer}}));
    QnsArray::SetStoreBase(CString(server_->url("").c_str()));
    QnsArray remote;
    QnsArray::GetWebQnsList(remote);
    ASSERT_EQ(remote.GetSize(), 1) << c.what;
    EXPECT_EQ(remote[0].m_sName, name) << c.what;
    ASSERT_EQ(remote[0].m_aFiles.GetSize(), 2) << c.what;
    EXPECT_EQ(remote[0].m_aFiles[0], file) << c.what;
  }
}

TEST_F(StoreQnsTest, TheRemoteListEndsAtAZeroByte) {
  // The answer is 8-bit text: nothing after a zero byte belongs to it, and no
  // two lines around one become an entry of their own.
  using namespace std::string_literals;
  // The s after the literals makes strings that keep their full length; a plain literal would end
  // at its first zero byte. Where a digit follows the zero, the literal is split, because "\02"
  // would be read as a single octal escape.
  struct Case {
    std::string answer;
    std::vector<std::wstring> ids;
    std::wstring lastFile;  // the first file of the last entry
  } cases[] = {
      {"1|A|2014-5-20 9:30|a\0b\n2|B|2014-5-20 9:30|c\n"s, {L"1"}, L"a"},
      {"1|A|2014-5-20 9:30|a\n2|B|2014\0\n3|C|2014-5-20 9:30|c\n"s, {L"1", L"2"}, L""},
      {"1|A|2014-5-20 9:30|a\n\0" "2|B|2014-5-20 9:30|c\n"s, {L"1"}, L"a"},
      {"\0" "1|A|2014-5-20 9:30|a\n"s, {}, L""},
  };
  for (const Case& c : cases) {
    Serve(c.answer);
    QnsArray remote;
    QnsArray::GetWebQnsList(remote);
    // Text before the zero counts even when its line is not finished: "2|B|2014" becomes the
    // second entry, without files. This differs from an oversized list, where the unfinished line
    // is dropped.
    ASSERT_EQ(remote.GetSize(), (INT_PTR)c.ids.size()) << c.answer.size();
    for (size_t i = 0; i < c.ids.size(); i++) EXPECT_EQ(remote[i].m_sID, c.ids[i].c_str());
    if (c.ids.empty()) continue;
    const QnsItem& last = remote[remote.GetSize() - 1];
    EXPECT_EQ(last.m_aFiles.GetSize() ? last.m_aFiles[0] : CString(), c.lastFile.c_str());
  }
}

TEST_F(StoreQnsTest, CopyBackupFileModes) {
  WriteFile("src/a.txt", "new-a");
  WriteFile("src/Brenlow.exe", "MZ");
  WriteFile("src/$.UpDateReadme.txt", "r");
  WriteFile("src/sub/b.txt", "new-b");
  WriteFile("src/$.UpDateMenu/m.txt", "m");
  const CString src = CString((root_ + "/src/").c_str());
  const CString dst = CString((root_ + "/dst/").c_str());
  const CString bak = CString((root_ + "/bak/").c_str());
  Native("dst/keep");
  CStringArray failed, copied;
  EXPECT_EQ(QnsArray::CopyBackupFile(failed, copied, src, dst, bak, 0, L"*.*"), 0);  // nothing existed
  EXPECT_EQ(Read(std::filesystem::path(root_) / "dst/sub/b.txt"), "new-b");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root_) / "dst/Brenlow.exe"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root_) / "dst/$.UpDateMenu"));
  // Five files are in the source, but only a.txt and sub/b.txt are copied. Brenlow.exe,
  // $.UpDateReadme.txt and what is in $.UpDateMenu are left out.
  EXPECT_EQ(copied.GetSize(), 2);

  WriteFile("dst/a.txt", "old-a");
  struct Case {
    // Mode 5 only backs up: it answers 5 and the old file stays in place. Modes 0, 3 and 7 back up
    // and then copy, and answer 3. The answer 0 belongs to the calls around this table, where
    // there was nothing to back up or no source.
    int mode, result;
    const char* after;
  } cases[] = {{5, 5, "old-a"}, {0, 3, "new-a"}, {3, 3, "new-a"}, {7, 3, "new-a"}};
  for (const Case& c : cases) {
    // Written anew for each mode, since a mode that copies has left "new-a" behind and the next
    // one would back up the wrong text.
    WriteFile("dst/a.txt", "old-a");
    EXPECT_EQ(QnsArray::CopyBackupFile(L"a.txt", src, dst, bak, c.mode), c.result) << c.mode;
    EXPECT_EQ(Read(std::filesystem::path(root_) / "dst/a.txt"), c.after) << c.mode;
    EXPECT_EQ(Read(std::filesystem::path(root_) / "bak/a.txt"), "old-a");
  }
  // An empty source folder answers 0 and must not be taken as the current or root folder.
  EXPECT_EQ(QnsArray::CopyBackupFile(failed, copied, L"", dst, bak, 0, L"*.*"), 0);
}

TEST(StoreQnsUrl, QueryItemsAsTheyStand) {
  BillRecord r;
  // Values are kept as they stand in the address, so "a%20b.zip" is not decoded. An item is split
  // at its first equals sign, which gives k the value "v=w", and "x" without one is left out, so
  // four of the five items remain.
  QnsArray::GetUrlParam(L"http://h/qnstore/qndown.php?key=7&file=a%20b.zip&x&mode=open&k=v=w", r);
  EXPECT_EQ(r.GetValueByName(L"key"), L"7");
  EXPECT_EQ(r.GetValueByName(L"file"), L"a%20b.zip");
  EXPECT_EQ(r.GetValueByName(L"mode"), L"open");
  EXPECT_EQ(r.GetValueByName(L"k"), L"v=w");
  EXPECT_EQ(r.GetSize(), 4);
}

}  // namespace store_qns

namespace store_qns_dlg {

using store_qns::Read;
using store_qns::StoreQnsTest;
using store_qns::Zip;

class StoreQnsDialogTest : public StoreQnsTest {
 protected:
  void TearDown() override {
    // The dialog has to go while the store server and the install tree still exist, since the base
    // class takes both away. Pumping lets messages left over from closing be handled before that.
    if (CDlgScriptStore* dlg = CDlgScriptStore::GetOpen()) dlg->DestroyWindow();
    ZkPumpMessages();
    StoreQnsTest::TearDown();
  }
  // Needs a server, so it may be called only after Serve, and it gives an address on the latest
  // one.
  CString Url(const std::string& path) { return CString(server_->url(path).c_str()); }
};

TEST_F(StoreQnsDialogTest, OneDialogWhosePageNamesInstalledAndOutdatedPackages) {
  // Package 3 is installed in the store's version, while 5 is a minute behind it. Package 8 is
  // installed but unknown to the store, so it appears in neither list of the page address: myqns=3
  // and needupdate=5.
  Serve("3|A|2014-5-20 9:30|\n5|B|2014-5-20 9:31|\n", {{"/qnstore/qndown.php?key=3&downmode=1", store_qns::kNotFound}});
  WriteFile("Support/QnStore/QnStore.lst",
            "3|A|2014-5-20 9:30|\n5|B|2014-5-20 9:30|\n8|C|2014-5-20 9:30|\n");
  EXPECT_EQ(CDlgScriptStore::OpenDlgNoModal(nullptr), 1);
  ZkAdvanceAndPump(20);  // the browser comes with the first timer message
  CDlgScriptStore* dlg = CDlgScriptStore::GetOpen();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(CDlgScriptStore::OpenDlgNoModal(nullptr), 1);
  EXPECT_EQ(CDlgScriptStore::GetOpen(), dlg);
  CString caption;
  dlg->GetWindowText(caption);
  EXPECT_EQ(caption, L"Quennit商店 QNSTORE");
  ASSERT_NE(dlg->m_browser.GetSafeHwnd(), nullptr);
  const CString page = Url("/qnstore/index.php?viewmode=1&myqns=3&needupdate=5");
  EXPECT_EQ(dlg->m_browser.GetLocationURL(), page);

  struct Case {
    CString url;
    bool goesOn;  // the navigation proceeds to the address itself
  } cases[] = {
      {Url("/qnstore/qndown.php?file=a.zip&mode=open&key=3"), false},  // no "&file=": swallowed
      {L"http://other.example/qnstore/qndown.php?key=3&file=a.zip&mode=down", true},  // foreign host: passed
      {L"http://other.example/qnstore/index.php#myqn", true},
      {Url("/qnstore/other.php?x=1"), true},
  };
  for (const Case& c : cases) {
    // Starts each case from the same page, so that an address swallowed by the browser shows as
    // the location staying where it was. Navigate answers FALSE when the browser does not go to
    // the address itself.
    dlg->m_browser.Navigate(page);
    EXPECT_EQ(dlg->m_browser.Navigate(c.url) != FALSE, c.goesOn) << (LPCWSTR)c.url;
    EXPECT_EQ(dlg->m_browser.GetLocationURL(), c.goesOn ? c.url : page) << (LPCWSTR)c.url;
  }
  EXPECT_EQ(Downloads(), 0);

  // A download link runs the action; uninstall comes back to the page.
  dlg->m_browser.Navigate(L"about:blank");
  EXPECT_FALSE(dlg->m_browser.Navigate(Url("/qnstore/qndown.php?key=3&file=A.zip&mode=uninstall")));
  // The page is requested afresh after the action, so its lists show the new state: 3 is gone from
  // myqns, and 5 is still outdated.
  EXPECT_EQ(dlg->m_browser.GetLocationURL(), Url("/qnstore/index.php?viewmode=1&myqns=&needupdate=5"));
  EXPECT_EQ(LocalList().find("3|"), std::string::npos);

  // The settings anchor stores the chosen download folder.
  const std::string chosen = root_ + "/mydl";
  prev_ = ZkSetAnswerer([&](const ZkPrompt& p) {
    if (p.kind == ZkPromptKind::FolderDialog) return ZkAnswer{IDOK, std::wstring(CString(chosen.c_str()))};
    return ZkAnswer{p.defaultId ? p.defaultId : IDOK, L""};
  });
  EXPECT_FALSE(dlg->m_browser.Navigate(Url("/qnstore/index.php#mycfg")));
  EXPECT_NE(std::string(CStringA(STDGlobeInfo()->GetDownload())).find("mydl"), std::string::npos);

  dlg->SendMessage(WM_CLOSE);
  ZkPumpMessages();
  EXPECT_EQ(CDlgScriptStore::GetOpen(), nullptr);
}

TEST_F(StoreQnsDialogTest, ThePageRequestCutsTheAnchorAndJoinsAQuery) {
  Serve("3|A|2014-5-20 9:30|\n5|B|2014-5-20 9:31|\n");
  WriteFile("Support/QnStore/QnStore.lst", "3|A|2014-5-20 9:30|\n5|B|2014-5-20 9:30|\n");
  const std::string lists = "viewmode=1&myqns=3&needupdate=5";
  // The address is cut at the # and the lists are added: with ? if there is no query, with & if
  // there is one, and with nothing if it already ends in ? or &. So "index.php?lang=cn&#myqn" does
  // not get a second &.
  struct Case {
    const char* asked;
    std::string page;
  } cases[] = {
      {"/qnstore/index.php#myqn", "/qnstore/index.php?" + lists},
      {"/qnstore/main#myqn", "/qnstore/main?" + lists},  // no letter of the anchor is taken from the page
      {"/qnstore/mqn#myqn", "/qnstore/mqn?" + lists},
      {"/qnstore/index.php?lang=cn#myqn", "/qnstore/index.php?lang=cn&" + lists},
      {"/qnstore/index.php?lang=cn&#myqn", "/qnstore/index.php?lang=cn&" + lists},
      {"/qnstore/index.php?#myqn", "/qnstore/index.php?" + lists},
      {"/qnstore/list.php#myqn-top", "/qnstore/list.php?" + lists},
      {"/qnstore/#myqn", "/qnstore/?" + lists},
  };
  for (const Case& c : cases) {
    CQnBrowser browser;
    // FALSE here does not mean that nothing happened. The browser gave up the address as asked and
    // went to the rewritten one, which the next line checks.
    EXPECT_FALSE(browser.Navigate(Url(c.asked))) << c.asked;
    EXPECT_EQ(browser.GetLocationURL(), Url(c.page)) << c.asked;
  }
}

TEST_F(StoreQnsDialogTest, InstalledIdsTravelEncodedInThePageRequest) {
  Serve("a&b|A|2014-5-20 9:30|\nx#y|B|2014-5-20 9:31|\np q|C|2014-5-20 9:30|\n");
  // Two ids are current and x#y is outdated. The current ones are joined with an underscore, the
  // last in the list first: "p q" and "a&b" give p%20q_a%26b. Unencoded, the & would start a new
  // item and the # would cut off the rest of the address.
  WriteFile("Support/QnStore/QnStore.lst", "a&b|A|2014-5-20 9:30|\nx#y|B|2014-5-20 9:30|\np q|C|2014-5-20 9:30|\n");
  CDlgScriptStore::OpenDlgNoModal(nullptr);
  ZkAdvanceAndPump(20);
  CDlgScriptStore* dlg = CDlgScriptStore::GetOpen();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->m_browser.GetLocationURL(),
            Url("/qnstore/index.php?viewmode=1&myqns=p%20q_a%26b&needupdate=x%23y"));
}

TEST_F(StoreQnsDialogTest, WithoutAStoreAddressTheDialogSaysSo) {
  // No Serve is called in this test, so there is no store address, and opening the dialog must
  // still work.
  CDlgScriptStore::OpenDlgNoModal(nullptr);
  ZkAdvanceAndPump(20);
  CDlgScriptStore* dlg = CDlgScriptStore::GetOpen();
  ASSERT_NE(dlg, nullptr);
  CString caption;
  dlg->GetWindowText(caption);
  EXPECT_NE(caption.Find(L"未设置"), -1);
  EXPECT_TRUE(dlg->m_browser.GetLocationURL().IsEmpty());
  // not a blank page: the browser says where the address is set
  EXPECT_NE(dlg->m_browser.GetShownText().Find(L"QNSTOREURL"), -1);
  // the settings file named as the desktop names it, not with backslashes
  const std::wstring native = ZkFromNative(ZkNativePath((LPCWSTR)STDGlobeInfo()->GetSettFile()));
  EXPECT_EQ(native.find(L'\\'), std::wstring::npos) << ZkToUtf8(native);
  EXPECT_NE(dlg->m_browser.GetShownText().Find(native.c_str()), -1) << ZkToUtf8((LPCWSTR)dlg->m_browser.GetShownText());
  EXPECT_EQ(dlg->m_browser.GetShownText().Find(L'\\'), -1);
  // and the words are drawn where the page would be
  HBITMAP bmp = ZkRenderWindow(dlg->m_browser.GetSafeHwnd());
  ASSERT_NE(bmp, nullptr);
  // Counts the pixels that are not white in the top left corner. More than 20 is enough to tell
  // drawn words from an empty area without depending on a font.
  EXPECT_GT(frametest::Inked(bmp, CRect(0, 0, 300, 60), RGB(255, 255, 255)), 20);
  DeleteObject(bmp);
}

// The sample store, copied into the test's folder, as a folder store and as a
// static web site: the page opens with the installed keys, an install link
// puts the package's script in place, an update link replaces it and keeps
// the old one.
TEST_F(StoreQnsDialogTest, TheSampleStoreInstallsAndUpdatesAsAFolderAndAsAStaticSite) {
  namespace fs = std::filesystem;
  for (const bool folder : {true, false}) {
    SCOPED_TRACE(folder ? "folder" : "static site");
    const fs::path site = fs::path(root_) / (folder ? "site-folder" : "site-web");
    fs::remove_all(Download());
    fs::remove_all(Store());
    // Holds the running web site when the store is not a folder. It is declared outside the call
    // because the site must go on answering until the end of this pass.
    std::unique_ptr<StaticSite> web;
    const std::string published = PublishSampleStore(ZK_STORE_SAMPLE, site.string(), folder, web);
    ASSERT_FALSE(published.empty());
    const CString base(published.c_str());
    QnsArray::SetStoreBase(base);
    EXPECT_TRUE(QnsArray::IsStaticStore(QnsArray::GetStoreBase()));
    const CString page = base + L"/qnstore/index.html";

    CDlgScriptStore::OpenDlgNoModal(nullptr);
    ZkAdvanceAndPump(20);
    CDlgScriptStore* dlg = CDlgScriptStore::GetOpen();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->m_browser.GetLocationURL(), page + L"?viewmode=1&myqns=&needupdate=");

    // install: the page's link runs the action and the script is in place
    EXPECT_FALSE(dlg->m_browser.Navigate(base + L"/qnstore/qndown.php?key=1&file=Stairs.zip&mode=open"));
    const std::string v1 = Read(site / "qnstore/packages/1.zip");
    const std::string stair = Read(fs::path(ZK_STORE_SAMPLE).parent_path() / "Sample/stair.qnf");
    // Without this, a sample script that cannot be found would read as an empty string, which
    // equals the empty string of a file that was never installed, and the next check would pass
    // for nothing.
    ASSERT_FALSE(stair.empty());
    EXPECT_EQ(Read(Download() / "Stairs/stair.qnf"), stair);
    EXPECT_NE(LocalList().find("1|Stairs|2026-12-1 10:00|"), std::string::npos);
    EXPECT_EQ(Read(Store() / "DownLoad/Stairs.zip"), v1);
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_NE(opened()[0].find(L"stair.qnf"), std::wstring::npos);

    // a newer version: the page shows it outdated, its update link replaces it
    std::ofstream(site / "qnstore/list.txt", std::ios::binary | std::ios::trunc)
        << "1|Stairs|2026-12-2 10:00|\n2|Rectangle|2026-12-1 10:00|\n";
    // The stream is a temporary, closed at the end of the statement, so the new package is
    // completely on disk before the page is asked for below.
    std::ofstream(site / "qnstore/packages/1.zip", std::ios::binary | std::ios::trunc)
        << Zip({{"Stairs/stair.qnf", "version two"}});
    dlg->m_browser.Navigate(page + L"#myqn");
    // Key 1 moves from one list to the other: an outdated package is named only in needupdate, so
    // myqns is empty although the package is installed. After the update it is the other way
    // round.
    EXPECT_EQ(dlg->m_browser.GetLocationURL(), page + L"?viewmode=1&myqns=&needupdate=1");
    EXPECT_FALSE(dlg->m_browser.Navigate(base + L"/qnstore/qndown.php?key=1&file=Stairs.zip&mode=update"));
    EXPECT_EQ(Read(Download() / "Stairs/stair.qnf"), "version two");
    EXPECT_NE(LocalList().find("1|Stairs|2026-12-2 10:00|"), std::string::npos);
    EXPECT_EQ(dlg->m_browser.GetLocationURL(), page + L"?viewmode=1&myqns=1&needupdate=");
    // the replaced script is kept in a backup folder, the earlier package too
    int kept = 0;
    for (const auto& e : fs::recursive_directory_iterator(Store() / "History"))
      kept += e.path().filename() == "stair.qnf" && Read(e.path()) == stair;
    // Exactly one copy of the first script may be found in History. The package kept in Setup is a
    // zip and does not count as a stair.qnf.
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(Read(Store() / "History/Setup/Stairs2026-12-1-10-00.zip"), v1);
    // an unknown key installs nothing
    CString next;
    EXPECT_FALSE(QnsArray::DownQnStore(L"9", L"", next, L"open"));
    dlg->DestroyWindow();
    ZkPumpMessages();
    // The second pass expects exactly one opening again, so those of the first must not be carried
    // over.
    opened().clear();
  }
}

// A key of a static store names a package file, never a path: one that
// climbs out of the packages folder fetches nothing.
TEST_F(StoreQnsDialogTest, AStaticStoresKeyNeverLeavesThePackagesFolder) {
  namespace fs = std::filesystem;
  const fs::path site = fs::path(root_) / "site";
  fs::create_directories(site / "qnstore/packages");
  std::ofstream(site / "qnstore/list.txt") << "../1|Evil|2026-12-2 10:00|\n";
  // The package lies just outside the packages folder, at the place where packages/../1.zip would
  // lead. The list names this key as well, so only the check of the key itself keeps the file from
  // being installed.
  std::ofstream(site / "qnstore/1.zip", std::ios::binary) << Zip({{"Evil/a.qnf", "x"}});
  QnsArray::SetStoreBase(CString(("file://" + site.string()).c_str()));
  EXPECT_TRUE(QnsArray::GetPackageRequest(QnsArray::GetStoreBase(), L"../1").IsEmpty());
  EXPECT_TRUE(QnsArray::GetPackageRequest(QnsArray::GetStoreBase(), L"..\\1").IsEmpty());
  CString next;
  QnsArray::DownQnStore(L"../1", L"", next, L"down");
  EXPECT_FALSE(fs::exists(Download() / "Evil/a.qnf"));
  EXPECT_EQ(LocalList().find("Evil"), std::string::npos);
}

TEST(StoreQnsUrl, FolderAddressesGiveTheirFolder) {
  // A folder address gives a path that is decoded and ends in a slash: "qn%20store" becomes "qn
  // store", and percent-encoded UTF-8 becomes its characters. The scheme may be in capitals, and
  // the host may be missing or localhost. Other schemes, a coded zero byte and an empty address
  // give no folder.
  struct Case {
    const wchar_t* base;
    const wchar_t* folder;
  } cases[] = {
      {L"file:///srv/qn%20store", L"/srv/qn store/"},
      {L"file://localhost/srv/a", L"/srv/a/"},
      {L"file:/srv/a", L"/srv/a/"},
      {L"FILE:///srv/%E5%95%86%E5%BA%97", L"/srv/商店/"},
      {L"file://otherhost/srv/a", L""},  // another machine's folder is not ours to read
      {L"file:///srv/a%00b", L""},
      {L"http://127.0.0.1:8000", L""},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(QnsArray::GetStoreFolder(c.base), CString(c.folder)) << c.base;
}

}  // namespace store_qns_dlg

namespace store_qns_callers {

class StoreQnsCallers : public editor_frameparam_util::FrameParamTest {
 protected:
  void TearDown() override {
    // Closed before the base class takes down the frame and the tree the dialog works with.
    if (CDlgScriptStore* dlg = CDlgScriptStore::GetOpen()) dlg->DestroyWindow();
    ZkPumpMessages();
    FrameParamTest::TearDown();
  }
};

TEST_F(StoreQnsCallers, TheFramesCommandItsTreesLinkAndTheNamedFunctionOpenTheStore) {
  Native("Support/Location/keep");
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(frame, nullptr);
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPT_WEB);
  ZkPumpMessages();
  CDlgScriptStore* dlg = CDlgScriptStore::GetOpen();
  ASSERT_NE(dlg, nullptr);
  dlg->DestroyWindow();
  ZkPumpMessages();
  ASSERT_EQ(CDlgScriptStore::GetOpen(), nullptr);

  CViewDirTree* tree = nullptr;
  // DYNAMIC_DOWNCAST gives null for a view of another class, so the loop goes on through the
  // slider until the first directory tree is found, wherever it stands among the views.
  for (int i = 0; i < frame->m_pSliderView->GetViewCount() && !tree; i++)
    tree = DYNAMIC_DOWNCAST(CViewDirTree, frame->m_pSliderView->GetView(i));
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(tree->m_pfnLinkHandler, nullptr);
  // Calls the handler the frame has set on its tree, without a click. The dialog was closed above,
  // so the one found next was opened by this link.
  tree->m_pfnLinkHandler(tree);
  ASSERT_NE(CDlgScriptStore::GetOpen(), nullptr);
  CDlgScriptStore::GetOpen()->DestroyWindow();
  ZkPumpMessages();

  // The function may already be registered by an earlier test in the same process; init is called
  // only when it is not. The dialog from the link was closed before this, so the last check sees
  // one opened by name.
  if (!STDGlobeInfo()->HasFunction(L"QN_OpenQnStore")) CRunJImage::init();
  EXPECT_EQ(STDGlobeInfo()->RunFunction(L"QN_OpenQnStore"), 1);
  EXPECT_NE(CDlgScriptStore::GetOpen(), nullptr);
}

}  // namespace store_qns_callers
