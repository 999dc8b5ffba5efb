#pragma once
// An answerer for one test that keeps every prompt whole (kind, caption,
// text, fields) and answers from a queue; an empty queue gives each prompt
// its default. The answerer before it comes back when it goes.
#include <zkwin.h>

#include <deque>
#include <vector>

namespace kits_test {

struct Prompts {
  std::vector<ZkPrompt> seen;
  std::deque<ZkAnswer> answers;
  ZkAnswerer prev;
  Prompts() {
    prev = ZkSetAnswerer([this](const ZkPrompt& p) {
      seen.push_back(p);
      if (answers.empty()) return ZkAnswer{p.defaultId ? p.defaultId : IDCANCEL, L""};
      ZkAnswer a = answers.front();
      answers.pop_front();
      return a;
    });
  }
  ~Prompts() { ZkSetAnswerer(prev); }
  Prompts(const Prompts&) = delete;
  Prompts& operator=(const Prompts&) = delete;
  void Answer(int id, const std::wstring& text = L"") { answers.push_back(ZkAnswer{id, text}); }
  size_t Count(ZkPromptKind kind) const {
    size_t n = 0;
    for (auto& p : seen) n += p.kind == kind ? 1 : 0;
    return n;
  }
  const ZkPrompt* Last(ZkPromptKind kind) const {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
      if (it->kind == kind) return &*it;
    return nullptr;
  }
};

}  // namespace kits_test
