// The word view: formatting commands, RTF files, the frame's bars kept in
// step with the selection, and protected fields between red parentheses.
#include "ViewWord.h"

#include <algorithm>

#include "FrameDict.h"
#include "FrameWord.h"
#include "MainToolBar.h"
#include "StringOpr.h"
#include "WndOpr.h"

IMPLEMENT_DYNCREATE(CViewWord, CView)

namespace view_word {

const int kIndentStep = 320;    // twips, indent without a tab stop to go to
const int kListOffset = 300;    // twips, between number or bullet and text
const int kLineWidth = 12300;   // twips, the line the text wraps at
const int kLongestField = 3;    // characters a protected field may hold

// Only the red component is tested, so any colour with red at 255 counts, not one exact shade.
bool IsRed(COLORREF c) { return GetRValue(c) == 255; }

// The colour a character shows (black for the automatic colour).
COLORREF ColorAt(HWND hRich, long pos) {
  CHARFORMAT2 cf{};
  cf.cbSize = sizeof cf;
  // A failed query reads as black, so such a character does not count as a red parenthesis.
  if (!ZkRichEditCharFormatAt(hRich, pos, &cf)) return 0;
  return (cf.dwEffects & CFE_AUTOCOLOR) ? RGB(0, 0, 0) : cf.crTextColor;
}

// A bar of the word frame by its id; none outside a word frame.
template <class Bar>
Bar* WordFrameBar(const CViewWord* view, UINT nID) {
  CFrameWnd* f = view->m_bWordFrame ? view->GetParentFrame() : nullptr;
  CWnd* bar = f ? f->GetDescendantWindow((int)nID, TRUE) : nullptr;  // docked bars sit in dock bars
  // A missing bar and a bar of another class both come out null, so callers have to test the
  // result.
  return dynamic_cast<Bar*>(bar);
}

}  // namespace view_word

BEGIN_MESSAGE_MAP(CViewWord, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_MESSAGE(WM_SETTEXT, &CViewWord::OnSetText)
  ON_MESSAGE(WM_GETTEXT, &CViewWord::OnGetText)
  ON_MESSAGE(WM_GETTEXTLENGTH, &CViewWord::OnGetTextLength)
  ON_MESSAGE(WM_HELP, &CViewWord::OnHelp)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, &CViewWord::OnIdleUpdateCmdUI)
  ON_NOTIFY(EN_SELCHANGE, CViewWord::IDC_RICHEDIT, &CViewWord::OnEnSelChange)
  ON_EN_CHANGE(CViewWord::IDC_RICHEDIT, &CViewWord::OnChangeRichedit)
  ON_COMMAND(CViewWord::ID_WORD_NEW, &CViewWord::OnFileNew)
  ON_COMMAND(CViewWord::ID_WORD_OPEN, &CViewWord::OnFileOpen)
  ON_COMMAND(CViewWord::ID_WORD_SAVE, &CViewWord::OnFileSave)
  ON_COMMAND(CViewWord::ID_WORD_UNDO, &CViewWord::OnEditUndo)
  ON_COMMAND(CViewWord::ID_WORD_REDO, &CViewWord::OnEditRedo)
  ON_COMMAND(CViewWord::ID_WORD_CUT, &CViewWord::OnEditCut)
  ON_COMMAND(CViewWord::ID_WORD_COPY, &CViewWord::OnEditCopy)
  ON_COMMAND(CViewWord::ID_WORD_PASTE, &CViewWord::OnEditPaste)
  ON_CBN_SELCHANGE(CViewWord::ID_WORD_SIZEBOX, &CViewWord::OnSizeBoxSelChange)
  ON_CBN_EDITCHANGE(CViewWord::ID_WORD_SIZEBOX, &CViewWord::OnSizeBoxEditChange)
  ON_CBN_KILLFOCUS(CViewWord::ID_WORD_SIZEBOX, &CViewWord::OnSizeBoxKillFocus)
  ON_COMMAND(CViewWord::ID_WORD_BOLD, &CViewWord::DoBold)
  ON_COMMAND(CViewWord::ID_WORD_ITALIC, &CViewWord::DoItalic)
  ON_COMMAND(CViewWord::ID_WORD_UNDERLINE, &CViewWord::DoUnderline)
  ON_COMMAND(CViewWord::ID_WORD_STRIKEOUT, &CViewWord::DoStrikethrough)
  ON_COMMAND(CViewWord::ID_WORD_SUPERSCRIPT, &CViewWord::DoSuperscript)
  ON_COMMAND(CViewWord::ID_WORD_SUBSCRIPT, &CViewWord::DoSubscript)
  ON_COMMAND(CViewWord::ID_WORD_LEFT, &CViewWord::DoLeftAlign)
  ON_COMMAND(CViewWord::ID_WORD_CENTER, &CViewWord::DoCenterAlign)
  ON_COMMAND(CViewWord::ID_WORD_RIGHT, &CViewWord::DoRightAlign)
  ON_COMMAND(CViewWord::ID_WORD_INDENT, &CViewWord::DoIndent)
  ON_COMMAND(CViewWord::ID_WORD_OUTDENT, &CViewWord::DoOutdent)
  ON_COMMAND(CViewWord::ID_WORD_BULLET, &CViewWord::DoBullet)
  ON_COMMAND(CViewWord::ID_WORD_NUMBER, &CViewWord::DoNumberList)
  ON_COMMAND(CViewWord::ID_WORD_CIRCLE, &CViewWord::OnCircle)
  ON_COMMAND(CViewWord::ID_WORD_SILVER, &CViewWord::OnSilver)
  ON_COMMAND(CViewWord::ID_WORD_BLUE, &CViewWord::OnBlue)
  ON_COMMAND(CViewWord::ID_WORD_OUTPUT_REPLACE, &CViewWord::OnOutputReplace)
  ON_COMMAND(32817, &CViewWord::OnNothing)
  ON_COMMAND(32821, &CViewWord::OnNothing)
  ON_COMMAND(32826, &CViewWord::OnNothing)
  ON_COMMAND(32836, &CViewWord::OnNothing)
  ON_COMMAND(32844, &CViewWord::OnNothing)
  ON_COMMAND(CViewWord::ID_WORD_FACTOR, &CViewWord::OnNothing)
