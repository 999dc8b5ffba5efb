// Console redirection over the Win32 layer's processes and pipes.
#include "Redirect.h"

#include <string>
#include <vector>

#include <windows.h>
#include <zkwin.h>

// One flag shared by every object: Run polls it on each pass, and the constructor sets it back to
// 0.
int CRedirect::s_nCancel = 0;

namespace {

// Sequence length from the lead byte's high bits, or 0 for a byte that cannot start a character.
// 0xE4 & 0xF0 is 0xE0, so it gives 3, while the continuation byte 0xBD gives 0.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8Length(static_cast<unsigned char>(s[i]));
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; k++)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// Console bytes to text: UTF-8 when they are, else the ANSI code page. A
// character cut between two reads waits in carry for the rest.
CString Decode(std::string& carry, const char* data, size_t n) {
  carry.append(data, n);
  size_t cut = carry.size();
  // An unfinished character has at most three of its four bytes, so three steps back are enough.
  // With E4 BD at the end, BD is skipped, E4 needs 3 and only 2 are there, so cut falls before E4.
  for (size_t back = 1; back <= 3 && back <= carry.size(); back++) {
    const unsigned char c = static_cast<unsigned char>(carry[carry.size() - back]);
    if ((c & 0xC0) == 0x80) continue;
    const size_t need = Utf8Length(c);
    if (need > back) cut = carry.size() - back;
    break;
  }
  std::string whole = carry.substr(0, cut);
  std::wstring text;
  if (ValidUtf8(whole)) {
    carry.erase(0, cut);
    text = ZkFromUtf8(whole);
  } else {
    // The held tail is decoded along with the rest, because once the bytes are not UTF-8 the cut
    // means nothing.
    text = ZkFromAnsi(carry);
    carry.clear();
  }
  return CString(text.c_str(), static_cast<int>(text.size()));
}

}  // namespace

CRedirect::CRedirect(LPCWSTR command, CRichEditCtrl* edit, LPCWSTR folder)
    : m_bStop(false), m_dwSleep(100), m_pszCommand(command), m_pszFolder(folder), m_pEdit(edit), m_hProcess(NULL) {
  m_ProcessInfo = ProcessInfo{0, 0, 0};
  SetCancel(0);
}

CRedirect::~CRedirect() {
  if (m_hProcess) ReapChild();
}

void CRedirect::SetCancel(int value) { s_nCancel = value; }

void CRedirect::Stop() { m_bStop = true; }

void CRedirect::SetSleepInterval(DWORD milliseconds) { m_dwSleep = milliseconds; }

// Lowers the caller's own string, since AppendText searches lowered output. The array overload
// lowers copies.
void CRedirect::AddErrorCondition(CString& text) {
  text.MakeLower();
  m_arsErrorCondition.Add(text);
}

void CRedirect::AddErrorCondition(const CStringArray& texts) {
  for (INT_PTR i = 0; i < texts.GetSize(); i++) {
    CString t = texts[i];
    t.MakeLower();
    m_arsErrorCondition.Add(t);
  }
}

