#pragma once
#include "dbdict.h"
