// Script files in their three forms: plain ".qnf", packed ".qnf" and the
// hex text that drawings keep.
#include <gtest/gtest.h>

#include <STDGlobeInfo.h>
#include <zkwin.h>

#include <StringOpr.h>
#include <ZipUtil.h>

#include "ScriptTestUtil.h"

namespace script_files_test {

using st::Builder;
using st::Bytes;

namespace {

// Sets the save counter to 200 so that one save is visible as 201, the number several tests
// expect. ExpectSample checks most of these values, so a change here needs the same change there.
JScript SampleScript() {
  JScript s;
  s.m_nSaveCount = 200;
  s.m_nCurAct = 0;
  JAction a;
  a.m_sName = L"画线";
  a.m_aCode.Add(L"Line(0,0,100,0);");
  s.m_aAction.Add(a);
  JVariable v;
  v.m_sName = L"L";
  v.m_sCaption = L"长度";
  v.m_dValue = 100;
  s.m_aVariable.Add(v);
  s.m_aString.Add(L"附注");
  return s;
}

// An ASSERT in a helper returns only from the helper: it keeps the indexing below within bounds,
// but the calling test runs on. The save counter and the packed flag are left out because they
// differ with the way a script was stored; tests check them on their own.
void ExpectSample(const JScript& s) {
  ASSERT_EQ(1, s.m_aAction.GetSize());
  EXPECT_EQ(CString(L"画线"), s.m_aAction[0].m_sName);
  ASSERT_EQ(1, s.m_aAction[0].m_aCode.GetSize());
  EXPECT_EQ(CString(L"Line(0,0,100,0);"), s.m_aAction[0].m_aCode[0]);
  ASSERT_EQ(1, s.m_aVariable.GetSize());
  EXPECT_EQ(CString(L"长度"), s.m_aVariable[0].m_sCaption);
  EXPECT_EQ(100.0, s.m_aVariable[0].m_dValue);
  ASSERT_EQ(1, s.m_aString.GetSize());
  EXPECT_EQ(0, s.m_nCurAct);
}

// Undoes Scramble. The transformation sits in CStringOpr: its "save" direction turns stored bytes
// back into plain ones. The write leaves the memory file at its end, so it is rewound before the
// result is read.
Bytes Unscramble(const Bytes& in) {
  CByteArray b;
  b.SetSize(in.size());
  memcpy(b.GetData(), in.data(), in.size());
  CMemFile mem;
  CStringOpr::SaveByteArrayToFile(b, mem);
  Bytes out(static_cast<size_t>(mem.GetLength()));
  mem.SeekToBegin();
  mem.Read(out.data(), static_cast<UINT>(out.size()));
  return out;
}

// The inverse of Unscramble: CStringOpr scrambles while it reads a file into an array. Without the
// rewind the read would start behind the bytes just written.
Bytes Scramble(const Bytes& in) {
  CMemFile mem;
  mem.Write(in.data(), static_cast<UINT>(in.size()));
  mem.SeekToBegin();
  CByteArray b;
  CStringOpr::ReadFileToByteArray(mem, b);
  return Bytes(b.GetData(), b.GetData() + b.GetSize());
}

// Builds a packed file by hand, so that a test can choose a member name or content that a normal
// save would not write. The order is signature, flag 0, length, archive; the length counts the
// scrambled bytes that follow, which is what the reader finds in the file.
Bytes PackedFile(const char* member, const std::string& content) {
  CByteArray zip;
  EXPECT_EQ(1, ZipPackOne(member, reinterpret_cast<const BYTE*>(content.data()), content.size(), zip));
  const Bytes scrambled = Scramble(Bytes(zip.GetData(), zip.GetData() + zip.GetSize()));
  return Builder().Sig(0x99).I(0).I(static_cast<int>(scrambled.size())).Raw(scrambled.data(), scrambled.size()).b;
}

// Cuts each character down to one byte, which is enough for hex digits but would lose Chinese
// text.
std::string Narrow(const CString& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); i++) out += static_cast<char>(s[i]);
  return out;
}

}  // namespace

TEST(ScriptFileTest, PlainFileSignatureAndHeader) {
  st::TempDir dir;
  const CString path = dir.File("a.qnf");
  JScript s = SampleScript();
  ASSERT_EQ(1, s.SaveNoEncryptFile(path));
  // Saving raises the counter in the script itself, 200 to 201, and the raised value is the one
  // written.
  EXPECT_EQ(201, s.m_nSaveCount);
  const Bytes file = st::FileBytes(path);
  const Bytes head = Builder().Sig(0x58).I(0).I(5).I(201).b;  // signature, flag, version, counter
  // Guards the comparison below, which reads as many bytes from the file as the expected head has.
  ASSERT_GT(file.size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), file.begin()));
  EXPECT_EQ(0, JScript::JustFileType(path));

  JScript back;
  ASSERT_EQ(1, back.ReadFile(path));
  ExpectSample(back);
  EXPECT_EQ(201, back.m_nSaveCount);
  EXPECT_EQ(0, back.m_bPacked);
  EXPECT_EQ(path, back.m_sFilePath);
}

