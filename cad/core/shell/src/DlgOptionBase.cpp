// The base settings page: its template, the key table, the stepped spins and
// what Apply stamps into the current drawing.
#include "DlgOptionBase.h"

#include <axlock.h>
#include <dbapserv.h>

#include <cmath>
#include <cstdlib>

#include "AcDwgSet.h"
#include "DataFile.h"
#include "DlgTurnText.h"
#include "JStyle.h"
#include "PravikEntry.h"
#include "PravikGlobeInfo.h"
#include "STDGlobeInfo.h"

namespace dlg_option_base {

// Shows the drawing scales, units, line, Excel, statistics and preview settings on one dialog page
// and moves them between the controls, the member variables and the settings file. UpdateData
// carries values between controls and members, LoadFile and SaveFile carry them between members
// and file, and OnOK writes the scales and the unit to the working drawing. The spin handlers pull
// the typed text into the members, change one and push the result back, giving up when a field
// does not parse. UpdatePreview corrects values below their limits and enables the edits that fit
// the current choices, so it runs after the first load.
const wchar_t kBase[] = L"FKEY_BASE_CFG";
const wchar_t kTurn[] = L"FKEY_TURNTEXT_CFG";
const wchar_t kExcel[] = L"FKEY_EXCEL_CFG";

// Describes the page in code. The constructor registers it under IDD while the module's static
// objects are initialized, before the page is opened. Controls are added in tab order, and the
// radio groups depend on that order.
struct BaseTemplate {
  BaseTemplate() {
    using D = CDlgOptionBase;
    ZkDlgTemplate t(D::IDD, L"", 0, 0, 330, 330, DS_SETFONT | DS_CONTROL | WS_CHILD, L"宋体", 9);
    t.GroupBox(L"比例设置", 243, 5, 4, 155, 50);
    t.LText(L"图戳比例    1:", IDC_STATIC, 11, 17, 50, 10);
    t.EditText(D::IDC_EDIT_DRAW_SCALE, 62, 15, 80, 12);
    // The spins carry neither UDS_AUTOBUDDY nor UDS_SETBUDDYINT, so the control itself does not
    // change the edit beside it. The number moves only through the UDN_DELTAPOS handlers in the
    // message map.
    t.Control(L"", D::IDC_SPIN_DRAW_SCALE, UPDOWN_CLASSW, WS_VISIBLE | UDS_ARROWKEYS, 142, 15, 10, 12);
    t.LText(L"打印比例    1:", IDC_STATIC, 11, 35, 50, 10);
    t.EditText(D::IDC_EDIT_PLOT_SCALE, 62, 33, 80, 12);
    t.Control(L"", D::IDC_SPIN_PLOT_SCALE, UPDOWN_CLASSW, WS_VISIBLE | UDS_ARROWKEYS, 142, 33, 10, 12);
    t.GroupBox(L"单位设置", 233, 165, 4, 160, 50);
    t.LText(L"尺寸单位", IDC_STATIC, 171, 17, 34, 10);
    t.ComboBox(D::IDC_COMBO_UNIT, 207, 15, 112, 80);
    t.EditText(D::IDC_EDIT_UCAD_SCALE, 171, 33, 30, 12);
    t.Control(L"", D::IDC_SPIN_UCAD_SCALE, UPDOWN_CLASSW, WS_VISIBLE | UDS_ARROWKEYS, 201, 33, 10, 12);
    t.LText(L"个尺寸单位为", IDC_STATIC, 213, 35, 48, 10);
    t.EditText(D::IDC_EDIT_UNIT_SCALE, 262, 33, 36, 12);
    t.Control(L"", D::IDC_SPIN_UNIT_SCALE, UPDOWN_CLASSW, WS_VISIBLE | UDS_ARROWKEYS, 298, 33, 10, 12);
    t.LText(L"mm", IDC_STATIC, 310, 35, 12, 10);
    t.GroupBox(L"绘图设定", 237, 5, 58, 320, 50);
    t.LText(L"粗线宽度", IDC_STATIC, 11, 71, 34, 10);
    t.EditText(D::IDC_EDIT_LINE_WIDTH, 47, 69, 50, 12);
    t.Control(L"", D::IDC_SPIN_LINE_WIDTH, UPDOWN_CLASSW, WS_VISIBLE | UDS_ARROWKEYS, 97, 69, 10, 12);
    t.LText(L"小数位数", IDC_STATIC, 115, 71, 34, 10);
    t.EditText(D::IDC_EDIT_DEC_PLACES, 151, 69, 40, 12);
    t.Control(L"", D::IDC_SPIN_DEC_PLACES, UPDOWN_CLASSW, WS_VISIBLE | UDS_ARROWKEYS, 191, 69, 10, 12);
    t.LText(L"线型比例", IDC_STATIC, 11, 89, 34, 10);
    t.EditText(D::IDC_EDIT_LINE_SCALE, 47, 87, 50, 12);
    t.Control(L"", D::IDC_SPIN_LINE_SCALE, UPDOWN_CLASSW, WS_VISIBLE | UDS_ARROWKEYS, 97, 87, 10, 12);
    t.AutoCheckBox(L"乘以打印比例", D::IDC_CHECK_LINE_SCALE, 115, 87, 70, 12);
    t.GroupBox(L"输出文本替换", 225, 5, 112, 320, 30);
    t.AutoCheckBox(L"是否使用输出替换(&T)", D::IDC_CHECK_TEXTTURN, 11, 124, 100, 12);
    t.PushButton(L"设置文本替换内容(&C)", D::IDC_BUTTON_TURNTXT, 200, 122, 100, 14);
    t.GroupBox(L"Excel导入、导出设置", 226, 5, 146, 320, 48);
    // WS_GROUP on the first radio starts the group that DDX_Radio walks, and WS_GROUP on the label
    // two lines down ends it. The stored index is therefore 0 for 随比例 and 1 for 固定值. Dropping a
    // flag would merge this group with its neighbours.
    t.AutoRadioButton(L"随比例", D::IDC_RADIO_SCALE, 11, 159, 40, 12, WS_GROUP);
    t.AutoRadioButton(L"固定值", D::IDC_RADIO_CONST, 11, 176, 40, 12);
    t.LText(L"缩放比例", IDC_STATIC, 60, 161, 34, 10, WS_GROUP);
    t.EditText(D::IDC_EDIT_EXCEL_SCALE, 96, 159, 40, 12);
    t.LText(L"固定行高", IDC_STATIC, 60, 178, 34, 10);
    t.EditText(D::IDC_EDIT_EXCEL_ROW, 96, 176, 40, 12);
    t.LText(L"固定字高", IDC_STATIC, 150, 178, 34, 10);
    t.EditText(D::IDC_EDIT_EXCEL_TEXT, 186, 176, 40, 12);
    t.GroupBox(L"统计选项", 230, 5, 198, 320, 30);
    t.AutoCheckBox(L"统计属性块中的属性", D::IDC_CHECK_STATATT, 11, 210, 90, 12);
    t.LText(L"名称取块中属性的", IDC_STATIC, 110, 212, 66, 10);
    // Index 0 is 标记 and 1 is 提示. The WS_GROUP on the next group box closes the group, which keeps
    // it independent of the 2D and 3D radios.
    t.AutoRadioButton(L"标记", D::IDC_RADIO_TAG, 180, 210, 34, 12, WS_GROUP);
    t.AutoRadioButton(L"提示", D::IDC_RADIO_PROMPT, 216, 210, 34, 12);
    t.GroupBox(L"窗口预览", 200, 5, 232, 320, 40, WS_GROUP);
    t.AutoRadioButton(L"2D 模式", D::IDC_RADIO_2D, 11, 244, 40, 12, WS_GROUP);
    t.AutoRadioButton(L"3D 模式", D::IDC_RADIO_3D, 55, 244, 40, 12);
    t.LText(L"3D 模式是使用 AutoCAD 预览、与您的硬件相关，有可能带来软件崩溃！", IDC_STATIC, 100, 244, 220, 20,
            WS_GROUP);
    t.GroupBox(L"Quennit", 245, 5, 276, 155, 30);
    t.AutoCheckBox(L"AutoCAD中绘制成组", D::IDC_CHECK_QN_GROUP, 11, 288, 90, 12);
    t.GroupBox(L"Morlacke", 248, 165, 276, 160, 50);
    t.AutoCheckBox(L"AutoCAD中绘制成组", D::IDC_CHECK_MK_GROUP, 171, 288, 90, 12);
    t.LText(L"识别精度", IDC_STATIC, 171, 306, 34, 10);
    t.EditText(D::IDC_EDIT_PRECISION, 207, 304, 50, 12);
    AfxRegisterDialog(PravikInstance(), t);
  }
};
const BaseTemplate g_baseTemplate;

// The settings file's own double form keeps two decimals; these values are
// written with every digit they need and read without that default, so a
// precision of 0.004 or a CAD scale of 0.001 comes back as it went.
CString ExactText(double value) {
  CString text;
  // Stops at the first length that parses back to the same double. 0.1 passes at 15 digits, while
  // 1.0 / 3 fails at 15 and passes at 16. Seventeen digits are enough for any finite double, so
  // the last try needs no fallback.
  for (int digits = 15; digits <= 17; ++digits) {
    text.Format(L"%.*g", digits, value);
    if (std::wcstod(text.GetString(), NULL) == value) break;
  }
  return text;
}

void WriteDouble(CDataFile& file, const wchar_t* section, const wchar_t* key, double value) {
  file.SetData(section, key, ExactText(value).GetString());
}

// A missing or unreadable key keeps the value.
void ReadDouble(CDataFile& file, const wchar_t* section, const wchar_t* key, double& value) {
  const CString text = file.GetData(section, key, CString());
  const wchar_t* start = text.GetString();
  wchar_t* end = NULL;
  const double read = std::wcstod(start, &end);
  // end equals start when no number could be read, and an overflowing text such as 1e999 gives
  // infinity; both leave the caller's value alone. Text after the number is ignored, so 2.5x reads
  // as 2.5.
  if (end != start && std::isfinite(read)) value = read;
}

// The current value is passed as the default, so the caller has to initialize it first.
void ReadInt(CDataFile& file, const wchar_t* section, const wchar_t* key, int& value) {
  value = file.GetData(section, key, value);
}

}  // namespace dlg_option_base

