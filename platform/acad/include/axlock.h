#pragma once
// A write lock of a document held for the object's lifetime: the current
// document, the document of a database, or of the database an object lives
// in. Code running outside a command (a modeless window, a script) takes
// one before it changes a drawing; locks nest with the document manager's.
#include "acdocman.h"

class ACAD_API AcAxDocLock {
public:
    enum DocLockType { kNormal = 0 };
    // The current document.
    AcAxDocLock();
    explicit AcAxDocLock(const AcDbObjectId& objectId, DocLockType type = kNormal);
    explicit AcAxDocLock(AcDbDatabase* database, DocLockType type = kNormal);
    // Gives the lock back when it was taken.
    ~AcAxDocLock();
    AcAxDocLock(const AcAxDocLock&) = delete;
    AcAxDocLock& operator=(const AcAxDocLock&) = delete;
    // eOk while the lock is held; eNoDocument when no document holds the
    // drawing; otherwise the manager's refusal.
    Acad::ErrorStatus lockStatus() const { return m_status; }
    AcApDocument* document() const { return m_doc; }

private:
    void lock(AcApDocument* doc);
    AcApDocument* m_doc = nullptr;
    Acad::ErrorStatus m_status = Acad::eNoDocument;
};
