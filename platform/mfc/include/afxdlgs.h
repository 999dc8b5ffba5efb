#pragma once
// Common dialogs: file open/save and folder pickers, answered by the
// answerer of modal UI (see wndzk.h).
#include "afxwin.h"
#include "richedit.h"

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_SHAREAWARE 0x00004000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_NONETWORKBUTTON 0x00020000
#define OFN_NOLONGNAMES 0x00040000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLESIZING 0x00800000
#define OFN_DONTADDTORECENT 0x02000000
#define OFN_FORCESHOWHIDDEN 0x10000000
#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003
#define CDERR_GENERALCODES 0x0000

typedef UINT_PTR (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;  // pairs of '\0'-ended texts, '\0' at the end
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
typedef OPENFILENAMEW OPENFILENAME;
typedef OPENFILENAMEW* LPOPENFILENAMEW;
typedef OPENFILENAMEW* LPOPENFILENAME;
// The system calls behind the dialogs (answered the same way).
MFC_API BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
MFC_API BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
MFC_API DWORD CommDlgExtendedError();
#define GetOpenFileName GetOpenFileNameW
#define GetSaveFileName GetSaveFileNameW

// The classic Explorer-style dialog with a hook (OFN_EXPLORER |
// OFN_ENABLEHOOK, not the newer style) is a live window: its controls, the
// notifications to the hook and the messages it answers.
#define CDN_FIRST (0U - 601U)
#define CDN_INITDONE (CDN_FIRST - 0x0000U)
#define CDN_SELCHANGE (CDN_FIRST - 0x0001U)
#define CDN_FOLDERCHANGE (CDN_FIRST - 0x0002U)
#define CDN_FILEOK (CDN_FIRST - 0x0005U)
#define CDN_TYPECHANGE (CDN_FIRST - 0x0006U)
#define CDM_FIRST (WM_USER + 100)
#define CDM_GETSPEC (CDM_FIRST + 0x0000)
#define CDM_GETFILEPATH (CDM_FIRST + 0x0001)
#define CDM_GETFOLDERPATH (CDM_FIRST + 0x0002)
#define CDM_SETCONTROLTEXT (CDM_FIRST + 0x0004)
#define CDM_HIDECONTROL (CDM_FIRST + 0x0005)
#define stc2 0x0441   // 1089: the label of the file types
#define stc3 0x0442   // 1090: the label of the file name
#define cmb1 0x0470   // 1136: the file types
#define cmb13 0x047c  // 1148: the file name (a combo box with an edit)
#define edt1 0x0480   // 1152: the old file-name edit (hidden)
#define lst2 0x0461   // 1121: the shell view; its list view has the id 1
struct OFNOTIFYW {
  NMHDR hdr;
  LPOPENFILENAMEW lpOFN;
  LPWSTR pszFile;
};
typedef OFNOTIFYW OFNOTIFY;
typedef OFNOTIFYW* LPOFNOTIFY;

class MFC_API CCommonDialog : public CDialog {
  DECLARE_DYNAMIC(CCommonDialog)
 public:
  explicit CCommonDialog(CWnd* pParentWnd) : CDialog((UINT)0, pParentWnd) {}
};

class MFC_API CFileDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = NULL, LPCTSTR lpszFileName = NULL,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = NULL,
                       CWnd* pParentWnd = NULL, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);
  ~CFileDialog() override;

  OPENFILENAME m_ofn;
  BOOL m_bOpenFileDialog;

  // Asks the answerer for the file (see wndzk.h); checks the answer as the
  // system dialog would (the file must exist, an existing file may be
  // replaced only after a yes) and asks again while a check fails.
  // A hooked classic Explorer-style dialog (bVistaStyle FALSE) is instead a
  // live modal dialog that the answerer drives as a user (ZkPromptKind::Dialog,
  // fields["template"] "filedialog"): the folder's entries in the list view
  // (id 1) of the shell view (lst2), folders first, files matching the type
  // chosen in cmb1; a name typed into cmb13 or the selected files, IDOK and
  // IDCANCEL. A double click on a folder or a typed folder (IDOK) opens it;
  // a double click on a file chooses it. Hook notifications: CDN_INITDONE,
  // CDN_FOLDERCHANGE, CDN_FILEOK (OnInitDone, OnFolderChange, OnFileNameOK).
  INT_PTR DoModal() override;
  BOOL m_bVistaStyle;

  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  CString GetFolderPath() const;
  BOOL GetReadOnlyPref() const;
  POSITION GetStartPosition() const;
  CString GetNextPathName(POSITION& pos) const;

 protected:
  // Called with the chosen name; answering TRUE rejects it (the dialog stays).
  virtual BOOL OnFileNameOK();
  virtual void OnInitDone() {}
  virtual void OnFolderChange() {}

  // The live dialog's own handling.
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CString m_strFolder;   // the live dialog's current folder
  CString m_strPattern;  // a typed pattern in place of the type's ("*.txt")
  HWND ZkListWindow() const;
  void ZkSetFolder(const CString& folder, BOOL bNotify);
  void ZkFillList();
  void ZkSelectionToName();
  void ZkChooseFiles(const CString& spec);
  LRESULT ZkNotifyHook(UINT code);

  CString m_strFilter;  // '\0'-separated form of the '|' filter
  CString m_strDefExt;
  CString m_strTitleBuf;
  wchar_t m_szFileName[_MAX_PATH];
  wchar_t m_szFileTitle[64];
};

