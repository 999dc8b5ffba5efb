// The script editor's runs and tools: the preview inside the editor (F5,
// F7), the drawing run (F8), watches and their marks, the file a call names
// (F11), the default-value sets, the external-file dialog, help, handing the
// script to the parameter frame (F4) and the product page.
#include <afxwin.h>
#include <htmlhelp.h>
#include <shellapi.h>
#include <zkwin.h>

#include <algorithm>

#include <CCrystalTextBuffer.h>
#include <DataFile.h>
#include <JButtonParam.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>
#include <TabView.h>
#include <WndOpr.h>

#include "BillRecord.h"
#include "DlgScriptDefVar.h"
#include "DlgScriptPath.h"
#include "FrameGlobeInfo.h"
#include "FrameScript.h"
#include "FrameScriptWatch.h"
#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "ViewDrawBase.h"
#include "ViewOutput.h"
#include "ViewScript.h"
#include "ViewTable.h"
#include "ViewVariable.h"
#include "ViewWatch.h"
#include "ViewWord.h"

namespace frame_script_runs {

const wchar_t kSection[] = L"FrameScript";
const wchar_t kCrashName[] = L"AutoSaveScript.qnf";
const wchar_t kDefaultServer[] = L"https://www.example.com";
const DWORD kErrorLineFlag = 0x00020000;
const int kDrawing = 0, kReport = 1, kTable = 2;
// The tabs of the panes, in the order the frame adds them.
const int kTabDraw = 0, kTabWord = 1, kTabTable = 2, kTabWatch = 1;

CString SettFile() { return FrameGlobeInfo()->GetSettFile(); }
CString CrashFile() { return STDGlobeInfo()->GetLocaPath() + kCrashName; }

bool IsWindowOf(CWnd* w) { return w && ::IsWindow(w->GetSafeHwnd()); }

// The output pane's text: one line per failed call (each path once), then
// the run's message with its line ends made the edit control's.
CString OutputText(const CallJScriptArray& calls, const CString& message, int& failedCalls) {
  CString text;
  CStringArray listed;
  failedCalls = 0;
  for (INT_PTR i = 0; i < calls.GetSize(); i++) {
    const CallJScript& call = calls[i];
    if (!call.m_bFailed || CStringOpr::FindArs(listed, call.m_sPath, 1) >= 0) continue;
    listed.Add(call.m_sPath);
    CString line;
    line.Format(L"Error:调用脚本文件失败 FILE:%s\r\n", call.m_sPath.GetString());
    text += line;
    failedCalls++;
  }
  CString body = message;
  body.Replace(L"\r\n", L"\n");
  body.Replace(L"\n", L"\r\n");
  return text + body;
}

}  // namespace frame_script_runs

using namespace frame_script_runs;

// --- the preview run --------------------------------------------------------------------------

void CFrameScript::ExecuteScript(int bFit) {
  // Another run is under way (this frame's own, reached again while its run
  // pumps messages, or another frame's): refused before the script, the
  // recovery copy or the run's owner are touched; the script under way may
  // be this frame's own.
  const bool busy = RunningScript().IsRunning() != 0;
  if (!busy) UpdateDataFromView(m_script, 1);
  CRunJScriptOut out(m_script);
  out.m_sScriptPath = m_sFilePath;
  out.m_sFilePath = m_sFilePath;
  out.m_nOutMode = 1;
  if (!busy) {
    m_script.m_bPreview = 1;
    s_bPreviewRunning = 1;
    RunningScript().m_pOwner = this;
    m_script.m_sFilePath = m_sFilePath;
    m_script.SaveFile(CrashFile(), 0);
    CDataFile(SettFile()).SetData(kSection, L"m_sFilePath", m_sFilePath);
  }
  CViewScript* view = GetViewScript();
  BillRecord record;
  // The rows chosen for marking: refilling the watch grid after the run
  // clears its selection, so they are taken now and chosen again then.
  CIntArray watchRows;
  int ok = 0;
  {
    CWaitCursor wait;
    if (m_pViewWatch) {
      m_pViewWatch->UpdateFromView(record);
      if (::IsWindow(m_pViewWatch->m_Grid.GetSafeHwnd())) m_pViewWatch->m_Grid.GetSelectRows(watchRows);
    }
    if (!busy) {
      CProgressCtrl* progress = m_wndProgress.GetSafeHwnd() ? &m_wndProgress : NULL;
      CStatusBar* bar = m_wndStatusBar.GetSafeHwnd() ? &m_wndStatusBar : NULL;
      ok = CRunJScript::ExecuteScript(m_script, record, out, progress, bar);
    }
  }
  if (ok) {
    out.m_sError = L"编译成功！";
    if (record.GetSize() > 0 && m_pViewWatch) {
      m_pViewWatch->UpViewFromData(record);
      if (watchRows.GetSize() > 0) m_pViewWatch->m_Grid.SetSelectRows(watchRows);
    }
    if (m_pViewVariable) {
      m_pViewVariable->m_varArray = m_script.m_aVariable;
      m_pViewVariable->UpdateViewFromData(m_pViewVariable->m_varArray, -1, 1);
    }
  } else if (IsWindowOf(view) && !out.m_sError.IsEmpty()) {
    if (CCrystalTextBuffer* buffer = view->LocateTextBuffer()) {
      const int last = std::max(buffer->GetLineCount() - 1, 0);
      const int line = std::min(std::max(out.m_nErrorLine, 0), last);
      buffer->SetLineFlag(line, kErrorLineFlag, TRUE, TRUE);
      view->ScrollToLine(std::max(0, line - view->GetScreenLines() / 2));
    }
  }
  if (!busy) s_bPreviewRunning = 0;

  if (m_pViewOutput) {
    int failedCalls = 0;
    const CString text = OutputText(m_script.m_aRunCall, out.m_sError, failedCalls);
    if (failedCalls > 0) SetPaneText(L"如调用脚本无错误，请执行重新编译[F7]！");
    m_pViewOutput->SetWindowText(text);
  }
  if (!busy) {
    DeleteFileW(CrashFile());
    RunningScript().m_pOwner = NULL;
  }
  if (!ok) return;

  switch (m_script.GetAction(-1).m_nKind) {
    case kDrawing:
      if (m_pViewDraw) {
        FrameScriptMarkWatches(out.m_cDatabase.m_aImage, record, watchRows);
        m_pViewDraw->SetImages(out.m_cDatabase, bFit);
        if (m_pTabPreview) m_pTabPreview->SetCurView(kTabDraw);
      }
      break;
    case kReport:
      if (m_pViewWord) {
        CByteArray rtf;
        rtf.Copy(out.m_aReport);
        m_pViewWord->GetRichEditCtrl().LoadRTF(rtf);
        if (m_pTabPreview) m_pTabPreview->SetCurView(kTabWord);
      }
      break;
    case kTable:
      if (m_pViewTable) {
        m_pViewTable->UpdateViewFromData(out.m_cTableOut);
        if (m_pTabPreview) m_pTabPreview->SetCurView(kTabTable);
        BringWindowToTop();
      }
      break;
    default:
      break;
  }
}