END_MESSAGE_MAP()

CViewWord::CViewWord() {
  // cbSize tells the rich edit control which version of the structure it is given, so it has to be
  // set before the formats are used.
  memset(&m_paraformat, 0, sizeof m_paraformat);
  m_paraformat.cbSize = sizeof m_paraformat;
  memset(&m_charformat, 0, sizeof m_charformat);
  m_charformat.cbSize = sizeof m_charformat;
}

CViewWord::~CViewWord() = default;

CHARFORMAT2 CViewWord::GetDefaultFormat() {
  CHARFORMAT2 cf;
  memset(&cf, 0, sizeof cf);
  cf.cbSize = sizeof cf;
  // Effects named in the mask but absent from dwEffects are switched off: the default is plain
  // text in explicit black, not the automatic colour. 250 twips are 12.5 points. yOffset is not
  // covered by the mask and has no influence.
  cf.dwMask = CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
  cf.dwEffects = 0;
  cf.yHeight = 250;
  cf.yOffset = 0;
  cf.crTextColor = RGB(0, 0, 0);
  wcscpy(cf.szFaceName, L"宋体");
  return cf;
}

// --- the frame's bars ---------------------------------------------------------------------------------
CMainToolBar* CViewWord::GetToolBarFile() const { return view_word::WordFrameBar<CMainToolBar>(this, IDW_TOOLBAR_FILE); }
CMainToolBar* CViewWord::GetToolBarEdit() const { return view_word::WordFrameBar<CMainToolBar>(this, IDW_TOOLBAR_EDIT); }
CRulerBar* CViewWord::GetRulerBar() const { return view_word::WordFrameBar<CRulerBar>(this, IDW_RULER); }
CStatusBar* CViewWord::GetStatusBar() const { return view_word::WordFrameBar<CStatusBar>(this, IDW_STATUS); }

// --- formats of the selection ----------------------------------------------------------------------
CHARFORMAT2& CViewWord::GetCharFormatSelection() {
  // The result is a shared member that the next call overwrites. The control leaves out of dwMask
  // the attributes that differ within the selection, so a bit has to be tested before its value
  // speaks for the whole selection.
  m_charformat.cbSize = sizeof m_charformat;
  m_wndRichEdit.GetSelectionCharFormat(m_charformat);
  return m_charformat;
}

// Also hands out a shared member; the commands that change the paragraph afterwards work on a
// copy.
PARAFORMAT2& CViewWord::GetParaFormatSelection() {
  m_paraformat.cbSize = sizeof m_paraformat;
  m_paraformat.dwMask = PFM_ALL;
  m_wndRichEdit.GetParaFormat(m_paraformat);
  return m_paraformat;
}

// Takes the format by value, so setting cbSize does not touch the caller's copy. Only attributes
// named in dwMask change. The new snapshot makes the formatting part of the accepted state;
// otherwise a later refused edit would roll it back too.
void CViewWord::SetCharFormat(CHARFORMAT2 cf) {
  cf.cbSize = sizeof cf;
  m_wndRichEdit.SetSelectionCharFormat(cf);
  KeepAcceptedState();
}

// Unlike SetCharFormat this writes cbSize into the caller's structure. The snapshot is taken
// whether or not the control accepted the format.
BOOL CViewWord::SetParaFormat(PARAFORMAT2& pf) {
  pf.cbSize = sizeof pf;
  BOOL ok = m_wndRichEdit.SetParaFormat(pf);
  KeepAcceptedState();
  return ok;
}

void CViewWord::SetWordWrap(int bWordWrap) {
  // With no device, a line width of 0 wraps at the window's edge and 1 turns wrapping off. The
  // control is told only when the value changes, but the value is stored even without a control
  // window.
  if (bWordWrap != m_bWordWrap && m_wndRichEdit.GetSafeHwnd()) m_wndRichEdit.SetTargetDevice(nullptr, bWordWrap ? 0 : 1);
  m_bWordWrap = bWordWrap;
}

void CViewWord::SetCurrentFontName(CString strName) {
  CHARFORMAT2 cf{};
  cf.dwMask = CFM_FACE;
  // At most 31 characters are copied; the zeroed structure supplies the terminator for longer
  // names.
  wcsncpy(cf.szFaceName, strName, LF_FACESIZE - 1);
  SetCharFormat(cf);
}

