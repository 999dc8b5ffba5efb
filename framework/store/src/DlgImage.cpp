// The drawing preview dialog, its template among the framework's resources,
// and the one modeless instance kept in the window registry.
#include "DlgImage.h"

#include <afxdlgs.h>

#include "../../views/src/ViewsResources.h"

#include "FrameGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "WndOpr.h"

namespace {

const int kIdView = 245;
const int kIdGroup = 239;
const int kIdColor = 231;
const int kIdBackText = 244;
const int kIdWhite = 243;
const int kIdBlack = 242;
const int kIdFitAll = 213;
const int kIdTurnLeft = 251;
const int kIdTurnRight = 249;
const int kIdSave = 104;
const int kIdRange = 201;
const UINT kAcadKeepFocus = 0x7101;
// Radians, a quarter and three quarters of a circle; one of each adds up to a full turn, so the
// left and right buttons cancel out.
const double kQuarterTurn = 1.5707963267948966;
const double kThreeQuarterTurn = 4.71238898038469;

const wchar_t kRegistryKey[] = L"DLG_IMAGE_PREVIEW";
const wchar_t kPlaceSection[] = L"PREVIEW_DLG";

// The constructor registers the template, so the static object below makes it available before a
// dialog is created from its IDD.
struct ImageDlgTemplate {
  ImageDlgTemplate() {
    ZkDlgTemplate t(CDlgImage::IDD, L"预览图纸", 0, 0, 456, 283,
                    DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX, L"Tahoma", 9);
    t.Control(L"", kIdView, L"Static", SS_NOTIFY | WS_VISIBLE, 4, 3, 449, 253);
    t.GroupBox(L"显示", kIdGroup, 4, 259, 241, 22);
    t.AutoCheckBox(L"彩色", kIdColor, 10, 268, 29, 10);
    t.LText(L"背景颜色", kIdBackText, 44, 268, 28, 8);
    // WS_GROUP here and on the button after the black one bounds the radio group, which DDX_Radio
    // numbers from 0 in this order: white is 0, black is 1. Reordering the buttons would change
    // the meaning of m_nBackground.
    t.AutoRadioButton(L"白色", kIdWhite, 77, 268, 27, 10, WS_GROUP | WS_TABSTOP);
    t.AutoRadioButton(L"黑色", kIdBlack, 107, 268, 26, 10);
    t.PushButton(L"全图", kIdFitAll, 141, 266, 29, 12, WS_GROUP);
    t.PushButton(L"左转90", kIdTurnLeft, 175, 266, 29, 12);
    t.PushButton(L"右转90", kIdTurnRight, 209, 266, 29, 12);
    t.PushButton(L"保存位图", kIdSave, 302, 263, 44, 14);
    t.Control(L"选择范围", kIdRange, L"Button", BS_PUSHBUTTON | WS_TABSTOP, 355, 263, 44, 14);
    t.PushButton(L"关闭", IDOK, 408, 263, 44, 14);
    AfxRegisterDialog(ViewsInstance(), t);
  }
};
const ImageDlgTemplate g_imageDlgTemplate;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgImage, CResizingDialog)
  ON_BN_CLICKED(kIdColor, &CDlgImage::OnColorChanged)
  ON_BN_CLICKED(kIdBlack, &CDlgImage::OnColorChanged)
  ON_BN_CLICKED(kIdWhite, &CDlgImage::OnColorChanged)
  ON_BN_CLICKED(kIdSave, &CDlgImage::OnSaveImage)
  ON_BN_CLICKED(kIdRange, &CDlgImage::OnSelectRange)
  ON_BN_CLICKED(kIdFitAll, &CDlgImage::OnFitAll)
  ON_BN_CLICKED(kIdTurnLeft, &CDlgImage::OnTurnLeft)
  ON_BN_CLICKED(kIdTurnRight, &CDlgImage::OnTurnRight)
  ON_STN_CLICKED(kIdView, &CDlgImage::OnViewClicked)
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDOWN()
  ON_WM_SIZE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_MESSAGE(kAcadKeepFocus, &CDlgImage::OnAcadKeepFocus)
END_MESSAGE_MAP()

CDlgImage::CDlgImage(CWnd* pParent)
    : CResizingDialog(IDD, pParent), m_bColor(1), m_nBackground(1), m_bRegistered(0) {}

CDlgImage::~CDlgImage() {}

void CDlgImage::DoDataExchange(CDataExchange* pDX) {
  CResizingDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdView, m_ViewCtrl);
  DDX_Check(pDX, kIdColor, m_bColor);
  DDX_Radio(pDX, kIdWhite, m_nBackground);
}

