#pragma once
// AcDb: ids, handles, objects, entities and the drawing database.
#include <string>
#include <memory>
#include <new>
#include <vector>
#include "adesk.h"
#include "acadstrc.h"
#include "acarray.h"
#include "acge.h"
#include "rxobject.h"
#include "adsdef.h"
#include "acstring.h"

class AcDbDatabase;
class AcDbObject;
class AcDbEntity;
class AcDbDwgFiler;
class AcDbDxfFiler;
class AcDbBlockTable;
class AcDbLayerTable;
class AcDbTextStyleTable;
class AcDbLinetypeTable;
class AcDbDimStyleTable;
class AcDbRegAppTable;
class AcDbViewTable;
class AcDbSymbolTable;
class AcDbDictionary;
class AcDbIdMapping;
class AcDbBlockTableRecord;
class AcTransactionManager;
class AcGiWorldDraw;
class AcGiViewportDraw;
struct AcDbStub;
class AcDbDatabaseReactor;

struct AcDb {
    enum OpenMode { kForRead = 0, kForWrite = 1, kForNotify = 2 };
    enum SaveType { kDwg = 0, kDxf = 1 };
    enum AcDbDwgVersion {
        kDHL_MC0_0 = 0, kDHL_1012 = 17, kDHL_1013 = 19, kDHL_1014 = 21, kDHL_1015 = 23, kDHL_1018 = 25,
        kDHL_1021 = 27, kDHL_1024 = 29, kDHL_1027 = 31, kDHL_1032 = 33,
        kDHL_CURRENT = kDHL_1032, kDHL_Unknown = 32766
    };
    enum LineWeight {
        kLnWt000 = 0, kLnWt005 = 5, kLnWt009 = 9, kLnWt013 = 13, kLnWt015 = 15, kLnWt018 = 18, kLnWt020 = 20,
        kLnWt025 = 25, kLnWt030 = 30, kLnWt035 = 35, kLnWt040 = 40, kLnWt050 = 50, kLnWt053 = 53, kLnWt060 = 60,
        kLnWt070 = 70, kLnWt080 = 80, kLnWt090 = 90, kLnWt100 = 100, kLnWt106 = 106, kLnWt120 = 120,
        kLnWt140 = 140, kLnWt158 = 158, kLnWt200 = 200, kLnWt211 = 211,
        kLnWtByLayer = -1, kLnWtByBlock = -2, kLnWtByLwDefault = -3
    };
    enum Visibility { kVisible = 0, kInvisible = 1 };
    enum PlotStyleNameType { kPlotStyleNameByLayer = 0, kPlotStyleNameByBlock, kPlotStyleNameIsDictDefault, kPlotStyleNameById };
    enum LineSpacingStyle { kAtLeast = 1, kExactly = 2 };
    enum BoolOperType { kBoolUnite = 0, kBoolIntersect = 1, kBoolSubtract = 2 };
    enum DuplicateRecordCloning { kDrcNotApplicable = 0, kDrcIgnore, kDrcReplace, kDrcXrefMangleName, kDrcMangleName, kDrcUnmangleName };
    enum DeepCloneType { kDcCopy = 0, kDcExplode, kDcBlock, kDcXrefBind, kDcSymTableMerge, kDcInsert, kDcWblock, kDcObjects, kDcXrefInsert, kDcInsertCopy, kDcWblkObjects };
    enum FilerType { kFileFiler = 0, kCopyFiler, kUndoFiler, kBagFiler, kIdXlateFiler, kPageFiler, kDeepCloneFiler, kIdFiler, kPurgeFiler, kWblockCloneFiler };
    enum TextHorzMode { kTextLeft = 0, kTextCenter = 1, kTextRight = 2, kTextAlign = 3, kTextMid = 4, kTextFit = 5 };
    enum TextVertMode { kTextBase = 0, kTextBottom = 1, kTextVertMid = 2, kTextTop = 3 };
    enum UnitsValue { kUnitsUndefined = 0, kUnitsInches, kUnitsFeet, kUnitsMiles, kUnitsMillimeters, kUnitsCentimeters, kUnitsMeters, kUnitsKilometers };
    enum MeasurementValue { kEnglish = 0, kMetric = 1 };
    enum OsnapMode { kOsModeEnd = 1, kOsModeMid, kOsModeCen, kOsModeNode, kOsModeQuad, kOsModeIns, kOsModePerp, kOsModeTan, kOsModeNear };
    enum Intersect { kOnBothOperands = 0, kExtendThis, kExtendArg, kExtendBoth };
    enum Planarity { kNonPlanar = 0, kPlanar, kLinear };
};

// A 64-bit handle; its text form is upper-case hex without leading zeros.
class ACAD_API AcDbHandle {
public:
    AcDbHandle() : m_v(0) {}
    AcDbHandle(uint64_t v) : m_v(v) {}
    explicit AcDbHandle(const ACHAR* hex);
    explicit AcDbHandle(const char* hex);
    bool isNull() const { return m_v == 0; }
    void setNull() { m_v = 0; }
    uint64_t value() const { return m_v; }
    Adesk::UInt32 low() const { return (Adesk::UInt32)m_v; }
    Adesk::UInt32 high() const { return (Adesk::UInt32)(m_v >> 32); }
    bool getIntoAsciiBuffer(ACHAR* buf, size_t n = 17) const;
    std::wstring toString() const;
    AcDbHandle& operator++() { ++m_v; return *this; }
    AcDbHandle operator++(int) { AcDbHandle t = *this; ++m_v; return t; }
    AcDbHandle operator+(const AcDbHandle& o) const { return AcDbHandle(m_v + o.m_v); }
    bool operator==(const AcDbHandle& o) const { return m_v == o.m_v; }
    bool operator!=(const AcDbHandle& o) const { return m_v != o.m_v; }
    bool operator<(const AcDbHandle& o) const { return m_v < o.m_v; }
    operator uint64_t() const { return m_v; }
private:
    uint64_t m_v;
};

