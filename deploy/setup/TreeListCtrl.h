#pragma once
// A report list that shows a tree: indent, tree lines, boxes that open and
// close a node's children, an image, a check box, a name and further column
// texts, with drop-down cells edited in place. Derived lists adapt it
// through the virtual hooks.
#include <afxcmn.h>
#include <afxwin.h>

#include <map>
#include <vector>

// The data of one row.
class CTreeListItem {
 public:
  CTreeListItem() = default;
  CTreeListItem(const CTreeListItem& other) = default;
  CTreeListItem& operator=(const CTreeListItem& other) = default;

  CString GetColumnText(int column) const;  // column >= 1
  void SetColumnText(int column, const CString& text);
  bool IsDropDownCell(int column) const;
  void SetDropDownCell(int column, const std::vector<CString>& options);
  const std::vector<CString>* GetOptions(int column) const;

  CString m_name;
  std::vector<CString> m_columnTexts;                  // column k + 1 at index k
  std::map<int, int> m_controlKinds;                   // column - 1 -> 1: drop-down
  std::map<int, std::vector<CString>> m_dropLists;     // column - 1 -> options
  int m_check = 0;
  int m_image = -1;  // -1: GetItemImage chooses
};

class CTreeListNode {
 public:
  CTreeListNode() = default;
  ~CTreeListNode();
  CTreeListNode(const CTreeListNode&) = delete;
  CTreeListNode& operator=(const CTreeListNode&) = delete;

  CTreeListItem* GetItem() const { return m_item; }
  void SetItem(CTreeListItem* item);  // takes ownership
  int GetRow() const { return m_row; }
  void SetRow(int row) { m_row = row; }
  int GetLevel() const { return m_level; }
  void SetLevel(int level) { m_level = level; }
  int IsCollapsed() const { return m_collapsed; }
  void SetCollapsed(int collapsed) { m_collapsed = collapsed; }
  CTreeListNode* GetParent() const { return m_parent; }
  void SetParent(CTreeListNode* parent) { m_parent = parent; }
  bool HasChildren() const { return !m_children.empty(); }

  std::vector<CTreeListNode*> m_children;  // owned

 private:
  CTreeListNode* m_parent = nullptr;
  CTreeListItem* m_item = nullptr;  // owned
  int m_collapsed = 0;
  int m_row = -1;
  int m_level = 1;
};

// In-place edits and drop-downs send their parent list's parent this
// notification (code LVN_ENDLABELEDIT, sender the list); item.pszText is
// NULL when cancelled, item.lParam the option's data for a drop-down.
#define TREELIST_EDIT_ID 4659
#define TREELIST_CELL_EDIT_ID 4660
#define TREELIST_COMBO_ID 4661

class CCellEdit : public CEdit {
 public:
  CCellEdit(int row, int column, const CString& initial);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  int m_row;
  int m_column;
  CString m_initial;
  BOOL m_cancel = FALSE;

 protected:
  void PostNcDestroy() override;
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  void Grow();
  DECLARE_MESSAGE_MAP()
};

class CCellCombo : public CComboBox {
 public:
  CCellCombo(int row, int column, const std::vector<CString>& options);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  int m_row;
  int m_column;
  std::vector<CString> m_options;
  BOOL m_cancel = FALSE;

 protected:
  void PostNcDestroy() override;
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnCloseUp();
  DECLARE_MESSAGE_MAP()
};

class CTreeListCtrl : public CListCtrl {
 public:
  CTreeListCtrl();
  ~CTreeListCtrl() override;

  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  CTreeListNode* AddTopNode(CTreeListItem* item = nullptr);
  CTreeListNode* AddChildNode(CTreeListNode* parent, CTreeListItem* item = nullptr, int showNow = 1);
  CTreeListNode* TopNodeAt(int index) const;
  int GetTopNodeCount() const { return static_cast<int>(m_topNodes.size()); }
  int OpenNode(CTreeListNode* node, int row);
  void CloseNode(CTreeListNode* node);
  void ExpandAll(CTreeListNode* node);
  void SetCheckCascade(int row, int value);
  CCellCombo* OpenCellCombo(int row, int column, const std::vector<CString>& options);
  CTreeListNode* GetNodeOfRow(int row) const;
  int GetFocusColumn() const { return m_focusColumn; }
  // Column 0's name or another column's text shown in the row, in the data too.
  void SetNodeText(CTreeListNode* node, int column, const CString& text);

  // Hooks, in slot order.
  virtual CTreeListItem* CopyItem(const CTreeListItem* item);
  virtual int GetItemImage(CTreeListNode* node);
  virtual COLORREF GetFocusCellColour();
  virtual void OnItemTextChanged(CTreeListNode* node, const LVITEM* item);
  virtual void OnCellClicked(UINT flags, CPoint point, const LVHITTESTINFO& hit);
  virtual CImageList* CreateDragImageOfRow(int row, LPPOINT point);
  virtual BOOL AllowExpand(CTreeListNode* node, int row);
  virtual BOOL AfterExpand(CTreeListNode* node, int row);
  virtual BOOL AllowCollapse(CTreeListNode* node);
  virtual BOOL AfterCollapse(CTreeListNode* node);
  virtual BOOL AllowDeleteNode(CTreeListNode* node);
  virtual BOOL AllowExpandAll(CTreeListNode* node, int row);
  virtual BOOL AllowCollapseByKey(CTreeListNode* node, int row);
  virtual BOOL AllowExpandByKey(CTreeListNode* node, int row);
  virtual int OnReturnKey();
  virtual BOOL AllowLeftClick(const LVHITTESTINFO& hit);

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Geometry of a row's parts, for drawing and hit tests.
  CRect GetBoxRect(int row) const;
  CRect GetCheckRect(int row) const;

 protected:
  void InsertRow(CTreeListNode* node, int row);
  void Renumber();
  bool HandleCheckOrBox(CPoint point, int row);
  void MoveFocusColumn(int step);
  void ScrollColumnIntoView(int column);
  CRect GetCellRect(int row, int column) const;
  int ImageWidth() const { return m_imageCx; }
  void ReadImageSize();
  void DrawTreeLines(CDC* dc, CTreeListNode* node, const CRect& row);

  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnDestroy();
  afx_msg BOOL OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

  std::vector<CTreeListNode*> m_topNodes;
  int m_focusColumn = 0;
  int m_imageCx = 16;
  int m_imageCy = 16;
  CPen m_linePen;
  CPen m_boxPen;
  CPen m_glyphPen;
  CBrush m_boxBrush;
};
