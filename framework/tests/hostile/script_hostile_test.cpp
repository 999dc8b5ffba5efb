// Hostile script archives and files: truncated, oversized and deeply
// nested input must be refused without a crash or a huge allocation. Built
// with AddressSanitizer (label "asan").
#include <gtest/gtest.h>
#include <zkwin.h>

#include <StringOpr.h>
#include <ZipUtil.h>

#include <random>

#include "../ScriptTestUtil.h"

using st::Builder;
using st::Bytes;

namespace {

JScript RichScript() {
  JScript s;
  s.m_nCurAct = 0;
  for (int i = 0; i < 3; i++) {
    JAction a;
    a.m_aCode.Add(L"Line(0,0,1,1);");
    a.m_sMessage = L"完成";
    s.m_aAction.Add(a);
  }
  JVariable v;
  v.m_sName = L"g";
  v.m_nType = 2;
  v.m_aByte.Add(7);
  JVariableArray members;
  JVariable m;
  m.m_sName = L"m";
  members.Add(m);
  members.AddDefaultValueByName(L"set");
  v.SetVarArray(members);
  s.m_aVariable.Add(v);
  s.m_aString.Add(L"文字");
  s.m_cTable.SetItem(1, 1, sCellText(L"表"));
  CallJScript call;
  call.m_cScript.m_aString.Add(L"inner");
  s.m_aRunCall.Add(call);
  return s;
}

Bytes PlainForm(JScript s) {
  return st::Write([&](CArchive& ar) {
    BYTE sig[40];
    ZkPlainSignature(sig);
    ar.Write(sig, 40);
    ar << (int)0;
    s.ESerialize(ar);
  });
}

CString HexOf(const Bytes& plain) {
  CMemFile mem;
  mem.Write(plain.data(), static_cast<UINT>(plain.size()));
  mem.SeekToBegin();
  CByteArray b;
  CStringOpr::ReadFileToByteArray(mem, b);
  CString hex;
  for (INT_PTR i = 0; i < b.GetSize(); i++) {
    CString d;
    d.Format(L"%02X", b[i]);
    hex += d;
  }
  return hex;
}

int ReadScript(const Bytes& archive) {
  JScript s;
  return st::Read(archive, [&](CArchive& ar) { return s.ESerialize(ar); });
}

// A script (version 5, empty parts) whose run calls hold one record that
// holds a script of the same shape, depth times over.
Bytes NestedScript(int depth) {
  const Bytes table = st::EmptyTable();
  Bytes inner;
  for (int level = 0; level <= depth; level++) {
    Builder b;
    b.I(5).I(1).Append(table);
    if (level == 0) {
      b.I(0).S(u"").I(0);
    } else {
      b.I(0).S(u"").I(1);
      b.I(2).S(u"p").I(1).I(0).S(u"").I(-1).Append(inner);
    }
    b.I(0).S(u"").I(0);  // file calls
    b.I(0).I(-1);        // auto preview, current action
    b.I(0).S(u"").I(0);  // actions
    b.I(2).S(u"").I(0).Append(table).I(0).S(u"").I(1).Append(st::EmptyIntList());
    b.Append(st::EmptyFonts()).Append(st::EmptyLayers()).I(0);
    b.Append(st::EmptyPreview()).S(u"").S(u"").S(u"").S(u"").S(u"").I(0);
    inner = b.b;
  }
  return inner;
}

// A variable whose members hold a variable with members, depth times.
Bytes NestedVariable(int depth) {
  const Bytes table = st::EmptyTable();
  const Bytes images = st::EmptyImages();
  Bytes inner;
  for (int level = 0; level <= depth; level++) {
    Builder b;
    b.I(4).S(u"").S(u"").S(u"").S(u"").S(u"").I(0).S(u"v").S(u"").S(u"").I(2).I(0).D(0).S(u"").I(0);
    b.I(0).Append(table).Append(images);
    if (level == 0) {
      b.I(0);
    } else {
      b.I(1).I(2).S(u"").I(1).Append(inner).Append(table).I(0).S(u"").I(1).Append(st::EmptyIntList());
    }
    inner = b.b;
  }
  return inner;
}

// A script of n variables whose tables store no cell but each ask for
// 20 x 20 (400 filler cells, each weighing 16 items, and 40 heights and
// widths: 6,440 items), behind `padding` code lines that only make the file
// larger.
JScript FillerScript(int n, int padding, bool storeCells = false) {
  JScript s;
  JAction a;
  for (int i = 0; i < padding; i++) a.m_aCode.Add(L"Line(0,0,1,1); // a line that makes the file larger");
  s.m_aAction.Add(a);
  for (int i = 0; i < n; i++) {
    JVariable v;
    v.m_sName = L"v";
    v.m_cTable.nRow = 20;
    v.m_cTable.nCol = 20;
    if (storeCells) v.m_cTable.ReviseParam();
    s.m_aVariable.Add(v);
  }
  return s;
}

}  // namespace

