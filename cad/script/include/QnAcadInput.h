#pragma once
// The CAD-input functions through which a running script and the parameter
// grid ask the user for points, a vector, a distance, a direction, an angle,
// a text or its position, and a selection imported into the running output.
// Each answers "1" and the value, or "0" alone when the user gave nothing.
#include <afxwin.h>  // the window layer before the ADS names

#include "QuennitExport.h"
#include "acge.h"

QUENNIT_API void QN_AcadSelPoint();
QUENNIT_API void QN_AcadSelVector();
QUENNIT_API void QN_AcadDistance();
QUENNIT_API void QN_AcadSelAngle();
QUENNIT_API void QN_AcadAngle();
QUENNIT_API void QN_AcadSelText();
QUENNIT_API void QN_AcadText();
QUENNIT_API void QN_scriptEdit();

// x rounded to n decimal places: floor(x * 10^n + 0.5) / 10^n, so halves go
// up on both sides of zero. Points and vectors coordinate by coordinate.
QUENNIT_API double RoundTo(double x, int n);
QUENNIT_API AcGePoint3d RoundTo(const AcGePoint3d& p, int n);
QUENNIT_API AcGeVector3d RoundTo(const AcGeVector3d& v, int n);
