/*
 * Shows a list of images in a window and lets the user zoom, pan, select, cut, paste, load, save
 * and print them. m_objects owns the images in back to front order, and m_selection only points at
 * some of them. m_rectView is the part of the drawing on show: zooming and panning change its
 * edges, and a Redraw then paints through Draw, which also stores the scale ObjectAt uses for
 * hits. Zooming keeps the point under m_ptAnchor in place, so code that converts mouse points must
 * mind that anchor. Mouse work goes to the current drawing tool or to panning.
 */
#include "ViewDraw.h"

#include <afxdlgs.h>
#include <afxres.h>
#include <afxstatbar.h>

#include <algorithm>
#include <cmath>

#include "JPicture.h"

namespace {
// Half the side of a selection handle, in pixels (handles are 7 x 7).
const int kHandlePx = 4;
const wchar_t kJifFilter[] = L"Zarnek图形 格式 (*.Jif)|*.Jif||";

// Keeps the position before each step, as GetNext moves pos on. The image is compared by address
// and not read. NULL means it is not in the list.
POSITION FindIn(const CDrawObjList& list, const JImage* pObj) {
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    POSITION at = pos;
    if (list.GetNext(pos) == pObj) return at;
  }
  return NULL;
}
}  // namespace

// Zero until registered: RegisterFormats sets m_cfDraw and the constructor sets
// m_cfObjectDescriptor. Copying and pasting images need the first.
CLIPFORMAT CViewDraw::m_cfDraw = 0;
CLIPFORMAT CViewDraw::m_cfObjectDescriptor = 0;

void CViewDraw::RegisterFormats() {
  // Windows gives the same number for the same name in each process, so two programs can exchange
  // images only while they use the same name here.
  if (!m_cfDraw) m_cfDraw = (CLIPFORMAT)::RegisterClipboardFormatW(L"ZarnekDraw Draw Sample");
}

IMPLEMENT_DYNCREATE(CViewDraw, CViewDrawBase)

BEGIN_MESSAGE_MAP(CViewDraw, CViewDrawBase)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_SETFOCUS()
  ON_WM_DESTROY()
  ON_WM_CONTEXTMENU()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_MBUTTONDOWN()
  ON_WM_MBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEWHEEL()
  ON_COMMAND(ID_FILE_OPEN, &CViewDraw::OnMenuitemOpen)
  ON_COMMAND(ID_FILE_SAVE_AS, &CViewDraw::OnMenuitemSaveas)
  ON_COMMAND(ID_FILE_PRINT, &CViewDraw::OnFilePrint)
  ON_COMMAND(ID_EDIT_SELECT_ALL, &CViewDraw::OnEditSelectAll)
  ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL, &CViewDraw::OnUpdateEditSelectAll)
  ON_COMMAND(ID_IMAGE_SAVEAS, &CViewDraw::OnImageSaveas)
  ON_COMMAND(ID_IMAGE_CUT, &CViewDraw::OnEditCut)
  ON_UPDATE_COMMAND_UI(ID_IMAGE_CUT, &CViewDraw::OnUpdateEditCut)
  ON_COMMAND(ID_IMAGE_COPY, &CViewDraw::OnEditCopy)
  ON_UPDATE_COMMAND_UI(ID_IMAGE_COPY, &CViewDraw::OnUpdateEditCopy)
  ON_COMMAND(ID_IMAGE_PASTE, &CViewDraw::OnEditPaste)
  ON_UPDATE_COMMAND_UI(ID_IMAGE_PASTE, &CViewDraw::OnUpdateEditPaste)
  ON_COMMAND(ID_IMAGE_CLEAR, &CViewDraw::OnEditClear)
  ON_UPDATE_COMMAND_UI(ID_IMAGE_CLEAR, &CViewDraw::OnUpdateEditClear)
  ON_COMMAND(ID_FILE_NEW, &CViewDraw::OnMenuitemNew)
  ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CViewDraw::OnFilePrintPreview)
  ON_COMMAND(ID_OLE_INSERT_NEW, &CViewDraw::OnInsertObject)
  ON_COMMAND(ID_IMAGE_EMPTY1, &CViewDraw::OnEmptyCommand)
  ON_COMMAND(ID_IMAGE_EMPTY2, &CViewDraw::OnEmptyCommand)
END_MESSAGE_MAP()

CViewDraw::CViewDraw()
    : m_ptAnchor(0, 0),
      m_bPanning(0),
      m_bDrawAgain(0),
      m_bShowStatus(0),
      m_objects(10),
      m_size(0, 0),
      m_nMapMode(0),
      m_paperColor(0),
      m_dragSize(0, 0),
      m_dragOffset(0, 0),
      m_bDragDataAcceptable(FALSE),
      m_selection(10),
      m_bGrid(1),
      m_gridColor(0x800000),
      m_bActive(0),
      m_dScale(1.0) {
  m_bUseTools = 1;
  m_bCanMove = 1;
  if (!m_cfObjectDescriptor) m_cfObjectDescriptor = (CLIPFORMAT)::RegisterClipboardFormatW(L"Object Descriptor");
}

