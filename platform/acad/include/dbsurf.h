#pragma once
// Surfaces of the modeller: lofted surfaces, thickened into solids.
#include "dbents.h"

// How a loft runs through its cross sections. The solid and surface follow ruled and closed;
// the other settings are kept and filed.
class ACAD_API AcDbLoftOptions {
public:
    enum NormalOption { kNoNormal = 0, kFirstNormal = 1, kLastNormal = 2, kEndsNormal = 3, kAllNormal = 4, kUseDraftAngles = 5 };
    AcDbLoftOptions() {}
    double draftStart() const { return m_draftStart; }
    void setDraftStart(double v) { m_draftStart = v; }
    double draftEnd() const { return m_draftEnd; }
    void setDraftEnd(double v) { m_draftEnd = v; }
    double draftStartMag() const { return m_draftStartMag; }
    void setDraftStartMag(double v) { m_draftStartMag = v; }
    double draftEndMag() const { return m_draftEndMag; }
    void setDraftEndMag(double v) { m_draftEndMag = v; }
    bool arcLengthParam() const { return m_arcLength; }
    void setArcLengthParam(bool v) { m_arcLength = v; }
    bool noTwist() const { return m_noTwist; }
    void setNoTwist(bool v) { m_noTwist = v; }
    bool alignDirection() const { return m_align; }
    void setAlignDirection(bool v) { m_align = v; }
    bool simplify() const { return m_simplify; }
    void setSimplify(bool v) { m_simplify = v; }
    // The last cross section joins back to the first.
    bool closed() const { return m_closed; }
    void setClosed(bool v) { m_closed = v; }
    // Straight rulings between the cross sections instead of a smooth skin.
    bool ruled() const { return m_ruled; }
    void setRuled(bool v) { m_ruled = v; }
    bool virtualGuide() const { return m_virtualGuide; }
    void setVirtualGuide(bool v) { m_virtualGuide = v; }
    NormalOption normal() const { return m_normal; }
    void setNormal(NormalOption v) { m_normal = v; }
    bool operator==(const AcDbLoftOptions& o) const;

private:
    double m_draftStart = 0, m_draftEnd = 0, m_draftStartMag = 0, m_draftEndMag = 0;
    bool m_arcLength = false, m_noTwist = true, m_align = true, m_simplify = true, m_closed = false, m_ruled = false,
         m_virtualGuide = false;
    NormalOption m_normal = kNoNormal;
};

// A surface of the modeller, filed like a solid.
class ACAD_API AcDbSurface : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbSurface);
    AcDbSurface();
    ~AcDbSurface() override;
    // A new solid of the surface grown by the thickness along its normal (a negative thickness grows it
    // the other way), or by the thickness to each side. The surface stays as it is.
    Acad::ErrorStatus thicken(double thickness, bool bBothSides, AcDb3dSolid*& pSolid) const;
    bool isNull() const;
    Acad::ErrorStatus getArea(double& area) const;
    Adesk::UInt16 uIsolineDensity() const { return m_uIsolines; }
    Acad::ErrorStatus setUIsolineDensity(Adesk::UInt16 n) { m_uIsolines = n; return Acad::eOk; }
    Adesk::UInt16 vIsolineDensity() const { return m_vIsolines; }
    Acad::ErrorStatus setVIsolineDensity(Adesk::UInt16 n) { m_vIsolines = n; return Acad::eOk; }
    const AcDbZkModelerData& foreignData() const { return m_foreign; }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
    ZkSolidShape* zkShape() const { return m_shape; }
    void zkSetShape(ZkSolidShape* s);   // takes ownership
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
    ZkSolidShape* m_shape = nullptr;
    AcDbZkModelerData m_foreign;
    Adesk::UInt16 m_uIsolines = 6, m_vIsolines = 6;
};

// A surface lofted through cross sections (curves, or points at either end).
class ACAD_API AcDbLoftedSurface : public AcDbSurface {
public:
    ACRX_DECLARE_MEMBERS(AcDbLoftedSurface);
    AcDbLoftedSurface();
    // Cross sections in order: curves (open or closed) or regions; a point may stand first or last.
    // A path runs through the sections; guide curves are not supported (eNotImplementedYet).
    Acad::ErrorStatus createLoftedSurface(AcArray<AcDbEntity*>& crossSectionCurves, AcArray<AcDbEntity*>& guideCurves,
                                          AcDbEntity* pPathCurve, const AcDbLoftOptions& loftOptions);
    void getLoftOptions(AcDbLoftOptions& options) const { options = m_options; }
    Acad::ErrorStatus setLoftOptions(const AcDbLoftOptions& options) { m_options = options; return Acad::eOk; }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
private:
    AcDbLoftOptions m_options;
};