void CViewWord::SetCurrentFontSize(int nTwips) {
  CHARFORMAT2 cf{};
  cf.dwMask = CFM_SIZE;
  cf.yHeight = nTwips;
  SetCharFormat(cf);
}

void CViewWord::SetCurrentFontColor(COLORREF color, int bForeground) {
  CHARFORMAT2 cf{};
  // The automatic colour is an effect bit, not a colour value: with the bit set the colour field
  // is ignored, with it cleared the given colour counts.
  bool automatic = color == kAutoColor;
  if (bForeground) {
    cf.dwMask = CFM_COLOR;
    cf.dwEffects = automatic ? CFE_AUTOCOLOR : 0;
    cf.crTextColor = automatic ? 0 : color;
  } else {
    cf.dwMask = CFM_BACKCOLOR;
    cf.dwEffects = automatic ? CFE_AUTOBACKCOLOR : 0;
    cf.crBackColor = automatic ? 0 : color;
  }
  SetCharFormat(cf);
}

LRESULT CViewWord::OnSetCurrentFontName(WPARAM, LPARAM lParam) {
  SetCurrentFontName(lParam ? (LPCTSTR)lParam : L"");
  return 0;
}

LRESULT CViewWord::OnSetCurrentFontSize(WPARAM, LPARAM lParam) {
  // The size arrives in points and a point is 20 twips, so 12 becomes 240.
  SetCurrentFontSize((int)lParam * 20);
  return 0;
}

LRESULT CViewWord::OnSetCurrentFontColor(WPARAM wParam, LPARAM lParam) {
  // A nonzero wParam colours the text, zero its background.
  SetCurrentFontColor((COLORREF)lParam, (int)wParam);
  m_wndRichEdit.SetFocus();
  return 0;
}

// --- creation and layout -----------------------------------------------------------------------------
int CViewWord::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  CRect rc;
  GetClientRect(&rc);
  if (!m_wndRichEdit.Create(WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_NOHIDESEL | ES_WANTRETURN,
                            rc, this, IDC_RICHEDIT))
    return -1;
  CHARFORMAT2 cf = GetDefaultFormat();
  m_wndRichEdit.SetDefaultCharFormat(cf);
  m_wndRichEdit.LimitText(16 * 1024 * 1024);  // a document, not a field: typing never stops at 32K
  // The control sends EN_CHANGE and EN_SELCHANGE only if asked here; without those bits neither
  // the field check nor the updates of the bars would follow the user's edits.
  m_wndRichEdit.SetEventMask(ENM_CHANGE | ENM_UPDATE | ENM_KEYEVENTS | ENM_SELCHANGE | ENM_DROPFILES | ENM_PROTECTED |
                             ENM_LINK | 0x00000010 /* drag-and-drop done */);
  m_wndRichEdit.SetFocus();
  CClientDC dc(&m_wndRichEdit);
  // Lines are laid out for this fixed width, so resizing the window does not rewrap the text.
  m_wndRichEdit.SetTargetDevice(dc.GetSafeHdc(), view_word::kLineWidth);
  CClientDC screen(nullptr);
  // Kept for DoFont, which turns twips into pixels with it.
  m_nLogPixelsX = screen.GetDeviceCaps(LOGPIXELSX);
  // The first snapshot, so that even a refused first edit has a state to return to.
  KeepAcceptedState();
  FlashStateBarPane();
  return 0;
}

void CViewWord::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  if (!m_wndRichEdit.GetSafeHwnd()) return;
  m_wndRichEdit.MoveWindow(0, 0, cx, cy);
  // A view of 500 by 300 pixels gets a text rectangle from 15,0 to 482,282.
  CRect fmt(15, 0, cx - 18, cy - 18);
  m_wndRichEdit.SetRect(&fmt);
}

// Same margins as in OnSize, but measured from the control's client area, which leaves out its
// scroll bars.
void CViewWord::UpdateEditRect() {
  CRect rc;
  m_wndRichEdit.GetClientRect(&rc);
  rc.left += 15;
  rc.right -= 18;
  rc.bottom -= 18;
  m_wndRichEdit.SetRect(&rc);
}

void CViewWord::OnSetFocus(CWnd*) {
  if (m_wndRichEdit.GetSafeHwnd()) m_wndRichEdit.SetFocus();
}

// The view's window text is the document's text: this and the next two handlers pass the request
// on to the control.
LRESULT CViewWord::OnSetText(WPARAM wParam, LPARAM lParam) { return m_wndRichEdit.SendMessage(WM_SETTEXT, wParam, lParam); }
LRESULT CViewWord::OnGetText(WPARAM wParam, LPARAM lParam) { return m_wndRichEdit.SendMessage(WM_GETTEXT, wParam, lParam); }
LRESULT CViewWord::OnGetTextLength(WPARAM wParam, LPARAM lParam) {
  return m_wndRichEdit.SendMessage(WM_GETTEXTLENGTH, wParam, lParam);
}
LRESULT CViewWord::OnHelp(WPARAM, LPARAM) { return TRUE; }
LRESULT CViewWord::OnIdleUpdateCmdUI(WPARAM, LPARAM) { return 0; }

