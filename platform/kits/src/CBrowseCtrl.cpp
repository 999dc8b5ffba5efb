// The path field with a browse button.
#include "CBrowseCtrl.h"

#include <afxdlgs.h>

#include "CFECFileDialog.h"

// Combines a path field and a browse button in one control: an owner-drawn button window that
// hosts an edit box as its child. Layout divides the client area between the two, and DrawItem
// paints only the button part. A click runs DoBrowse, which opens a file or folder dialog and puts
// the choice into the field and m_paths; typing reaches the same list through OnCommand and
// OnEditChanged. Each change ends in Notify, which sends the owner the configured message.
// m_nQuiet keeps text set by the control itself from being taken for typing.
IMPLEMENT_DYNAMIC(CBrowseCtrl, CButton)

BEGIN_MESSAGE_MAP(CBrowseCtrl, CButton)
  ON_CONTROL_REFLECT(BN_CLICKED, &CBrowseCtrl::OnClicked)
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_ENABLE()
END_MESSAGE_MAP()

namespace {
// Added once to the measured width, so a centred label gets about 6 pixels on each side.
const int kTextPad = 12;

// Cuts at the last separator of either kind: "C:\a\b.txt" gives "C:\a". A bare file name has none
// and gives an empty string.
CString FolderOf(const CString& path) {
  int s = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
  return s < 0 ? CString() : path.Left(s);
}
}  // namespace

CBrowseCtrl::CBrowseCtrl()
    : m_dwStyle(BC_BTN_ICON | BC_CTL_ALLOWEDIT | BC_CTL_FILEDIALOG), m_nNotifyMsg(0), m_nQuiet(0) {
}

CBrowseCtrl::~CBrowseCtrl() = default;

BOOL CBrowseCtrl::Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwBtnStyle) {
  // Must be stored before the window is made: PreSubclassWindow runs inside CButton::Create and
  // reads it to set up the field.
  m_dwStyle = dwBtnStyle;
  return CButton::Create(L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, rect, pParentWnd, nID);
}

void CBrowseCtrl::PreSubclassWindow() {
  CButton::PreSubclassWindow();
  // the field lives inside the control, so whoever moves or sizes the
  // control (a resizing dialog) carries the field along
  ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW | WS_CLIPCHILDREN);
  // Lets the dialog's Tab key handling step into the field, which is a grandchild of the dialog.
  ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  if (!m_edit.m_hWnd) {
    DWORD es = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL |
               ((m_dwStyle & BC_CTL_ALLOWEDIT) ? 0 : ES_READONLY);
    CRect rc;
    GetClientRect(&rc);
    m_edit.Create(es, rc, this, 1);
    if (CWnd* parent = GetParent())
      if (CFont* f = parent->GetFont()) m_edit.SetFont(f, FALSE);
  }
  Layout();
}

// The field's notifications come here because this control is its parent, and they stop here.
// Testing m_edit.m_hWnd as well keeps a command with a zero lParam from matching a field that does
// not exist yet.
BOOL CBrowseCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
  if ((HWND)lParam == m_edit.m_hWnd && m_edit.m_hWnd) {
    if (HIWORD(wParam) == EN_CHANGE) OnEditChanged();
    return TRUE;
  }
  return CButton::OnCommand(wParam, lParam);
}

void CBrowseCtrl::OnSize(UINT nType, int cx, int cy) {
  CButton::OnSize(nType, cx, cy);
  Layout();
}

void CBrowseCtrl::OnEnable(BOOL bEnable) {
  CButton::OnEnable(bEnable);
  // Disabling a parent window does not grey its children, so the field is switched along with the
  // button.
  if (m_edit.m_hWnd) m_edit.EnableWindow(bEnable);
}

CRect CBrowseCtrl::GetButtonRect() const { return m_rcButton; }

void CBrowseCtrl::OnDestroy() {
  if (m_edit.m_hWnd) m_edit.DestroyWindow();
  CButton::OnDestroy();
}

// With a client area of 200 x 22 and an icon button on the right, the button takes 178 to 200 and
// the field 0 to 177, leaving a gap of one pixel.
void CBrowseCtrl::Layout() {
  if (!m_hWnd || !m_edit.m_hWnd) return;
  CRect whole;
  GetClientRect(&whole);
  int h = whole.Height();
  // An icon button is square; a text button is measured below in the parent's font.
  int w = h;
  if (!(m_dwStyle & BC_BTN_ICON)) {
    CString t = m_strButtonText.IsEmpty() ? CString(L"...") : m_strButtonText;
    CClientDC dc(this);
    CFont* old = GetParent() && GetParent()->GetFont() ? dc.SelectObject(GetParent()->GetFont()) : nullptr;
    w = dc.GetTextExtent(t).cx + kTextPad;
    if (old) dc.SelectObject(old);
  }
  // A long label may take at most half of the control, so the field keeps its share.
  w = std::min(w, whole.Width() / 2);
  CRect button = whole, field = whole;
  if (m_dwStyle & BC_BTN_LEFT) {
    button.right = button.left + w;
    field.left = button.right + 1;
  } else {
    button.left = button.right - w;
    field.right = button.left - 1;
  }
  m_rcButton = button;
  m_edit.MoveWindow(field);
  // Applied at each layout, so SetButtonStyle can also switch typing on or off after creation.
  m_edit.SetReadOnly((m_dwStyle & BC_CTL_ALLOWEDIT) == 0);
  Invalidate();
}

