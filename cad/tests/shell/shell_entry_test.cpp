// The core module's start-up and unload in the host: its command group, its
// named functions and option pages, the script built-ins, the ready mutex,
// the custom entity classes with their services and the entity hooks.
#include <afx.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AcComOpr.h"
#include "AcJScript.h"
#include "AcJScript3D.h"
#include "AcPlan3D.h"
#include "FrameGlobeInfo.h"
#include "JImage.h"
#include "STDGlobeInfo.h"
#include "ViewImage.h"
#include "acaxapp.h"
#include "aced.h"
#include "dbents.h"
#include "mutex_held.h"
#include "shell_support.h"

namespace {

// Each test loads the module with the fixture's Start, looks it up in the host's and framework's
// registries, then unloads it with Stop and looks again. Those registries outlive the module, so
// whatever a test adds itself must be taken out again or later starts would find it. Several tests
// run Start and Stop twice to show that an unload leaves nothing behind that a reload would trip
// over. The order of this name table matters: it is compared with the registered commands index by
// index.
const wchar_t* const kCommands[] = {L"ZK_OPTIONS", L"ZK_DLGCFG",  L"ZK_REBAR",   L"ZK_LOADBAR",
                                    L"ZARNEK",     L"ZK_COPYWMF", L"ZK_LAYERSW", L"ZK_LAYERHI",
                                    L"ZK_SAVESVG", L"ZARN",       L"ZK_SAVEDWG", L"ZK_DWGINS"};

// Walks the host's whole command list and keeps the iterator's order. With flags given, flags[i]
// belongs to names[i]. A group with no commands gives an empty vector, which is how the unload is
// checked.
std::vector<std::wstring> GroupCommands(const wchar_t* group, std::vector<int>* flags = nullptr) {
  std::vector<std::wstring> names;
  std::unique_ptr<AcEdCommandIterator> it(acedRegCmds->iterator());
  for (; !it->done(); it->next()) {
    // The wstring makes this a comparison of characters; two plain pointers would compare as
    // addresses.
    if (std::wstring(it->commandGroup()) != group) continue;
    names.push_back(it->command()->globalName());
    EXPECT_STREQ(it->command()->globalName(), it->command()->localName());
    if (flags) flags->push_back(it->command()->commandFlags());
  }
  return names;
}

// At file scope because the registered handler is a plain function without arguments and has no
// other place to count. The test using it sets it to zero first.
int g_otherCalls = 0;
void OtherModulesPage() { g_otherCalls++; }

// Opens an existing mutex and never creates one. The handle is closed at once, since an open
// handle would itself keep the name alive after the module lets go of it.
bool MutexSeen() {
  HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, L"ZarnekForAutoCADStart");
  if (!h) return false;
  CloseHandle(h);
  return true;
}

using ShellEntry = ShellStarted;

TEST_F(ShellEntry, RegistersTwelveCommandsInOrderAndTakesThemBackAtUnload) {
  Start();
  std::vector<int> flags;
  const std::vector<std::wstring> names = GroupCommands(L"ZK_PRAVIK", &flags);
  // Stops the test on a mismatch, because the loop below indexes kCommands by the number of names
  // found.
  ASSERT_EQ(std::size(kCommands), names.size());
  for (size_t i = 0; i < names.size(); i++) {
    EXPECT_EQ(kCommands[i], names[i]);
    // Equality, not a bit test: a further flag on a command fails too.
    EXPECT_EQ(ACRX_CMD_TRANSPARENT | ACRX_CMD_USEPICKSET, flags[i]) << names[i];
  }
  // Typed in any case.
  AcEdCommand* zarnek = acedRegCmds->lookupCmd(L"Zarnek");
  ASSERT_NE(nullptr, zarnek);
  EXPECT_STREQ(L"ZARNEK", zarnek->globalName());
  Stop();
  EXPECT_TRUE(GroupCommands(L"ZK_PRAVIK").empty());
  for (const wchar_t* c : kCommands) EXPECT_EQ(nullptr, acedRegCmds->lookupCmd(c)) << c;
}