void CViewWord::OnInitialUpdate() {
  CView::OnInitialUpdate();
  if (CRulerBar* ruler = GetRulerBar()) ruler->OnUpdateCmdUI(GetParentFrame(), FALSE);
}

void CViewWord::OnDraw(CDC*) {}

BOOL CViewWord::PreTranslateMessage(MSG* pMsg) {
  // Escape and Enter belong to the control, not to the frame's dialog keys
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return FALSE;
  return CView::PreTranslateMessage(pMsg);
}

// --- commands ------------------------------------------------------------------------------------------
void CViewWord::OnFileNew() {
  CFrameWord* frame = dynamic_cast<CFrameWord*>(GetParentFrame());
  if (!frame) return;
  CString n;
  // The tab count serves as the new tab's name: with 3 tabs in the frame it is "3".
  n.Format(L"%d", frame->GetTabCount());
  // WM_INITIALUPDATE makes MFC call the new view's OnInitialUpdate; a null result is skipped.
  if (CView* view = frame->AddNewView(n, n)) view->SendMessage(WM_INITIALUPDATE);
}

void CViewWord::OnFileOpen() {
  CFileDialog dlg(TRUE, L"*", nullptr, OFN_EXPLORER | OFN_NODEREFERENCELINKS, L"RTF 格式 (*.rtf)|*.rtf||", nullptr);
  if (dlg.DoModal() != IDOK) return;
  m_wndRichEdit.LoadRTF(dlg.GetPathName());
  // The loaded text becomes the state a refused edit returns to, in place of the earlier document.
  KeepAcceptedState();
}

void CViewWord::OnFileSave() {
  CFileDialog dlg(FALSE, L"*", nullptr, OFN_EXPLORER | OFN_NODEREFERENCELINKS | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  L"RTF 格式 (*.rtf)|*.rtf||", nullptr);
  if (dlg.DoModal() != IDOK) return;
  m_wndRichEdit.WriteRTF(dlg.GetPathName());
}

void CViewWord::OnEditUndo() {
  m_wndRichEdit.Undo();
  // Undo can change formats without moving the selection, so the buttons are read again here.
  UpdateToolbarButtons();
}

void CViewWord::OnEditRedo() {
  m_wndRichEdit.Redo();
  UpdateToolbarButtons();
}

void CViewWord::OnEditCut() { m_wndRichEdit.Cut(); }
void CViewWord::OnEditCopy() { m_wndRichEdit.Copy(); }
void CViewWord::OnEditPaste() { m_wndRichEdit.Paste(); }
// An empty handler still counts as one, so MFC does not disable the menu items and buttons that
// send these commands.
void CViewWord::OnNothing() {}

void CViewWord::OnOutputReplace() {
  // a new frame each time; no pointer of ours may be watched past this call
  CFrameDict::OpenNewFrame(NULL);
}

// The text-size box: its text as points (a fraction allowed), the height
// in twips.
void CViewWord::SizeBoxChanged() {
  CMainToolBar* bar = GetToolBarFile();
  if (!bar || !bar->m_wndComboBox.GetSafeHwnd()) return;
  CString text;
  bar->m_wndComboBox.GetWindowText(text);
  // _wtof gives 0 for empty text or text that is no number, so both are dropped by the test below.
  double h = _wtof(text);
  if (h <= 0 || h > 1638) return;  // nothing a text could be set to
  SetCurrentFontSize((int)(h * 100 + 0.5));
}

void CViewWord::OnSizeBoxSelChange() {
  CMainToolBar* bar = GetToolBarFile();
  if (!bar || !bar->m_wndComboBox.GetSafeHwnd()) return;
  int sel = bar->m_wndComboBox.GetCurSel();
  if (sel >= 0) {
    CString item;
    // CBN_SELCHANGE comes before the box shows the new item, and SizeBoxChanged reads the box's
    // text, so the item is copied there first.
    bar->m_wndComboBox.GetLBText(sel, item);
    bar->m_wndComboBox.SetWindowText(item);
  }
  SizeBoxChanged();
}

void CViewWord::OnSizeBoxEditChange() {
  SizeBoxChanged();
  if (CMainToolBar* bar = GetToolBarFile()) bar->m_wndComboBox.SetFocus();
}

void CViewWord::OnSizeBoxKillFocus() { SizeBoxChanged(); }

// Flips a button of the edit bar and sets its effect on the selection.
void CViewWord::ToggleEffect(UINT nButton, DWORD dwMask, DWORD dwEffect, BOOL bUpdateButtons) {
  CMainToolBar* bar = GetToolBarEdit();
  if (!bar) return;
  // The button's state decides, not the text's; UpdateToolbarButtons keeps it in step with the
  // selection. An effect switched off stays in the mask with its bit at 0, which removes it from
  // the text.
  int checked = !bar->IsButtonChecked((int)nButton);
  bar->CheckButton((int)nButton, checked);
  CHARFORMAT2 cf{};
  cf.dwMask = dwMask;
  cf.dwEffects = checked ? dwEffect : 0;
  SetCharFormat(cf);
  m_wndRichEdit.SetFocus();
  if (bUpdateButtons) UpdateToolbarButtons();
}