void CBrowseCtrl::SetButtonStyle(DWORD dwStyle) {
  m_dwStyle = dwStyle;
  Layout();
}

void CBrowseCtrl::SetButtonText(LPCTSTR lpszText) {
  m_strButtonText = lpszText ? lpszText : L"";
  if (m_hWnd) SetWindowText(m_strButtonText);
  Layout();
}

void CBrowseCtrl::SetTooltipText(LPCTSTR lpszText) {
  // A text given before the window exists is not kept.
  if (!m_hWnd) return;
  if (!m_ToolTip.m_hWnd) m_ToolTip.Create(this);
  CRect rc;
  GetClientRect(&rc);
  // The control registers a single tool with id 1; later calls only replace its text.
  if (m_ToolTip.GetToolCount() == 0)
    m_ToolTip.AddTool(this, lpszText ? lpszText : L"", &rc, 1);
  else
    m_ToolTip.UpdateTipText(lpszText ? lpszText : L"", this, 1);
  m_ToolTip.Activate(TRUE);
}

CString CBrowseCtrl::GetTooltipText() const {
  CString text;
  if (m_ToolTip.m_hWnd && m_ToolTip.GetToolCount() > 0) m_ToolTip.GetText(text, const_cast<CBrowseCtrl*>(this), 1);
  return text;
}

BOOL CBrowseCtrl::PreTranslateMessage(MSG* pMsg) {
  if (m_ToolTip.m_hWnd) m_ToolTip.RelayEvent(pMsg);
  return CButton::PreTranslateMessage(pMsg);
}

// Returns what the field shows. After a multiple selection that is the first path only; m_paths
// holds them all.
CString CBrowseCtrl::GetPathName() const {
  CString s;
  if (m_edit.m_hWnd) m_edit.GetWindowText(s);
  return s;
}

// Null or empty text clears both the field and the list. The owner is notified for calls from code
// too.
void CBrowseCtrl::SetPathName(LPCTSTR lpszPath) {
  m_paths.RemoveAll();
  if (lpszPath && *lpszPath) m_paths.Add(lpszPath);
  if (m_edit.m_hWnd) {
    // SetWindowText raises EN_CHANGE before it returns. The counter makes OnEditChanged ignore it,
    // so the owner gets one notification instead of two.
    ++m_nQuiet;
    m_edit.SetWindowText(lpszPath ? lpszPath : L"");
    --m_nQuiet;
  }
  Notify(BC_NOTIFY_CHANGED);
}

// Typed text counts as one path, so an edit after a multiple selection reduces the list to that
// single entry.
void CBrowseCtrl::OnEditChanged() {
  if (m_nQuiet) return;
  m_paths.RemoveAll();
  CString s = GetPathName();
  if (!s.IsEmpty()) m_paths.Add(s);
  Notify(BC_NOTIFY_CHANGED);
}

// Sends the code in wParam and the control id in lParam, and waits until the owner has handled it.
// Nothing is sent while m_nNotifyMsg is zero.
void CBrowseCtrl::Notify(int nCode) {
  if (!m_nNotifyMsg || !m_hWnd) return;
  CWnd* owner = GetOwner();
  if (!owner) owner = GetParent();
  if (owner && owner->m_hWnd) owner->SendMessage(m_nNotifyMsg, (WPARAM)nCode, (LPARAM)GetDlgCtrlID());
}

void CBrowseCtrl::OnClicked() { DoBrowse(); }

