#pragma once
// AcEd: commands, typed input and prompts of the command line.
#include <functional>
#include <string>
#include <vector>
#include "acdocman.h"
#include "adsdef.h"
#include "acge.h"
#include "rxregsvc.h"

typedef void (*AcRxFunctionPtr)();
typedef void* HINSTANCE_ACED;
class AcEdUIContext;

#define ACRX_CMD_MODAL 0x00000000
#define ACRX_CMD_TRANSPARENT 0x00000001
#define ACRX_CMD_USEPICKSET 0x00000002
#define ACRX_CMD_REDRAW 0x00000004
#define ACRX_CMD_NOPERSPECTIVE 0x00000008
#define ACRX_CMD_NOMULTIPLE 0x00000010
#define ACRX_CMD_NOTILEMODE 0x00000020
#define ACRX_CMD_NOPAPERSPACE 0x00000040
#define ACRX_CMD_NOOEM 0x00000100
#define ACRX_CMD_UNDEFINED 0x00000200
#define ACRX_CMD_INPROGRESS 0x00000400
#define ACRX_CMD_DEFUN 0x00000800
#define ACRX_CMD_NONEWSTACK 0x00010000
#define ACRX_CMD_NOINTERNALLOCK 0x00020000
#define ACRX_CMD_DOCREADLOCK 0x00080000
#define ACRX_CMD_DOCEXCLUSIVELOCK 0x00100000
#define ACRX_CMD_SESSION 0x00200000
#define ACRX_CMD_INTERRUPTIBLE 0x00400000
#define ACRX_CMD_NOHISTORY 0x00800000

class ACAD_API AcEdCommand {
public:
    const ACHAR* globalName() const { return m_global.c_str(); }
    const ACHAR* localName() const { return m_local.c_str(); }
    const ACHAR* groupName() const { return m_group.c_str(); }
    Adesk::Int32 commandFlags() const { return m_flags; }
    AcRxFunctionPtr functionAddr() const { return m_func; }
    // Internal.
    std::wstring m_group, m_global, m_local;
    Adesk::Int32 m_flags = 0;
    AcRxFunctionPtr m_func = nullptr;
    const void* m_owner = nullptr;   // base address of the module the function lives in
};

class AcEdCommandIterator;

// Command groups: names compare without case; the group added last is found first.
// The stack is also in the system registry, under ACRX_COMMAND_DOCK.
#define ACRX_COMMAND_DOCK L"ACAD_REGISTERED_COMMANDS"
class ACAD_API AcEdCommandStack : public AcRxObject {
public:
    static AcRxClass* desc();
    static AcEdCommandStack* cast(const AcRxObject* o) { return o && o->isKindOf(desc()) ? (AcEdCommandStack*)o : nullptr; }
    AcRxClass* isA() const override { return desc(); }
    Acad::ErrorStatus addCommand(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName, const ACHAR* cmdLocalName,
                                 Adesk::Int32 commandFlags, AcRxFunctionPtr functionAddr, AcEdUIContext* UIContext = nullptr,
                                 int fcode = -1, HINSTANCE_ACED hResourceHandle = nullptr, AcEdCommand** cmdPtrRet = nullptr);
    Acad::ErrorStatus removeCmd(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName);
    Acad::ErrorStatus removeGroup(const ACHAR* groupName);
    // A command by its global or local name (any group when groupName is null).
    AcEdCommand* lookupCmd(const ACHAR* cmdName, bool globalFlag = true, bool allGroups = true, bool skipUndefed = false) const;
    AcEdCommand* lookupGlobalCmd(const ACHAR* name) const { return lookupCmd(name, true); }
    AcEdCommand* lookupLocalCmd(const ACHAR* name) const { return lookupCmd(name, false); }
    // Every command: groups the last added first, each group's commands in the
    // order they were added. The caller deletes the iterator.
    AcEdCommandIterator* iterator();
    // Internal: drops every command whose function lives in the module loaded at base,
    // and the reactors and protocol extensions whose code lives there.
    int removeModuleCommands(const void* base);
};
// A look at the stack as it was when the iterator was made.
class ACAD_API AcEdCommandIterator {
public:
    virtual ~AcEdCommandIterator() {}
    bool done() const { return m_pos >= m_cmds.size(); }
    bool next() { if (!done()) ++m_pos; return !done(); }
    const AcEdCommand* command() const { return done() ? nullptr : m_cmds[m_pos]; }
    const ACHAR* commandGroup() const { return done() ? nullptr : m_cmds[m_pos]->groupName(); }
    // Internal.
    std::vector<const AcEdCommand*> m_cmds;
    size_t m_pos = 0;
};
ACAD_API AcEdCommandStack* acedRegCmdsPtr();
#define acedRegCmds acedRegCmdsPtr()

