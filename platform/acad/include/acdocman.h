#pragma once
// Documents (a drawing with its database and file) and the document manager.
#include <vector>
#include "dbmain.h"

struct HINSTANCE__;
typedef struct HINSTANCE__* HINSTANCE;
class AcApDocument;
class AcApDocumentIterator;
class AcEdInputPointManager;
class AcApDocManagerReactor;
class CDocument;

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
    // The monitors of the cursor in this document's view (aced.h).
    AcEdInputPointManager* inputPointManager();
    // The document object of the drawing's window in the host's frame: its
    // first view's parent is the drawing's MDI child frame (made when first
    // asked for; null without the host's frame).
    CDocument* cDoc() const;
    ~AcApDocument() override;

    // Internal.
    AcApDocument(AcDbDatabase* db, const std::wstring& file);
    void setFileName(const std::wstring& f) { m_file = f; }
    std::vector<AcAp::DocLockMode>& locks() { return m_locks; }
    std::vector<std::wstring>& lockNames() { return m_lockNames; }
    int& commands() { return m_commands; }
    int& violations() { return m_violations; }
private:
    AcDbDatabase* m_db;
    std::wstring m_file;
    mutable std::wstring m_title;
    std::vector<AcAp::DocLockMode> m_locks;
    std::vector<std::wstring> m_lockNames;   // the command names the locks were taken for
    int m_commands;
    int m_violations;
    AcEdInputPointManager* m_ipm = nullptr;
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
    // Starts reading the drawing on a thread of its own: the next
    // appContextOpenDocument of the same name takes what it read (a
    // program's start overlaps the read with its own work meanwhile).
    void readAhead(const ACHAR* fileName);
    // Why the last appContextOpenDocument failed, in the reader's words ("" after a success).
    const ACHAR* lastOpenError() const { return m_openError.c_str(); }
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
    // Reactors are told in the order they were added; adding one twice adds it once.
    void addReactor(AcApDocManagerReactor* r);
    void removeReactor(AcApDocManagerReactor* r);
    // Queues the text as typed input for the command line (see acedHostIdle in
    // aced.h): it runs at the next idle point. A line break, or a blank at the
    // end, ends a line. Only the current document has a command line here: a
    // text for another document is refused (eNotApplicable) unless
    // activate makes that document current first.
    Acad::ErrorStatus sendStringToExecute(AcApDocument* doc, const ACHAR* str, bool activate = true,
                                          bool bWrapUpInactiveDoc = false, bool bEchoString = true);
    // The resource module of MFC while a module's dialog runs; pops nest.
    void pushResourceHandle(HINSTANCE hNewResourceFile);
    void popResourceHandle();
    AcApDocManager();
    ~AcApDocManager() override;
private:
    std::vector<AcApDocument*> m_docs;
    AcApDocument* m_cur;
    int m_appContext;
    std::wstring m_openError;
};

ACAD_API AcApDocManager* acDocManagerPtr();
#define acDocManager acDocManagerPtr()
ACAD_API AcApDocument* curDoc();

// Told of the documents' lives, in AutoCAD's order:
// - new or opened document: documentCreateStarted, (the editor's
//   beginDwgOpen/endDwgOpen when opened from a file), documentToBeDeactivated
//   (the document current until then), documentBecameCurrent, documentCreated,
//   documentToBeActivated, documentActivated;
// - activating another document: documentToBeDeactivated (old),
//   documentBecameCurrent, documentToBeActivated, documentActivated;
// - closing: documentToBeDestroyed, the editor's beginClose, the document
//   goes, documentDestroyed (its file name), then the activation of the
//   document that becomes current, if any;
// - a command locks its document: documentLockModeWillChange and
//   documentLockModeChanged before commandWillStart (global command name), and
//   again after the command's end with "#" before the name.
class ACAD_API AcApDocManagerReactor : public AcRxObject {
public:
    static AcRxClass* desc();
    AcRxClass* isA() const override { return desc(); }
    virtual void documentCreateStarted(AcApDocument*) {}
    virtual void documentCreated(AcApDocument*) {}
    virtual void documentToBeDestroyed(AcApDocument*) {}
    virtual void documentDestroyed(const ACHAR* /*fileName*/) {}
    virtual void documentCreateCanceled(AcApDocument*) {}
    virtual void documentLockModeWillChange(AcApDocument*, AcAp::DocLockMode /*myCurrentMode*/, AcAp::DocLockMode /*myNewMode*/,
                                            AcAp::DocLockMode /*currentMode*/, const ACHAR* /*pGlobalCmdName*/) {}
    virtual void documentLockModeChangeVetoed(AcApDocument*, const ACHAR* /*pGlobalCmdName*/) {}
    virtual void documentLockModeChanged(AcApDocument*, AcAp::DocLockMode /*myPreviousMode*/, AcAp::DocLockMode /*myCurrentMode*/,
                                         AcAp::DocLockMode /*currentMode*/, const ACHAR* /*pGlobalCmdName*/) {}
    virtual void documentBecameCurrent(AcApDocument*) {}
    virtual void documentToBeActivated(AcApDocument*) {}
    virtual void documentToBeDeactivated(AcApDocument*) {}
    virtual void documentActivationModified(bool /*bActivation*/) {}
    virtual void documentActivated(AcApDocument*) {}
};

// Profiles: the host has one, "<<Unnamed Profile>>" until set.
class ACAD_API AcApProfileManagerReactor : public AcRxObject {
public:
    static AcRxClass* desc();
    AcRxClass* isA() const override { return desc(); }
    virtual void currentProfileWillChange(const ACHAR* /*newProfile*/) {}
    virtual void currentProfileChanged(const ACHAR* /*newProfile*/) {}
    virtual void currentProfileWillBeReset(const ACHAR* /*currentProfile*/) {}
    virtual void currentProfileReset(const ACHAR* /*currentProfile*/) {}
    virtual void currentProfileWillBeSaved(const ACHAR* /*currentProfile*/) {}
    virtual void currentProfileSaved(const ACHAR* /*currentProfile*/) {}
    virtual void profileWillReset(const ACHAR* /*profileName*/) {}
    virtual void profileReset(const ACHAR* /*profileName*/) {}
    virtual void profileWillBeSaved(const ACHAR* /*profileName*/) {}
    virtual void profileSaved(const ACHAR* /*profileName*/) {}
};

class ACAD_API AcApProfileManager {
public:
    void addReactor(AcApProfileManagerReactor* r);
    void removeReactor(AcApProfileManagerReactor* r);
    const ACHAR* currentProfileName() const;
    // Makes another profile current: currentProfileWillChange, then currentProfileChanged.
    void setCurrentProfile(const ACHAR* name);
};
ACAD_API AcApProfileManager* acProfileManagerPtr();
#define acProfileManager acProfileManagerPtr()
