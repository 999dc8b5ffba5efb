#pragma once
// AcDbJScript3D: a whole script kept in the drawing as one entity. It shows
// the cached results of its last successful run (cache 1 for plan views,
// cache 2 for 3D views when the current action asks for them), moved from
// the align point (a point of the script's own coordinates) to the centre
// (where that point lies in the drawing). A grip on a point variable edits
// the variable and runs the script again; nothing runs when a drawing is
// opened.
//
// DWG stream after AcDbEntity's (version 2): UInt16 version, String unique
// id, Point3d centre, Point3d align (from version 2), String script path,
// String the script's hex text, then for each cache a UInt16 count and per
// entity a String class name followed by that entity's own stream. DXF
// carries the subclass marker and group 70 with the version only.
#include <afx.h>

#include <vector>

#include "AcPlan3D.h"
#include "JScript.h"
#include "PravikExport.h"

class PRAVIK_API AcDbJScript3D : public AcDbPlan3D {
public:
  ACRX_DECLARE_MEMBERS(AcDbJScript3D);

  AcDbJScript3D();
  ~AcDbJScript3D() override;

  void SetCenter(const AcGePoint3d& point);
  AcGePoint3d GetCenter() const;
  void SetAlign(const AcGePoint3d& point);
  AcGePoint3d GetAlign() const;
  void SetScript(const JScript& script);
  JScript GetScript() const;
  // Runs the script (notDragging 0 for grip moves: no styles are made in
  // the drawing) and refills the caches; 1 on success. A failed run leaves
  // caches and points as they were.
  int ExecuteScript(int notDragging);

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

  // The centre as a snap point.
  using AcDbCurve::subGetOsnapPoints;
  virtual Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, int marker, const AcGePoint3d& pick,
                                              const AcGePoint3d& last, const AcGeMatrix3d& view,
                                              AcGePoint3dArray& snaps, AcDbIntArray& geomIds) const;
  // Grip 0 the centre, then one per point variable where it is shown.
  virtual Acad::ErrorStatus subGripPoints(AcGePoint3dArray& grips, AcDbIntArray& snapModes,
                                          AcDbIntArray& geomIds) const;

  // The indices of the script's point variables, in variable order.
  static std::vector<int> PointVariables(const JScript& script);

  AcGePoint3d m_ptCenter;
  JScript m_cScript;
  AcGePoint3d m_ptAlign;

  // Set while a grip move runs the script, so that no other grip move starts one.
  static int s_bGripRunning;

protected:
  Adesk::Boolean subWorldDraw(AcGiWorldDraw* draw) override;
  void subList() const override;
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entities) const override;
  Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
  Acad::ErrorStatus subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;

private:
  // The cache a view shows: the 3D form only when the action asks for it.
  const AcArray<void*>& Form(bool view3d) const;
};