IMPLEMENT_DYNAMIC(CDlgOptionBase, CDlgOptions)

BEGIN_MESSAGE_MAP(CDlgOptionBase, CDlgOptions)
  ON_NOTIFY(UDN_DELTAPOS, CDlgOptionBase::IDC_SPIN_PLOT_SCALE, &CDlgOptionBase::OnDeltaposSpinPlotScale)
  ON_NOTIFY(UDN_DELTAPOS, CDlgOptionBase::IDC_SPIN_DRAW_SCALE, &CDlgOptionBase::OnDeltaposSpinDrawScale)
  ON_NOTIFY(UDN_DELTAPOS, CDlgOptionBase::IDC_SPIN_LINE_SCALE, &CDlgOptionBase::OnDeltaposSpinLineScale)
  ON_NOTIFY(UDN_DELTAPOS, CDlgOptionBase::IDC_SPIN_UCAD_SCALE, &CDlgOptionBase::OnDeltaposSpinUcadScale)
  ON_NOTIFY(UDN_DELTAPOS, CDlgOptionBase::IDC_SPIN_UNIT_SCALE, &CDlgOptionBase::OnDeltaposSpinUnitScale)
  ON_NOTIFY(UDN_DELTAPOS, CDlgOptionBase::IDC_SPIN_DEC_PLACES, &CDlgOptionBase::OnDeltaposSpinDecPlaces)
  ON_NOTIFY(UDN_DELTAPOS, CDlgOptionBase::IDC_SPIN_LINE_WIDTH, &CDlgOptionBase::OnDeltaposSpinLineWidth)
  ON_EN_KILLFOCUS(CDlgOptionBase::IDC_EDIT_DRAW_SCALE, &CDlgOptionBase::OnKillfocusEditDrawScale)
  ON_EN_KILLFOCUS(CDlgOptionBase::IDC_EDIT_PLOT_SCALE, &CDlgOptionBase::OnKillfocusEditPlotScale)
  ON_EN_KILLFOCUS(CDlgOptionBase::IDC_EDIT_UCAD_SCALE, &CDlgOptionBase::OnKillfocusEditUnitCadScale)
  ON_EN_KILLFOCUS(CDlgOptionBase::IDC_EDIT_UNIT_SCALE, &CDlgOptionBase::OnKillfocusEditUnitScale)
  ON_BN_CLICKED(CDlgOptionBase::IDC_RADIO_SCALE, &CDlgOptionBase::OnRadioSelScale)
  ON_BN_CLICKED(CDlgOptionBase::IDC_RADIO_CONST, &CDlgOptionBase::OnRadioSelConst)
  ON_CBN_SELENDOK(CDlgOptionBase::IDC_COMBO_UNIT, &CDlgOptionBase::OnSelendokComboUnitScale)
  ON_BN_CLICKED(CDlgOptionBase::IDC_CHECK_STATATT, &CDlgOptionBase::OnCheckStatAtt)
  ON_BN_CLICKED(CDlgOptionBase::IDC_CHECK_LINE_SCALE, &CDlgOptionBase::OnCheckLineScale)
  ON_BN_CLICKED(CDlgOptionBase::IDC_BUTTON_TURNTXT, &CDlgOptionBase::OnButtonTurnTxt)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgOptionBase::CDlgOptionBase(CWnd* pParent)
    : CDlgOptions(IDD, pParent),
      m_dDrawScale(1.0),
      m_dPlotScale(1.0),
      m_nUnitKind(0),
      m_dUnitCadScale(1.0),
      m_dUnitScale(1.0),
      m_dLineWidth(0.5),
      m_nDecPlaces(-1),
      m_dLineScale(10.0),
      m_bLineScale(1),
      m_bTextTurn(1),
      m_nExcelFixed(0),
      m_dExcelScale(4.0),
      m_nExcelRowHeight(10),
      m_dExcelTextHeight(3.0),
      m_bStatAtt(1),
      m_nStatNorP(1),
      m_nPreviewMode(0),
      m_bQnDrawGroup(1),
      m_bMkDrawGroup(0),
      m_dPrecision(0.01) {}

