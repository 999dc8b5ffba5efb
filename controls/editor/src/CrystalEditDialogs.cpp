// The find and replace dialogs of the script editor. The edit fields hold
// UTF-16 text; searches and replacements take it as 8-bit text, and every
// length (the selected match, the moves after a replacement) counts bytes.
#include <vector>

#include "CCrystalEditView.h"
#include "CCrystalTextBuffer.h"
#include "CEditReplaceDlg.h"
#include "CFindTextDlg.h"
#include "StringOpr.h"

namespace {

DWORD SearchFlags(BOOL bMatchCase, BOOL bWholeWord) {
  return (bMatchCase ? FIND_MATCH_CASE : 0) | (bWholeWord ? FIND_WHOLE_WORD : 0);
}

// Whether the dialog's find field holds text.
BOOL HasFindText(CWnd* pDlg) {
  CWnd* pEdit = pDlg->GetDlgItem(IDC_EDIT_TEXT);
  return pEdit && pEdit->GetWindowTextLength() > 0;
}

void EnableItem(CWnd* pDlg, int nID, BOOL bEnable) {
  if (CWnd* pItem = pDlg->GetDlgItem(nID)) pItem->EnableWindow(bEnable);
}

}  // namespace

// --- find ---------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CFindTextDlg, CDialog)
  ON_EN_CHANGE(IDC_EDIT_TEXT, &CFindTextDlg::OnChangeEditText)
END_MESSAGE_MAP()

CFindTextDlg::CFindTextDlg(CCrystalTextView* pBuddy, CWnd* pParent)
    : CDialog(IDD_EDIT_FIND, pParent),
      m_pBuddy(pBuddy),
      m_ptCurrentPos(0, 0),
      m_nDirection(1),
      m_bMatchCase(FALSE),
      m_bWholeWord(FALSE) {}

void CFindTextDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Radio(pDX, IDC_EDIT_DIRECTION_UP, m_nDirection);
  DDX_Check(pDX, IDC_EDIT_MATCH_CASE, m_bMatchCase);
  DDX_Text(pDX, IDC_EDIT_TEXT, m_sText);
  DDX_Check(pDX, IDC_EDIT_WHOLE_WORD, m_bWholeWord);
}

BOOL CFindTextDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  OnChangeEditText();
  return TRUE;
}

void CFindTextDlg::OnChangeEditText() { EnableItem(this, IDOK, HasFindText(this)); }

void CFindTextDlg::OnOK() {
  if (!UpdateData()) return;
  if (m_sText.IsEmpty()) return;
  DWORD dwFlags = SearchFlags(m_bMatchCase, m_bWholeWord);
  if (m_nDirection == 0) dwFlags |= FIND_DIRECTION_UP;
  CStringA what = WCharToChar(m_sText);
  CPoint ptTextPos;
  if (!m_pBuddy->FindTextW(what.GetString(), m_ptCurrentPos, dwFlags, TRUE, &ptTextPos)) {
    m_ptCurrentPos = CPoint(0, 0);
    return;
  }
  m_pBuddy->HighlightText(ptTextPos, what.GetLength());
  CDialog::OnOK();
}

void CFindTextDlg::OnCancel() {
  UpdateData();
  CDialog::OnCancel();
}

// --- replace ------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CEditReplaceDlg, CDialog)
  ON_EN_CHANGE(IDC_EDIT_TEXT, &CEditReplaceDlg::OnChangeEditText)
  ON_BN_CLICKED(IDC_EDIT_FINDNEXT, &CEditReplaceDlg::OnEditSkip)
  ON_BN_CLICKED(IDC_EDIT_REPLACE, &CEditReplaceDlg::OnEditReplace)
  ON_BN_CLICKED(IDC_EDIT_REPLACE_ALL, &CEditReplaceDlg::OnEditReplaceAll)
END_MESSAGE_MAP()

