// Test plug-ins for objects kept while their module is away.
// zk_kept_plugin: the class ZkKeptRing (a ring drawn by the module's own code,
// a label in its DXF fields and a cache only its DWG stream holds); ZKRING
// adds one at a typed point with a typed label, ZKRINGS prints every ring of
// model space. The module deletes its class when it unloads.
// zk_kept_tools (ZK_KEPT_TOOLS): what a user does with a drawing meanwhile:
// ZKLISTALL lists every entity of model space, ZKDRAWALL draws them all,
// ZKSAVEAS saves the drawing to a typed file.
#include <string>
#include <vector>
#include "aced.h"
#include "arxHeaders.h"

namespace {
// One source builds two modules, chosen by ZK_KEPT_TOOLS, and both reach the drawing through curDb
// and forEachModelEntity. In each, acrxEntryPoint registers the commands when the host sends
// kInitAppMsg. The ring module also registers its class there, and takes both back on
// kUnloadAppMsg. The tools module never names ZkKeptRing: it works through AcDbEntity and the
// database, so its commands do not depend on the ring's class being loaded.
AcDbDatabase* curDb() { return acdbHostApplicationServices()->workingDatabase(); }

// Every entity of model space, open for read, in order.
template <class F>
void forEachModelEntity(F f) {
    AcDbBlockTable* bt = nullptr;
    if (curDb()->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return;
    AcDbBlockTableRecord* ms = nullptr;
    Acad::ErrorStatus es = bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForRead);
    // Closed before es is tested, so the table is released on the failing path as well.
    bt->close();
    if (es != Acad::eOk) return;
    AcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    for (; it && !it->done(); it->step()) {
        AcDbEntity* e = nullptr;
        // The continue still runs it->step(), so an entity that cannot be opened is skipped and
        // the walk goes on.
        if (it->getEntity(e, AcDb::kForRead) != Acad::eOk) continue;
        // The entity is closed right after the callback, so f must neither close it nor keep the
        // pointer.
        f(e);
        e->close();
    }
    delete it;
    ms->close();
}
}  // namespace

#ifndef ZK_KEPT_TOOLS
class ZkKeptRing : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(ZkKeptRing);
    AcGePoint3d center;
    double radius = 1;
    std::wstring label;
    std::vector<int> cache;
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override {
        wd->geometry().circle(center, radius, AcGeVector3d::kZAxis);
        return Adesk::kTrue;
    }
    // dwgInFields reads back exactly this sequence: base fields, centre, radius, label, count,
    // then the cache values. A change here needs the same change there, or every later field is
    // read from the wrong place.
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override {
        AcDbEntity::dwgOutFields(f);
        f->writePoint3d(center);
        f->writeDouble(radius);
        f->writeString(label.c_str());
        f->writeInt32((Adesk::Int32)cache.size());
        for (int v : cache) f->writeInt32(v);
        return f->filerStatus();
    }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override {
        Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
        if (es != Acad::eOk) return es;
        f->readPoint3d(&center);
        f->readDouble(&radius);
        f->readString(label);
        Adesk::Int32 n = 0;
        f->readInt32(&n);
        // The count comes from the stream, so it is held to 0 to 1000 before it sizes the cache.
        // On refusal the centre, radius and label have already been overwritten.
        if (n < 0 || n > 1000) return Acad::eInvalidInput;
        cache.assign(n, 0);
        for (int& v : cache) {
            Adesk::Int32 x = 0;
            f->readInt32(&x);
            v = x;
        }
        return f->filerStatus();
    }
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
        AcDbEntity::dxfOutFields(f);
        // The subclass marker separates the ring's own groups from those the base class wrote
        // before it.
        f->writeString(100, L"ZkKeptRing");
        f->writePoint3d(10, center);
        f->writeDouble(40, radius);
        f->writeString(1, label.c_str());
        return f->filerStatus();
    }
};
// ZKKEPTRING is the DXF name, the entity type the test looks for in the saved files.
ACRX_DXF_DEFINE_MEMBERS(ZkKeptRing, AcDbEntity, AcDb::kDHL_CURRENT, 0, 0, ZKKEPTRING, ZkKeptPlugin)

