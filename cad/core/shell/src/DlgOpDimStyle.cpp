// The dimension-style page: its template, the property grid, the sample
// figure of the preview and the three operations on the current drawing.
#include <afxcmn.h>
#include <afxwin.h>

#include <algorithm>
#include <cmath>

#include "DlgOpDimStyle.h"

#include "AcDimOpr.h"
#include "AcDwgSet.h"
#include "AcOpr.h"
#include "DlgOptionBase.h"
#include "FrameGlobeInfo.h"
#include "JDwgSet.h"
#include "JGeometry.h"
#include "JImage.h"
#include "PravikEntry.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include <acedads.h>
#include <adscodes.h>
#include <aced.h>
#include <axlock.h>
#include <dbapserv.h>
#include <dbdim.h>
#include <dbsymtb.h>
#include <rxmfcapi.h>

namespace dlg_op_dimstyle {

// LoadFile and SaveFile append their key to this name, so an empty key reads and writes the bare
// section.
const wchar_t kSection[] = L"FKEY_DIMSTYLE_SYSTEM";
const wchar_t kDimText[] = L"尺寸标注";
const double kPi = 3.14159265358979323846;
// The corner radius of the sample figure in plotted units. The circle and the radius dimension are
// derived from it as well, so a change here moves them together.
const double kStep = 11.16666666;

// Building the one static instance below registers the page's template during start-up, before a
// page can be constructed with IDD. The two black frames are placeholders: OnInitDialog measures
// IDC_PLACE to position the grid and subclasses IDC_PREVIEW as the drawing window.
struct DimStyleTemplate {
  DimStyleTemplate() {
    using D = CDlgOpDimStyle;
    ZkDlgTemplate t(D::IDD, L"", 0, 0, 330, 300, DS_SETFONT | DS_CONTROL | WS_CHILD, L"宋体", 9);
    t.LText(L"打印比例  1:", IDC_STATIC, 5, 7, 44, 10);
    t.EditText(D::IDC_EDIT_PLOT_SCALE, 50, 5, 50, 12);
    t.Control(L"", D::IDC_SPIN_PLOT_SCALE, UPDOWN_CLASSW, WS_VISIBLE | UDS_ARROWKEYS, 100, 5, 10, 12);
    t.LText(L"图戳比例  1:", IDC_STATIC, 115, 7, 44, 10);
    t.EditText(D::IDC_EDIT_DRAW_SCALE, 160, 5, 50, 12);
    t.Control(L"", D::IDC_SPIN_DRAW_SCALE, UPDOWN_CLASSW, WS_VISIBLE | UDS_ARROWKEYS, 210, 5, 10, 12);
    t.LText(L"尺寸单位", IDC_STATIC, 5, 24, 34, 10);
    t.ComboBox(D::IDC_COMBO_UNIT, 50, 22, 120, 80);
    t.LText(L"标注样式名", IDC_STATIC, 175, 24, 40, 10);
    t.EditText(D::IDC_EDIT_NAME, 216, 22, 60, 12);
    t.AutoCheckBox(L"比例后缀[多比例图纸]", D::IDC_CHECK_SCALE_SUFFIX, 5, 39, 100, 12);
    t.AutoCheckBox(L"单位后缀[多单位图纸]", D::IDC_CHECK_UNIT_SUFFIX, 110, 39, 100, 12);
    t.LText(L"", D::IDC_PLACE, 5, 55, 185, 220, SS_BLACKFRAME);
    t.LText(L"", D::IDC_PREVIEW, 195, 55, 130, 220, SS_BLACKFRAME);
    t.PushButton(L"选择图中标注确定样式", D::IDC_PICK, 5, 280, 90, 14);
    t.PushButton(L"在当前图纸创建", D::IDC_CREATE, 100, 280, 70, 14);
    t.PushButton(L"强制替换当前图纸", D::IDC_OVERWRITE, 175, 280, 80, 14);
    AfxRegisterDialog(PravikInstance(), t);
  }
};
const DimStyleTemplate g_dimStyleTemplate;

// The order is the grid's row order: label 0 is row 1 (colour), label 1 is row 2 (arrow), labels 2
// to 8 go with Lengths and labels 9 to 20 with Integers. Moving a label without moving its field
// puts a value under the wrong name.
const wchar_t* const kLabels[21] = {
    L"文字颜色",         L"箭头样式",         L"箭头大小",         L"替箭头的小斜线尺寸", L"尺寸线超界线的距离",
    L"界线超尺寸线的距离", L"文字的垂直位置",   L"界线偏离原点的距离", L"线与文字的间距",     L"公差的小数位",
    L"角度的小数位",     L"尺寸线置于界线之间", L"隐藏界线之外尺寸线", L"水平放置尺寸界线内", L"水平放置尺寸界线外",
    L"文字置于尺寸界线内", L"文字水平对齐",     L"箭头文字自适应调整", L"标注文字的移动规则", L"控制消零处理",
    L"文字置于尺寸线上方"};

// Gives a pointer into the style itself, so the same table serves both showing and reading back
// the grid. The index must be 0 to 6, as nothing checks it here, and index i belongs to grid row 3
// + i.
double* Lengths(JDimStyle& s, int i) {
  double* fields[7] = {&s.m_dArrowSize,  &s.m_dTickSize,      &s.m_dDimLineExt, &s.m_dExtLineExt,
                       &s.m_dTextVertPos, &s.m_dExtLineOffset, &s.m_dTextGap};
  return fields[i];
}

// The same scheme for the whole numbers: the index must be 0 to 11 and i belongs to grid row 10 +
// i, which ends at row 21.
int* Integers(JDimStyle& s, int i) {
  int* fields[12] = {&s.m_nDec, &s.m_nAngDec, &s.m_nTofl,  &s.m_nSoxd,  &s.m_nTih, &s.m_nToh,
                     &s.m_nTix, &s.m_nJust,   &s.m_nAtFit, &s.m_nTMove, &s.m_nZin, &s.m_nTad};
  return fields[i];
}

CString Number(double v) { return CStringOpr::TrimZero(v); }

// The point is taken by value, so the caller's point stays where it was and calls can be nested.
// Angles are given in degrees and turned into radians here; 270 is straight down.
JPoint3d Moved(JPoint3d p, double dist, double degrees) {
  CGeometry3D::MovePtTo(p, dist, degrees * kPi / 180.0);
  return p;
}

AcDbDatabase* WorkingDb() { return acdbHostApplicationServices()->workingDatabase(); }

}  // namespace dlg_op_dimstyle