void CViewWord::DoBold() { ToggleEffect(ID_WORD_BOLD, CFM_BOLD, CFE_BOLD, FALSE); }
void CViewWord::DoItalic() { ToggleEffect(ID_WORD_ITALIC, CFM_ITALIC, CFE_ITALIC, FALSE); }
void CViewWord::DoUnderline() { ToggleEffect(ID_WORD_UNDERLINE, CFM_UNDERLINE, CFE_UNDERLINE, FALSE); }
void CViewWord::DoStrikethrough() { ToggleEffect(ID_WORD_STRIKEOUT, CFM_STRIKEOUT, CFE_STRIKEOUT, FALSE); }
// Superscript and subscript share one mask in the rich edit control, so setting one clears the
// other. TRUE has the buttons read again, which releases the other one.
void CViewWord::DoSuperscript() { ToggleEffect(ID_WORD_SUPERSCRIPT, CFM_SUPERSCRIPT, CFE_SUPERSCRIPT, TRUE); }
void CViewWord::DoSubscript() { ToggleEffect(ID_WORD_SUBSCRIPT, CFM_SUBSCRIPT, CFE_SUBSCRIPT, TRUE); }

void CViewWord::ToggleColor(UINT nButton, COLORREF color) {
  CMainToolBar* bar = GetToolBarEdit();
  if (!bar) return;
  int checked = !bar->IsButtonChecked((int)nButton);
  bar->CheckButton((int)nButton, checked);
  CHARFORMAT2 cf{};
  cf.dwMask = CFM_COLOR;
  cf.dwEffects = 0;  // the automatic colour off
  // Switching a colour off gives black, not the colour the text had before.
  cf.crTextColor = checked ? color : RGB(0, 0, 0);
  SetCharFormat(cf);
}

void CViewWord::OnSilver() { ToggleColor(ID_WORD_SILVER, kSilver); }
void CViewWord::OnBlue() { ToggleColor(ID_WORD_BLUE, kBlue); }

void CViewWord::SetAlignment(UINT nButton, WORD wAlignment) {
  CMainToolBar* bar = GetToolBarFile();
  // A checked alignment is left as it is: pressing the same button twice does not take the
  // alignment away. After a real change the buttons are read back, which releases the one checked
  // before.
  if (!bar || bar->IsButtonChecked((int)nButton)) return;
  PARAFORMAT2 pf{};
  pf.dwMask = PFM_ALIGNMENT;
  pf.wAlignment = wAlignment;
  SetParaFormat(pf);
  UpdateToolbarButtons();
  m_wndRichEdit.SetFocus();
}

void CViewWord::DoLeftAlign() { SetAlignment(ID_WORD_LEFT, PFA_LEFT); }
void CViewWord::DoCenterAlign() { SetAlignment(ID_WORD_CENTER, PFA_CENTER); }
void CViewWord::DoRightAlign() { SetAlignment(ID_WORD_RIGHT, PFA_RIGHT); }

// Moves to the first tab stop beyond the current indent, or one step on if there is none. With an
// indent of 400 and stops at 300 and 700 the result is 700; without stops it is 720. The search
// ends at the first hit, so it relies on stops in ascending order.
void CViewWord::DoIndent() {
  PARAFORMAT2 cur = GetParaFormatSelection();
  LONG indent = cur.dxStartIndent;
  LONG next = indent + view_word::kIndentStep;
  for (int i = 0; i < cur.cTabCount; ++i)
    if (cur.rgxTabs[i] > indent) {
      next = cur.rgxTabs[i];
      break;
    }
  PARAFORMAT2 pf{};
  pf.dwMask = PFM_STARTINDENT | PFM_OFFSET;
  pf.dxStartIndent = next;
  // The offset counts from the start indent; sent along unchanged, it keeps the hanging indent of
  // a list while the paragraph moves.
  pf.dxOffset = cur.dxOffset;
  SetParaFormat(pf);
  m_wndRichEdit.SetFocus();
}

void CViewWord::DoOutdent() {
  PARAFORMAT2 cur = GetParaFormatSelection();
  LONG indent = cur.dxStartIndent, prev = 0;
  for (int i = 0; i < MAX_TAB_STOPS; ++i) {
    LONG t = i < cur.cTabCount ? cur.rgxTabs[i] : 0;  // unset stops count as 0
    if (t < indent) prev = t;
  }
  PARAFORMAT2 pf{};
  pf.dwMask = PFM_STARTINDENT;
  pf.dxStartIndent = prev;
  SetParaFormat(pf);
  m_wndRichEdit.SetFocus();
}

void CViewWord::ToggleNumbering(UINT nButton, WORD wNumbering) {
  CMainToolBar* bar = GetToolBarEdit();
  if (!bar) return;
  int checked = !bar->IsButtonChecked((int)nButton);
  bar->CheckButton((int)nButton, checked);
  PARAFORMAT2 pf{};
  pf.dwMask = PFM_NUMBERING | PFM_OFFSET;
  // Switching off sends 0 for both numbering and offset, so the hanging indent goes together with
  // the number or bullet.
  pf.wNumbering = checked ? wNumbering : 0;
  pf.dxOffset = checked ? view_word::kListOffset : 0;
  if (checked && wNumbering == PFN_ARABIC) {
    pf.dwMask |= PFM_NUMBERINGSTART | PFM_NUMBERINGSTYLE;
    pf.wNumberingStart = 1;
    pf.wNumberingStyle = PFNS_PERIOD;
  }
  SetParaFormat(pf);
  m_wndRichEdit.SetFocus();
}

