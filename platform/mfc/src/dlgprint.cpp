// The print and page-setup dialogs: the layer's PDF printer (a file) and the
// system's printers, answered by the answerer.
#include <afxdlgs.h>

#include <cwchar>

#include "dcimpl.h"
#include "wndprinter.h"

// Lets the user or an installed answerer choose a printer, an output file, copies, pages and
// margins. Each DoModal describes the current settings in a ZkPrompt, takes an id and a text from
// a screen dialog or from ZkAsk, and stores the result in m_pd or m_psd. The print answer is a
// file name or "printer:" and a name, while copies and page range are written by the screen dialog
// straight into PRINTDLG. An accepted print choice ends in CreatePrinterDC, which uses the device
// and output kept in m_strDevice and m_strOutput. DEVNAMES blocks carry an earlier choice into a
// new dialog, with the output file in the port's place.
IMPLEMENT_DYNAMIC(CPrintDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CPageSetupDialog, CCommonDialog)

namespace {
const wchar_t kPrinter[] = L"Zarnek PDF";
const wchar_t kDriver[] = L"WINSPOOL";
// Length of the DEVNAMES header in characters, because its offsets count characters and not bytes.
// It is the lowest offset a name can have.
const int kNameChars = sizeof(DEVNAMES) / sizeof(wchar_t);
}  // namespace

// Packs the header and three terminated names into one movable block that the caller owns. A null
// name is stored as an empty one. Returns null when the block would be too long or cannot be
// allocated.
HGLOBAL ZkMakeDevNames(LPCTSTR lpszDriver, LPCTSTR lpszDevice, LPCTSTR lpszPort) {
  std::wstring driver = lpszDriver ? lpszDriver : L"", device = lpszDevice ? lpszDevice : L"",
               port = lpszPort ? lpszPort : L"";
  // The 3 is for the terminators of the three names.
  size_t chars = kNameChars + driver.size() + device.size() + port.size() + 3;
  if (chars > 0xFFFF) return nullptr;  // offsets are 16-bit
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, chars * sizeof(wchar_t));
  if (!h) return nullptr;
  auto* dn = (DEVNAMES*)GlobalLock(h);
  wchar_t* base = (wchar_t*)dn;
  // Each name starts right after the terminator of the one before. With a header of 4 characters,
  // a driver name of 8 and a device name of 10, the offsets are 4, 4 + 8 + 1 = 13 and 13 + 10 + 1
  // = 24.
  dn->wDriverOffset = (WORD)kNameChars;
  dn->wDeviceOffset = (WORD)(dn->wDriverOffset + driver.size() + 1);
  dn->wOutputOffset = (WORD)(dn->wDeviceOffset + device.size() + 1);
  dn->wDefault = DN_DEFAULTPRN;
  // size() + 1 copies the terminator as well, which DevNamesText needs to find the end.
  wmemcpy(base + dn->wDriverOffset, driver.c_str(), driver.size() + 1);
  wmemcpy(base + dn->wDeviceOffset, device.c_str(), device.size() + 1);
  wmemcpy(base + dn->wOutputOffset, port.c_str(), port.size() + 1);
  GlobalUnlock(h);
  return h;
}

namespace {
// A name of the block: it must lie inside the block and end there.
CString DevNamesText(HGLOBAL hDevNames, WORD DEVNAMES::*offset) {
  // A null handle counts as 0 bytes, so it gives an empty name, as does a block smaller than the
  // header.
  SIZE_T bytes = hDevNames ? GlobalSize(hDevNames) : 0;
  if (bytes < sizeof(DEVNAMES)) return CString();
  auto* dn = (const DEVNAMES*)GlobalLock(hDevNames);
  if (!dn) return CString();
  size_t chars = bytes / sizeof(wchar_t), at = dn->*offset;
  CString text;
  // An offset that points into the header or past the block is refused before anything is read
  // there.
  if (at >= (size_t)kNameChars && at < chars) {
    const wchar_t* t = (const wchar_t*)dn + at;
    size_t n = 0;
    while (at + n < chars && t[n]) ++n;
    // When the scan reaches the end of the block without a terminator, the text stays empty
    // instead of being cut off.
    if (at + n < chars) text = CString(t, (int)n);
  }
  GlobalUnlock(hDevNames);
  return text;
}
}  // namespace

