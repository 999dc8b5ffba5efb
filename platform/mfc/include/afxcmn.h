/*
 * Gives C++ code an object for an image list or a common control and turns calls on that object
 * into operations on the handle behind it. The image list wraps an HIMAGELIST and derives from
 * CObject, while the controls derive from CWnd. Constructing a control object makes no window, so
 * Create, or attaching an existing window through CWnd, must come before the other methods. List,
 * tree and tab controls take their pictures as CImageList pointers, and their items then name a
 * picture by its index. State belongs to the control, so the wrappers here add no data members
 * except the image list's handle.
 */
#pragma once
// MFC's common-control classes over the headless controls: image lists, list
// and tree controls, tab, spin, progress, slider, hot key, date-time picker,
// header, tool tip and the rich edit control (a model of text with character
// and paragraph formats).
#include "afxwin.h"
#include "commctrl.h"
#include "richedit.h"

// Declared ahead because CListCtrl and CTabCtrl return or take pointers to these classes before
// their definitions below; a pointer needs no more than the name.
class CToolTipCtrl;
class CHeaderCtrl;

// Holds a handle to a row of equally sized images addressed by zero-based index. It is filled by
// one of the Create forms or by Attach, and emptied by Detach or DeleteImageList; controls that
// show the images refer to the same list, so it must outlive their use of it.
class MFC_API CImageList : public CObject {
  DECLARE_DYNCREATE(CImageList)
 public:
  CImageList();
  ~CImageList() override;
  HIMAGELIST m_hImageList;
  // Testing this lets a call through a null CImageList pointer yield a null handle, so optional
  // lists can be passed on without a check. The method must stay non-virtual: a virtual call would
  // read the object before the test runs.
  operator HIMAGELIST() const { return ZkIsNull(this) ? nullptr : m_hImageList; }
  HIMAGELIST GetSafeHandle() const { return ZkIsNull(this) ? nullptr : m_hImageList; }
  // As with MFC's other FromHandle functions, treat the result as a temporary wrapper and do not
  // store it for later use.
  static CImageList* PASCAL FromHandle(HIMAGELIST h);
  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
  // The bitmap is a strip cut into images cx pixels wide, with the height taken from the bitmap: a
  // 64 by 16 bitmap with cx 16 gives four images. Pixels of colour crMask become transparent.
  BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
  BOOL Create(LPCTSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask);
  BOOL Create(CImageList* pImageList);
  BOOL Attach(HIMAGELIST h);
  // Hands the handle to the caller, who must then destroy it; DeleteImageList destroys it instead.
  HIMAGELIST Detach();
  BOOL DeleteImageList();
  int GetImageCount() const;
  BOOL SetImageCount(UINT n);
  // A bitmap wider than one image adds several. The result is the index of the first new image, or
  // -1 on failure.
  int Add(CBitmap* pbmImage, CBitmap* pbmMask);
  int Add(CBitmap* pbmImage, COLORREF crMask);
  int Add(HICON hIcon);
  // Later images move down by one, so after removing image 2 the former image 3 answers to index
  // 2, and indexes stored in items must be adjusted. An index of -1 removes the whole set.
  BOOL Remove(int nImage);
  BOOL Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask);
  int Replace(int nImage, HICON hIcon);
  HICON ExtractIcon(int nImage);
  BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const;
  COLORREF SetBkColor(COLORREF cr);
  COLORREF GetBkColor() const;
  BOOL SetOverlayImage(int nImage, int nOverlay);
  BOOL Copy(int iDst, int iSrc, UINT uFlags = 0);
  BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
};

