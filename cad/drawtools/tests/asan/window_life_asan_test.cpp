// The module's windows under AddressSanitizer: opened, closed by the user,
// hidden and shown again, and destroyed by unloading with all five open;
// every object is deleted once, and none is touched after.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include "DlgTrimDwg.h"
#include "VellitorEntry.h"
#include "acdocman.h"
#include "settings_support.h"
#include "../standin_window.h"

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

}  // namespace