CDlgOptionBase::~CDlgOptionBase() {}

// One table serves both directions. If a number field does not parse, MFC reports it, stops the
// exchange and UpdateData returns FALSE; members above that row have by then taken their new
// values, and those below keep the old ones.
void CDlgOptionBase::DoDataExchange(CDataExchange* pDX) {
  CDlgOptions::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_COMBO_UNIT, m_cmbUnit);
  DDX_Text(pDX, IDC_EDIT_DRAW_SCALE, m_dDrawScale);
  DDX_Text(pDX, IDC_EDIT_PLOT_SCALE, m_dPlotScale);
  DDX_CBIndex(pDX, IDC_COMBO_UNIT, m_nUnitKind);
  DDX_Text(pDX, IDC_EDIT_UCAD_SCALE, m_dUnitCadScale);
  DDX_Text(pDX, IDC_EDIT_UNIT_SCALE, m_dUnitScale);
  DDX_Text(pDX, IDC_EDIT_LINE_WIDTH, m_dLineWidth);
  DDX_Text(pDX, IDC_EDIT_DEC_PLACES, m_nDecPlaces);
  DDX_Text(pDX, IDC_EDIT_LINE_SCALE, m_dLineScale);
  DDX_Check(pDX, IDC_CHECK_LINE_SCALE, m_bLineScale);
  DDX_Check(pDX, IDC_CHECK_TEXTTURN, m_bTextTurn);
  // Stores the index within the radio group, or -1 when no button is checked. UpdatePreview tests
  // for that before it uses the value as an array index.
  DDX_Radio(pDX, IDC_RADIO_SCALE, m_nExcelFixed);
  DDX_Text(pDX, IDC_EDIT_EXCEL_SCALE, m_dExcelScale);
  DDX_Text(pDX, IDC_EDIT_EXCEL_ROW, m_nExcelRowHeight);
  DDX_Text(pDX, IDC_EDIT_EXCEL_TEXT, m_dExcelTextHeight);
  DDX_Check(pDX, IDC_CHECK_STATATT, m_bStatAtt);
  DDX_Radio(pDX, IDC_RADIO_TAG, m_nStatNorP);
  DDX_Radio(pDX, IDC_RADIO_2D, m_nPreviewMode);
  DDX_Check(pDX, IDC_CHECK_QN_GROUP, m_bQnDrawGroup);
  DDX_Check(pDX, IDC_CHECK_MK_GROUP, m_bMkDrawGroup);
  DDX_Text(pDX, IDC_EDIT_PRECISION, m_dPrecision);
}

