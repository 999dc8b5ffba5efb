// UNDO with its BEgin and End marks, U going back to the last mark (the
// database through the transaction machinery's records, and the view), REDO
// bringing back what U took (until the next change), and REGEN, which the
// host records in its redraw log.
#include <cwctype>
#include <map>
#include <vector>
#include "dbimpl.h"
#include "undo_marks.h"
#include "edimpl.h"
#include "edvars.h"

namespace {

// The views at each group's begin, per drawing, in the order of the groups.
std::map<AcDbDatabase*, std::vector<ZkEdView>>& savedViews() {
    static auto* v = new std::map<AcDbDatabase*, std::vector<ZkEdView>>;   // lives for the whole process
    return *v;
}

AcDbDatabase* liveDb() {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    return db && zkIsLiveDatabase(db) ? db : nullptr;
}

// The views U left, for REDO to put back among the saved ones.
std::map<AcDbDatabase*, std::vector<ZkEdView>>& redoViews() {
    static auto* v = new std::map<AcDbDatabase*, std::vector<ZkEdView>>;   // lives for the whole process
    return *v;
}

void undoBack(AcDbDatabase* db) {
    if (!zkUndoBack(db)) {
        acutPrintf(L"\nEverything has been undone");
        return;
    }
    auto& views = savedViews()[db];
    if (!views.empty()) {
        zkEdViewOf(db) = views.back();
        redoViews()[db].push_back(views.back());
        views.pop_back();
    }
}

bool sameView(const ZkEdView& a, const ZkEdView& b) {
    return a.center == b.center && a.height == b.height && a.direction == b.direction && a.target == b.target &&
           a.twist == b.twist && a.lensLength == b.lensLength && a.frontZ == b.frontZ && a.backZ == b.backZ &&
           a.viewMode == b.viewMode;
}

}  // namespace

bool acedHostCommandUndoGroup(bool begin) {
    static AcDbDatabase* opened = nullptr;
    if (begin) {
        AcDbDatabase* db = liveDb();
        if (!db || !zkUndoBegin(db)) return false;
        savedViews()[db].push_back(zkEdViewOf(db));
        opened = db;
        return true;
    }
    AcDbDatabase* db = opened;
    opened = nullptr;
    // A command that closed its drawing took its group along.
    if (!(db && zkIsLiveDatabase(db) && zkUndoEnd(db))) return false;
    // One that changed nothing, not even the view (a picture copied, a list
    // shown), leaves no step: U takes back the last change.
    auto& views = savedViews()[db];
    if (!views.empty() && sameView(views.back(), zkEdViewOf(db)) && zkUndoDropEmpty(db)) views.pop_back();
    return true;
}

namespace {
void undoCommand() {
    AcDbDatabase* db = liveDb();
    if (!db) return;
    ACHAR word[133] = {};
    if (acedGetString(0, L"\nEnter the number of operations to undo or [Auto/Control/BEgin/End/Mark/Back] <1>: ", word,
                      133) != RTNORM)
        return;
    std::wstring w = word;
    for (auto& c : w) c = (wchar_t)towupper(c);
    while (!w.empty() && w[0] == L'_') w.erase(0, 1);
    if (w == L"BE" || w == L"BEGIN") {
        if (zkUndoBegin(db)) savedViews()[db].push_back(zkEdViewOf(db));
        return;
    }
    if (w == L"E" || w == L"END") {
        zkUndoEnd(db);
        return;
    }
    if (w.empty()) w = L"1";
    wchar_t* end = nullptr;
    const long n = wcstol(w.c_str(), &end, 10);
    if (end && !*end && n > 0) {
        for (long i = 0; i < n && i < 10000; ++i) undoBack(db);
        return;
    }
    acutPrintf(L"\nOnly BEgin, End and a number of steps are available here.");
    zkEdFail(L"UNDO: option \"" + std::wstring(word) + L"\" is not available.");
}

void uCommand() {
    if (AcDbDatabase* db = liveDb()) undoBack(db);
}

void redoCommand() {
    AcDbDatabase* db = liveDb();
    if (!db) return;
    if (!zkRedoForward(db)) {
        acutPrintf(L"\nNothing to redo");
        return;
    }
    auto& views = redoViews()[db];
    if (!views.empty()) {
        savedViews()[db].push_back(views.back());
        views.pop_back();
    }
}

void regenCommand() {
    if (!liveDb()) return;
    AcEdRedrawRecord r;
    r.mode = 0;
    acedHostRedrawLog().push_back(r);
}

}  // namespace

void zkEdRegisterUndoCommands() {
    acedRegCmds->addCommand(L"ACAD_HOST", L"UNDO", L"UNDO", ACRX_CMD_MODAL, undoCommand);
    acedRegCmds->addCommand(L"ACAD_HOST", L"U", L"U", ACRX_CMD_MODAL, uCommand);
    acedRegCmds->addCommand(L"ACAD_HOST", L"REDO", L"REDO", ACRX_CMD_MODAL, redoCommand);
    acedRegCmds->addCommand(L"ACAD_HOST", L"REGEN", L"REGEN", ACRX_CMD_MODAL, regenCommand);
}
