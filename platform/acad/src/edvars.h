#pragma once
// State shared by the editor's system variables, coordinate systems and
// selection (internal to the library).
#include <functional>
#include <string>
#include "arxHeaders.h"

// The last point answered at a prompt (LASTPOINT), in the current UCS.
double* zkEdLastPoint();
// A typed point ("x,y", "x,y,z", "@dx,dy", "dist<angle", "@dist<angle"); relative to LASTPOINT.
bool zkEdParsePoint(const std::wstring& text, ads_point p);

// The view of a drawing as the headless host keeps it: centre (UCS), height,
// direction (WCS, from the target towards the eye), target (WCS) and twist.
struct ZkEdView {
    AcGePoint3d center = AcGePoint3d(210, 148.5, 0);
    double height = 297;
    AcGeVector3d direction = AcGeVector3d::kZAxis;
    AcGePoint3d target;
    double twist = 0;
    double lensLength = 50;
    double frontZ = 0, backZ = 0;
    int viewMode = 0;
};
// The view of a database (the working database when null); one per drawing.
ZkEdView& zkEdViewOf(AcDbDatabase* db = nullptr);
// The screen of the host in pixels (SCREENSIZE): the drawing view's on screen.
void zkEdScreenSize(double& width, double& height);
// The drawing view's size while the frame shows on screen (false: hidden).
bool zkEdScreenViewSize(double& width, double& height);
// Matrix from display coordinates to the WCS for a view.
AcGeMatrix3d zkEdDisplayToWorld(const ZkEdView& v);

// Listeners of system-variable changes: called before (after = false) and
// after a set, with the name in capitals and whether the set succeeded.
typedef std::function<void(const std::wstring& name, bool after, bool success)> ZkEdSysVarListener;
ACAD_API int zkEdAddSysVarListener(ZkEdSysVarListener listener);
ACAD_API void zkEdRemoveSysVarListener(int cookie);

// The entity on screen nearest to a point of the UCS within the pick box (null: none).
AcDbObjectId zkEdPickAt(const double* ucsPt);
// A point of an entity's geometry, in the UCS (false: it has none).
bool zkEdPointOnEntity(AcDbObjectId id, double* ucsPt);
// The window (a box of the WCS) whose crossing or inside made the previous
// selection, when one window of a program's selection made it (false: none).
bool zkEdPreviousSelectionWindow(AcGePoint3d& lo, AcGePoint3d& hi);
// A selection set's members (false: no such set).
bool zkEdSetMembers(const ads_name ss, AcDbObjectIdArray& ids);
