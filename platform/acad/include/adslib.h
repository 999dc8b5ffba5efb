#pragma once
#include "adsdef.h"
