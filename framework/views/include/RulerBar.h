#pragma once
// CRulerBar: the ruler docked above the word frame's views. It shows the
// paragraph layout of the active view's selection (first-line, left and
// right indents and up to 32 tab stops) on a centimetre scale; the user drags
// the markers and the bar writes the new layout into the selection when the
// button is released. Positions are twips from the text area's left edge.
#include <afxcmn.h>
#include <afxext.h>

#include "CorvasetExport.h"

class CRulerBar;

// What the bar reads from and writes into the frame's active view; the word
// view provides it.
class CORVASET_API CRulerClient {
 public:
  virtual ~CRulerClient() = default;
  virtual CSize GetPaperSize() const = 0;   // twips
  virtual CRect GetMargins() const = 0;     // twips
  virtual PARAFORMAT2& GetParaFormatSelection() = 0;
  virtual BOOL SetParaFormat(PARAFORMAT2& pf) = 0;
  virtual CRichEditCtrl& GetRichEditCtrl() = 0;
  // The window the dragged marker's line is drawn over.
  virtual CWnd* GetRulerClientWnd() = 0;
};

struct CORVASET_API RulerUnit {
  int m_nTPU;         // twips per unit
  int m_nSmallDiv;    // twips
  int m_nMediumDiv;   // twips
  int m_nLargeDiv;    // twips; numbers stand at its multiples
  int m_nMinMove;     // twips; dragging snaps to it
  CString m_strAbbrev;
  int m_bSpaceAbbrev;  // a blank between number and abbreviation
};

// A marker of the ruler.
class CORVASET_API CRulerItem {
 public:
  explicit CRulerItem(UINT nBitmapID = 0);
  virtual ~CRulerItem();

  virtual int HitTest(CPoint pt);  // pt in bar coordinates
  virtual void Draw(CDC& dc);
  virtual void SetPos(int nXPos);
  virtual void TrackPos(int nXPos, int bOnRuler);
  virtual void SetTop(int nYPos);
  virtual void SetAlign(int nAlign);
  virtual void SetOwner(CRulerBar* pBar);
  virtual void SetLimits(int nMin, int nMax);

  int GetPos() const { return m_nXPosTwips; }
  int GetMin() const { return m_nMin; }
  int GetMax() const { return m_nMax; }
  // Starts or ends dragging: the dotted line over the view appears or goes.
  void SetTrack(BOOL bTrack);
  BOOL IsTracking() const { return m_bTrack; }
  // The marker's bitmap rectangle in bar coordinates.
  CRect GetHitRectPix() const;
  // Lends the bitmaps of another marker (the tab stops share one pair).
  void ShareBitmaps(const CRulerItem& from);
  void ForgetBitmaps();

  HBITMAP m_hbm = nullptr;
  HBITMAP m_hbmMask = nullptr;
  CSize m_size{0, 0};
  int m_nYPosPix = 0;
  int m_nXPosTwips = 0;
  int m_nAlignment = TA_CENTER;  // TA_LEFT 0, TA_CENTER 6, TA_RIGHT 2
  BOOL m_bTrack = FALSE;
  CRulerBar* m_pRuler = nullptr;
  CDC* m_pDC = nullptr;  // over the view while dragging
  CRect m_rcTrack{0, 0, 0, 0};  // the line drawn last (view coordinates)
  int m_nMin = 0, m_nMax = 0;

 protected:
  void DrawTrackLine();
  void InvalidateOnRuler();
  BOOL m_bOwnsBitmaps = FALSE;
};

// The left-indent marker: a block under an arrow; dragging the block moves
// the linked first-line marker with it.
class CORVASET_API CComboRulerItem : public CRulerItem {
 public:
  CComboRulerItem(UINT nBitmapID1, UINT nBitmapID2, CRulerItem& item);
  int HitTest(CPoint pt) override;
  void Draw(CDC& dc) override;
  void SetPos(int nXPos) override;
  void TrackPos(int nXPos, int bOnRuler) override;
  void SetTop(int nYPos) override;
  void SetAlign(int nAlign) override;
  void SetOwner(CRulerBar* pBar) override;
  void SetLimits(int nMin, int nMax) override;

  CRulerItem m_secondary;  // the arrow
  CRulerItem& m_link;      // the first-line marker
  int m_bHitWholeItem = 0;  // the last hit test hit the block
};

// A tab stop; position 0: not set (neither drawn nor hit).
class CORVASET_API CTabRulerItem : public CRulerItem {
 public:
  CTabRulerItem() { SetAlign(TA_LEFT); }
  int HitTest(CPoint pt) override { return GetPos() == 0 ? 0 : CRulerItem::HitTest(pt); }
  void Draw(CDC& dc) override {
    if (GetPos() != 0) CRulerItem::Draw(dc);
  }
  void TrackPos(int nXPos, int bOnRuler) override;
};

class CORVASET_API CRulerBar : public CControlBar {
  DECLARE_DYNAMIC(CRulerBar)
 public:
  enum { IDB_RULER_BLOCK = 131, IDB_RULER_DOWN = 133, IDB_RULER_TAB = 135, IDB_RULER_UP = 137 };
  enum { kTabs = MAX_TAB_STOPS };

  explicit CRulerBar(BOOL b3DExt = TRUE);
  ~CRulerBar() override;

  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  void DoPaint(CDC* pDC) override;

  void ShowParaFormat(const PARAFORMAT& pf);
  void SetPage(CSize sizePaper, CRect rectMargins);
  void FillParaFormat(PARAFORMAT& pf);

  // twips <-> pixels of the screen
  int XTwipsToRuler(int nXTwips) const { return MulDiv(nXTwips, m_logx, 1440); }
  int XRulerToTwips(int nXPixel) const { return MulDiv(nXPixel, 1440, m_logx); }
  // The drawing origin in bar coordinates: the text area's left edge.
  CPoint GetOrigin() const { return CPoint(m_nLinePos - m_nScroll, m_cyTopBorder); }
  CRulerClient* GetActiveClient() const;
  CRulerItem* GetDraggedItem() const { return m_pSelItem; }

  RulerUnit m_unit;           // in use (twips per unit 0: none yet)
  RulerUnit m_units[7];
  LOGFONT m_logfont;
  CFont m_fnt;
  CComboRulerItem m_leftmargin;
  CRulerItem m_indent;
  CRulerItem m_rightmargin;
  CRulerItem m_tabItem;  // owns the tab stops' bitmaps
  CTabRulerItem m_pTabItems[kTabs];
  CPen m_penFocusLine, m_penBtnHighLight, m_penBtnShadow, m_penWindowFrame, m_penBtnText, m_penBtnFace,
      m_penWindowText, m_penWindow;
  CBrush m_brushWindow, m_brushBtnFace;
  CSize m_sizePaper{0, 0};
  CRect m_rectMargin{0, 0, 0, 0};
  int m_nTextWidth = 0;  // twips
  int m_nLinePos = 0;    // the text area's left edge in bar pixels
  int m_nScroll = 0;
  int m_logx = 96;
  BOOL m_bDraw3DExt;

 protected:
  void CreateGDIObjects();
  void DestroyGDIObjects();
  void DrawFace(CDC& dc);
  void DrawTickMarks(CDC& dc);
  void DrawTabs(CDC& dc);
  void SortTabs();
  void Line(CDC& dc, CPen& pen, std::initializer_list<CPoint> points);
  CRulerItem* HitTestItems(CPoint pt);

  CRulerItem* m_pSelItem = nullptr;

  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnSysColorChange();
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};