TEST(ScriptFileTest, PackedFileLayout) {
  st::TempDir dir;
  const CString path = dir.File("p.qnf");
  JScript s = SampleScript();
  s.m_bPacked = 1;
  ASSERT_EQ(1, s.SaveFile(path, 0));
  const Bytes file = st::FileBytes(path);
  // Everything before the archive takes 48 bytes; the fixed offsets read below rely on this check.
  ASSERT_GT(file.size(), 48u);
  const Bytes head = Builder().Sig(0x99).I(0).b;
  EXPECT_TRUE(std::equal(head.begin(), head.end(), file.begin()));
  EXPECT_EQ(0x94, file[5]);
  // The length follows the 40-byte signature and the 4-byte flag, hence offset 44. It must account
  // for the rest of the file exactly, with nothing after the archive.
  int n = 0;
  memcpy(&n, file.data() + 44, 4);
  ASSERT_EQ(file.size(), 48u + n);
  const Bytes zip = Unscramble(Bytes(file.begin() + 48, file.end()));
  ASSERT_GE(zip.size(), 4u);
  // The ZIP local header mark appears only after unscrambling, which shows that the archive as a
  // whole was scrambled and not its member.
  EXPECT_EQ(Bytes({'P', 'K', 3, 4}), Bytes(zip.begin(), zip.begin() + 4));
  CByteArray member;
  CStringA name;
  ASSERT_EQ(1, ZipUnpackFirst(zip.data(), zip.size(), member, 1 << 24, &name));
  EXPECT_EQ(CStringA("file.dat"), name);
  const std::string text(reinterpret_cast<const char*>(member.GetData()), member.GetSize());
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ("\r\n", text.substr(text.size() - 2));
  // The member is the hex text of the script as just saved.
  JScript fromHex;
  ASSERT_EQ(1, fromHex.ReadString(CString(text.substr(0, text.size() - 2).c_str())));
  ExpectSample(fromHex);
  // Compared with the script in memory instead of a fixed number: the counter inside the packed
  // text must be the one the script was left with, or a later checked save would see a difference.
  EXPECT_EQ(s.m_nSaveCount, fromHex.m_nSaveCount);

  EXPECT_EQ(1, JScript::JustFileType(path));
  JScript back;
  ASSERT_EQ(1, back.ReadFile(path));
  ExpectSample(back);
  EXPECT_EQ(1, back.m_bPacked);
  EXPECT_EQ(s.m_nSaveCount, back.m_nSaveCount);
}

TEST(ScriptFileTest, HexTextRoundTripAndForm) {
  JScript s = SampleScript();
  CString hex;
  ASSERT_EQ(1, s.SaveString(hex));
  EXPECT_EQ(201, s.m_nSaveCount);
  ASSERT_EQ(0, hex.GetLength() % 2);
  for (int i = 0; i < hex.GetLength(); i++) EXPECT_TRUE(wcschr(L"0123456789ABCDEF", hex[i]) != nullptr);
  // The digits are the scrambled plain form.
  Bytes raw;
  // Two digits make one byte, so "5A" becomes 90.
  for (int i = 0; i < hex.GetLength(); i += 2) raw.push_back(static_cast<uint8_t>(wcstol(hex.Mid(i, 2), nullptr, 16)));
  const Bytes plain = Unscramble(raw);
  const Bytes head = Builder().Sig(0x58).I(0).I(5).I(201).b;
  EXPECT_TRUE(std::equal(head.begin(), head.end(), plain.begin()));

  JScript back;
  ASSERT_EQ(1, back.ReadString(hex));
  ExpectSample(back);
  EXPECT_EQ(201, back.m_nSaveCount);
}

TEST(ScriptFileTest, ShortOrEmptyHexTextsLeaveTheScript) {
  JScript s = SampleScript();
  CString hex;
  s.SaveString(hex);
  JScript t = SampleScript();
  // 3 differs from the sample's 0 and from the -1 of a reset script, so the checks below can tell
  // untouched, reloaded and reset apart.
  t.m_nCurAct = 3;
  EXPECT_EQ(0, t.ReadString(L""));
  // 78 digits are 39 bytes, one short of the signature, so the text is refused before anything in
  // the script is changed.
  EXPECT_EQ(0, t.ReadString(hex.Left(78)));
  EXPECT_EQ(3, t.m_nCurAct);
  // A text cut inside the archive is refused and resets the script.
  EXPECT_EQ(0, t.ReadString(hex.Left(hex.GetLength() - 10)));
  EXPECT_EQ(-1, t.m_nCurAct);
  EXPECT_EQ(0, t.m_aAction.GetSize());
}