void CViewWord::DoBullet() { ToggleNumbering(ID_WORD_BULLET, PFN_BULLET); }
void CViewWord::DoNumberList() { ToggleNumbering(ID_WORD_NUMBER, PFN_ARABIC); }

// Inserts an empty protected field: kind 1 colours both parentheses red, and Replace leaves the
// caret between them.
void CViewWord::OnCircle() { Replace(L"()", 1, L"宋体"); }

void CViewWord::DoFont() {
  CHARFORMAT2& cf = GetCharFormatSelection();
  LOGFONT lf{};
  // Only attributes that are uniform over the selection are filled in; the others stay zero in the
  // LOGFONT.
  if (cf.dwMask & CFM_FACE) wcsncpy(lf.lfFaceName, cf.szFaceName, LF_FACESIZE - 1);
  // Twips to pixels: 240 at 96 dots per inch is 240 * 96 / 1440 = 16. It is negated because a
  // negative lfHeight asks for the character height, not the cell height.
  if (cf.dwMask & CFM_SIZE) lf.lfHeight = -(LONG)(cf.yHeight * m_nLogPixelsX / 1440.0 + 0.5);
  if (cf.dwMask & CFM_BOLD) lf.lfWeight = (cf.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
  if (cf.dwMask & CFM_ITALIC) lf.lfItalic = (cf.dwEffects & CFE_ITALIC) ? 1 : 0;
  if (cf.dwMask & CFM_UNDERLINE) lf.lfUnderline = (cf.dwEffects & CFE_UNDERLINE) ? 1 : 0;
  if (cf.dwMask & CFM_STRIKEOUT) lf.lfStrikeOut = (cf.dwEffects & CFE_STRIKEOUT) ? 1 : 0;
  CFontDialog dlg(&lf, CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT);
  dlg.m_cf.rgbColors = (cf.dwEffects & CFE_AUTOCOLOR) ? RGB(0, 0, 0) : cf.crTextColor;
  if (dlg.DoModal() == IDOK) {
    CHARFORMAT2 out{};
    // All seven attributes are applied on OK, so a selection of mixed formats becomes uniform and
    // an automatic colour becomes an explicit one.
    out.dwMask = CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
    // GetSize counts tenths of a point: 12 points are 120, doubled 240 twips.
    out.yHeight = dlg.GetSize() * 2;
    out.crTextColor = dlg.GetColor();
    wcsncpy(out.szFaceName, dlg.GetFaceName(), LF_FACESIZE - 1);
    out.dwEffects = (dlg.GetWeight() >= FW_BOLD ? CFE_BOLD : 0) | (dlg.IsItalic() ? CFE_ITALIC : 0) |
                    (dlg.IsUnderline() ? CFE_UNDERLINE : 0) | (dlg.IsStrikeOut() ? CFE_STRIKEOUT : 0);
    SetCharFormat(out);
  }
  m_wndRichEdit.SetFocus();
}

void CViewWord::DoColor() {
  CHARFORMAT2& cf = GetCharFormatSelection();
  // The dialog opens on black when the selection has several colours or the automatic one.
  COLORREF start = (cf.dwMask & CFM_COLOR) && !(cf.dwEffects & CFE_AUTOCOLOR) ? cf.crTextColor : RGB(0, 0, 0);
  CColorDialog dlg(start);
  if (dlg.DoModal() == IDOK) {
    CHARFORMAT2 out{};
    out.dwMask = CFM_COLOR;
    out.dwEffects = 0;
    out.crTextColor = dlg.GetColor();
    SetCharFormat(out);
  }
  m_wndRichEdit.SetFocus();
}

// --- following the selection -----------------------------------------------------------------------
void CViewWord::UpdateToolbarButtons() {
  CMainToolBar* file = GetToolBarFile();
  CMainToolBar* edit = GetToolBarEdit();
  if (!file || !edit || !file->GetSafeHwnd() || !edit->GetSafeHwnd()) return;
  CHARFORMAT2 cf = GetCharFormatSelection();
  PARAFORMAT2 pf = GetParaFormatSelection();
  COLORREF colour = (cf.dwEffects & CFE_AUTOCOLOR) ? RGB(0, 0, 0) : cf.crTextColor;
  // With mixed colours the control leaves CFM_COLOR out, and then neither colour button is
  // checked.
  bool known = (cf.dwMask & CFM_COLOR) != 0;
  edit->CheckButton(ID_WORD_BOLD, (cf.dwEffects & CFE_BOLD) != 0);
  edit->CheckButton(ID_WORD_ITALIC, (cf.dwEffects & CFE_ITALIC) != 0);
  edit->CheckButton(ID_WORD_UNDERLINE, (cf.dwEffects & CFE_UNDERLINE) != 0);
  edit->CheckButton(ID_WORD_STRIKEOUT, (cf.dwEffects & CFE_STRIKEOUT) != 0);
  file->CheckButton(ID_WORD_LEFT, pf.wAlignment == PFA_LEFT);
  file->CheckButton(ID_WORD_CENTER, pf.wAlignment == PFA_CENTER);
  file->CheckButton(ID_WORD_RIGHT, pf.wAlignment == PFA_RIGHT);
  edit->CheckButton(ID_WORD_BULLET, pf.wNumbering == PFN_BULLET);
  edit->CheckButton(ID_WORD_NUMBER, pf.wNumbering == PFN_ARABIC);
  edit->CheckButton(ID_WORD_SUPERSCRIPT, (cf.dwEffects & CFE_SUPERSCRIPT) != 0);
  edit->CheckButton(ID_WORD_SUBSCRIPT, (cf.dwEffects & CFE_SUBSCRIPT) != 0);
  edit->CheckButton(ID_WORD_BLUE, known && colour == kBlue);
  edit->CheckButton(ID_WORD_SILVER, known && colour == kSilver);
  // Indent and outdent are single actions, not states, so their buttons are released each time.
  edit->CheckButton(ID_WORD_INDENT, FALSE);
  edit->CheckButton(ID_WORD_OUTDENT, FALSE);
  // A selection of several sizes leaves the box as it was.
  if ((cf.dwMask & CFM_SIZE) && file->m_wndComboBox.GetSafeHwnd()) {
    CString s;
    s.Format(L"%.2f", cf.yHeight / 100.0);
    // "12.50" becomes "12.5" and "12.00" becomes "12"; the zeros have to go first, as the point is
    // last only after that.
    s.TrimRight(L'0');
    s.TrimRight(L'.');
    CWndOpr::SetComboString(&file->m_wndComboBox, s);
  }
}

// Takes a stop of 0 as unset and goes on after the last set one in steps of 320. Stops 500 and 900
// are followed by 1220, 1540 and so on; an empty list becomes 320, 640 and so on. Returns 0 when
// the last slot is already used and nothing changes, otherwise 1. cTabCount is left alone.
int CViewWord::FixupTabStops(PARAFORMAT& pf) {
  int last = -1;
  for (int i = 0; i < MAX_TAB_STOPS; ++i)
    if (pf.rgxTabs[i] != 0) last = i;
  if (last == MAX_TAB_STOPS - 1) return 0;
  LONG value = last >= 0 ? pf.rgxTabs[last] : 0;
  for (int i = last + 1; i < MAX_TAB_STOPS; ++i) {
    value += view_word::kIndentStep;
    pf.rgxTabs[i] = value;
  }
  return 1;
}

void CViewWord::OnEnSelChange(NMHDR*, LRESULT* pResult) {
  UpdateToolbarButtons();
  PARAFORMAT2 pf = GetParaFormatSelection();
  // FixupTabStops takes a nonzero slot for a set stop, so whatever stands past cTabCount is
  // cleared first.
  for (int i = pf.cTabCount; i < MAX_TAB_STOPS; ++i) pf.rgxTabs[i] = 0;
  FixupTabStops(pf);
  if (CRulerBar* ruler = GetRulerBar()) {
    // The filled-up stops go only to the ruler; the paragraph keeps its own.
    ruler->ShowParaFormat(pf);
    FlashStateBarPane();
  }
  if (GetToolBarFile()) UpdateToolbarButtons();
  if (pResult) *pResult = 0;
}

void CViewWord::FlashStateBarPane() {
  if (!m_wndRichEdit.GetSafeHwnd()) return;
  long s = 0, e = 0;
  m_wndRichEdit.GetSel(s, e);
  long line = m_wndRichEdit.LineFromChar(e);
  // Both numbers count from 0 and describe the end of the selection: position 25 in a line that
  // begins at 20 gives column 5.
  long column = e - m_wndRichEdit.LineIndex((int)line);
  CString where, count;
  where.Format(L"行:%d,列:%d", (int)line, (int)column);
  count.Format(L"所选字数:%d", CStringOpr::GetWordCount(m_wndRichEdit.GetSelText()));
  CStatusBar* status = GetStatusBar();
  // Panes 1 and 2 are written below, so the bar needs at least three.
  if (!status || status->GetCount() <= 2) return;
  status->SetPaneInfo(1, 0, SBPS_NORMAL, 100);
  status->SetPaneInfo(2, 0, SBPS_NORMAL, 100);
  status->SetPaneText(1, where);
  status->SetPaneText(2, count);
}

// --- inserting text -----------------------------------------------------------------------------------
void CViewWord::Replace(CString strText, int nKind, CString strFace) {
  CHARFORMAT2 f{};
  f.dwMask = CFM_COLOR | CFM_FACE;
  f.crTextColor = nKind == 1 ? kRed : nKind == 5 ? kBlue : RGB(0, 0, 0);
  wcsncpy(f.szFaceName, strFace, LF_FACESIZE - 1);
  long s = 0, e = 0;
  m_wndRichEdit.GetSel(s, e);
  m_wndRichEdit.ReplaceSel(strText, TRUE);
  // The inserted range is selected again so that the format reaches just that text. For "()"
  // inserted at 10 this is 10 to 12, and the caret then goes to 11, inside the pair.
  m_wndRichEdit.SetSel(s, s + strText.GetLength());
  m_wndRichEdit.SetSelectionCharFormat(f);
  CHARFORMAT2 g{};
  g.dwMask = CFM_COLOR | CFM_FACE;
  g.crTextColor = RGB(0, 0, 0);
  wcscpy(g.szFaceName, L"宋体");
  long caret = strText == L"()" ? s + 1 : s + strText.GetLength();
  m_wndRichEdit.SetSel(caret, caret);
  // With nothing selected this sets the format of what is typed next: black, even between red
  // parentheses.
  m_wndRichEdit.SetSelectionCharFormat(g);
  KeepAcceptedState();
}

// --- protected fields ----------------------------------------------------------------------------
void CViewWord::KeepAcceptedState() {
  // Stores the state that OnChangeRichedit restores on a refusal, so code that changes text or
  // formats on purpose has to call this afterwards.
  if (m_wndRichEdit.GetSafeHwnd()) m_lastAccepted = ZkRichEditSnapshot(m_wndRichEdit.m_hWnd);
}

// A field is a red "(" and the first ")" after it, red too, with no "("
// between. A change at s..e touches the fields it lies in or meets; it is
// refused when such a field now holds more than three characters.
BOOL CViewWord::ChangeLeavesLongField(long s, long e, const CString& text) {
  // s and e are the selection after the edit; after typing, both are the caret. For "(abcd)" with
  // the caret at 5, the search back from 4 finds "(" at 0, ")" stands at 5, and 5 - 0 - 1 = 4
  // exceeds 3, so with red parentheses the edit is refused. "(abc)" holds 3 and passes.
  HWND h = m_wndRichEdit.m_hWnd;
  long n = text.GetLength();
  long from = e > 0 ? e - 1 : 0;
  // the nearest "(" before the change's end, and any that start inside it
  long a = -1;
  // The limit n - 1 keeps the index inside the text; an empty text starts at -1 and yields no
  // field.
  for (long i = std::min(from, n - 1); i >= 0; --i)
    if (text.GetAt((int)i) == L'(') {
      a = i;
      break;
    }
  std::vector<long> opens;
  if (a >= 0) opens.push_back(a);
  for (long i = std::max(0L, s); i < e && i < n; ++i)
    if (text.GetAt((int)i) == L'(' && i != a) opens.push_back(i);
  for (long open : opens) {
    long b = text.Find(L')', open + 1);
    // b equal to s still counts: the caret then stands right before the ")", inside the field.
    if (b < 0 || b < s) continue;  // the field ends before the change
    long next = text.Find(L'(', open + 1);
    if (next >= 0 && next < b) continue;
    // The colours are asked from the control by position, so text and control must number
    // characters alike, which the caller's line-end conversion provides.
    if (!view_word::IsRed(view_word::ColorAt(h, open)) || !view_word::IsRed(view_word::ColorAt(h, b))) continue;
    if (b - open - 1 > view_word::kLongestField) return TRUE;
  }
  return FALSE;
}

void CViewWord::OnChangeRichedit() {
  // The restore and the formatting below can raise EN_CHANGE again; the flag keeps that from being
  // handled as a new edit. A path that leaves after setting it must clear it, or later edits would
  // go unchecked.
  if (m_bInChange || !m_wndRichEdit.GetSafeHwnd()) return;
  m_bInChange = 1;
  long s = 0, e = 0;
  m_wndRichEdit.GetSel(s, e);
  CString text;
  m_wndRichEdit.GetWindowText(text);
  text.Replace(L"\r\n", L"\r");  // one character per position, as the control counts
  BOOL refused = ChangeLeavesLongField(s, e, text);
  if (refused) {
    long grown = text.GetLength();
    ZkRichEditRestore(m_wndRichEdit.m_hWnd, m_lastAccepted);
    m_wndRichEdit.GetWindowText(text);
    text.Replace(L"\r\n", L"\r");
    // the caret goes back by what the refused change added
    grown -= text.GetLength();
    // Typing d into "(abc)" at 4 gives 6 characters and e = 5; the restored text has 5, so grown
    // is 1 and the caret returns to 4. If the refused change shortened the text, grown is negative
    // and counts as 0.
    e = std::max(0L, std::min<long>(e - std::max(0L, grown), text.GetLength()));
    s = std::min(s, e);
  }
  e = std::min<long>(e, text.GetLength());
  s = std::min(s, e);
  // typing goes on in black
  CHARFORMAT2 cf = GetCharFormatSelection();
  // The format is copied before the selection moves, so the caret's font and size stay and only
  // the colour is replaced.
  cf.dwMask |= CFM_COLOR;
  cf.dwEffects &= ~CFE_AUTOCOLOR;
  cf.crTextColor = RGB(0, 0, 0);
  // As a rule only the caret at e gets the format, and existing text keeps its colour. When s is 1
  // the text from the start is included: after "a" typed into an empty document, 0 to 1 turns
  // black. A leading "(" is exempt, as it may open a red field.
  if (s != 1 || text.IsEmpty() || text[0] == L'(') {
    m_wndRichEdit.SetSel(e, e);
  } else {
    m_wndRichEdit.SetSel(0, e);
  }
  m_wndRichEdit.SetSelectionCharFormat(cf);
  m_wndRichEdit.SetSel(s, e);
  // After a refusal the old snapshot stays, as the text has just been put back to it.
  if (!refused) KeepAcceptedState();
  m_bInChange = 0;
}
