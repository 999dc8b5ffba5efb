// CAcOpr: drawings open as documents, side databases, saving in the user's
// format, previews kept with the drawing, modules by name and the wipeout
// frame setting.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

#include "AcOpr.h"
#include "dbwipe.h"
#include "opr_support.h"

namespace {
// True for a folder as well as a file, since it asks no more than whether stat succeeds.
bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The value after a group in a DXF text ("" when missing).
std::string groupValue(const std::string& dxf, const std::string& code, const std::string& name) {
  // DXF text comes as pairs of lines, a group code and then its value. For code 9 and name
  // $ACADVER the function returns the value of the pair that follows, such as AC1021.
  std::istringstream in(dxf);
  std::string a, b;
  // Two lines are taken per turn to stay in step with the pairs. A value that looks like a code
  // can then not be taken for one.
  while (std::getline(in, a) && std::getline(in, b)) {
    // Codes may be padded with blanks and lines may end in a carriage return, so both are stripped
    // before comparing.
    auto trim = [](std::string s) {
      while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
      while (!s.empty() && s.front() == ' ') s.erase(0, 1);
      return s;
    };
    if (trim(a) == code && trim(b) == name) {
      std::string c, d;
      // The code of the following pair is read to reach its value and is not checked.
      if (std::getline(in, c) && std::getline(in, d)) return trim(d);
    }
  }
  return "";
}

// Gives each test a fresh current document and a folder of its own. The members outlive TearDown,
// so the documents are closed before the folder object is destroyed.
class AcOprFiles : public ::testing::Test {
protected:
  void SetUp() override {
    acDocManager->closeAll();
    acDocManager->appContextNewDocument(nullptr);
  }
  void TearDown() override { acDocManager->closeAll(); }
  PrivateRegistry registry;
  TempDir dir;
};
}  // namespace

// One side database is saved ten times under different settings. The test then checks the version
// in the file, the backup and, through ezdxf, that the text survived in each format.
TEST_F(AcOprFiles, SavesInTheFormatTheUserChose) {
  AcDbDatabase* side = nullptr;
  ASSERT_EQ(CAcOpr::CreateDatabase(side), 1);
  ASSERT_NE(side, nullptr);
  // Chinese text is used because the way characters are stored differs between the older and newer
  // formats.
  auto* text = new AcDbText(AcGePoint3d(1, 2, 0), L"中文标注 A1", AcDbObjectId(), 2.5, 0);
  text->setDatabaseDefaults(side);
  addToModel(side, text);

  // The order of the rows matters: the first needs nothing stored, and a stored value stays for
  // the rows after it. A format argument of 1 wins over the stored choice: with "60" stored, 0
  // gives AC1027 and 1 gives AC1015. The values "7" and "x" end up at AC1024 like "48", but the
  // .bak file shows that they take another path.
  struct Case {
    const wchar_t* env;  // nullptr: nothing stored (the default)
    int format;
    const char* acadver;
    bool backup;
  } cases[] = {
      {nullptr, 0, "AC1021", false},  // nothing stored yet
      {L"8", 0, "AC1015", false},  {L"12", 0, "AC1015", false}, {L"24", 0, "AC1018", false},
      {L"36", 0, "AC1021", false}, {L"48", 0, "AC1024", false}, {L"60", 0, "AC1027", false},
      {L"7", 0, "AC1024", true},   {L"x", 0, "AC1024", true},   {L"60", 1, "AC1015", false},
  };
  std::string files;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env ? c.env : L"(default)");
    if (c.env) acedSetEnv(L"DefaultFormatForSave", c.env);
    std::string file = dir.file("side" + std::to_string(n++) + ".dwg");
    // A file must already exist at the target, otherwise there would be nothing to back up. Its
    // text is looked for in the .bak file below.
    writeText(file, "an older drawing\n");
    CAcOpr::SaveDatabase(side, CString(std::wstring(file.begin(), file.end()).c_str()), c.format);
    // The saved .dwg holds DXF text here, so it can be read as text.
    std::string dxf = readText(file);
    EXPECT_EQ(groupValue(dxf, "9", "$ACADVER"), c.acadver);
    // The four characters of ".dwg" are replaced, so side7.dwg has its backup in side7.bak.
    std::string bak = file.substr(0, file.size() - 4) + ".bak";
    EXPECT_EQ(exists(bak), c.backup);
    if (c.backup) {
      EXPECT_EQ(readText(bak), "an older drawing\n");
    }
    // Builds the items of a Python list. The comma after the last one is allowed there.
    files += "'" + file + "',";
  }
  // ezdxf reads every file without complaint and finds the text whole
  std::string out;
  // A failing assert ends the script with a nonzero code, and its output is shown with the check
  // below.
  int rc = runPython(
      "import ezdxf\n"
      "for f in [" + files + "]:\n"
      "    doc = ezdxf.readfile(f)\n"
      "    auditor = doc.audit()\n"
      "    assert not auditor.has_errors, (f, [str(e.message) for e in auditor.errors])\n"
      "    texts = [e.dxf.text for e in doc.modelspace().query('TEXT')]\n"
      "    assert texts == ['中文标注 A1'], (f, doc.dxfversion, texts)\n"
      "print('ok')\n",
      out);
  EXPECT_EQ(rc, 0) << out;
  // The pointer is passed by reference and set to null, so the second call below gets a null
  // pointer and not a freed one.
  CAcOpr::DeleteDatabase(side);
  EXPECT_EQ(side, nullptr);
  CAcOpr::DeleteDatabase(side);  // a null pointer is left alone
}