// Items are addressed by zero-based row and subitem, where subitem 0 is the item itself. Indexes
// are positions, not identities: inserting, deleting or sorting changes them, so lasting links
// belong in the item data.
class MFC_API CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  CListCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  COLORREF GetBkColor() const;
  BOOL SetBkColor(COLORREF cr);
  COLORREF GetTextColor() const;
  BOOL SetTextColor(COLORREF cr);
  COLORREF GetTextBkColor() const;
  BOOL SetTextBkColor(COLORREF cr);
  CImageList* GetImageList(int nImageList) const;
  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  int GetItemCount() const;
  // For a list with LVS_OWNERDATA this sets the number of virtual items; otherwise it merely
  // reserves room and adds no rows.
  BOOL SetItemCount(int nItems);
  // The caller sets mask, iItem and iSubItem first, and for text also pszText and cchTextMax,
  // since the mask decides which fields are filled.
  BOOL GetItem(LVITEM* pItem) const;
  BOOL SetItem(const LVITEM* pItem);
  BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
               LPARAM lParam);
  UINT GetCallbackMask() const;
  BOOL SetCallbackMask(UINT nMask);
  // The search starts after nItem, so -1 includes the first row; the result is -1 when nothing
  // further matches nFlags.
  int GetNextItem(int nItem, int nFlags) const;
  // Starts a walk over the selection and is null when nothing is selected. GetNextSelectedItem
  // returns the row at pos and advances pos, which becomes null after the last one. Deleting rows
  // during the walk shifts the positions still to come.
  POSITION GetFirstSelectedItemPosition() const;
  int GetNextSelectedItem(POSITION& pos) const;
  BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
  BOOL GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref);
  BOOL GetItemPosition(int nItem, LPPOINT lpPoint) const;
  BOOL SetItemPosition(int nItem, POINT pt);
  int GetStringWidth(LPCTSTR lpsz) const;
  CEdit* GetEditControl() const;
  BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const;
  BOOL SetColumn(int nCol, const LVCOLUMN* pColumn);
  int GetColumnWidth(int nCol) const;
  BOOL SetColumnWidth(int nCol, int cx);
  // With the default -1 the count comes from the header, so piArray must have room for one int per
  // column.
  BOOL GetColumnOrderArray(LPINT piArray, int iCount = -1);
  BOOL SetColumnOrderArray(int iCount, LPINT piArray);
  CHeaderCtrl* GetHeaderCtrl() const;
  int GetTopIndex() const;
  int GetCountPerPage() const;
  BOOL GetOrigin(LPPOINT lpPoint) const;
  BOOL SetItemState(int nItem, LVITEM* pItem);
  // Bits outside nMask keep their value: nState 0 with nMask LVIS_SELECTED deselects the row and
  // leaves its focus alone.
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  UINT GetItemState(int nItem, UINT nMask) const;
  CString GetItemText(int nItem, int nSubItem) const;
  int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
  BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  UINT GetSelectedCount() const;
  int GetSelectionMark() const;
  int SetSelectionMark(int iIndex);
  DWORD GetExtendedStyle() const;
  // Replaces the whole set of extended styles, so to add one, combine it with GetExtendedStyle
  // first.
  DWORD SetExtendedStyle(DWORD dwNewStyle);
  BOOL GetCheck(int nItem) const;
  BOOL SetCheck(int nItem, BOOL fCheck = TRUE);
  BOOL GetViewRect(LPRECT lpRect) const;
  int InsertItem(const LVITEM* pItem);
  // Returns the row actually used, or -1. A sorted list may place the item elsewhere than nItem,
  // so use the result when setting subitem texts.
  int InsertItem(int nItem, LPCTSTR lpszItem);
  int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
  int InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  int FindItem(LVFINDINFO* pFindInfo, int nStart = -1) const;
  int HitTest(LVHITTESTINFO* pHitTestInfo) const;
  int HitTest(CPoint pt, UINT* pFlags = NULL) const;
  int SubItemHitTest(LPLVHITTESTINFO pInfo);
  BOOL EnsureVisible(int nItem, BOOL bPartialOK);
  BOOL Scroll(CSize size);
  BOOL RedrawItems(int nFirst, int nLast);
  BOOL Arrange(UINT nCode);
  CEdit* EditLabel(int nItem);
  int InsertColumn(int nCol, const LVCOLUMN* pColumn);
  // A width or subitem of -1 means that the attribute is not specified for the new column.
  int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                   int nSubItem = -1);
  BOOL DeleteColumn(int nCol);
  BOOL Update(int nItem);
  // The callback receives the two items' lParam values, so item data must be set beforehand.
  // SortItemsEx passes their current indexes instead.
  BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);
  BOOL SortItemsEx(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  // Receives notifications reflected from the parent; this is the path by which an owner-draw
  // request reaches the virtual DrawItem.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// Items are named by HTREEITEM handles, which stay valid when siblings move but not after the item
// is deleted. A null handle from a lookup means that there is no such item.
class MFC_API CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)
 public:
  CTreeCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;
  UINT GetCount() const;
  UINT GetIndent() const;
  void SetIndent(UINT nIndent);
  CImageList* GetImageList(int nImageList) const;
  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  // nCode picks the relation (child, sibling, parent, visible, selected); the getters below are
  // named forms of this query.
  HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const;
  HTREEITEM GetChildItem(HTREEITEM hItem) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const;
  HTREEITEM GetParentItem(HTREEITEM hItem) const;
  HTREEITEM GetFirstVisibleItem() const;
  HTREEITEM GetNextVisibleItem(HTREEITEM hItem) const;
  HTREEITEM GetPrevVisibleItem(HTREEITEM hItem) const;
  HTREEITEM GetLastVisibleItem() const;
  HTREEITEM GetSelectedItem() const;
  HTREEITEM GetDropHilightItem() const;
  HTREEITEM GetRootItem() const;
  BOOL GetItem(TVITEM* pItem) const;
  CString GetItemText(HTREEITEM hItem) const;
  BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
  UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
  DWORD_PTR GetItemData(HTREEITEM hItem) const;
  BOOL SetItem(TVITEM* pItem);
  BOOL SetItem(HTREEITEM hItem, UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
               UINT nStateMask, LPARAM lParam);
  BOOL SetItemText(HTREEITEM hItem, LPCTSTR lpszItem);
  BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
  BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
  BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
  BOOL ItemHasChildren(HTREEITEM hItem) const;
  CEdit* GetEditControl() const;
  UINT GetVisibleCount() const;
  BOOL GetCheck(HTREEITEM hItem) const;
  BOOL SetCheck(HTREEITEM hItem, BOOL fCheck = TRUE);
  SHORT GetItemHeight() const;
  SHORT SetItemHeight(SHORT cyHeight);
  COLORREF GetBkColor() const;
  COLORREF SetBkColor(COLORREF clr);
  COLORREF GetTextColor() const;
  COLORREF SetTextColor(COLORREF clr);
  HTREEITEM InsertItem(LPTVINSERTSTRUCT lpInsertStruct);
  HTREEITEM InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState, UINT nStateMask,
                       LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter);
  // The defaults append at the top level. Pass the returned handle as hParent to build the next
  // level.
  HTREEITEM InsertItem(LPCTSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
  HTREEITEM InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                       HTREEITEM hInsertAfter = TVI_LAST);
  // Takes the item's descendants with it, so stored handles to them become invalid too.
  BOOL DeleteItem(HTREEITEM hItem);
  BOOL DeleteAllItems();
  BOOL Expand(HTREEITEM hItem, UINT nCode);
  // nCode chooses between selecting the item, marking it as drop target and scrolling it to the
  // top; the three methods below are the named forms.
  BOOL Select(HTREEITEM hItem, UINT nCode);
  BOOL SelectItem(HTREEITEM hItem);
  BOOL SelectDropTarget(HTREEITEM hItem);
  BOOL SelectSetFirstVisible(HTREEITEM hItem);
  CEdit* EditLabel(HTREEITEM hItem);
  HTREEITEM HitTest(CPoint pt, UINT* pFlags = NULL) const;
  HTREEITEM HitTest(TVHITTESTINFO* pHitTestInfo) const;
  BOOL SortChildren(HTREEITEM hItem);
  BOOL EnsureVisible(HTREEITEM hItem);
  BOOL SortChildrenCB(LPTVSORTCB pSort);
};