class ACAD_API AcDbObjectId {
public:
    AcDbObjectId() : m_stub(nullptr) {}
    explicit AcDbObjectId(AcDbStub* s) : m_stub(s) {}
    static const AcDbObjectId kNull;
    bool isNull() const { return m_stub == nullptr; }
    void setNull() { m_stub = nullptr; }
    // Valid: it names an object that was created and not undone.
    bool isValid() const;
    bool isErased() const;
    bool isEffectivelyErased() const { return isErased(); }
    bool isResident() const { return isValid(); }
    AcDbHandle handle() const;
    AcDbDatabase* database() const;
    AcDbDatabase* originalDatabase() const { return database(); }
    AcRxClass* objectClass() const;
    intptr_t asOldId() const { return (intptr_t)m_stub; }
    AcDbObjectId& setFromOldId(intptr_t v) { m_stub = (AcDbStub*)v; return *this; }
    AcDbStub* stub() const { return m_stub; }
    bool operator==(const AcDbObjectId& o) const { return m_stub == o.m_stub; }
    bool operator!=(const AcDbObjectId& o) const { return m_stub != o.m_stub; }
    bool operator<(const AcDbObjectId& o) const;
    bool operator>(const AcDbObjectId& o) const { return o < *this; }
    bool operator<=(const AcDbObjectId& o) const { return !(o < *this); }
    bool operator>=(const AcDbObjectId& o) const { return !(*this < o); }
    operator AcDbStub*() const { return m_stub; }
private:
    AcDbStub* m_stub;
};
typedef AcDbObjectId AcDbHardOwnershipId;
typedef AcDbObjectId AcDbSoftOwnershipId;
typedef AcDbObjectId AcDbHardPointerId;
typedef AcDbObjectId AcDbSoftPointerId;
typedef AcArray<AcDbObjectId> AcDbObjectIdArray;

class ACAD_API AcCmColor {
public:
    enum ColorMethod { kByLayer = 0xC0, kByBlock = 0xC1, kByColor = 0xC2, kByACI = 0xC3, kForeground = 0xC5, kNone = 0xC8 };
    AcCmColor() : m_method(kByLayer), m_index(256), m_rgb(0) {}
    ColorMethod colorMethod() const { return (ColorMethod)m_method; }
    Acad::ErrorStatus setColorMethod(ColorMethod m) { m_method = (Adesk::UInt8)m; return Acad::eOk; }
    Adesk::UInt16 colorIndex() const { return m_index; }
    Acad::ErrorStatus setColorIndex(Adesk::UInt16 i);
    Acad::ErrorStatus setRGB(Adesk::UInt8 r, Adesk::UInt8 g, Adesk::UInt8 b);
    Adesk::UInt8 red() const { return (Adesk::UInt8)(m_rgb >> 16); }
    Adesk::UInt8 green() const { return (Adesk::UInt8)(m_rgb >> 8); }
    Adesk::UInt8 blue() const { return (Adesk::UInt8)m_rgb; }
    Adesk::UInt32 rgb() const { return m_rgb; }
    bool isByLayer() const { return m_method == kByLayer || (m_method == kByACI && m_index == 256); }
    bool isByBlock() const { return m_method == kByBlock || (m_method == kByACI && m_index == 0); }
    bool isByColor() const { return m_method == kByColor; }
    bool isByACI() const { return m_method == kByACI; }
    bool operator==(const AcCmColor& o) const { return m_method == o.m_method && m_index == o.m_index && m_rgb == o.m_rgb; }
    bool operator!=(const AcCmColor& o) const { return !(*this == o); }
private:
    // Eight bytes: every entity holds one.
    Adesk::UInt8 m_method;   // a ColorMethod (all fit a byte)
    Adesk::UInt16 m_index;
    Adesk::UInt32 m_rgb;
};
typedef AcCmColor AcCmEntityColor;

// An entity's transparency: by layer, by block or an alpha (0 clear, 255
// solid). Its 32-bit form, as drawings file it (group 440), holds the method
// in the top byte and the alpha in the low one.
class ACAD_API AcCmTransparency {
public:
    enum transparencyMethod { kByLayer = 0, kByBlock = 1, kByAlpha = 2, kErrorValue = 3 };
    AcCmTransparency() : m_v(0) {}
    explicit AcCmTransparency(Adesk::UInt8 alpha) : m_v((Adesk::UInt32)kByAlpha << 24 | alpha) {}
    // 0 clear .. 1 solid.
    explicit AcCmTransparency(double alphaPercent) : m_v(0) { setAlphaPercent(alphaPercent); }
    void setAlpha(Adesk::UInt8 alpha) { m_v = (Adesk::UInt32)kByAlpha << 24 | alpha; }
    void setAlphaPercent(double alphaPercent);
    void setMethod(transparencyMethod m) { m_v = m == kByAlpha ? ((Adesk::UInt32)kByAlpha << 24 | alpha()) : (Adesk::UInt32)m << 24; }
    transparencyMethod method() const { Adesk::UInt32 m = m_v >> 24; return m <= kByAlpha ? (transparencyMethod)m : kErrorValue; }
    // Solid unless given by an alpha.
    Adesk::UInt8 alpha() const { return isByAlpha() ? (Adesk::UInt8)m_v : 255; }
    double alphaPercent() const { return alpha() / 255.0; }
    bool isByAlpha() const { return method() == kByAlpha; }
    bool isByBlock() const { return method() == kByBlock; }
    bool isByLayer() const { return method() == kByLayer; }
    bool isInvalid() const { return method() == kErrorValue; }
    bool isClear() const { return isByAlpha() && alpha() == 0; }
    bool isSolid() const { return isByAlpha() && alpha() == 255; }
    Adesk::UInt32 serializeOut() const { return m_v; }
    // A value of no known method reads as by layer.
    void serializeIn(Adesk::UInt32 v);
    bool operator==(const AcCmTransparency& o) const { return m_v == o.m_v; }
    bool operator!=(const AcCmTransparency& o) const { return m_v != o.m_v; }
private:
    Adesk::UInt32 m_v;
};