BOOL CDlgOptionBase::OnInitDialog() {
  // Has to come first: it runs the exchange that attaches m_cmbUnit, which the loop below fills.
  CDlgOptions::OnInitDialog();
  // m_nUnitKind and the settings file hold a list index, and UpdatePreview tests for 3, the custom
  // entry. Reordering these strings would change the meaning of stored settings.
  static const wchar_t* const kUnits[] = {L"毫米(mm)", L"厘米(cm)", L"米(m)", L"用户自定义"};
  for (const wchar_t* unit : kUnits) m_cmbUnit.AddString(unit);
  LoadFile(dlg_option_base::kBase, STDGlobeInfo()->GetCfgsFile());
  // Runs after the load, so the limits and enabled states apply to the values from the file and
  // not to the constructor's defaults.
  UpdatePreview();
  EnableStatRadios(m_bStatAtt != 0);
  return TRUE;
}

// The first argument is ignored, because the keys are spread over fixed sections.
void CDlgOptionBase::LoadFile(CString, CString strFile) {
  // Typed values are taken first, so a key missing from the file leaves what is on the screen. A
  // field that does not parse cancels the load. Without a window the members alone are used.
  if (GetSafeHwnd() && !UpdateData(TRUE)) return;
  using namespace dlg_option_base;
  CDataFile file(strFile);
  ReadDouble(file, kBase, L"DWG_D_DRAW_SCALE", m_dDrawScale);
  // The default is 0 and not the member. On the first load the list was still empty when the index
  // was pushed to it, so nothing is selected and the UpdateData(TRUE) above has just read -1 into
  // m_nUnitKind.
  const int unit = file.GetData(kBase, L"DWG_N_UNIT_SCALE", 0);
  if (unit >= 0) m_nUnitKind = unit;
  ReadDouble(file, kBase, L"DWG_D_UNIT_SCALE", m_dUnitScale);
  ReadDouble(file, kBase, L"DWG_D_UNIT_CAD_SCALE", m_dUnitCadScale);
  ReadDouble(file, kBase, L"DWG_D_LINE_WIDTH", m_dLineWidth);
  ReadInt(file, kBase, L"DWG_N_DEC_PLACES", m_nDecPlaces);
  ReadDouble(file, kBase, L"DWG_D_LINE_SCALE", m_dLineScale);
  // This key is the check box flag, while DWG_D_LINE_SCALE above is the factor itself.
  ReadInt(file, kBase, L"DWG_N_LINE_SCALE", m_bLineScale);
  ReadDouble(file, kBase, L"DWG_D_PLOT_SCALE", m_dPlotScale);
  ReadInt(file, kBase, L"DWG_B_STATATT", m_bStatAtt);
  ReadInt(file, kBase, L"DWG_N_STATNORP", m_nStatNorP);
  ReadInt(file, kTurn, L"DWG_B_TEXTTURN", m_bTextTurn);
  ReadInt(file, kBase, L"DWG_PREVIEW_MODE", m_nPreviewMode);
  ReadInt(file, kBase, L"SYS_QN_DRAW_GROUP", m_bQnDrawGroup);
  ReadInt(file, kBase, L"SYS_MK_DRAW_GROUP", m_bMkDrawGroup);
  // SaveFile uses the same spelling of this key. Changing it in one place only would lose the
  // stored precision on the next load.
  ReadDouble(file, kBase, L"SYS_MK_PRECISON", m_dPrecision);
  CExcelSetup excel;
  // The object is filled from the members before loading, so a field that the load leaves
  // untouched is copied back unchanged.
  excel.nFixedSize = m_nExcelFixed;
  excel.nRowHeight = m_nExcelRowHeight;
  excel.dScale = m_dExcelScale;
  excel.dTextHeight = m_dExcelTextHeight;
  excel.LoadAllData(kExcel, strFile);
  m_nExcelFixed = excel.nFixedSize;
  m_nExcelRowHeight = excel.nRowHeight;
  m_dExcelScale = excel.dScale;
  m_dExcelTextHeight = excel.dTextHeight;
  if (GetSafeHwnd()) {
    UpdateData(FALSE);
    EnableStatRadios(m_bStatAtt != 0);
  }
}