IMPLEMENT_DYNAMIC(CDlgOpDimStyle, CDlgOptions)

BEGIN_MESSAGE_MAP(CDlgOpDimStyle, CDlgOptions)
  ON_NOTIFY(GVN_ENDLABELEDIT, CDlgOpDimStyle::IDC_GRID, &CDlgOpDimStyle::OnGridEndEdit)
  ON_EN_KILLFOCUS(CDlgOpDimStyle::IDC_EDIT_DRAW_SCALE, &CDlgOpDimStyle::OnChanged)
  ON_EN_KILLFOCUS(CDlgOpDimStyle::IDC_EDIT_PLOT_SCALE, &CDlgOpDimStyle::OnChanged)
  ON_EN_KILLFOCUS(CDlgOpDimStyle::IDC_EDIT_NAME, &CDlgOpDimStyle::OnChanged)
  ON_CBN_SELENDOK(CDlgOpDimStyle::IDC_COMBO_UNIT, &CDlgOpDimStyle::OnChanged)
  ON_BN_CLICKED(CDlgOpDimStyle::IDC_CHECK_SCALE_SUFFIX, &CDlgOpDimStyle::OnChanged)
  ON_BN_CLICKED(CDlgOpDimStyle::IDC_CHECK_UNIT_SUFFIX, &CDlgOpDimStyle::OnChanged)
  ON_NOTIFY(UDN_DELTAPOS, CDlgOpDimStyle::IDC_SPIN_PLOT_SCALE, &CDlgOpDimStyle::OnDeltaposSpinPlotScale)
  ON_NOTIFY(UDN_DELTAPOS, CDlgOpDimStyle::IDC_SPIN_DRAW_SCALE, &CDlgOpDimStyle::OnDeltaposSpinDrawScale)
  ON_BN_CLICKED(CDlgOpDimStyle::IDC_PICK, &CDlgOpDimStyle::OnButtonPick)
  ON_BN_CLICKED(CDlgOpDimStyle::IDC_CREATE, &CDlgOpDimStyle::OnButtonCreate)
  ON_BN_CLICKED(CDlgOpDimStyle::IDC_OVERWRITE, &CDlgOpDimStyle::OnButtonOverwrite)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CDlgOpDimStyle::CDlgOpDimStyle(CWnd* pParent)
    : CDlgOptions(IDD, pParent),
      m_dPlotScale(100.0),
      m_dDrawScale(100.0),
      m_bScaleSuffix(1),
      m_bUnitSuffix(0),
      m_bLoaded(0),
      m_bBindingLast(0) {
  m_Style.m_sName = L"ZKCAD_";
  m_szMinLayout = CSize(200, 200);
}

