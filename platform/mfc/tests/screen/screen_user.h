#pragma once
// A user at the test program's private X server (the layer's desktop).
#include "screen_fixture.h"
#include "screen_keys.h"
