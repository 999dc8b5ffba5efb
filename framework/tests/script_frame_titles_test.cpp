// Table-title templates: "*.mkt" files of the table library folder listed
// by kind and name and looked up by name; damaged files are passed over.
#include <gtest/gtest.h>

#include <afxfile.h>

#include "AcDlgVar.h"
#include "STDGlobeInfo.h"
#include "script_frame_test_util.h"

namespace {

// Writes small template files into the staged table folder and checks how CAcDlgVar lists and
// finds them. WriteTemplate builds a file in memory through CArchive, and its first and version
// arguments let a test make one that must be refused. Read fetches a good file back so that
// damaged variants can be cut from it, and List turns a CStringArray into a vector that compares
// in one step. The staged tree starts without the folder; it appears with the first write.
class TitlesTest : public frametest::StagedTree {
 protected:
  // A header template file: 'Q' signature, version 10, the template archive.
  void WriteTemplate(const std::string& file, CString name, CString kind, char first = 'Q', int version = 10) {
    CTableTitleParam title;
    title.sTitleName = name;
    title.sTitleType = kind;
    CMemFile mem;
    {
      // The archive lives in its own block and is closed before the length is taken, because
      // CArchive buffers and the memory file would otherwise lack the last bytes.
      CArchive ar(&mem, CArchive::store);
      const unsigned char sig[6] = {static_cast<unsigned char>(first), 0x18, 0x18, 0x18, 0x18, 0x19};
      // The header is 40 bytes: six signature bytes and 34 zeros. The 4-byte version follows, so
      // the template body starts at offset 44.
      for (int i = 0; i < 40; i++) ar << static_cast<BYTE>(i < 6 ? sig[i] : 0);
      ar << version;
      title.ESerialize(ar);
      ar.Close();
    }
    const ULONGLONG n = mem.GetLength();
    std::string bytes(static_cast<size_t>(n), '\0');
    mem.SeekToBegin();
    mem.Read(&bytes[0], static_cast<UINT>(n));
    WriteFile("Library/Table/" + file, bytes);
  }
  std::string Read(const std::string& file) {
    std::ifstream in(Native("Library/Table/" + file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

std::vector<CString> List(const CStringArray& a) {
  std::vector<CString> v;
  for (INT_PTR i = 0; i < a.GetSize(); i++) v.push_back(a[i]);
  return v;
}

// Kind A comes from two files but is listed once, at its first place; the file with an empty kind
// adds nothing. The stale entry shows that the list is emptied before it is filled.
TEST_F(TitlesTest, KindsAreDistinctInFileOrder) {
  WriteTemplate("a.mkt", L"Bolts", L"A");
  WriteTemplate("b.mkt", L"Nuts", L"B");
  WriteTemplate("c.mkt", L"Pins", L"A");
  WriteTemplate("d.mkt", L"Loose", L"");
  CStringArray kinds;
  kinds.Add(L"stale");
  EXPECT_EQ(1, CAcDlgVar::GetTitleType(kinds));
  EXPECT_EQ((std::vector<CString>{L"A", L"B"}), List(kinds));
}

// Unlike kinds, names are not made distinct: Bolts appears twice because a.mkt and c.mkt both
// carry it. A template with an empty name is left out.
TEST_F(TitlesTest, NamesOfOneKindOrOfAll) {
  WriteTemplate("a.mkt", L"Bolts", L"A");
  WriteTemplate("b.mkt", L"Nuts", L"B");
  WriteTemplate("c.mkt", L"Bolts", L"A");
  WriteTemplate("d.mkt", L"", L"A");
  WriteFile("Library/Table/notes.txt", "not a template");
  CStringArray names;
  EXPECT_EQ(1, CAcDlgVar::GetTitleName(names, L""));
  EXPECT_EQ((std::vector<CString>{L"Bolts", L"Nuts", L"Bolts"}), List(names));
  EXPECT_EQ(1, CAcDlgVar::GetTitleName(names, L"B"));
  EXPECT_EQ((std::vector<CString>{L"Nuts"}), List(names));
  EXPECT_EQ(1, CAcDlgVar::GetTitleName(names, L"a"));  // kinds compare with case
  EXPECT_TRUE(names.IsEmpty());
}

TEST_F(TitlesTest, LookupByName) {
  WriteTemplate("a.mkt", L"Bolts", L"A");
  WriteTemplate("b.mkt", L"Nuts", L"B");
  CTableTitleParam title;
  CString path = L"stale";
  // The third argument has no bearing on the match: the text given here is not the kind of the
  // template found.
  EXPECT_EQ(1, CAcDlgVar::GetTitleParam(title, path, L"ignored", L"Nuts"));
  EXPECT_EQ(STDGlobeInfo()->GetLTablePath() + L"b.mkt", path);
  EXPECT_EQ(L"Nuts", title.sTitleName);
  EXPECT_EQ(L"B", title.sTitleType);

  // No name: 0 at once, path untouched.
  path = L"kept";
  EXPECT_EQ(0, CAcDlgVar::GetTitleParam(title, path, L"", L""));
  EXPECT_EQ(L"kept", path);
  // No template of that name: 0 and an empty path.
  EXPECT_EQ(0, CAcDlgVar::GetTitleParam(title, path, L"", L"Washers"));
  EXPECT_TRUE(path.IsEmpty());
}

// Nothing is written here, so the folder does not exist. Listing still answers 1 with empty lists,
// whereas a lookup that finds nothing answers 0.
TEST_F(TitlesTest, NoFolderNoTemplates) {
  CStringArray kinds, names;
  EXPECT_EQ(1, CAcDlgVar::GetTitleType(kinds));
  EXPECT_EQ(1, CAcDlgVar::GetTitleName(names, L""));
  EXPECT_TRUE(kinds.IsEmpty());
  EXPECT_TRUE(names.IsEmpty());
  CTableTitleParam title;
  CString path;
  EXPECT_EQ(0, CAcDlgVar::GetTitleParam(title, path, L"", L"x"));
}

TEST_F(TitlesTest, HostileFilesArePassedOver) {
  WriteTemplate("good.mkt", L"Good", L"K");
  WriteTemplate("table.mkt", L"Table", L"K", 'P');  // a table file
  const std::string whole = Read("good.mkt");
  WriteFile("Library/Table/short.mkt", whole.substr(0, 20));            // inside the signature
  WriteFile("Library/Table/cut.mkt", whole.substr(0, whole.size() - 7)); // inside the body
  // Keeps the 40 header bytes and the 4 version bytes, then puts a false body behind them.
  std::string huge = whole.substr(0, 44);
  // The explicit length 8 is needed because the text holds zero bytes. Read as little-endian
  // integers it gives 1 and 2147483647.
  huge += std::string("\x01\x00\x00\x00\xff\xff\xff\x7f", 8);  // table version, huge count
  WriteFile("Library/Table/huge.mkt", huge);
  WriteFile("Library/Table/empty.mkt", "");

  CStringArray names;
  EXPECT_EQ(1, CAcDlgVar::GetTitleName(names, L""));
  EXPECT_EQ((std::vector<CString>{L"Good"}), List(names));

  CTableTitleParam title;
  // A marker name: each of the three failed reads below must leave the caller's template as it
  // was.
  title.sTitleName = L"mine";
  EXPECT_EQ(0, title.ReadFile(STDGlobeInfo()->GetLTablePath() + L"cut.mkt"));
  EXPECT_EQ(0, title.ReadFile(STDGlobeInfo()->GetLTablePath() + L"table.mkt"));
  EXPECT_EQ(0, title.ReadFile(STDGlobeInfo()->GetLTablePath() + L"absent.mkt"));
  EXPECT_EQ(L"mine", title.sTitleName);
}

TEST_F(TitlesTest, OldVersionReadsNoBody) {
  // Only the version differs from a good file, 9 in place of 10, so the refusal can come from
  // nothing else.
  WriteTemplate("old.mkt", L"Old", L"K", 'Q', 9);
  CTableTitleParam title;
  title.sTitleName = L"mine";
  // An old version holds no template: refused, the template untouched.
  EXPECT_EQ(0, title.ReadFile(STDGlobeInfo()->GetLTablePath() + L"old.mkt"));
  EXPECT_EQ(L"mine", title.sTitleName);
}

TEST(Titles, SettingFileIsFrameIni) { EXPECT_EQ(FrameGlobeInfo()->GetSettFile(), CAcDlgVar::GetSettingFile()); }

}  // namespace
