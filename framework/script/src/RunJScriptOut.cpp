/*
 * Holds what a script run produced and presents it according to the kind of the current action:
 * kind 1 is a report, written in Word or as plain text when no Word can be had, and kind 2 goes to
 * the Excel methods of the same class. The out mode then decides who receives it: mode 0 leaves
 * the opened document with the user, mode 1 brings the content back into the result. Word is
 * started on first request and held in m_cWordApp and m_cWordDoc. Construction, assignment and
 * destruction all pass through Reset, which closes whatever is still held.
 */
#include "RunJScriptOut.h"

#include <afxcmn.h>
#include <afxole.h>
#include <afxwin.h>
#include <word.h>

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
      // For "a\r\nb" the CR adds "a" and the LF is stepped over here, so no empty line comes
      // between "a" and "b".
      if (c == L'\r' && i + 1 < text.GetLength() && text[i + 1] == L'\n') i++;
    } else {
      line += c;
    }
  }
  // Text after the last line end still counts, but a closing line end adds nothing more: "a\n"
  // gives one line, "a\n\n" gives "a" and one empty line.
  if (!line.IsEmpty()) lines.Add(line);
}

// Reads a file into bytes and deletes it; the bytes are empty when it
// cannot be read.
void TakeFileBytes(const CString& path, CByteArray& bytes) {
  bytes.RemoveAll();
  try {
    if (!CStringOpr::ReadFileToByteArray(path, bytes)) bytes.RemoveAll();
  } catch (CException* e) {
    e->Delete();
    bytes.RemoveAll();
  }
  DeleteFileW(path);
}

}  // namespace

// The flag belongs to the running-script state, not to this result, so one warning silences the
// repeats from other results too. GetWordApp and GetExcelApp clear it once their program has
// started, and a later failure is told again.
void CRunJScriptOut::WarnOnce(int& warned, const wchar_t* text) {
  if (warned) return;
  CWnd* owner = RunningScript().m_pOwner;
  if (owner && owner->GetSafeHwnd())
    owner->MessageBox(text);
  else
    AfxMessageBox(text, MB_OK);
  warned = 1;
}

CRunJScriptOut::CRunJScriptOut() : m_nErrorLine(-1), m_nOutMode(0), m_pProgress(nullptr), m_pStatusBar(nullptr) {
  Reset();
}

