#pragma once
#include "actrans.h"