class ACAD_API AcDbExtents {
public:
    AcDbExtents();
    AcDbExtents(const AcGePoint3d& mn, const AcGePoint3d& mx) : m_min(mn), m_max(mx) {}
    AcGePoint3d minPoint() const { return m_min; }
    AcGePoint3d maxPoint() const { return m_max; }
    Acad::ErrorStatus set(const AcGePoint3d& mn, const AcGePoint3d& mx);
    void addPoint(const AcGePoint3d& p);
    void addPoints(const AcGePoint3dArray& pts) { for (const auto& p : pts) addPoint(p); }
    void addExt(const AcDbExtents& e);
    void expandBy(const AcGeVector3d& v);
    void transformBy(const AcGeMatrix3d& m);
    bool isValid() const { return m_min.x <= m_max.x && m_min.y <= m_max.y && m_min.z <= m_max.z; }
private:
    AcGePoint3d m_min, m_max;
};

ACAD_API bool acdbIsAnonymousName(const ACHAR* name);

class ACAD_API AcDbObject : public AcRxObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbObject);
    AcDbObject();
    ~AcDbObject() override;
    AcDbObject(const AcDbObject&) = delete;
    AcDbObject& operator=(const AcDbObject&) = delete;
    // Objects a reader makes come from large chunks; the rest from the heap.
    static void* operator new(size_t n);
    static void operator delete(void* p);
    // Over-aligned classes keep to the heap.
    static void* operator new(size_t n, std::align_val_t a) { return ::operator new(n, a); }
    static void operator delete(void* p, std::align_val_t a) { ::operator delete(p, a); }

    AcDbObjectId objectId() const { return AcDbObjectId(m_stub); }
    AcDbObjectId id() const { return objectId(); }
    AcDbObjectId ownerId() const { return m_owner; }
    virtual Acad::ErrorStatus setOwnerId(AcDbObjectId owner);
    AcDbDatabase* database() const;
    AcDbHandle handle() const { return objectId().handle(); }
    void getAcDbHandle(AcDbHandle& h) const { h = handle(); }

    bool isErased() const;
    Acad::ErrorStatus erase(bool erasing = true);
    // Ends an open; the last close of a new object that was never added frees nothing.
    virtual Acad::ErrorStatus close();
    Acad::ErrorStatus cancel() { return close(); }
    Acad::ErrorStatus upgradeOpen();
    Acad::ErrorStatus downgradeOpen();
    bool isReadEnabled() const { return m_readers > 0 || m_writing || m_stub == nullptr; }
    bool isWriteEnabled() const { return m_writing || m_stub == nullptr; }
    bool isNotifyEnabled() const { return m_notify; }
    bool isNewObject() const { return m_stub == nullptr; }
    bool isDBRO() const { return m_stub != nullptr; }
    void assertReadEnabled() const {}
    void assertWriteEnabled(bool = true, bool = true) {}
    void assertNotifyEnabled() const {}

    // Xdata: with a name, that application's chain; without, all of them.
    virtual resbuf* xData(const ACHAR* regappName = nullptr) const;
    virtual Acad::ErrorStatus setXData(const resbuf* xdata);
    Acad::ErrorStatus xDataTransformBy(const AcGeMatrix3d& m);
    bool hasXData(const ACHAR* regappName) const;

    AcDbObjectId extensionDictionary() const;
    Acad::ErrorStatus createExtensionDictionary();
    Acad::ErrorStatus releaseExtensionDictionary();

    void addPersistentReactor(AcDbObjectId id);
    Acad::ErrorStatus removePersistentReactor(AcDbObjectId id);
    const AcDbObjectIdArray& persistentReactors() const;
    AcDbVoidPtrArray* reactors() const { return nullptr; }

    virtual Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer);
    virtual Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const;
    virtual Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer);
    virtual Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const;
    // Copy through a DWG filer: a new object of the same class holding the same fields.
    AcRxObject* clone() const override;
    virtual Acad::ErrorStatus subErase(bool) { return Acad::eOk; }
    virtual Acad::ErrorStatus subClose() { return Acad::eOk; }
    // Copying in a database and into another: deepCloneObjects, wblockCloneObjects and insert call
    // these for each object they copy once its fields are in place, so a class can add to its copy.
    // Called directly, the object is copied into the owner (the copy comes back in clone).
    Acad::ErrorStatus deepClone(AcDbObject* owner, AcDbObject*& clone, AcDbIdMapping& idMap, Adesk::Boolean isPrimary = true) const {
        return subDeepClone(owner, clone, idMap, isPrimary);
    }
    Acad::ErrorStatus wblockClone(AcRxObject* owner, AcDbObject*& clone, AcDbIdMapping& idMap, Adesk::Boolean isPrimary = true) const {
        return subWblockClone(owner, clone, idMap, isPrimary);
    }

    struct XData;
    // Internal state used by the database and its transactions.
    AcDbStub* stubPtr() const { return m_stub; }
    void setStubPtr(AcDbStub* s) { m_stub = s; }
    short& readerCount() { return m_readers; }
    bool& writeFlag() { return m_writing; }
    bool& notifyFlag() { return m_notify; }
    XData* xdataStore() const;
    void setXdataStore(std::unique_ptr<XData> x);
    void setExtensionDictionaryId(AcDbObjectId id);
    void setPersistentReactors(const AcDbObjectIdArray& a);
    void setOwnerIdRaw(AcDbObjectId id) { m_owner = id; }

