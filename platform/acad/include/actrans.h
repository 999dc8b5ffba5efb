#pragma once
// Transactions: objects got through a transaction are closed when it ends;
// aborting one undoes the creations, changes and erasures made since it started.
#include "dbmain.h"

class ACAD_API AcTransaction : public AcRxObject {
public:
    static AcRxClass* desc();
    AcRxClass* isA() const override { return desc(); }
    explicit AcTransaction(AcTransactionManager* mgr) : m_mgr(mgr) {}
    Acad::ErrorStatus getObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode = AcDb::kForRead, bool openErased = false);
    AcTransactionManager* manager() const { return m_mgr; }
private:
    AcTransactionManager* m_mgr;
};

class ACAD_API AcTransactionManager : public AcRxObject {
public:
    static AcRxClass* desc();
    AcRxClass* isA() const override { return desc(); }
    explicit AcTransactionManager(AcDbDatabase* db);
    ~AcTransactionManager() override;
    AcTransaction* startTransaction();
    Acad::ErrorStatus endTransaction();
    Acad::ErrorStatus abortTransaction();
    int numActiveTransactions() const;
    AcTransaction* topTransaction() const;
    Acad::ErrorStatus getObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode = AcDb::kForRead, bool openErased = false);
    Acad::ErrorStatus addNewlyCreatedDBRObject(AcDbObject* obj, bool add = true);
    // Graphics flushes only count here: there is no screen.
    Acad::ErrorStatus queueForGraphicsFlush();
    Acad::ErrorStatus flushGraphics();
    Acad::ErrorStatus enableGraphicsFlush(bool) { return Acad::eOk; }
    int graphicsFlushCount() const { return m_flushes; }
    AcDbDatabase* database() const { return m_db; }

    struct Impl;
    Impl* impl() const { return m_impl; }
private:
    AcDbDatabase* m_db;
    Impl* m_impl;
    int m_flushes;
};
typedef AcTransactionManager AcDbTransactionManager;

// The transaction manager of the working database.
ACAD_API AcTransactionManager* acdbTransactionManagerPtr();
#define acdbTransactionManager acdbTransactionManagerPtr()
#define actrTransactionManager acdbTransactionManagerPtr()