// The MFC 10 folder picker (also the place of SHBrowseForFolder here).
class MFC_API CFolderPickerDialog : public CFileDialog {
  DECLARE_DYNAMIC(CFolderPickerDialog)
 public:
  explicit CFolderPickerDialog(LPCTSTR lpszFolder = NULL, DWORD dwFlags = 0, CWnd* pParentWnd = NULL, DWORD dwSize = 0,
                               BOOL fNonFileSystemFolders = FALSE);
  INT_PTR DoModal() override;
  CString m_strTitle;  // the prompt shown
 private:
  CString m_strFolder;
};

// Asks the answerer for a folder: TRUE with the path, FALSE when cancelled.
MFC_API BOOL ZkBrowseForFolder(HWND hOwner, LPCTSTR lpszTitle, LPCTSTR lpszInitialFolder, CString& strFolder);

// --- printing ----------------------------------------------------------------------------
// The print dialog asks the answerer (ZkPromptKind::PrintDialog); the one
// printer prints to PDF, its output file the answer's text (or a file in
// the documents folder named after the document).
#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_RETURNDC 0x00000100
#define PD_RETURNDEFAULT 0x00000400
#define PD_USEDEVMODECOPIES 0x00040000
#define PD_HIDEPRINTTOFILE 0x00100000
struct PRINTDLGW {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
};
typedef PRINTDLGW PRINTDLG;
typedef PRINTDLGW* LPPRINTDLG;

// A printer's names in one global block: offsets (in characters from the
// block's start) of the driver, device and output port texts.
struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};
typedef DEVNAMES* LPDEVNAMES;
#define DN_DEFAULTPRN 0x0001
// A new block naming driver, device and port (the port is the output file here).
MFC_API HGLOBAL ZkMakeDevNames(LPCTSTR lpszDriver, LPCTSTR lpszDevice, LPCTSTR lpszPort);
// The port text of a block (empty for none).
MFC_API CString ZkDevNamesPort(HGLOBAL hDevNames);
// The printer a DEVNAMES block names ("" when the block is not sound).
MFC_API CString ZkDevNamesDevice(HGLOBAL hDevNames);

#define PSD_DEFAULTMINMARGINS 0x00000000
#define PSD_INTHOUSANDTHSOFINCHES 0x00000004
#define PSD_DISABLEORIENTATION 0x00000100
#define PSD_DISABLEPAPER 0x00000200
#define PSD_INHUNDREDTHSOFMILLIMETERS 0x00000008
#define PSD_MARGINS 0x00000002
#define PSD_MINMARGINS 0x00000001
#define PSD_RETURNDEFAULT 0x00000400
struct PAGESETUPDLGW {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  DWORD Flags;
  POINT ptPaperSize;
  RECT rtMinMargin;
  RECT rtMargin;
  HINSTANCE hInstance;
  LPARAM lCustData;
};
typedef PAGESETUPDLGW PAGESETUPDLG;

