#pragma once
// CViewDraw: the framework's image drawing view over a list of images that
// it owns. Zoom with the wheel, pan with the middle button (or the left one
// without tools), select, move and resize through the drawing tools, copy
// and paste through the view's own clipboard format, open and save "*.Jif"
// drawings, export a metafile, print.
#include <afxole.h>
#include <afxtempl.h>

#include "ViewDrawBase.h"

class CViewDraw;

// The view's image lists (the images are no CObjects, so a pointer list).
typedef CTypedPtrList<CPtrList, JImage*> CDrawObjList;

enum DrawShape { selection = 0, line = 1, rect = 2, roundRect = 3, ellipse = 4, poly = 5 };

// One tool per drawing shape; the view hands its mouse events to the tool
// of the current shape.
class CORVASET_API CDrawTool {
 public:
  explicit CDrawTool(DrawShape nDrawShape);
  CDrawTool(const CDrawTool& other);
  CDrawTool& operator=(const CDrawTool& other);

  virtual void OnLButtonDown(CViewDraw* pView, UINT nFlags, const CPoint& point);
  virtual void OnLButtonDblClk(CViewDraw* pView, UINT nFlags, const CPoint& point);
  virtual void OnLButtonUp(CViewDraw* pView, UINT nFlags, const CPoint& point);
  virtual void OnMouseMove(CViewDraw* pView, UINT nFlags, const CPoint& point);
  virtual void OnEditProperties(CViewDraw* pView);
  virtual void OnCancel();

  static CDrawTool* FindTool(DrawShape drawShape);

  // Made in order (selection, the four rectangle shapes, polyline) when the
  // library starts and destroyed when it closes.
  static void CreateTools();
  static void DestroyTools();

  DrawShape m_drawShape;

  static CPtrList c_tools;
  static CPoint c_down;
  static UINT c_nDownFlags;
  static CPoint c_last;
  static DrawShape c_drawShape;

 protected:
  ~CDrawTool() {}
};

class CORVASET_API CSelectTool : public CDrawTool {
 public:
  CSelectTool();
  void OnLButtonDown(CViewDraw* pView, UINT nFlags, const CPoint& point) override;
  void OnLButtonDblClk(CViewDraw* pView, UINT nFlags, const CPoint& point) override;
  void OnLButtonUp(CViewDraw* pView, UINT nFlags, const CPoint& point) override;
  void OnMouseMove(CViewDraw* pView, UINT nFlags, const CPoint& point) override;
  void OnEditProperties(CViewDraw* pView) override;

  // The selection tool's state, one for the whole library: mode 0 none,
  // 1 net selection, 2 move, 3 size; the dragged handle (-1 none); the
  // drawing point of the previous press or move.
  static int GetSelectMode();
  static int GetDragHandle();
  static JPoint3d GetLastPoint();
};

class CORVASET_API CRectTool : public CDrawTool {
 public:
  explicit CRectTool(DrawShape drawShape);
  void OnLButtonDown(CViewDraw* pView, UINT nFlags, const CPoint& point) override;
  void OnLButtonDblClk(CViewDraw* pView, UINT nFlags, const CPoint& point) override;
  void OnLButtonUp(CViewDraw* pView, UINT nFlags, const CPoint& point) override;
  void OnMouseMove(CViewDraw* pView, UINT nFlags, const CPoint& point) override;
};

class CORVASET_API CPolyTool : public CDrawTool {
 public:
  CPolyTool();
  CPolyTool(const CPolyTool& other);
  CPolyTool& operator=(const CPolyTool& other);
  void OnLButtonDown(CViewDraw* pView, UINT nFlags, const CPoint& point) override;
  void OnLButtonDblClk(CViewDraw* pView, UINT nFlags, const CPoint& point) override;
  void OnLButtonUp(CViewDraw* pView, UINT nFlags, const CPoint& point) override;
  void OnMouseMove(CViewDraw* pView, UINT nFlags, const CPoint& point) override;
  void OnCancel() override;

  JPolyLine* m_pDrawObj;  // the polyline being drawn, null while none is
};

class CORVASET_API CViewDraw : public CViewDrawBase {
  DECLARE_DYNCREATE(CViewDraw)
 public:
  enum {
    ID_IMAGE_SAVEAS = 32864, ID_IMAGE_CUT = 32865, ID_IMAGE_COPY = 32866, ID_IMAGE_PASTE = 32867,
    ID_IMAGE_CLEAR = 32868, ID_IMAGE_EMPTY1 = 32870, ID_IMAGE_EMPTY2 = 32872, ID_STATUS_BAR = 59393
  };

  CViewDraw();
  ~CViewDraw() override;

  JRect m_rectView;  // drawing rectangle shown: left, top, right, bottom (y up)

 protected:
  CPoint m_ptAnchor;  // client pixel that stays put when the zoom changes
  int m_bPanning;
  int m_bDrawAgain;

 public:
  int m_bShowStatus;

 protected:
  CDrawObjList m_objects;
  CSize m_size;  // page size, hundredths of an inch
  int m_nMapMode;
  COLORREF m_paperColor;
  COleDropTarget m_dropTarget;
  CSize m_dragSize;
  CSize m_dragOffset;
  BOOL m_bDragDataAcceptable;
  CDrawObjList m_selection;
  int m_bGrid;
  COLORREF m_gridColor;
  int m_bActive;
  double m_dScale;  // pixels per drawing unit, set by every Draw

