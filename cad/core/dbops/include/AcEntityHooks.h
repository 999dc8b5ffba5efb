#pragma once
// How Glimmerdock's images copy and free the AutoCAD entity they carry
// (JImage::m_pEntity, an AcDbEntity in no drawing). The core plug-in hands
// both to JImage::SetEntityHooks when it starts and clears them when it
// closes; both take and give null.
#include "PravikExport.h"

// A copy of the entity through its clone(), or null.
PRAVIK_API void* PravikCloneCarriedEntity(void* entity);
// Deletes the entity.
PRAVIK_API void PravikFreeCarriedEntity(void* entity);