TEST_F(AcOprFiles, OpenDocumentsFoundWithoutCaseOrSeparators) {
  const std::string path = dir.file("Plan.dwg");
  // Kept now because the next line makes another document current. The database is later the key
  // for finding the first document again.
  AcDbDatabase* planDb = curDoc()->database();
  acDocManager->addDocument(new AcDbDatabase(true, true), dir.wfile("Other.dwg").c_str());
  AcApDocument* other = curDoc();
  AcApDocument* plan = nullptr;
  // The outer loop runs once. Its last part deletes the iterator and sets it to null, which ends
  // the loop, so the iterator is freed after the inner walk.
  for (AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator(); it; delete it, it = nullptr)
    for (; !it->done(); it->step())
      if (it->document()->database() == planDb) plan = it->document();
  ASSERT_NE(plan, nullptr);
  plan->setFileName(dir.wfile("Plan.dwg"));
  // The other document is made current, so a later change of current document can be put down to
  // the call under test.
  acDocManager->setCurDocument(other, AcAp::kNone, true);

  // The same path in capitals and with backslashes must still name the open plan.
  std::wstring shouted = dir.wfile("PLAN.DWG");
  for (auto& ch : shouted)
    if (ch == L'/') ch = L'\\';
  EXPECT_EQ(CAcOpr::GetDoc(shouted.c_str()), plan);
  // One letter short of the full name: a partial match doesn't count.
  EXPECT_EQ(CAcOpr::GetDoc(dir.wfile("plan.dw").c_str()), nullptr);
  AcDbDatabase* found = nullptr;
  // The last argument decides about activation: with 0 the document is found but stays in the
  // background, with 1 it becomes current.
  EXPECT_EQ(CAcOpr::IsOpenFile(found, shouted.c_str(), 0), 1);
  EXPECT_EQ(found, planDb);
  EXPECT_EQ(curDoc(), other);  // not activated
  EXPECT_EQ(CAcOpr::IsOpenFile(shouted.c_str(), 1), 1);
  EXPECT_EQ(curDoc(), plan);
  found = nullptr;
  EXPECT_EQ(CAcOpr::IsOpenFile(found, dir.wfile("none.dwg").c_str(), 1), 0);
  EXPECT_EQ(found, nullptr);

  // reading: the open document's own database, or a side database
  acDocManager->setCurDocument(other, AcAp::kNone, true);
  // Starts at -1, so that both answers, 0 and 1, are seen to be written by the call.
  int openDoc = -1;
  AcDbDatabase* db = nullptr;
  // For an open drawing the result is the document's own database, and the document becomes
  // current. The database belongs to the document, so the caller must not delete it.
  EXPECT_EQ(CAcOpr::ReadFileDwg(db, openDoc, shouted.c_str()), 1);
  EXPECT_EQ(openDoc, 1);
  EXPECT_EQ(db, planDb);
  EXPECT_EQ(curDoc(), plan);

  AcDbDatabase saved(true, true);
  ASSERT_EQ(saved.saveAs(dir.wfile("disk.dwg").c_str()), Acad::eOk);
  EXPECT_EQ(CAcOpr::ReadFileDwg(db, openDoc, dir.wfile("disk.dwg").c_str()), 1);
  // With openDoc at 0 the database is a separate one that the caller has to delete, as done below.
  EXPECT_EQ(openDoc, 0);
  ASSERT_NE(db, nullptr);
  EXPECT_NE(db, planDb);
  CAcOpr::DeleteDatabase(db);
  writeText(dir.file("bad.dwg"), "not a drawing");
  for (const char* name : {"missing.dwg", "bad.dwg"}) {
    // Set to a valid pointer first, so the null checked below must come from the failed call. A
    // missing file and an unreadable one are handled alike.
    db = planDb;
    EXPECT_EQ(CAcOpr::ReadFileDwg(db, openDoc, dir.wfile(name).c_str()), 0) << name;
    EXPECT_EQ(db, nullptr) << name;
    EXPECT_EQ(openDoc, 0);
  }
}