CViewDraw::~CViewDraw() { Reset(); }

// --- images ----------------------------------------------------------------------------

void CViewDraw::SetImages(JDatabase& db, int fit) {
  // The old images are deleted first, so db must not hold pointers to images of this view.
  Reset();
  Add(db);
  // A view rectangle not yet set is fitted even when fit is 0; otherwise the place and zoom on
  // show are kept.
  if (fit || !m_rectView.isValidRect())
    Init();
  else
    Redraw();
}

void CViewDraw::SetImagesRect(JRect& rect) {
  if (!rect.isValid()) return;
  m_rectView = rect;
  // Factor 1 keeps the level but works out the four edges again, which gives both axes the same
  // scale. A 100 by 100 rectangle in a 200 by 100 client area has level 1 and becomes 200 by 100
  // about the same centre.
  ZoomAboutCentre(1.0);
  Redraw();
}

// A factor above 1 shows more of the drawing. The anchor moves to the middle and stays there until
// a mouse action sets it elsewhere. A level near zero, as from an unset rectangle, counts as 1.
void CViewDraw::ZoomAboutCentre(double factor) {
  double z = GetZoomLevel();
  if (z < 0.0001) z = 1.0;
  CRect wr;
  GetWindowRect(&wr);
  m_ptAnchor = CPoint(wr.Width() / 2, wr.Height() / 2);
  SetZoomLevel(z * factor);
}

// Hands out clones, so the view and db can each be reset without harm to the other's images.
void CViewDraw::GetImages(JDatabase& db) {
  db.Reset();
  db.m_aImage.Reset();
  for (POSITION pos = m_objects.GetHeadPosition(); pos;) db.m_aImage.Add(m_objects.GetNext(pos)->Clone());
}

void CViewDraw::Add(JDatabase& db) {
  for (INT_PTR i = 0; i < db.m_aImage.GetSize(); ++i)
    if (JImage* img = db.ViewForDatabase(db.m_aImage[i], 0)) m_objects.AddTail(img);
}

void CViewDraw::Add(JImageArray& images) {
  for (INT_PTR i = 0; i < images.GetSize(); ++i)
    if (images[i]) m_objects.AddTail(images[i]->Clone());
}

// Takes the pointer itself: from here on the view deletes the image, and the caller must not. The
// overload for an image array adds clones and leaves the array's own images alone.
void CViewDraw::Add(JImage* pObj) {
  if (pObj) m_objects.AddTail(pObj);
}

// Only unlinks. The image is not deleted and stays in the selection if it was there, so the caller
// sees to both.
void CViewDraw::Remove(JImage* pObj) {
  if (POSITION pos = FindIn(m_objects, pObj)) m_objects.RemoveAt(pos);
}

// Deletes each image, then empties both lists, since m_selection points at the same images.
// Nothing is repainted here.
void CViewDraw::Reset() {
  for (POSITION pos = m_objects.GetHeadPosition(); pos;) Delete(m_objects.GetNext(pos));
  m_objects.RemoveAll();
  m_selection.RemoveAll();
}

// The tool is told before the delete, while its pointer still leads to an image. The cast holds
// only as long as the tool registered as poly is a CPolyTool.
void CViewDraw::Delete(JImage* pObj) {
  // A polyline under way that goes with its view is no longer drawn.
  if (CPolyTool* tool = static_cast<CPolyTool*>(CDrawTool::FindTool(poly)))
    if (tool->m_pDrawObj == pObj) tool->OnCancel();
  delete pObj;
}

// Without copies the array only borrows the view's images and must be emptied with RemoveAll
// before it goes, as Draw does.
void CViewDraw::FillArray(JImageArray& out, BOOL bCopies) const {
  for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
    JImage* img = m_objects.GetNext(pos);
    out.Add(bCopies ? img->Clone() : img);
  }
}

// --- mapping and zoom ------------------------------------------------------------------

void CViewDraw::Init() {
  // Redraw paints at once, so m_bDrawAgain is up to date when tested. If the paint asked for
  // another go, the extents are summed afresh and the view is fitted to those; two passes are the
  // limit.
  for (int pass = 0; pass < 2; ++pass) {
    m_rectView.clear();
    for (POSITION pos = m_objects.GetHeadPosition(); pos;) m_rectView.add(m_objects.GetNext(pos)->GetRect());
    // Nothing with an extent: nothing to fit (a cleared rectangle cannot be
    // zoomed and would leave the view far away for the next images).
    if (m_rectView.isValid()) ZoomAboutCentre(1.1);  // a 10 % margin
    Redraw();
    if (!m_bDrawAgain) break;
    m_bDrawAgain = 0;
  }
}