CDlgOpDimStyle::~CDlgOpDimStyle() {}

// The name field is bound straight to m_Style, so each UpdateData(TRUE) changes the style at once,
// while the other style values travel through the grid. Text that is no number in a scale field
// makes UpdateData fail, and the callers then stop.
void CDlgOpDimStyle::DoDataExchange(CDataExchange* pDX) {
  CDlgOptions::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_COMBO_UNIT, m_cmbUnit);
  DDX_Text(pDX, IDC_EDIT_PLOT_SCALE, m_dPlotScale);
  DDX_Text(pDX, IDC_EDIT_DRAW_SCALE, m_dDrawScale);
  DDX_Text(pDX, IDC_EDIT_NAME, m_Style.m_sName);
  DDX_Check(pDX, IDC_CHECK_SCALE_SUFFIX, m_bScaleSuffix);
  DDX_Check(pDX, IDC_CHECK_UNIT_SUFFIX, m_bUnitSuffix);
}

BOOL CDlgOpDimStyle::OnInitDialog() {
  CDlgOptions::OnInitDialog();
  m_wndPreview.SubclassDlgItem(IDC_PREVIEW, this);
  CRect place;
  if (CWnd* frame = GetDlgItem(IDC_PLACE)) {
    frame->GetWindowRect(&place);
    ScreenToClient(&place);
  }
  // the grid takes the gap before the preview but a design unit: its value
  // column has the more room
  if (CWnd* preview = GetDlgItem(IDC_PREVIEW)) {
    // MapDialogRect turns one dialog unit into pixels for the current font, which keeps the gap
    // right at larger fonts.
    CRect beside, unit(0, 0, 1, 1);
    preview->GetWindowRect(&beside);
    ScreenToClient(&beside);
    MapDialogRect(&unit);
    // The first test lets the grid only widen, the second only when the preview stands close
    // beside it. In template units the grid ends at 190 and the preview starts at 195: 194 is past
    // 190 and 195 is below 190 + 185/4, so the grid grows to 194.
    if (beside.left - unit.Width() > place.right && beside.left < place.right + place.Width() / 4)
      place.right = beside.left - unit.Width();
  }
  m_Grid.Create(place, this, IDC_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER);
  m_Grid.SetFont(GetFont());
  m_Grid.SetEditable(TRUE);
  m_Grid.EnableDragAndDrop(TRUE);
  m_Grid.EnableTitleTips(FALSE);
  m_Grid.SetColumnCount(2);
  // Only the heading row exists for now. UpdateDataFromView takes so short a grid as not yet
  // filled and leaves the style's values alone.
  m_Grid.SetRowCount(1);
  m_Grid.SetFixedRowCount(1);
  m_Grid.SetFixedColumnCount(1);
  m_Grid.SetItemText(0, 0, L"名称");
  m_Grid.SetItemText(0, 1, L"值");
  FitGridColumns();
  SetControlInfo(IDC_PLACE, 8);
  SetControlInfo(IDC_GRID, 8);
  SetControlInfo(IDC_PREVIEW, 12);
  // the buttons under the grid and the preview stay under them as they grow
  SetControlInfo(IDC_PICK, 2);
  SetControlInfo(IDC_CREATE, 2);
  SetControlInfo(IDC_OVERWRITE, 2);
  return TRUE;
}

// The names 160 pixels wide and the values 80, as drawn at the usual scale;
// wider where their texts need it (a larger font, twice the scale), and when
// the two no longer fit the grid the values come first: they are what the
// page is for. Either way both read whole without scrolling sideways.
void CDlgOpDimStyle::FitGridColumns() {
  // A size message can arrive before OnInitDialog has created the grid.
  if (!m_Grid.GetSafeHwnd() || m_Grid.GetColumnCount() < 2) return;
  m_Grid.AutoSizeColumn(0, GVS_BOTH, FALSE);
  m_Grid.AutoSizeColumn(1, GVS_BOTH, FALSE);
  const int names = std::max(160, m_Grid.GetColumnWidth(0)), values = std::max(80, m_Grid.GetColumnWidth(1));
  m_Grid.SetColumnWidth(0, names);
  m_Grid.SetColumnWidth(1, values);
  // Scroll bars take room from the client area, so they are settled before its width is measured.
  m_Grid.ResetScrollBars();
  CRect client;
  m_Grid.GetClientRect(&client);
  // Take a client width of 220. Texts needing 130 and 60 start as 160 + 80 = 240, too wide, so the
  // names shrink to 130 and the values get 90. Texts needing 150 and 100 cannot both fit, so the
  // values keep 100 and the names get 120, which is still at least half of 150. Below that half
  // both columns stay at their text width and the grid scrolls.
  if (names + values > client.Width()) {
    m_Grid.AutoSizeColumn(0, GVS_BOTH, FALSE);
    m_Grid.AutoSizeColumn(1, GVS_BOTH, FALSE);
    const int least = m_Grid.GetColumnWidth(0), needed = m_Grid.GetColumnWidth(1);
    if (least + needed <= client.Width())
      m_Grid.SetColumnWidth(1, client.Width() - least);
    else if (client.Width() - needed >= least / 2)
      m_Grid.SetColumnWidth(0, client.Width() - needed);
  }
  m_Grid.ResetScrollBars();
}