TEST_F(AcOprFiles, OpeningDrawingsAsDocuments) {
  AcDbDatabase saved(true, true);
  ASSERT_EQ(saved.saveAs(dir.wfile("open.dwg").c_str()), Acad::eOk);
  EXPECT_EQ(CAcOpr::OpenDwg(L""), 0);
  EXPECT_EQ(CAcOpr::OpenDwg(dir.wfile("missing.dwg").c_str()), 0);
  // The counts are relative to this: opening adds one, the new document below adds another, and
  // opening the same file again adds none, which gives before + 2.
  const int before = acDocManager->documentCount();
  EXPECT_EQ(CAcOpr::OpenDwg(dir.wfile("open.dwg").c_str()), 1);
  EXPECT_EQ(acDocManager->documentCount(), before + 1);
  AcApDocument* opened = CAcOpr::GetDoc(dir.wfile("open.dwg").c_str());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(curDoc(), opened);
  // already open: made current, not opened twice
  acDocManager->appContextNewDocument(nullptr);
  // The name differs in case from the one opened, so the check for an open document must ignore
  // case here too.
  EXPECT_EQ(CAcOpr::OpenDwg(dir.wfile("OPEN.dwg").c_str()), 1);
  EXPECT_EQ(curDoc(), opened);
  EXPECT_EQ(acDocManager->documentCount(), before + 2);
  // The name comes back with its full path, in the spelling used when the file was opened.
  EXPECT_STREQ(CAcOpr::GetCurDwgName(), dir.wfile("open.dwg").c_str());
}

TEST_F(AcOprFiles, CreatingNeedsADocument) {
  AcDbDatabase* db = nullptr;
  ASSERT_EQ(CAcOpr::CreateDatabase(db), 1);
  // The old pointer is not compared with the new one, because the allocator may hand out the same
  // address again.
  AcDbDatabase* first = db;
  ASSERT_EQ(CAcOpr::CreateDatabase(db), 1);  // the old one is freed first
  EXPECT_NE(db, nullptr);
  (void)first;
  acDocManager->closeAll();
  AcDbDatabase* kept = db;
  // With no document open the call fails and leaves the pointer as it was, so the existing
  // database is not lost and still has to be deleted by the caller.
  EXPECT_EQ(CAcOpr::CreateDatabase(db), 0);
  EXPECT_EQ(db, kept);
  CAcOpr::DeleteDatabase(db);
}