TEST_F(ShellEntry, EveryCommandRunsOnAFreshStartAndOnlyTheOptionsFrameStaysOpen) {
  Start();
  // Nothing to open yet but the options frame: nothing fails.
  for (const wchar_t* c : kCommands) {
    AcEdCommand* cmd = acedRegCmds->lookupCmd(c);
    ASSERT_NE(nullptr, cmd) << c;
    // The first call fetches the command's function pointer, the second runs it directly, without
    // the host's command line.
    cmd->functionAddr()();
  }
  CWnd* options = FrameGlobeInfo()->m_pOptionFrame;
  ASSERT_NE(nullptr, options);
  // Destroying the window must also clear the shared pointer, or the next ZK_OPTIONS would take a
  // dead frame for an open one.
  options->DestroyWindow();
  EXPECT_EQ(nullptr, FrameGlobeInfo()->m_pOptionFrame);
}

TEST_F(ShellEntry, NamedFunctionsAndBuiltinsAnswerUntilUnload) {
  Start();
  CSTDGlobeInfo* base = STDGlobeInfo();
  const wchar_t* const own[] = {L"OPTION_FRAME_ADD_BASE",       L"OPTION_FRAME_ADD_LAYER",
                                L"FUN_OPTION_LAYER_RMENU_0",    L"FUN_OPTION_LAYER_RMENU_5",
                                L"OPTION_FRAME_ADD_FONT",       L"FUN_OPTION_FONT_RMENU_0",
                                L"FUN_OPTION_FONT_RMENU_5",     L"OPTION_FRAME_ADD_DIMSTYLE",
                                L"OPTION_FRAME_ADD_SIMCMD",     L"ZKSTD_PLATFORM_REFLASH_ZARNMENU"};
  for (const wchar_t* n : own) EXPECT_TRUE(base->HasFunction(n)) << n;
  int count = 0;
  // Builtins returns the table and writes its length into count.
  const AcJScript::Builtin* builtins = AcJScript::Builtins(count);
  for (int i = 0; i < count; i++) EXPECT_TRUE(base->HasFunction(builtins[i].name)) << builtins[i].name;
  Stop();
  for (const wchar_t* n : own) EXPECT_FALSE(base->HasFunction(n)) << n;
  // Built-ins the framework had registered under the same names answer
  // again; those only this module had are gone.
  CStringArray left;
  base->GetAllFunction(left);
  for (INT_PTR i = 0; i < left.GetSize(); i++) {
    const CString n = left[i];
    // Find gives 0 only when the name begins with the prefix; -1 (absent) or a later position
    // passes.
    EXPECT_TRUE(n != L"ZKSTD_PLATFORM_REFLASH_ZARNMENU" && n.Find(L"OPTION_FRAME_ADD_") != 0) << n.GetString();
  }
  // The finder and the file opener are the framework's and base library's again.
  EXPECT_TRUE(base->HasFunction(L"ZKSTD_PLATFORM_FUNCTION_FINDFILE"));
  EXPECT_TRUE(base->HasFunction(L"ZK_OPEN_X_FILE"));
}

TEST_F(ShellEntry, KeptNamesLeaveAnotherModulesHandlerInPlace) {
  CSTDGlobeInfo* base = STDGlobeInfo();
  // Registered before Start, so the module finds the name already taken when it adds its own
  // pages.
  ASSERT_EQ(1, base->AddFunction(L"OPTION_FRAME_ADD_BASE", OtherModulesPage, 0));
  g_otherCalls = 0;
  Start();
  base->RunFunction(L"OPTION_FRAME_ADD_BASE");
  // One run, one count: the name still leads to this handler although the module has started.
  EXPECT_EQ(1, g_otherCalls);
  Stop();
  // The other module's entry stays after this module is gone.
  base->RunFunction(L"OPTION_FRAME_ADD_BASE");
  EXPECT_EQ(2, g_otherCalls);
  // The framework's table outlives the test; left in, this entry would keep the name occupied for
  // later starts.
  base->DelFunction(L"OPTION_FRAME_ADD_BASE", 0);
}

