// Built-ins whose work is not done yet: until then each answers nothing,
// as the empty handler does, so a script reads no stale or made-up answer.
#include "AcJScript.h"

void AcJScript::BlockInsert() {}
void AcJScript::BlockExplode() {}
void AcJScript::FileNew() {}
void AcJScript::FileOpen() {}
void AcJScript::FileSave() {}
void AcJScript::FileSaveAs() {}
void AcJScript::FileClose() {}