TEST_F(AcOprFiles, PreviewBitmapWrittenAsThumbnailSection) {
  AcDbDatabase* db = nullptr;
  ASSERT_EQ(CAcOpr::CreateDatabase(db), 1);
  // The line runs from corner to corner of the drawn extents, so the preview must show a diagonal
  // from lower left to upper right.
  auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(400, 300, 0));
  line->setDatabaseDefaults(db);
  addToModel(db, line);
  EXPECT_EQ(CAcOpr::MakeThumbnail(nullptr), Acad::eInvalidInput);
  ASSERT_EQ(CAcOpr::MakeThumbnail(db), Acad::eOk);
  ASSERT_NE(db->thumbnailBitmap(), nullptr);
  const std::string file = dir.file("thumb.dxf");
  ASSERT_EQ(db->saveAs(std::wstring(file.begin(), file.end()).c_str()), Acad::eOk);

  // the section's raw tags (ezdxf drops THUMBNAILIMAGE when it loads a file)
  std::string out;
  // The script joins the hex lines and checks their total against the count, then reads a 40-byte
  // bitmap header. Rows are padded to a multiple of four bytes: 5 pixels need 15 bytes and take
  // 16. They are stored from the bottom up, so px turns y round. Nineteen points along the
  // diagonal must each have a dark pixel within two pixels, and four spots away from it must be
  // white.
  int rc = runPython(
      "import struct\n"
      "from ezdxf.lldxf.tagger import ascii_tags_loader\n"
      "tags = list(ascii_tags_loader(open('" + file + "', encoding='utf-8', errors='replace')))\n"
      "i = [k for k in range(len(tags) - 1) if tags[k].value == 'SECTION' and tags[k + 1].value == 'THUMBNAILIMAGE']\n"
      "assert len(i) == 1, 'no THUMBNAILIMAGE section'\n"
      "k = i[0] + 2\n"
      "assert tags[k].code == 90\n"
      "count = int(tags[k].value)\n"
      "data = b''\n"
      "k += 1\n"
      "while tags[k].code == 310:\n"
      "    data += bytes.fromhex(tags[k].value)\n"
      "    k += 1\n"
      "assert tags[k].value == 'ENDSEC'\n"
      "assert count == len(data), (count, len(data))\n"
      "size, w, h, planes, bits, comp = struct.unpack('<IiiHHI', data[:20])\n"
      "assert size == 40 and planes == 1 and bits == 24 and comp == 0, (size, planes, bits, comp)\n"
      "stride = (w * 3 + 3) & ~3\n"
      "assert len(data) == 40 + stride * abs(h), (len(data), w, h)\n"
      "def px(x, y):\n"
      "    row = h - 1 - y\n"
      "    o = 40 + row * stride + x * 3\n"
      "    return data[o:o + 3]\n"
      "dark = lambda p: sum(p) < 100\n"
      "# along the line from the lower left to the upper right corner of what is drawn\n"
      "hits = 0\n"
      "for t in range(1, 20):\n"
      "    f = t / 20.0\n"
      "    x = int(round(4 + f * (w - 9)))\n"
      "    y = int(round(h - 5 - f * (h - 9)))\n"
      "    near = [px(a, b) for a in range(max(0, x - 2), min(w, x + 3)) for b in range(max(0, y - 2), min(h, y + 3))]\n"
      "    hits += any(dark(p) for p in near)\n"
      "assert hits == 19, hits\n"
      "for (x, y) in [(w - 3, 2), (2, h - 3), (w // 4, h * 3 // 4 - 20), (w * 3 // 4, h // 4 + 20)]:\n"
      "    assert px(x, y) == b'\\xff\\xff\\xff', (x, y, px(x, y))\n"
      "print('ok')\n",
      out);
  EXPECT_EQ(rc, 0) << out;

  // our reader keeps it
  AcDbDatabase back(false, true);
  ASSERT_EQ(back.readDwgFile(std::wstring(file.begin(), file.end()).c_str()), Acad::eOk);
  // The sizes are asserted equal before memcmp, which would otherwise read past the end of the
  // shorter buffer.
  ASSERT_EQ(back.thumbnailBitmapSize(), db->thumbnailBitmapSize());
  EXPECT_EQ(0, memcmp(back.thumbnailBitmap(), db->thumbnailBitmap(), db->thumbnailBitmapSize()));
  CAcOpr::DeleteDatabase(db);
}

