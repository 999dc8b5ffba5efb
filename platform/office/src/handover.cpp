// Documents handed to the user: shown in LibreOffice without holding the
// program's messages up, else kept in the user's documents folder.
#include <stdio.h>
#include <unistd.h>

#include <afxwin.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "officeauto.h"

namespace zkoffice {

namespace {

// The end of a hand-over, posted from its thread to the courier window.
const UINT kShown = WM_APP + 0x1A5;
struct Ended {
  bool shown;
  std::function<void(bool)> then;
};

LRESULT CALLBACK CourierProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == kShown) {
    std::unique_ptr<Ended> ended(reinterpret_cast<Ended*>(l));
    if (ended->then) ended->then(ended->shown);
    return 0;
  }
  if (msg == WM_CLOSE) return 0;  // it serves as long as the program runs
  return DefWindowProcW(h, msg, w, l);
}

// A hidden window of this thread that takes the hand-overs' ends.
HWND Courier() {
  static HWND courier = nullptr;
  if (courier && IsWindow(courier)) return courier;
  static const wchar_t kClass[] = L"ZkOfficeHandOver";
  WNDCLASSW wc{};
  wc.lpfnWndProc = CourierProc;
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);
  courier = CreateWindowExW(0, kClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  return courier;
}

std::string ReadBytes(const std::wstring& path) {
  std::ifstream in(ZkNativePath(path), std::ios::binary);
  if (!in) throw std::runtime_error("unreadable");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void PresentOnScreen(const std::wstring& nativePath, bool copy, std::function<void(bool)> then) {
  HWND courier = Courier();
  if (!courier) {
    // no window to come back to: shown here, the messages held meanwhile
    const bool shown = copy ? zklive::PresentCopy(nativePath) : zklive::Present(nativePath, true);
    if (then) then(shown);
    return;
  }
  zklive::PresentLater(nativePath, copy, [courier, then](bool shown) {
    PostMessageW(courier, kShown, 0, reinterpret_cast<LPARAM>(new Ended{shown, then}));
  });
}

void KeepInDocuments(const std::wstring& name, const std::wstring& ext, const std::function<std::string()>& bytes) {
  wchar_t docs[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, docs))) return;
  const std::wstring kept = FreeName(std::wstring(docs) + L"\\", name, ext);
  if (!SaveBytes(kept, bytes)) {
    MessageBoxW(nullptr, (L"没有可以显示它的 LibreOffice，也无法保存到 " + ZkFromUtf8(ZkNativePath(kept))).c_str(), name.c_str(),
                MB_OK | MB_ICONWARNING);
    return;
  }
  const std::wstring said = L"没有可以显示它的 LibreOffice；已保存到 " + ZkFromUtf8(ZkNativePath(kept));
  fprintf(stderr, "office: %s\n", ZkToUtf8(said).c_str());
  MessageBoxW(nullptr, said.c_str(), name.c_str(), MB_OK | MB_ICONINFORMATION);
  ShellExecuteW(nullptr, L"open", kept.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void HandOverFile(bool unchanged, const std::wstring& fullName, std::wstring name, const std::wstring& ext,
                  const std::function<std::string()>& bytes) {
  if (unchanged && !fullName.empty()) {
    ShowToUser(fullName);
    return;
  }
  wchar_t tmp[1024];
  DWORD n = GetTempPathW(1024, tmp);
  if (!n || n >= 1024) return;
  if (ZkOnScreen()) {
    // the bytes are taken now: the document goes when this returns
    const std::wstring passing = FreeName(std::wstring(tmp, n), L"zk-handover-" + std::to_wstring(getpid()), ext);
    if (!SaveBytes(passing, bytes)) {
      KeepInDocuments(name, ext, bytes);
      return;
    }
    PresentOnScreen(ZkFromUtf8(ZkNativePath(passing)), true, [passing, name, ext](bool shown) {
      if (shown) {
        fprintf(stderr, "office: %s 已在 LibreOffice 中打开（新文档，尚未保存）\n", ZkToUtf8(name).c_str());
      } else {
        KeepInDocuments(name, ext, [&] { return ReadBytes(passing); });
      }
      DeleteFileW(passing.c_str());
    });
    return;
  }
  const std::wstring path = FreeName(std::wstring(tmp, n), name, ext);
  if (SaveBytes(path, bytes)) ShowToUser(path);
}

}  // namespace zkoffice
