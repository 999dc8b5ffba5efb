// The carried-entity hooks of Glimmerdock's images.
#include "AcEntityHooks.h"

#include "dbmain.h"

void* PravikCloneCarriedEntity(void* entity) {
  if (!entity) return nullptr;
  AcRxObject* copy = static_cast<AcDbEntity*>(entity)->clone();
  AcDbEntity* ent = AcDbEntity::cast(copy);
  // a clone that is no entity cannot be carried
  if (!ent) delete copy;
  return ent;
}

void PravikFreeCarriedEntity(void* entity) { delete static_cast<AcDbEntity*>(entity); }