// Mirrors LoadFile key for key, so a new setting needs a line in both. The first argument is
// ignored here too.
void CDlgOptionBase::SaveFile(CString, CString strFile) {
  // A field that does not parse ends the save before the file is opened, so no half-updated set of
  // values is written.
  if (GetSafeHwnd() && !UpdateData(TRUE)) return;
  using namespace dlg_option_base;
  CDataFile file(strFile);
  WriteDouble(file, kBase, L"DWG_D_DRAW_SCALE", m_dDrawScale);
  file.SetData(kBase, L"DWG_N_UNIT_SCALE", m_nUnitKind);
  WriteDouble(file, kBase, L"DWG_D_UNIT_SCALE", m_dUnitScale);
  WriteDouble(file, kBase, L"DWG_D_UNIT_CAD_SCALE", m_dUnitCadScale);
  WriteDouble(file, kBase, L"DWG_D_LINE_WIDTH", m_dLineWidth);
  file.SetData(kBase, L"DWG_N_DEC_PLACES", m_nDecPlaces);
  WriteDouble(file, kBase, L"DWG_D_LINE_SCALE", m_dLineScale);
  file.SetData(kBase, L"DWG_N_LINE_SCALE", m_bLineScale);
  WriteDouble(file, kBase, L"DWG_D_PLOT_SCALE", m_dPlotScale);
  file.SetData(kBase, L"DWG_B_STATATT", m_bStatAtt);
  file.SetData(kBase, L"DWG_N_STATNORP", m_nStatNorP);
  file.SetData(kTurn, L"DWG_B_TEXTTURN", m_bTextTurn);
  file.SetData(kBase, L"DWG_PREVIEW_MODE", m_nPreviewMode);
  file.SetData(kBase, L"SYS_QN_DRAW_GROUP", m_bQnDrawGroup);
  file.SetData(kBase, L"SYS_MK_DRAW_GROUP", m_bMkDrawGroup);
  WriteDouble(file, kBase, L"SYS_MK_PRECISON", m_dPrecision);
  CExcelSetup excel;
  excel.nFixedSize = m_nExcelFixed;
  excel.nRowHeight = m_nExcelRowHeight;
  excel.dScale = m_dExcelScale;
  excel.dTextHeight = m_dExcelTextHeight;
  excel.SaveAllData(kExcel, strFile);
}

