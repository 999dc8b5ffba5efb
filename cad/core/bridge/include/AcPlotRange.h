#pragma once
// Plot settings: one drawing to plot (CPlotDwg), one plot range (CPlotRange)
// and the entity that files a range into the drawing (AcDbPlotRange). No
// module registers the entity's class; its geometry is a placeholder, a
// polyline without vertices.
//
// The entity's DWG stream after AcDbEntity's: UInt16 version (1), Double
// factor, Boolean flag, then the range: Boolean first flag, String
// rectangle (JRect's text form), Double first number, String first, second
// and third texts, Boolean second flag, Double second number.
#include <afx.h>
#include <afxcoll.h>

#include "AcPlan3D.h"
#include "JGeometry.h"
#include "PravikExport.h"

class PRAVIK_API CPlotDwg {
public:
  CPlotDwg();
  CPlotDwg(const CPlotDwg& other);
  CPlotDwg& operator=(const CPlotDwg& other);
  virtual ~CPlotDwg();
  void Reset();
  int operator==(const CPlotDwg& other) const;
  int operator!=(const CPlotDwg& other) const;

  CString m_sText;
  int m_nFirst;
  int m_nSecond;
  CStringArray m_aText;
};

class PRAVIK_API CPlotRange {
public:
  CPlotRange();
  CPlotRange(const CPlotRange& other);
  CPlotRange& operator=(const CPlotRange& other);
  virtual ~CPlotRange();
  void Reset();
  int operator==(const CPlotRange& other) const;
  int operator!=(const CPlotRange& other) const;

  int m_bFirst;
  JRect m_rcRange;
  double m_dFirst;
  CString m_sFirst;
  CString m_sSecond;
  CString m_sThird;
  int m_bSecond;
  double m_dSecond;
};

class PRAVIK_API AcDbPlotRange : public AcDbPlan3D {
public:
  ACRX_DECLARE_MEMBERS(AcDbPlotRange);

  AcDbPlotRange();
  ~AcDbPlotRange() override;

  // Forms in no drawing, owned by the caller.
  AcArray<void*> Create2dEntity(int flag) const;
  AcArray<void*> Create3dEntity() const;
  // The plan form in a plan view, else the 3D form.
  AcArray<void*> Create() const;

  int isPtIn(AcGePoint2d point);
  static int isPtIn(AcDbObjectId id, AcGePoint2d point);
  // -1: no border is known.
  int isPtOnBorder(AcGePoint2d point, double tolerance);
  static int isPtOnBorder(AcDbObjectId id, AcGePoint2d point, double tolerance);

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus getArea(double& area) const override;

  virtual Acad::ErrorStatus MOVESTRETCHPOINTSAT(const AcDbIntArray& indices, const AcGeVector3d& offset);
  using AcDbCurve::subGetOsnapPoints;
  virtual Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, int marker, const AcGePoint3d& pick,
                                              const AcGePoint3d& last, const AcGeMatrix3d& view,
                                              AcGePoint3dArray& snaps, AcDbIntArray& geomIds) const;
  virtual Acad::ErrorStatus subGripPoints(AcGePoint3dArray& grips, AcDbIntArray& snapModes,
                                          AcDbIntArray& geomIds) const;

  CPlotRange m_cRange;
  double m_dFactor;
  int m_bFlag;

protected:
  Adesk::Boolean subWorldDraw(AcGiWorldDraw* draw) override;
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entities) const override;
  Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
};
