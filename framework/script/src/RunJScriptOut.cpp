#include "RunJScriptOut.h"

#include <afxcmn.h>
#include <afxwin.h>

#include "FrameGlobeInfo.h"
#include "JDwgSet.h"
#include "RunningScript.h"
#include "StringOpr.h"

namespace {

// The plain report as text lines; a lone CR or CR LF ends a line as LF does.
void SplitLines(const CString& text, CStringArray& lines) {
  CString line;
  for (int i = 0; i < text.GetLength(); i++) {
    const wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      lines.Add(line);
      line.Empty();
      if (c == L'\r' && i + 1 < text.GetLength() && text[i + 1] == L'\n') i++;
    } else {
      line += c;
    }
  }
  if (!line.IsEmpty()) lines.Add(line);
}

}  // namespace

CRunJScriptOut::CRunJScriptOut() : m_nErrorLine(-1), m_nOutMode(0), m_pProgress(nullptr), m_pStatusBar(nullptr) {
  Reset();
}

CRunJScriptOut::CRunJScriptOut(const JScript& script)
    : JScript(script), m_nErrorLine(-1), m_nOutMode(0), m_pProgress(nullptr), m_pStatusBar(nullptr) {
  Reset();
  CFrameGlobeInfo* frame = FrameGlobeInfo();
  m_cDatabase.m_aLayer = script.m_aLayer;
  m_cDatabase.m_aFont = script.m_aFont;
  if (frame) {
    m_cDatabase.m_aLayer.Append(CJDwgSet::GetNoLogicLayer(frame->m_arrSysLayer));
    m_cDatabase.m_aLayer.Append(CJDwgSet::GetNoLogicLayer(frame->m_arrUserLayer));
    m_cDatabase.m_aFont.Append(CJDwgSet::GetNoLogicFont(frame->m_arrSysFont));
    m_cDatabase.m_aFont.Append(CJDwgSet::GetNoLogicFont(frame->m_arrUserFont));
    m_cDatabase.m_DimStyle = frame->m_SysDimStyle;
  }
  m_sScriptPath = script.m_sFilePath;
}

CRunJScriptOut::CRunJScriptOut(const CRunJScriptOut& other)
    : JScript(other), m_nErrorLine(-1), m_nOutMode(0), m_pProgress(nullptr), m_pStatusBar(nullptr) {
  *this = other;
}

CRunJScriptOut::~CRunJScriptOut() {
  Reset();
  // A running-script state that still names this result forgets it.
  CRunningScript& rs = RunningScript();
  if (rs.m_pCurOut == this) rs.m_pCurOut = nullptr;
}

void CRunJScriptOut::Reset() {
  m_cDatabase.Reset();
  m_cTableOut.ResetParam(1);
  m_aTitle.Reset();
  m_aScript.Reset();
}

CRunJScriptOut& CRunJScriptOut::operator=(const CRunJScriptOut& other) {
  if (this == &other) return *this;
  Reset();
  JScript::operator=(other);
  m_sSpare = other.m_sSpare;
  m_sError = other.m_sError;
  m_nErrorLine = other.m_nErrorLine;
  m_aOutLines.Copy(other.m_aOutLines);
  m_cDatabase = other.m_cDatabase;
  m_sScriptPath = other.m_sScriptPath;
  m_nOutMode = other.m_nOutMode;
  m_aReport.Copy(other.m_aReport);
  m_sPlainOut = other.m_sPlainOut;
  m_cTableOut = other.m_cTableOut;
  m_aTitle = other.m_aTitle;
  m_aScript = other.m_aScript;
  return *this;
}

int CRunJScriptOut::ShowReusltData() {
  if (m_nCurAct < 0 || m_nCurAct >= m_aAction.GetSize()) return 0;
  if (m_pStatusBar) RunningScript().SetBarInfo(L"结果显示...");
  const int kind = m_aAction.GetAt(m_nCurAct).m_nKind;
  if (kind == 1) {
    // The report as a text file: kept as bytes for the caller's view, or
    // opened for the user (the file stays for the opener).
    const CString path = CStringOpr::GetTempFilePath(L"~QnZkTemp.txt", 1);
    CStringArray lines;
    SplitLines(m_sPlainOut, lines);
    if (!path.IsEmpty() && CStringOpr::SaveTextFile(lines, path)) {
      if (m_nOutMode == 1) {
        m_aReport.RemoveAll();
        try {
          CStringOpr::ReadFileToByteArray(path, m_aReport);
        } catch (CException* e) {
          e->Delete();
          m_aReport.RemoveAll();
        }
        DeleteFileW(path);
      } else {
        CWnd* main = AfxGetMainWnd();
        CStringOpr::ShellExecuteExW(main ? main->GetSafeHwnd() : NULL, L"open", path, NULL, NULL, SW_SHOWMAXIMIZED,
                                    0);
      }
    } else if (!path.IsEmpty()) {
      DeleteFileW(path);
    }
  }
  if (m_pProgress) m_pProgress->SetPos(100);
  return 1;
}
