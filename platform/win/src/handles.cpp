/*
 * Keeps one process-wide table from handle values to shared objects, behind a single mutex. Lookup
 * hands out a shared_ptr copy, so an object found by one thread outlives a close by another.
 * Closing removes the key and drops only the table's reference, and duplicating gives the same
 * object a second key.
 */
#include <map>
#include <mutex>
#include "internal.h"

namespace {
std::mutex g_mutex;
std::map<uintptr_t, std::shared_ptr<zkw::Object>>& table() {
  static auto* t = new std::map<uintptr_t, std::shared_ptr<zkw::Object>>();  // lives past exit
  return *t;
}
uintptr_t g_next = 0x1000;
}  // namespace

namespace zkw {
HANDLE newHandle(std::shared_ptr<Object> obj) {
  std::lock_guard<std::mutex> lock(g_mutex);
  uintptr_t key = g_next;
  // Closing does not give a key back, so a stale handle misses: the first three are 0x1000,
  // 0x1004, 0x1008.
  g_next += 4;
  table()[key] = std::move(obj);
  return reinterpret_cast<HANDLE>(key);
}

std::shared_ptr<Object> getObject(HANDLE h) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = table().find(reinterpret_cast<uintptr_t>(h));
  return it == table().end() ? nullptr : it->second;
}

bool closeHandle(HANDLE h) {
  std::shared_ptr<Object> victim;  // destroyed outside the lock
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = table().find(reinterpret_cast<uintptr_t>(h));
    if (it == table().end()) return false;
    victim = std::move(it->second);
    table().erase(it);
  }
  return true;
}
}  // namespace zkw

BOOL CloseHandle(HANDLE hObject) {
  if (!zkw::closeHandle(hObject)) return zkw::fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>((LONG_PTR)-1); }

BOOL DuplicateHandle(HANDLE, HANDLE hSource, HANDLE, LPHANDLE lpTarget, DWORD, BOOL, DWORD dwOptions) {
  auto obj = zkw::getObject(hSource);
  if (!obj || !lpTarget) return zkw::fail(ERROR_INVALID_HANDLE);
  *lpTarget = zkw::newHandle(obj);
  if (dwOptions & DUPLICATE_CLOSE_SOURCE) zkw::closeHandle(hSource);
  return TRUE;
}