void CDlgOpDimStyle::OnSize(UINT nType, int cx, int cy) {
  // The base class handles the new size first, so the columns are fitted to the width the grid has
  // afterwards.
  CDlgOptions::OnSize(nType, cx, cy);
  FitGridColumns();
}

// The list position doubles as the unit kind handed to GetUnitScale. With no combo box yet, or
// with nothing selected (-1), the first entry counts.
int CDlgOpDimStyle::UnitKind() {
  const int kind = m_cmbUnit.GetSafeHwnd() ? m_cmbUnit.GetCurSel() : 0;
  return kind < 0 ? 0 : kind;
}

// Uses the scale members as they stand, so a caller that wants freshly typed scales must have run
// UpdateData(TRUE) before.
CString CDlgOpDimStyle::GetStyleName() {
  const double unit = CAcDwgSet::GetUnitScale(UnitKind(), dlg_op_dimstyle::WorkingDb());
  return m_Style.GetDimStyleName(m_dDrawScale, m_dPlotScale, unit);
}

int CDlgOpDimStyle::OnSetActive() {
  const int bound = m_pView && m_pView->m_bBinding ? 1 : 0;
  // The style is read on the first visit and again when the binding state flips, because the two
  // states use different files. On other visits the edits made in the page survive.
  const BOOL reload = !m_bLoaded || bound != m_bBindingLast;
  // A bound style is shown but cannot be edited in the grid.
  if (m_Grid.GetSafeHwnd()) m_Grid.EnableWindow(bound ? FALSE : TRUE);
  if (reload) {
    const CString file =
        bound ? FrameGlobeInfo()->m_OptionBinding.m_sBindingFile : STDGlobeInfo()->GetCfgsFile();
    LoadFile(CString(), file);
  }
  m_bBindingLast = bound;
  m_bLoaded = 1;
  // The preview also depends on text and layer settings kept outside this page, so it is redrawn
  // even when nothing was reloaded.
  UpdatePreview();
  return TRUE;
}

void CDlgOpDimStyle::LoadFile(CString strKey, CString strFile) {
  if (GetSafeHwnd() && !UpdateData(TRUE)) return;
  m_Style.LoadAllData(CString(dlg_op_dimstyle::kSection) + strKey, strFile);
  UpdateViewFromData();
  // The text height has no row in the grid. It follows the text settings for dimensions, whatever
  // height the file held.
  m_Style.m_dTextHeight = CJDwgSet::GetTextParam(dlg_op_dimstyle::kDimText).m_dHeight;
  UpdatePreview();
}

void CDlgOpDimStyle::SaveFile(CString strKey, CString strFile) {
  // A field that does not parse ends the save here, before the shared style or the file is
  // touched.
  if (GetSafeHwnd() && !UpdateData(TRUE)) return;
  UpdateDataFromView();
  // The shared copy is replaced as well as the file, so code reading m_SysDimStyle sees the new
  // values in this session.
  FrameGlobeInfo()->m_SysDimStyle = m_Style;
  m_Style.SaveAllData(CString(dlg_op_dimstyle::kSection) + strKey, strFile);
}

void CDlgOpDimStyle::OnReset() {
  m_Style.Reset();
  UpdateViewFromData();
  UpdatePreview();
}