class MFC_API CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)
 public:
  CTabCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  CImageList* GetImageList() const;
  CImageList* SetImageList(CImageList* pImageList);
  int GetItemCount() const;
  BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const;
  BOOL SetItem(int nItem, TCITEM* pTabCtrlItem);
  BOOL GetItemRect(int nItem, LPRECT lpRect) const;
  int GetCurSel() const;
  // Returns the previous selection, or -1. As in Windows, a change made by code sends no
  // TCN_SELCHANGE, so the caller must switch pages itself.
  int SetCurSel(int nItem);
  int GetCurFocus() const;
  void SetCurFocus(int nItem);
  CSize SetItemSize(CSize size);
  int GetRowCount() const;
  LONG InsertItem(int nItem, TCITEM* pTabCtrlItem);
  LONG InsertItem(int nItem, LPCTSTR lpszItem);
  LONG InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  // TRUE turns a display area into the window rectangle that surrounds it; FALSE turns a window
  // rectangle into the area left for the page.
  void AdjustRect(BOOL bLarger, LPRECT lpRect);
  int HitTest(TCHITTESTINFO* pHitTestInfo) const;
  // The control's own tool tip (made at creation with TCS_TOOLTIPS); null
  // when it has none.
  CToolTipCtrl* GetToolTips() const;
  void SetToolTips(CToolTipCtrl* pWndTip);
  // Tabs are at least this wide (pixels; -1: the control's default, no
  // minimum beyond the text); the previous value.
  int SetMinTabWidth(int cx);
};

