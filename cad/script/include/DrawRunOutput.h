#pragma once
// Drawing what a drawing action of a script produced: its point variables
// placed with a live jig, its images as one script entity or as plain
// entities grouped and tagged with the script, and the result dragged into
// place once or again and again. The tags make drawn graphics editable again.
#include <afx.h>

#include "QuennitExport.h"

#include "RunJScriptOut.h"
#include "acarray.h"
#include "dbid.h"

// What a failed run of a script says first, before the script's paths and
// its errors.
extern const wchar_t kQnRunFailed[];

// 1 when the result is in the drawing (also when an entity-drawing run drew
// nothing); 0 for an action that does not draw, a cancelled jig or drag, or a
// script entity whose run failed. The output is updated in place by the
// jig's final run. Everything happens in one transaction, aborted on cancel.
QUENNIT_API int DrawRunOutput(CRunJScriptOut& output, int noJig);

// Groups the set (anonymous group, when group is set) and writes the
// script's tags on its key: the first entity, or the group when the set is
// empty. The key, null when there is none.
QUENNIT_API AcDbObjectId TagDrawnEntities(CRunJScriptOut& output, AcArray<AcDbObjectId>& ids, int group);

// Writes an edited script back where the tag lookup found it: kind 1 the
// key's own tag, kind 2 the tag of the key's group, kind 3 the key's script
// entity. 1 when written; 0 for kind 0 or another kind, or a key that does
// not open.
QUENNIT_API int UpdateTaggedScript(AcDbObjectId key, const JScript& script, int kind);
// The same for the first script graphics among ids.
QUENNIT_API int UpdateTaggedScript(const AcArray<AcDbObjectId>& ids, const JScript& script);