// Carries m_Style into the controls. The scales and the unit are not part of the style: they are
// read from the current drawing on each call, so scales typed in the page are replaced by the
// drawing's.
void CDlgOpDimStyle::UpdateViewFromData() {
  using namespace dlg_op_dimstyle;
  if (!GetSafeHwnd() || !UpdateData(TRUE)) return;
  AcDbDatabase* db = WorkingDb();
  m_dDrawScale = CAcDwgSet::GetDrawScale(db);
  m_dPlotScale = CAcDwgSet::GetPlotScale(db);
  // The starting value lies outside the four entries added below; should it come back unchanged,
  // the range check selects nothing and UnitKind falls back to 0.
  int kind = 13;
  double cad = 1, unit = 1;
  CAcDwgSet::GetUnitScale(&kind, &cad, &unit, db);
  // The list is rebuilt on each call, so it is emptied first or the entries would pile up. Their
  // order must match the unit kinds; the last entry shows the drawing's own ratio.
  m_cmbUnit.ResetContent();
  for (const wchar_t* u : {L"毫米(mm)", L"厘米(cm)", L"米(m)"}) m_cmbUnit.AddString(u);
  CString custom;
  custom.Format(L"%s:%s毫米(mm)", Number(cad).GetString(), Number(unit).GetString());
  m_cmbUnit.AddString(custom);
  if (kind >= 0 && kind < m_cmbUnit.GetCount()) m_cmbUnit.SetCurSel(kind);
  m_bScaleSuffix = m_Style.m_nScaleSuffix ? 1 : 0;
  m_bUnitSuffix = m_Style.m_nUnitSuffix ? 1 : 0;

  if (m_Grid.GetSafeHwnd()) {
    // One heading row and the 21 rows of kLabels.
    m_Grid.SetRowCount(22);
    for (int row = 1; row <= 21; ++row) m_Grid.SetItemText(row, 0, kLabels[row - 1]);
    m_Grid.SetItemType(1, 1, GVK_COLORINDEX);
    m_Grid.SetItemData(1, 1, 1);
    // The colour stays a plain index in the cell's text, since UpdateDataFromView reads it back
    // with _wtoi.
    m_Grid.SetItemText(1, 1, Number(m_Style.m_nTextColor));
    CStringArray arrows;
    for (int index : {19, 12, 0, 1}) arrows.Add(JDimStyle::GetArrowBlockInfo(CString(), 0, index));
    // The current arrow is set as the cell's text separately from the four choices, so a style
    // using another arrow still shows it.
    m_Grid.SetComboText(2, 1, m_Style.GetArrowBlockInfo(0), arrows, CBS_DROPDOWNLIST);
    for (int i = 0; i < 7; ++i) m_Grid.SetItemText(3 + i, 1, Number(*Lengths(m_Style, i)));
    for (int i = 0; i < 12; ++i) m_Grid.SetItemText(10 + i, 1, Number(*Integers(m_Style, i)));
    FitGridColumns();
    m_Grid.Invalidate();
  }
  UpdateData(FALSE);
}

// The way back from the controls to m_Style. The handlers call it before redrawing the preview,
// and SaveFile and OverwriteInDrawing before they use the style.
void CDlgOpDimStyle::UpdateDataFromView() {
  using namespace dlg_op_dimstyle;
  if (!GetSafeHwnd() || !UpdateData(TRUE)) return;
  // Writing the parsed values back shows the user how each field was understood.
  UpdateData(FALSE);
  // Before the first fill there is only the heading row, and going on would overwrite the style
  // with values from empty cells.
  if (!m_Grid.GetSafeHwnd() || m_Grid.GetRowCount() < 5) return;
  m_Style.m_nScaleSuffix = m_bScaleSuffix ? 1 : 0;
  m_Style.m_nUnitSuffix = m_bUnitSuffix ? 1 : 0;
  m_Style.m_nTextColor = _wtoi(m_Grid.GetItemText(1, 1));
  // The cell holds the arrow's display text; the style keeps what this lookup returns for it.
  m_Style.m_sArrowBlock = JDimStyle::GetArrowBlockInfo(m_Grid.GetItemText(2, 1), 1, -1);
  // Text that is no number reads as 0, and the row check keeps a shortened grid from being read
  // past its end. In the whole-number rows below, _wtoi stops at the first character that is no
  // digit, so 2.5 becomes 2.
  for (int i = 0; i < 7 && 3 + i < m_Grid.GetRowCount(); ++i)
    *Lengths(m_Style, i) = _wtof(m_Grid.GetItemText(3 + i, 1));
  for (int i = 0; i < 12 && 10 + i < m_Grid.GetRowCount(); ++i)
    *Integers(m_Style, i) = _wtoi(m_Grid.GetItemText(10 + i, 1));
}