// Drawing units per pixel, taken from the axis that needs more so that the whole rectangle fits:
// 400 by 100 units in 200 by 100 pixels give 2. A client area without size gives 1.
double CViewDraw::GetZoomLevel() {
  CRect rc;
  GetClientRect(&rc);
  if (rc.Width() < 0.0001 || rc.Height() < 0.0001) return 1.0;
  return std::max(m_rectView.Width() / rc.Width(), m_rectView.Height() / rc.Height());
}

// Sets the level and keeps the drawing point under m_ptAnchor on its pixel. With z = 2, a client
// width of 200 and drawing x 100 under pixel 50, left becomes 0 and right 400. Returns 0 and
// leaves the view as it is for an empty client area or an anchor outside it.
int CViewDraw::SetZoomLevel(double z) {
  CRect rc;
  GetClientRect(&rc);
  if (rc.IsRectEmpty()) return 0;
  CPoint a = m_ptAnchor;
  if (a.x < rc.left || a.x > rc.right || a.y < rc.top || a.y > rc.bottom) return 0;
  // Worked out from the old rectangle, so it has to come before the edges change.
  JPoint3d p = GetMouseCurrentPoint(a);
  m_rectView.left = p.x - z * (a.x - rc.left);
  m_rectView.right = p.x + z * (rc.right - a.x);
  m_rectView.top = p.y + z * (a.y - rc.top);
  m_rectView.bottom = p.y - z * (rc.bottom - a.y);
  return 1;
}

// Turns a pixel into a drawing point, with y counted up from the bottom: 50 pixels down in a
// client height of 200, showing 400 units from 0, is y 300. It also moves the zoom anchor to pt,
// which a caller that only wants the point must undo, as OnMouseMove does.
JPoint3d CViewDraw::GetMouseCurrentPoint(CPoint pt) {
  m_ptAnchor = pt;
  CRect rc;
  GetClientRect(&rc);
  double w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (w < 0.0001 || h < 0.0001) return JPoint3d(0, 0, 0);
  double x = m_rectView.left + (pt.x - rc.left) / w * m_rectView.Width();
  double y = m_rectView.bottom + (rc.bottom - pt.y) / h * m_rectView.Height();
  return JPoint3d(x, y, 0);
}

// --- hit tests and selection -----------------------------------------------------------

JImage* CViewDraw::ObjectAt(const JPoint3d& p) {
  double scale = m_dScale > 0 && std::isfinite(m_dScale) ? m_dScale : 1.0 / GetZoomLevel();
  // One pixel in drawing units, at the scale of the last paint. The box below thus reaches one
  // pixel to each side, however far the view is zoomed.
  double d = 1.0 / scale;
  JRect box(p.x - d, p.y + d, p.x + d, p.y - d);
  // From the tail, where OnObjectMoveToFront puts an image, so the one in front wins.
  for (POSITION pos = m_objects.GetTailPosition(); pos;) {
    JImage* img = m_objects.GetPrev(pos);
    // An image lies within its extent, so its own intersection test can only
    // answer yes where the extent test does: the cheap extent test decides,
    // and the handles (which may stand apart) are tried for the rest.
    if (img->GetRect().IsIntersect(box) || img->HitTest(p, d, 1) != -1) return img;
  }
  return NULL;
}

// Without bAdd the selection is replaced, and a NULL then just clears it. An image already
// selected is not added again, which OnEditSelectAll and SelectWithinRect count on.
void CViewDraw::Select(JImage* pObj, int bAdd) {
  if (!bAdd) {
    // Done while the list still names the images, or their old handles would stay on the screen.
    InvalList(&m_selection);
    m_selection.RemoveAll();
  }
  if (pObj && !IsSelected(pObj)) {
    m_selection.AddTail(pObj);
    InvalObj(pObj);
  }
}

void CViewDraw::SelectWithinRect(CRect rect, int bAdd) {
  if (!bAdd) Select(NULL, 0);
  JPoint3d p1 = GetMouseCurrentPoint(rect.TopLeft());
  JPoint3d p2 = GetMouseCurrentPoint(rect.BottomRight());
  // Grown from the two corners, so it does not matter in which direction the rectangle was drawn.
  JRect r;
  r.add(p1);
  r.add(p2);
  for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
    JImage* img = m_objects.GetNext(pos);
    // Touching the rectangle is enough; the image need not lie inside it.
    if (img->IsIntersect(r)) Select(img, 1);
  }
}

// Repaints the image so that its handles go, unlike RemoveSelect, which only drops the pointer.
void CViewDraw::Deselect(JImage* pObj) {
  if (POSITION pos = FindIn(m_selection, pObj)) {
    InvalObj(pObj);
    m_selection.RemoveAt(pos);
  }
}

void CViewDraw::RemoveSelect(JImage* pObj) {
  if (POSITION pos = FindIn(m_selection, pObj)) m_selection.RemoveAt(pos);
}

// Only the address is compared, so nothing is read through the cast pointer.
BOOL CViewDraw::IsSelected(const CObject* pDocItem) const {
  return IsSelected(reinterpret_cast<const JImage*>(pDocItem));
}

