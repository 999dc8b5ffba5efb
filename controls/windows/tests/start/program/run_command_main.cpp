// A program outside the CAD host: hands it a command line the way the
// suite's frames do, then reports what it sees of the host through
// automation. Arguments: the install root for the settings, the command.
#include <cstdio>
#include <string>

#include <afxdisp.h>
#include <afxwin.h>

#include "STDGlobeInfo.h"
#include "WndOpr.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: zk_run_acad_command ROOT COMMAND\n");
    return 2;
  }
  STDGlobeInfo()->SetRootPath(CString(ZkFromUtf8(argv[1]).c_str()));
  ZkSetAnswerer([](const ZkPrompt& p) {
    printf("message %s\n", ZkToUtf8(p.text).c_str());
    ZkAnswer a;
    a.id = p.defaultId;
    return a;
  });
  const int result = CWndOpr::RunCommandAutoCADApp(CString(ZkFromUtf8(argv[2]).c_str()));
  printf("result %d\n", result);
  if (!result) return 1;
  // Seen from here: the window state and the frame behind the document window.
  COleDispatchDriver app(CWndOpr::FindAutoCADApp());
  if (!app.m_lpDispatch) return 1;
  LONG state = 0;
  app.GetProperty(34, VT_I4, &state);
  LPDISPATCH d = nullptr;
  app.GetProperty(5, VT_DISPATCH, &d);
  COleDispatchDriver doc(d);
  LONG h = 0;
  doc.GetProperty(64, VT_I4, &h);
  HWND frame = ::GetParent(::GetParent(reinterpret_cast<HWND>(static_cast<intptr_t>(h))));
  RECT r{};
  ::GetWindowRect(frame, &r);
  printf("state %ld zoomed %d frame %ld,%ld,%ld,%ld\n", (long)state, ::IsZoomed(frame) ? 1 : 0, (long)r.left,
         (long)r.top, (long)r.right, (long)r.bottom);
  return 0;
}
