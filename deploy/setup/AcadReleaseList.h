#pragma once
// The start-options dialog's left list: every AutoCAD release the set-up
// found, with its profiles below it; checks say where the loader is
// registered, column 1 carries the default-start marker on one row.
#include "SetupGlobeInfo.h"
#include "TreeListCtrl.h"

#define IDB_RELEASE_IMAGES 131

class CAcadReleaseList : public CTreeListCtrl {
 public:
  // Fills the list from the set-up's release set.
  void FillReleaseList();
  // Profile checks into the records, the marked row into the default start record.
  void ReadReleaseList();
  // Every check to value; the first release becomes the default start item.
  void SetAllReleases(int value);

  CTreeListItem* CopyItem(const CTreeListItem* item) override;
  int GetItemImage(CTreeListNode* node) override;
  void OnCellClicked(UINT flags, CPoint point, const LVHITTESTINFO& hit) override;
  int OnReturnKey() override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  DECLARE_MESSAGE_MAP()

  CImageList m_images;
};

// Whether two records name the same installed product.
bool SameRelease(const AcadReleaseRecord& a, const AcadReleaseRecord& b);