// acedInitGet flags.
#define RSG_NONULL 0x0001
#define RSG_NOZERO 0x0002
#define RSG_NONEG 0x0004
#define RSG_NOLIM 0x0008
#define RSG_GETZ 0x0010
#define RSG_DASH 0x0020
#define RSG_2D 0x0040
#define RSG_OTHER 0x0080
#define RSG_DDISTFIRST 0x0100
#define RSG_TRACKUCS 0x0200
#define RSG_NOORTHOZ 0x0400
#define RSG_NOOSNAP 0x0800
#define RSG_NODDIST 0x1000

// Prompts read the next answer of the host's input. Status: RTNORM, RTNONE
// (empty answer), RTCAN ("ESC" or the end of input), RTKWORD (a keyword of
// acedInitGet, read back with acedGetInput).
ACAD_API int acedInitGet(int val, const ACHAR* kwl);
ACAD_API int acedGetInput(ACHAR* str, size_t bufLen = 133);
ACAD_API int acedGetPoint(const ads_point pt, const ACHAR* prompt, ads_point result);
ACAD_API int acedGetCorner(const ads_point pt, const ACHAR* prompt, ads_point result);
ACAD_API int acedGetDist(const ads_point pt, const ACHAR* prompt, ads_real* result);
ACAD_API int acedGetAngle(const ads_point pt, const ACHAR* prompt, ads_real* result);
ACAD_API int acedGetOrient(const ads_point pt, const ACHAR* prompt, ads_real* result);
// cronly 0: a blank ends the answer (a double-quoted answer keeps its blanks); else the whole line.
ACAD_API int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result, size_t bufLen);
ACAD_API int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result);
ACAD_API int acedGetInt(const ACHAR* prompt, int* result);
ACAD_API int acedGetReal(const ACHAR* prompt, ads_real* result);
ACAD_API int acedGetKword(const ACHAR* prompt, ACHAR* result, size_t bufLen = 133);
// Answered by an entity's handle (hex); the point given back is the origin.
ACAD_API int acedEntSel(const ACHAR* prompt, ads_name ent, ads_point ptres);
// The application whose code runs now (its module's path), "" outside one.
ACAD_API const ACHAR* acedGetAppName();

// --- the host side of the command line ---------------------------------------------
// Lines of typed input come from a reader (false: the input has ended). A
// reader may instead put the main window's queued input in front
// (acedHostIdle) and give no line: that input is read next, as it came.
ACAD_API void acedSetInputReader(std::function<bool(std::wstring&)> reader);
// The next typed line (what is left of a line split at a blank comes first);
// dialogs answered from the same input read through this.
ACAD_API bool acedReadInputLine(std::wstring& line);
// The next answer of the "Command:" prompt: the command name up to the first
// blank, the rest of the line staying for its prompts (so only what was
// answered is echoed), or the whole line for the host's own DBLCLICK,
// HOVER and KEY. False: the input has ended.
ACAD_API bool acedReadCommandInput(std::wstring& answer);
// Runs one answer typed at the "Command:" prompt: a command name (the rest of
// the line after a blank is its next answers); an empty answer repeats the
// last command. Three answers are the host's own, not commands: "DBLCLICK
// <handle> [x,y[,z]]" double-clicks an entity (AcDbDoubleClickEdit),
// "HOVER x,y[,z]" moves the cursor (AcEdInputPointMonitor) and "KEY
// [Ctrl+][Shift+][Alt+]<key>" presses a key in the active window (a frame
// a plug-in showed, say: at its focus, or the window itself when the idle
// point gave the keyboard to the drawing view), keys named as
// ZkVirtualKeyFromName (wndzk.h) takes them. RTNORM, RTERROR
// (unknown command, or a prompt found the input ended: see
// acedHostLastError), RTCAN (cancelled by "ESC").
ACAD_API int acedRunCommandLine(const std::wstring& line);
// Runs the input to its end; stops at the first failure. 1 = all done.
ACAD_API int acedRunInput();
// Text of the last failure ("" when none).
// Reorders entities in their block records as DRAWORDER does: kind 'F' to
// the front (drawn last), 'B' to the back, 'A' above or 'U' under ref (the
// front or the back when ref is not in the same block). The command and the
// entity flasher share it.
ACAD_API Acad::ErrorStatus acedHostDrawOrder(const AcDbObjectIdArray& ids, wchar_t kind, AcDbObjectId ref = AcDbObjectId());
ACAD_API const ACHAR* acedHostLastError();
ACAD_API void acedHostClearError();
// Called by a running command that failed (its messages are already on the
// command line): the command ends as failed (commandFailed; acedRunCommandLine
// answers RTERROR with this reason, so the host's run fails). The first
// reason of a command counts; outside a command it does nothing.
ACAD_API void acedHostFailCommand(const ACHAR* reason);