// DoModal and GetDefaults use this port name as the output file.
CString ZkDevNamesPort(HGLOBAL hDevNames) { return DevNamesText(hDevNames, &DEVNAMES::wOutputOffset); }
CString ZkDevNamesDevice(HGLOBAL hDevNames) { return DevNamesText(hDevNames, &DEVNAMES::wDeviceOffset); }

namespace {
// The print dialog's controls, at the ids Windows gives them.
enum : int { kCmbPrinter = 0x473, kChxToFile = 0x410, kEdtCopies = 0x482, kRadAll = 0x420, kRadPages = 0x422,
             kEdtFrom = 0x480, kEdtTo = 0x481, kEdtFile = 0x483, kTxtPrintersError = 0x4A0 };

// The print dialog the user answers on screen: the layer's PDF printer and
// the system's printers, print to file, copies and the page range.
class CScreenPrintDlg : public CDialog {
 public:
  // Holds references to both the prompt and the caller's PRINTDLG, so both must outlive the
  // dialog. OnOK writes copies, flags and pages into pd directly; only the printer or file goes
  // through m_answer.
  CScreenPrintDlg(const ZkPrompt& p, PRINTDLG& pd, CWnd* parent) : m_p(p), m_pd(pd) {
    m_t = ZkDlgTemplate(0, p.caption.c_str(), 0, 0, 260, 150);
    m_t.LText(L"打印机(&N):", -1, 7, 9, 50, 8);
    m_t.ComboBox(kCmbPrinter, 60, 7, 193, 100);
    m_t.AutoCheckBox(L"打印到文件(&L)", kChxToFile, 7, 26, 80, 10);
    m_t.EditText(kEdtFile, 90, 24, 163, 12);
    m_t.GroupBox(L"页面范围", -1, 7, 44, 150, 50);
    m_t.AutoRadioButton(L"全部(&A)", kRadAll, 14, 56, 60, 10, WS_GROUP);
    m_t.AutoRadioButton(L"页码范围(&G)", kRadPages, 14, 74, 55, 10);
    m_t.LText(L"从(&F):", -1, 72, 75, 20, 8);
    m_t.EditText(kEdtFrom, 92, 73, 24, 12, ES_NUMBER);
    m_t.LText(L"到(&T):", -1, 118, 75, 14, 8);
    m_t.EditText(kEdtTo, 132, 73, 22, 12, ES_NUMBER);
    m_t.LText(L"份数(&C):", -1, 165, 56, 35, 8);
    m_t.EditText(kEdtCopies, 205, 54, 48, 12, ES_NUMBER);
    m_t.LText(L"", kTxtPrintersError, 7, 98, 246, 26);
    m_t.DefPushButton(L"确定", IDOK, 146, 129, 50, 14);
    m_t.PushButton(L"取消", IDCANCEL, 203, 129, 50, 14);
    InitModalIndirect(&m_t, parent);
  }
  // A file name, or "printer:" followed by the printer's name; empty until OnOK accepts.
  std::wstring m_answer;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    auto* box = (CComboBox*)GetDlgItem(kCmbPrinter);
    std::wstring all = Field(L"printers"), printer = Field(L"printer");
    // Splits the names at line breaks and skips empty ones. The last name sets s to size + 1,
    // which ends the loop.
    for (size_t s = 0; s <= all.size();) {
      size_t e = all.find(L'\n', s);
      if (e == std::wstring::npos) e = all.size();
      if (e > s) {
        // The index AddString returns is used for the selection, so it does not depend on counting
        // the names.
        int i = box->AddString(all.substr(s, e - s).c_str());
        if (all.compare(s, e - s, printer) == 0) box->SetCurSel(i);
      }
      s = e + 1;
    }
    // When the earlier printer is no longer listed, nothing is selected yet and the first row is
    // taken.
    if (box->GetCurSel() < 0) box->SetCurSel(0);
    SetDlgItemText(kEdtFile, Field(L"file").c_str());
    SetDlgItemText(kTxtPrintersError, Field(L"printersError").c_str());
    // A known output file means the earlier choice was printing to a file, so the box starts
    // checked.
    CheckDlgButton(kChxToFile, Field(L"file").empty() ? BST_UNCHECKED : BST_CHECKED);
    SetDlgItemText(kEdtCopies, Field(L"copies").c_str());
    bool range = (m_pd.Flags & PD_PAGENUMS) != 0;
    CheckRadioButton(kRadAll, kRadPages, range ? kRadPages : kRadAll);
    if (m_pd.Flags & PD_NOPAGENUMS) GetDlgItem(kRadPages)->EnableWindow(FALSE);
    SetDlgItemInt(kEdtFrom, m_pd.nFromPage, FALSE);
    // 0xFFFF is the constructor's value for an open end, so the box is left empty instead of
    // showing 65535.
    if (m_pd.nToPage != 0xFFFF) SetDlgItemInt(kEdtTo, m_pd.nToPage, FALSE);
    // Filling the edit boxes above sends EN_CHANGE as typing does. Setting the flag only now keeps
    // OnCommand from switching to the page range while the dialog is being filled.
    m_ready = true;
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // typing pages picks the page range, typing a file name prints to it
    if (m_ready && HIWORD(wParam) == EN_CHANGE) {
      int id = LOWORD(wParam);
      // With PD_NOPAGENUMS the button is disabled, and typing a page number must not select it.
      if ((id == kEdtFrom || id == kEdtTo) && GetDlgItem(kRadPages)->IsWindowEnabled())
        CheckRadioButton(kRadAll, kRadPages, kRadPages);
      // Only a non-empty name checks the box; clearing the name does not uncheck it.
      if (id == kEdtFile && GetDlgItem(kEdtFile)->GetWindowTextLength() > 0) CheckDlgButton(kChxToFile, BST_CHECKED);
    }
    return CDialog::OnCommand(wParam, lParam);
  }
  // Every check runs before the first write to m_pd, so a refused OK followed by Cancel leaves the
  // caller's settings as they were.
  void OnOK() override {
    BOOL ok = FALSE;
    UINT copies = GetDlgItemInt(kEdtCopies, &ok, FALSE);
    // ok is FALSE for empty text or a number too large to read. The limit of 9999 also makes the
    // later cast to WORD lossless.
    if (!ok || copies < 1 || copies > 9999) {
      MessageBox(L"份数必须介于 1 和 9999 之间。", m_p.caption.c_str(), MB_OK | MB_ICONWARNING);
      return;
    }
    bool range = IsDlgButtonChecked(kRadPages) == BST_CHECKED;
    // When all pages are chosen, the old page numbers are written back unchanged.
    UINT from = m_pd.nFromPage, to = m_pd.nToPage;
    if (range) {
      BOOL okFrom = FALSE, okTo = FALSE;
      from = GetDlgItemInt(kEdtFrom, &okFrom, FALSE);
      to = GetDlgItemInt(kEdtTo, &okTo, FALSE);
      // An empty end box means a single page: from 3 with no end prints 3 to 3.
      if (!okTo) to = from;
      // A range such as 5 to 2 is refused, and so is one past nMaxPage, unless that is 0, which is
      // taken as no limit.
      if (!okFrom || from < 1 || to < from || (m_pd.nMaxPage && to > m_pd.nMaxPage)) {
        MessageBox(L"页码范围无效。", m_p.caption.c_str(), MB_OK | MB_ICONWARNING);
        return;
      }
    }
    CString printer, file;
    GetDlgItemText(kCmbPrinter, printer);
    GetDlgItemText(kEdtFile, file);
    file.Trim();
    bool toFile = IsDlgButtonChecked(kChxToFile) == BST_CHECKED;
    if (toFile && file.IsEmpty()) {
      MessageBox(L"请输入输出文件名。", m_p.caption.c_str(), MB_OK | MB_ICONWARNING);
      return;
    }
    // to a file: the layer's PDF printer writes it; else the printer chosen
    m_answer = toFile ? std::wstring((LPCTSTR)file) : L"printer:" + std::wstring((LPCTSTR)printer);
    m_pd.nCopies = (WORD)copies;
    // PD_SELECTION is cleared too, since the dialog offers only all pages or a range; a leftover
    // flag would make PrintSelection true.
    m_pd.Flags = (m_pd.Flags & ~(PD_PAGENUMS | PD_SELECTION)) | (range ? PD_PAGENUMS : 0);
    m_pd.nFromPage = (WORD)from;
    m_pd.nToPage = (WORD)to;
    CDialog::OnOK();
  }