class MFC_API CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)
 public:
  CSpinButtonCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL SetAccel(int nAccel, UDACCEL* pAccel);
  UINT GetAccel(int nAccel, UDACCEL* pAccel) const;
  int SetBase(int nBase);
  UINT GetBase() const;
  CWnd* SetBuddy(CWnd* pWndBuddy);
  CWnd* GetBuddy() const;
  int SetPos(int nPos);
  int GetPos() const;
  int SetPos32(int nPos);
  int GetPos32(LPBOOL lpbError = NULL) const;
  // Limited to 16-bit bounds; use SetRange32 for values outside -32768 to 32767.
  void SetRange(short nLower, short nUpper);
  void SetRange32(int nLower, int nUpper);
  // Packs both bounds with the upper one in the low word: lower 1 and upper 100 give 0x00010064.
  DWORD GetRange() const;
  void GetRange(int& lower, int& upper) const;
  void GetRange32(int& lower, int& upper) const;
};

class MFC_API CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  CProgressCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetRange(short nLower, short nUpper);
  void SetRange32(int nLower, int nUpper);
  void GetRange(int& nLower, int& nUpper) const;
  int GetPos() const;
  int SetPos(int nPos);
  int OffsetPos(int nPos);
  int SetStep(int nStep);
  int GetStep() const;
  // Advances by the SetStep amount and starts over from the minimum once the maximum is passed,
  // unlike OffsetPos.
  int StepIt();
  COLORREF SetBarColor(COLORREF clrBar);
  COLORREF SetBkColor(COLORREF clrNew);
  BOOL SetMarquee(BOOL fMarqueeMode, int nInterval);
};

class MFC_API CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)
 public:
  CSliderCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetLineSize() const;
  int SetLineSize(int nSize);
  int GetPageSize() const;
  int SetPageSize(int nSize);
  int GetRangeMax() const;
  int GetRangeMin() const;
  void GetRange(int& nMin, int& nMax) const;
  // With bRedraw left FALSE the new range is stored without repainting, which suits several
  // changes in a row; pass TRUE on the last.
  void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
  void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
  int GetPos() const;
  void SetPos(int nPos);
  BOOL SetTic(int nTic);
  void SetTicFreq(int nFreq);
  void ClearTics(BOOL bRedraw = FALSE);
};

