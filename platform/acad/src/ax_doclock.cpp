// Document locks held by scope, over the document manager's nesting locks.
#include "axlock.h"

AcAxDocLock::AcAxDocLock() { lock(acDocManager->curDocument()); }
AcAxDocLock::AcAxDocLock(const AcDbObjectId& objectId, DocLockType) {
    AcDbDatabase* db = objectId.database();
    lock(db ? acDocManager->document(db) : nullptr);
}
AcAxDocLock::AcAxDocLock(AcDbDatabase* database, DocLockType) {
    lock(database ? acDocManager->document(database) : nullptr);
}
void AcAxDocLock::lock(AcApDocument* doc) {
    if (!doc) {
        m_status = Acad::eNoDocument;
        return;
    }
    m_status = acDocManager->lockDocument(doc, AcAp::kWrite);
    if (m_status == Acad::eOk) m_doc = doc;
}
AcAxDocLock::~AcAxDocLock() {
    // The document may have been closed meanwhile: unlock only a live one.
    if (!m_doc) return;
    AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
    for (; !it->done(); it->step())
        if (it->document() == m_doc) {
            acDocManager->unlockDocument(m_doc);
            break;
        }
    delete it;
}
