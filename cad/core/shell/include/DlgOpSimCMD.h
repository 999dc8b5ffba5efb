#pragma once
// CDlgOpSimCMD: the page "简化命令" of the options frame. AutoCAD's command
// aliases ("acad.pgp") in a grid of command, alias and description: comment
// lines kept as merged rows, duplicate commands and aliases coloured by
// group, the suite's tool-bar commands added as aliases, and the file saved
// with a one-time backup, after which the host reads its aliases again.
#include <afxwin.h>

#include "CBrowseCtrl.h"
#include "GridCtrl.h"
#include "JButtonParam.h"
#include "PravikExport.h"
#include "ViewOptions.h"

class PRAVIK_API CDlgOpSimCMD : public CDlgOptions {
  DECLARE_DYNAMIC(CDlgOpSimCMD)
 public:
  enum { IDD = 616, IDR_MENU = 224 };
  enum {
    IDC_PLACE = 213, IDC_BROWSE = 233, IDC_ADD = 234, IDC_CHECK = 235, IDC_SAVEAS = 236, IDC_GRID = 50035,
    WM_BROWSE_NOTIFY = 32867
  };
  enum {
    ID_INSERT_CMD = 32776, ID_INSERT_NOTE = 32778, ID_ADD_ZARNEK = 32780, ID_TOGGLE = 32781, ID_DELETE = 32782
  };

  explicit CDlgOpSimCMD(CWnd* pParent = NULL);
  ~CDlgOpSimCMD() override;

  int OnApply() override { return TRUE; }
  void OnReset() override;
  int OnSetActive() override;
  void SaveFile(CString strKey, CString strFile) override;
  void LoadFile(CString strKey, CString strFile) override;
  void OnOK() override;

  // Grid and list: the list shown, and the grid taken into the list.
  void UpdateViewFromData();
  void UpdateDataFromView();
  // A row at n (-1: at the end); bNote makes it a comment row.
  void InsertRow(int nRow, BOOL bNote);
  void CheckDuplicates();
  void DeleteSelectedRows();
  void AddZarnekCommands();
  void ToggleSelectedRows();
  // The alias file shown (empty when none was found).
  CString GetPgpPath() const;
  // The file written, its backup made first; "RE-INIT" only after a save
  // that succeeded. 0 when the save failed.
  int SavePgp(const CString& path, BOOL bBackup);

  CBrowseCtrl m_wndBrowse;
  CGridCtrl m_Grid;
  JButtonArray m_arrCmds;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg LRESULT OnBrowseNotify(WPARAM wParam, LPARAM lParam);
  afx_msg void OnAddCommand();
  afx_msg void OnCheckDuplicates();
  afx_msg void OnSaveAs();
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnInsertCommand();
  afx_msg void OnInsertNote();
  afx_msg void OnToggle();
  afx_msg void OnDeleteRows();
  afx_msg void OnAddZarnek();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void LoadPgp(const CString& path);
  int FirstSelectedRow() const;
};