void CFrameScript::OnScriptExecute() { ExecuteScript(1); }

void CFrameScript::OnScriptRebuild() {
  // Called scripts are read and run again.
  if (!RunningScript().IsRunning()) m_script.m_aRunCall.Reset();
  ExecuteScript(0);
}

// --- the drawing run --------------------------------------------------------------------------

void CFrameScript::RunScript() {
  // A run under way may be this frame's own: nothing is read into its script.
  if (RunningScript().IsRunning()) return;
  UpdateDataFromView(m_script, 1);
  CRunJScriptOut out(m_script);
  CProgressCtrl* progress = m_wndProgress.GetSafeHwnd() ? &m_wndProgress : NULL;
  CStatusBar* bar = m_wndStatusBar.GetSafeHwnd() ? &m_wndStatusBar : NULL;
  out.m_pProgress = progress;
  out.m_pStatusBar = bar;
  out.m_sScriptPath = m_sFilePath;
  out.m_sFilePath = m_sFilePath;
  out.m_nOutMode = 0;
  m_script.m_bPreview = 0;
  CRunningScript& rs = RunningScript();
  rs.m_pOwner = this;
  if (CRunJScript::ExecuteScript(m_script, out, progress, bar)) {
    if (out.GetAction(-1).m_nKind == kDrawing && !OnDrawimage(out)) {
      // The frame may be gone: only the run's owner, a pointer, is let go.
      if (rs.m_pOwner == this) rs.m_pOwner = NULL;
      return;
    }
    if (m_pViewVariable) {
      m_pViewVariable->m_varArray = out.m_aVariable;
      m_pViewVariable->UpdateViewFromData(m_pViewVariable->m_varArray, -1, 1);
    }
  }
  CWndOpr::EnableWindow(this);
  rs.m_pOwner = NULL;
}

void CFrameScript::OnScriptDrawimage() { RunScript(); }

// --- watches ----------------------------------------------------------------------------------

void CFrameScript::OnScriptWatch() {
  m_bModified = 1;
  if (m_barDebug.GetSafeHwnd() && !m_barDebug.IsVisible()) OnScriptViewwatch();
  if (m_pTabDebug) {
    m_pTabDebug->SetCurView(kTabWatch);
    m_pTabDebug->RepositionWindows();
  }
  CViewScript* view = GetViewScript();
  if (!view) return;
  const CString word = view->GetSelectionWord(TRUE, TRUE);
  if (m_pViewWatch) {
    BillRecord& watches = m_pViewWatch->m_Watch;
    m_pViewWatch->UpdateFromView(watches);
    if (!word.IsEmpty()) {
      BillItem item(word, L"", L"");
      watches.Add(item);
    }
    m_pViewWatch->UpViewFromData(watches);
    m_pViewWatch->m_Grid.EnsureVisible(m_pViewWatch->m_Grid.GetRowCount() - 1, 0);
  }
  view->SetFocus();
}