BOOL CViewDraw::IsSelected(const JImage* pObj) const { return pObj && FindIn(m_selection, pObj) != NULL; }

void CViewDraw::CloneSelection() {
  // The copies join at the tail, and the originals stay selected.
  for (POSITION pos = m_selection.GetHeadPosition(); pos;) m_objects.AddTail(m_selection.GetNext(pos)->Clone());
}

// Marks the pixels an image covers for repainting. When its extent or the mapping cannot be used,
// the whole view is marked instead.
void CViewDraw::InvalObj(JImage* pObj) {
  if (!pObj || !GetSafeHwnd()) return;
  JRect ext = pObj->GetRect();
  CRect rc;
  GetClientRect(&rc);
  double w = m_rectView.Width(), h = m_rectView.Height();
  if (!ext.isValid() || w <= 0 || h <= 0 || rc.IsRectEmpty()) {
    Invalidate(FALSE);
    return;
  }
  // The extent in client pixels, grown by the handles drawn around it.
  double x1 = rc.left + (ext.left - m_rectView.left) / w * rc.Width();
  double x2 = rc.left + (ext.right - m_rectView.left) / w * rc.Width();
  // y runs up in the drawing and down on the screen. With 200 units from 0 over 100 pixels, a top
  // of 150 lands on 100 - 75 = 25, and on 21 once the 4 handle pixels are taken off.
  double y1 = rc.bottom - (ext.top - m_rectView.bottom) / h * rc.Height();
  double y2 = rc.bottom - (ext.bottom - m_rectView.bottom) / h * rc.Height();
  // Converting a double outside the range of int is undefined, and an image far off in a close
  // zoom can get there. The limit of a million lies beyond the screen and leaves room to add the
  // handle pixels.
  auto clampPx = [](double v) { return (int)std::max(-1e6, std::min(1e6, std::floor(v))); };
  CRect r(clampPx(x1) - kHandlePx, clampPx(y1) - kHandlePx, clampPx(x2) + kHandlePx + 1,
          clampPx(y2) + kHandlePx + 1);
  InvalidateRect(r, FALSE);
}

void CViewDraw::InvalList(CDrawObjList* pList) {
  for (POSITION pos = pList->GetHeadPosition(); pos;) InvalObj(pList->GetNext(pos));
}

// --- painting ----------------------------------------------------------------------------

void CViewDraw::Draw(CDC* pDC) {
  CRect rc;
  GetClientRect(&rc);
  JImageArray images;
  FillArray(images, FALSE);
  double u = 1.0;
  if (rc.Width() > 0 && rc.Height() > 0)
    u = std::max(m_rectView.Width() / rc.Width(), m_rectView.Height() / rc.Height());
  // A level of zero or one that is not finite gives no usable scale, so it becomes 1.
  if (!(u > 0) || !std::isfinite(u)) u = 1.0;
  m_dScale = 1.0 / u;
  JRect target(rc.left, rc.top, rc.right, rc.bottom);
  int again = 0;
  images.Draw(pDC, target, m_rectView, 1, 1, 1.0, m_dScale, 0, &again);
  // The flag keeps the first answer, although the images are drawn again at once: Init reads it to
  // fit the view once more.
  m_bDrawAgain = again != 0;
  if (m_bDrawAgain) images.Draw(pDC, target, m_rectView, 1, 1, 1.0, m_dScale, 0, &again);
  images.RemoveAll();  // the view keeps its images
  // Handles come last, over the images, and only in the active view.
  if (m_bActive)
    for (POSITION pos = m_selection.GetHeadPosition(); pos;) m_selection.GetNext(pos)->DrawTracker(pDC, 1, u, m_dScale, 0);
}

void CViewDraw::OnDraw(CDC* pDC) {
  CRect clip;
  if (pDC->GetClipBox(&clip) == ERROR) return;
  Draw(pDC);
}