CEditReplaceDlg::CEditReplaceDlg(CCrystalEditView* pBuddy)
    : CDialog(IDD_EDIT_REPLACE, pBuddy),
      m_pBuddy(pBuddy),
      m_bFound(FALSE),
      m_ptFoundAt(0, 0),
      m_bEnableScopeSelection(TRUE),
      m_ptCurrentPos(0, 0),
      m_ptBlockBegin(0, 0),
      m_ptBlockEnd(0, 0),
      m_bMatchCase(FALSE),
      m_bWholeWord(FALSE),
      m_nScope(-1) {}

void CEditReplaceDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_EDIT_MATCH_CASE, m_bMatchCase);
  DDX_Check(pDX, IDC_EDIT_WHOLE_WORD, m_bWholeWord);
  DDX_Text(pDX, IDC_EDIT_TEXT, m_sText);
  DDX_Text(pDX, IDC_EDIT_REPLACE_WITH, m_sNewText);
  DDX_Radio(pDX, IDC_EDIT_SCOPE_SELECTION, m_nScope);
}

BOOL CEditReplaceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  UpdateButtons();
  EnableItem(this, IDC_EDIT_SCOPE_SELECTION, m_bEnableScopeSelection);
  m_bFound = FALSE;
  return TRUE;
}

// Find Next, Replace and Replace All act only on a find text: an empty one
// matches where it starts, and a replacement loop would never advance.
void CEditReplaceDlg::UpdateButtons() {
  BOOL bText = HasFindText(this);
  EnableItem(this, IDC_EDIT_FINDNEXT, bText);
  EnableItem(this, IDC_EDIT_REPLACE, bText);
  EnableItem(this, IDC_EDIT_REPLACE_ALL, bText);
}

void CEditReplaceDlg::OnChangeEditText() { UpdateButtons(); }

BOOL CEditReplaceDlg::DoHighlightText() {
  DWORD dwFlags = SearchFlags(m_bMatchCase, m_bWholeWord);
  CStringA what = WCharToChar(m_sText);
  BOOL bFound;
  if (m_nScope == 0)
    bFound = m_pBuddy->FindTextInBlock(what.GetString(), m_ptFoundAt, m_ptBlockBegin, m_ptBlockEnd, dwFlags, FALSE,
                                       &m_ptFoundAt);
  else
    bFound = m_pBuddy->FindTextW(what.GetString(), m_ptFoundAt, dwFlags, FALSE, &m_ptFoundAt);
  if (!bFound) {
    m_ptCurrentPos = m_nScope == 0 ? m_ptBlockBegin : CPoint(0, 0);
    return FALSE;
  }
  m_pBuddy->HighlightText(m_ptFoundAt, what.GetLength());
  return TRUE;
}

// A replacement at ptAt moves the block's ends that lie right of it on its
// line by what it adds (only along the line, even when the new text breaks it).
void CEditReplaceDlg::ShiftBlock(const CPoint& ptAt, int nShift) {
  if (!m_bEnableScopeSelection) return;
  if (m_ptBlockBegin.y == ptAt.y && m_ptBlockBegin.x > ptAt.x) m_ptBlockBegin.x += nShift;
  if (m_ptBlockEnd.y == ptAt.y && m_ptBlockEnd.x > ptAt.x) m_ptBlockEnd.x += nShift;
}

void CEditReplaceDlg::ReplaceFound() {
  CStringA newText = WCharToChar(m_sNewText);
  const int nShift = newText.GetLength() - WCharToChar(m_sText).GetLength();
  m_pBuddy->ReplaceSelection(newText.GetString());
  ShiftBlock(m_ptFoundAt, nShift);
  // The search goes on after the inserted text (its end, also when it holds
  // a line break), so a replacement that contains the find text is not found again.
  m_ptFoundAt = m_pBuddy->GetCursorPos();
}

void CEditReplaceDlg::OnEditSkip() {
  if (!UpdateData() || m_sText.IsEmpty()) return;
  if (m_bFound)
    m_ptFoundAt.x += 1;
  else
    m_ptFoundAt = m_ptCurrentPos;
  m_bFound = DoHighlightText();
}

void CEditReplaceDlg::OnEditReplace() {
  if (!UpdateData() || m_sText.IsEmpty()) return;
  if (!m_bFound) {
    m_ptFoundAt = m_ptCurrentPos;
    m_bFound = DoHighlightText();
    return;
  }
  ReplaceFound();
  m_bFound = DoHighlightText();
}