// --- the file a call names --------------------------------------------------------------------

CString CFrameScript::GetCallFileAtCaret() {
  CViewScript* view = GetViewScript();
  if (!view) return CString();
  CPoint start, end;
  view->GetSelection(start, end);
  if (start.y < 0 || start.y >= view->GetLineCount()) return CString();
  CString line;
  view->GetText(CPoint(0, start.y), CPoint(view->GetLineLength(start.y), start.y), line);
  const int open = line.Find(L'"');
  const int close = open >= 0 ? line.Find(L'"', open + 1) : -1;
  if (close < 0) return CString();
  CString path = line.Mid(open + 1, close - open - 1);
  path.Replace(L"\\\\", L"\\");
  return CStringOpr::GetAbsolutePath(path, m_sFilePath);
}

void CFrameScript::OnScriptFindcall() {
  const CString path = GetCallFileAtCaret();
  if (path.IsEmpty() || !CStringOpr::FindFile(path)) return;
  STDGlobeInfo()->RunFunction(L"ZK_OPEN_X_FILE", path, L"1", L"", L"", L"", L"");
}

void CFrameScript::OnUpdateScriptFindcall(CCmdUI* pCmdUI) {
  const CString path = GetCallFileAtCaret();
  pCmdUI->Enable(!path.IsEmpty() && CStringOpr::FindFile(path));
}

// --- default values, external files -----------------------------------------------------------

void CFrameScript::OnScriptDefvalue() {
  UpdateDataFromView(m_script, 0);
  CDlgScriptDefVar dlg(this);
  dlg.m_variable.m_nType = 2;
  dlg.m_variable.m_nStat = 2;
  dlg.m_bGroup = 0;
  dlg.m_bShowAutoPreview = 1;
  dlg.m_aVariable = m_script.m_aVariable;
  dlg.m_bAutoPreview = m_script.m_bAutoPreview == 1 ? 1 : 0;
  if (dlg.DoModal() != IDOK) return;
  m_script.m_aVariable = dlg.m_aVariable;
  m_script.m_bAutoPreview = dlg.m_bAutoPreview ? 1 : 0;
  m_bModified = 1;
}

void CFrameScript::OnScriptInclude() {
  if (m_script.m_aRunCall.GetSize() == 0) OnScriptExecute();
  CDlgScriptPath dlg(NULL);
  if (dlg.DoModal() == IDOK) m_bModified = 1;
}

// --- help, the parameter frame, the product page ----------------------------------------------

void CFrameScript::ShowHelp(const CString& word) {
  const CString help = STDGlobeInfo()->GetHelpFile(2);
  const HWND shown = word.IsEmpty()
                         ? HtmlHelpW(GetSafeHwnd(), help, HH_DISPLAY_TOPIC, 0)
                         : HtmlHelpW(GetSafeHwnd(), help, HH_DISPLAY_INDEX, reinterpret_cast<DWORD_PTR>(word.GetString()));
  if (shown) return;
  CString text;
  text.Format(L"无法打开帮助文件：%s", help.GetString());
  MessageBox(text, L"Zarnek软件", MB_OK | MB_ICONWARNING);
}

BOOL CFrameScript::OnHelpInfo(HELPINFO*) {
  CViewScript* view = GetViewScript();
  ShowHelp(view ? view->GetSelectionWord(TRUE, FALSE) : CString());
  return FALSE;
}

void CFrameScript::OnScriptHelp() { ShowHelp(CString()); }

void CFrameScript::OnScriptRundialog() {
  if (!ScriptSave()) return;
  CJButtonParam button;
  button.m_sName = m_sFilePath;
  STDGlobeInfo()->RunFunction(L"QN_OpenFrameParam", button.GetString(), L"", L"", L"", L"", L"");
}

CString CFrameScript::GetProductPage() {
  CDataFile sett(SettFile());
  const CString page = sett.GetData(L"FRAME", L"ProductPage", CString());
  if (!page.IsEmpty()) return page;
  CString server = sett.GetData(L"FRAME", L"MakerAddress", CString());
  server.Trim();
  if (server.IsEmpty()) server = kDefaultServer;
  if (server.Find(L"://") < 0) server = L"https://" + server;
  while (server.Right(1) == L"/") server.Truncate(server.GetLength() - 1);
  return server + L"/product.php";
}

void CFrameScript::OnScriptWeb() {
  // Only a web address goes to the shell: a path set there would be opened
  // or started as a program.
  const CString page = GetProductPage();
  const CString lower = CString(page).MakeLower();
  if (lower.Find(L"http://") != 0 && lower.Find(L"https://") != 0) {
    MessageBox(L"产品页地址不是网址：" + page, L"Zarnek软件", MB_OK | MB_ICONWARNING);
    return;
  }
  ShellExecuteW(GetSafeHwnd(), L"open", page, NULL, NULL, SW_SHOWMAXIMIZED);
}