class MFC_API CPrintDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CPrintDialog)
 public:
  explicit CPrintDialog(BOOL bPrintSetupOnly,
                        DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                        PD_NOSELECTION,
                        CWnd* pParentWnd = NULL);
  ~CPrintDialog() override;
  PRINTDLG& m_pd;
  INT_PTR DoModal() override;
  // The printer's DC without asking (PD_RETURNDEFAULT).
  BOOL GetDefaults();
  HDC CreatePrinterDC();
  HDC GetPrinterDC() const;
  CString GetDeviceName() const;
  CString GetDriverName() const;
  CString GetPortName() const;  // the output file
  int GetCopies() const;
  int GetFromPage() const;
  int GetToPage() const;
  BOOL PrintAll() const;
  BOOL PrintRange() const;
  BOOL PrintSelection() const;

 private:
  PRINTDLG m_pdActual;
  CString m_strDevice;  // the layer's PDF printer or a system printer
  CString m_strOutput;
};

class MFC_API CPageSetupDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CPageSetupDialog)
 public:
  explicit CPageSetupDialog(DWORD dwFlags = PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS, CWnd* pParentWnd = NULL);
  PAGESETUPDLG m_psd;  // sizes and margins in hundredths of a millimetre
  INT_PTR DoModal() override;
  CSize GetPaperSize() const;
  void GetMargins(LPRECT lpRectMargins, LPRECT lpRectMinMargins) const;
  CString GetDeviceName() const;
};

// --- font and colour ---------------------------------------------------------------------
// Both ask the answerer with a prompt of kind ZkPromptKind::Other whose
// field "template" is "fontdialog" or "colordialog" (see zkwin.h).
// Font: fields "face", "size" (tenths of a point), "bold", "italic" and,
// with CF_EFFECTS, "underline", "strikeout", "color" ("r,g,b"); the answer's
// text, "key=value" pairs separated by ';', changes the fields it names (a
// value no dialog offers is ignored). Colour: field "color" ("r,g,b"); the
// answer's text is the chosen "r,g,b" (anything else keeps the preset).
#define CF_SCREENFONTS 0x00000001
#define CF_PRINTERFONTS 0x00000002
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_SHOWHELP 0x00000004
#define CF_ENABLEHOOK 0x00000008
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_EFFECTS 0x00000100
#define CF_LIMITSIZE 0x00002000
#define CF_NOVECTORFONTS 0x00000800
#define CF_FORCEFONTEXIST 0x00010000
#define CF_NOSCRIPTSEL 0x00800000
#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_ANYCOLOR 0x00000100
struct CHOOSEFONTW {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LPLOGFONTW lpLogFont;
  INT iPointSize;  // tenths of a point
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  void* lpfnHook;
  LPCWSTR lpTemplateName;
  HINSTANCE hInstance;
  LPWSTR lpszStyle;
  WORD nFontType;
  INT nSizeMin;
  INT nSizeMax;
};
typedef CHOOSEFONTW CHOOSEFONT;
struct CHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;
  DWORD Flags;
  LPARAM lCustData;
  void* lpfnHook;
  LPCWSTR lpTemplateName;
};
typedef CHOOSECOLORW CHOOSECOLOR;

class MFC_API CFontDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CFontDialog)
 public:
  explicit CFontDialog(LPLOGFONT lplfInitial = NULL, DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS, CDC* pdcPrinter = NULL,
                       CWnd* pParentWnd = NULL);
  explicit CFontDialog(const CHARFORMAT& charformat, DWORD dwFlags = CF_SCREENFONTS, CDC* pdcPrinter = NULL,
                       CWnd* pParentWnd = NULL);
  CHOOSEFONT m_cf;
  LOGFONT m_lf;  // the choice
  INT_PTR DoModal() override;
  void GetCurrentFont(LPLOGFONT lplf);
  CString GetFaceName() const;
  CString GetStyleName() const;
  int GetSize() const;  // tenths of a point
  COLORREF GetColor() const;
  int GetWeight() const;
  BOOL IsStrikeOut() const;
  BOOL IsUnderline() const;
  BOOL IsBold() const;
  BOOL IsItalic() const;
  void GetCharFormat(CHARFORMAT& cf) const;

 private:
  wchar_t m_szStyleName[64];
};

class MFC_API CColorDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CColorDialog)
 public:
  explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = NULL);
  CHOOSECOLOR m_cc;
  INT_PTR DoModal() override;
  COLORREF GetColor() const;
  void SetCurrentColor(COLORREF clr);
  static COLORREF* PASCAL GetSavedCustomColors();
};