// --- reactors of the editor ----------------------------------------------------------
class AcDbDatabase;
class AcDbEntity;
class AcGePoint3d;

// Told of the host's events, in AutoCAD's order. A command typed at the
// "Command:" prompt: (document lock) commandWillStart, what the command does
// to the database, then exactly one of commandEnded, commandCancelled (a
// prompt was answered "ESC" or met the end of input) or commandFailed (the
// command threw or reported a failure), then the unlock. Opening a drawing
// as a document: beginDwgOpen, endDwgOpen, then the document manager's events.
// Saving: beginSave, then saveComplete or abortSave.
class ACAD_API AcEditorReactor : public AcRxObject {
public:
    static AcRxClass* desc();
    AcRxClass* isA() const override { return desc(); }
    virtual void unknownCommand(const ACHAR* /*cmdStr*/, AcDbVoidPtrArray* /*al*/) {}
    virtual void commandWillStart(const ACHAR* /*cmdStr*/) {}
    virtual void commandEnded(const ACHAR* /*cmdStr*/) {}
    virtual void commandCancelled(const ACHAR* /*cmdStr*/) {}
    virtual void commandFailed(const ACHAR* /*cmdStr*/) {}
    virtual void lispWillStart(const ACHAR* /*firstLine*/) {}
    virtual void lispEnded() {}
    virtual void lispCancelled() {}
    virtual void beginDwgOpen(ACHAR* /*filename*/) {}
    virtual void endDwgOpen(const ACHAR* /*filename*/, AcDbDatabase* /*pDb*/) {}
    virtual void initialDwgFileOpenComplete(AcDbDatabase* /*pDwg*/) {}
    virtual void databaseConstructed(AcDbDatabase*) {}
    virtual void databaseToBeDestroyed(AcDbDatabase*) {}
    virtual void beginSave(AcDbDatabase*, const ACHAR* /*pIntendedName*/) {}
    virtual void saveComplete(AcDbDatabase*, const ACHAR* /*pActualName*/) {}
    virtual void abortSave(AcDbDatabase*) {}
    virtual void beginClose(AcDbDatabase*) {}
    virtual void sysVarWillChange(const ACHAR* /*varName*/) {}
    virtual void sysVarChanged(const ACHAR* /*varName*/, Adesk::Boolean /*success*/) {}
    virtual void pickfirstModified() {}
    virtual void layoutSwitched(const ACHAR* /*newLayoutName*/) {}
    virtual void beginDoubleClick(const AcGePoint3d& /*clickPoint*/) {}
    virtual void quitWillStart() {}
    virtual void quitAborted() {}
};

// The editor: its reactors. Also found in the system registry as "AcEditor".
class ACAD_API AcEditor : public AcRxObject {
public:
    static AcRxClass* desc();
    static AcEditor* cast(const AcRxObject* o) { return o && o->isKindOf(desc()) ? (AcEditor*)o : nullptr; }
    AcRxClass* isA() const override { return desc(); }
    // Reactors are told in the order they were added; adding one twice adds it once.
    void addReactor(AcEditorReactor* r);
    void removeReactor(AcEditorReactor* r);
};
ACAD_API AcEditor* acedEditorPtr();
#define acedEditor acedEditorPtr()

// Double-click editing: an object of a class derived from this, attached to an
// entity class with addX(AcDbDoubleClickEdit::desc(), obj), is called when the
// entity is double-clicked (the host input "DBLCLICK <handle> [x,y[,z]]"):
// startEdit with the entity open for read, then finishEdit. The class is also
// in the class dictionary as "AcDbDoubleClickEdit".
class ACAD_API AcDbDoubleClickEdit : public AcRxObject {
public:
    static AcRxClass* desc();
    static AcDbDoubleClickEdit* cast(const AcRxObject* o) {
        return o && o->isKindOf(desc()) ? (AcDbDoubleClickEdit*)o : nullptr;
    }
    AcRxClass* isA() const override { return desc(); }
    virtual void startEdit(AcDbEntity* pEnt, AcGePoint3d pt) = 0;
    virtual void finishEdit() = 0;
};

