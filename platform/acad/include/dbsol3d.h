#pragma once
#include "dbents.h"
#include "dbsurf.h"
