#pragma once
// Jigs: entities dragged with the cursor while prompts are answered.
#include "aced.h"