protected:
    virtual Acad::ErrorStatus subDeepClone(AcDbObject* owner, AcDbObject*& clone, AcDbIdMapping& idMap,
                                           Adesk::Boolean isPrimary = true) const;
    virtual Acad::ErrorStatus subWblockClone(AcRxObject* owner, AcDbObject*& clone, AcDbIdMapping& idMap,
                                             Adesk::Boolean isPrimary = true) const;

private:
    // The DXF reader fills the commonest classes' fields in place.
    friend class ZkDxfFields;
    // An entity's seldom-set properties are held with the extras.
    friend class AcDbEntity;
    // The extension dictionary, persistent reactors and xdata, which most
    // objects do not have: held apart, so an object without them is small.
    struct Extras;
    Extras& extras();
    void dropEmptyExtras();
    AcDbStub* m_stub;
    AcDbObjectId m_owner;
    std::unique_ptr<Extras> m_extras;
    short m_readers;
    bool m_writing;
    bool m_notify;
};

class ACAD_API AcDbEntity : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbEntity);
    AcDbEntity();
    ~AcDbEntity() override;

    AcDbObjectId blockId() const { return ownerId(); }
    AcString layer() const;
    AcDbObjectId layerId() const { return m_layerId; }
    // Drawn highlighted or plainly again; the host records each in its
    // redraw log (acedHostRedrawLog, modes 3 and 4).
    Acad::ErrorStatus highlight() const;
    Acad::ErrorStatus unhighlight() const;
    Acad::ErrorStatus setLayer(const ACHAR* name, bool doSubents = true, bool allowHiddenLayer = false);
    Acad::ErrorStatus setLayer(AcDbObjectId id, bool doSubents = true, bool allowHiddenLayer = false);
    AcString linetype() const;
    AcDbObjectId linetypeId() const { return m_linetypeId; }
    Acad::ErrorStatus setLinetype(const ACHAR* name, bool doSubents = true);
    Acad::ErrorStatus setLinetype(AcDbObjectId id, bool doSubents = true);
    AcCmColor color() const { return m_color; }
    Acad::ErrorStatus setColor(const AcCmColor& c, bool doSubents = true);
    Adesk::UInt16 colorIndex() const { return m_color.colorIndex(); }
    Acad::ErrorStatus setColorIndex(Adesk::UInt16 i, bool doSubents = true);
    double linetypeScale() const { return m_ltscale; }
    Acad::ErrorStatus setLinetypeScale(double s, bool doSubents = true);
    AcDb::LineWeight lineWeight() const { return (AcDb::LineWeight)m_lineweight; }
    Acad::ErrorStatus setLineWeight(AcDb::LineWeight w, bool doSubents = true);
    AcDb::Visibility visibility() const { return (AcDb::Visibility)m_visibility; }
    Acad::ErrorStatus setVisibility(AcDb::Visibility v, bool doSubents = true);
    AcCmTransparency transparency() const;
    Acad::ErrorStatus setTransparency(const AcCmTransparency& t, bool doSubents = true);
    // The material: an entry of the drawing's "ACAD_MATERIAL" dictionary; null by layer.
    AcDbObjectId materialId() const;
    // The material's name, "ByLayer" without one.
    AcString material() const;
    Acad::ErrorStatus setMaterial(const ACHAR* name, bool doSubents = true);
    Acad::ErrorStatus setMaterial(AcDbObjectId id, bool doSubents = true);
    // The plot style name: an entry of the "ACAD_PLOTSTYLENAME" dictionary; null by layer.
    AcDbObjectId plotStyleNameId() const;
    AcDb::PlotStyleNameType getPlotStyleNameId(AcDbObjectId& id) const;
    // The plot style's name, "ByLayer" without one.
    AcString plotStyleName() const;
    Acad::ErrorStatus setPlotStyleName(const ACHAR* name, bool doSubents = true);
    Acad::ErrorStatus setPlotStyleName(AcDb::PlotStyleNameType type, AcDbObjectId id = AcDbObjectId::kNull, bool doSubents = true);
    // Layer "0", colour and linetype by layer, from the given or the working database.
    void setDatabaseDefaults(AcDbDatabase* db = nullptr);
    void setPropertiesFrom(const AcDbEntity* other, bool doSubents = true);
    // Marks the graphics for regeneration (only while open for write). The
    // mark stays until taken back with false; a transaction records it, so
    // an abort takes it back with the other changes.
    void recordGraphicsModified(bool setModified = true);
    bool isModifiedGraphics() const;

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) { return subTransformBy(m); }
    Acad::ErrorStatus getTransformedCopy(const AcGeMatrix3d& m, AcDbEntity*& ent) const { return subGetTransformedCopy(m, ent); }
    Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const { return subGetGeomExtents(ext); }
    Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const { return subExplode(entitySet); }
    void list() const { subList(); }
    // Draws the entity's geometry (the caller sets the traits); false asks for viewportDraw.
    Adesk::Boolean worldDraw(AcGiWorldDraw* wd) { return subWorldDraw(wd); }
    Adesk::Boolean worldDraw(AcGiWorldDraw* wd) const { return const_cast<AcDbEntity*>(this)->subWorldDraw(wd); }
    void viewportDraw(AcGiViewportDraw* vd) { subViewportDraw(vd); }
    Acad::ErrorStatus getGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnapModes, AcDbIntArray& geomIds) const {
        return subGetGripPoints(pts, osnapModes, geomIds);
    }
    Acad::ErrorStatus moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) { return subMoveGripPointsAt(indices, offset); }
    Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& pts) const { return subGetStretchPoints(pts); }
    Acad::ErrorStatus moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) { return subMoveStretchPointsAt(indices, offset); }
    Acad::ErrorStatus getOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr gsMarker, const AcGePoint3d& pick, const AcGePoint3d& last,
                                     const AcGeMatrix3d& view, AcGePoint3dArray& snaps, AcDbIntArray& geomIds) const {
        return subGetOsnapPoints(mode, gsMarker, pick, last, view, snaps, geomIds);
    }

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

