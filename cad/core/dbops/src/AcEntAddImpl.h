#pragma once
// What the entity-creation sources share.
#include "dbmain.h"

namespace entadd {
// db, or the working database when it is null.
AcDbDatabase* orWorking(AcDbDatabase* db);
// A layer id that is given but names no layer record.
bool refusedLayer(AcDbObjectId layer);
// Appends into the current space and leaves the entity open; an entity
// whose append failed is deleted and the id is null.
AcDbObjectId appendOpen(AcDbEntity* entity, AcDbDatabase* db);
// Appends into the current space, sets the xdata and closes; an entity whose
// append failed is deleted and the id is null.
AcDbObjectId finish(AcDbEntity* entity, AcDbDatabase* db, const resbuf* xdata);
}  // namespace entadd
