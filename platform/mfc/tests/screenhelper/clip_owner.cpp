// A program that promises text to the clipboard on a display and ends: the
// screen tests check that the text can be pasted after it is gone.
// Arguments: display, text (UTF-8), "end" (ends with its window) or
// "destroy" (destroys its window first). Says on standard output what its
// window was asked to render.
#include <afxwin.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::wstring g_text;

class COwner : public CWnd {
 public:
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_RENDERFORMAT && w == CF_UNICODETEXT) {
      std::printf("format\n");
      ::SetClipboardData(CF_UNICODETEXT, Block());
    } else if (m == WM_RENDERALLFORMATS) {
      std::printf("all\n");
      if (::OpenClipboard(m_hWnd)) {
        if (::GetClipboardOwner() == m_hWnd) ::SetClipboardData(CF_UNICODETEXT, Block());
        ::CloseClipboard();
      }
    }
    std::fflush(stdout);
    return CWnd::WindowProc(m, w, l);
  }
  static HGLOBAL Block() {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (g_text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(h), g_text.c_str(), (g_text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(h);
    return h;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || !ZkStartScreen(argv[1])) return 2;
  int n = MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, nullptr, 0);
  g_text.resize(n > 0 ? n - 1 : 0);
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, &g_text[0], n);
  COwner& w = *new COwner;  // alive at the end unless destroyed
  if (!w.CreateEx(0, AfxRegisterWndClass(0), L"Clipboard owner", WS_POPUP, 0, 0, 10, 10, nullptr, 0)) return 3;
  if (!::OpenClipboard(w.m_hWnd)) return 4;
  ::EmptyClipboard();
  ::SetClipboardData(CF_UNICODETEXT, nullptr);
  ::CloseClipboard();
  for (int i = 0; i < 20; ++i) ZkPumpMessages();
  if (std::strcmp(argv[3], "destroy") == 0) w.DestroyWindow();
  std::printf("ending\n");
  std::fflush(stdout);
  return 0;
}
