#pragma once
// Jigs: entities dragged with the cursor while prompts are answered.
//
// In the headless host the cursor is the typed input. drag() shows the
// prompt and reads answers; each answer is one sample: sampler() runs (its
// acquireXxx call takes the answer) and, when it answers kNormal, update().
// An answer written "~x,y" (or "~" before a distance or an angle) is a cursor
// move: the drag goes on with the next answer. Any other answer is the pick
// that ends the drag: a point (or a number for a distance or angle) gives
// kNormal (also when the sampler says kNoChange: the pick is where the cursor
// already was), "ESC" or the end of input kCancel, an empty answer kNull (a
// value is asked again unless kNullResponseAccepted), a keyword of
// setKeywordList kKW1 .. kKW9 by its place in the list, and other text
// kOther when kAcceptOtherInputString is set (else it is asked again).
// A sampler that calls no acquireXxx ends the drag with its own status.
// After each update() the jig's entity draws itself as the drag shows it
// (a dragging world draw); acedHostJigPreview keeps the last drawing.
#include "acgi.h"
#include "aced.h"
#include "dbmain.h"

class ACAD_API AcEdJig : public AcRxObject {
public:
    enum UserInputControls {
        kGovernedByOrthoMode = 0x000001,
        kNullResponseAccepted = 0x000002,
        kDontEchoCancelForCtrlC = 0x000004,
        kDontUpdateLastPoint = 0x000008,
        kNoDwgLimitsChecking = 0x000010,
        kNoZeroResponseAccepted = 0x000020,
        kNoNegativeResponseAccepted = 0x000040,
        kAccept3dCoordinates = 0x000080,
        kAcceptMouseUpAsPoint = 0x000100,
        kAnyBlankTerminatesInput = 0x000200,
        kInitialBlankTerminatesInput = 0x000400,
        kAcceptOtherInputString = 0x000800,
        kGovernedByUCSDetect = 0x001000,
        kNoZDirectionOrtho = 0x002000,
        kImpliedFaceForUCSChange = 0x004000,
        kUseBasePointElevation = 0x008000,
        kDisableDirectDistanceInput = 0x010000
    };
    enum DragStatus {
        kModeless = -17,
        kNoChange = -6,
        kCancel = -4,
        kOther = -3,
        kNull = -1,
        kNormal = 0,
        kKW1, kKW2, kKW3, kKW4, kKW5, kKW6, kKW7, kKW8, kKW9
    };
    enum CursorType {
        kNoSpecialCursor = -1,
        kCrosshair = 0,
        kRectCursor,
        kRubberBand,
        kNotRotated,
        kTargetBox,
        kRotatedCrosshair,
        kCrosshairNoRotate,
        kInvisible,
        kEntitySelect,
        kParallelogram,
        kEntitySelectNoPersp,
        kPkfirstOrGrips,
        kCrosshairDashed
    };

    AcEdJig();
    ~AcEdJig() override;
    static AcRxClass* desc();
    AcRxClass* isA() const override { return desc(); }

    DragStatus drag();
    virtual DragStatus sampler();
    virtual Adesk::Boolean update();
    // Adds entity() to the current space of the working database (closed); the null id when it cannot.
    AcDbObjectId append();
    virtual AcDbEntity* entity() const;

    const ACHAR* keywordList() const { return m_keywords.c_str(); }
    void setKeywordList(const ACHAR* kw) { m_keywords = kw ? kw : L""; }
    const ACHAR* dispPrompt() const { return m_prompt.c_str(); }
    void setDispPrompt(const ACHAR* prompt, ...);

    // Points are in the WCS (typed in the current UCS, as at any prompt: "@dx,dy"
    // is relative to the last point). The base point is where the rubber band starts.
    DragStatus acquirePoint(AcGePoint3d& point);
    DragStatus acquirePoint(AcGePoint3d& point, const AcGePoint3d& basePoint);
    // A number, or a point measured from the base point.
    DragStatus acquireDist(double& distance);
    DragStatus acquireDist(double& distance, const AcGePoint3d& basePoint);
    // Degrees typed, radians given; or a point seen from the base point.
    DragStatus acquireAngle(double& angle);
    DragStatus acquireAngle(double& angle, const AcGePoint3d& basePoint);
    DragStatus acquireString(AcString& s);
    DragStatus acquireString(ACHAR* s);

    CursorType specialCursorType() const { return m_cursor; }
    void setSpecialCursorType(CursorType type) { m_cursor = type; }
    UserInputControls userInputControls() const { return m_controls; }
    void setUserInputControls(UserInputControls controls) { m_controls = controls; }

    // Internal state of a drag.
    struct Drag;
private:
    std::wstring m_keywords;
    std::wstring m_prompt;
    CursorType m_cursor;
    UserInputControls m_controls;
    Drag* m_drag;
};

// What the last jig drag showed of its entity (tests read it), and how many
// times it was drawn since the log was cleared.
struct AcEdJigPreview {
    std::vector<AcGiPrimitive> primitives;
    int draws = 0;
};
ACAD_API AcEdJigPreview& acedHostJigPreview();