CDlgImage* CDlgImage::OpenDlgDoNoModal(CWnd* pParent) {
  CSTDGlobeInfo* base = STDGlobeInfo();
  // A window already open is restored and reused; pParent then has no effect.
  if (CWnd* shown = base->WndLookUp(kRegistryKey, CString())) {
    shown->ShowWindow(SW_RESTORE);
    return static_cast<CDlgImage*>(shown);
  }
  CDlgImage* dlg = new CDlgImage(pParent);
  if (!CreateViewsModeless(dlg, IDD, pParent)) return NULL;
  // Set only once the window exists. From here on PostNcDestroy deletes the object and OnDestroy
  // clears the registry entry; a modal dialog leaves the flag at 0 and stays its caller's.
  dlg->m_bRegistered = 1;
  dlg->ShowWindow(SW_SHOW);
  base->WndSetAt(kRegistryKey, CString(), dlg);
  return dlg;
}

void CDlgImage::DestroyNoModal() { STDGlobeInfo()->WndDestroy(kRegistryKey, CString()); }

int CDlgImage::OpenDlgDoModal() {
  // Must live until DoModal returns.
  ViewsResourceScope use;
  return static_cast<int>(DoModal());
}

BOOL CDlgImage::OnInitDialog() {
  CResizingDialog::OnInitDialog();
  SetControlInfo(kIdView, 12);
  for (int id : {kIdGroup, kIdColor, kIdBackText, kIdWhite, kIdBlack, kIdFitAll, kIdTurnLeft, kIdTurnRight})
    SetControlInfo(static_cast<WORD>(id), 2);
  for (int id : {kIdSave, kIdRange, static_cast<int>(IDOK)}) SetControlInfo(static_cast<WORD>(id), 3);
  CWndOpr::LoadWindowPlace(this, kPlaceSection, FrameGlobeInfo()->GetSettFile());
  m_ViewCtrl.Init();
  UpdateColorMode();
  // A caption given before the window existed was only stored by SetCaption and is applied here.
  if (!m_sCaption.IsEmpty()) SetWindowText(m_sCaption);
  return TRUE;
}

void CDlgImage::PostNcDestroy() {
  CResizingDialog::PostNcDestroy();
  // The modeless instance lives as long as its window.
  if (m_bRegistered) delete this;
}

// Packs both choices into the view's mode: colour on black 0, colour on white 1, no colour on
// black 2, no colour on white 3. For example, an unchecked colour box with the white button (index
// 0) gives 3.
int CDlgImage::ColorModeOf(int bColor, int nBackground) {
  if (bColor) return nBackground == 1 ? 0 : 1;
  return nBackground == 1 ? 2 : 3;
}