protected:
    // By default an entity draws the pieces it explodes into; nothing when it does not explode.
    virtual Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd);
    virtual void subViewportDraw(AcGiViewportDraw*) {}
    virtual Acad::ErrorStatus subTransformBy(const AcGeMatrix3d&) { return Acad::eNotApplicable; }
    virtual Acad::ErrorStatus subGetTransformedCopy(const AcGeMatrix3d& m, AcDbEntity*& ent) const;
    virtual Acad::ErrorStatus subGetGeomExtents(AcDbExtents&) const { return Acad::eInvalidExtents; }
    virtual Acad::ErrorStatus subExplode(AcDbVoidPtrArray&) const { return Acad::eNotApplicable; }
    virtual void subList() const;
    virtual Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray&, AcDbIntArray&, AcDbIntArray&) const { return Acad::eOk; }
    // An entity as a whole: any grip moves all of it.
    virtual Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
        return indices.isEmpty() ? Acad::eOk : subTransformBy(AcGeMatrix3d::translation(offset));
    }
    virtual Acad::ErrorStatus subGetStretchPoints(AcGePoint3dArray& pts) const {
        AcDbIntArray a, b;
        return subGetGripPoints(pts, a, b);
    }
    virtual Acad::ErrorStatus subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
        return subMoveGripPointsAt(indices, offset);
    }
    virtual Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode, Adesk::IntPtr, const AcGePoint3d&, const AcGePoint3d&,
                                                const AcGeMatrix3d&, AcGePoint3dArray&, AcDbIntArray&) const {
        return Acad::eOk;
    }

private:
    friend class ZkDxfFields;
    // Transparency, material and plot style name, set unchecked; held with
    // the object's extras, and only while one is not by layer.
    void setSeldomProperties(const AcCmTransparency& t, AcDbObjectId material, AcDbObjectId plotStyleName);
    // In this order the fields fill the object part's tail without padding.
    // Line weights are filed as 16-bit numbers, so that is what is kept.
    AcCmColor m_color;
    Adesk::Int16 m_lineweight;
    Adesk::UInt8 m_visibility;
    AcDbObjectId m_layerId;
    AcDbObjectId m_linetypeId;
    double m_ltscale;
};

// Deep-clone result: source id -> clone id.
class ACAD_API AcDbIdPair {
public:
    AcDbIdPair() : m_cloned(false), m_primary(false), m_owner(false) {}
    AcDbIdPair(AcDbObjectId key, AcDbObjectId value, bool isCloned, bool isPrimary = false, bool isOwnerXlated = true)
        : m_key(key), m_value(value), m_cloned(isCloned), m_primary(isPrimary), m_owner(isOwnerXlated) {}
    AcDbObjectId key() const { return m_key; }
    AcDbObjectId value() const { return m_value; }
    bool isCloned() const { return m_cloned; }
    bool isPrimary() const { return m_primary; }
    bool isOwnerXlated() const { return m_owner; }
    void setKey(AcDbObjectId k) { m_key = k; }
    void setValue(AcDbObjectId v) { m_value = v; }
    void setIsCloned(bool b) { m_cloned = b; }
    void setIsPrimary(bool b) { m_primary = b; }
    void setIsOwnerXlated(bool b) { m_owner = b; }
private:
    AcDbObjectId m_key, m_value;
    bool m_cloned, m_primary, m_owner;
};

class ACAD_API AcDbIdMapping {
public:
    AcDbIdMapping();
    ~AcDbIdMapping();
    Acad::ErrorStatus assign(const AcDbIdPair& pair);
    bool compute(AcDbIdPair& pair) const;
    bool del(AcDbObjectId key);
    AcDbDatabase* destDb() const { return m_dest; }
    AcDbDatabase* origDb() const { return m_orig; }
    void setDestDb(AcDbDatabase* d) { m_dest = d; }
    void setOrigDb(AcDbDatabase* d) { m_orig = d; }
    AcDb::DeepCloneType deepCloneContext() const { return m_context; }
    AcDb::DuplicateRecordCloning duplicateRecordCloning() const { return m_drc; }
    void setDeepCloneContext(AcDb::DeepCloneType t) { m_context = t; }
    void setDuplicateRecordCloning(AcDb::DuplicateRecordCloning d) { m_drc = d; }
    int numPairs() const { return (int)m_pairs.size(); }
    const AcDbIdPair& pairAt(int i) const { return m_pairs[i]; }
    void clear() { m_pairs.clear(); m_index.clear(); }
private:
    std::vector<AcDbIdPair> m_pairs;
    std::vector<std::pair<AcDbStub*, int>> m_index;
    AcDbDatabase* m_dest;
    AcDbDatabase* m_orig;
    AcDb::DeepCloneType m_context;
    AcDb::DuplicateRecordCloning m_drc;
    friend class AcDbIdMappingIter;
};