// Replace All replaces as Replace pressed again and again would, and leaves
// the same history: each match deleted ("Delete Selection") and the new
// text inserted ("Replace"), two undo steps per match. The selected match
// goes as one press does; the matches after it are found in one pass over
// the text as it stands (each search resumes at a match's end, where the
// next press would resume after the new text), and the buffer replaces them
// all in one pass, with the records each press would have made.
void CEditReplaceDlg::OnEditReplaceAll() {
  if (!UpdateData() || m_sText.IsEmpty()) return;
  if (!m_bFound) {
    m_ptFoundAt = m_ptCurrentPos;
    m_bFound = DoHighlightText();
  }
  if (!m_bFound) return;
  // The view is painted once, at the end, not at every match it scrolls to.
  m_pBuddy->SetRedraw(FALSE);
  ReplaceFound();
  CCrystalTextBuffer* pBuf = m_pBuddy->LocateTextBuffer();
  if (pBuf && m_pBuddy->QueryEditable())
    ReplaceTheRest(pBuf);
  else
    while ((m_bFound = DoHighlightText()) != FALSE) ReplaceFound();
  m_bFound = FALSE;
  m_ptCurrentPos = m_nScope == 0 ? m_ptBlockBegin : CPoint(0, 0);
  m_pBuddy->SetRedraw(TRUE);
  m_pBuddy->Invalidate(FALSE);
}

// The matches from the found position on, each replaced after the one
// before: a match counts while it starts inside the block as the block
// stands when its turn comes (the block's ends move on their line by what
// each replacement adds, as one press moves them).
void CEditReplaceDlg::ReplaceTheRest(CCrystalTextBuffer* pBuf) {
  const CStringA what = WCharToChar(m_sText), with = WCharToChar(m_sNewText);
  const int nWhat = what.GetLength(), nShift = with.GetLength() - nWhat;
  if (nWhat == 0) return;
  const DWORD dwFlags = SearchFlags(m_bMatchCase, m_bWholeWord);
  std::vector<CPoint> found;
  if (m_nScope == 0) {
    m_pBuddy->FindAllInBlock(what, m_ptFoundAt, m_ptBlockBegin, m_ptBlockEnd, dwFlags, found);
  } else {
    const int nLast = pBuf->GetLineCount() - 1;
    m_pBuddy->FindAllInBlock(what, m_ptFoundAt, CPoint(0, 0), CPoint(pBuf->GetLineLength(nLast), nLast), dwFlags,
                             found);
  }
  CCrystalTextBuffer::CReplaceRun run(with);
  size_t nTaken = 0;
  CPoint ptLast;
  for (const CPoint& ptOld : found) {
    const CPoint ptNow = run.Now(ptOld);
    if (m_nScope == 0 && (m_ptBlockBegin == m_ptBlockEnd || ptNow.y > m_ptBlockEnd.y ||
                          (ptNow.y == m_ptBlockEnd.y && ptNow.x >= m_ptBlockEnd.x)))
      break;
    ShiftBlock(ptNow, nShift);
    ptLast = run.Replace(ptOld, nWhat);
    nTaken++;
  }
  if (nTaken == 0) return;
  found.resize(nTaken);
  // The first search would have scrolled to the first match.
  m_pBuddy->EnsureVisible(CPoint(found[0].x + nWhat, found[0].y));
  if (!pBuf->ReplaceEach(m_pBuddy, found, nWhat, with, CE_ACTION_DELSEL, CE_ACTION_REPLACE)) return;
  // As after the last press: its new text selected, the search to go on after it.
  CPoint ptEnd = run.EndOfNewText(ptLast);
  m_pBuddy->SetAnchor(ptEnd);
  m_pBuddy->SetSelection(ptLast, ptEnd);
  m_pBuddy->SetCursorPos(ptEnd);
  m_pBuddy->EnsureVisible(ptEnd);
  m_ptFoundAt = m_pBuddy->GetCursorPos();
}

void CEditReplaceDlg::OnCancel() {
  UpdateData();
  CDialog::OnCancel();
}
