#pragma once
// The editable script view: typing with an overwrite mode and automatic
// indentation, block indent and outdent, delete, cut and paste, replace,
// undo and redo with menu texts that say what they undo, dropped text, and
// script files opened and saved. Every change goes through the buffer with
// an action code, so it can be undone.
#include <afxole.h>

#include "CCrystalTextView.h"

class CCrystalEditView;

// Accepts text dropped on an edit view.
class DUNMORROW_API CEditDropTargetImpl : public COleDropTarget {
 public:
  explicit CEditDropTargetImpl(CCrystalEditView* pOwner) : m_pOwner(pOwner) {}

  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
  void OnDragLeave(CWnd* pWnd) override;
  DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point) override;

 private:
  CCrystalEditView* m_pOwner;
};

class DUNMORROW_API CCrystalEditView : public CCrystalTextView {
  DECLARE_DYNCREATE(CCrystalEditView)

 public:
  CCrystalEditView();
  ~CCrystalEditView() override;

  BOOL GetOverwriteMode() const { return m_bOvrMode; }
  void SetOverwriteMode(BOOL bOvrMode = TRUE) { m_bOvrMode = bOvrMode; }
  BOOL GetAutoIndent() const { return m_bAutoIndent; }
  void SetAutoIndent(BOOL bAutoIndent) { m_bAutoIndent = bAutoIndent; }
  BOOL GetDisableBSAtSOL() const { return m_bDisableBSAtSOL; }
  void SetDisableBSAtSOL(BOOL bDisableBSAtSOL) { m_bDisableBSAtSOL = bDisableBSAtSOL; }

  // Replaces the selection by 8-bit text and selects what was inserted.
  BOOL ReplaceSelection(const char* pszNewText);

  // Dropping text.
  BOOL DoDropText(COleDataObject* pData, const CPoint& ptClient);
  void DoDragScroll(const CPoint& point);
  void ShowDropIndicator(const CPoint& point);
  void HideDropIndicator();
  BOOL IsDropIndicatorShown() const { return m_bDropPosVisible; }
  CPoint GetDropPos() const { return m_ptDropPos; }
  BOOL IsDropTargetRegistered() const { return m_pDropTarget != NULL; }

  // Virtual operations: the new slot, then the overrides.
  virtual BOOL QueryEditable();
  void ResetView() override;
  DWORD GetDropEffect() override;
  void OnDropSource(DWORD de) override;
  void UpdateView(CCrystalTextView* pSource, CUpdateContext* pContext, DWORD dwFlags, int nLineIndex = -1) override;
  void OnEditOperation(int nAction, const char* pszText) override;

 protected:
  BOOL m_bOvrMode;
  BOOL m_bDropPosVisible;
  CPoint m_ptSavedCaretPos;
  CPoint m_ptDropPos;
  BOOL m_bSelectionPushed;
  CPoint m_ptSavedSelStart, m_ptSavedSelEnd;
  BOOL m_bAutoIndent;
  BOOL m_bDisableBSAtSOL;
  CEditDropTargetImpl* m_pDropTarget;

  void Cut();
  void Paste();

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnEditDelete();
  afx_msg void OnEditDeleteBack();
  afx_msg void OnEditTab();
  afx_msg void OnEditUntab();
  afx_msg void OnEditSwitchOvrmode();
  afx_msg void OnUpdateEditSwitchOvrmode(CCmdUI* pCmdUI);
  afx_msg void OnEditCut();
  afx_msg void OnUpdateEditCut(CCmdUI* pCmdUI);
  afx_msg void OnEditPaste();
  afx_msg void OnUpdateEditPaste(CCmdUI* pCmdUI);
  afx_msg void OnEditReplace();
  afx_msg void OnEditUndo();
  afx_msg void OnUpdateEditUndo(CCmdUI* pCmdUI);
  afx_msg void OnEditRedo();
  afx_msg void OnUpdateEditRedo(CCmdUI* pCmdUI);
  afx_msg void OnMenuitemNew();
  afx_msg void OnMenuitemOpen();
  afx_msg void OnMenuitemSaveas();
  afx_msg void OnUpdateIndicatorCol(CCmdUI* pCmdUI);
  afx_msg void OnUpdateIndicatorRead(CCmdUI* pCmdUI);
  afx_msg void OnUpdateIndicatorOvr(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL DeleteCurrentSelection();
  // Anchor, an empty selection and the cursor at pt, scrolled into view.
  void PlaceCursor(const CPoint& pt);
  // The lines a block indent covers, with the selection widened over them.
  BOOL PrepareBlock(int& nStartLine, int& nEndLine);
  void UpdateMenuText(CCmdUI* pCmdUI, BOOL bUndo);
};