class ACAD_API AcDbIdMappingIter {
public:
    explicit AcDbIdMappingIter(const AcDbIdMapping& m) : m_map(m), m_i(0) {}
    Acad::ErrorStatus iterateOn(const AcDbIdMapping&) { m_i = 0; return Acad::eOk; }
    void start() { m_i = 0; }
    bool getMap(AcDbIdPair& p) { if (done()) return false; p = m_map.pairAt(m_i); return true; }
    bool next() { ++m_i; return !done(); }
    bool done() { return m_i >= m_map.numPairs(); }
private:
    const AcDbIdMapping& m_map;
    int m_i;
};

// What a read repaired instead of refusing the drawing, counted by kind (as RECOVER lists it).
// The DXF type of an object kept as read because no class here knows it
// ("PROXY" …); null for the objects of known classes.
ACAD_API const ACHAR* acdbKeptAsReadType(const AcDbObject* obj);

class ACAD_API AcDbReadRepairs {
public:
    struct Kind {
        std::wstring one, many;   // "empty header section", "empty header sections"
        int count;
    };
    void add(const std::wstring& one, const std::wstring& many);
    void clear() { m_kinds.clear(); }
    int count() const;                          // all repairs
    int count(const std::wstring& one) const;   // of one kind, named as in `one`
    const std::vector<Kind>& kinds() const { return m_kinds; }
    // "2 text style names in DIMSTYLE, 1 empty header section" ("" when none).
    std::wstring summary() const;
private:
    std::vector<Kind> m_kinds;
};

class ACAD_API AcDbDatabase : public AcRxObject {
public:
    static AcRxClass* desc();
    AcRxClass* isA() const override { return desc(); }
    AcDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
    ~AcDbDatabase() override;

    // Reading and writing drawings (DXF whatever the extension).
    Acad::ErrorStatus readDwgFile(const ACHAR* fileName, int shareMode = 0x40, bool allowCPConversion = false,
                                  const wchar_t* password = nullptr);
    Acad::ErrorStatus readDxfFile(const ACHAR* fileName) { return readDwgFile(fileName); }
    Acad::ErrorStatus saveAs(const ACHAR* fileName, bool bBakAndRename = true, AcDb::AcDbDwgVersion ver = AcDb::kDHL_CURRENT,
                             const void* security = nullptr);
    Acad::ErrorStatus saveAs(const ACHAR* fileName, const void* security) { return saveAs(fileName, true, AcDb::kDHL_CURRENT, security); }
    Acad::ErrorStatus dxfOut(const ACHAR* fileName, int precision = 16, AcDb::AcDbDwgVersion ver = AcDb::kDHL_CURRENT);
    Acad::ErrorStatus dxfIn(const ACHAR* fileName) { return readDwgFile(fileName); }
    Acad::ErrorStatus getFilename(const ACHAR*& name) const;
    const ACHAR* filename() const;
    AcDb::AcDbDwgVersion originalFileVersion() const;
    AcDb::AcDbDwgVersion lastSavedAsVersion() const;
    // The text of the last read or write failure ("" when none).
    const ACHAR* lastError() const;
    // Notes of the last read: what was kept or skipped without being understood (one per line).
    const ACHAR* readNotes() const;
    // What the last read repaired: unusable values dropped or resolved, missing parts made.
    const AcDbReadRepairs& lastReadRepairs() const;

    // Tables and dictionaries.
    Acad::ErrorStatus getBlockTable(AcDbBlockTable*& t, AcDb::OpenMode m = AcDb::kForRead);
    Acad::ErrorStatus getLayerTable(AcDbLayerTable*& t, AcDb::OpenMode m = AcDb::kForRead);
    Acad::ErrorStatus getTextStyleTable(AcDbTextStyleTable*& t, AcDb::OpenMode m = AcDb::kForRead);
    Acad::ErrorStatus getLinetypeTable(AcDbLinetypeTable*& t, AcDb::OpenMode m = AcDb::kForRead);
    Acad::ErrorStatus getDimStyleTable(AcDbDimStyleTable*& t, AcDb::OpenMode m = AcDb::kForRead);
    Acad::ErrorStatus getRegAppTable(AcDbRegAppTable*& t, AcDb::OpenMode m = AcDb::kForRead);
    Acad::ErrorStatus getViewTable(AcDbViewTable*& t, AcDb::OpenMode m = AcDb::kForRead);
    Acad::ErrorStatus getSymbolTable(AcDbBlockTable*& t, AcDb::OpenMode m = AcDb::kForRead) { return getBlockTable(t, m); }
    Acad::ErrorStatus getSymbolTable(AcDbLayerTable*& t, AcDb::OpenMode m = AcDb::kForRead) { return getLayerTable(t, m); }
    Acad::ErrorStatus getSymbolTable(AcDbTextStyleTable*& t, AcDb::OpenMode m = AcDb::kForRead) { return getTextStyleTable(t, m); }
    Acad::ErrorStatus getSymbolTable(AcDbLinetypeTable*& t, AcDb::OpenMode m = AcDb::kForRead) { return getLinetypeTable(t, m); }
    Acad::ErrorStatus getSymbolTable(AcDbDimStyleTable*& t, AcDb::OpenMode m = AcDb::kForRead) { return getDimStyleTable(t, m); }
    Acad::ErrorStatus getSymbolTable(AcDbRegAppTable*& t, AcDb::OpenMode m = AcDb::kForRead) { return getRegAppTable(t, m); }
    Acad::ErrorStatus getSymbolTable(AcDbViewTable*& t, AcDb::OpenMode m = AcDb::kForRead) { return getViewTable(t, m); }
    AcDbObjectId blockTableId() const;
    AcDbObjectId layerTableId() const;
    AcDbObjectId textStyleTableId() const;
    AcDbObjectId linetypeTableId() const;
    AcDbObjectId dimStyleTableId() const;
    AcDbObjectId regAppTableId() const;
    AcDbObjectId viewTableId() const;
    AcDbObjectId namedObjectsDictionaryId() const;
    AcDbObjectId groupDictionaryId() const;
    Acad::ErrorStatus getNamedObjectsDictionary(AcDbDictionary*& d, AcDb::OpenMode m = AcDb::kForRead);
    Acad::ErrorStatus getGroupDictionary(AcDbDictionary*& d, AcDb::OpenMode m = AcDb::kForRead);
    AcDbObjectId currentSpaceId() const;
    AcDbObjectId modelSpaceId() const;
    AcDbObjectId paperSpaceId() const;
    // The paper-space viewport (the first viewport of the paper-space block); null when none.
    AcDbObjectId paperSpaceVportId() const;
    AcDbObjectId byLayerLinetype() const;
    AcDbObjectId byBlockLinetype() const;
    AcDbObjectId continuousLinetype() const;
    AcDbObjectId layerZero() const;

