#pragma once
// Per-drawing records of the core module and the host events it follows:
// each open drawing has a CZkDocData (its attribute tips and their cursor
// monitor); the module's reactors keep the tab panel's toggles in step with
// the drawing (group selection, wipeout frames, tips, scales).
#include <afxwin.h>

#include <map>

#include "PravikExport.h"
#include "acdocman.h"
#include "aced.h"
#include "dbmain.h"
#include "dbreactor.h"

class CViewIPM;

class PRAVIK_API CZkDocData {
public:
  CZkDocData() : m_pIPM(nullptr), m_bAttViewTip(0), m_bAttViewDlg(0) {}
  ~CZkDocData();
  CViewIPM* m_pIPM;
  int m_bAttViewTip;
  int m_bAttViewDlg;

private:
  CZkDocData(const CZkDocData&) = delete;
  CZkDocData& operator=(const CZkDocData&) = delete;
};

class PRAVIK_API CDbReactor : public AcDbDatabaseReactor {
public:
  void objectModified(const AcDbDatabase* db, const AcDbObject* obj) override;
};

class PRAVIK_API CEditorReactor : public AcEditorReactor {
public:
  void sysVarChanged(const ACHAR* name, Adesk::Boolean success) override;
};

class PRAVIK_API CDocReactor : public AcApDocManagerReactor {
public:
  void documentActivated(AcApDocument* doc) override;
};

class PRAVIK_API CProfileReactor : public AcApProfileManagerReactor {};

// The cursor monitor of one drawing while its attribute tips are on.
class PRAVIK_API CViewIPM : public AcEdInputPointMonitor {
public:
  CViewIPM(bool attach, AcApDocument* doc);
  ~CViewIPM() override;
  Acad::ErrorStatus monitorInputPoint(bool& appendToTooltipStr, ACHAR*& additionalTooltipString, AcApDocument* document,
                                      bool pointComputed, const AcGePoint3d& rawPoint, const AcGePoint3d& computedPoint,
                                      const AcDbObjectIdArray& apertureEntities, const ACHAR* tooltipString) override;
  bool excludeFromOsnapCalculation(const AcDbObjectIdArray&, Adesk::IntPtr) override { return false; }
  // The tip of the entities under the aperture (empty without tips on).
  static CString TipText(const AcDbObjectIdArray& apertureEntities);
  // The entity highlighted last by any monitor (null when none).
  static AcDbObjectId HighlightedEntity();

  AcApDocument* m_pDoc;

private:
  CString m_sTip;  // kept until the next call: the host shows it after we return
};

// The records of the open drawings, and the database and editor reactors
// that live as long as the module file.
template <class T>
class PRAVIK_API ZarnekDataManager : public AcApDocManagerReactor {
public:
  ZarnekDataManager();
  ~ZarnekDataManager() override;
  // The record of doc (null: the current drawing), made empty on first use;
  // null only when there is no drawing at all.
  T* docData(AcApDocument* doc);
  T* docData();
  int HasData(AcApDocument* doc) const { return m_mapData.count(doc) ? 1 : 0; }

  void documentToBeDestroyed(AcApDocument* doc) override;
  void documentBecameCurrent(AcApDocument* doc) override;
  void documentToBeActivated(AcApDocument* doc) override;

private:
  std::map<AcApDocument*, T*> m_mapData;
  CDbReactor* m_pDbReactor;
  CEditorReactor* m_pEditorReactor;
};

extern template class ZarnekDataManager<CZkDocData>;
PRAVIK_API ZarnekDataManager<CZkDocData>* PravikDocManager();
// The record of doc (null: the current drawing).
PRAVIK_API CZkDocData* PravikDocData(AcApDocument* doc = nullptr);
// Group selection is on: PICKSTYLE 1 or 3.
PRAVIK_API int PravikGroupSelectionOn();
// The tab panel when it exists and has a window; null otherwise.
class CDlgTabPanel;
PRAVIK_API CDlgTabPanel* PravikTabPanel();
