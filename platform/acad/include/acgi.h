#pragma once
// Graphics interface: what an entity draws itself with.
#include "dbmain.h"