// What no bytes of the file stand for is refused past one fixed allowance
// (65,536 items: a filler cell weighs 16, a height or width one), however
// large the file: a larger file brings no larger allowance. Tables that store their cells
// are read however many there are.
TEST(ScriptHostileTest, FillerTablesAreRefusedHoweverLargeTheFile) {
  struct Case {
    int variables, padding;
    bool stored;
    int read;
  } cases[] = {
      {10, 0, false, 1},    {11, 0, false, 0},    {300, 0, false, 0},     {3000, 0, false, 0},
      {10, 20000, false, 1}, {11, 20000, false, 0}, {3000, 20000, false, 0}, {30, 0, true, 1},
  };
  for (const Case& c : cases) {
    const Bytes plain = PlainForm(FillerScript(c.variables, c.padding, c.stored));
    const Bytes archive(plain.begin() + 44, plain.end());
    EXPECT_EQ(c.read, ReadScript(archive)) << c.variables << " " << c.padding;
  }
  // The same through the hex text form a drawing keeps.
  JScript s;
  EXPECT_EQ(0, s.ReadString(HexOf(PlainForm(FillerScript(3000, 20000)))));
  EXPECT_EQ(0, s.m_aVariable.GetSize());
}

TEST(ScriptHostileTest, EveryTruncationIsRefused) {
  const Bytes plain = PlainForm(RichScript());
  const Bytes archive(plain.begin() + 44, plain.end());
  ASSERT_EQ(1, ReadScript(archive));
  for (size_t n = 0; n < archive.size(); n++)
    EXPECT_NE(1, ReadScript(Bytes(archive.begin(), archive.begin() + n))) << n;
  // Through the hex text form, which answers 0 and resets.
  for (size_t n = 40; n < plain.size(); n += 7) {
    JScript s;
    s.m_nCurAct = 9;
    EXPECT_EQ(0, s.ReadString(HexOf(Bytes(plain.begin(), plain.begin() + n)))) << n;
    EXPECT_EQ(-1, s.m_nCurAct);
  }
}

TEST(ScriptHostileTest, HugeCountsAndLengths) {
  const Bytes huge = Builder().I(0x7FFFFFFF).b;
  // An action list promising 2^31 elements.
  JActionArray acts;
  EXPECT_NE(1, st::Read(Builder().I(0).S(u"").Append(huge).b, [&](CArchive& ar) { return acts.ESerialize(ar); }));
  // A variable list, a string list in an action, a byte array in a variable.
  JVariableArray vars;
  EXPECT_NE(1, st::Read(Builder().I(2).S(u"").Append(huge).b, [&](CArchive& ar) { return vars.ESerialize(ar); }));
  JAction a;
  Builder act;
  act.I(0).S(u"n").I(0).I(0).I(0).I(0).I(0).I(0).I(0).S(u"").S(u"").I(0).S(u"").Append(huge);
  EXPECT_NE(1, st::Read(act.b, [&](CArchive& ar) { return a.ESerialize(ar); }));
  JVariable v;
  Builder var;
  var.I(0).S(u"").S(u"").S(u"").I(0).I(0).D(0).S(u"").I(0).Append(huge);
  EXPECT_NE(1, st::Read(var.b, [&](CArchive& ar) { return v.ESerialize(ar); }));
  // A text whose length prefix claims 4 G characters.
  Builder text;
  text.I(0).B(0xFF).B(0xFE).B(0xFF).B(0xFF).B(0xFF).B(0xFF).B(0xFE).B(0xFF).B(0xFF).B(0xFF);
  EXPECT_NE(1, st::Read(text.b, [&](CArchive& ar) { return acts.ESerialize(ar); }));
}

TEST(ScriptHostileTest, DeepNestingIsRefused) {
  EXPECT_EQ(1, ReadScript(NestedScript(8)));
  EXPECT_EQ(0, ReadScript(NestedScript(JScript::kMaxNesting + 1)));
  EXPECT_EQ(0, ReadScript(NestedScript(400)));
  JVariable v;
  EXPECT_EQ(1, st::Read(NestedVariable(8), [&](CArchive& ar) { return v.ESerialize(ar); }));
  EXPECT_EQ(0, st::Read(NestedVariable(400), [&](CArchive& ar) { return v.ESerialize(ar); }));
  // Through the hex text form and a file.
  Bytes plain = Builder().Sig(0x58).I(0).Append(NestedScript(300)).b;
  JScript s;
  EXPECT_EQ(0, s.ReadString(HexOf(plain)));
  st::TempDir dir;
  const CString path = dir.File("deep.qnf");
  st::PutFile(path, plain);
  ZkScriptedAnswers answers;
  EXPECT_EQ(0, s.ReadFile(path));
}