 private:
  std::wstring Field(const wchar_t* k) const {
    auto it = m_p.fields.find(k);
    return it == m_p.fields.end() ? std::wstring() : it->second;
  }
  const ZkPrompt& m_p;
  PRINTDLG& m_pd;
  bool m_ready = false;
  ZkDlgTemplate m_t;
};
}  // namespace

// m_pd is a reference bound to the object's own m_pdActual, so clearing one clears the other.
CPrintDialog::CPrintDialog(BOOL bSetup, DWORD flags, CWnd* parent) : CCommonDialog(parent), m_pd(m_pdActual) {
  memset(&m_pdActual, 0, sizeof m_pdActual);
  m_pd.lStructSize = sizeof(PRINTDLG);
  // PD_RETURNDC is set whatever the caller passes, so an accepted DoModal creates a DC unless the
  // flag is taken off in between.
  m_pd.Flags = flags | (bSetup ? PD_PRINTSETUP : 0) | PD_RETURNDC;
  m_pd.nFromPage = m_pd.nMinPage = 1;
  // 1 to 0xFFFF stands for all pages with no known end; the screen dialog shows such an end as an
  // empty box.
  m_pd.nToPage = m_pd.nMaxPage = 0xFFFF;
  m_pd.nCopies = 1;
  m_strDevice = kPrinter;
}

