#pragma once
// Transient database reactors: told of what happens to a database's objects.
// Included at the end of dbmain.h.
#include "rxobject.h"

class AcDbDatabase;
class AcDbObject;

// Events, in the order a command produces them:
// - objectAppended: an object was added (the new object is still open);
// - objectErased: erase or unerase (pErased tells which), when it happens;
// - objectModified: an object opened for write was closed (also the first
//   close of a new object and the close after an erase);
// - goodbye: the database is being destroyed; it forgets its reactors.
// Reactors are called in the order they were added; one added twice is told once.
class ACAD_API AcDbDatabaseReactor : public AcRxObject {
public:
    static AcRxClass* desc();
    AcRxClass* isA() const override { return desc(); }
    virtual void objectAppended(const AcDbDatabase*, const AcDbObject*) {}
    virtual void objectUnAppended(const AcDbDatabase*, const AcDbObject*) {}
    virtual void objectReAppended(const AcDbDatabase*, const AcDbObject*) {}
    virtual void objectOpenedForModify(const AcDbDatabase*, const AcDbObject*) {}
    virtual void objectModified(const AcDbDatabase*, const AcDbObject*) {}
    virtual void objectErased(const AcDbDatabase*, const AcDbObject*, bool /*pErased*/ = true) {}
    virtual void headerSysVarWillChange(const AcDbDatabase*, const ACHAR* /*name*/) {}
    virtual void headerSysVarChanged(const AcDbDatabase*, const ACHAR* /*name*/, bool /*bSuccess*/) {}
    virtual void goodbye(const AcDbDatabase*) {}
};
