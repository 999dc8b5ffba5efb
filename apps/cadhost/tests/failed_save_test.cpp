// Every library that saves files goes through the platform's atomic save: a
// save failing just before its rename leaves the old file exactly as it was
// and no temporary file beside it.
#include <gtest/gtest.h>

#include <afx.h>
#include <windows.h>
#include <zkwin.h>

#include <JImage.h>
#include <JScript.h>
#include <StringOpr.h>
#include <XMLFile.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "arxHeaders.h"
#include "../render.h"
#include "test_folder.h"

namespace fs = std::filesystem;

namespace {

// One throwaway folder per case. The registry directory is pointed inside it, so a registry write
// shows up in the same snapshot as ordinary files. The destructor undoes the variable before
// deleting the folder.
struct Scratch {
  std::string path;
  Scratch() {
    path = ZkMakeTestFolder("zk-saves-");
    setenv("ZK_REGISTRY_DIR", (path + "/registry").c_str(), 1);
  }
  ~Scratch() {
    unsetenv("ZK_REGISTRY_DIR");
    // With an error_code, a failed removal is ignored rather than thrown out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string native(const char* name) const { return path + "/" + name; }
  CString file(const char* name) const { return CString(ZkFromNative(native(name)).c_str()); }
};

// Every file under the folder with its bytes.
typedef std::map<std::string, std::string> Snapshot;
// Keys are paths relative to the root, and files are read in binary so the comparison is byte for
// byte. Directories are skipped, so an empty one left behind would go unnoticed.
Snapshot snapshot(const std::string& root) {
  Snapshot out;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    out[fs::relative(e.path(), root).string()] = ss.str();
  }
  return out;
}

std::string names(const Snapshot& files) {
  std::string out;
  for (auto& f : files) out += f.first + " (" + std::to_string(f.second.size()) + " bytes) ";
  return out;
}

// The version sets the line's end x (10, 20, 30 for versions 1 to 3), so each save has different
// content. Once appended, the line belongs to the database, so it is closed here and not deleted.
// With backup set, the previous drawing is also kept, giving the snapshot a second file to guard.
bool saveDrawing(const Scratch& s, int version, bool backup) {
  AcDbDatabase db(true, true);
  AcDbBlockTable* bt = nullptr;
  if (db.getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return false;
  AcDbBlockTableRecord* ms = nullptr;
  bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite);
  bt->close();
  AcDbLine* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10.0 * version, 5, 0));
  ms->appendAcDbEntity(line);
  line->close();
  ms->close();
  return db.saveAs(ZkFromNative(s.native("d.dxf")).c_str(), backup) == Acad::eOk;
}

// Here the version moves the line's end y (3, 6, 9) while x stays at 10. The SVG and PNG cases
// differ only in the file name passed in. The error text is dropped because the test needs only
// success or failure.
bool renderDrawing(const Scratch& s, int version, const char* name) {
  AcDbDatabase db(true, true);
  AcDbBlockTable* bt = nullptr;
  if (db.getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return false;
  AcDbBlockTableRecord* ms = nullptr;
  bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite);
  bt->close();
  AcDbLine* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 3.0 * version, 0));
  ms->appendAcDbEntity(line);
  line->close();
  ms->close();
  std::string err;
  return cadhostRenderModelSpace(&db, s.native(name), err);
}

JImageArray images(int version) {
  JImageArray a;
  a.Add(new JLine(JPoint3d(0, 0), JPoint3d(version, 2), L"WALL"));
  return a;
}

struct Case {
  typedef std::function<bool(const Scratch&, int version)> Save;
  typedef std::function<void(const Scratch&, int version)> Prepare;
  Case(const char* w, Save s, Prepare p = Prepare()) : what(w), save(s), prepare(p) {}
  const char* what;
  Save save;
  // May be empty, which the test checks before calling it.
  Prepare prepare;  // input the save reads
};