TEST_F(AcOprFiles, ThumbnailSectionsThatDoNotAddUpAreDropped) {
  AcDbDatabase db(true, true);
  // Five bytes that form no bitmap are enough: the section is kept or dropped by its count and hex
  // digits. They appear in the file as the count 5 and the text 0102030405.
  const unsigned char bytes[] = {1, 2, 3, 4, 5};
  db.setThumbnailBitmap(bytes, sizeof bytes);
  const std::string file = dir.file("small.dxf");
  ASSERT_EQ(db.saveAs(std::wstring(file.begin(), file.end()).c_str()), Acad::eOk);
  std::string dxf = readText(file);
  // The first row changes nothing and shows that the bytes do come back. The others break the
  // count in both directions or put a letter that is no hex digit into the data.
  struct Case {
    const char* name;
    std::string from, to;
    size_t size;
  } cases[] = {
      {"as written", "", "", 5},
      {"count too big", "\n5\n", "\n999999999999\n", 0},
      {"count too small", "\n5\n", "\n4\n", 0},
      {"not hex", "0102030405", "01020304G5", 0},
  };
  for (const Case& c : cases) {
    std::string text = dxf;
    const size_t sec = text.find("THUMBNAILIMAGE");
    ASSERT_NE(sec, std::string::npos);
    if (!c.from.empty()) {
      // The search starts at the section, so an equal line earlier in the file is not changed by
      // mistake.
      size_t at = text.find(c.from, sec);
      ASSERT_NE(at, std::string::npos) << c.name;
      text.replace(at, c.from.size(), c.to);
    }
    writeText(dir.file("case.dxf"), text);
    AcDbDatabase back(false, true);
    // The drawing itself must still be read without an error. A bad preview costs the preview and
    // not the file.
    ASSERT_EQ(back.readDwgFile(dir.wfile("case.dxf").c_str()), Acad::eOk) << c.name;
    EXPECT_EQ(back.thumbnailBitmapSize(), c.size) << c.name;
  }
}

TEST_F(AcOprFiles, ModulesByTheirArxOrLibraryNames) {
  std::wstring log;
  TypedInput quiet({}, &log);
  const std::string plugin = ZK_LINE_PLUGIN;
  ASSERT_TRUE(exists(plugin));
  // Two copies of one plug-in under different names give two separate modules. The second has the
  // lib prefix and .so ending, to be asked for later as an .arx file.
  ASSERT_EQ(system(("cp '" + plugin + "' '" + dir.file("ZkOprX.arx") + "' && cp '" + plugin + "' '" +
                    dir.file("libZkOprY.so") + "'")
                       .c_str()),
            0);
  // Neither name may be loaded yet, or the call below would not prove that the module is loaded on
  // demand.
  EXPECT_EQ(GetModuleHandleW(L"ZkOprX.arx"), nullptr);
  // not loaded: loaded on demand from its path, then found by name
  HINSTANCE x = CAcOpr::GetArxModuleHandle(dir.wfile("ZkOprX.arx").c_str());
  ASSERT_NE(x, nullptr);
  // The bare name is enough once the module is loaded, and the handle must be the same one.
  EXPECT_EQ(CAcOpr::GetArxModuleHandle(L"ZkOprX.arx"), x);
  EXPECT_EQ(GetModuleHandleW(L"zkoprx.ARX"), x);
  // a plug-in built as libY.so answers to "Y.arx"
  HINSTANCE y = CAcOpr::GetArxModuleHandle(dir.wfile("ZkOprY.arx").c_str());
  ASSERT_NE(y, nullptr);
  EXPECT_NE(y, x);
  EXPECT_EQ(CAcOpr::GetArxModuleHandle(L"ZkOprY.arx"), y);
  EXPECT_EQ(GetModuleHandleW(L"libZkOprY.so"), y);
  EXPECT_EQ(GetModuleHandleW(L"ZkOprY.dll"), y);
  // There is no file under this name, neither as .arx nor as a lib file, so both ways of loading
  // fail and the result is null.
  EXPECT_EQ(CAcOpr::GetArxModuleHandle(dir.wfile("ZkOprZ.arx").c_str()), nullptr);
  EXPECT_EQ(CAcOpr::GetArxModuleHandle(L""), nullptr);
  // Unloaded by the names used to load them, while the folder with the files still exists.
  acrxUnloadModule(dir.wfile("ZkOprX.arx").c_str());
  acrxUnloadModule(dir.wfile("ZkOprY.arx").c_str());
}