// Builds the sample from the current members and hands it to the preview window. Fixed lengths are
// multiplied by the plot scale P, so the figure and its dimensions keep their proportions at any
// scale.
void CDlgOpDimStyle::UpdatePreview() {
  using namespace dlg_op_dimstyle;
  if (!m_wndPreview.GetSafeHwnd()) return;
  const double P = m_dPlotScale;
  const JFont text = CJDwgSet::GetTextParam(kDimText);
  const double h = text.m_dHeight;
  const int dimColour = CJDwgSet::GetLayerParam(kDimText).m_nColor;
  const double unit = CAcDwgSet::GetUnitScale(UnitKind(), WorkingDb());
  const CString name = GetStyleName();

  // At P = 1 the outline runs A(0, 0), B(0, -16.67), C(11.17, -27.83), D(41.17, -27.83), E(27.13,
  // -3.53), F(14.11, -3.53), G(14.11, 0). F borrows its x from G and its y from E, which keeps the
  // step between them square.
  const JPoint3d A(0, 0);
  const JPoint3d B = Moved(A, 16.66666666 * P, 270);
  const JPoint3d C = Moved(Moved(B, kStep * P, 270), kStep * P, 0);
  const JPoint3d D = Moved(C, 30 * P, 0);
  const JPoint3d E = Moved(D, 28.06666666 * P, 120);
  const JPoint3d G = Moved(A, 14.11111111 * P, 0);
  const JPoint3d F(G.x, E.y);

  JImageArray images;
  JPoint3dArray outline;
  for (const JPoint3d& p : {A, B, C, D, E, F, G}) outline.Add(p);
  auto* shape = new JPolyLine(outline, 0.0, 1);
  // The bulges go by starting vertex, so only the second, from B to C, is curved.
  for (double bulge : {0.0, 0.5, 0.0, 0.0}) shape->m_aBulge.Add(bulge);
  shape->m_nColor = 42;
  // Nothing in this method deletes the figures; they are handed on through the image array.
  images.Add(shape);
  // Lies level with B and straight above C, at the same distance from both, so it is also the
  // centre of the rounded corner. The circle, at 0.7 of that distance, stays clear of the outline.
  const JPoint3d centre = Moved(B, kStep * P, 0);
  auto* circle = new JCircle(centre, 0.7 * kStep * P);
  circle->m_nColor = 42;
  images.Add(circle);

  // Completes a dimension and adds it to the images. The text <> is AutoCAD's placeholder for the
  // measured value, and the symbol is the style name built from the current scales and unit.
  auto dimension = [&](JDimLinear* dim) {
    dim->m_sText = L"<>";
    dim->m_sSymbol = name;
    dim->m_nColor = dimColour;
    images.Add(dim);
  };
  dimension(new JDimLinear(0, B, A, Moved(B, 5 * P, 180), kPi / 2));
  dimension(new JDimLinear(0, A, G, Moved(A, 5 * P, 90), 0.0));
  // F to D falls at about 42 degrees, so adding 90 gives a direction of about 48 degrees upwards.
  // That puts the dimension line on the outer side of the slanted edge from E to D.
  const double slope = CGeometry3D::GetAngle(F, D) * 180.0 / kPi + 90.0;
  dimension(new JDimLinear(1, E, D, Moved(E, 5 * P, slope)));
  {
    // The legs leave D along the edges to C and E, at 180 and 120 degrees, so the angle shown is
    // 60 degrees. The vertex goes in separately as the fourth point.
    const JPoint3d leg1 = Moved(D, 10 * P, 180), leg2 = Moved(D, 10 * P, 120);
    auto* angle = new JDimLinear(4, leg1, leg2, leg1);
    angle->m_pt[3] = D;
    dimension(angle);
  }
  {
    // 225 degrees is midway between B at 180 and C at 270 as seen from the centre, so the radius
    // is taken in the middle of the rounded corner.
    const JPoint3d on = Moved(centre, kStep * P, 225);
    auto* radius = new JDimLinear(2, B, centre, on);
    radius->m_pt[3] = centre;
    dimension(radius);
  }

  const double L = D.x - B.x;
  CString lines[4];
  lines[0].Format(L"样式名称：%s", name.GetString());
  lines[1].Format(L"模型长度：%smm", Number(L * m_dDrawScale).GetString());
  lines[2].Format(L"绘制距离：%s", Number(L * P).GetString());
  lines[3].Format(L"标注单位：%smm", Number(unit).GetString());
  // The text starts 1.8 text heights below the bottom edge, which lies kStep under B. Lines are
  // 1.29 heights tall and 1.806 apart; with h = 3 and P = 100 that is 387 and 541.8.
  JPoint3d at(-5 * P, B.y - kStep * P - 1.8 * h * P);
  for (const CString& line : lines) {
    images.Add(new JText(at, line, 0, 3, text.m_sStyleName, 1.29 * h * P, text.m_dWidthFactor));
    at.y -= 1.806 * h * P;
  }
  m_wndPreview.SetImages(images);
  m_wndPreview.Init();
  // Scales the level that stands after Init, so it has to follow both SetImages and Init.
  m_wndPreview.SetZoomLevel(m_wndPreview.GetZoomLevel() * 1.1);
  m_wndPreview.Invalidate();
}