// Grips of an entity class whose own grip query is not getGripPoints: an
// object of a class derived from this, attached to the entity class with
// addX(ZkEdGripPoints::desc(), obj), gives the grips the drawing view shows
// (the entity open for read); their indices are those moveGripPointsAt takes.
// Remove it (delX) before the entity class goes. In the class dictionary as
// "ZkEdGripPoints".
class ACAD_API ZkEdGripPoints : public AcRxObject {
public:
    static AcRxClass* desc();
    static ZkEdGripPoints* cast(const AcRxObject* o) { return o && o->isKindOf(desc()) ? (ZkEdGripPoints*)o : nullptr; }
    AcRxClass* isA() const override { return desc(); }
    virtual Acad::ErrorStatus gripPoints(const AcDbEntity* entity, AcGePoint3dArray& points) const = 0;
};
// The grips the view shows of an entity: through its class's ZkEdGripPoints
// when it has one, else getGripPoints.
ACAD_API Acad::ErrorStatus zkEdGripPointsOf(const AcDbEntity* entity, AcGePoint3dArray& points);

// --- the host's idle point and the main window's typed input ------------------------
// Rule: typed input that reaches the main window as messages - WM_COPYDATA
// with dwData 1 (a zero-ended wide text; cbData counts 2 bytes per character
// with the zero, as the senders compute it, and no more than that is read) and
// WM_CHAR - is not run when it arrives (a SendMessage returns at once). Its
// characters go to the command line's keyboard buffer: ESC (27) empties the
// buffer and queues a cancel ("ESC"), Enter (13, or 10) queues the buffer as
// one typed line; other characters wait in the buffer. Queued lines run at the
// next idle point of the host's pump: acedRunInput calls acedHostIdle before
// every "Command:" prompt, which pumps the window layer's messages and then
// puts the queued lines in front of the typed input, in the order they came.
// So CAcOpr::ExecuteCommand's ESC, text, Enter runs the text as one typed line
// once the command running now has ended. Each line belongs to the drawing
// current when it was typed: an idle point gives the lines of one drawing at
// a time, making that drawing current first; while a command runs, another
// drawing's lines wait for the next "Command:" prompt.
ACAD_API int acedHostIdle();
// Lines queued by the main window and not yet taken by an idle point (none
// while a command runs and the next lines belong to another drawing).
ACAD_API int acedHostQueuedInput();
// Those lines themselves, first queued first (a cancel is "ESC").
ACAD_API std::vector<std::wstring> acedHostQueuedLines();
// Queues typed characters as the main window does on WM_COPYDATA / WM_CHAR.
ACAD_API void acedHostPostTyped(const std::wstring& text);
// LISP expressions queued with ads_queueexpr (acedads.h) and not yet evaluated;
// acedHostIdle evaluates them, in queue order, before the queued lines, when
// no command is running.
ACAD_API int acedHostQueuedExpressions();
// What the host records instead of running it (it has no LISP, .NET or VBA):
// "LOAD <file>", "NETLOAD <file> FILEDIA=<n>", "SETVAR <name> <value>",
// "LoadDVB <file>", "UnloadDVB <file>", "LISP error: <why>", in order. The
// environment value ZK_HOST_JOURNAL names a file each record is also
// appended to, as a UTF-8 line (for tests of other processes).
ACAD_API void acedHostRecord(const std::wstring& line);
ACAD_API const std::vector<std::wstring>& acedHostJournal();
ACAD_API void acedHostClearJournal();

// AutoCAD's main window (the frame of rxmfcapi.h); created with the host's windows.
struct HWND__;
typedef struct HWND__* HWND;
ACAD_API HWND adsw_acadMainWnd();

