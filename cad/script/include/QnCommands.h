#pragma once
// The handlers of the module's commands that open and draw its frames, edit
// drawn scripts, and run picture menus and the script store.
#include "QuennitExport.h"

QUENNIT_API void QnDrawCommand();
QUENNIT_API void QnEditCommand();
QUENNIT_API void QnScriptCommand();
QUENNIT_API void QnScriptDrawCommand();
QUENNIT_API void QnDrawDrawCommand();
QUENNIT_API void QnScriptEditCommand();
QUENNIT_API void QnOpenCommand();
QUENNIT_API void QnModifyCommand();
QUENNIT_API void QnCodeCommand();
QUENNIT_API void QnMenuCommand();
QUENNIT_API void QnMenuDrawCommand();
QUENNIT_API void QnIndexCommand();
QUENNIT_API void QnStoreCommand();
QUENNIT_API void QnsCommand();
QUENNIT_API void QnfCommand();