class MFC_API CHotKeyCtrl : public CWnd {
  DECLARE_DYNAMIC(CHotKeyCtrl)
 public:
  CHotKeyCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetHotKey(WORD wVirtualKeyCode, WORD wModifiers);
  DWORD GetHotKey() const;
  void GetHotKey(WORD& wVirtualKeyCode, WORD& wModifiers) const;
  // Key combinations named in wInvalidComb are refused, and wModifiers is used in their place.
  void SetRules(WORD wInvalidComb, WORD wModifiers);
};

class MFC_API CDateTimeCtrl : public CWnd {
  DECLARE_DYNAMIC(CDateTimeCtrl)
 public:
  CDateTimeCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL SetFormat(LPCTSTR pstrFormat);
  DWORD GetTime(LPSYSTEMTIME pTimeDest) const;
  DWORD GetTime(CTime& timeDest) const;
  DWORD GetTime(COleDateTime& timeDest) const;
  // A null time clears the date in a control with DTS_SHOWNONE. Call it without an argument for
  // that: a bare NULL fits both pointer overloads and is ambiguous.
  BOOL SetTime(const SYSTEMTIME* pTimeNew = NULL);
  BOOL SetTime(const CTime* pTimeNew);
  BOOL SetTime(const COleDateTime& timeNew);
  // The result's GDTR_MIN and GDTR_MAX bits tell which limits are set; check them before using the
  // matching output.
  DWORD GetRange(CTime* pMinTime, CTime* pMaxTime) const;
  BOOL SetRange(const CTime* pMinTime, const CTime* pMaxTime);
};

class MFC_API CHeaderCtrl : public CWnd {
  DECLARE_DYNAMIC(CHeaderCtrl)
 public:
  CHeaderCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetItemCount() const;
  BOOL GetItem(int nPos, HDITEM* pHeaderItem) const;
  BOOL SetItem(int nPos, HDITEM* pHeaderItem);
  BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
  int InsertItem(int nPos, HDITEM* phdi);
  BOOL DeleteItem(int nPos);
};

class MFC_API CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)
 public:
  CToolTipCtrl() = default;
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
  void Activate(BOOL bActivate);
  // The default text makes the control ask for the text by notification when the tip is about to
  // show. A rectangle and a nonzero nIDTool go together to mark a part of pWnd; without both, the
  // whole window is the tool.
  BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = NULL, UINT_PTR nIDTool = 0);
  BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = NULL, UINT_PTR nIDTool = 0);
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
  void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
  int GetToolCount() const;
  void SetDelayTime(UINT nDelay);
  void SetDelayTime(DWORD dwDuration, int iTime);
  int SetMaxTipWidth(int iWidth);
  // Pass mouse messages here before they are dispatched, so that the tip can time its appearance.
  void RelayEvent(LPMSG lpMsg);
  void Pop();
  void Update();
  BOOL IsActive() const;
};

