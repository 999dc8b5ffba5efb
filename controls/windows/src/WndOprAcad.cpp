// Starting AutoCAD from another process, waiting for the suite inside it to
// be ready, and typing a command into it, through automation by dispatch id.
#include <windows.h>

#include <afxdisp.h>
#include <afxole.h>

#include "DataFile.h"
#include "JGeometry.h"
#include "JSysVar.h"
#include "ProgressWnd.h"
#include "STDGlobeInfo.h"
#include "WndOpr.h"
#include <wndscale.h>

namespace {

const wchar_t kProgID[] = L"AutoCAD.Application";
// Created by the suite's core plug-in as the last step of its start.
const wchar_t kReadyMutex[] = L"ZarnekForAutoCADStart";
const int kMaxWaitPasses = 6000;

// Dispatch ids of AutoCAD's automation.
const DISPID kAppVisible = 1, kAppActiveDocument = 5, kAppQuit = 25, kAppDocuments = 32, kAppWindowState = 34;
const DISPID kDocsCount = 0x60020002, kDocsAdd = 0x60020004;
const DISPID kDocSendCommand = 63, kDocHwnd = 64;

void SendCommand(COleDispatchDriver& doc, const CString& text) {
  doc.InvokeHelper(kDocSendCommand, DISPATCH_METHOD, VT_EMPTY, NULL, reinterpret_cast<const BYTE*>(VTS_BSTR),
                   static_cast<LPCTSTR>(text));
}

// The active document, or a new one from the metric template when none is open.
void ActiveOrNewDocument(COleDispatchDriver& app, COleDispatchDriver& doc) {
  LPDISPATCH p = NULL;
  app.GetProperty(kAppDocuments, VT_DISPATCH, &p);
  COleDispatchDriver docs(p);
  LONG count = 0;
  docs.GetProperty(kDocsCount, VT_I4, &count);
  LPDISPATCH d = NULL;
  if (count >= 1) {
    app.GetProperty(kAppActiveDocument, VT_DISPATCH, &d);
  } else {
    COleVariant templ(L"acadiso.dwt");
    docs.InvokeHelper(kDocsAdd, DISPATCH_METHOD, VT_DISPATCH, &d, reinterpret_cast<const BYTE*>(VTS_VARIANT),
                      static_cast<LPCVARIANT>(templ));
  }
  doc.AttachDispatch(d);
}

// Texts typed into the command line run as typed: a line break or another
// control character would type further commands.
bool HasControlCharacter(const CString& text) {
  for (int i = 0; i < text.GetLength(); i++) {
    const wchar_t c = text[i];
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return true;
  }
  return false;
}

// Puts the class tool bar back at its distances to the edges of AutoCAD's
// frame it sticks to, as it was saved against the frame's rectangle then:
// by the rule the suite inside AutoCAD keeps it with, so both put it at one
// place.
void RestoreClassToolBar(COleDispatchDriver& doc, CWnd* pFrame) {
  int locked = 1;
  CJSysVar::GetVar(L"SYS_B_CLASSISTOOLBAR_LOCK", locked);
  if (locked == 0) return;
  CDataFile sett(STDGlobeInfo()->GetSettFile());
  const CString bar = sett.GetData(L"PravikGlobeInfo", L"rcMainToolBar", CString());
  const CString frame = sett.GetData(L"PravikGlobeInfo", L"rcAcadFrame", CString());
  if (bar.IsEmpty() || frame.IsEmpty()) return;
  JRect jb, jf;
  // Unreadable rectangles are as good as none.
  if (!jb.SetDataByString(bar) || !jf.SetDataByString(frame)) return;
  // kept as at 96 dots an inch, as the bar keeps its place
  auto shown = [](const JRect& r) {
    const CRect k(r.GetCRect());
    return CRect(ZkScreenFromLogical(k.left), ZkScreenFromLogical(k.top), ZkScreenFromLogical(k.right),
                 ZkScreenFromLogical(k.bottom));
  };
  const CRect b(shown(jb)), f(shown(jf));
  CRect w;
  pFrame->GetWindowRect(&w);
  CRect n = CWndOpr::AnchorRect(f, b, b.Width(), b.Height(), w);
  CWndOpr::MoveRectInWindow(n);
  sett.SetData(L"MAIN_TOOLBAR", L"Left", ZkLogicalFromScreen(n.left));
  sett.SetData(L"MAIN_TOOLBAR", L"Top", ZkLogicalFromScreen(n.top));
  SendCommand(doc, L"ZK_LOADBAR ");
}

// Starts AutoCAD and waits until the suite inside it is ready; 0 when it
// cannot be started or the user gave up waiting.
int StartAutoCAD(COleDispatchDriver& app) {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(kProgID, &clsid))) return 0;
  LPDISPATCH started = NULL;
  for (int i = 0; i < 3 && !started; i++) {
    LPVOID p = NULL;
    if (FAILED(CoCreateInstance(clsid, NULL, CLSCTX_LOCAL_SERVER, IID_IDispatch, &p))) p = NULL;
    started = static_cast<LPDISPATCH>(p);
    Sleep(10);
  }
  if (!started) {
    AfxMessageBox(L"无法启动AutoCAD");
    return 0;
  }
  CProgressWnd wait(AfxGetMainWnd(), L"正在启动 AutoCAD...", FALSE);
  wait.GoModal();
  wait.SetRange(0, 100);
  wait.BringWindowToTop();
  DWORD last = 0;
  int passes = 0;
  while (last != ERROR_ALREADY_EXISTS && passes < kMaxWaitPasses) {
    HANDLE probe = CreateMutexW(NULL, FALSE, kReadyMutex);
    last = GetLastError();
    Sleep(10);
    passes++;
    if (probe) CloseHandle(probe);
    wait.SetText(L"如果启动的 AutoCAD 中没有加载Zarnek AutoCAD 插件！\n\n请点击Cancel按钮或按Esc键停止！");
    wait.SetPos((passes % 300) / 3);
    wait.BringWindowToTop();
    wait.PeekAndPump();
    if (wait.Cancelled()) break;
  }
  if (wait.Cancelled()) {
    app.AttachDispatch(started);
    app.InvokeHelper(kAppQuit, DISPATCH_METHOD, VT_EMPTY, NULL, reinterpret_cast<const BYTE*>(VTS_NONE));
    wait.DestroyWindow();
    return 0;
  }
  // Without the mutex after all passes the command goes all the same.
  Sleep(10);
  app.AttachDispatch(started);
  wait.DestroyWindow();
  return 1;
}

