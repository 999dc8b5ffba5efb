// The module's windows under AddressSanitizer: opened, closed by the user,
// hidden and shown again, and destroyed by unloading with all five open;
// every object is deleted once, and none is touched after.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "DlgTrimDwg.h"
#include "FrameAcLib.h"
#include "ViewAcBmp.h"
#include "VellitorEntry.h"
#include "acdocman.h"
#include "dbents.h"
#include "dbsymtb.h"
#include "settings_support.h"
#include "../standin_window.h"
#include "test_folder.h"

// The dialogs measure text through fontconfig, whose caches live as long as
// the process; the suite's own code is never suppressed.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

class WindowLife : public SettingsDrawing {};

TEST_F(WindowLife, OpenCloseAndUnloadWithEveryWindowOpen) {
  ASSERT_EQ(AcRx::kRetOK, acrxEntryPoint(AcRx::kInitAppMsg, this));
  TypedInput in({});
  // the sheet split closed by the user and made anew; the others hidden and shown
  acedRunCommandLine(L"RD_SPLITE");
  ASSERT_NE(nullptr, VlOpenTrimDwg());
  VlOpenTrimDwg()->SendMessage(WM_CLOSE);
  EXPECT_EQ(nullptr, VlWindow(kVlTrimDwg));
  for (const wchar_t* name : {L"RD_SPLITE", L"RD_PRTAREA", L"RD_PRINT"}) acedRunCommandLine(name);
  VlWindow(kVlBatchRange)->SendMessage(WM_COMMAND, IDCANCEL);
  VlWindow(kVlBatchPlot)->SendMessage(WM_COMMAND, IDCANCEL);
  acedRunCommandLine(L"RD_PRTAREA");
  acedRunCommandLine(L"RD_PRINT");
  // the batch plot closed by its close box goes, and comes again
  VlWindow(kVlBatchPlot)->SendMessage(WM_CLOSE);
  EXPECT_EQ(nullptr, VlWindow(kVlBatchPlot));
  acedRunCommandLine(L"RD_PRINT");
  // the library frame closed by the user and made anew
  acedRunCommandLine(L"RD_LIB");
  ASSERT_NE(nullptr, VlWindow(kVlLibFrame));
  VlWindow(kVlLibFrame)->SendMessage(WM_CLOSE);
  EXPECT_EQ(nullptr, VlWindow(kVlLibFrame));
  acedRunCommandLine(L"RD_LIB");
  StandIn* wnd = new StandIn;
  ASSERT_TRUE(wnd->CreateEx(0, AfxRegisterWndClass(0), L"stand-in", WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 40),
                            nullptr, 0));
  VlSetWindow(kVlQuickLook, wnd);
  for (int k = 0; k < kVlWindowKinds; k++) ASSERT_NE(nullptr, VlWindow(k)) << k;
  StandIn::deleted = 0;
  acrxEntryPoint(AcRx::kUnloadAppMsg, this);
  EXPECT_EQ(1, StandIn::deleted);
  for (int k = 0; k < kVlWindowKinds; k++) EXPECT_EQ(nullptr, VlWindow(k)) << k;
}

// A folder of drawings with stored previews.
void MakeLibrary(const std::string& folder, int count) {
  for (int i = 0; i < count; i++) {
    AcDbDatabase db;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite));
    AcDbLine* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10 + i, 5, 0));
    ms->appendAcDbEntity(line);
    line->close();
    ms->close();
    acdbMakePreviewBitmap(&db);
    ASSERT_EQ(Acad::eOk, db.saveAs(CString((folder + "/d" + std::to_string(i) + ".dwg").c_str()), false));
  }
}

void HandleMessagesFor(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The library's list closed, and the module unloaded, while its thumbnails
// are being read on other threads: nothing read lands in a list that went.
TEST_F(WindowLife, TheLibraryGoesWhileItsThumbnailsAreRead) {
  const ZkTestFolder temp("zk-lib-asan-");
  ASSERT_FALSE(temp.path().empty());
  const std::string folder = temp.path();
  MakeLibrary(folder, 60);
  ASSERT_EQ(AcRx::kRetOK, acrxEntryPoint(AcRx::kInitAppMsg, this));
  const DWORD wait = CViewAcBmp::s_nThumbnailWait;
  CViewAcBmp::s_nThumbnailWait = 0;
  for (int round = 0; round < 3; round++) {
    acedRunCommandLine(L"RD_LIB");
    CFrameAcLib* frame = dynamic_cast<CFrameAcLib*>(VlWindow(kVlLibFrame));
    ASSERT_NE(nullptr, frame);
    CViewAcBmp::ForgetThumbnails();
    frame->m_pViewBmp->Refresh(CString(folder.c_str()));
    if (round == 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(nullptr, VlWindow(kVlLibFrame));
    HandleMessagesFor(50);
  }
  // unloading with reads under way ends the reading threads first
  acedRunCommandLine(L"RD_LIB");
  CFrameAcLib* frame = dynamic_cast<CFrameAcLib*>(VlWindow(kVlLibFrame));
  ASSERT_NE(nullptr, frame);
  CViewAcBmp::ForgetThumbnails();
  frame->m_pViewBmp->Refresh(CString(folder.c_str()));
  acrxEntryPoint(AcRx::kUnloadAppMsg, this);
  EXPECT_EQ(nullptr, VlWindow(kVlLibFrame));
  HandleMessagesFor(50);
  CViewAcBmp::s_nThumbnailWait = wait;
}

}  // namespace