    // Objects and handles.
    Acad::ErrorStatus addAcDbObject(AcDbObjectId& id, AcDbObject* obj);
    Acad::ErrorStatus addAcDbObject(AcDbObject* obj) { AcDbObjectId id; return addAcDbObject(id, obj); }
    // The id of a live object with that handle (createIfNotFound is honoured while reading only).
    Acad::ErrorStatus getAcDbObjectId(AcDbObjectId& id, bool createIfNotFound, const AcDbHandle& h, Adesk::UInt32 xrefId = 0);
    AcDbHandle handseed() const;
    Adesk::Int32 approxNumObjects() const;

    // Header values.
    AcDbObjectId clayer() const;
    Acad::ErrorStatus setClayer(AcDbObjectId id);
    AcDbObjectId textstyle() const;
    Acad::ErrorStatus setTextstyle(AcDbObjectId id);
    AcDbObjectId dimstyle() const;
    Acad::ErrorStatus setDimstyle(AcDbObjectId id);
    AcDbObjectId celtype() const;
    Acad::ErrorStatus setCeltype(AcDbObjectId id);
    AcCmColor cecolor() const;
    Acad::ErrorStatus setCecolor(const AcCmColor& c);
    double celtscale() const;
    Acad::ErrorStatus setCeltscale(double v);
    double ltscale() const;
    Acad::ErrorStatus setLtscale(double v);
    double textsize() const;
    Acad::ErrorStatus setTextsize(double v);
    double dimscale() const;
    Acad::ErrorStatus setDimscale(double v);
    Adesk::Int16 lunits() const;
    Acad::ErrorStatus setLunits(Adesk::Int16 v);
    Adesk::Int16 luprec() const;
    Acad::ErrorStatus setLuprec(Adesk::Int16 v);
    Adesk::Int16 aunits() const;
    Acad::ErrorStatus setAunits(Adesk::Int16 v);
    Adesk::Int16 auprec() const;
    Acad::ErrorStatus setAuprec(Adesk::Int16 v);
    double angbase() const;
    Acad::ErrorStatus setAngbase(double v);
    bool angdir() const;
    Acad::ErrorStatus setAngdir(bool v);
    Adesk::Int16 pdmode() const;
    Acad::ErrorStatus setPdmode(Adesk::Int16 v);
    double pdsize() const;
    Acad::ErrorStatus setPdsize(double v);
    AcDb::UnitsValue insunits() const;
    Acad::ErrorStatus setInsunits(AcDb::UnitsValue v);
    AcDb::MeasurementValue measurement() const;
    Acad::ErrorStatus setMeasurement(AcDb::MeasurementValue v);
    bool tilemode() const;
    Acad::ErrorStatus setTilemode(bool v);
    AcGePoint3d insbase() const;
    Acad::ErrorStatus setInsbase(const AcGePoint3d& p);
    AcGePoint3d extmin() const;
    AcGePoint3d extmax() const;
    Acad::ErrorStatus setExtmin(const AcGePoint3d& p);
    Acad::ErrorStatus setExtmax(const AcGePoint3d& p);
    Acad::ErrorStatus updateExt(bool doBestFit = false);
    AcGePoint3d ucsorg() const;
    AcGeVector3d ucsxdir() const;
    AcGeVector3d ucsydir() const;
    Acad::ErrorStatus setUcs(const AcGePoint3d& origin, const AcGeVector3d& x, const AcGeVector3d& y);
    AcDb::LineWeight celweight() const;
    Acad::ErrorStatus setCelweight(AcDb::LineWeight w);
    bool lineWeightDisplay() const;
    Acad::ErrorStatus setLineWeightDisplay(bool v);
    bool isPartiallyOpened() const { return false; }
    // The preview kept with the drawing (saved as the DXF THUMBNAILIMAGE section): a
    // device-independent bitmap, BITMAPINFOHEADER then pixels; null when there is none.
    void* thumbnailBitmap() const;
    size_t thumbnailBitmapSize() const;
    // Keeps a copy of the bitmap's bytes; null or size 0 removes the preview.
    Acad::ErrorStatus setThumbnailBitmap(const void* dib, size_t size);
    // Any other header variable by its DXF name ("$ACADVER" …) as text; false when not kept.
    bool getHeaderVariable(const ACHAR* name, AcString& value) const;