void CRedirect::ShowMessage(CRichEditCtrl* edit, CString text, int type) {
  if (!edit) return;
  const long end = edit->GetTextLength();
  // An empty selection at the end makes the formats and ReplaceSel below act on the insertion
  // point there, so text is appended.
  edit->SetSel(end, end);

  PARAFORMAT pf = {};
  pf.cbSize = sizeof(pf);
  edit->GetParaFormat(pf);
  pf.dwMask = PFM_ALIGNMENT | PFM_TABSTOPS;
  pf.wAlignment = PFA_LEFT;
  pf.cTabCount = 4;
  edit->SetParaFormat(pf);

  CHARFORMAT cf = {};
  cf.cbSize = sizeof(cf);
  edit->GetSelectionCharFormat(cf);
  // Italic and underline are in the mask with their effect bits clear, which turns them off
  // whatever GetSelectionCharFormat read.
  cf.dwMask = CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE;
  cf.dwEffects = CFE_PROTECTED | (type == MsgBold ? CFE_BOLD : 0);
  switch (type) {
    case MsgNormal:
    case MsgBold: cf.crTextColor = RGB(0, 0, 0); break;
    case MsgBlue: cf.crTextColor = RGB(0, 0, 255); break;
    case MsgError: cf.crTextColor = RGB(255, 0, 0); break;
    default: break;  // the colour at the insertion point
  }
  cf.yOffset = 0;
  cf.bCharSet = GB2312_CHARSET;
  cf.bPitchAndFamily = VARIABLE_PITCH;
  edit->SetSelectionCharFormat(cf);
  edit->SetWordCharFormat(cf);

  // Every line feed, with one or two carriage returns before it or none,
  // becomes one CR LF.
  text.Replace(L"\r\r\n", L"\n");
  // Must follow the three-character form: run first, it would leave CR LF of a CR CR LF, and the
  // last step would make that CR CR LF again.
  text.Replace(L"\r\n", L"\n");
  text.Replace(L"\n", L"\r\n");
  edit->ReplaceSel(text, FALSE);
}

// Shows the text, then with check set ends the child if an error condition occurs in it. Messages
// of this class pass 0, so their wording cannot trigger a kill.
void CRedirect::AppendText(LPCWSTR text, int check, int type) {
  if (!text) return;
  if (m_pEdit) ShowMessage(m_pEdit, text, type);
  if (!check) return;
  CString lower = text;
  lower.MakeLower();
  for (INT_PTR i = 0; i < m_arsErrorCondition.GetSize(); i++) {
    const CString& c = m_arsErrorCondition[i];
    if (c.IsEmpty() || c == L" " || c == L"\t") continue;
    if (lower.Find(c) >= 0) {
      // Only ends the process. Run goes on reading, sees the end through ChildEnded and treats it
      // as a normal one.
      Terminate();
      break;
    }
  }
}

void CRedirect::ShowLastError(LPCWSTR prefix) {
  // Read first, since the calls below can change it.
  const DWORD error = GetLastError();
  wchar_t buffer[1024] = {};
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error, 0, buffer,
                                 1024, NULL);
  CString message = prefix ? prefix : L"";
  message += L"\r\n";
  message += n ? CString(buffer) : CString(L"No status because FormatMessage failed.\r\n");
  AppendText(message, 0, MsgError);
}

