#pragma once
// AcDbPlan3D: the suite's base entity for graphics kept in two forms, one
// for plan views (cache 1) and one for 3D views (cache 2). It owns the
// cached entities (in no drawing), keeps a unique id text and gives every
// copy the host makes a new one. The class descriptions of the suite's
// custom entities (DWG version 29, maintenance 6, proxy flags 895, the DXF
// name the class name, the application name the class name in quotes) are
// made by each class's rxInit; the core shell registers them with their
// services at load and removes them at unload.
#include <afx.h>

#include "PravikExport.h"
#include "acarray.h"
#include "acgi.h"
#include "dbents.h"

// Service names registered beside the classes.
#define ACDBPLAN3D_DBXSERVICE L"AcDbPlan3D_DBXSERVICE"
#define ACDBJSCRIPT3D_DBXSERVICE L"AcDbJScript3D_DBXSERVICE"

class PRAVIK_API AcDbPlan3D : public AcDbCurve {
public:
  ACRX_DECLARE_MEMBERS(AcDbPlan3D);

  AcDbPlan3D();
  ~AcDbPlan3D() override;

  CString GetUniqueID() const;
  // 1 when the current view is not a plan view: a twist beyond 1e-6, a user
  // UCS or a view direction other than (0,0,1).
  int Is3dView() const;
  // The form a regeneration draws: the view's test for the standard
  // display, 1 for hide, shade and render, 0 for everything else (explode,
  // proxy graphics ...).
  int Is3dView(AcGiWorldDraw* draw) const;

  // Frees every entity of a cache and empties it.
  static void ClearCache(AcArray<void*>& cache);

protected:
  Acad::ErrorStatus subDeepClone(AcDbObject* owner, AcDbObject*& clone, AcDbIdMapping& idMap,
                                 Adesk::Boolean isPrimary = true) const override;
  Acad::ErrorStatus subWblockClone(AcRxObject* owner, AcDbObject*& clone, AcDbIdMapping& idMap,
                                   Adesk::Boolean isPrimary = true) const override;

public:
  CString m_sUniqueID;
  AcArray<void*> m_aCache1;   // the plan form
  AcArray<void*> m_aCache2;   // the 3D form

private:
  AcDbPlan3D(const AcDbPlan3D&) = delete;
  AcDbPlan3D& operator=(const AcDbPlan3D&) = delete;
};
