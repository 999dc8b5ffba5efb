#pragma once
// ADS-style editor calls: selection sets, system variables, coordinate
// systems, drags and command input.
#include "adsdef.h"

// Drags a selection set with the cursor; scnf gives the transform for a
// sampled point (return RTNORM to apply it). Answered from the typed input.
ACAD_API int acedDragGen(const ads_name ss, const ACHAR* pmt, int cursor, int (*scnf)(ads_point pt, ads_matrix mt), ads_point p);
// Redraw modes 1..4 (redraw, undraw, highlight, unhighlight); ent null: the whole drawing.
ACAD_API int acedRedraw(const ads_name ent, int mode);
// Runs a command from a list of typed answers (RTSTR, RTPOINT, RTREAL, RTSHORT ...).
ACAD_API int acedCmd(const struct resbuf* rbp);
// Coordinate conversion: from/to are RTSHORT codes 0 WCS, 1 UCS, 2 display, or an entity name / extrusion.
ACAD_API int acedTrans(const ads_point pt, const struct resbuf* from, const struct resbuf* to, int disp, ads_point result);
