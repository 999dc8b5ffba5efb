#pragma once
// The grid's OLE drop target: passes the platform's drag events on to the
// grid and keeps the drag feedback and the auto-scroll timer going.
#include <afxole.h>

#include "GorselExport.h"

class CGridCtrl;

class GORSEL_API CGridDropTarget : public COleDropTarget {
 public:
  CGridDropTarget();
  ~CGridDropTarget() override;

  BOOL Register(CGridCtrl* pGridCtrl);
  void Revoke() override;
  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
  void OnDragLeave(CWnd* pWnd) override;
  DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point) override;

  CGridCtrl* m_pGridCtrl;
  BOOL m_bRegistered;
};