CPrintDialog::~CPrintDialog() {
  // the DC belongs to whoever took it through GetPrinterDC; one never taken goes here
}

INT_PTR CPrintDialog::DoModal() {
  CWnd* owner = CWnd::GetSafeOwner(m_pParentWnd, nullptr);
  // the printer chosen before (its output file) unless one is set here
  if (m_strOutput.IsEmpty() && m_pd.hDevNames) {
    // The block is only read here and not freed. It is skipped when an output is already set, and
    // then its device name is not used either.
    m_strOutput = ZkDevNamesPort(m_pd.hDevNames);
    const CString device = ZkDevNamesDevice(m_pd.hDevNames);
    // A block without a readable device name keeps the device set before.
    if (!device.IsEmpty()) m_strDevice = device;
  }
  ZkPrompt p;
  p.kind = ZkPromptKind::PrintDialog;
  p.owner = owner ? owner->m_hWnd : m_pd.hwndOwner;
  // Here the set-up flag changes the caption and nothing else; the same fields and dialog are
  // used.
  p.caption = (m_pd.Flags & PD_PRINTSETUP) ? L"Print Setup" : L"Print";
  p.fields[L"printer"] = (LPCTSTR)m_strDevice;
  // The PDF printer goes first and is offered even when the system reports no printers.
  std::wstring printers = kPrinter;
  const std::vector<ZkSystemPrinter> system = ZkSystemPrinters();
  for (const ZkSystemPrinter& sp : system) printers += L"\n" + std::wstring((LPCTSTR)sp.name);
  p.fields[L"printers"] = printers;
  // why the system's printers are missing, when the list failed
  if (system.empty() && !ZkLastPrintError().IsEmpty()) p.fields[L"printersError"] = (LPCTSTR)ZkLastPrintError();
  p.fields[L"file"] = (LPCTSTR)m_strOutput;
  p.fields[L"from"] = std::to_wstring(m_pd.nFromPage);
  p.fields[L"to"] = std::to_wstring(m_pd.nToPage);
  p.fields[L"copies"] = std::to_wstring(m_pd.nCopies);
  p.choices = {IDOK, IDCANCEL};
  p.defaultId = IDOK;
  ZkAnswer a;
  if (ZkOnScreen() && !ZkAnswererInstalled()) {
    // the user answers on screen
    CScreenPrintDlg dlg(p, m_pd, owner);
    a.id = (int)dlg.DoModal();
    a.text = dlg.m_answer;
  } else {
    // Only the id and text of this answer are used, so copies and page range keep the values m_pd
    // already had.
    a = ZkAsk(p);
  }
  if (a.id != IDOK) return IDCANCEL;
  // "printer:NAME" picks a printer of the system; any other text is the file
  // the layer's PDF printer writes (empty: its default, or the system printer
  // chosen before).
  const std::wstring pick = L"printer:";
  if (a.text.compare(0, pick.size(), pick) == 0) {
    m_strDevice = a.text.substr(pick.size()).c_str();
    // The output is emptied so that a file name from an earlier choice is not handed to the system
    // printer.
    m_strOutput.Empty();
  } else if (!a.text.empty() || m_strDevice.CompareNoCase(kPrinter) == 0) {
    // A file name switches to the PDF printer even when a system printer was chosen before. Empty
    // text does so only if the PDF printer is already current; otherwise device and output both
    // stay.
    m_strDevice = kPrinter;
    m_strOutput = a.text.c_str();
  }
  // A DC that cannot be created does not change the IDOK result, so callers have to test
  // GetPrinterDC for null.
  if (m_pd.Flags & PD_RETURNDC) CreatePrinterDC();
  return IDOK;
}