// The cell already holds the new text, and the result 0 accepts it, so the whole grid can simply
// be read again.
void CDlgOpDimStyle::OnGridEndEdit(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  UpdateDataFromView();
  UpdatePreview();
}

void CDlgOpDimStyle::OnChanged() {
  UpdateDataFromView();
  UpdatePreview();
}

// Shared by both spin buttons; value refers to m_dPlotScale or m_dDrawScale. Reading the fields
// first makes the step start from what is typed, not from an older member value.
void CDlgOpDimStyle::SpinScale(NMHDR* pNMHDR, LRESULT* pResult, double& value) {
  *pResult = 0;
  if (!UpdateData(TRUE)) return;
  value = CDlgOptionBase::GetLevelTurn(value, reinterpret_cast<NMUPDOWN*>(pNMHDR)->iDelta);
  // The new value must reach the field before UpdateDataFromView, which begins by reading the
  // fields and would otherwise bring the old number back.
  UpdateData(FALSE);
  UpdateDataFromView();
  UpdatePreview();
}

void CDlgOpDimStyle::OnDeltaposSpinPlotScale(NMHDR* n, LRESULT* r) { SpinScale(n, r, m_dPlotScale); }
void CDlgOpDimStyle::OnDeltaposSpinDrawScale(NMHDR* n, LRESULT* r) { SpinScale(n, r, m_dDrawScale); }

void CDlgOpDimStyle::PickDimension() {
  if (!UpdateData(TRUE)) return;
  UpdateData(FALSE);
  CWnd* frame = FrameGlobeInfo()->m_pOptionFrame;
  // The options window is hidden so that the user can reach the drawing; it is shown again after
  // the loop, however the loop ends.
  if (frame && frame->GetSafeHwnd()) frame->ShowWindow(SW_HIDE);
  CAcOpr::EnableCAD();
  AcDbObjectId styleId;
  bool found = false;
  // An object that is no dimension is closed and the prompt repeats. A failed or cancelled
  // selection, or an object that cannot be opened, ends the loop with nothing found.
  for (;;) {
    ads_name name;
    ads_point at;
    if (acedEntSel(L"\n请选择一个图中的标注：", name, at) != RTNORM) break;
    AcDbObjectId id;
    if (acdbGetObjectId(id, name) != Acad::eOk) break;
    AcDbEntity* entity = NULL;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) break;
    AcDbDimension* dim = AcDbDimension::cast(entity);
    if (dim) {
      // This is the style record the dimension refers to; overrides set on the dimension itself
      // are not taken over.
      styleId = dim->dimensionStyle();
      found = true;
    }
    entity->close();
    if (found) break;
  }
  if (frame && frame->GetSafeHwnd()) frame->ShowWindow(SW_SHOW);
  if (!found) return;
  AcDbDimStyleTableRecord* record = NULL;
  if (acdbOpenObject(record, styleId, AcDb::kForRead) != Acad::eOk) {
    AfxMessageBox(L"AcDbDimStyleTableRecord open wrong");
    return;
  }
  // The record holds lengths multiplied by the plot scale, while m_Style keeps plotted sizes: an
  // arrow of 250 at scale 100 becomes 2.5. A zero, tiny or negative scale counts as 1 to avoid a
  // useless division.
  const double s = m_dPlotScale < 0.0001 ? 1.0 : m_dPlotScale;
  AcDbBlockTableRecord* arrow = NULL;
  CString arrowName;
  // A null block id means AutoCAD's default arrow and leaves the name empty, as does a block that
  // cannot be opened.
  if (!record->dimblk().isNull() && acdbOpenObject(arrow, record->dimblk(), AcDb::kForRead) == Acad::eOk) {
    const ACHAR* n = NULL;
    arrow->getName(n);
    // Copied while the block record is still open, since the pointer belongs to the record.
    arrowName = n ? n : L"";
    arrow->close();
  }
  m_Style.m_sArrowBlock = arrowName;
  m_Style.m_nTextColor = record->dimclrt();
  m_Style.m_dArrowSize = record->dimasz() / s;
  m_Style.m_dTickSize = record->dimtsz() / s;
  m_Style.m_dDimLineExt = record->dimdle() / s;
  m_Style.m_dExtLineExt = record->dimexe() / s;
  m_Style.m_dTextVertPos = record->dimtvp() / s;
  m_Style.m_dExtLineOffset = record->dimexo() / s;
  m_Style.m_dTextGap = record->dimgap() / s;
  // Counts, switches and modes have no length in them, so they are taken without dividing by the
  // scale.
  m_Style.m_nDec = record->dimdec();
  m_Style.m_nAngDec = record->dimadec();
  m_Style.m_nTofl = record->dimtofl() ? 1 : 0;
  m_Style.m_nSoxd = record->dimsoxd() ? 1 : 0;
  m_Style.m_nTih = record->dimtih() ? 1 : 0;
  m_Style.m_nToh = record->dimtoh() ? 1 : 0;
  m_Style.m_nTix = record->dimtix() ? 1 : 0;
  m_Style.m_nJust = record->dimjust();
  m_Style.m_nAtFit = record->dimatfit();
  m_Style.m_nTMove = record->dimtmove();
  m_Style.m_nZin = record->dimzin();
  m_Style.m_nTad = record->dimtad();
  m_Style.m_dTextHeight = record->dimtxt() / s;
  record->close();
  SetFocus();
  // This reads the scales from the drawing again, so the division above had to use the value saved
  // in s.
  UpdateViewFromData();
  UpdatePreview();
}

