// End to end from outside the CAD program: F8 in the parameter frame of this
// process starts a real host (installed by the set-up from a private copy of
// the staged tree, the loader loading the core and script plug-ins) and
// hands it QN_RUN with the script's path; a script without a file goes as a
// run file that stays for the host; "QN_OpenRunScript" with the run switch
// does the same without a frame. ezdxf reads what the host saved.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <afxdisp.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "DlgScriptParam.h"
#include "FrameParam.h"
#include "JButtonParam.h"
#include "JScript.h"
#include "RunJImage.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "WndOpr.h"
#include "host_f8_util.h"
#include "host_install.h"
#include "scoped_env.h"
#include "zkwin.h"

namespace frame_param_host_test {

using namespace host_f8;

TEST(FrameParamInHost, F8AndTheRunOpenerDrawInAHostTheyStart) {
  HostForF8 host;
  ASSERT_TRUE(host.Start());
  PrivateInstall& install = host.install;
  const std::string& dxf = host.dxf;
  CZkUiScript ui;

  // A path holding a double quote is refused: no host is started for it.
  const CString quoted = Wide(install.file("Support/Sample/a\"b.qnf"));
  ASSERT_EQ(1, LineScript(L"line(point(0, 0), point(5, 5));").SaveFile(quoted, 0));
  CFrameParam* frame = nullptr;
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  auto f8 = [&] {
    MSG msg{};
    msg.hwnd = frame->GetSafeHwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_F8;
    frame->PreTranslateMessage(&msg);
  };
  frame->LoadFile(quoted);
  f8();
  EXPECT_EQ(nullptr, CWndOpr::FindAutoCADApp()) << "no host was started";
  EXPECT_FALSE(frame->IsIconic()) << "nothing went to a host: the frame stays";

  // F8 on a script with a file: the host starts and draws it.
  const CString lines = Wide(install.file("Support/Sample/lines.qnf"));
  ASSERT_EQ(1, LineScript(L"line(point(0, 0), point(10, 0));").SaveFile(lines, 0));
  frame->LoadFile(lines);
  const int before = SaveCount(lines);
  f8();
  // Saved by the frame before the run, then by the host after its own.
  EXPECT_TRUE(WaitForCount(lines, before + 2)) << readText(dxf);
  // the drawing is placed in the host: the frame goes out of its way
  EXPECT_TRUE(frame->IsIconic());
  frame->ShowWindow(SW_RESTORE);

  // A script without a file goes as a run file, which stays for the host.
  JScript loose = LineScript(L"line(point(0, 0), point(0, 20));");
  frame->SetEditScript(loose, CString(), 0);
  f8();
  const CString runFile = CStringOpr::GetTempFilePath(CString(), 0) + L"QN_RUN";
  EXPECT_TRUE(WaitForCount(runFile, 2)) << "the run file was read and saved back by the host";

  // The run opener, without a frame.
  const CString opened = Wide(install.file("Support/Sample/opened.qnf"));
  ASSERT_EQ(1, LineScript(L"line(point(0, 0), point(30, 30));").SaveFile(opened, 0));
  const int openedBefore = SaveCount(opened);
  CJButtonParam button;
  button.m_sName = opened;
  button.m_sOption = L"1";
  button.m_sShortcut = L"0";
  CRunJImage::init();
  STDGlobeInfo()->RunFunction(L"QN_OpenRunScript", button.GetString(), L"", L"", L"", L"", L"");
  EXPECT_TRUE(WaitForCount(opened, openedBefore + 2));
  frame->DestroyWindow();

  // Done: the host quits and saves.
  {
    COleDispatchDriver acad(CWndOpr::FindAutoCADApp());
    ASSERT_NE(nullptr, acad.m_lpDispatch);
    try {
      acad.InvokeHelper(25, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_NONE));
    } catch (CException* e) {
      e->Delete();
    }
  }
  for (int i = 0; i < 600 && access(dxf.c_str(), F_OK) != 0; ++i) usleep(50000);
  usleep(200000);
  std::string out;
  EXPECT_EQ(0, runPython("import ezdxf\n"
                         "doc = ezdxf.readfile('" + dxf + "')\n"
                         "a = doc.audit()\n"
                         "assert not a.has_errors, [str(e.message) for e in a.errors]\n"
                         "rows = sorted('%g,%g %g,%g %s' % (e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y, e.dxf.layer)\n"
                         "              for e in doc.modelspace().query('LINE'))\n"
                         "print('|'.join(rows))\n",
                         out))
      << out;
  EXPECT_EQ("0,0 0,20 0|0,0 10,0 0|0,0 30,30 0\n", out);
}

}  // namespace frame_param_host_test