const Case kCases[] = {
    {"profile",
     [](const Scratch& s, int v) {
       return WritePrivateProfileStringW(L"S", L"k", std::to_wstring(v).c_str(), s.file("p.ini")) != FALSE;
     }},
    {"registry",
     [](const Scratch&, int v) {
       HKEY key = nullptr;
       if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\ZkSaveTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr) != ERROR_SUCCESS)
         return false;
       // The value is passed as raw bytes with its size, so it needs a real DWORD variable of its
       // own.
       DWORD value = (DWORD)v;
       LONG r = RegSetValueExW(key, L"v", 0, REG_DWORD, (const BYTE*)&value, sizeof value);
       RegCloseKey(key);
       return r == ERROR_SUCCESS;
     }},
    {"copy", [](const Scratch& s, int) { return CopyFileW(s.file("src.bin"), s.file("copy.bin"), FALSE) != FALSE; },
     [](const Scratch& s, int v) { std::ofstream(s.native("src.bin"), std::ios::binary) << "copy " << v; }},
    {"text file",
     [](const Scratch& s, int v) {
       ZkScriptedAnswers answers;  // the failure is told in a message box
       CStringArray lines;
       lines.Add(L"第一行");
       lines.Add(CString(std::to_wstring(v).c_str()));
       return CStringOpr::SaveTextFile(lines, s.file("t.txt")) == 1;
     }},
    {"byte file",
     [](const Scratch& s, int v) {
       BYTE data[64];
       // Versions 1 to 3 give different bytes from index 1 on; the largest product, 63 * 3 = 189,
       // still fits a BYTE.
       for (int i = 0; i < 64; i++) data[i] = (BYTE)(i * v);
       // A failure may arrive as an MFC exception, which is turned into false like the other
       // cases' failures; caught by pointer, it has to be released with Delete.
       try {
         return CStringOpr::SaveByteArrayToFile(data, sizeof data, s.file("b.dat")) == 1;
       } catch (CException* e) {
         e->Delete();
         return false;
       }
     }},
    {"XML file",
     [](const Scratch& s, int v) {
       CXMLFile x;
       x.load(s.file("x.xml"), L"Root");
       x.SetData(L"S", L"k", v);
       return x.save(s.file("x.xml"));
     }},
    {"script (.qnf)",
     [](const Scratch& s, int v) {
       JScript script;
       JAction a;
       a.m_sName = L"画线";
       a.m_aCode.Add(CString(std::to_wstring(v).c_str()));
       script.m_aAction.Add(a);
       return script.SaveFile(s.file("s.qnf"), 0) == 1;
     }},
    {"pictures (.Jif)", [](const Scratch& s, int v) { return images(v).SaveFile(s.file("i.Jif")) == 1; }},
    {"pictures (PNG)", [](const Scratch& s, int v) { return images(v).SaveToPng(s.file("i.png"), 64, 64) == 1; }},
    {"drawing (DXF)", [](const Scratch& s, int v) { return saveDrawing(s, v, false); }},
    {"drawing (DXF with .bak)", [](const Scratch& s, int v) { return saveDrawing(s, v, true); }},
    {"host picture (SVG)", [](const Scratch& s, int v) { return renderDrawing(s, v, "r.svg"); }},
    {"host picture (PNG)", [](const Scratch& s, int v) { return renderDrawing(s, v, "r.png"); }},
};

TEST(FailedSaves, LeaveTheOldFileAndNoTemporaryInEveryLibrary) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Declared inside the loop so that no case sees files from the one before.
    Scratch s;
    // Twice, so that a backup (where one is made) exists before the failure.
    for (int v : {1, 2}) {
      if (c.prepare) c.prepare(s, v);
      // A failure here ends the whole test, since without an old file the later checks would mean
      // nothing.
      ASSERT_TRUE(c.save(s, v));
    }
    // New input is written before the snapshot, so the changed source file counts as part of the
    // old state and not as damage from the failed save.
    if (c.prepare) c.prepare(s, 3);
    const Snapshot before = snapshot(s.path);
    ZkFailNextSaves(1);
    EXPECT_FALSE(c.save(s, 3));
    // Map equality covers names and bytes, so a leftover temporary fails as an extra key and a
    // damaged file as a different value.
    EXPECT_TRUE(before == snapshot(s.path)) << names(snapshot(s.path));
    // The hook was spent by this save (it reached the rename): the next one succeeds.
    EXPECT_TRUE(c.save(s, 3));
    // Proves that version 3 really differs from version 2; otherwise the equality check above
    // would pass even if the failed save had replaced the file.
    EXPECT_TRUE(before != snapshot(s.path)) << "the second save changed nothing";
    // Disarms a failure that was never used up, so it cannot hit the next case's first save.
    ZkFailNextSaves(0);
  }
}

}  // namespace
