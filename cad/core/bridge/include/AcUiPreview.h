#pragma once
// CAcUiPreview: a child control showing drawing objects through the host's
// graphics system; the wheel zooms, a left drag orbits like a trackball, a
// middle drag pans, a right click returns to the view the owner stored.
// OrbitGadget: the drawable of the trackball's circle.
#include <afxwin.h>

#include "PravikExport.h"
#include "acgs.h"

class PRAVIK_API CAcUiPreview : public CStatic {
public:
  // Cursor resources of the plug-in: pan, normal, orbit.
  enum { IDC_PAN = 1478, IDC_NORMAL = 1194, IDC_ORBIT = 108 };

  CAcUiPreview();
  ~CAcUiPreview() override;

  // Loads the cursors from the module, clears the class cursor (the control
  // chooses its own), then init().
  int init(HINSTANCE hModule);
  // 0 without the host's drawing view; 1 once the device, view and model exist.
  int init();
  // Gives the graphics objects back (unless the host's drawing view has gone
  // with them) and forgets everything; safe to call again.
  void clearAll();
  // Erases the view and destroys the model this control made.
  void erasePreview();
  // Shows the given model from now on; it stays the caller's.
  void setModel(AcGsModel* pModel);

  AcGsView* view() const { return m_pView; }
  AcGsDevice* device() const { return m_pDevice; }
  AcGsModel* model() const { return m_pModel; }

  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);

  // The view a right click restores; the owner fills it.
  int m_bStoredView;
  AcGePoint3d m_storedPosition;
  AcGePoint3d m_storedTarget;
  AcGeVector3d m_storedUpVector;
  double m_storedFieldWidth;
  double m_storedFieldHeight;

protected:
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  DECLARE_MESSAGE_MAP()

private:
  void pan(const CPoint& point);
  void orbit(const CPoint& point);
  void setClassCursor(HCURSOR cursor);

  CView* m_pHostView;
  HWND m_hHostView;  // its window, to learn whether it still exists
  HCURSOR m_hPanCursor, m_hNormalCursor, m_hOrbitCursor;
  AcGsManager* m_pManager;
  AcGsClassFactory* m_pFactory;
  AcGsDevice* m_pDevice;
  AcGsView* m_pView;
  AcGsModel* m_pModel;
  // The model is this control's (made by init) and is destroyed with it.
  int m_bDestroyModel;
  int m_bPanning, m_bOrbiting;
  int m_lastX, m_lastY;
};

class PRAVIK_API OrbitGadget : public AcGiDrawable {
public:
  OrbitGadget();
  ~OrbitGadget() override;
  void setGsView(AcGsView* pView) { m_pView = pView; }
  Adesk::Boolean isPersistent() const override { return Adesk::kFalse; }
  AcDbObjectId id() const override { return AcDbObjectId::kNull; }
  void setGsNode(AcGsNode* node) override { m_pNode = node; }
  AcGsNode* gsNode() const override { return m_pNode; }
  bool bounds(AcDbExtents&) const override { return false; }

protected:
  Adesk::UInt32 subSetAttributes(AcGiDrawableTraits* traits) override;
  Adesk::Boolean subWorldDraw(AcGiWorldDraw*) override { return Adesk::kFalse; }
  void subViewportDraw(AcGiViewportDraw* vd) override;

private:
  AcGsNode* m_pNode;
  AcGsView* m_pView;
};
