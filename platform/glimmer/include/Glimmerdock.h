#pragma once
// The whole Glimmerdock library.
#include "JGeometry.h"
#include "JStyle.h"
#include "JImage.h"
#include "JDatabase.h"
#include "Expression.h"
#include "JPicture.h"