void CViewDraw::Redraw() {
  // RDW_UPDATENOW paints before the call returns, which Init needs for its second pass.
  if (GetSafeHwnd()) RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// The page is centred on the origin: 850 by 1100 runs from -425 to 425 and from -550 to 550. Using
// w - w / 2 for the far side keeps an odd size whole.
void CViewDraw::DrawGrid(CDC* pDC) {
  const int w = m_size.cx, h = m_size.cy;
  COLORREF oldBk = pDC->SetBkColor(m_paperColor);
  CPen dashed(PS_DASH, 1, m_gridColor);
  CPen* oldPen = pDC->SelectObject(&dashed);
  pDC->MoveTo(0, -h / 2);
  pDC->LineTo(0, h - h / 2);
  pDC->MoveTo(-w / 2, 0);
  pDC->LineTo(w - w / 2, 0);
  CPen dotted(PS_DOT, 1, m_gridColor);
  pDC->SelectObject(&dotted);
  // Integer division cuts toward zero, so for a width of 850 the first line is at -400, the first
  // hundred inside the page. Zero is left out because the dashed axis is there.
  for (int x = (-w / 2) / 100 * 100; x < w - w / 2; x += 100)
    if (x) {
      pDC->MoveTo(x, -h / 2);
      pDC->LineTo(x, h - h / 2);
    }
  for (int y = (-h / 2) / 100 * 100; y < h - h / 2; y += 100)
    if (y) {
      pDC->MoveTo(-w / 2, y);
      pDC->LineTo(w - w / 2, y);
    }
  CPen solid(PS_SOLID, 1, m_gridColor);
  pDC->SelectObject(&solid);
  pDC->MoveTo(-w / 2, -h / 2);
  pDC->LineTo(w - w / 2, -h / 2);
  pDC->LineTo(w - w / 2, h - h / 2);
  pDC->LineTo(-w / 2, h - h / 2);
  pDC->LineTo(-w / 2, -h / 2);
  // The old pen goes back before the local pens are destroyed, as GDI does not delete a pen that
  // is still selected.
  pDC->SelectObject(oldPen);
  pDC->SetBkColor(oldBk);
}

// --- view protocol -----------------------------------------------------------------------

void CViewDraw::OnUpdate(CView*, LPARAM lHint, CObject* pHint) {
  // pHint carries a pointer of the hint's own kind, cast back here: an image for 1, a list for 2
  // and 3. A NULL with hint 2 means the selection.
  switch (lHint) {
    case 0:
      Invalidate(FALSE);
      break;
    case 1:
      InvalObj(reinterpret_cast<JImage*>(pHint));
      break;
    case 2:
      InvalList(pHint ? reinterpret_cast<CDrawObjList*>(pHint) : &m_selection);
      break;
    case 3: {
      CDrawObjList* list = reinterpret_cast<CDrawObjList*>(pHint);
      // Hint 3 takes the listed images out of the view without deleting them, so they remain the
      // sender's to free.
      if (!list || list == &m_selection) break;
      for (POSITION pos = list->GetHeadPosition(); pos;) {
        JImage* img = list->GetNext(pos);
        InvalObj(img);
        Remove(img);
      }
      break;
    }
    default:
      break;
  }
}

void CViewDraw::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
  CViewDrawBase::OnActivateView(bActivate, pActivateView, pDeactiveView);
  if (bActivate != m_bActive) {
    // Handles are drawn only while the view is active, so the selected images need a repaint on
    // each change. It is only queued here and therefore sees the new m_bActive.
    if (!m_selection.IsEmpty()) OnUpdate(NULL, 2, NULL);
    m_bActive = bActivate;
  }
}

void CViewDraw::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) { CViewDrawBase::OnPrepareDC(pDC, pInfo); }
BOOL CViewDraw::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }
void CViewDraw::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) {
  CViewDrawBase::OnBeginPrinting(pDC, pInfo);
  ComputePageSize();
}
void CViewDraw::OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }
void CViewDraw::OnEndPrinting(CDC*, CPrintInfo*) {}
void CViewDraw::OnInitialUpdate() { CViewDrawBase::OnInitialUpdate(); }
BOOL CViewDraw::PreCreateWindow(CREATESTRUCT& cs) { return CViewDrawBase::PreCreateWindow(cs); }

BOOL CViewDraw::OnScrollBy(CSize sizeScroll, BOOL bDoScroll) {
  if (!bDoScroll || (sizeScroll.cx == 0 && sizeScroll.cy == 0)) return FALSE;
  ScrollWindow(-sizeScroll.cx, -sizeScroll.cy);
  UpdateWindow();
  return TRUE;
}

