#pragma once
// A dockable, resizable bar holding a frame of its own that shows one view
// (often a CTabView with several views as tabs).
#include <afxwin.h>

#include "DunmorrowExport.h"
#include "SizingControlBarCF.h"

class DUNMORROW_API CViewBar : public CSizingControlBarCF {
  DECLARE_DYNAMIC(CViewBar)

 public:
  CViewBar();
  ~CViewBar() override;

  // The bar's window; the view class always replaces the one in pContext.
  virtual BOOL Create(CWnd* pParentWnd, CRuntimeClass* pViewClass, CCreateContext* pContext = NULL,
                      LPCTSTR lpszWindowName = NULL, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                      UINT nID = AFX_IDW_CONTROLBAR_FIRST + 32);
  // Shows pView (a child of the inner frame) in the bar; the first view
  // gets a CZKDocument unless the frame has a document. 0 for a null view.
  int AddView(CView* pView);
  CFrameWnd* GetFrame() const { return m_pFrameWnd; }
  CView* GetView() const { return m_pView; }

 protected:
  CFrameWnd* m_pFrameWnd;  // cleared when its window goes (it deletes itself then)
  CCreateContext m_Context;
  CView* m_pView;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  DECLARE_MESSAGE_MAP()
};
