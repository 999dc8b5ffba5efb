#pragma once
#include "dbmain.h"
