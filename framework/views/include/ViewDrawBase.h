#pragma once
// CViewDrawBase: the drawing-view interface the frames hold. A view that is
// given a database of images, can be told which drawing rectangle to show
// and hands its images back. The base bodies do nothing.
#include <afxwin.h>

#include "CorvasetExport.h"
#include "JDatabase.h"

class CORVASET_API CViewDrawBase : public CView {
  DECLARE_DYNAMIC(CViewDrawBase)
 public:
  CViewDrawBase();
  ~CViewDrawBase() override;

  virtual void SetImages(JDatabase& db, int fit);
  virtual void SetImagesRect(JRect& rect);
  virtual void GetImages(JDatabase& db);

  int m_bUseTools;  // 1: a left press goes to the current drawing tool; 0: a left drag pans
  int m_bCanMove;   // 1: the select tool may move and resize selected images

  void OnDraw(CDC* pDC) override;
};
