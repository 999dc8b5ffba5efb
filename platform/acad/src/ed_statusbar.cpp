// The status bar's progress meter. Nothing is painted: the calls are
// recorded for whoever wants to know what the user would have seen.
#include "aced.h"

namespace {
struct Meter {
    bool shown = false;
    int minPos = 0, maxPos = 0;
};
Meter& meter() {
    static Meter m;
    return m;
}
}  // namespace

std::vector<AcEdStatusBarRecord>& acedHostStatusBarLog() {
    static std::vector<AcEdStatusBarRecord> log;
    return log;
}

int acedSetStatusBarProgressMeter(const ACHAR* label, int minPos, int maxPos) {
    if (minPos > maxPos) return -1;
    AcEdStatusBarRecord r;
    r.kind = 0;
    r.label = label ? label : L"";
    r.minPos = r.pos = minPos;
    r.maxPos = maxPos;
    acedHostStatusBarLog().push_back(r);
    meter() = Meter{true, minPos, maxPos};
    return 0;
}

int acedSetStatusBarProgressMeterPos(int pos) {
    Meter& m = meter();
    if (!m.shown) return -1;
    // AutoCAD keeps the bar inside its range
    if (pos < m.minPos) pos = m.minPos;
    if (pos > m.maxPos) pos = m.maxPos;
    AcEdStatusBarRecord r;
    r.kind = 1;
    r.minPos = m.minPos;
    r.maxPos = m.maxPos;
    r.pos = pos;
    acedHostStatusBarLog().push_back(r);
    return 0;
}

void acedRestoreStatusBar() {
    meter() = Meter{};
    AcEdStatusBarRecord r;
    r.kind = 2;
    acedHostStatusBarLog().push_back(r);
}
