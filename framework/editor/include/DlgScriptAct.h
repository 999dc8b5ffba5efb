#pragma once
// CDlgScriptAct: the action dialog. Creates or edits one action of a script:
// its display name, kind and the output and drawing switches; a kind chosen
// with automatic naming on renames the action after the kind.
#include <afxwin.h>

#include <CBrowseCtrl.h>

#include "CorvasetExport.h"
#include "JAction.h"

class CORVASET_API CDlgScriptAct : public CDialog {
 public:
  enum { IDD = 244 };
  enum {
    IDC_KIND_DRAW = 2017,
    IDC_KIND_WORD = 2018,
    IDC_KIND_EXCEL = 2019,
    IDC_DRAG_DRAW = 2020,
    IDC_KIND_NONE = 2021,
    IDC_KIND_PUBLIC = 2022,
    IDC_FILE_PATH = 2023,
    IDC_DRAG_END = 2024,
    IDC_MESSAGE = 2025,
    IDC_MESSAGE_TEXT = 2026,
    IDC_ENTITY_DRAW = 2027,
    IDC_KIND_DIALOG = 2028,
    IDC_3D_VIEW = 2029,
    IDC_SPEC_FILE = 2030,
    IDC_TIME_STAMP = 2031,
    IDC_COMBO_UNUSED = 2032,
    IDC_NAME = 2033,
    IDC_AUTO_NAME = 2073,
  };

  explicit CDlgScriptAct(CWnd* pParent = NULL);

  JAction m_action;
  int m_bEdit;
  int m_bAutoName;
  CComboBox m_comboName;
  CBrowseCtrl m_browse;
  CComboBox m_combo;  // 2032: on the dialog, never filled or read
  int m_nKind;
  int m_bDragEnd;
  int m_bDragDraw;
  int m_bEntityDraw;
  int m_b3DView;
  int m_bSpecFile;
  int m_bTimeStamp;
  int m_bMessage;
  CString m_sMessage;

  // The name automatic naming gives an action of that kind; empty for an
  // unknown kind.
  static CString KindName(int kind);

  // The template is the framework library's, whoever calls.
  INT_PTR DoModal() override;

  void UpdateViewFromData(JAction& action);
  void UpdateDataFromView(JAction& action);

  afx_msg void OnRadioDraw();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};

// Registers the action dialog's template under the module.
void DlgScriptActRegister(HINSTANCE module);