    // Blocks between databases.
    Acad::ErrorStatus insert(AcDbObjectId& blockId, const ACHAR* blockName, AcDbDatabase* source, bool preserveSourceDatabase = true);
    Acad::ErrorStatus insert(AcDbObjectId& blockId, const ACHAR* sourceBlockName, const ACHAR* destinationBlockName,
                             AcDbDatabase* source, bool preserveSourceDatabase = true);
    Acad::ErrorStatus insert(const AcGeMatrix3d& xform, AcDbDatabase* source, bool preserveSourceDatabase = true);
    Acad::ErrorStatus wblock(AcDbDatabase*& output, const AcDbObjectIdArray& ids, const AcGePoint3d& basePoint);
    Acad::ErrorStatus wblock(AcDbDatabase*& output, AcDbObjectId blockId);
    Acad::ErrorStatus wblock(AcDbDatabase*& output);
    Acad::ErrorStatus deepCloneObjects(AcDbObjectIdArray& ids, AcDbObjectId& owner, AcDbIdMapping& idMap, bool deferXlation = false);
    Acad::ErrorStatus wblockCloneObjects(AcDbObjectIdArray& ids, AcDbObjectId& owner, AcDbIdMapping& idMap,
                                         AcDb::DuplicateRecordCloning drc, bool deferXlation = false);
    Acad::ErrorStatus loadLineTypeFile(const ACHAR* ltName, const ACHAR* fileName);
    Acad::ErrorStatus purge(AcDbObjectIdArray& ids);

    AcTransactionManager* transactionManager() const;
    // Transient reactors told of appends, modifications and erasures (dbreactor.h).
    void addReactor(AcDbDatabaseReactor* reactor) const;
    void removeReactor(AcDbDatabaseReactor* reactor) const;

    struct Impl;
    Impl* impl() const { return m_impl; }
private:
    Impl* m_impl;
};

// Opening objects by id.
ACAD_API Acad::ErrorStatus acdbOpenObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode = AcDb::kForRead, bool openErased = false);
ACAD_API Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode = AcDb::kForRead, bool openErased = false);
ACAD_API Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode = AcDb::kForRead, bool openErased = false);
// Opens with a class check: a wrong class gives eNotThatKindOfClass and leaves nothing open.
ACAD_API Acad::ErrorStatus acdbOpenObjectOfClass(AcDbObject*& obj, AcDbObjectId id, AcRxClass* cls, AcDb::OpenMode mode, bool openErased);
template <class T>
inline Acad::ErrorStatus acdbOpenObject(T*& obj, AcDbObjectId id, AcDb::OpenMode mode = AcDb::kForRead, bool openErased = false) {
    AcDbObject* o = nullptr;
    Acad::ErrorStatus es = acdbOpenObjectOfClass(o, id, T::desc(), mode, openErased);
    obj = es == Acad::eOk ? static_cast<T*>(o) : nullptr;
    return es;
}

// The database's UCS (UCSORG, UCSXDIR, UCSYDIR) as the matrix from UCS to WCS; the working database when null.
ACAD_API bool acdbUcsMatrix(AcGeMatrix3d& mat, AcDbDatabase* db = nullptr);
ACAD_API Acad::ErrorStatus acdbGetAdsName(ads_name name, AcDbObjectId id);
ACAD_API Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name);
// Definition lists: -1 entity name, 0 type, 5 handle, 330 owner, then the DXF fields.
ACAD_API resbuf* acdbEntGet(const ads_name ent);
ACAD_API resbuf* acdbEntGetX(const ads_name ent, const resbuf* apps);
ACAD_API int acdbEntMod(const resbuf* list);
ACAD_API int acdbEntDel(const ads_name ent);
ACAD_API int acdbHandEnt(const ACHAR* handle, ads_name ent);
ACAD_API int acdbRegApp(const ACHAR* appName);

// The host's services: the working database.
class ACAD_API AcDbHostApplicationServices {
public:
    AcDbDatabase* workingDatabase() const;
    void setWorkingDatabase(AcDbDatabase* db);
    // Finds support files (the linetype file) by name: the path when it exists, else the support folder.
    Acad::ErrorStatus findFile(ACHAR* fileOut, int nBufferLength, const ACHAR* fileName, AcDbDatabase* db = nullptr);
};
ACAD_API AcDbHostApplicationServices* acdbHostApplicationServices();
ACAD_API const ACHAR* acdbErrorStatusText(Acad::ErrorStatus es);
// Draws model space into the database's preview bitmap (160 x 120 pixels, 24 bits:
// black on white, fitted). The staged module "AcBlock.arx" exports it as
// acdbMakeDrawingPreview. eInvalidInput for a null database.
ACAD_API Acad::ErrorStatus acdbMakePreviewBitmap(AcDbDatabase* db);
// The preview a drawing file keeps, read without reading the drawing: a new
// bitmap (the caller deletes it) and no palette (the bitmap holds its own
// colours). False, both null, for a file without a readable preview.
struct HBITMAP__;
struct HPALETTE__;
ACAD_API Adesk::Boolean acdbGetPreviewBitmapFromDwg(const ACHAR* file, HBITMAP__** bitmap, HPALETTE__** palette);
// The same preview as the bytes of a packed bitmap (header, then pixels); it
// makes no window-layer object, so a worker thread may read with it.
ACAD_API bool zkGetPreviewDibFromDwg(const ACHAR* file, std::vector<unsigned char>& dib);
#include "dbreactor.h"