// Applies the page without closing it, since CDlgOptions::OnOK is not called. Only the scales and
// the unit go to the drawing; the other settings leave the page through SaveFile.
void CDlgOptionBase::OnOK() {
  // The scales as typed, even when no field has lost the focus yet.
  if (GetSafeHwnd() && !UpdateData(TRUE)) return;
  {
    // Changing the drawing from outside a command needs a document lock. The inner braces release
    // it before the display is refreshed.
    AcAxDocLock lock;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    CAcDwgSet::SetDrawScale(m_dDrawScale, db);
    CAcDwgSet::SetPlotScale(m_dPlotScale, db);
    CAcDwgSet::SetUnitScale(m_nUnitKind, m_dUnitCadScale, m_dUnitScale, db);
  }
  // After the write, so the display shows the scales just stamped.
  PravikGlobeInfo()->RefleshScaleDlg();
}

// Steps a scale by an amount that grows with it: 5 per unit of delta up to 100, 50 up to 1000 and
// 500 beyond. Below 5 the value jumps to 5 for a delta of zero or less and to 1 otherwise. A
// negative delta raises the value, so with -1 it runs 1, 5, 10, 15.
double CDlgOptionBase::GetLevelTurn(double value, int delta) {
  // Shifts the band limits a little so that a value exactly on a limit falls into the band it is
  // moving toward. At 100 a delta of -1 puts the limit at 99.9999 and gives 150, while +1 puts it
  // at 100.0001 and gives 95.
  const double c = delta * 0.0001;
  const double x = value;
  double r = x;
  if (x > -1 && x < 5 + c)
    r = delta <= 0 ? 5 : 1;
  else if (x > 5 + c && x < 100 + c)
    r = x - 5.0 * delta;
  else if (x > 100 + c && x < 1000 + c)
    r = x - 50.0 * delta;
  else if (x > 1000 + c)
    r = x - 500.0 * delta;
  // A step that would end at zero or below is dropped: 8 with a delta of 2 gives -2, so 8 is
  // returned. Values of -1 or less match no band and come back unchanged.
  return r < 0.0001 ? x : r;
}

