#pragma once
// Stopping a running script from outside it: the host (ESC in its input,
// SIGINT/SIGTERM, a time limit) and the progress window's Cancel ask here;
// the interpreter looks at its safe points (loop heads, function entries,
// built-in calls) and ends the run with the reason as its error.
#include "win_export.h"

enum ZkCancelReason {
  kZkCancelNone = 0,
  kZkCancelled = 1,   // "Error: cancelled"
  kZkTimedOut = 2,    // "Error: time limit of N s"
};

// Asks the running script to stop. Safe in a signal handler and from any
// thread. The first reason given stays until ZkClearCancel.
WIN_API void ZkRequestCancel(int reason = kZkCancelled);
// The reason asked for, kZkCancelNone when none.
WIN_API int ZkCancelRequested();
// Forgets a request; done when a new run starts.
WIN_API void ZkClearCancel();

// Longest time a script run may take, in seconds (0: no limit).
WIN_API void ZkSetScriptTimeLimit(double seconds);
WIN_API double ZkScriptTimeLimit();

// Checks run at the safe points of a running script, on the thread that
// runs it (a few times a second at most): the host looks at its input, the
// script runtime pumps its progress window. Each may call ZkRequestCancel.
typedef void (*ZkCancelPoll)();
WIN_API void ZkAddCancelPoll(ZkCancelPoll poll);
WIN_API void ZkRemoveCancelPoll(ZkCancelPoll poll);
// Runs the checks (the interpreter calls it); a check that is running
// already is not entered again. Returns ZkCancelRequested().
WIN_API int ZkPollCancel();
