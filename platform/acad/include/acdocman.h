#pragma once
// Documents (a drawing with its database and file) and the document manager.
#include <vector>
#include "dbmain.h"

class AcApDocument;
class AcApDocumentIterator;

struct AcAp {
    enum DocLockMode { kNone = 0x00, kAutoWrite = 0x01, kNotLocked = 0x02, kWrite = 0x04, kProtectedAutoWrite = 0x14, kRead = 0x20, kXWrite = 0x40 };
};

class ACAD_API AcApDocument : public AcRxObject {
public:
    static AcRxClass* desc();
    AcRxClass* isA() const override { return desc(); }
    AcDbDatabase* database() const { return m_db; }
    const ACHAR* fileName() const { return m_file.c_str(); }
    const ACHAR* docTitle() const;
    AcAp::DocLockMode lockMode(bool includeMyLocks = true) const;
    AcAp::DocLockMode myLockMode() const { return lockMode(); }
    bool isQuiescent() const { return m_commands == 0; }
    bool isReadOnly() const { return false; }
    // Commands running in the document (the host counts them in and out).
    int commandDepth() const { return m_commands; }
    int lockDepth() const { return (int)m_locks.size(); }
    // Writes made outside a command without a lock (each was refused).
    int lockViolations() const { return m_violations; }
    ~AcApDocument() override;

    // Internal.
    AcApDocument(AcDbDatabase* db, const std::wstring& file);
    void setFileName(const std::wstring& f) { m_file = f; }
    std::vector<AcAp::DocLockMode>& locks() { return m_locks; }
    int& commands() { return m_commands; }
    int& violations() { return m_violations; }
private:
    AcDbDatabase* m_db;
    std::wstring m_file;
    mutable std::wstring m_title;
    std::vector<AcAp::DocLockMode> m_locks;
    int m_commands;
    int m_violations;
};

class ACAD_API AcApDocumentIterator {
public:
    explicit AcApDocumentIterator(const std::vector<AcApDocument*>& docs) : m_docs(docs), m_i(0) {}
    bool done() const { return m_i >= m_docs.size(); }
    void step() { ++m_i; }
    AcApDocument* document() const { return done() ? nullptr : m_docs[m_i]; }
private:
    std::vector<AcApDocument*> m_docs;
    size_t m_i;
};

typedef void (*AcApExecuteInAppContextFn)(void* data);

class ACAD_API AcApDocManager : public AcRxObject {
public:
    static AcRxClass* desc();
    AcRxClass* isA() const override { return desc(); }
    AcApDocument* curDocument() const;
    AcApDocument* mdiActiveDocument() const { return curDocument(); }
    AcApDocument* document(const AcDbDatabase* db) const;
    int documentCount() const;
    AcApDocumentIterator* newAcApDocumentIterator();
    Acad::ErrorStatus setCurDocument(AcApDocument* doc, AcAp::DocLockMode mode = AcAp::kNone, bool activate = false);
    Acad::ErrorStatus activateDocument(AcApDocument* doc, bool = false) { return setCurDocument(doc, AcAp::kNone, true); }
    // Locks nest; each lock is ended by one unlock.
    Acad::ErrorStatus lockDocument(AcApDocument* doc, AcAp::DocLockMode mode = AcAp::kWrite, const ACHAR* globalCmdName = nullptr,
                                   const ACHAR* localCmdName = nullptr, bool prompt = true);
    Acad::ErrorStatus unlockDocument(AcApDocument* doc);
    // A new document from a template drawing ("" or null: the default content).
    Acad::ErrorStatus appContextNewDocument(const ACHAR* templateName);
    Acad::ErrorStatus appContextOpenDocument(const ACHAR* fileName);
    Acad::ErrorStatus closeDocument(AcApDocument* doc);
    Acad::ErrorStatus executeInApplicationContext(AcApExecuteInAppContextFn fn, void* data);
    bool isApplicationContext() const;
    // The host marks the commands it runs (nesting).
    void beginCommand(AcApDocument* doc);
    void endCommand(AcApDocument* doc);
    // Adds a document for a database the caller made (the manager owns both afterwards).
    AcApDocument* addDocument(AcDbDatabase* db, const ACHAR* fileName);
    // Closes every document (end of a session or of a test).
    void closeAll();
    AcApDocManager();
    ~AcApDocManager() override;
private:
    std::vector<AcApDocument*> m_docs;
    AcApDocument* m_cur;
    int m_appContext;
};

ACAD_API AcApDocManager* acDocManagerPtr();
#define acDocManager acDocManagerPtr()
ACAD_API AcApDocument* curDoc();
