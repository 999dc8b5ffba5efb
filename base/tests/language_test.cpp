// Language files: the current language, single texts with line breaks,
// a dialog translated from its file, the list of languages and the built-in
// files.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <fstream>

#include "Language.h"
#include "STDGlobeInfo.h"
#include "test_util.h"

namespace {

// Runs a CLanguage object against language files that the tests write into a temporary folder.
// Before each test the fixture points the program root and the object's language folder there, and
// it puts the old root back afterwards. A test writes its ini files first and then asks for texts,
// a translated dialog or the list of languages. The language folder belongs to the object, but the
// current language does not: a second CLanguage sees the same one.
const HINSTANCE kModule = (HINSTANCE)0x7733;
// The numbers also occur in the language file: a control's key is made of the dialog id and the
// control id, as in IDD233_1001 for the label. A change here needs the same change in the texts of
// TranslatesADialog.
enum { IDD_SMALL = 233, IDC_LABEL = 1001, IDC_NAME = 1002, IDC_NESTED = 1003 };

// The flag keeps a second call in the same process, for example in a repeated run, from
// registering the template again.
void RegisterSmallDialog() {
  static bool done = false;
  if (done) return;
  done = true;
  ZkDlgTemplate t(IDD_SMALL, L"Small", 0, 0, 200, 100);
  t.LText(L"Label", IDC_LABEL, 7, 7, 60, 8)
      .EditText(IDC_NAME, 70, 5, 100, 14)
      .DefPushButton(L"OK", IDOK, 40, 80, 50, 14)
      .PushButton(L"Cancel", IDCANCEL, 100, 80, 50, 14);
  AfxRegisterDialog(kModule, t);
}

class LanguageTest : public ::testing::Test {
 protected:
  // The root is saved before it is replaced, because STDGlobeInfo is shared by the whole process.
  // The folder has to be made here, since the stream in Write creates files but no folders.
  void SetUp() override {
    saved_ = STDGlobeInfo()->m_sRootPath;
    STDGlobeInfo()->SetRootPath(root_.win());
    // The closing slash is needed: file names are appended directly, as in lang/ plus Chinese.ini.
    lang_.m_sLangPath = root_.win() + L"lang/";
    std::filesystem::create_directories(Folder());
  }
  void TearDown() override { STDGlobeInfo()->SetRootPath(saved_); }
  std::string Folder() const { return root_.native() + "/lang"; }
  void Write(const std::string& name, const std::string& text) {
    // Binary mode keeps each \r\n as given, and the three bytes written first are the UTF-8 byte
    // order mark.
    std::ofstream out(Folder() + "/" + name, std::ios::binary);
    out << "\xEF\xBB\xBF" << text;
  }
  TempDir root_;
  CString saved_;
  CLanguage lang_;
};

}  // namespace

TEST_F(LanguageTest, CurrentLanguageDefaultsToChinese) {
  EXPECT_EQ(CString(L"Chinese"), lang_.GetCurLanguage());
  EXPECT_EQ(lang_.m_sLangPath + L"Chinese.ini", lang_.GetCurLanguagePath());
  lang_.SetCurLanguage(L"English");
  EXPECT_EQ(CString(L"English"), lang_.GetCurLanguage());
  // One setting for every module's accessor.
  CLanguage other;
  // Only the folder differs between the two objects. The path is put together from it without the
  // folder having to exist.
  other.m_sLangPath = L"elsewhere/";
  EXPECT_EQ(CString(L"elsewhere/English.ini"), other.GetCurLanguagePath());
}

TEST_F(LanguageTest, SingleTexts) {
  // The doubled backslash puts a backslash and an n into the file, as a value must stay on one
  // line. Loading turns the pair into a real line break.
  Write("Chinese.ini", "[Setting]\r\nLanguage=Chinese\r\n[String]\r\nTwo=Line 1\\nLine 2\r\nCn=\xE4\xB8\xAD\xE6\x96\x87\r\n");
  EXPECT_EQ(CString(L"Line 1\nLine 2"), lang_.LoadStringW(L"Two"));
  EXPECT_EQ(CString(L"\u4e2d\u6587"), lang_.LoadStringW(L"Cn"));
  EXPECT_EQ(CString(L"Not found"), lang_.LoadStringW(L"Missing"));
  // In this form the passed text is the default. The key is missing, yet the call returns 1 and
  // the default gets its line break too.
  CString value = L"a\\nb";
  EXPECT_EQ(1, lang_.LoadStringW(L"Missing", value));
  EXPECT_EQ(CString(L"a\nb"), value);
}

