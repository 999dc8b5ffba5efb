// The find and replace dialogs of the script editor. The edit fields hold
// UTF-16 text; searches and replacements take it as 8-bit text, and every
// length (the selected match, the moves after a replacement) counts bytes.
#include <algorithm>
#include <cstring>
#include <string>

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

void CEditReplaceDlg::ReplaceFound() {
  CStringA newText = WCharToChar(m_sNewText);
  const int nShift = newText.GetLength() - WCharToChar(m_sText).GetLength();
  m_pBuddy->ReplaceSelection(newText.GetString());
  if (m_bEnableScopeSelection) {
    if (m_ptBlockBegin.y == m_ptFoundAt.y && m_ptBlockBegin.x > m_ptFoundAt.x) m_ptBlockBegin.x += nShift;
    if (m_ptBlockEnd.y == m_ptFoundAt.y && m_ptBlockEnd.x > m_ptFoundAt.x) m_ptBlockEnd.x += nShift;
  }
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

// Replace All finds every match first, on the text as it stands: each search
// resumes where the last match ended, as it would after replacing it, so the
// matches are those the replacements one by one would meet. The stretch from
// the first match to the end of the last then changes in one deletion and
// one insertion, one undo step.
void CEditReplaceDlg::OnEditReplaceAll() {
  if (!UpdateData() || m_sText.IsEmpty()) return;
  const CStringA what = WCharToChar(m_sText), with = WCharToChar(m_sNewText);
  CCrystalTextBuffer* pBuf = m_pBuddy->LocateTextBuffer();
  if (what.IsEmpty() || !pBuf) return;
  const DWORD dwFlags = SearchFlags(m_bMatchCase, m_bWholeWord);
  std::vector<Match> matches;
  CPoint ptFrom = m_ptCurrentPos;
  if (m_bFound) {
    // The selected match is replaced as it stands.
    CPoint ptStart, ptEnd;
    m_pBuddy->GetSelection(ptStart, ptEnd);
    if (ptStart != ptEnd) matches.push_back({ptStart, ptEnd});
    ptFrom = matches.empty() ? m_ptFoundAt : ptEnd;
  }
  std::vector<CPoint> found;
  if (m_nScope == 0) {
    m_pBuddy->FindAllInBlock(what, ptFrom, m_ptBlockBegin, m_ptBlockEnd, dwFlags, found);
  } else {
    const int nLast = pBuf->GetLineCount() - 1;
    m_pBuddy->FindAllInBlock(what, ptFrom, CPoint(0, 0), CPoint(pBuf->GetLineLength(nLast), nLast), dwFlags, found);
  }
  matches.reserve(matches.size() + found.size());
  for (const CPoint& ptAt : found) matches.push_back({ptAt, CPoint(ptAt.x + what.GetLength(), ptAt.y)});
  m_bFound = FALSE;
  m_ptCurrentPos = m_nScope == 0 ? m_ptBlockBegin : CPoint(0, 0);
  if (matches.empty()) return;

  // The view is painted once, at the end, not at every match it scrolls to.
  m_pBuddy->SetRedraw(FALSE);
  if (!ReplaceStretch(pBuf, matches, with)) {
    // Text the stretch cannot carry (a zero byte, a lone carriage return):
    // one match after the other, from the last, so the earlier stay where they were found.
    pBuf->BeginUndoGroup();
    for (size_t i = matches.size(); i-- > 0;) {
      CPoint ptStart = matches[i].first, ptEnd = matches[i].second;
      m_pBuddy->SetSelection(ptStart, ptEnd);
      m_pBuddy->ReplaceSelection(with);
    }
    pBuf->FlushUndoGroup(m_pBuddy);
    // The last replacement selected, moved by those before it on its line.
    if (with.Find('\r') < 0) {
      CPoint ptStart = matches.back().first;
      for (size_t i = 0; i + 1 < matches.size(); ++i)
        if (matches[i].first.y == ptStart.y) ptStart.x += with.GetLength() - (matches[i].second.x - matches[i].first.x);
      CPoint ptEnd(ptStart.x + with.GetLength(), ptStart.y);
      m_pBuddy->SetAnchor(ptEnd);
      m_pBuddy->SetSelection(ptStart, ptEnd);
      m_pBuddy->SetCursorPos(ptEnd);
      m_pBuddy->EnsureVisible(ptEnd);
    }
  }
  m_ptFoundAt = m_pBuddy->GetCursorPos();
  m_pBuddy->SetRedraw(TRUE);
  m_pBuddy->Invalidate(FALSE);
}

// The new text of the stretch, built in one pass; FALSE (nothing changed)
// when the stretch holds a byte that its text could not carry back.
BOOL CEditReplaceDlg::ReplaceStretch(CCrystalTextBuffer* pBuf, const std::vector<Match>& matches, const CStringA& with) {
  const CPoint ptFirst = matches.front().first, ptLast = matches.back().second;
  for (int y = ptFirst.y; y <= ptLast.y; ++y) {
    const char* p = pBuf->GetLineChars(y);
    const int n = pBuf->GetLineLength(y);
    if (p && n > 0 && (std::memchr(p, 0, (size_t)n) || std::memchr(p, 0x0d, (size_t)n))) return FALSE;
  }
  int nWithBreaks = 0;
  for (int i = 0; i < with.GetLength(); ++i)
    if (with[i] == 0x0d) nWithBreaks++;
  std::string text, old;
  size_t nBytes = 0;
  for (int y = ptFirst.y; y <= ptLast.y; ++y) nBytes += (size_t)pBuf->GetLineLength(y) + 2;
  old.reserve(nBytes);
  text.reserve(nBytes + matches.size() * (size_t)std::max(0, with.GetLength() - (matches[0].second.x - matches[0].first.x)));
  // Where the text being built ends, as the buffer will place it.
  CPoint ptOut = ptFirst, ptLastStart = ptFirst;
  auto advance = [&](const char* p, int n) {
    for (int i = 0; i < n; ++i) {
      if (p[i] != 0x0d) {
        ptOut.x++;
        continue;
      }
      ptOut.y++;
      ptOut.x = 0;
      if (i + 1 < n && p[i + 1] == 0x0a) i++;
    }
  };
  // The bytes from a to b go into both texts, as they were; the records
  // keep them so, whatever the code page makes of them.
  auto copy = [&](CPoint a, CPoint b) {
    for (int y = a.y; y <= b.y; ++y) {
      const char* p = pBuf->GetLineChars(y);
      const int x0 = y == a.y ? a.x : 0, x1 = y == b.y ? b.x : pBuf->GetLineLength(y);
      if (p && x1 > x0) {
        text.append(p + x0, (size_t)(x1 - x0));
        old.append(p + x0, (size_t)(x1 - x0));
      }
      if (y < b.y) {
        text += "\r\n";
        old += "\r\n";
      }
    }
  };
  // Lines inside the stretch keep their flags (bookmarks, breakpoints),
  // moved down by the line breaks the replacements add before them.
  std::vector<std::pair<int, DWORD>> flags;
  CPoint ptPrev = ptFirst;
  int nAdded = 0;
  for (const Match& m : matches) {
    for (int y = ptPrev.y + 1; y <= m.first.y; ++y)
      if (DWORD dw = pBuf->GetLineFlags(y)) flags.push_back({y + nAdded, dw});
    copy(ptPrev, m.first);
    const char* p = pBuf->GetLineChars(m.first.y);
    if (p) old.append(p + m.first.x, (size_t)(m.second.x - m.first.x));
    ptOut = m.first.y == ptPrev.y ? CPoint(ptOut.x + m.first.x - ptPrev.x, ptOut.y) : CPoint(m.first.x, ptOut.y + m.first.y - ptPrev.y);
    ptLastStart = ptOut;
    text.append(with.GetString(), (size_t)with.GetLength());
    advance(with.GetString(), with.GetLength());
    nAdded += nWithBreaks;
    ptPrev = m.second;
  }

  if (!pBuf->InternalDeleteText(m_pBuddy, ptFirst.y, ptFirst.x, ptLast.y, ptLast.x)) return TRUE;
  pBuf->BeginUndoGroup();
  pBuf->AddUndoRecord(FALSE, ptFirst, ptLast, old.c_str(), CE_ACTION_REPLACE);
  int nEndLine = ptFirst.y, nEndChar = ptFirst.x;
  pBuf->InternalInsertText(m_pBuddy, ptFirst.y, ptFirst.x, text.c_str(), nEndLine, nEndChar);
  pBuf->AddUndoRecord(TRUE, ptFirst, CPoint(nEndChar, nEndLine), text.c_str(), CE_ACTION_REPLACE);
  for (const auto& f : flags)
    for (DWORD bit = 1; bit; bit <<= 1)
      if (f.second & bit) pBuf->SetLineFlag(f.first, bit, TRUE, FALSE);
  pBuf->FlushUndoGroup(m_pBuddy);

  // As after the last of the replacements one by one: its text selected.
  CPoint ptEnd(nEndChar, nEndLine);
  m_pBuddy->SetAnchor(ptEnd);
  m_pBuddy->SetSelection(ptLastStart, ptEnd);
  m_pBuddy->SetCursorPos(ptEnd);
  m_pBuddy->EnsureVisible(ptEnd);
  // The block moves with the text after the stretch.
  if (m_bEnableScopeSelection && (m_ptBlockEnd.y > ptLast.y || (m_ptBlockEnd.y == ptLast.y && m_ptBlockEnd.x >= ptLast.x))) {
    if (m_ptBlockEnd.y == ptLast.y) m_ptBlockEnd.x += nEndChar - ptLast.x;
    m_ptBlockEnd.y += nEndLine - ptLast.y;
  }
  return TRUE;
}

void CEditReplaceDlg::OnCancel() {
  UpdateData();
  CDialog::OnCancel();
}
