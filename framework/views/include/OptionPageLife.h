#pragma once
// The page life the layer and text-style option pages share: their own list
// taken from and given back to the data pointer, read from and shown in the
// whole grid, saved to and loaded from a settings file; the grid filling the
// page and keeping its row and column sizes when the page goes. Page gives
// Records() (its own list), ShowAll / ReadAll (the whole grid), SizeKey()
// and its m_pGrid; its message map binds OnSize, OnDestroy and
// onAcadKeepFocus.
#include "GridCtrl.h"
#include "ViewOptions.h"

template <class Page, class Array>
class COptionPageLife : public CViewOptions {
 public:
  void OnInitialUpdate() override {
    CViewOptions::OnInitialUpdate();
    if (m_pData) Self()->Records() = *static_cast<Array*>(m_pData);
    Self()->ShowAll(Self()->Records());
  }
  void OnReset() override { Self()->ShowAll(Self()->Records()); }
  void OnOK() override {
    Self()->ReadAll(Self()->Records());
    if (m_pData) *static_cast<Array*>(m_pData) = Self()->Records();
  }
  int OnApply() override {
    OnOK();
    return 1;
  }
  // The reference page may have changed since this page was last shown.
  int OnSetActive() override {
    CGridCtrl* grid = Self()->m_pGrid;
    if (!grid) return 1;
    if (::IsWindow(grid->m_hWnd)) grid->EnableWindow(!m_bReadOnly);
    Array records = Self()->Records();
    Self()->ReadAll(records);
    Self()->ShowAll(records);
    return 1;
  }
  void SaveFile(CString strKey, CString strFile) override {
    Self()->ReadAll(Self()->Records());
    Self()->Records().SaveAllData(m_sPageName, strKey, strFile);
  }
  void LoadFile(CString strKey, CString strFile) override {
    Self()->Records().LoadAllData(m_sPageName, strKey, strFile);
    Self()->ShowAll(Self()->Records());
  }

 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy) {
    CViewOptions::OnSize(nType, cx, cy);
    CGridCtrl* grid = Self()->m_pGrid;
    if (grid && ::IsWindow(grid->m_hWnd)) grid->MoveWindow(0, 0, cx, cy);
  }
  afx_msg void OnDestroy() {
    CGridCtrl* grid = Self()->m_pGrid;
    if (grid && ::IsWindow(grid->m_hWnd)) grid->SaveRowColumSize(Self()->SizeKey(), 1, 0);
    CViewOptions::OnDestroy();
    if (grid && ::IsWindow(grid->m_hWnd)) grid->DestroyWindow();
  }
  // AutoCAD leaves the keyboard focus in the page.
  afx_msg LRESULT onAcadKeepFocus(WPARAM, LPARAM) { return 1; }

 private:
  Page* Self() { return static_cast<Page*>(this); }
};
