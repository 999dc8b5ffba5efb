#pragma once
// ADS-style editor calls: selection sets, system variables, coordinate
// systems, drags and command input.
#include "adsdef.h"

class AcGeMatrix3d;
class AcDbViewTableRecord;
class AcDbViewport;
class AcDbObjectId;

// Drags a selection set with the cursor; scnf gives the transform for a
// sampled point (return RTNORM to apply it). Answered from the typed input.
ACAD_API int acedDragGen(const ads_name ss, const ACHAR* pmt, int cursor, int (*scnf)(ads_point pt, ads_matrix mt), ads_point p);
// Redraw modes 1..4 (redraw, undraw, highlight, unhighlight); ent null: the whole drawing.
// Mode 0 redraws the whole screen and takes no entity.
ACAD_API int acedRedraw(const ads_name ent, int mode);
// Runs a command from a list of typed answers (RTSTR, RTPOINT, RTREAL, RTSHORT ...).
ACAD_API int acedCmd(const struct resbuf* rbp);
// Coordinate conversion: from/to are RTSHORT codes 0 WCS, 1 UCS, 2 display, or an entity name / extrusion.
ACAD_API int acedTrans(const ads_point pt, const struct resbuf* from, const struct resbuf* to, int disp, ads_point result);

// --- selection sets ---------------------------------------------------------------
// Modes: null (asks: handles, "W"/"C" with two corners, a point, "ALL", "L", "P";
// an empty answer ends), "W"/"C" (pt1, pt2: corners in the UCS), "F"/"CP"/"WP"
// (pt1: a resbuf chain of points), "X" (every entity), "L" (the last one), "P"
// (the previous set). ":S" asks for one selection only. A leading "_" is allowed.
// The filter is a resbuf chain of DXF groups (0 type and 8 layer with wild cards
// and comma lists, 62 colour, -4 operators and logical groups). RTNORM with a
// new set, RTERROR when nothing was selected, RTCAN when cancelled.
ACAD_API int acedSSGet(const ACHAR* str, const void* pt1, const void* pt2, const struct resbuf* filter, ads_name ss);
ACAD_API int acedSSFree(const ads_name sname);
ACAD_API int acedSSLength(const ads_name sname, Adesk::Int32* len);
ACAD_API int acedSSLength(const ads_name sname, long* len);
ACAD_API int acedSSName(const ads_name ss, Adesk::Int32 i, ads_name entres);
// ename null: a new empty set (or a copy of sname); sname null: a new set with ename.
ACAD_API int acedSSAdd(const ads_name ename, const ads_name sname, ads_name result);
ACAD_API int acedSSDel(const ads_name ename, const ads_name ss);
ACAD_API int acedSSMemb(const ads_name ename, const ads_name ss);
// Transforms every entity of the set by the matrix (translation in column 3).
ACAD_API int acedXformSS(const ads_name ssname, ads_matrix genmat);
// Nested pick: the entity inside block references, its model-to-world matrix
// and the references that hold it (innermost first). pickflag != 0: pick at
// ptres without asking. Typed answers: a handle (of a nested entity too), a
// point, or "outer>inner>…" handles down the references.
ACAD_API int acedNEntSelP(const ACHAR* str, ads_name entres, ads_point ptres, int pickflag, ads_matrix xformres,
                          struct resbuf** refstkres);
// The same with the 4x3 matrix (rows: the x, y, z axes, then the translation).
ACAD_API int acedNEntSel(const ACHAR* str, ads_name entres, ads_point ptres, ads_point xformres[4], struct resbuf** refstkres);

// --- system variables and the environment --------------------------------------------
// Values have their own types (RTSHORT, RTREAL, RTSTR, RTPOINT, RT3DPOINT);
// a text result is allocated and belongs to the caller (acad_free). An unknown
// name fails with RTERROR; so does a set of a read-only variable or a bad value.
ACAD_API int acedGetVar(const ACHAR* sym, struct resbuf* result);
ACAD_API int acedSetVar(const ACHAR* sym, const struct resbuf* val);
// Environment values of the current profile (the platform registry).
ACAD_API int acedGetEnv(const ACHAR* sym, ACHAR* var, size_t len);
template <size_t N>
inline int acedGetEnv(const ACHAR* sym, ACHAR (&var)[N]) { return acedGetEnv(sym, var, N); }
ACAD_API int acedSetEnv(const ACHAR* sym, const ACHAR* val);

// --- files ---------------------------------------------------------------------------
// Asks for a file: the file dialog while FILEDIA is 1, else the title as a
// prompt answered by a whole line (the extension appended unless flags has
// 4; an existing file unless flags has 1, else asked again). RTNORM with an
// RTSTR result the caller frees (acutDelString); RTCAN when cancelled.
ACAD_API int acedGetFileD(const ACHAR* title, const ACHAR* defawlt, const ACHAR* ext, int flags, struct resbuf* result);
// Finds a file: as given, then in the drawing's folder, the support path
// ("ACAD" environment value, ";" separated) and the host's own folder.
ACAD_API int acedFindFile(const ACHAR* fname, ACHAR* result, size_t len);
template <size_t N>
inline int acedFindFile(const ACHAR* fname, ACHAR (&result)[N]) { return acedFindFile(fname, result, N); }
// Queues a LISP expression for the command line's next idle moment (see
// acedHostIdle). The host knows only the forms loaders queue: (load "file"),
// (command "netload" "assembly") and (setvar "name" value); the loads are
// recorded (acedHostJournal), nothing runs. RTNORM, RTERROR for null.
ACAD_API int ads_queueexpr(const ACHAR* expr);
// "Software\Autodesk\AutoCAD\<release>\<product>": the registry key of this host.
ACAD_API const ACHAR* acrxProductKey();

// --- coordinate systems ------------------------------------------------------------
// The current UCS of the current drawing as the matrix from UCS to WCS.
ACAD_API Acad::ErrorStatus acedGetCurrentUCS(AcGeMatrix3d& mat);
ACAD_API Acad::ErrorStatus acedSetCurrentUCS(const AcGeMatrix3d& mat);

// The viewport the user works in: the current drawing's paper-space viewport
// while TILEMODE is 0 (the host has no floating model-space viewports), else null.
ACAD_API AcDbObjectId acedGetCurViewportObjectId();

// --- the view ----------------------------------------------------------------------
// Makes a view record (centre in display coordinates, height, width, direction,
// target, twist, lens, perspective and clipping) the current view of the drawing:
// VIEWCTR, VIEWSIZE, VIEWDIR, VIEWMODE … follow. The view shows both the record's
// width and its height: VIEWSIZE grows when the width needs more at the screen's
// aspect. The host has one viewport per drawing; vp is not used.
ACAD_API Acad::ErrorStatus acedSetCurrentView(AcDbViewTableRecord* vrec, AcDbViewport* vp);
