#pragma once
// Placing a script's point variables with a live preview: the jig asks for
// one point per point variable and the preview entity runs the script again
// for every new sample, drawing its images under the cursor.
#include <afx.h>

#include "QuennitExport.h"

#include "JScript.h"
#include "acarray.h"
#include "acge.h"
#include "dbjig.h"
#include "dbmain.h"

// The preview: never added to a database.
class QUENNIT_API CJigJScript3DEnt : public AcDbEntity {
public:
  AcGePoint3dArray m_aPoints;  // the picked points, in point-variable order
  JScript m_cScript;

  CJigJScript3DEnt() {}
  explicit CJigJScript3DEnt(const JScript& script) : m_cScript(script) {}
  CJigJScript3DEnt(const CJigJScript3DEnt& other) : AcDbEntity(), m_aPoints(other.m_aPoints), m_cScript(other.m_cScript) {}
  CJigJScript3DEnt& operator=(const CJigJScript3DEnt& other) {
    m_aPoints = other.m_aPoints;
    m_cScript = other.m_cScript;
    return *this;
  }

  // Runs the script with the points and turns its images into entities in
  // memory, which the caller owns; none after a failed run.
  AcArray<void*> Create();

protected:
  Adesk::Boolean subWorldDraw(AcGiWorldDraw* draw) override;
};

class QUENNIT_API CJigJScript3D : public AcEdJig {
public:
  AcGePoint3d m_ptSample;      // the current sample
  AcGePoint3dArray m_aPoints;  // the picked points
  CJigJScript3DEnt* m_pEnt;    // the preview while the jig drags
  JScript m_cScript;
  int m_nIndex;                // the point variable being placed

  explicit CJigJScript3D(const JScript& script);
  CJigJScript3D(const CJigJScript3D& other);
  CJigJScript3D& operator=(const CJigJScript3D& other);
  ~CJigJScript3D() override;

  // One drag per point variable; the status of the last drag (kNormal at
  // once when the script has no point variable).
  AcEdJig::DragStatus doIt();

  DragStatus sampler() override;
  Adesk::Boolean update() override;
  AcDbEntity* entity() const override;
};