TEST_F(AcOprFiles, WipeoutFramesFollowTheDrawingsSetting) {
  AcDbDatabase* db = curDoc()->database();
  acDocManager->lockDocument(curDoc());
  EXPECT_EQ(CAcOpr::GetWipeFrameState(db), 1);  // no settings: frames shown
  AcDbDictionary* nod = nullptr;
  ASSERT_EQ(db->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
  auto* vars = new AcDbWipeoutVariables;
  vars->setDisplayFrame(0);
  AcDbObjectId varsId;
  // The dictionary takes the new object into the database and leaves it open, so it is closed here
  // and not deleted. Both objects are closed before GetWipeFrameState has to open them for
  // reading.
  ASSERT_EQ(nod->setAt(L"ACAD_WIPEOUT_VARS", vars, varsId), Acad::eOk);
  vars->close();
  nod->close();
  EXPECT_EQ(CAcOpr::GetWipeFrameState(db), 0);
  EXPECT_EQ(CAcOpr::GetWipeFrameState(nullptr), 0);  // the working database

  // kept in DXF as the standard object, which another program reads
  const std::string file = dir.file("wipe.dxf");
  ASSERT_EQ(db->saveAs(std::wstring(file.begin(), file.end()).c_str()), Acad::eOk);
  std::string out;
  // The script checks the frame value 0 as ezdxf sees it, then writes a second file with 1.
  // Reading that one back below tests a setting written by another program.
  int rc = runPython(
      "import ezdxf\n"
      "doc = ezdxf.readfile('" + file + "')\n"
      "assert not doc.audit().has_errors\n"
      "v = doc.rootdict['ACAD_WIPEOUT_VARS']\n"
      "assert v.dxftype() == 'WIPEOUTVARIABLES', v.dxftype()\n"
      "assert v.dxf.frame == 0, v.dxf.frame\n"
      "v.dxf.frame = 1\n"
      "doc.saveas('" + dir.file("wipe1.dxf") + "')\n"
      "print('ok')\n",
      out);
  ASSERT_EQ(rc, 0) << out;
  // Created without default contents, because the file being read supplies them.
  AcDbDatabase back(false, true);
  ASSERT_EQ(back.readDwgFile(dir.wfile("wipe.dxf").c_str()), Acad::eOk);
  EXPECT_EQ(CAcOpr::GetWipeFrameState(&back), 0);
  AcDbDatabase other(false, true);
  ASSERT_EQ(other.readDwgFile(dir.wfile("wipe1.dxf").c_str()), Acad::eOk);
  EXPECT_EQ(CAcOpr::GetWipeFrameState(&other), 1);
  AcDbDictionary* d = nullptr;
  ASSERT_EQ(other.getNamedObjectsDictionary(d, AcDb::kForRead), Acad::eOk);
  AcDbObject* o = nullptr;
  ASSERT_EQ(d->getAt(L"ACAD_WIPEOUT_VARS", o, AcDb::kForRead), Acad::eOk);
  // The dictionary can be closed first, as the entry was opened in its own right and has its own
  // close.
  d->close();
  EXPECT_NE(AcDbWipeoutVariables::cast(o), nullptr);
  o->close();
  acDocManager->unlockDocument(curDoc());
}

// In a process of its own: the preview function found is kept for the rest
// of the process, and only a lookup that failed is tried again.
TEST(AcOprPreviewModule, AModuleWithoutTheExportIsReportedAndTriedAgain) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The child process leaves with a different number at each step, so a wrong exit code tells
  // which one failed. A plug-in without the preview function is loaded under the name AcBlock.arx,
  // and MakeThumbnail must report it and set no bitmap. After it is unloaded the same call must
  // succeed, which shows that the failure was not remembered.
  EXPECT_EXIT(
      {
        TempDir dir;
        std::wstring log;
        TypedInput quiet({}, &log);
        acDocManager->closeAll();
        acDocManager->appContextNewDocument(nullptr);
        const std::string fake = dir.file("AcBlock.arx");
        if (system(("cp '" + std::string(ZK_LINE_PLUGIN) + "' '" + fake + "'").c_str()) != 0) _exit(2);
        if (!acrxLoadModule(dir.wfile("AcBlock.arx").c_str(), false)) _exit(3);
        AcDbDatabase* db = curDoc()->database();
        if (CAcOpr::MakeThumbnail(db) != Acad::eInvalidInput) _exit(4);
        if (log != L"\n无法找到acdbMakeDrawingPreview！") _exit(5);
        if (db->thumbnailBitmap()) _exit(6);
        acrxUnloadModule(dir.wfile("AcBlock.arx").c_str());
        // the host's own module, found by its name
        if (CAcOpr::MakeThumbnail(db) != Acad::eOk || !db->thumbnailBitmap()) _exit(7);
        if (CAcOpr::MakeThumbnail(nullptr) != Acad::eInvalidInput) _exit(8);
        acDocManager->closeAll();
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

namespace {
// A command function takes no arguments and returns nothing, so the path goes in and the result
// comes out through these two variables.
CString g_openPath;
int g_openResult = -1;
void zkOpenFromCommand() { g_openResult = CAcOpr::OpenDwg(g_openPath); }
}  // namespace

TEST_F(AcOprFiles, OpeningFromACommandGoesThroughTheApplicationContext) {
  AcDbDatabase saved(true, true);
  ASSERT_EQ(saved.saveAs(dir.wfile("cmd.dwg").c_str()), Acad::eOk);
  // The section is opened but has no end, so the file exists and can be read but can't be loaded
  // as a drawing.
  writeText(dir.file("broken.dwg"), "0\nSECTION\n2\nENTITIES\n");
  acedRegCmds->addCommand(L"ZK_OPR_FILES", L"ZKOPENDWG", L"ZKOPENDWG", ACRX_CMD_MODAL, zkOpenFromCommand);
  struct Case {
    const char* file;
    bool opens;
    std::wstring message;
  } cases[] = {
      {"cmd.dwg", true, L""},
      {"broken.dwg", false, L"\n打开文件[" + dir.wfile("broken.dwg") + L"]失败！"},
  };
  for (const Case& c : cases) {
    g_openPath = dir.wfile(c.file).c_str();
    // Reset for each row, so a command that didn't run would show up as -1.
    g_openResult = -1;
    std::wstring log;
    {
      TypedInput in({L"ZKOPENDWG"}, &log);
      EXPECT_EQ(acedRunInput(), 1) << acedHostLastError();
    }
    // Inside a command the result is 1 for the broken file too, so it doesn't tell whether the
    // drawing opened. That is seen from GetDoc and from the message in the log.
    EXPECT_EQ(g_openResult, 1) << c.file;  // an open was attempted
    EXPECT_EQ(CAcOpr::GetDoc(g_openPath) != nullptr, c.opens) << c.file;
    if (!c.opens) {
      // The message is searched for and not compared, as the log may hold other output of the
      // command.
      EXPECT_NE(log.find(c.message), std::wstring::npos) << c.file;
    }
  }
  acedRegCmds->removeGroup(L"ZK_OPR_FILES");
}