// --- the host on screen -----------------------------------------------------------------
// Shows the main frame on the desktop: menu bar (File, Edit, View), the
// current drawing's view (model space; wheel zoom about the cursor, middle
// button pan, double middle click zoom extents, ZOOM), the command line pane
// and the status bar with the cursor's coordinates. While a command runs, a
// left click in the view is typed as its point ("x,y"), a right click as Enter.
ACAD_API bool acedHostShowFrame();
// Text for the command line pane (what the prompts print).
ACAD_API void acedHostCommandLineOut(const ACHAR* text);
// Prints the answer just read as its echo (acutPrintf): on the command line
// pane the user's echo keeps its line, and the echo of a line the host typed
// itself (a placed grip, a cancel, a selection window) is not shown.
ACAD_API void acedHostEcho(const ACHAR* text);
// The view paints the drawing again and the frame's title names the current drawing.
ACAD_API void acedHostRedrawView();
// Begins (true) and ends (false) the undo group of one command typed at the
// "Command:" prompt, as UNDO BEgin and End do: U then takes back the whole command.
ACAD_API bool acedHostCommandUndoGroup(bool begin);

// --- what the host would have shown (tests read it) -----------------------------------
// acedRedraw: the entity (null id: the whole drawing) and the mode (0 the whole
// screen, 1 redraw, 2 undraw, 3 highlight, 4 unhighlight).
struct AcEdRedrawRecord {
    AcDbObjectId id;
    int mode = 0;
};
ACAD_API std::vector<AcEdRedrawRecord>& acedHostRedrawLog();
// acedSetCurrentView: a copy of the last view record it accepted (null until
// one is accepted, or after clearing).
class AcDbViewTableRecord;
ACAD_API const AcDbViewTableRecord* acedHostLastView();
ACAD_API void acedHostClearLastView();
// acedDragGen: each cursor sample (UCS point) with the transform its callback
// gave for the preview; the pick that ends the drag has pick set.
struct AcEdDragSample {
    ads_point point = {0, 0, 0};
    ads_matrix matrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    bool pick = false;
};
ACAD_API std::vector<AcEdDragSample>& acedHostDragLog();
// The status bar's progress meter: a label with a range, positions in it, and
// the status bar put back. Each call is recorded as it came (kind 0 meter,
// 1 position, 2 restore); a position without a meter is refused (-1).
struct AcEdStatusBarRecord {
    int kind = 0;
    std::wstring label;
    int minPos = 0, maxPos = 0, pos = 0;
};
ACAD_API int acedSetStatusBarProgressMeter(const ACHAR* label, int minPos, int maxPos);
ACAD_API int acedSetStatusBarProgressMeterPos(int pos);
ACAD_API void acedRestoreStatusBar();
ACAD_API std::vector<AcEdStatusBarRecord>& acedHostStatusBarLog();

// --- input point monitors ---------------------------------------------------------------
// Told of each position of the cursor in a document's view; the host's input
// "HOVER x,y[,z]" (WCS) is such a position, and its tool tip is printed on the
// command line. The aperture entities are those of the current space within
// the aperture (10 pixels of the view) of the point. A monitor may add to the
// tool tip: appendToTooltipStr and additionalTooltipString (the text must stay
// valid until the next call). The host's own tip, handed to the monitors, is
// the object snap OSMODE finds at the point ("Endpoint", "Midpoint").
class ACAD_API AcEdInputPointMonitor {
public:
    virtual ~AcEdInputPointMonitor() {}
    virtual Acad::ErrorStatus monitorInputPoint(bool& appendToTooltipStr, ACHAR*& additionalTooltipString,
                                                AcApDocument* document, bool pointComputed, const AcGePoint3d& rawPoint,
                                                const AcGePoint3d& computedPoint, const AcDbObjectIdArray& apertureEntities,
                                                const ACHAR* tooltipString) = 0;
    virtual bool excludeFromOsnapCalculation(const AcDbObjectIdArray& /*nestedEntity*/, Adesk::IntPtr /*gsSelectionMark*/) {
        return false;
    }
};
class ACAD_API AcEdInputPointManager {
public:
    // Monitors are told in the order they were added; adding one twice adds it once.
    Acad::ErrorStatus addPointMonitor(AcEdInputPointMonitor* monitor);
    Acad::ErrorStatus removePointMonitor(AcEdInputPointMonitor* monitor);
    int monitorCount() const { return (int)m_monitors.size(); }
    // Internal: tells the monitors of a cursor position; gives the tool tip shown.
    std::wstring tell(AcApDocument* doc, const AcGePoint3d& point);
    // Internal: drops the monitors whose code lives in the module loaded at base.
    int removeModuleMonitors(const void* base);
private:
    std::vector<AcEdInputPointMonitor*> m_monitors;
};