// Positions are zero-based character offsets, and a selection runs from its start up to but
// excluding its end; 0 and -1 select the whole text.
class MFC_API CRichEditCtrl : public CWnd {
  DECLARE_DYNAMIC(CRichEditCtrl)
 public:
  CRichEditCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL CanUndo() const;
  BOOL CanRedo() const;
  int GetLineCount() const;
  BOOL GetModify() const;
  void SetModify(BOOL bModified = TRUE);
  void GetRect(LPRECT lpRect) const;
  CPoint GetCharPos(long lChar) const;
  void SetOptions(WORD wOp, DWORD dwFlags);
  // Takes no size: by the Windows convention the buffer's first WORD holds its capacity on entry.
  // The overload with nMaxLength supplies it.
  int GetLine(int nIndex, LPTSTR lpszBuffer) const;
  int GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const;
  BOOL CanPaste(UINT nFormat = 0) const;
  void GetSel(long& nStartChar, long& nEndChar) const;
  void GetSel(CHARRANGE& cr) const;
  void LimitText(long nChars = 0);
  long LineFromChar(long nIndex) const;
  int LineIndex(int nLine = -1) const;
  int LineLength(int nLine = -1) const;
  void LineScroll(int nLines, int nChars = 0);
  void SetSel(long nStartChar, long nEndChar);
  void SetSel(CHARRANGE& cr);
  DWORD GetDefaultCharFormat(CHARFORMAT& cf) const;
  DWORD GetDefaultCharFormat(CHARFORMAT2& cf) const;
  // The returned mask tells which attributes are uniform over the selection; a field whose bit is
  // clear holds no common value.
  DWORD GetSelectionCharFormat(CHARFORMAT& cf) const;
  DWORD GetSelectionCharFormat(CHARFORMAT2& cf) const;
  long GetEventMask() const;
  long GetLimitText() const;
  DWORD GetParaFormat(PARAFORMAT& pf) const;
  DWORD GetParaFormat(PARAFORMAT2& pf) const;
  // No length is passed, so the buffer must hold the whole selection and its terminating null.
  long GetSelText(LPSTR lpBuf) const;
  CString GetSelText() const;
  WORD GetSelectionType() const;
  COLORREF SetBackgroundColor(BOOL bSysColor, COLORREF cr);
  BOOL SetDefaultCharFormat(CHARFORMAT& cf);
  BOOL SetDefaultCharFormat(CHARFORMAT2& cf);
  BOOL SetSelectionCharFormat(CHARFORMAT& cf);
  BOOL SetSelectionCharFormat(CHARFORMAT2& cf);
  BOOL SetWordCharFormat(CHARFORMAT& cf);
  BOOL SetWordCharFormat(CHARFORMAT2& cf);
  DWORD SetEventMask(DWORD dwEventMask);
  BOOL SetParaFormat(PARAFORMAT& pf);
  BOOL SetParaFormat(PARAFORMAT2& pf);
  BOOL SetTargetDevice(HDC hDC, long lLineWidth);
  long GetTextLength() const;
  long GetTextLengthEx(DWORD dwFlags, UINT uCodePage = -1) const;
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
  int GetFirstVisibleLine() const;
  void EmptyUndoBuffer();
  void HideSelection(BOOL bHide, BOOL bPerm);
  // By default the replacement cannot be undone; pass TRUE for edits the user should be able to
  // take back.
  void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
  // Data arrives through the callback in es, called repeatedly until it supplies no more. Check
  // es.dwError afterwards, since the returned count alone does not show a failure.
  long StreamIn(int nFormat, EDITSTREAM& es);
  long StreamOut(int nFormat, EDITSTREAM& es);
  BOOL Undo();
  BOOL Redo();
  void Clear();
  void Copy();
  void Cut();
  void Paste();
  // The range to search goes in through chrg and the match comes back in chrgText; the result is
  // -1 when nothing is found.
  long FindText(DWORD dwFlags, FINDTEXTEX* pFindText) const;
  // Returns the position after the last character that fitted, which becomes cpMin of the next
  // page. Finish with a null pfr to release the cached formatting. With bDisplay FALSE it
  // measures, and DisplayBand draws.
  long FormatRange(FORMATRANGE* pfr, BOOL bDisplay = TRUE);
  void RequestResize();
  BOOL DisplayBand(LPRECT pDisplayRect);
  int CharFromPos(CPoint pt) const;
  CPoint PosFromChar(UINT nChar) const;
  void SetRect(LPCRECT lpRect);
  BOOL SetAutoURLDetect(BOOL bEnable = TRUE);
  UINT SetTextMode(UINT fMode);
  UINT GetTextMode() const;
};

// The model behind a rich edit control, for tests and for the RTF readers:
// the text and the character format of each character.
MFC_API BOOL ZkRichEditCharFormatAt(HWND hRich, long nChar, CHARFORMAT2* pcf);