TEST_F(LanguageTest, TranslatesADialog) {
  RegisterSmallDialog();
  // IDOK is 1, so IDD233_1 is the OK button. IDCANCEL is 2 and has no key, so that button must
  // keep its text.
  Write("Chinese.ini",
        "[Setting]\r\nLanguage=Chinese\r\n[String]\r\n"
        "IDD233_Title=\xE5\xB0\x8F\xE5\xAF\xB9\xE8\xAF\x9D\xE6\xA1\x86\r\n"
        "IDD233_1001=Name\\n:\r\nIDD233_1002=\r\nIDD233_1=\xE7\xA1\xAE\xE5\xAE\x9A\r\nIDD233_1003=Changed\r\n");
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // The handle goes into the module state that is current at the call, so the state is switched
  // first. Create then finds the template registered under kModule.
  AfxSetResourceHandle(kModule);
  CDialog dlg(IDD_SMALL);
  ASSERT_TRUE(dlg.Create(IDD_SMALL, nullptr));
  dlg.GetDlgItem(IDC_NAME)->SetWindowTextW(L"typed");
  CWnd nested;
  // The id of this window has an entry in the file, so a translation that went deeper than the
  // dialog's own children would turn the text into Changed.
  ASSERT_TRUE(nested.Create(NULL, L"nested", WS_CHILD, CRect(0, 0, 5, 5), dlg.GetDlgItem(IDC_LABEL), IDC_NESTED));
  lang_.SetDialogStrings(&dlg, IDD_SMALL);
  CString text;
  dlg.GetWindowTextW(text);
  EXPECT_EQ(CString(L"\u5c0f\u5bf9\u8bdd\u6846"), text);
  dlg.GetDlgItem(IDC_LABEL)->GetWindowTextW(text);
  EXPECT_EQ(CString(L"Name\\n:"), text);  // no line breaks in dialog texts
  dlg.GetDlgItem(IDC_NAME)->GetWindowTextW(text);
  EXPECT_EQ(CString(L"typed"), text);  // an empty translation changes nothing
  dlg.GetDlgItem(IDOK)->GetWindowTextW(text);
  EXPECT_EQ(CString(L"\u786e\u5b9a"), text);
  dlg.GetDlgItem(IDCANCEL)->GetWindowTextW(text);
  EXPECT_EQ(CString(L"Cancel"), text);
  nested.GetWindowTextW(text);
  EXPECT_EQ(CString(L"nested"), text);  // only direct children
  nested.DestroyWindow();
  dlg.DestroyWindow();
}

TEST_F(LanguageTest, ListsAndSettlesLanguages) {
  // File name and language name differ on purpose here: the list must show German, taken from the
  // Language entry, and not Deutsch.
  Write("Deutsch.ini", "[Setting]\r\nLanguage=German\r\n[String]\r\nk=Hallo\r\n");
  Write("English.ini", "[Setting]\r\nLanguage=English\r\n[String]\r\nk=Hello\r\n");
  Write("Nameless.ini", "[String]\r\nk=x\r\n");
  // A folder whose name ends in .ini must be left out of the list, just like the file without a
  // Language entry.
  std::filesystem::create_directories(Folder() + "/dir.ini");
  CStringArray names;
  // An entry from before the call, which must be gone afterwards.
  names.Add(L"old");
  CString current;
  lang_.LoadAllLanguage(names, current);
  ASSERT_EQ(2, names.GetSize());
  EXPECT_EQ(CString(L"German"), names[0]);
  EXPECT_EQ(CString(L"English"), names[1]);
  EXPECT_EQ(CString(L"Chinese"), current);
  // German is accepted because a file declares it, although that file is called Deutsch.ini. The
  // text k is then looked up in German.ini, which does not exist.
  lang_.LoadLanguage(L"German");
  EXPECT_EQ(CString(L"German"), lang_.GetCurLanguage());
  // Reads then look for the file named after the language.
  EXPECT_EQ(CString(L"Not found"), lang_.LoadStringW(L"k"));
  lang_.LoadLanguage(L"English");
  EXPECT_EQ(CString(L"Hello"), lang_.LoadStringW(L"k"));
  lang_.LoadLanguage(L"english");  // names compare with case
  EXPECT_EQ(CString(L"Chinese"), lang_.GetCurLanguage());
  // The built-in files never replace files that are there.
  lang_.LoadLanguage(L"English");
  EXPECT_EQ(CString(L"Hello"), lang_.LoadStringW(L"k"));
  EXPECT_TRUE(std::filesystem::exists(Folder() + "/Chinese.ini"));
}

TEST_F(LanguageTest, BuiltInFilesWhenNoneDeclaresTheLanguage) {
  // This folder does not exist yet; LoadLanguage has to create it along with the two files.
  lang_.m_sLangPath = root_.win() + L"fresh/";
  lang_.LoadLanguage(L"Klingon");
  EXPECT_TRUE(std::filesystem::exists(root_.native() + "/fresh/English.ini"));
  EXPECT_TRUE(std::filesystem::exists(root_.native() + "/fresh/Chinese.ini"));
  EXPECT_EQ(CString(L"Chinese"), lang_.GetCurLanguage());
  EXPECT_EQ(CString(L"\u786e\u5b9a"), lang_.LoadStringW(L"OK"));
  CStringArray names;
  CString current;
  lang_.LoadAllLanguage(names, current);
  ASSERT_EQ(2, names.GetSize());
  EXPECT_EQ(CString(L"Chinese"), names[0]);
  EXPECT_EQ(CString(L"English"), names[1]);
  lang_.LoadLanguage(L"English");
  EXPECT_EQ(CString(L"OK"), lang_.LoadStringW(L"OK"));
}

TEST_F(LanguageTest, MakeResource) {
  RegisterOwnerData(kModule, 6100, "abc");
  EXPECT_EQ(1, lang_.MakeResource(6100, root_.win() + L"r.bin"));
  // An unknown resource id must fail without leaving an empty file behind.
  EXPECT_EQ(0, lang_.MakeResource(6199, root_.win() + L"none.bin"));
  EXPECT_FALSE(std::filesystem::exists(root_.native() + "/none.bin"));
  // A file that cannot be made is a failure.
  EXPECT_EQ(0, lang_.MakeResource(6100, root_.win() + L"no/such/folder/r.bin"));
  RemoveOwnerData(kModule);
  EXPECT_EQ(0, lang_.MakeResource(6100, root_.win() + L"r2.bin"));
}