void CDlgOptionBase::UpdatePreview() {
  if (!GetSafeHwnd() || !UpdateData(TRUE)) return;
  // Zero, negative and tiny scales become 1, and the corrected number reaches the edit through the
  // UpdateData(FALSE) at the end.
  for (double* scale : {&m_dDrawScale, &m_dPlotScale, &m_dUnitCadScale, &m_dUnitScale})
    if (*scale < 0.000001) *scale = 1;
  const BOOL custom = m_nUnitKind == 3;
  for (int id : {IDC_EDIT_UCAD_SCALE, IDC_EDIT_UNIT_SCALE})
    if (CWnd* edit = GetDlgItem(id)) edit->EnableWindow(custom);
  if (m_dLineWidth < 0) m_dLineWidth = 0;
  // -1 is the lowest value kept and also the constructor's default. The spin handler applies the
  // same floor.
  if (m_nDecPlaces < -1) m_nDecPlaces = -1;
  if (m_dLineScale < 0.000001) m_dLineScale = 1;
  // All three are enabled before the unused ones are disabled; otherwise an edit switched off for
  // one mode would stay off after a change to the other.
  for (int id : {IDC_EDIT_EXCEL_ROW, IDC_EDIT_EXCEL_TEXT, IDC_EDIT_EXCEL_SCALE})
    if (CWnd* edit = GetDlgItem(id)) edit->EnableWindow(TRUE);
  // The mode picks the row of edits to switch off: 0 turns off row height and text height, 1 turns
  // off the scale. The trailing 0 only fills the second row and is skipped below.
  const int off[2][2] = {{IDC_EDIT_EXCEL_ROW, IDC_EDIT_EXCEL_TEXT}, {IDC_EDIT_EXCEL_SCALE, 0}};
  if (m_nExcelFixed == 0 || m_nExcelFixed == 1)
    for (int id : off[m_nExcelFixed])
      if (CWnd* edit = id ? GetDlgItem(id) : NULL) edit->EnableWindow(FALSE);
  UpdateData(FALSE);
}

int CDlgOptionBase::OpenDlgDoModal() {
  // A named object, so that it lives until DoModal has returned; an unnamed temporary would be
  // gone before the dialog opens.
  CPravikModalResource use;
  return static_cast<int>(DoModal());
}

// value refers to a member of the page, so UpdateData(TRUE) refreshes it from its edit before the
// step is computed. The step therefore starts from the text on the screen, even if it was just
// typed.
void CDlgOptionBase::SpinScale(NMHDR* pNMHDR, LRESULT* pResult, double& value) {
  *pResult = 0;
  if (!UpdateData(TRUE)) return;
  value = GetLevelTurn(value, reinterpret_cast<NMUPDOWN*>(pNMHDR)->iDelta);
  UpdateData(FALSE);
}