DROPEFFECT CViewDraw::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  m_bDragDataAcceptable = COleClientItem::CanCreateFromData(pDataObject);
  if (!m_bDragDataAcceptable) return DROPEFFECT_NONE;
  m_dragSize = CSize(0, 0);
  m_dragOffset = CSize(0, 0);
  return OnDragOver(pDataObject, dwKeyState, point);
}
// Refuses whatever OnDragEnter found: on this answer OLE ends the drag with OnDragLeave, not with
// OnDrop.
DROPEFFECT CViewDraw::OnDragOver(COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
BOOL CViewDraw::OnDrop(COleDataObject*, DROPEFFECT, CPoint) { return TRUE; }
void CViewDraw::OnDragLeave() { m_bDragDataAcceptable = FALSE; }

// --- page --------------------------------------------------------------------------------

void CViewDraw::ComputePageSize() {
  // Sizes are in hundredths of an inch: 8.5 by 11 inches unless a printer says otherwise. Its
  // millimetres times 1000 / 254 give that unit, so 210 mm becomes 827.
  CSize size(850, 1100);
  CDC dc;
  CWinApp* app = AfxGetApp();
  if (app && app->CreatePrinterDC(dc)) {
    size.cx = MulDiv(dc.GetDeviceCaps(HORZSIZE), 1000, 254);
    size.cy = MulDiv(dc.GetDeviceCaps(VERTSIZE), 1000, 254);
    HDC h = dc.Detach();
    ::DeleteDC(h);
  }
  if (size != m_size) {
    m_size = size;
    SetPageSize(size);
  }
}

CRect CViewDraw::GetInitialPosition() { return CRect(10, 10, 10, 10); }
void CViewDraw::SetPageSize(CSize) {}

// --- clipboard ---------------------------------------------------------------------------

BOOL CViewDraw::PasteNative(COleDataObject& dataObject) {
  // The file returned is this function's to delete. Its layout is the one OnEditCopy writes: a
  // count, then for each image its kind and its body. The two must change together.
  CFile* pFile = dataObject.GetFileData(m_cfDraw);
  if (!pFile) return FALSE;
  const ULONGLONG length = pFile->GetLength();
  BOOL ok = TRUE;
  // Holds an image between its creation and Add, so that an exception while its body is read finds
  // it and deletes it. After Add it must be NULL, or the handler would delete an image the list
  // owns. Images added before a failure stay in the view.
  JImage* pending = NULL;
  {
    // The inner block ends the archive's life before the file under it is deleted.
    CArchive ar(pFile, CArchive::load);
    try {
      int count = 0;
      ar >> count;
      // Each image takes at least a kind string: a count past the block is
      // a damaged block.
      if (count < 0 || (ULONGLONG)count > length) AfxThrowArchiveException(CArchiveException::badIndex);
      for (int i = 0; i < count; ++i) {
        CString kind;
        ar >> kind;
        pending = JImage::CreateByA(kind);
        // An unknown kind's body has no known length: nothing after it can be read.
        if (!pending) break;
        pending->Serialize(ar);
        Add(pending);
        pending = NULL;
      }
      ar.Close();
    } catch (CException* e) {
      delete pending;
      ar.Abort();
      e->ReportError();
      e->Delete();
      ok = FALSE;
    }
  }
  delete pFile;
  return ok;
}

void CViewDraw::PasteEmbedded(COleDataObject&, CPoint) {
  BeginWaitCursor();
  EndWaitCursor();
}

void CViewDraw::OnEditCopy() {
  // Clipboard memory has to be movable.
  CSharedFile file(GMEM_MOVEABLE, 4096);
  {
    CArchive ar(&file, CArchive::store, 4096);
    int count = (int)m_selection.GetCount();
    ar << count;
    for (POSITION pos = m_selection.GetHeadPosition(); pos;) {
      JImage* img = m_selection.GetNext(pos);
      CString kind = img->IsA();
      ar << kind;
      img->Serialize(ar);
    }
    // Closing writes out what the archive still buffers; without it the block detached below could
    // lack its end.
    ar.Close();
  }
  AfxOleInit();
  COleDataSource* source = new COleDataSource;
  // The memory passes to the data source and the source to the clipboard, so neither is freed
  // here.
  source->CacheGlobalData(m_cfDraw, file.Detach());
  source->SetClipboard();
}

void CViewDraw::OnEditPaste() {
  // Done before the clipboard is tried, so a paste that fails also ends the selection.
  InvalList(&m_selection);
  m_selection.RemoveAll();
  COleDataObject data;
  if (!data.AttachClipboard()) return;
  if (data.IsDataAvailable(m_cfDraw))
    PasteNative(data);
  else
    PasteEmbedded(data, GetInitialPosition().TopLeft());
  Invalidate(FALSE);
}

void CViewDraw::OnEditCut() {
  // The copy comes first, as the clearing deletes the images.
  OnEditCopy();
  OnEditClear();
}

void CViewDraw::OnEditClear() {
  for (POSITION pos = m_selection.GetHeadPosition(); pos;) {
    JImage* img = m_selection.GetNext(pos);
    // The order matters: InvalObj needs the image's extent, Remove takes the pointer out of
    // m_objects, and only then may the image go. m_selection is emptied after the loop, which
    // still walks it.
    InvalObj(img);
    Remove(img);
    Delete(img);
  }
  m_selection.RemoveAll();
}

void CViewDraw::OnUpdateEditCut(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_selection.IsEmpty()); }
void CViewDraw::OnUpdateEditCopy(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_selection.IsEmpty()); }
void CViewDraw::OnUpdateEditClear(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_selection.IsEmpty()); }
void CViewDraw::OnUpdateEditPaste(CCmdUI* pCmdUI) {
  COleDataObject data;
  BOOL can = data.AttachClipboard() &&
             (data.IsDataAvailable(m_cfDraw) || COleClientItem::CanCreateFromData(&data));
  pCmdUI->Enable(can);
}

// --- files and printing ------------------------------------------------------------------

void CViewDraw::OnMenuitemOpen() {
  CFileDialog dlg(TRUE, L"*", L"", 0x180000, kJifFilter);
  if (dlg.DoModal() != IDOK) return;
  JImageArray images;
  images.ReadFile(dlg.GetPathName());
  Reset();
  // Cloned, so that the view does not depend on images held by the local array.
  for (INT_PTR i = 0; i < images.GetSize(); ++i)
    if (images[i]) Add(images[i]->Clone());
  Init();
}

