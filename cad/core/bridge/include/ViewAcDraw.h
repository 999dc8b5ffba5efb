#pragma once
// CViewAcDraw: the script output view inside the host. A run's images become
// real entities for a moment; copies of them are shown in a preview control
// on the host's graphics system that fills the view. CAcViewGorsel: the
// plug-in's picture grid, whose double click does nothing.
#include <afxwin.h>

#include "AcUiPreview.h"
#include "JDatabase.h"
#include "PravikExport.h"
#include "ViewDrawBase.h"
#include "ViewGorsel.h"
#include "acarray.h"
#include "dbmain.h"

class PRAVIK_API CViewAcDraw : public CViewDrawBase {
  DECLARE_DYNCREATE(CViewAcDraw)
public:
  CViewAcDraw();
  ~CViewAcDraw() override;

  // Shows the run's images (fit 1: fitted to them alone; 0: over the drawing,
  // fitted to its extents). The drawing keeps only the text and dimension
  // styles made for them.
  void SetImages(JDatabase& images, int fit) override;
  // The images as last given to SetImages.
  void GetImages(JDatabase& out) override;
  void OnDraw(CDC* pDC) override;

  // Shows the named block record of the database; 17 without a database.
  Acad::ErrorStatus InitDrawingControl(AcDbDatabase* pDb, const wchar_t* blockName);
  // Shows copies of the entities (read, so locked layers show too).
  void SetEntity(const AcArray<AcDbObjectId>& ids, int fit);
  // A plan view of the extents with an 8 % margin, stored for the right click.
  void SetViewByIdArray(const AcDbExtents& extents);
  // Adds the entities themselves (they must outlive their showing).
  void AddEntity(const AcArray<AcDbEntity*>& entities);
  void AddEntity(const AcArray<void*>& entities);
  // The preview's background from a Windows colour value.
  void SetRemapcolors(unsigned long color);

  // Whether a SetImages call is under way in the module.
  static bool IsSettingImages();

  JDatabase m_images;
  CAcUiPreview m_preview;

protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  DECLARE_MESSAGE_MAP()
};

class PRAVIK_API CAcViewGorsel : public CViewGorsel {
public:
  CAcViewGorsel();
  ~CAcViewGorsel() override;

protected:
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