TEST_F(ShellEntry, FindFileSearchesTheHostsSupportPathAndTheBaseFinderAnswersAfterUnload) {
  TempDir support;
  writeText(support.file("acad.pgp"), "L, *LINE\n");
  CStringArray folders;
  folders.Add(CString(support.path.c_str()));
  Start();
  ASSERT_EQ(1, CAcComOpr::SetSupportPath(folders));
  CSTDGlobeInfo* base = STDGlobeInfo();
  struct Case {
    const wchar_t* name;
    const wchar_t* first;
  } cases[] = {{L"acad.pgp", L"1"}, {L"no-such-file.pgp", L"0"}, {L"", L"0"}};
  for (const Case& c : cases) {
    // Seeds the result so that a finder which writes nothing shows up as "stale" instead of
    // passing for an answer.
    base->SetResult(CString(L"stale"));
    // The call returns 1 for a miss as well; whether the file was found is told by result 0, and
    // its path by result 1.
    ASSERT_EQ(1, base->RunFunction(L"ZKSTD_PLATFORM_FUNCTION_FINDFILE", c.name)) << c.name;
    EXPECT_STREQ(c.first, base->GetResult(0)) << c.name;
    if (CString(c.first) == L"1") {
      EXPECT_EQ(CString((support.path + "/acad.pgp").c_str()), base->GetResult(1));
    } else {
      EXPECT_TRUE(base->GetResult(1).IsEmpty()) << c.name;
    }
  }
  Stop();
  // The base library's finder looks in its font folder only.
  base->RunFunction(L"ZKSTD_PLATFORM_FUNCTION_FINDFILE", L"acad.pgp");
  EXPECT_STREQ(L"0", base->GetResult(0));
}

TEST_F(ShellEntry, OptionPagesAreListedOnceInOrderAcrossReloads) {
  struct Page {
    const wchar_t* name;
    const wchar_t* info;
  } const pages[] = {{L"基础设置", L"OPTION_FRAME_ADD_BASE"},     {L"用户图层", L"OPTION_FRAME_ADD_LAYER"},
                     {L"系统图层", L""},                          {L"用户文字样式", L"OPTION_FRAME_ADD_FONT"},
                     {L"系统文字样式", L""},                      {L"标注样式", L"OPTION_FRAME_ADD_DIMSTYLE"},
                     {L"简化命令", L"OPTION_FRAME_ADD_SIMCMD"}};
  for (int round = 0; round < 2; round++) {
    Start();
    const BillRecord& list = FrameGlobeInfo()->m_arrOptionPage;
    // Seven pages in both rounds: a second start appending to a list not emptied at unload would
    // find 14.
    ASSERT_EQ(static_cast<INT_PTR>(std::size(pages)), list.GetSize()) << "round " << round;
    for (size_t i = 0; i < std::size(pages); i++) {
      EXPECT_STREQ(pages[i].name, list[i].m_sName);
      EXPECT_STREQ(L"TRUE", list[i].m_sValue);
      EXPECT_STREQ(pages[i].info, list[i].m_sInfo);
    }
    Stop();
  }
}

// Other processes of the user may hold the name too (the whole system sees
// one set of names), so its end is checked as this process's handle closed.
TEST_F(ShellEntry, ReadyMutexExistsFromStartUntilUnload) {
  EXPECT_FALSE(HoldsNamedMutex("ZarnekForAutoCADStart"));
  Start();
  EXPECT_TRUE(HoldsNamedMutex("ZarnekForAutoCADStart"));
  EXPECT_TRUE(MutexSeen());
  Stop();
  EXPECT_FALSE(HoldsNamedMutex("ZarnekForAutoCADStart"));
  // A second start must create the mutex anew after the first one's handle was closed.
  Start();
  EXPECT_TRUE(HoldsNamedMutex("ZarnekForAutoCADStart"));
  EXPECT_TRUE(MutexSeen());
}

TEST_F(ShellEntry, ClassesAndServicesComeAndGoWithTheModule) {
  for (int round = 0; round < 2; round++) {
    Start();
    EXPECT_TRUE(acrxServiceIsRegistered(ACDBPLAN3D_DBXSERVICE));
    EXPECT_TRUE(acrxServiceIsRegistered(ACDBJSCRIPT3D_DBXSERVICE));
    AcRxClass* script = AcRxClass::cast(acrxClassDictionary->at(L"AcDbJScript3D"));
    ASSERT_NE(nullptr, script);
    // Compares descriptors, not names: the script class must hang under the very AcDbPlan3D entry
    // that is in the dictionary.
    EXPECT_EQ(acrxClassDictionary->at(L"AcDbPlan3D"), script->myParent());
    Stop();
    EXPECT_EQ(nullptr, acrxClassDictionary->at(L"AcDbJScript3D"));
    EXPECT_EQ(nullptr, acrxClassDictionary->at(L"AcDbPlan3D"));
    EXPECT_FALSE(acrxServiceIsRegistered(ACDBPLAN3D_DBXSERVICE));
    EXPECT_FALSE(acrxServiceIsRegistered(ACDBJSCRIPT3D_DBXSERVICE));
  }
}