void CViewDraw::OnMenuitemSaveas() {
  CFileDialog dlg(FALSE, L"*", L"", 6, kJifFilter);
  if (dlg.DoModal() != IDOK) return;
  JImageArray images;
  // Copies, so that the array and the view share no images when the array goes.
  FillArray(images, TRUE);
  images.SaveFile(dlg.GetPathName());
}

void CViewDraw::OnImageSaveas() {
  CFileDialog dlg(FALSE, L"WMF", L"NewImage1", 6, L"WMF File(*.wmf)|*.wmf||");
  if (dlg.DoModal() != IDOK) return;
  JImageArray images;
  FillArray(images, TRUE);
  JImageOpr::SaveWmfToFile(images, dlg.GetPathName());
}

void CViewDraw::OnFilePrint() {
  CViewDrawBase::OnFilePrint();
  ComputePageSize();
}

void CViewDraw::OnFilePrintPreview() {}
void CViewDraw::OnMenuitemNew() {}
void CViewDraw::OnInsertObject() {}
void CViewDraw::OnEmptyCommand() {}

void CViewDraw::OnEditSelectAll() {
  // Adds to the selection as it stands, so an image selected earlier remains its head, the one
  // MoveFirstSelected works on.
  for (POSITION pos = m_objects.GetHeadPosition(); pos;) Select(m_objects.GetNext(pos), 1);
}
void CViewDraw::OnUpdateEditSelectAll(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_objects.IsEmpty()); }

// --- messages ----------------------------------------------------------------------------

int CViewDraw::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CViewDrawBase::OnCreate(lpCreateStruct) == -1) return -1;
  return 0;
}
void CViewDraw::OnSize(UINT nType, int cx, int cy) { CViewDrawBase::OnSize(nType, cx, cy); }
// TRUE tells Windows that the background is done, so nothing is wiped before OnDraw.
BOOL CViewDraw::OnEraseBkgnd(CDC*) { return TRUE; }
void CViewDraw::OnSetFocus(CWnd* pOldWnd) { CViewDrawBase::OnSetFocus(pOldWnd); }
void CViewDraw::OnDestroy() { CViewDrawBase::OnDestroy(); }
void CViewDraw::OnContextMenu(CWnd*, CPoint) {}

void CViewDraw::OnLButtonDown(UINT nFlags, CPoint point) {
  if (!m_bActive) return;
  if (m_bUseTools) {
    if (CDrawTool* tool = CDrawTool::FindTool(CDrawTool::c_drawShape)) tool->OnLButtonDown(this, nFlags, point);
  } else {
    // Without tools the left button drags the view, as the middle button does.
    m_ptAnchor = point;
    m_bPanning = 1;
  }
  // With the mouse captured, moves and the release still arrive when the pointer leaves the view.
  SetCapture();
  SetFocus();
  Default();
}

void CViewDraw::OnLButtonUp(UINT nFlags, CPoint point) {
  // Comes before the test for activity, so that a view deactivated in mid-drag does not hold on to
  // the mouse.
  ReleaseCapture();
  m_bPanning = 0;
  if (!m_bActive) return;
  if (m_bUseTools)
    if (CDrawTool* tool = CDrawTool::FindTool(CDrawTool::c_drawShape)) tool->OnLButtonUp(this, nFlags, point);
  Redraw();
  Default();
}

void CViewDraw::OnLButtonDblClk(UINT nFlags, CPoint point) {
  if (!m_bActive) return;
  if (CDrawTool* tool = CDrawTool::FindTool(CDrawTool::c_drawShape)) tool->OnLButtonDblClk(this, nFlags, point);
}

void CViewDraw::OnMButtonDown(UINT, CPoint point) {
  SetCapture();
  m_ptAnchor = point;
  m_bPanning = 1;
}

void CViewDraw::OnMButtonUp(UINT, CPoint point) {
  ReleaseCapture();
  // The anchor rests where the drag ended, so a wheel turn right after it zooms about that point.
  m_ptAnchor = point;
  m_bPanning = 0;
}

