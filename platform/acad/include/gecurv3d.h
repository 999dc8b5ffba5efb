#pragma once
#include "acge.h"