void CRedirect::PeekAndPump() {
  MSG msg;
  // Peeked without removal, because PumpMessage fetches the message itself. This keeps the window
  // alive while Run holds the thread.
  while (PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE)) {
    if (msg.message == WM_QUIT) break;  // left for the caller's own loop
    if (CWinApp* app = AfxGetApp()) {
      if (!app->PumpMessage()) break;
    } else if (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

void CRedirect::SplitCommandLine(LPCWSTR command, CStringArray& args) {
  args.RemoveAll();
  if (!command) return;
  for (const std::wstring& a : ZkSplitCommandLine(command, false)) args.Add(CString(a.c_str(), (int)a.size()));
}

bool CRedirect::StartChild(HANDLE output) {
  CStringArray args;
  SplitCommandLine(m_pszCommand, args);
  if (args.GetSize() == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::vector<std::string> argv;
  for (INT_PTR i = 0; i < args.GetSize(); i++)
    argv.push_back(ZkToUtf8(std::wstring(args[i].GetString(), static_cast<size_t>(args[i].GetLength()))));
  // A program named with a folder goes through the path mapping; a bare name
  // is looked up on PATH.
  if (args[0].FindOneOf(L"\\/") >= 0) argv[0] = ZkNativePath(args[0].GetString());
  ZkSpawnOptions options;
  if (m_pszFolder && *m_pszFolder) options.folder = ZkNativePath(m_pszFolder);
  options.output = output;
  options.error = output;
  options.newGroup = true;  // ending it ends what it started
  m_hProcess = ZkSpawn(argv, options);
  if (!m_hProcess) return false;
  m_ProcessInfo.dwProcessId = static_cast<long>(GetProcessId(m_hProcess));
  return true;
}

bool CRedirect::ChildEnded() {
  if (m_ProcessInfo.bEnded) return true;
  if (!m_hProcess || WaitForSingleObject(m_hProcess, 0) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(m_hProcess, &code);
  m_ProcessInfo.bEnded = 1;
  m_ProcessInfo.nExitCode = static_cast<int>(code);
  return true;
}

bool CRedirect::Terminate() {
  if (!m_hProcess || m_ProcessInfo.bEnded) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return TerminateProcess(m_hProcess, 1) != FALSE;
}

bool CRedirect::ReapChild() {
  // A child still running (Run gave up on its output) loses its pipe and is
  // reaped by the Win32 layer when it ends.
  ChildEnded();
  if (m_hProcess) CloseHandle(m_hProcess);
  m_hProcess = NULL;
  // Set even for a child still running, so Terminate refuses from here on; nExitCode is then still
  // 0.
  m_ProcessInfo.bEnded = 1;
  return true;
}

// Runs the command to its end on the calling thread, passing output on and pumping messages
// between polls. Returns 1 when the child was seen to end, 0 on a failure or a cancel.
int CRedirect::Run() {
  HANDLE readEnd = NULL, writeEnd = NULL;
  if (!CreatePipe(&readEnd, &writeEnd, NULL, 0)) {
    ShowLastError(L"管道创建错误");
    return 0;
  }
  m_ProcessInfo = ProcessInfo{0, 0, 0};
  if (!StartChild(writeEnd)) {
    // Saved because CloseHandle may change it before ShowLastError reads it.
    const DWORD error = GetLastError();
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    SetLastError(error);
    ShowLastError(L"进程创建错误");
    return 0;
  }
  // The parent's own copy has to go, or the pipe would never report ERROR_BROKEN_PIPE.
  if (!CloseHandle(writeEnd)) ShowLastError(L"写管道关闭错误.");

  int result = 0;
  const wchar_t* failure = nullptr;
  std::string carry;
  static const wchar_t kPressAnyKey[] = L"Press any key to continue . . .";
  for (;;) {
    DWORD available = 0;
    // Peeking does not wait, whereas ReadFile on an empty pipe would block and shut out messages
    // and Stop.
    if (!PeekNamedPipe(readEnd, NULL, 0, NULL, &available, NULL)) {
      if (GetLastError() != ERROR_BROKEN_PIPE) {
        failure = L"查找命名管道失败！";
        break;
      }
      available = 0;  // every writer gone: only the child's end is left to see
    }
    if (available > 0) {
      char buffer[8191];
      DWORD n = 0;
      // Asks for no more than is waiting. With 20000 bytes ready the passes read 8191, 8191 and
      // 3618.
      if (!ReadFile(readEnd, buffer, available < sizeof buffer ? available : sizeof buffer, &n, NULL)) {
        failure = L"ReadFile fialed";
        break;
      }
      CString text = Decode(carry, buffer, static_cast<size_t>(n));
      text.Replace(L'\b', L' ');
      const int at = text.Find(kPressAnyKey);
      if (at >= 0) text = text.Left(at);
      AppendText(text, 1, MsgNormal);
      PeekAndPump();
    } else {
      // Asked only when the pipe is empty, so output already waiting is shown first.
      if (ChildEnded()) {
        if (!carry.empty()) AppendText(CString(ZkFromAnsi(carry).c_str()), 1, MsgNormal);
        result = 1;
        break;
      }
      PeekAndPump();
      Sleep(m_dwSleep);
    }
    // Tested after a read as well as after an idle wait, so a child that never stops writing can
    // still be cancelled.
    if (m_bStop || s_nCancel) {
      if (Terminate()) {
        AppendText(L"\r\n取消.\r\n\r\n进程成功终止.\r\n", 0, MsgError);
      } else {
        ShowLastError(L"进程终止错误.");
      }
      break;
    }
  }
  // Before ReapChild, whose calls could replace the error code.
  if (failure) ShowLastError(failure);
  ReapChild();
  if (!CloseHandle(readEnd)) ShowLastError(L"读管道关闭错误.");
  return result;
}