 public:
  static CLIPFORMAT m_cfDraw;
  static CLIPFORMAT m_cfObjectDescriptor;
  // Registers "ZarnekDraw Draw Sample" (the library's start-up).
  static void RegisterFormats();

  void SetImages(JDatabase& db, int fit) override;
  void SetImagesRect(JRect& rect) override;
  void GetImages(JDatabase& db) override;

  void Add(JDatabase& db);
  void Add(JImageArray& images);
  void Add(JImage* pObj);
  void Remove(JImage* pObj);
  void Reset();
  void Init();

  double GetZoomLevel();
  int SetZoomLevel(double zoom);
  JPoint3d GetMouseCurrentPoint(CPoint pt);

  JImage* ObjectAt(const JPoint3d& point);
  void Select(JImage* pObj, int bAdd = 0);
  void SelectWithinRect(CRect rect, int bAdd = 0);
  void Deselect(JImage* pObj);
  void RemoveSelect(JImage* pObj);
  BOOL IsSelected(const CObject* pDocItem) const override;
  BOOL IsSelected(const JImage* pObj) const;
  void CloneSelection();
  void InvalObj(JImage* pObj);
  void Draw(CDC* pDC);
  void ComputePageSize();
  BOOL PasteNative(COleDataObject& dataObject);
  void PasteEmbedded(COleDataObject& dataObject, CPoint point);
  void DrawGrid(CDC* pDC);

  CDrawObjList* GetObjects() { return &m_objects; }
  CDrawObjList* GetSelection() { return &m_selection; }
  const CSize& GetSize() const { return m_size; }
  int GetMapMode() const { return m_nMapMode; }
  COLORREF GetPaperColor() const { return m_paperColor; }
  CRect GetInitialPosition();
  void SetPageSize(CSize size);

  CPoint GetAnchor() const { return m_ptAnchor; }
  void SetAnchor(CPoint pt) { m_ptAnchor = pt; }
  int IsActive() const { return m_bActive; }
  int IsPanning() const { return m_bPanning; }
  int GetGrid() const { return m_bGrid; }
  double GetScale() const { return m_dScale; }

  void OnDraw(CDC* pDC) override;
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
  void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = NULL) override;
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
  void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
  void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
  void OnInitialUpdate() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE);
  DROPEFFECT OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  BOOL OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
  void OnDragLeave();

  // Members no message reaches.
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnObjectMoveBack();
  afx_msg void OnObjectMoveForward();
  afx_msg void OnObjectMoveToBack();
  afx_msg void OnObjectMoveToFront();
  afx_msg void OnViewGrid();
  afx_msg void OnUpdateViewGrid(CCmdUI* pCmdUI);
  afx_msg void OnLineWidth();
  afx_msg void OnUpdateSingleSelect(CCmdUI* pCmdUI);
  afx_msg void OnUpdateSelectionSingle(CCmdUI* pCmdUI);
  afx_msg void OnUpdateSelectionNonEmpty(CCmdUI* pCmdUI);
  afx_msg void OnUpdateDocLineWidth(CCmdUI* pCmdUI);
  afx_msg void OnObjectFillColor();
  afx_msg void OnObjectLineColor();
  afx_msg void OnCancelEdit();
  afx_msg void OnDrawSelect();
  afx_msg void OnDrawLine();
  afx_msg void OnDrawRect();
  afx_msg void OnDrawRoundRect();
  afx_msg void OnDrawEllipse();
  afx_msg void OnDrawPolygon();
  afx_msg void OnEditProperties();
  afx_msg void OnViewShowObjects();
  afx_msg void OnImageUndo();
  afx_msg void OnImageRedo();
  void SyncToolbarObjButtons();
  void UpdateActiveItem();
  afx_msg LRESULT OnColorChangedFinally(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnColorSelectCustom(WPARAM wParam, LPARAM lParam);

  // Commands.
  afx_msg void OnMenuitemOpen();
  afx_msg void OnMenuitemSaveas();
  afx_msg void OnFilePrint();
  afx_msg void OnEditSelectAll();
  afx_msg void OnUpdateEditSelectAll(CCmdUI* pCmdUI);
  afx_msg void OnImageSaveas();
  afx_msg void OnEditCut();
  afx_msg void OnEditCopy();
  afx_msg void OnEditPaste();
  afx_msg void OnEditClear();
  afx_msg void OnUpdateEditCut(CCmdUI* pCmdUI);
  afx_msg void OnUpdateEditCopy(CCmdUI* pCmdUI);
  afx_msg void OnUpdateEditPaste(CCmdUI* pCmdUI);
  afx_msg void OnUpdateEditClear(CCmdUI* pCmdUI);
  afx_msg void OnMenuitemNew();
  afx_msg void OnFilePrintPreview();
  afx_msg void OnInsertObject();
  afx_msg void OnEmptyCommand();

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnDestroy();
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  DECLARE_MESSAGE_MAP()

 private:
  void Redraw();
  // The window's centre becomes the anchor; the zoom is multiplied by factor.
  void ZoomAboutCentre(double factor);
  void InvalList(CDrawObjList* pList);
  void MoveFirstSelected(int where);  // -1 back, 1 forward, -2 to back, 2 to front
  void FillArray(JImageArray& out, BOOL bCopies) const;
  void Delete(JImage* pObj);  // an image of the view, deleted
};
