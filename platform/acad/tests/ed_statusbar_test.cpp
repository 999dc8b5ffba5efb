// The status bar's progress meter as the host records it.
#include <gtest/gtest.h>

#include "aced.h"

namespace {
struct Step {
    const char* what;
    int call;  // 0 meter, 1 position, 2 restore
    int a, b;
    int answer;
    int recordedPos;  // -1: nothing recorded
};
}  // namespace

TEST(StatusBarMeter, CallsAreRecordedAndPositionsKeptInRange) {
    // Restoring first takes down a meter that is still up, so the first row really has none; the
    // log is emptied only after that, as a restore is itself recorded.
    acedRestoreStatusBar();
    acedHostStatusBarLog().clear();
    const Step steps[] = {
        {"position before any meter", 1, 3, 0, -1, -1},
        {"reversed range", 0, 5, 2, -1, -1},
        {"meter 0..4", 0, 0, 4, 0, 0},
        {"inside", 1, 2, 0, 0, 2},
        {"past the end", 1, 9, 0, 0, 4},
        {"before the start", 1, -3, 0, 0, 0},
        {"restore", 2, 0, 0, 0, 0},
        {"position after restore", 1, 1, 0, -1, -1},
    };
    // Goes up by one for each accepted call, so a refused call that still wrote a record shows as
    // a wrong size.
    size_t expected = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        int rc = 0;
        if (s.call == 0) rc = acedSetStatusBarProgressMeter(L"正在合成块,请等候", s.a, s.b);
        if (s.call == 1) rc = acedSetStatusBarProgressMeterPos(s.a);
        if (s.call == 2) acedRestoreStatusBar();
        EXPECT_EQ(s.answer, rc);
        if (s.recordedPos < 0) {
            EXPECT_EQ(expected, acedHostStatusBarLog().size());
            continue;
        }
        // ASSERT rather than EXPECT, because back() on an empty log is undefined.
        ASSERT_EQ(++expected, acedHostStatusBarLog().size());
        const AcEdStatusBarRecord& r = acedHostStatusBarLog().back();
        EXPECT_EQ(s.call, r.kind);
        // Positions are clamped to the meter's range: against 0..4, a 9 is recorded as 4 and a -3
        // as 0.
        EXPECT_EQ(s.recordedPos, r.pos);
        if (s.call == 0) {
            EXPECT_EQ(L"正在合成块,请等候", r.label);
            EXPECT_EQ(s.b, r.maxPos);
        }
    }
}