TEST(ScriptHostileTest, DamagedPackedFiles) {
  st::TempDir dir;
  const CString path = dir.File("p.qnf");
  ZkScriptedAnswers answers;
  JScript s;
  const std::vector<Bytes> cases = {
      Builder().Sig(0x99).b,                                    // no flag
      Builder().Sig(0x99).I(0).I(0x7FFFFFFF).b,                 // byte count beyond the file
      Builder().Sig(0x99).I(0).I(-4).b,                         // negative byte count
      Builder().Sig(0x99).I(0).I(8).I(1).I(2).b,                // not a zip archive
  };
  for (const Bytes& c : cases) {
    st::PutFile(path, c);
    EXPECT_EQ(0, s.ReadFile(path));
  }
  // A real archive cut short and one with a damaged member.
  JScript good;
  good.m_bPacked = 1;
  ASSERT_EQ(1, good.SaveFile(path, 0));
  const Bytes file = st::FileBytes(path);
  for (size_t n = 44; n < file.size(); n += 5) {
    st::PutFile(path, Bytes(file.begin(), file.begin() + n));
    EXPECT_EQ(0, s.ReadFile(path)) << n;
  }
  Bytes flipped = file;
  flipped[flipped.size() / 2 + 24] ^= 0x5A;
  st::PutFile(path, flipped);
  EXPECT_EQ(0, s.ReadFile(path));
}

TEST(ScriptHostileTest, ZipUnpackRespectsItsCap) {
  std::string big(1 << 20, 'A');
  CByteArray zip;
  ASSERT_EQ(1, ZipPackOne("file.dat", reinterpret_cast<const BYTE*>(big.data()), big.size(), zip));
  CByteArray member;
  EXPECT_EQ(0, ZipUnpackFirst(zip.GetData(), zip.GetSize(), member, 1000));
  EXPECT_EQ(1, ZipUnpackFirst(zip.GetData(), zip.GetSize(), member, big.size()));
  EXPECT_EQ(static_cast<INT_PTR>(big.size()), member.GetSize());
}

TEST(ScriptHostileTest, FlippedBytesNeverCrash) {
  const Bytes plain = PlainForm(RichScript());
  std::mt19937 rng(12345);
  for (int round = 0; round < 400; round++) {
    Bytes b = plain;
    const int flips = 1 + round % 4;
    for (int k = 0; k < flips; k++) {
      const size_t at = 44 + rng() % (b.size() - 44);
      b[at] = static_cast<uint8_t>(rng());
    }
    JScript s;
    s.ReadString(HexOf(b));
  }
  SUCCEED();
}

TEST(ScriptHostileTest, ArrayFilesCutShort) {
  st::TempDir dir;
  const CString path = dir.File("a.jar");
  JVariableArray list = RichScript().m_aVariable;
  JArray<JVariable> plainList;
  for (INT_PTR i = 0; i < list.GetSize(); i++) plainList.Add(list[i]);
  plainList.SaveFile(path);
  const Bytes file = st::FileBytes(path);
  for (size_t n = 40; n < file.size(); n += 13) {
    st::PutFile(path, Bytes(file.begin(), file.begin() + n));
    JArray<JVariable> back;
    EXPECT_EQ(0, back.ReadFile(path)) << n;
  }
}

TEST(ScriptHostileTest, TooManyCallRecordsAreRefused) {
  // Each record of version 0 takes 16 bytes of archive and kilobytes of memory.
  Builder b;
  b.I(0).S(u"").I(70000);
  for (int i = 0; i < 70000; i++) b.I(0).S(u"").I(0).I(0);
  CallJScriptArray calls;
  EXPECT_EQ(0, st::Read(b.b, [&](CArchive& ar) { return calls.ESerialize(ar); }));
  EXPECT_EQ(0, calls.GetSize());
  Builder few;
  few.I(0).S(u"").I(3);
  for (int i = 0; i < 3; i++) few.I(0).S(u"p").I(i).I(0);
  EXPECT_EQ(1, st::Read(few.b, [&](CArchive& ar) { return calls.ESerialize(ar); }));
  ASSERT_EQ(3, calls.GetSize());
  EXPECT_EQ(2, calls[2].m_nCount);
}
