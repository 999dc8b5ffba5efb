// The drawing's wipeout settings object.
#include "dbimpl.h"
#include "dbwipe.h"

// Holds one 16-bit display frame value, 1 at the start and settable only while open for write, and
// carries it through DWG and DXF filers after the base class's fields.
ZK_DEFINE_BUILTIN(AcDbWipeoutVariables, AcDbObject, L"WIPEOUTVARIABLES", ACRX_CONSTRUCTOR_FN(AcDbWipeoutVariables))

AcDbWipeoutVariables::AcDbWipeoutVariables() : m_frame(1) {}
AcDbWipeoutVariables::~AcDbWipeoutVariables() {}

Acad::ErrorStatus AcDbWipeoutVariables::setDisplayFrame(Adesk::Int16 frame) {
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    m_frame = frame;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbWipeoutVariables::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbObject::dwgOutFields(f);
    // Must match the read order in dwgInFields; transactions also save and restore objects through
    // this pair, so a field missing here would not be undone.
    f->writeInt16(m_frame);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbWipeoutVariables::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dwgInFields(f);
    if (es != Acad::eOk) return es;
    return f->readInt16(&m_frame);
}
Acad::ErrorStatus AcDbWipeoutVariables::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    f->writeString(100, L"AcDbWipeoutVariables");
    f->writeInt16(70, m_frame);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbWipeoutVariables::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dxfInFields(f);
    if (es != Acad::eOk) return es;
    f->atSubclassData(L"AcDbWipeoutVariables");
    resbuf rb;
    while (!f->atEOF()) {
        // A failed read ends the loop. Other group codes are skipped, and if 70 is repeated the
        // last one wins.
        if (f->readItem(&rb) != Acad::eOk) break;
        if (rb.restype == 70) m_frame = rb.resval.rint;
    }
    return f->filerStatus();
}