// With a window, the controls are the source: UpdateData(TRUE) overwrites m_bColor and
// m_nBackground with what they show. Code that sets the members must therefore set the controls
// before calling this.
void CDlgImage::UpdateColorMode() {
  if (GetSafeHwnd()) {
    UpdateData(TRUE);
    UpdateData(FALSE);
  }
  m_ViewCtrl.m_nColourMode = ColorModeOf(m_bColor, m_nBackground);
  if (m_ViewCtrl.GetSafeHwnd()) m_ViewCtrl.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CDlgImage::SetImageSetup(const ImageSetup& setup) {
  m_ViewCtrl.m_ImageSetup = setup;
  m_ViewCtrl.Init();
}

void CDlgImage::SetColor(int bColor) {
  m_bColor = bColor ? 1 : 0;
  if (GetSafeHwnd()) {
    // The box comes first, or UpdateColorMode would read the old state back over the new value.
    CheckDlgButton(kIdColor, m_bColor);
    UpdateColorMode();
  } else {
    m_ViewCtrl.m_nColourMode = ColorModeOf(m_bColor, m_nBackground);
  }
}

void CDlgImage::SetBackground(int nBackground) {
  // Any value but 1 counts as white.
  m_nBackground = nBackground == 1 ? 1 : 0;
  if (GetSafeHwnd()) {
    CheckDlgButton(kIdWhite, m_nBackground == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kIdBlack, m_nBackground == 1 ? BST_CHECKED : BST_UNCHECKED);
    UpdateColorMode();
  } else {
    m_ViewCtrl.m_nColourMode = ColorModeOf(m_bColor, m_nBackground);
  }
}

void CDlgImage::SetCaption(const CString& caption) {
  m_sCaption = caption;
  if (GetSafeHwnd() && !m_sCaption.IsEmpty()) SetWindowText(m_sCaption);
}

// Changes the stored drawing itself, so turns add up and a WMF saved later contains them. Init
// then sets the view up anew, as the full-view button does.
void CDlgImage::TurnImages(double angle) {
  // Quarter turns are made exact by the matrix, so a turn and its reverse
  // give the points back bit for bit.
  JMatrix turn;
  turn.Rotating(JPoint3d(0, 0, 0), angle);
  m_ViewCtrl.m_ImageSetup.m_aImage.transformBy(turn);
  m_ViewCtrl.Init();
}

int CDlgImage::SaveImage() {
  // Repaints at once, because the bitmap branch copies the pixels straight from the view's window.
  UpdateColorMode();
  CFileDialog dlg(FALSE, L"BMP ", L"NewImage1", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  L"BITMAP File(*.bmp)|*.bmp|WMF File(*.wmf)|*.wmf||", this);
  // Cancelling returns 0 like a failure does, but without the message.
  if (dlg.DoModal() != IDOK) return 0;
  const CString path = dlg.GetPathName();
  CString ext = CStringOpr::getExt(path);
  ext.MakeUpper();
  int saved = 0;
  CDC* pDC = m_ViewCtrl.GetDC();
  // A .bmp holds just what the view shows, at its present size. Any other extension takes the WMF
  // branch, which writes the drawing itself and is independent of the view's size.
  if (ext == L".BMP") {
    CRect client;
    m_ViewCtrl.GetClientRect(&client);
    CDC memDC;
    CBitmap bitmap;
    if (pDC && memDC.CreateCompatibleDC(pDC) &&
        bitmap.CreateCompatibleBitmap(pDC, client.Width(), client.Height())) {
      CBitmap* old = memDC.SelectObject(&bitmap);
      memDC.BitBlt(0, 0, client.Width(), client.Height(), pDC, 0, 0, SRCCOPY);
      // The bitmap is taken out of the memory DC before saving, since GDI does not allow its bits
      // to be read while it is selected into one.
      memDC.SelectObject(old);
      saved = JImageOpr::SaveBitmapToFile(&bitmap, path, pDC);
    }
  } else {
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    saved = JImageOpr::SaveWmfToFile(path, m_ViewCtrl.m_ImageSetup.m_aImage, screen, m_ViewCtrl.m_nColourMode, pDC);
  }
  if (pDC) m_ViewCtrl.ReleaseDC(pDC);
  if (!saved) {
    // Silence here would look like success.
    CString text;
    text.Format(L"无法保存文件：%s", static_cast<LPCWSTR>(path));
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
  }
  return saved;
}

void CDlgImage::OnColorChanged() { UpdateColorMode(); }

void CDlgImage::OnSaveImage() { SaveImage(); }

void CDlgImage::OnSelectRange() { m_ViewCtrl.m_bSelectRange = 1; }

void CDlgImage::OnFitAll() { m_ViewCtrl.Init(); }

void CDlgImage::OnTurnLeft() { TurnImages(kThreeQuarterTurn); }

void CDlgImage::OnTurnRight() { TurnImages(kQuarterTurn); }

// Clicks close through WM_CLOSE rather than by destroying the window, so that OnClose stores the
// window place first.
void CDlgImage::OnViewClicked() { SendMessage(WM_CLOSE); }

void CDlgImage::OnLButtonDblClk(UINT, CPoint) { SendMessage(WM_CLOSE); }

void CDlgImage::OnRButtonDown(UINT, CPoint) { SendMessage(WM_CLOSE); }

void CDlgImage::OnSize(UINT nType, int cx, int cy) {
  CResizingDialog::OnSize(nType, cx, cy);
  if (m_ViewCtrl.GetSafeHwnd()) m_ViewCtrl.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CDlgImage::OnClose() {
  CWndOpr::SaveWindowPlace(this, kPlaceSection, FrameGlobeInfo()->GetSettFile());
  CResizingDialog::OnClose();
}

void CDlgImage::OnDestroy() {
  // Removes the entry only when it still names this window, so that another instance's
  // registration is never dropped.
  if (m_bRegistered && STDGlobeInfo()->WndLookUp(kRegistryKey, CString()) == this)
    STDGlobeInfo()->WndRemoveKey(kRegistryKey, CString());
  CResizingDialog::OnDestroy();
}

LRESULT CDlgImage::OnAcadKeepFocus(WPARAM, LPARAM) { return 1; }