CRunJScriptOut::CRunJScriptOut(const JScript& script)
    : JScript(script), m_nErrorLine(-1), m_nOutMode(0), m_pProgress(nullptr), m_pStatusBar(nullptr) {
  // Must come before the filling below, because it resets m_cDatabase. The script's own layers and
  // fonts go in first, then the system ones, then the user ones; without a frame only the script's
  // own are there.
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

// The assignment does not touch the progress and status bar pointers, so a copy starts without
// either.
CRunJScriptOut::CRunJScriptOut(const CRunJScriptOut& other)
    : JScript(other), m_nErrorLine(-1), m_nOutMode(0), m_pProgress(nullptr), m_pStatusBar(nullptr) {
  *this = other;
}

CRunJScriptOut::~CRunJScriptOut() {
  // Quits a Word that is still held. After a hand-over to the user the handles are empty, and
  // nothing is closed.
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
  ResetWord();
  CloseExcel();
}

// Closes the document and quits Word, saving neither. Without a Word application only the document
// handle is dropped. Close and Quit have separate try blocks, so a document that refuses to close
// does not keep Word running.
void CRunJScriptOut::ResetWord() {
  if (!m_cWordApp.m_lpDispatch) {
    m_cWordDoc.ReleaseDispatch();
    return;
  }
  COleVariant no(short(0)), original(short(1));
  try {
    if (m_cWordDoc.m_lpDispatch) {
      _WordDocument doc;
      doc.COleDispatchDriver::operator=(m_cWordDoc);
      doc.Close(&no, &original, &no);
    }
  } catch (CException* e) {
    e->Delete();
  }
  try {
    _WordApplication app;
    app.COleDispatchDriver::operator=(m_cWordApp);
    app.Quit(&no, &original, &no);
  } catch (CException* e) {
    e->Delete();
  }
  m_cWordDoc.ReleaseDispatch();
  m_cWordApp.ReleaseDispatch();
}

// Gives a second reference to the held Word, or starts one with a new document. On failure the
// returned object has no dispatch, which the caller must test before using it.
_WordApplication CRunJScriptOut::GetWordApp() {
  _WordApplication app;
  if (m_cWordApp.m_lpDispatch) {
    app.COleDispatchDriver::operator=(m_cWordApp);
    return app;
  }
  CRunningScript& rs = RunningScript();
  if (AfxOleInit() && app.CreateDispatch(L"Word.Application")) {
    rs.m_bWordWarned = 0;
    try {
      WordDocuments docs(app.GetDocuments());
      COleVariant missing(long(DISP_E_PARAMNOTFOUND), VT_ERROR), zero(short(0));
      m_cWordDoc.AttachDispatch(docs.Add(&missing, &zero));
    } catch (CException* e) {
      // A Word that cannot add a document is no Word to write into.
      e->Delete();
      COleVariant no(short(0)), original(short(1));
      try {
        app.Quit(&no, &original, &no);
      } catch (CException* e2) {
        e2->Delete();
      }
      // Leaves app without a dispatch, so the test below fails and control falls through to the
      // warning.
      app.ReleaseDispatch();
    }
    if (app.m_lpDispatch) {
      m_cWordApp = app;
      return app;
    }
  }
  WarnOnce(rs.m_bWordWarned, L"请检查是否正确安装了Microsoft Office Word软件!");
  return _WordApplication();
}

// The target's own Word and Excel are closed first. The other result's handles are not taken over,
// so two results never quit the same Word through this copy.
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

// Returns 0 only when no valid action is current; 1 says that the showing was attempted, not that
// it succeeded.
int CRunJScriptOut::ShowReusltData() {
  if (m_nCurAct < 0 || m_nCurAct >= m_aAction.GetSize()) return 0;
  if (m_pStatusBar) {
    // The run has ended and the state has let go of its bar by now: the
    // text goes to the result's own bar.
    CRunningScript& rs = RunningScript();
    CStatusBar* const kept = rs.m_pStatusBar;
    rs.m_pStatusBar = m_pStatusBar;
    rs.SetBarInfo(L"结果显示...");
    // The state gets back the bar it had, even if that was null.
    rs.m_pStatusBar = kept;
  }
  const int kind = m_aAction.GetAt(m_nCurAct).m_nKind;
  _WordApplication word;
  if (kind == 1) word = GetWordApp();
  if (kind == 1 && word.m_lpDispatch) {
    ShowWordReport(word);
  } else if (kind == 1) {
    // The report as a text file: kept as bytes for the caller's view, or
    // opened for the user (the file stays for the opener).
    const CString path = CStringOpr::GetTempFilePath(L"~QnZkTemp.txt", 1);
    CStringArray lines;
    SplitLines(m_sPlainOut, lines);
    if (!path.IsEmpty() && CStringOpr::SaveTextFile(lines, path)) {
      if (m_nOutMode == 1) {
        TakeFileBytes(path, m_aReport);
      } else {
        CWnd* main = AfxGetMainWnd();
        CStringOpr::ShellExecuteExW(main ? main->GetSafeHwnd() : NULL, L"open", path, NULL, NULL, SW_SHOWMAXIMIZED,
                                    0);
      }
    } else if (!path.IsEmpty()) {
      // A failed save may have left a partial file behind.
      DeleteFileW(path);
    }
  } else if (kind == 2) {
    ShowExcelResult();
  }
  if (m_pProgress) m_pProgress->SetPos(100);
  return 1;
}

void CRunJScriptOut::ShowWordReport(_WordApplication& word) {
  if (m_nOutMode == 0) {
    // Word stays open with the report for the user.
    try {
      word.SetVisible(TRUE);
    } catch (CException* e) {
      e->Delete();
    }
    // Letting go of the references without Quit is what hands Word over: with m_cWordApp empty, a
    // later ResetWord returns early and leaves the user's window open.
    word.ReleaseDispatch();
    m_cWordDoc.ReleaseDispatch();
    m_cWordApp.ReleaseDispatch();
    return;
  }
  if (m_nOutMode != 1 || !m_cWordDoc.m_lpDispatch) return;
  const CString path = CStringOpr::GetTempFilePath(L"~QnZkTemp.rtf", 1);
  if (path.IsEmpty()) return;
  // Emptied up front, so that a failure below leaves no earlier report behind.
  m_aReport.RemoveAll();
  try {
    CString folder;
    CStringOpr::getPath(path, folder);
    word.ChangeFileOpenDirectory(folder);
    _WordDocument doc;
    doc.COleDispatchDriver::operator=(m_cWordDoc);
    COleVariant file(path), rtf(short(6)), no(short(0)), empty(L""), original(short(1));
    doc.SaveAs(&file, &rtf, &no, &empty, &no, &empty, &no, &no, &no, &no, &no);
    doc.Close(&no, &original, &no);
    // The document is closed before its file is read, since Word holds the file while it is open.
    // Word itself stays held until the next Reset.
    m_cWordDoc.ReleaseDispatch();
    TakeFileBytes(path, m_aReport);
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
    DeleteFileW(path);
  }
}
