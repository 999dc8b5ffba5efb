#pragma once
// What the tests start (X servers, compositors, daemons, office, CUPS, the
// host) ends with the test program: killed, crashed or stopped by Ctrl-C,
// a test program leaves no server running behind it.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

// Called in the child between fork and exec, with the parent's pid taken
// before the fork. The signal comes when the *thread* that forked ends, so
// servers are started from the main thread (or one that outlives them). A
// parent already gone when the child asks (the race before prctl) ends the
// child at once. A shell started this way must exec its server, or pass the
// signal on, for it to reach the server.
inline void ZkEndWithParent(pid_t parent, int signal = SIGTERM) {
  prctl(PR_SET_PDEATHSIG, signal);
  if (getppid() != parent) _exit(127);
}