TEST(ScriptFileTest, JustFileTypeCases) {
  st::TempDir dir;
  const CString path = dir.File("t.qnf");
  EXPECT_EQ(-1, JScript::JustFileType(path));
  // The first byte is right, but 39 bytes cannot hold the signature.
  st::PutFile(path, Bytes(39, 0x58));
  EXPECT_EQ(-1, JScript::JustFileType(path));
  // With 40 bytes present the first byte alone decides: the filler 0x33 matches no signature, yet
  // 0x58 answers 0 and 0x99 answers 1.
  Bytes b(40, 0x33);
  b[0] = 0x58;
  st::PutFile(path, b);
  EXPECT_EQ(0, JScript::JustFileType(path));
  b[0] = 0x99;
  st::PutFile(path, b);
  EXPECT_EQ(1, JScript::JustFileType(path));
  b[0] = 0x12;
  st::PutFile(path, b);
  EXPECT_EQ(-1, JScript::JustFileType(path));
}

TEST(ScriptFileTest, NegativeBodyFlagReadsNothing) {
  st::TempDir dir;
  const CString path = dir.File("n.qnf");
  // A body flag of -1 with nothing behind it counts as a successful read. The script keeps its
  // contents, while the packed flag and the path still follow the file.
  st::PutFile(path, Builder().Sig(0x58).I(-1).b);
  JScript s = SampleScript();
  s.m_bPacked = 1;
  ASSERT_EQ(1, s.ReadFile(path));
  ExpectSample(s);
  EXPECT_EQ(0, s.m_bPacked);
  EXPECT_EQ(path, s.m_sFilePath);
}

// The reader takes the first member whatever it is called. The break after 50 digits falls between
// two bytes, and the joined text must read like the unbroken one.
TEST(ScriptFileTest, PackedMemberOfAnotherNameAndSplitLines) {
  st::TempDir dir;
  const CString path = dir.File("o.qnf");
  JScript s = SampleScript();
  CString hex;
  s.SaveString(hex);
  std::string text = Narrow(hex);
  // Lines of the member are joined without separators.
  text = text.substr(0, 50) + "\r\n" + text.substr(50) + "\r\n";
  st::PutFile(path, PackedFile("other.txt", text));
  JScript back;
  ASSERT_EQ(1, back.ReadFile(path));
  ExpectSample(back);
  EXPECT_EQ(1, back.m_bPacked);
}

TEST(ScriptFileTest, FailedReadResetsAndTellsTheUser) {
  st::TempDir dir;
  const CString path = dir.File("bad.qnf");
  // The archive itself is sound; only the text in its member is unusable, so the failure comes
  // after unpacking.
  st::PutFile(path, PackedFile("file.dat", "NOTHEX\r\n"));
  // Has to exist before the read, since it answers and records the message box that the failure
  // raises.
  ZkScriptedAnswers answers;
  JScript s = SampleScript();
  EXPECT_EQ(0, s.ReadFile(path));
  EXPECT_EQ(0, s.m_aAction.GetSize());
  EXPECT_EQ(CString(), s.m_sFilePath);
  ASSERT_EQ(1u, answers.shown().size());
  EXPECT_EQ(L"Quennit需要更新！", answers.shown()[0].caption);
  EXPECT_NE(std::wstring::npos, answers.shown()[0].text.find(L"打开Quennit文件失败，请下载软件最新软件!!!"));
  // an HTML box with the company's icon
  ASSERT_NE(nullptr, STDGlobeInfo()->GetCompanyIcon(-1));
  ASSERT_EQ(1u, answers.shown()[0].fields.count(L"icon"));
  EXPECT_NE(L"0", answers.shown()[0].fields.at(L"icon"));
  EXPECT_EQ(static_cast<UINT>(MB_USERICON), answers.shown()[0].type & MB_USERICON);
  EXPECT_NE(std::wstring::npos, answers.shown()[0].fields.at(L"html").find(L"<h2>"));
  // The recorded text has its markup removed; the tags are found only in the html field.
  EXPECT_EQ(std::wstring::npos, answers.shown()[0].text.find(L"<"));
  // A missing file answers 0 quietly and changes nothing.
  JScript t = SampleScript();
  EXPECT_EQ(0, t.ReadFile(dir.File("missing.qnf")));
  ExpectSample(t);
  EXPECT_EQ(1u, answers.shown().size());
}