TEST_F(ShellEntry, AServiceAlreadyRegisteredIsKept) {
  AcRxObject* earlier = acrxRegisterService(ACDBJSCRIPT3D_DBXSERVICE);
  ASSERT_NE(nullptr, earlier);
  Start();
  // The same object as before Start, so the module did not replace the entry with one of its own.
  EXPECT_EQ(earlier, acrxServiceDictionary->at(ACDBJSCRIPT3D_DBXSERVICE));
  // The class goes at unload whoever registered the service.
  Stop();
  EXPECT_EQ(nullptr, acrxClassDictionary->at(L"AcDbJScript3D"));
}

TEST_F(ShellEntry, ImageCopiesCarryTheirEntityWhileTheModuleIsLoaded) {
  Start();
  JLine image(JPoint3d(0, 0, 0), JPoint3d(10, 0, 0));
  image.SetEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
  std::unique_ptr<JImage> copy(image.Clone());
  ASSERT_NE(nullptr, copy->m_pEntity);
  // The copy has an entity of its own, so releasing one image leaves the other's entity alone.
  EXPECT_NE(image.m_pEntity, copy->m_pEntity);
  EXPECT_NE(nullptr, AcDbLine::cast(static_cast<AcRxObject*>(copy->m_pEntity)));
  // Both entities are released before Stop, while the module's hooks are still in place.
  copy.reset();
  image.SetEntity(nullptr);
  Stop();
  // Without the module's hooks a copy carries nothing.
  JLine bare(JPoint3d(0, 0, 0), JPoint3d(1, 0, 0));
  bare.m_pEntity = reinterpret_cast<void*>(&bare);  // never touched without hooks
  std::unique_ptr<JImage> plain(bare.Clone());
  EXPECT_EQ(nullptr, plain->m_pEntity);
  // Cleared before bare is destroyed, as the pointer is no entity and must not be treated as one.
  bare.m_pEntity = nullptr;
}

TEST_F(ShellEntry, LibraryPreviewShowsADrawingsModelSpaceWhileTheModuleIsLoaded) {
  TempDir files;
  const std::string path = files.file("part.dwg");
  {
    // The first argument builds a default drawing, which supplies the block table and model space
    // used below.
    AcDbDatabase* db = new AcDbDatabase(true, false);
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(Acad::eOk, db->getBlockTable(table, AcDb::kForRead));
    AcDbBlockTableRecord* model = nullptr;
    ASSERT_EQ(Acad::eOk, table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite));
    table->close();
    for (int i = 0; i < 2; i++) {
      AcDbLine* line = new AcDbLine(AcGePoint3d(0, i * 10, 0), AcGePoint3d(100, i * 10, 0));
      ASSERT_EQ(Acad::eOk, model->appendAcDbEntity(line));
      // Once appended, the line belongs to the database: it is closed here, not deleted.
      line->close();
    }
    model->close();
    ASSERT_EQ(Acad::eOk, db->saveAs(CString(path.c_str())));
    // Gone before the preview is asked for, so the picture can come only from the saved file.
    delete db;
  }
  EXPECT_EQ(nullptr, CViewImage::GetPreviewLoader());
  Start();
  ZK_PREVIEW_LOADER loader = CViewImage::GetPreviewLoader();
  ASSERT_NE(nullptr, loader);
  ImageSetup picture;
  ASSERT_EQ(1, loader(CString(path.c_str()), picture));
  // One image for each of the two lines, at y 0 and y 10.
  EXPECT_EQ(2, picture.m_aImage.GetSize());
  ImageSetup none;
  // A missing file is reported by 0 and leaves the picture empty.
  EXPECT_EQ(0, loader(CString(files.file("missing.dwg").c_str()), none));
  EXPECT_EQ(0, none.m_aImage.GetSize());
  Stop();
  // The loader is the module's code, so the pointer must be withdrawn at unload or a later preview
  // would call into an unloaded module.
  EXPECT_EQ(nullptr, CViewImage::GetPreviewLoader());
}

}  // namespace
