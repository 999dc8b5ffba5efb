#pragma once
// Filters attached to block references (clip boundaries): the filter base, the spatial
// filter, and the manager that keeps them in a reference's extension dictionary under
// "ACAD_FILTER" (the spatial filter under "SPATIAL").
#include "dbmain.h"

class AcDbBlockReference;

// Depth beyond which a clip boundary does not clip (front and back distances).
#define ACDB_INFINITE_XCLIP_DEPTH (1.0e+300)

class ACAD_API AcDbFilter : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbFilter);
    // The index class the filter works with (none here).
    virtual AcRxClass* indexClass() const { return nullptr; }
};

// A clip boundary: a closed polygon of 2D points in the block's coordinates, in the plane of a
// normal at an elevation, with front and back clip distances.
class ACAD_API AcDbSpatialFilter : public AcDbFilter {
public:
    ACRX_DECLARE_MEMBERS(AcDbSpatialFilter);
    AcDbSpatialFilter();
    AcDbSpatialFilter(const AcGePoint2dArray& pts, const AcGeVector3d& normal, double elevation, double frontClip,
                      double backClip, Adesk::Boolean enabled);
    // Two points give the rectangle they span; fewer, a zero normal, a front clip behind the
    // back clip or points that are not finite give eInvalidInput and change nothing.
    Acad::ErrorStatus setDefinition(const AcGePoint2dArray& pts, const AcGeVector3d& normal, double elevation,
                                    double frontClip, double backClip, Adesk::Boolean enabled);
    Acad::ErrorStatus getDefinition(AcGePoint2dArray& pts, AcGeVector3d& normal, double& elevation, double& frontClip,
                                    double& backClip, Adesk::Boolean& enabled) const;
    bool isEnabled() const { return m_enabled; }
    // The boundary's box in the block's coordinates; with a reference, in world coordinates.
    void queryBounds(AcDbExtents& ext, const AcDbBlockReference* ref = nullptr) const;
    // The inverse of the reference's block transform when the filter was attached.
    AcGeMatrix3d& getOriginalInverseBlockXform(AcGeMatrix3d& m) const { m = m_inverseBlock; return m; }
    void setOriginalInverseBlockXform(const AcGeMatrix3d& m) { m_inverseBlock = m; }
    // From the boundary's plane to the block's coordinates.
    AcGeMatrix3d& getClipSpaceToWCSMatrix(AcGeMatrix3d& m) const { m = m_clipToBlock; return m; }
    // Whether a point in the block's coordinates is inside the boundary (and between the clip depths).
    bool clipsOut(const AcGePoint3d& blockPoint) const;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
private:
    AcGePoint2dArray m_pts;
    AcGeVector3d m_normal;
    double m_elevation, m_front, m_back;
    bool m_enabled;
    AcGeMatrix3d m_inverseBlock, m_clipToBlock;
};

namespace AcDbIndexFilterManager {
// Attaches a filter to a reference open for write (replacing one of the same kind); the filter,
// new, becomes a database object the caller closes.
ACAD_API Acad::ErrorStatus addFilter(AcDbBlockReference* ref, AcDbFilter* filter);
ACAD_API Acad::ErrorStatus removeFilter(AcDbBlockReference* ref, const AcRxClass* key);
// Opens the reference's filter of that class (AcDbSpatialFilter::desc()); eKeyNotFound when it has none.
ACAD_API Acad::ErrorStatus getFilter(const AcDbBlockReference* ref, const AcRxClass* key, AcDb::OpenMode mode,
                                     AcDbFilter*& filter);
ACAD_API int numFilters(const AcDbBlockReference* ref);
}  // namespace AcDbIndexFilterManager