TEST(ScriptFileTest, SaveCheckOffersToReload) {
  st::TempDir dir;
  const CString path = dir.File("c.qnf");
  JScript mine = SampleScript();
  ASSERT_EQ(1, mine.SaveFile(path, 1));  // 201
  JScript other;
  ASSERT_EQ(1, other.ReadFile(path));
  other.m_aString.Add(L"其它窗口");
  ASSERT_EQ(1, other.SaveFile(path, 1));  // 202 on disk
  {
    ZkScriptedAnswers answers;
    answers.push(IDNO);
    mine.m_nCurAct = 5;
    // This script still holds 201 while the disk holds 202, so the question comes. With No, its
    // own contents replace the file, and its counter goes from 201 to 202, not to 203.
    ASSERT_EQ(1, mine.SaveFile(path, 1));
    ASSERT_EQ(1u, answers.shown().size());
    EXPECT_EQ(L"此文件已经被其它窗口编辑过，是否重新加载！", answers.shown()[0].text);
    EXPECT_EQ(202, mine.m_nSaveCount);  // the next counter after this script's own
  }
  JScript disk;
  ASSERT_EQ(1, disk.ReadFile(path));
  EXPECT_EQ(5, disk.m_nCurAct);
  {
    // Same counter on disk as in memory: nothing is asked.
    ZkScriptedAnswers answers;
    ASSERT_EQ(1, mine.SaveFile(path, 1));
    EXPECT_EQ(0u, answers.shown().size());
  }
  {
    // The last save left 203 on disk. 1000 is ahead of that, so a difference in either direction
    // raises the question, not just a newer file.
    other.m_nSaveCount = 1000;
    ZkScriptedAnswers answers;
    answers.push(IDYES);
    ASSERT_EQ(1, other.SaveFile(path, 1));
    ASSERT_EQ(1u, answers.shown().size());
    EXPECT_EQ(5, other.m_nCurAct);  // took the file's script
  }
}

TEST(ScriptFileTest, SaveWithoutFileNameWritesNothing) {
  st::TempDir dir;
  JScript s = SampleScript();
  // The path ends in a slash and names no file. The save is refused before the counter is raised.
  EXPECT_EQ(0, s.SaveFile(CString((dir.path + "/").c_str()), 0));
  EXPECT_EQ(200, s.m_nSaveCount);
}

TEST(ScriptFileTest, FailedSaveLeavesTheOldFile) {
  st::TempDir dir;
  for (int packed : {0, 1}) {
    const CString path = dir.File(packed ? "k1.qnf" : "k0.qnf");
    JScript s = SampleScript();
    s.m_bPacked = packed;
    ASSERT_EQ(1, s.SaveFile(path, 0));
    const Bytes before = st::FileBytes(path);
    // Makes the script differ from the file, so that even a partly written save would show in the
    // comparison.
    s.m_aAction.RemoveAll();
    const int counter = s.m_nSaveCount;
    ZkFailNextSaves(1);
    EXPECT_EQ(0, s.SaveFile(path, 0));
    EXPECT_EQ(before, st::FileBytes(path));
    // A failed save must not keep a raised counter: memory and disk would disagree, and the next
    // checked save would ask about another window's edit.
    EXPECT_EQ(counter, s.m_nSaveCount);
    JScript back;
    ASSERT_EQ(1, back.ReadFile(path));
    ExpectSample(back);
  }
  // No temporary file is left beside the target.
  CStringArray left;
  // The -A option lists hidden names too, so a temporary file starting with a dot is also counted.
  std::string cmd = "ls -A '" + dir.path + "' | grep -c zksave";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[16] = {0};
  fgets(buf, sizeof buf, p);
  pclose(p);
  EXPECT_EQ(0, atoi(buf));
}

TEST(ScriptFileTest, ArchiveOfScriptsWithCallsThroughAllForms) {
  st::TempDir dir;
  JScript s = SampleScript();
  CallJScript call;
  call.m_sPath = L"sub.qnf";
  call.m_nAction = 2;
  // A call carries a whole script of its own, so reading it back exercises the nested form in both
  // file kinds.
  call.m_cScript = SampleScript();
  s.m_aRunCall.Add(call);
  s.m_aFileCall.Add(call);
  for (int packed : {0, 1}) {
    const CString path = dir.File(packed ? "w1.qnf" : "w0.qnf");
    s.m_bPacked = packed;
    ASSERT_EQ(1, s.SaveFile(path, 0));
    JScript back;
    ASSERT_EQ(1, back.ReadFile(path));
    ASSERT_EQ(1, back.m_aRunCall.GetSize());
    EXPECT_EQ(2, back.m_aRunCall[0].m_nAction);
    ExpectSample(back.m_aFileCall[0].m_cScript);
    EXPECT_EQ(packed, back.m_bPacked);
  }
}

}  // namespace script_files_test