int Connect(COleDispatchDriver& app) {
  if (!app.m_lpDispatch) {
    CWaitCursor busy;
    if (!ZkOleInitialized() && !AfxOleInit()) {
      AfxMessageBox(L"Initializtion COM DLL failing!", MB_OK);
      return 0;
    }
    if (LPDISPATCH running = CWndOpr::FindAutoCADApp()) app.AttachDispatch(running);
    else if (!StartAutoCAD(app)) return 0;
  }
  app.SetProperty(kAppVisible, VT_BOOL, TRUE);
  COleDispatchDriver doc;
  ActiveOrNewDocument(app, doc);
  LONG handle = 0;
  doc.GetProperty(kDocHwnd, VT_I4, &handle);
  // The document window's parent is the document's frame, whose parent is AutoCAD's main frame.
  const HWND view = reinterpret_cast<HWND>(static_cast<intptr_t>(handle));
  const HWND main = ::IsWindow(view) ? ::GetParent(::GetParent(view)) : NULL;
  CWnd* frame = main ? CWnd::FromHandle(main) : NULL;
  if (frame) {
    if (CWnd* top = frame->GetTopLevelParent()) top->SetForegroundWindow();
    app.SetProperty(kAppWindowState, VT_I4, 3);
    RestoreClassToolBar(doc, frame);
  }
  return 1;
}

}  // namespace

IDispatch* CWndOpr::FindAutoCADApp() {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(kProgID, &clsid))) return NULL;
  IDispatch* disp = NULL;
  for (int i = 0; i < 5; i++) {
    IUnknown* running = NULL;
    if (SUCCEEDED(GetActiveObject(clsid, NULL, &running)) && running) {
      void* p = NULL;
      if (FAILED(running->QueryInterface(IID_IDispatch, &p))) p = NULL;
      disp = static_cast<IDispatch*>(p);
      running->Release();
      break;
    }
    Sleep(10);
  }
  return disp;
}

int CWndOpr::ConnectAutoCADApp(COleDispatchDriver& app) {
  // An automation error is told to the user, never thrown at the caller.
  try {
    return Connect(app);
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
    return 0;
  }
}

int CWndOpr::RunCommandAutoCADApp(CString strCommand) {
  if (HasControlCharacter(strCommand)) {
    AfxMessageBox(L"命令中含有换行或其他控制字符，未发送到 AutoCAD。");
    return 0;
  }
  COleDispatchDriver app;
  if (!ConnectAutoCADApp(app)) return 0;
  try {
    COleDispatchDriver doc;
    ActiveOrNewDocument(app, doc);
    SendCommand(doc, strCommand);
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
    return 0;
  }
  return 1;
}
