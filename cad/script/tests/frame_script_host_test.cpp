// End to end from outside the CAD program: F8 in the script editor of this
// process runs the script here, then starts a real host (installed by the
// set-up from a private copy of the staged tree) and hands it QN_RUN with
// the script's file; an edited script that was not saved goes as a run file
// of the edited text, so the host draws what the editor showed. ezdxf reads
// what the host saved.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <afxdisp.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "FrameScript.h"
#include "JScript.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "ViewScript.h"
#include "WndOpr.h"
#include "host_f8_util.h"
#include "host_install.h"
#include "scoped_env.h"
#include "wndzk.h"
#include "zkwin.h"

namespace frame_script_host_test {

using namespace host_f8;

TEST(FrameScriptInHost, F8DrawsTheScriptInAHostItStartsAndAnEditedOneAsEdited) {
  HostForF8 host;
  ASSERT_TRUE(host.Start());
  PrivateInstall& install = host.install;
  const std::string& dxf = host.dxf;
  CZkUiScript ui;

  const CString path = Wide(install.file("Support/Sample/edited.qnf"));
  ASSERT_EQ(1, LineScript(L"line(point(0, 0), point(10, 0));").SaveFile(path, 0));
  CFrameScript* frame = nullptr;
  CFrameScript::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  frame->SetFilePath(path);
  auto f8 = [&] {
    frame->GetViewScript()->SetFocus();
    ZkPressKey(VK_F8);
    ZkPumpMessages();
  };
  // The saved script: the host reads its file and saves it back after the run.
  const int before = SaveCount(path);
  f8();
  EXPECT_TRUE(WaitForCount(path, before + 1));

  // Edited and not saved: the host is handed the edited script, the file is left alone.
  CViewScript* view = frame->GetViewScript();
  view->SetCursorPos(CPoint(0, 0));
  view->SelectAll();
  ZkTypeText(L"line(point(0, 0), point(0, 40));");
  ZkPumpMessages();
  const int saved = SaveCount(path);
  f8();
  EXPECT_EQ(1, frame->m_bModified);
  // The run file holds the edited script's counter plus one, then the host's save.
  const CString runFile = CStringOpr::GetTempFilePath(CString(), 0) + L"QN_RUN";
  EXPECT_TRUE(WaitForCount(runFile, (frame->m_script.m_nSaveCount + 2) % 32000));

  // Done: the host quits and saves.
  {
    COleDispatchDriver acad(CWndOpr::FindAutoCADApp());
    ASSERT_NE(nullptr, acad.m_lpDispatch);
    // The host takes commands in order: the quit comes after the drawing.
    try {
      acad.InvokeHelper(25, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_NONE));
    } catch (CException* e) {
      e->Delete();
    }
  }
  for (int i = 0; i < 600 && access(dxf.c_str(), F_OK) != 0; ++i) usleep(50000);
  usleep(200000);
  EXPECT_EQ(saved, SaveCount(path));
  frame->SetModified(0);
  frame->DestroyWindow();
  std::string out;
  EXPECT_EQ(0, runPython("import ezdxf\n"
                         "doc = ezdxf.readfile('" + dxf + "')\n"
                         "a = doc.audit()\n"
                         "assert not a.has_errors, [str(e.message) for e in a.errors]\n"
                         "rows = sorted('%g,%g %g,%g' % (e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y)\n"
                         "              for e in doc.modelspace().query('LINE'))\n"
                         "print('|'.join(rows))\n",
                         out))
      << out;
  EXPECT_EQ("0,0 0,40|0,0 10,0\n", out);
}

}  // namespace frame_script_host_test