namespace {
void addRing() {
    ads_point at;
    ACHAR label[256];
    if (acedGetPoint(nullptr, L"\nCentre: ", at) != RTNORM) return;
    // The 1 lets the label contain spaces, so only Enter ends it. Nothing has been allocated yet,
    // so a cancel at either prompt can simply return.
    if (acedGetString(1, L"\nLabel: ", label, 256) != RTNORM) return;
    auto* r = new ZkKeptRing;
    r->center.set(at[0], at[1], at[2]);
    r->radius = 2.5;
    r->label = label;
    r->cache = {3, 1, 4, 1, 5};
    r->setDatabaseDefaults(curDb());
    AcDbBlockTable* bt = nullptr;
    AcDbBlockTableRecord* ms = nullptr;
    if (curDb()->getBlockTable(bt, AcDb::kForRead) == Acad::eOk) {
        bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite);
        bt->close();
    }
    // Once appended, the ring belongs to the database and is closed, not deleted; its handle is
    // printed only then. If the block table could not be opened, ms is still null and the ring is
    // deleted instead.
    if (ms && ms->appendAcDbEntity(r) == Acad::eOk) {
        acutPrintf(L"\nRing %ls added.", r->handle().toString().c_str());
        r->close();
    } else {
        delete r;
    }
    if (ms) ms->close();
}
void printRings() {
    forEachModelEntity([](AcDbEntity* e) {
        ZkKeptRing* r = ZkKeptRing::cast(e);
        if (!r) return;
        std::wstring cache;
        // The values are joined without a separator, so {3, 1, 4, 1, 5} prints as 31415.
        for (int v : r->cache) cache += std::to_wstring(v);
        acutPrintf(L"\nRing %ls at %g,%g r %g label \"%ls\" layer %ls cache %ls.", r->handle().toString().c_str(),
                   r->center.x, r->center.y, r->radius, r->label.c_str(), r->layer().kwszPtr(), cache.c_str());
    });
}
}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
    if (msg == AcRx::kInitAppMsg) {
        // An application is locked by default, and ARXUNLOAD would be refused without this.
        acrxDynamicLinker->unlockApplication(appId);
        // The class must be initialised before acrxBuildClassHierarchy, which links it into the
        // runtime class tree.
        ZkKeptRing::rxInit();
        acrxBuildClassHierarchy();
        acedRegCmds->addCommand(L"ZK_KEPT_PLUGIN", L"ZKRING", L"ZKRING", ACRX_CMD_MODAL, addRing);
        acedRegCmds->addCommand(L"ZK_KEPT_PLUGIN", L"ZKRINGS", L"ZKRINGS", ACRX_CMD_MODAL, printRings);
    } else if (msg == AcRx::kUnloadAppMsg) {
        // The commands go first, since they point at functions in the module being unloaded and
        // one of them uses the class deleted next.
        acedRegCmds->removeGroup(L"ZK_KEPT_PLUGIN");
        deleteAcRxClass(ZkKeptRing::desc());
    }
    return AcRx::kRetOK;
}
#else
namespace {
void listAll() {
    forEachModelEntity([](AcDbEntity* e) {
        // isA() gives the object's class at run time, so a ring is listed as AcDbZkRawEntity while
        // its module is away, as the test expects.
        acutPrintf(L"\n%ls %ls on %ls", e->isA()->name(), e->handle().toString().c_str(), e->layer().kwszPtr());
        e->list();
    });
}
void drawAll() {
    acutPrintf(L"\nDrawn: %ls.", acdbMakePreviewBitmap(curDb()) == Acad::eOk ? L"yes" : L"no");
}
void saveAs() {
    ACHAR path[4096];
    if (acedGetString(1, L"\nFile: ", path, 4096) != RTNORM) return;
    acutPrintf(L"\nSaved: %ls.", curDb()->saveAs(path) == Acad::eOk ? L"yes" : L"no");
}
}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
    if (msg == AcRx::kInitAppMsg) {
        acrxDynamicLinker->unlockApplication(appId);
        acedRegCmds->addCommand(L"ZK_KEPT_TOOLS", L"ZKLISTALL", L"ZKLISTALL", ACRX_CMD_MODAL, listAll);
        acedRegCmds->addCommand(L"ZK_KEPT_TOOLS", L"ZKDRAWALL", L"ZKDRAWALL", ACRX_CMD_MODAL, drawAll);
        acedRegCmds->addCommand(L"ZK_KEPT_TOOLS", L"ZKSAVEAS", L"ZKSAVEAS", ACRX_CMD_MODAL, saveAs);
    }
    return AcRx::kRetOK;
}
#endif
