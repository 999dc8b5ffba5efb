// Commands whose work comes with the frames, the editing of drawn scripts,
// the picture menus and the store: registered now, doing nothing until then.
#include "QnCommands.h"

void QnEditCommand() {}
void QnScriptEditCommand() {}
void QnOpenCommand() {}
void QnModifyCommand() {}
void QnCodeCommand() {}
void QnMenuCommand() {}
void QnIndexCommand() {}
void QnStoreCommand() {}
void QnsCommand() {}
void QnfCommand() {}