void CDlgOptionBase::OnDeltaposSpinPlotScale(NMHDR* n, LRESULT* r) { SpinScale(n, r, m_dPlotScale); }
void CDlgOptionBase::OnDeltaposSpinDrawScale(NMHDR* n, LRESULT* r) { SpinScale(n, r, m_dDrawScale); }
// The line scale shares the steps of the other scales, so the default of 10 goes to 15 or to 5.
void CDlgOptionBase::OnDeltaposSpinLineScale(NMHDR* n, LRESULT* r) { SpinScale(n, r, m_dLineScale); }
void CDlgOptionBase::OnDeltaposSpinUcadScale(NMHDR* n, LRESULT* r) { SpinScale(n, r, m_dUnitCadScale); }
void CDlgOptionBase::OnDeltaposSpinUnitScale(NMHDR* n, LRESULT* r) { SpinScale(n, r, m_dUnitScale); }

void CDlgOptionBase::OnDeltaposSpinDecPlaces(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  if (!UpdateData(TRUE)) return;
  // The minus sign gives the same direction as GetLevelTurn: an iDelta of -1 turns 2 places into
  // 3.
  m_nDecPlaces -= reinterpret_cast<NMUPDOWN*>(pNMHDR)->iDelta;
  if (m_nDecPlaces < -1) m_nDecPlaces = -1;
  UpdateData(FALSE);
}

void CDlgOptionBase::OnDeltaposSpinLineWidth(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  if (!UpdateData(TRUE)) return;
  // One step is 0.1, so 0.5 with an iDelta of 1 becomes 0.4. The floor below also absorbs a tiny
  // negative remainder left by repeated subtraction.
  m_dLineWidth -= reinterpret_cast<NMUPDOWN*>(pNMHDR)->iDelta * 0.1;
  if (m_dLineWidth < 0) m_dLineWidth = 0;
  UpdateData(FALSE);
}

// The check waits until the edit loses the focus, so an unfinished entry such as 0. is not
// replaced by 1 during typing.
void CDlgOptionBase::OnKillfocusEditDrawScale() { UpdatePreview(); }
void CDlgOptionBase::OnKillfocusEditPlotScale() { UpdatePreview(); }
void CDlgOptionBase::OnKillfocusEditUnitCadScale() { UpdatePreview(); }
void CDlgOptionBase::OnKillfocusEditUnitScale() { UpdatePreview(); }
void CDlgOptionBase::OnRadioSelScale() { UpdatePreview(); }
void CDlgOptionBase::OnRadioSelConst() { UpdatePreview(); }
void CDlgOptionBase::OnSelendokComboUnitScale() { UpdatePreview(); }

void CDlgOptionBase::EnableStatRadios(BOOL on) {
  for (int id : {IDC_RADIO_TAG, IDC_RADIO_PROMPT})
    if (CWnd* radio = GetDlgItem(id)) radio->EnableWindow(on);
}

// Reads the check box directly, so the radios follow it even while some edit holds text that does
// not parse. m_bStatAtt catches up at the next UpdateData(TRUE).
void CDlgOptionBase::OnCheckStatAtt() { EnableStatRadios(IsDlgButtonChecked(IDC_CHECK_STATATT) ? TRUE : FALSE); }

void CDlgOptionBase::OnCheckLineScale() {
  if (!UpdateData(TRUE)) return;
  // A plot scale of 0 is taken as 1, as every refresh takes it.
  const double plot = m_dPlotScale < 0.000001 ? 1.0 : m_dPlotScale;
  // The auto check box has toggled before BN_CLICKED arrives, so m_bLineScale is already the new
  // state. With a plot scale of 100, checking turns 10 into 0.1 and clearing turns it back into
  // 10, which keeps the product with the plot scale equal to the unchecked factor.
  if (m_bLineScale)
    m_dLineScale /= plot;
  else
    m_dLineScale *= plot;
  UpdateData(FALSE);
}

void CDlgOptionBase::OnButtonTurnTxt() {
  CDlgTurnText dialog(this);
  dialog.OpenDlgDoModal();
}

void CDlgOptionBase::OnDestroy() { CDlgOptions::OnDestroy(); }
