// Views and pictures of a run's output.
#include "AcJScript.h"

void AcJScript::SetView() {}
void AcJScript::SetViewRect() {}
void AcJScript::SaveWmfImage() {}
