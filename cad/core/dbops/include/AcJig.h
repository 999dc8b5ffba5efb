#pragma once
// Jigs that pick one point (CJigSelect, with the pick box) or the two
// corners of a rectangle (CJigRect, the second with the rectangle cursor)
// while the suite keeps the prompt. Their entities only carry the corners
// the protocol needs: they draw nothing, the user sees the host's cursor.
// Each jig class keeps the previous sample across runs, so jigs do not nest.
#include <afx.h>

#include "PravikExport.h"
#include "acarray.h"
#include "dbjig.h"
#include "dbmain.h"

// Draws entities made in memory for a jig's preview, each with its own
// layer, linetype, lineweight, linetype scale and colour, and frees them
// (also when the regeneration is being aborted).
PRAVIK_API Adesk::Boolean DrawTemporaryEntities(AcGiWorldDraw* draw, AcArray<void*> entities);

class PRAVIK_API CJigSelectEnt : public AcDbEntity {
public:
  CJigSelectEnt() {}
  ~CJigSelectEnt() override;
  // The temporary entities to draw: none.
  AcArray<void*> Create() const;
  Adesk::Boolean subWorldDraw(AcGiWorldDraw* draw) override;

  AcGePoint3d m_ptFirst;
  AcGePoint3d m_ptSecond;
};

class PRAVIK_API CJigRectEnt : public AcDbEntity {
public:
  CJigRectEnt() {}
  ~CJigRectEnt() override;
  AcArray<void*> Create() const;
  Adesk::Boolean subWorldDraw(AcGiWorldDraw* draw) override;

  AcGePoint3d m_ptCorner;
};

class PRAVIK_API CJigSelect : public AcEdJig {
public:
  CJigSelect();
  ~CJigSelect() override;
  // kNormal once the point is picked, else the status that ended the jig.
  DragStatus doIt();
  DragStatus sampler() override;
  Adesk::Boolean update() override;
  AcDbEntity* entity() const override;

  AcGePoint3d m_ptPick;
  CJigSelectEnt* m_pEnt;
  CString m_sPrompt;
  int m_nPhase;
  // The last sample of any CJigSelect run.
  static AcGePoint3d s_ptPrev;
};

class PRAVIK_API CJigRect : public AcEdJig {
public:
  CJigRect();
  ~CJigRect() override;
  DragStatus doIt();
  DragStatus sampler() override;
  Adesk::Boolean update() override;
  AcDbEntity* entity() const override;

  AcGePoint3d m_ptFirst;
  AcGePoint3d m_ptSecond;
  CJigRectEnt* m_pEnt;
  CString m_sPrompt;
  int m_nPhase;
  static AcGePoint3d s_ptPrev;
};