// Works from m_Style and the scale members as the change handlers left them.
void CDlgOpDimStyle::CreateInDrawing() {
  AcDbDatabase* db = dlg_op_dimstyle::WorkingDb();
  // Changing the drawing from a dialog needs the document locked; the lock lasts until the method
  // returns.
  AcAxDocLock lock(db);
  const double u = CAcDwgSet::GetUnitScale(UnitKind(), db);
  CAcTextStyle textStyle = CAcDwgSet::GetAcTextStyle(dlg_op_dimstyle::kDimText, db);
  CString name;
  int created = 0;
  const AcDbObjectId id = CAcDimOpr::addDimStyle(m_Style, textStyle, m_dDrawScale, m_dPlotScale, u, db, &name, &created);
  // The message still needs a name when the call handed none back, so it is built from the same
  // scales and unit.
  if (name.IsEmpty()) name = m_Style.GetDimStyleName(m_dDrawScale, m_dPlotScale, u);
  // An existing style counts as made; only a failed write claims nothing.
  if (id.isNull()) return;
  CString text;
  text.Format(L"创建[%s]标注样式成功!", name.GetString());
  AfxMessageBox(text, MB_OK);
}

// Looks up styles by the page's style name and asks about each one separately, so a refusal skips
// only that style. With no match the loop has nothing to do after the message.
void CDlgOpDimStyle::OverwriteInDrawing() {
  UpdateDataFromView();
  const double s = m_dPlotScale;
  AcDbDatabase* db = dlg_op_dimstyle::WorkingDb();
  AcAxDocLock lock(db);
  AcArray<AcDbObjectId> styles = CAcDimOpr::GetDatabaseDimStyle(m_Style.m_sName, db);
  if (styles.length() == 0) {
    CString text;
    text.Format(L"没有找到以[%s]开头的标注样式, 请先创建!", m_Style.m_sName.GetString());
    AfxMessageBox(text, MB_OK);
  }
  for (int i = 0; i < styles.length(); ++i) {
    AcDbDimStyleTableRecord* record = NULL;
    if (acdbOpenObject(record, styles[i], AcDb::kForRead) != Acad::eOk) continue;
    const ACHAR* n = NULL;
    record->getName(n);
    CString question;
    question.Format(L"是否修改的标注样式[%s]?", n ? n : L"");
    // Closed before the question, so the record is not held open while the user decides. It is
    // opened again for writing only after a yes.
    record->close();
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) continue;
    if (acdbOpenObject(record, styles[i], AcDb::kForWrite) != Acad::eOk) continue;
    CAcDimOpr::SetDimStyle(record, m_Style, s, db);
    record->close();
  }
  if (CWnd* main = acedGetAcadFrame()) main->SetFocus();
}

void CDlgOpDimStyle::OnButtonPick() { PickDimension(); }
void CDlgOpDimStyle::OnButtonCreate() { CreateInDrawing(); }
void CDlgOpDimStyle::OnButtonOverwrite() { OverwriteInDrawing(); }
