/*
 * A message pane whose lines act as links on a double click. A line with LINE: marks and scrolls
 * to that line in the script view of the enclosing frame; otherwise a line with FILE: can open an
 * existing script file. The message then goes on to the edit control.
 */
#include "ViewOutput.h"

#include <afxext.h>

#include <algorithm>

#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "ViewScript.h"

IMPLEMENT_DYNCREATE(CViewOutput, CEditView)

BEGIN_MESSAGE_MAP(CViewOutput, CEditView)
  ON_WM_LBUTTONDBLCLK()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CViewOutput::CViewOutput() {}
CViewOutput::~CViewOutput() {}

void CViewOutput::OnInitialUpdate() {
  CEditView::OnInitialUpdate();
  ModifyStyle(WS_VSCROLL | WS_HSCROLL, 0);
}

void CViewOutput::OnDraw(CDC*) {}

void CViewOutput::OnSize(UINT nType, int cx, int cy) { CEditView::OnSize(nType, cx, cy); }

void CViewOutput::OnLButtonDblClk(UINT nFlags, CPoint point) {
  CEdit& edit = GetEditCtrl();
  // CharFromPos packs the line index in the high word and the character index in the low word.
  const int nLine = HIWORD((DWORD)edit.CharFromPos(point));
  wchar_t buf[1025] = {0};
  const int nRead = edit.GetLine(nLine, buf, 1024);
  if (nRead <= 0) return;
  // GetLine does not end the text with a null, so the length is passed along.
  const CString text(buf, nRead);
  int at = text.Find(L"LINE:");
  if (at >= 0) {
    // Messages count lines from 1, the buffer from 0: LINE:12 gives 11, and a missing number gives
    // -1, which is raised to 0 below.
    int n = _wtoi(text.Mid(at + 5)) - 1;
    CWnd* pFrame = GetParent();
    // Climbs to the fourth ancestor at most.
    for (int i = 0; i < 3 && pFrame; ++i) pFrame = pFrame->GetParent();
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(pFrame);
    CViewScript* script = frame ? dynamic_cast<CViewScript*>(frame->GetActiveView()) : NULL;
    CCrystalTextBuffer* buffer = script ? script->LocateTextBuffer() : NULL;
    if (buffer && buffer->GetLineCount() > 0) {
      // Past the end: the last line; below the first: the first.
      n = std::min(n, buffer->GetLineCount() - 1);
      n = std::max(n, 0);
      buffer->SetLineFlag(n, CViewScript::LF_SCRIPT_ERROR, TRUE, TRUE);
      script->ScrollToLine(std::max(0, n - script->GetScreenLines() / 2));
    }
  } else if ((at = text.Find(L"FILE:")) >= 0) {
    CString path = text.Mid(at + 5);
    CFileFind finder;
    if (!path.IsEmpty() && finder.FindFile(path)) {
      CString ext = CStringOpr::getExt(path);
      ext.MakeLower();
      if (ext == L".qnf") STDGlobeInfo()->RunFunction(L"QN_OpenFrameScript", path, L"", L"", L"", L"", L"");
    }
  }
  Default();
}