void CViewDraw::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_bActive) return;
  if (m_bPanning) {
    Default();
    SetFocus();
    CRect rc;
    GetClientRect(&rc);
    if (rc.IsRectEmpty()) return;
    // The rectangle moves against the mouse, so the drawing follows it: 10 pixels to the right in
    // a width of 200 showing 400 units shift it by -20. For y the sign is plus, because the
    // drawing's y runs up.
    double dx = -(double)(point.x - m_ptAnchor.x) / rc.Width() * m_rectView.Width();
    double dy = (double)(point.y - m_ptAnchor.y) / rc.Height() * m_rectView.Height();
    m_rectView.left += dx;
    m_rectView.right += dx;
    m_rectView.top += dy;
    m_rectView.bottom += dy;
    // The next move is measured from here; otherwise the distance already covered would be added
    // again.
    m_ptAnchor = point;
    Redraw();
    return;
  }
  if (CDrawTool* tool = CDrawTool::FindTool(CDrawTool::c_drawShape)) tool->OnMouseMove(this, nFlags, point);
  if (!m_bShowStatus || !GetParent()) return;
  CStatusBar* bar = dynamic_cast<CStatusBar*>(GetParent()->GetDlgItem(ID_STATUS_BAR));
  if (!bar) return;
  CPoint anchor = m_ptAnchor;  // the status is no zoom anchor
  JPoint3d p = GetMouseCurrentPoint(point);
  m_ptAnchor = anchor;
  CString text;
  bar->SetPaneInfo(1, 0, 0, 200);
  text.Format(L"%.2f, %.2f", p.x, p.y);
  bar->SetPaneText(1, text);
  bar->SetPaneInfo(2, 0, 0, 200);
  text.Format(L"选中 %d 实体, 全图 %d 实体", (int)m_selection.GetCount(), (int)m_objects.GetCount());
  bar->SetPaneText(2, text);
}

BOOL CViewDraw::OnMouseWheel(UINT nFlags, short zDelta, CPoint) {
  // The level is units per pixel, so turning the wheel away from the user divides it and brings
  // the drawing closer: level 3 becomes 2, or about 2.86 with Ctrl held. The zoom is about
  // m_ptAnchor, not the point passed in.
  double f = (nFlags & MK_CONTROL) ? 1.05 : 1.5;
  if (zDelta > 0)
    SetZoomLevel(GetZoomLevel() / f);
  else
    SetZoomLevel(GetZoomLevel() * f);
  Redraw();
  return (BOOL)Default();
}

// --- members no message reaches ------------------------------------------------------------

void CViewDraw::MoveFirstSelected(int where) {
  if (m_selection.IsEmpty()) return;
  // Only the head of the selection moves, however many images are selected.
  JImage* img = m_selection.GetHead();
  POSITION pos = FindIn(m_objects, img);
  if (!pos) return;
  // -1 and 1 move the image one place, and -2 moves it to the head. The neighbour is found before
  // RemoveAt makes pos invalid. Moving B back in A, B, C finds A and gives B, A, C; an image
  // already at that end stays put.
  if (where == -1) {
    POSITION prev = pos;
    m_objects.GetPrev(prev);
    if (!prev) return;
    m_objects.RemoveAt(pos);
    m_objects.InsertBefore(prev, img);
  } else if (where == 1) {
    POSITION next = pos;
    m_objects.GetNext(next);
    if (!next) return;
    m_objects.RemoveAt(pos);
    m_objects.InsertAfter(next, img);
  } else if (where == -2) {
    m_objects.RemoveAt(pos);
    m_objects.AddHead(img);
  } else {
    m_objects.RemoveAt(pos);
    m_objects.AddTail(img);
  }
  InvalObj(img);
}

void CViewDraw::OnObjectMoveBack() { MoveFirstSelected(-1); }
void CViewDraw::OnObjectMoveForward() { MoveFirstSelected(1); }
void CViewDraw::OnObjectMoveToBack() { MoveFirstSelected(-2); }
// 2 has no test of its own: it falls to the last branch, which appends the image at the tail.
void CViewDraw::OnObjectMoveToFront() { MoveFirstSelected(2); }

void CViewDraw::OnViewGrid() {
  m_bGrid = !m_bGrid;
  Invalidate(FALSE);
}
void CViewDraw::OnUpdateViewGrid(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bGrid); }
void CViewDraw::OnLineWidth() { Invalidate(TRUE); }
void CViewDraw::OnUpdateSingleSelect(CCmdUI* pCmdUI) { pCmdUI->Enable(m_selection.GetCount() == 1); }
void CViewDraw::OnUpdateSelectionSingle(CCmdUI* pCmdUI) { pCmdUI->Enable(m_selection.GetCount() == 1); }
void CViewDraw::OnUpdateSelectionNonEmpty(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_selection.IsEmpty()); }
void CViewDraw::OnUpdateDocLineWidth(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_selection.IsEmpty()); }
void CViewDraw::OnObjectFillColor() {}
void CViewDraw::OnObjectLineColor() {}
void CViewDraw::OnCancelEdit() {}
void CViewDraw::OnDrawSelect() {}
void CViewDraw::OnDrawLine() {}
void CViewDraw::OnDrawRect() {}
void CViewDraw::OnDrawRoundRect() {}
void CViewDraw::OnDrawEllipse() {}
void CViewDraw::OnDrawPolygon() {}
void CViewDraw::OnEditProperties() {}
void CViewDraw::OnViewShowObjects() {}
void CViewDraw::OnImageUndo() {}
void CViewDraw::OnImageRedo() {}
void CViewDraw::SyncToolbarObjButtons() {}
void CViewDraw::UpdateActiveItem() {}
LRESULT CViewDraw::OnColorChangedFinally(WPARAM, LPARAM) { return 0; }
LRESULT CViewDraw::OnColorSelectCustom(WPARAM, LPARAM) { return 0; }