// Cancelling either dialog leaves the field and m_paths as they were and sends
// BC_NOTIFY_CANCELLED.
void CBrowseCtrl::DoBrowse() {
  CString current = GetPathName();
  CWnd* parent = GetParent();
  if (!(m_dwStyle & BC_CTL_FILEDIALOG)) {
    CString folder;
    CString prompt = m_strBanner.IsEmpty() ? m_strTitle : m_strBanner;
    if (!ZkBrowseForFolder(parent ? parent->m_hWnd : nullptr, prompt.IsEmpty() ? nullptr : (LPCTSTR)prompt,
                           current.IsEmpty() ? nullptr : (LPCTSTR)current, folder)) {
      Notify(BC_NOTIFY_CANCELLED);
      return;
    }
    SetPathName(folder);
    return;
  }
  DWORD flags = OFN_HIDEREADONLY | OFN_EXPLORER | ((m_dwStyle & BC_CTL_MULTISELECT) ? OFN_ALLOWMULTISELECT : 0);
  CFECFileDialog dlg(TRUE, m_strDefExt.IsEmpty() ? nullptr : (LPCTSTR)m_strDefExt, nullptr, flags,
                     m_strFilter.IsEmpty() ? nullptr : (LPCTSTR)m_strFilter, parent);
  if (!m_strTitle.IsEmpty()) dlg.m_ofn.lpstrTitle = m_strTitle;
  CString startDir = FolderOf(current);
  // The dialog structure holds only a pointer, so startDir has to live until DoModal returns.
  if (!startDir.IsEmpty()) dlg.m_ofn.lpstrInitialDir = startDir;
  if (dlg.DoModal() != IDOK) {
    Notify(BC_NOTIFY_CANCELLED);
    return;
  }
  CStringArray chosen;
  POSITION pos = dlg.GetStartPosition();
  while (pos) chosen.Add(dlg.GetNextPathName(pos));
  if (chosen.IsEmpty()) return;
  if (m_edit.m_hWnd) {
    ++m_nQuiet;
    m_edit.SetWindowText(chosen[0]);
    --m_nQuiet;
  }
  // SetPathName would keep a single path, so the field is set quietly above and the full list is
  // copied here before the owner hears of it.
  m_paths.Copy(chosen);
  Notify(BC_NOTIFY_CHANGED);
}

void CBrowseCtrl::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CDC* pDC = CDC::FromHandle(lpDIS->hDC);
  pDC->FillSolidRect(&lpDIS->rcItem, GetSysColor(COLOR_BTNFACE));
  CRect rc = m_rcButton;
  bool pressed = (lpDIS->itemState & ODS_SELECTED) != 0;
  bool disabled = (lpDIS->itemState & ODS_DISABLED) != 0;
  pDC->FillSolidRect(rc, GetSysColor(COLOR_BTNFACE));
  // A flat button shows an edge only while it is pressed.
  if (!(m_dwStyle & BC_BTN_FLAT) || pressed) pDC->DrawEdge(rc, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  if (pressed) rc.OffsetRect(1, 1);
  COLORREF ink = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  if (!(m_dwStyle & BC_BTN_ICON)) {
    CString t = m_strButtonText.IsEmpty() ? CString(L"...") : m_strButtonText;
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(ink);
    pDC->DrawText(t, rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  // the picture: a folder, with an arrow or a window over it as the style says
  int s = std::max(6, std::min(rc.Width(), rc.Height()) - 6);
  // For a 22 x 22 button s is 16, so the folder body is 16 x 12 and is moved down by 2 to leave
  // room for its tab.
  CRect f(CPoint(rc.CenterPoint().x - s / 2, rc.CenterPoint().y - s / 2), CSize(s, s * 3 / 4));
  f.OffsetRect(0, s / 8);
  COLORREF folder = disabled ? GetSysColor(COLOR_GRAYTEXT) : RGB(230, 190, 60);
  pDC->FillSolidRect(CRect(f.left, f.top - s / 6, f.left + s / 2, f.top), folder);
  pDC->FillSolidRect(f, folder);
  CPen pen(PS_SOLID, 1, ink);
  CPen* oldPen = pDC->SelectObject(&pen);
  pDC->MoveTo(f.left, f.top);
  pDC->LineTo(f.right, f.top);
  if (m_dwStyle & BC_ICO_ARROWFOLDER) {
    CPoint c = f.CenterPoint();
    pDC->MoveTo(c.x - s / 4, c.y);
    pDC->LineTo(c.x + s / 4, c.y);
    pDC->LineTo(c.x, c.y - s / 6);
    pDC->MoveTo(c.x + s / 4, c.y);
    pDC->LineTo(c.x, c.y + s / 6);
  } else if (!(m_dwStyle & BC_ICO_FOLDER)) {
    // Without either picture style the folder carries a small window: a white pane with a title
    // strip two pixels high.
    CRect glass(f.left + s / 4, f.top + s / 8, f.right - s / 8, f.bottom - s / 8);
    pDC->FillSolidRect(glass, RGB(255, 255, 255));
    pDC->FillSolidRect(CRect(glass.left, glass.top, glass.right, glass.top + 2), RGB(0, 0, 160));
  }
  // The pen must be out of the device context before its destructor deletes it.
  pDC->SelectObject(oldPen);
}