// Takes over the earlier printer as DoModal does but asks nobody; FALSE means that no DC could be
// created.
BOOL CPrintDialog::GetDefaults() {
  m_pd.Flags |= PD_RETURNDEFAULT;
  if (m_strOutput.IsEmpty() && m_pd.hDevNames) {
    m_strOutput = ZkDevNamesPort(m_pd.hDevNames);
    const CString device = ZkDevNamesDevice(m_pd.hDevNames);
    if (!device.IsEmpty()) m_strDevice = device;
  }
  return CreatePrinterDC() != nullptr;
}

HDC CPrintDialog::CreatePrinterDC() {
  // With no output file a null pointer is passed, not an empty string.
  m_pd.hDC = CreateDCW(kDriver, m_strDevice, m_strOutput.IsEmpty() ? nullptr : (LPCTSTR)m_strOutput, nullptr);
  // The copy count is kept in the DC's state, when it has one, and is raised to 1 if it was 0.
  if (ZkDcState* d = ZkDc(m_pd.hDC)) d->copies = m_pd.nCopies > 0 ? m_pd.nCopies : 1;
  return m_pd.hDC;
}
HDC CPrintDialog::GetPrinterDC() const { return m_pd.hDC; }
CString CPrintDialog::GetDeviceName() const { return m_strDevice; }
CString CPrintDialog::GetDriverName() const { return kDriver; }
// The port is the output file's name, empty when none was chosen.
CString CPrintDialog::GetPortName() const { return m_strOutput; }
int CPrintDialog::GetCopies() const { return m_pd.nCopies; }
// Returns -1 unless a page range was chosen, as GetToPage does; the numbers in m_pd then have no
// meaning as a range.
int CPrintDialog::GetFromPage() const { return PrintRange() ? m_pd.nFromPage : -1; }
int CPrintDialog::GetToPage() const { return PrintRange() ? m_pd.nToPage : -1; }
// There is no flag for all pages: it is the case where neither a range nor a selection is set.
BOOL CPrintDialog::PrintAll() const { return !PrintRange() && !PrintSelection(); }
BOOL CPrintDialog::PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
BOOL CPrintDialog::PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }

namespace {
enum : int { kEdtLeft = 0x483 + 1, kEdtTop, kEdtRight, kEdtBottom, kStcPaper };

// The page set-up the user answers on screen: the paper and its margins in
// millimetres; the answer is the margins in hundredths of a millimetre.
class CScreenPageSetupDlg : public CDialog {
 public:
  // Takes the settings as const and does not change them; the new margins leave through m_answer
  // and DoModal stores them.
  CScreenPageSetupDlg(const ZkPrompt& p, const PAGESETUPDLG& psd, CWnd* parent) : m_p(p), m_psd(psd) {
    m_t = ZkDlgTemplate(0, p.caption.c_str(), 0, 0, 220, 110);
    m_t.LText(L"", kStcPaper, 7, 7, 206, 8);
    m_t.GroupBox(L"页边距(毫米)", -1, 7, 20, 206, 64);
    m_t.LText(L"左(&L):", -1, 14, 36, 30, 8);
    m_t.EditText(kEdtLeft, 48, 34, 50, 12);
    m_t.LText(L"右(&R):", -1, 112, 36, 30, 8);
    m_t.EditText(kEdtRight, 146, 34, 50, 12);
    m_t.LText(L"上(&T):", -1, 14, 60, 30, 8);
    m_t.EditText(kEdtTop, 48, 58, 50, 12);
    m_t.LText(L"下(&B):", -1, 112, 60, 30, 8);
    m_t.EditText(kEdtBottom, 146, 58, 50, 12);
    m_t.DefPushButton(L"确定", IDOK, 106, 90, 50, 14);
    m_t.PushButton(L"取消", IDCANCEL, 163, 90, 50, 14);
    InitModalIndirect(&m_t, parent);
  }
  std::wstring m_answer;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    wchar_t paper[96];
    // Sizes are in hundredths of a millimetre, so 21000 is shown as 210.0.
    swprintf(paper, 96, L"纸张: %.1f × %.1f 毫米", m_psd.ptPaperSize.x / 100.0, m_psd.ptPaperSize.y / 100.0);
    SetDlgItemText(kStcPaper, paper);
    const RECT& m = m_psd.rtMargin;
    Set(kEdtLeft, m.left);
    Set(kEdtTop, m.top);
    Set(kEdtRight, m.right);
    Set(kEdtBottom, m.bottom);
    return TRUE;
  }
  void OnOK() override {
    long v[4];
    // Left, top, right, bottom is the order of the answer and of RECT, so v[0] + v[2] is the width
    // taken and v[1] + v[3] the height.
    const int ids[4] = {kEdtLeft, kEdtTop, kEdtRight, kEdtBottom};
    for (int i = 0; i < 4; ++i) {
      CString t;
      GetDlgItemText(ids[i], t);
      wchar_t* end = nullptr;
      double mm = wcstod(t, &end);
      while (end && *end == L' ') ++end;
      // !(mm >= 0) refuses NaN as well as negative values. The cap of 10000 keeps each margin at
      // or below 1000000 hundredths, so the sums below cannot overflow.
      if (t.IsEmpty() || !end || *end || !(mm >= 0) || mm > 10000) {
        MessageBox(L"请输入有效的页边距。", m_p.caption.c_str(), MB_OK | MB_ICONWARNING);
        GotoDlgCtrl(GetDlgItem(ids[i]));
        return;
      }
      // Rounds to the nearest hundredth: 25.4 becomes 2540.5, cut to 2540.
      v[i] = (long)(mm * 100 + 0.5);
    }
    // Equality is refused too, because some printable area must remain: 10500 on both sides of a
    // 21000 wide sheet leaves nothing.
    if (v[0] + v[2] >= m_psd.ptPaperSize.x || v[1] + v[3] >= m_psd.ptPaperSize.y) {
      MessageBox(L"页边距超出了纸张。", m_p.caption.c_str(), MB_OK | MB_ICONWARNING);
      return;
    }
    m_answer = std::to_wstring(v[0]) + L"," + std::to_wstring(v[1]) + L"," + std::to_wstring(v[2]) + L"," +
               std::to_wstring(v[3]);
    CDialog::OnOK();
  }

 private:
  // %g shows whole millimetres without decimals: 2500 gives "25" and 2540 gives "25.4".
  void Set(int id, long hundredths) {
    wchar_t t[32];
    swprintf(t, 32, L"%g", hundredths / 100.0);
    SetDlgItemText(id, t);
  }
  const ZkPrompt& m_p;
  const PAGESETUPDLG& m_psd;
  ZkDlgTemplate m_t;
};
}  // namespace

