/*
 * Declares an MFC dialog class together with the resource and command ids it uses and the row type
 * of its table of add commands. A PluginAddCommand row holds the filter, folder, kind and ARX
 * folder that AddPluginFiles takes as arguments, so the command id that OnAddCommand receives can
 * be matched to one row. The dialog holds its child controls as members, and plain int members
 * beside them keep the settings with their starting values.
 */
#pragma once
// The set-up's start-options dialog: releases and profiles, plug-ins, and the
// switches of script and menu files.
#include <afxwin.h>

#include <vector>

#include "AcadReleaseList.h"
#include "PluginCheckListBox.h"

#define IDD_START_OPTIONS 102
#define IDI_SETUP 203
#define IDB_LOGO 142
#define IDB_VIEW 143
#define IDR_PLUGIN_MENU 148
#define IDC_RELEASE_LIST 4097

// Ids 3 to 7 have the same values as the standard IDABORT, IDRETRY, IDIGNORE, IDYES and IDNO, so a
// command with one of these numbers must not be read as the standard button here.
enum {
  IDC_SELECT_ALL_RELEASES = 3,
  IDC_CLEAR_RELEASES = 4,
  IDC_SELECT_ALL_PLUGINS = 5,
  IDC_CLEAR_PLUGINS = 6,
  IDC_SCRIPT_PROGRAM = 7,
  IDC_LOGO = 1002,
  ID_MAKER_WEB_SITE = 1003,
  IDC_HELP_BUTTON = 1004,
  IDC_COPY_FONTS = 1006,
  IDC_PLUGIN_LIST = 1007,
  IDC_PLACEHOLDER = 1008,
  IDC_OPEN_PARAMETERS = 1010,
  IDC_OPEN_SCRIPT = 1011,
  IDC_START_NOW = 1012,
  IDC_ASSOCIATE_QNF = 1013,
  IDC_ASSOCIATE_MNI = 1014,
  IDC_RUN_OUTSIDE = 1015,
  IDC_VIEW_FONTS = 1016,
  ID_EDIT_MENU_FOLDER = 32781,
  ID_EDIT_LIST_FILE = 32780,
  ID_DELETE_PLUGIN = 32783,
};

// The kinds of files the add commands take.
enum PluginKind { kPluginLisp = 0, kPluginArx = 1, kPluginNet = 2 };

// One add command of menu 148.
struct PluginAddCommand {
  // The strings are borrowed pointers that the struct never frees, so they must outlive the table;
  // string literals do.
  UINT id;
  const wchar_t* text;
  const wchar_t* folder;
  PluginKind kind;
  const wchar_t* dllFolder;  // ARX only
  const wchar_t* filter;
};
// The twenty-one add commands in menu order.
const std::vector<PluginAddCommand>& PluginAddCommands();
// The folders a plug-in's files may lie in: "Sys" and every release folder.
const std::vector<CString>& PluginModuleFolders();

class CStartOptionsDlg : public CDialog {
 public:
  enum { IDD = IDD_START_OPTIONS };
  explicit CStartOptionsDlg(CWnd* pParent = nullptr);

  void AddPluginFiles(const CString& filter, const CString& folder, PluginKind kind, const CString& dllFolder);
  void DeletePlugin();
  void EditPluginListFile();
  void OpenMenuFolder();
  void OpenFontsFolder();
  void OpenMakerWebSite();
  void OpenHelpFile();
  static CString GetMakerWebSite();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  CButton m_viewButton;
  CPluginCheckListBox m_pluginList;
  CStatic m_placeholder;
  int m_copyFonts = 0;
  int m_openMode = 0;
  int m_startNow = 0;
  int m_associateScript = 1;
  int m_associateMenu = 1;
  int m_runOutside = 0;
  CAcadReleaseList m_releaseList;
  CBitmap m_viewBitmap;
  // Rows count from 0, so -1 stands for no row.
  int m_contextRow = -1;
  HICON m_hIcon = nullptr;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void ReportFileFailures(const CStringArray& failures);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSelectAllReleases();
  afx_msg void OnClearReleases();
  afx_msg void OnSelectAllPlugins();
  afx_msg void OnClearPlugins();
  afx_msg void OnScriptProgram();
  afx_msg void OnViewFonts();
  afx_msg void OnHelpButton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnLogo();
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnAddCommand(UINT nID);
  afx_msg void OnDeletePlugin();
  afx_msg void OnEditListFile();
  afx_msg void OnEditMenuFolder();
  afx_msg LRESULT OnCaptionRenamed(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};
