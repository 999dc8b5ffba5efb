// The shell opener (over the Win32 layer's shell execute) and the
// clipboard's file lists.
#include "ShellClipboard.h"

#include <windows.h>
#include <zkwin.h>

#include <cstdlib>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "BasaluneShell.h"
#include "StringOpr.h"

namespace {

// Guards g_recorder and its installation in the Win32 layer, so that two threads setting recorders
// cannot leave the two out of step.
std::mutex g_shellLock;
ZkShellRecorder g_recorder = nullptr;

// --- the clipboard ----------------------------------------------------------------
const wchar_t* const kEffectFormat = L"Preferred DropEffect";

// Another thread may hold the clipboard for a moment: try again briefly.
bool OpenBoard(HWND owner) {
  // Up to 50 tries with a 2 ms pause after each, so a blocked clipboard costs at least 100 ms.
  // After true the caller must call CloseClipboard.
  for (int i = 0; i < 50; i++) {
    if (OpenClipboard(owner)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// The clipboard takes movable global memory, hence GMEM_MOVEABLE. The caller owns the returned
// block until SetClipboardData accepts it.
HGLOBAL ToBlock(const std::vector<unsigned char>& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!h) return nullptr;
  if (void* p = GlobalLock(h)) std::memcpy(p, bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

}  // namespace

// The recorder lives in the Win32 layer; this one hands its calls on in the
// base library's form.
ZkShellRecorder ZkSetShellRecorder(ZkShellRecorder recorder) {
  std::lock_guard<std::mutex> lock(g_shellLock);
  ZkShellRecorder old = g_recorder;
  g_recorder = recorder;
  if (recorder) {
    // The lambda holds its own copy of the recorder, so a running call needs neither g_recorder
    // nor the lock.
    ZkSetShellCallRecorder([recorder](const ZkShellCallW& c) {
      recorder(ZkShellCall{CString(c.verb.c_str()), CString(c.file.c_str()), CString(c.parameters.c_str()),
                           CString(c.directory.c_str()), c.show, c.wait});
    });
  } else {
    ZkSetShellCallRecorder(ZkShellCallRecorder());
  }
  return old;
}

namespace zkbase {

void ShellRun(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show, int wait) {
  // info keeps bare pointers into f and p, so both must live until ShellExecuteExW returns. They
  // also turn null into an empty text.
  CString f(file ? file : L""), p(parameters ? parameters : L"");
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = wait ? SEE_MASK_NOCLOSEPROCESS : 0;
  info.hwnd = owner;
  info.lpVerb = verb;
  info.lpFile = f;
  info.lpParameters = p;
  info.lpDirectory = directory;
  info.nShow = show;
  // hProcess is filled in only under SEE_MASK_NOCLOSEPROCESS, and can stay null even then, for
  // instance when a running program takes the document. A handle received here is ours to close.
  if (::ShellExecuteExW(&info) && info.hProcess) {
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
  }
}

std::vector<unsigned char> MakeDropList(const std::vector<CString>& paths) {
  std::vector<unsigned char> block(20, 0);
  block[0] = 20;   // offset of the names
  block[16] = 1;   // wide names
  auto put16 = [&](unsigned v) {
    block.push_back(static_cast<unsigned char>(v & 0xFF));
    block.push_back(static_cast<unsigned char>(v >> 8));
  };
  for (const CString& path : paths) {
    for (int i = 0; i < path.GetLength(); i++) {
      const unsigned c = static_cast<unsigned>(path[i]);
      if (c >= 0x10000) {
        // Code points above 0xFFFF become a surrogate pair: for 0x1F600 the remainder is 0xF600,
        // giving 0xD83D and then 0xDE00.
        put16(0xD800 + ((c - 0x10000) >> 10));
        put16(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        put16(c);
      }
    }
    put16(0);
  }
  // An empty name marks the end of the list; with no paths the block is 22 bytes, the header and
  // this NUL.
  put16(0);
  return block;
}

bool ParseDropList(const unsigned char* data, size_t size, std::vector<CString>& paths) {
  paths.clear();
  if (size < 20) return false;
  const size_t offset = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<size_t>(data[3]) << 24);
  const bool wide = (data[16] | data[17] | data[18] | data[19]) != 0;
  // The names must start behind the header and inside the data; the loops below index from offset
  // without checking it again.
  if (offset < 20 || offset > size) return false;
  size_t i = offset;
  if (wide) {
    CString cur;
    while (i + 1 < size) {
      unsigned c = data[i] | (data[i + 1] << 8);
      i += 2;
      if (c == 0) {
        // Stopping at the empty name matters because GlobalSize may report more bytes than the
        // list uses.
        if (cur.IsEmpty()) break;
        paths.push_back(cur);
        cur.Empty();
        continue;
      }
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < size) {
        const unsigned lo = data[i] | (data[i + 1] << 8);
        if (lo >= 0xDC00 && lo < 0xE000) {
          // Undoes the pair made by MakeDropList: 0xD83D and 0xDE00 give 0x1F600 again. A
          // surrogate without its partner is kept as a single unit.
          c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
          i += 2;
        }
      }
      cur += static_cast<wchar_t>(c);
    }
  } else {
    while (i < size && data[i]) {
      size_t end = i;
      while (end < size && data[end]) end++;
      paths.push_back(CharToWChar(CStringA(reinterpret_cast<const char*>(data + i), static_cast<int>(end - i))));
      i = end + 1;
    }
  }
  return true;
}

void PutDropList(const std::vector<CString>& paths, bool copy) {
  const std::vector<unsigned char> block = MakeDropList(paths);
  const DWORD effect = copy ? 1 : 2;
  std::vector<unsigned char> effectBlock(4, 0);
  effectBlock[0] = static_cast<unsigned char>(effect);
  if (!OpenBoard(nullptr)) return;
  EmptyClipboard();
  // Once SetClipboardData succeeds the system owns the block, so it is freed here only on failure.
  if (HGLOBAL h = ToBlock(block))
    if (!SetClipboardData(CF_HDROP, h)) GlobalFree(h);
  if (HGLOBAL h = ToBlock(effectBlock))
    if (!SetClipboardData(RegisterClipboardFormatW(kEffectFormat), h)) GlobalFree(h);
  CloseClipboard();
}

int GetDropList(HWND owner, std::vector<CString>& paths, DWORD& effect) {
  paths.clear();
  if (!OpenBoard(owner)) return 0;
  HANDLE drop = GetClipboardData(CF_HDROP);
  if (!drop) {
    CloseClipboard();
    return 0;
  }
  // Copy is assumed until a readable effect block of at least four bytes says otherwise. Without a
  // drop list effect keeps the caller's value.
  effect = 1;
  if (HANDLE e = GetClipboardData(RegisterClipboardFormatW(kEffectFormat))) {
    const unsigned char* p = static_cast<const unsigned char*>(GlobalLock(e));
    if (p && GlobalSize(e) >= 4) effect = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
    GlobalUnlock(e);
  }
  // Both handles belong to the clipboard: they are not freed here, and they must be read before
  // CloseClipboard. The result is 1 once a list is present, even if parsing it yields no paths.
  const unsigned char* p = static_cast<const unsigned char*>(GlobalLock(drop));
  if (p) ParseDropList(p, GlobalSize(drop), paths);
  GlobalUnlock(drop);
  CloseClipboard();
  return 1;
}

}  // namespace zkbase