CPageSetupDialog::CPageSetupDialog(DWORD flags, CWnd* parent) : CCommonDialog(parent) {
  memset(&m_psd, 0, sizeof m_psd);
  m_psd.lStructSize = sizeof(PAGESETUPDLG);
  // All lengths in this class are in hundredths of a millimetre, so this flag is added for readers
  // of m_psd.
  m_psd.Flags = flags | PSD_INHUNDREDTHSOFMILLIMETERS;
  m_psd.ptPaperSize = POINT{21000, 29700};  // A4
  // With PSD_MARGINS the caller is expected to fill rtMargin before DoModal; until then it is
  // zero. Otherwise each side starts at 25 millimetres.
  if (!(flags & PSD_MARGINS)) m_psd.rtMargin = RECT{2500, 2500, 2500, 2500};
}

// The answer's text, when there is one, gives the margins as "left,top,right,bottom".
INT_PTR CPageSetupDialog::DoModal() {
  CWnd* owner = CWnd::GetSafeOwner(m_pParentWnd, nullptr);
  ZkPrompt p;
  p.kind = ZkPromptKind::PageSetupDialog;
  p.owner = owner ? owner->m_hWnd : m_psd.hwndOwner;
  p.caption = L"Page Setup";
  const RECT& m = m_psd.rtMargin;
  p.fields[L"printer"] = kPrinter;
  p.fields[L"paper"] = std::to_wstring(m_psd.ptPaperSize.x) + L"," + std::to_wstring(m_psd.ptPaperSize.y);
  p.fields[L"flags"] = std::to_wstring(m_psd.Flags);  // which choices the dialog offers
  p.fields[L"margins"] = std::to_wstring(m.left) + L"," + std::to_wstring(m.top) + L"," + std::to_wstring(m.right) + L"," +
                         std::to_wstring(m.bottom);
  p.choices = {IDOK, IDCANCEL};
  p.defaultId = IDOK;
  ZkAnswer a;
  if (ZkOnScreen() && !ZkAnswererInstalled()) {
    CScreenPageSetupDlg dlg(p, m_psd, owner);
    a.id = (int)dlg.DoModal();
    a.text = dlg.m_answer;
  } else {
    a = ZkAsk(p);
  }
  if (a.id != IDOK) return IDCANCEL;
  // An accepted answer without text keeps the current margins.
  if (!a.text.empty()) {
    long v[4];
    // The count of 4 is tested first, so no element of v is read unless all were filled. The
    // limits repeat those of the screen dialog, because an answer from ZkAsk has not passed
    // through it.
    if (swscanf(a.text.c_str(), L"%ld,%ld,%ld,%ld", &v[0], &v[1], &v[2], &v[3]) == 4 && v[0] >= 0 && v[1] >= 0 &&
        v[2] >= 0 && v[3] >= 0 && v[0] + v[2] < m_psd.ptPaperSize.x && v[1] + v[3] < m_psd.ptPaperSize.y)
      m_psd.rtMargin = RECT{(LONG)v[0], (LONG)v[1], (LONG)v[2], (LONG)v[3]};
    else
      return IDCANCEL;  // margins that do not fit the paper are refused
  }
  // Marks rtMargin as valid, also when the defaults were simply confirmed.
  m_psd.Flags |= PSD_MARGINS;
  return IDOK;
}

CSize CPageSetupDialog::GetPaperSize() const { return CSize(m_psd.ptPaperSize.x, m_psd.ptPaperSize.y); }
// Either pointer may be null when that rectangle is not wanted. The minimum margins are zero
// unless a caller has set them in m_psd.
void CPageSetupDialog::GetMargins(LPRECT margins, LPRECT minMargins) const {
  if (margins) *margins = m_psd.rtMargin;
  if (minMargins) *minMargins = m_psd.rtMinMargin;
}
CString CPageSetupDialog::GetDeviceName() const { return kPrinter; }
