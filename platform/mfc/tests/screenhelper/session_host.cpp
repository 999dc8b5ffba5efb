// A program of the suite holding a changed drawing, on a display, in the
// desktop's session its environment names (SESSION_MANAGER): the session's
// end asks to save the drawing (Yes writes the file, No lets the program
// end without it, Cancel keeps it), as a host asks. Says on standard output
// what its window hears: each question and its answer, each key typed,
// the session's end; "ended" once its message loop is over.
// Arguments: display, the drawing's file.
#include <afxwin.h>

#include <cstdio>
#include <string>

namespace {

CWinApp g_app(L"Session host");
std::string g_drawing;
bool g_changed = true;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

class CHostFrame : public CWnd {
 public:
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    switch (m) {
      case WM_QUERYENDSESSION: {
        if (!g_changed) return TRUE;
        Say("asked");
        const int answer = AfxMessageBox(L"Save changes to drawing.dxf?", MB_YESNOCANCEL);
        Say(answer == IDYES ? "answered yes" : answer == IDNO ? "answered no" : "answered cancel");
        if (answer == IDCANCEL) return FALSE;
        if (answer == IDYES) {
          if (FILE* f = std::fopen(g_drawing.c_str(), "w")) {
            std::fputs("0\nEOF\n", f);
            std::fclose(f);
          }
          g_changed = false;
        }
        return TRUE;
      }
      case WM_ENDSESSION:
        Say(w ? "session ends" : "session goes on");
        return 0;
      case WM_CHAR:
        Say(std::string("typed ") + (char)w);
        return 0;
      case WM_DESTROY:
        PostQuitMessage(0);
        break;
    }
    return CWnd::WindowProc(m, w, l);
  }
  void PostNcDestroy() override { delete this; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || !ZkStartScreen(argv[1])) return 2;
  g_drawing = argv[2];
  CHostFrame& frame = *new CHostFrame;   // goes with its window
  if (!frame.CreateEx(0, AfxRegisterWndClass(0), L"Session host - drawing.dxf", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                      400, 300, nullptr, 0))
    return 3;
  g_app.m_pMainWnd = &frame;
  frame.SetFocus();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  g_app.m_pMainWnd = nullptr;
  Say("ended");
  return 0;
}
