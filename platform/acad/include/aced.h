#pragma once
#include "acdocman.h"
