#pragma once
// CFrameOptions: the suite's options window. A tree of option pages on the
// left (the plug-ins add them through the named functions listed in the
// global option binding), the selected page on the right, and the command
// bar (CDlgOptionsOpr) as the band of a rebar on top. The frame edits its
// own copy of the global binding and writes it back when it closes.
#include <afxcmn.h>
#include <afxext.h>

#include "CorvasetExport.h"
#include "DlgOptionsOpr.h"
#include "OptionBinding.h"
#include "ST_SplitterWnd.h"
#include "TabSDIFrameWnd.h"

class CCmdTreeCtrl;
class CViewCmdTree;

// The named function that shows the selected tree item's page.
#define ZK_OPTIONS_SELECT_FUNCTION L"*ZKOptionsTreeSelectOk"

class CORVASET_API CFrameOptions : public CTabSDIFrameWnd {
  DECLARE_DYNCREATE(CFrameOptions)
 public:
  CFrameOptions();
  ~CFrameOptions() override;

  enum { IDR_FRAME = 5005, ID_FIRST_PAGE = 59668, MIN_WIDTH = 600 };

  // Loads the frame held by rpFrame (a CFrameOptions without a window; a
  // new CFrameOptions when rpFrame is null) and keeps it there; the pointer
  // is cleared when the window goes. Null, with rpFrame cleared, when the
  // window cannot be made.
  static CFrameOptions* LoadInitFrame(CWnd*& rpFrame, CWnd* pParent);
  // Restores the frame rpFrame holds, or loads one.
  static CFrameOptions* CreateFrame(CWnd*& rpFrame, CWnd* pParent);

  // The bitmap (masked) in the tree's image list: its index, -1 without a tree.
  int AddImage(CBitmap* pBitmap);
  // A tree item (last child of hParent, the root when null) for the page
  // pView, created hidden; null without a tree.
  HTREEITEM AddView(HTREEITEM hParent, CString strTitle, CString strPageName, int nImage, CView* pView);
  // Between a binding and the tree's check boxes; bFromBar is nonzero when
  // the command bar asks.
  void UpdateViewFromData(COptionBinding& binding, int bFromBar);
  void UpdateDataFromView(COptionBinding& binding, int bFromBar);
  // Shows the page of the selected tree item (the frame's named function).
  void ShowSelectedPage();
  // Every page's bound flag from the tree's present check boxes.
  void RefreshBindingFlags();

  CCmdTreeCtrl* GetTree() const;
  // Every page view held by the tree's items, in tree order.
  void GetPageViews(CArray<CView*, CView*>& views) const;
  // The view of the selected tree item, or null.
  CView* GetSelectedPage() const;

  ST_SplitterWnd m_wndSplitter;
  CReBar m_wndReBar;
  CDlgOptionsOpr m_wndDlgOpr;
  COptionBinding m_OptionBinding;
  UINT m_nPageID;  // the next page window's id

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
  // Tab from the tree goes on to the page and the bar as inside a dialog.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSizing(UINT fwSide, LPRECT pRect);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnDestroy();
  afx_msg LRESULT OnAcadKeepFocus(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  CViewCmdTree* TreeView() const;
  void SelectSavedItem();
};
