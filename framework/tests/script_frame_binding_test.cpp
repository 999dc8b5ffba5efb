// The option binding: bound pages, and the list and files under a prefix.
#include <gtest/gtest.h>

#include "DataFile.h"
#include "OptionBinding.h"
#include "script_frame_test_util.h"

namespace {

using BindingTest = frametest::StagedTree;

void AddItem(BillRecord& record, CString name, CString value, CString info) {
  BillItem item(name, value, info);
  record.Add(item);
}

// One page is bound, in lower case on purpose, and one is not. The switch m_bBindingFile stays
// off, so a test that wants answers from the list must turn it on.
COptionBinding TwoPages() {
  COptionBinding b;
  AddItem(b.m_arrOpsLoad, L"用户图层", L"true", L"QN_AddLayerPage");
  AddItem(b.m_arrOpsLoad, L"标注样式", L"FALSE", L"");
  return b;
}

TEST(OptionBinding, SwitchedOffAnswersZeroForEveryPage) {
  COptionBinding b = TwoPages();
  // The page's value is "true", yet the answer is 0 because the switch is tested before the list
  // is looked at.
  EXPECT_EQ(0, b.IsOpsBinding(L"用户图层"));
  EXPECT_EQ(0, b.IsOpsBinding(L"标注样式"));
  EXPECT_EQ(L"true", b.m_arrOpsLoad[0].m_sValue);  // not touched while off
}

TEST(OptionBinding, BoundValueIsUpperCasedInPlace) {
  COptionBinding b = TwoPages();
  b.m_bBindingFile = 1;
  // The question itself changes the list: the value is upper-cased where it is stored and then
  // compared, so "true" counts as bound and remains "TRUE" afterwards.
  EXPECT_EQ(1, b.IsOpsBinding(L"用户图层"));
  EXPECT_EQ(L"TRUE", b.m_arrOpsLoad[0].m_sValue);
  EXPECT_EQ(0, b.IsOpsBinding(L"标注样式"));
  EXPECT_EQ(0, b.IsOpsBinding(L"no such page"));
}

TEST(OptionBinding, CopiesAreIndependent) {
  COptionBinding a = TwoPages();
  a.m_sBindingFile = L"C:\\office.ini";
  COptionBinding b(a);
  // Changes an element inside the copied list, which would show up in the source if both shared
  // their items.
  b.m_arrOpsLoad[0].m_sValue = L"FALSE";
  b.m_sBindingFile = L"x";
  EXPECT_EQ(L"true", a.m_arrOpsLoad[0].m_sValue);
  EXPECT_EQ(L"C:\\office.ini", a.m_sBindingFile);
  a = b;
  EXPECT_EQ(L"x", a.m_sBindingFile);
}

TEST_F(BindingTest, StoredUnderItsPrefixAndReadBack) {
  const CString file = CString(root_.c_str()) + L"/Frame.ini";
  COptionBinding b = TwoPages();
  b.m_bBindingFile = 1;
  b.m_sBindingFile = L"\\\\server\\office.ini";
  b.m_sSystemFile = L"sys.ini";
  b.m_sDefaultFile = L"def.ini";
  ASSERT_EQ(1, b.SaveDataToINI(L"FRAMEOPTIONS", L"SYS", file));

  CDataFile raw(file);
  // Read with the plain file class to pin the key names: the prefix is put directly before the
  // member name, without a separator. Changing this would orphan settings already stored.
  EXPECT_EQ(1, raw.GetData(L"FRAMEOPTIONS", L"SYSm_bBindingFile", 0));
  EXPECT_EQ(L"\\\\server\\office.ini", raw.GetData(L"FRAMEOPTIONS", L"SYSm_sBindingFile", CString()));
  EXPECT_EQ(L"sys.ini", raw.GetData(L"FRAMEOPTIONS", L"SYSm_sSystemFile", CString()));
  EXPECT_EQ(L"def.ini", raw.GetData(L"FRAMEOPTIONS", L"SYSm_sDefaultFile", CString()));
  EXPECT_EQ(2, raw.GetData(L"FRAMEOPTIONS", L"SYSOPTIONSLOADnCount", 0));

  // Another prefix in the same section stays apart.
  COptionBinding other;
  // No key begins with USR, so each value keeps what the new object started with.
  other.LoadDataToINI(L"FRAMEOPTIONS", L"USR", file);
  EXPECT_EQ(0, other.m_bBindingFile);
  EXPECT_TRUE(other.m_sBindingFile.IsEmpty());

  COptionBinding read = TwoPages();
  // Both values are set opposite to the stored ones, so the checks below can pass only if loading
  // replaced them. The stored "true" comes back in its own case; loading does not upper-case it.
  read.m_arrOpsLoad[0].m_sValue = L"FALSE";
  read.m_arrOpsLoad[1].m_sValue = L"TRUE";
  ASSERT_EQ(1, read.LoadDataToINI(L"FRAMEOPTIONS", L"SYS", file));
  EXPECT_EQ(1, read.m_bBindingFile);
  EXPECT_EQ(L"\\\\server\\office.ini", read.m_sBindingFile);
  EXPECT_EQ(L"sys.ini", read.m_sSystemFile);
  EXPECT_EQ(L"def.ini", read.m_sDefaultFile);
  EXPECT_EQ(L"true", read.m_arrOpsLoad[0].m_sValue);
  EXPECT_EQ(L"FALSE", read.m_arrOpsLoad[1].m_sValue);
}

TEST_F(BindingTest, StoredPagesTheBindingDoesNotKnowAreIgnored) {
  const CString file = CString(root_.c_str()) + L"/Frame.ini";
  // Its file names are left empty and are saved all the same, which the check on the binding file
  // further down depends on.
  COptionBinding stored;
  AddItem(stored.m_arrOpsLoad, L"系统图层", L"TRUE", L"");
  AddItem(stored.m_arrOpsLoad, L"plug-in page", L"TRUE", L"");
  stored.SaveDataToINI(L"FRAMEOPTIONS", L"SYS", file);

  COptionBinding known;
  known.m_sBindingFile = L"kept.ini";
  // The info "f" differs from the stored empty one: loading takes over only the value of a page it
  // knows, matched by name, and leaves the info alone.
  AddItem(known.m_arrOpsLoad, L"系统图层", L"FALSE", L"f");
  known.LoadDataToINI(L"FRAMEOPTIONS", L"SYS", file);
  // The stored "plug-in page" is not added; the list is fixed by whoever registered the pages
  // before loading.
  ASSERT_EQ(1, known.m_arrOpsLoad.GetSize());
  EXPECT_EQ(L"TRUE", known.m_arrOpsLoad[0].m_sValue);
  EXPECT_EQ(L"f", known.m_arrOpsLoad[0].m_sInfo);
  // The stored (empty) file name wins over the current one, as any stored key.
  EXPECT_TRUE(known.m_sBindingFile.IsEmpty());

  // No stored keys at all: the current values stay.
  COptionBinding untouched = TwoPages();
  untouched.m_sDefaultFile = L"d.ini";
  untouched.LoadDataToINI(L"NOSECTION", L"SYS", file);
  EXPECT_EQ(L"d.ini", untouched.m_sDefaultFile);
  EXPECT_EQ(L"true", untouched.m_arrOpsLoad[0].m_sValue);
}

}  // namespace
