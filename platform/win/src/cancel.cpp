/*
 * Holds one cancel reason for the whole process, with a time limit that is only stored here. A
 * request sets the reason; ZkPollCancel first runs the registered checks, then answers it, and it
 * stays set until ZkClearCancel.
 */
#include "zkcancel.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {
std::atomic<int> g_reason{kZkCancelNone};
std::atomic<double> g_limit{0};
std::mutex g_pollLock;
std::vector<ZkCancelPoll> g_polls;
thread_local bool t_polling = false;
}  // namespace

void ZkRequestCancel(int reason) {
  int none = kZkCancelNone;
  // Swaps only when no reason is set, so the first one stands until cleared; a request of
  // kZkCancelNone counts as kZkCancelled.
  g_reason.compare_exchange_strong(none, reason == kZkCancelNone ? kZkCancelled : reason);
}

int ZkCancelRequested() { return g_reason.load(std::memory_order_relaxed); }

void ZkClearCancel() { g_reason.store(kZkCancelNone); }

void ZkSetScriptTimeLimit(double seconds) { g_limit.store(seconds > 0 ? seconds : 0); }

double ZkScriptTimeLimit() { return g_limit.load(); }

void ZkAddCancelPoll(ZkCancelPoll poll) {
  if (!poll) return;
  std::lock_guard<std::mutex> lock(g_pollLock);
  for (ZkCancelPoll p : g_polls)
    if (p == poll) return;
  g_polls.push_back(poll);
}

void ZkRemoveCancelPoll(ZkCancelPoll poll) {
  std::lock_guard<std::mutex> lock(g_pollLock);
  for (size_t i = 0; i < g_polls.size(); ++i)
    if (g_polls[i] == poll) {
      g_polls.erase(g_polls.begin() + (long)i);
      return;
    }
}

int ZkPollCancel() {
  if (!t_polling) {
    std::vector<ZkCancelPoll> polls;
    {
      std::lock_guard<std::mutex> lock(g_pollLock);
      // Copied so the checks run without the lock and may themselves add or remove checks.
      polls = g_polls;
    }
    // A check may pump windows whose handlers run script code again.
    struct Polling {
      Polling() { t_polling = true; }
      ~Polling() { t_polling = false; }
    } polling;
    for (ZkCancelPoll p : polls) p();
  }
  return ZkCancelRequested();
}
