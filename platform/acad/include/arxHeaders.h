#pragma once
// Everything of the AutoCAD layer in one include.
#include "acge.h"
#include "rxobject.h"
#include "adsdef.h"
#include "dbmain.h"
#include "dbfiler.h"
#include "dbsymtb.h"
#include "dbdict.h"
#include "dbents.h"
#include "actrans.h"
#include "acdocman.h"
