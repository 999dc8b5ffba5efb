#pragma once
// The plain document a tabbed frame or a view bar makes when it has none of
// its own; it deletes itself when its last view is detached.
#include <afxwin.h>

#include "DunmorrowExport.h"

class DUNMORROW_API CZKDocument : public CDocument {
 public:
  CZKDocument();
  ~CZKDocument() override;
  BOOL OnNewDocument() override;
  void Serialize(CArchive& ar) override;
};
