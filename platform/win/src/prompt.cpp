// The answerer behind message boxes (and, later, dialogs and menus).
#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include "internal.h"
#include "winuser.h"

namespace {
// Turns message box calls into a ZkPrompt and asks an answerer for the button. ZkAsk prefers the
// answerer set by ZkSetAnswerer, then the one set by ZkSetUserAnswerer, then ZkDefaultAnswer,
// which prints the text to stderr. ZkScriptedAnswers installs itself as the first of these for its
// lifetime, replays queued answers and records the prompts it saw. Beeps are only recorded, under
// a mutex of their own.
std::mutex g_answerMutex;
// Allocated on first use and not freed, so it stays usable while static objects are being
// destroyed. Callers hold g_answerMutex for as long as they use the reference.
ZkAnswerer& current() {
  static auto* a = new ZkAnswerer();
  return *a;
}
ZkAnswerer& user() {
  static auto* a = new ZkAnswerer();
  return *a;
}
}  // namespace

std::vector<int> ZkMessageBoxButtons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
  }
}

int ZkMessageBoxDefault(UINT type) {
  std::vector<int> b = ZkMessageBoxButtons(type);
  // The default button's number sits in bits 8 to 11. MB_YESNO with MB_DEFBUTTON2 (0x100) gives
  // index 1, which is IDNO.
  size_t i = (type & MB_DEFMASK) >> 8;
  return i < b.size() ? b[i] : b[0];  // a default past the last button falls back to the first
}

ZkAnswer ZkDefaultAnswer(const ZkPrompt& p) {
  std::string caption = ZkToUtf8(p.caption), text = ZkToUtf8(p.text);
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  ZkAnswer a;
  a.id = p.defaultId ? p.defaultId : (!p.choices.empty() ? p.choices.front() : IDOK);
  return a;
}

// Hands back the answerer it replaces, so that a temporary one can be undone by setting the old
// one again. An empty answerer uninstalls.
ZkAnswerer ZkSetAnswerer(ZkAnswerer answerer) {
  std::lock_guard<std::mutex> lock(g_answerMutex);
  ZkAnswerer old = current();
  current() = std::move(answerer);
  return old;
}

void ZkSetUserAnswerer(ZkAnswerer answerer) {
  std::lock_guard<std::mutex> lock(g_answerMutex);
  user() = std::move(answerer);
}

bool ZkAnswererInstalled() {
  std::lock_guard<std::mutex> lock(g_answerMutex);
  return (bool)current();
}

ZkAnswer ZkAsk(const ZkPrompt& prompt) {
  // The answerer is copied under the lock and called after it is released. It may then show
  // another box or set an answerer itself; with the mutex still held, that would deadlock.
  ZkAnswerer a;
  {
    std::lock_guard<std::mutex> lock(g_answerMutex);
    a = current() ? current() : user();
  }
  return a ? a(prompt) : ZkDefaultAnswer(prompt);
}

int MessageBoxW(HWND hWnd, LPCWSTR text, LPCWSTR caption, UINT type) {
  ZkPrompt p;
  p.kind = ZkPromptKind::MessageBox;
  p.owner = hWnd;
  p.text = text ? text : L"";
  p.caption = caption ? caption : L"Error";  // Windows' caption when none is given
  p.type = type;
  p.choices = ZkMessageBoxButtons(type);
  p.defaultId = ZkMessageBoxDefault(type);
  return ZkAsk(p).id;
}

int MessageBoxExW(HWND hWnd, LPCWSTR text, LPCWSTR caption, UINT type, WORD) {
  return MessageBoxW(hWnd, text, caption, type);
}

int MessageBoxA(HWND hWnd, LPCSTR text, LPCSTR caption, UINT type) {
  std::wstring t = ZkFromAnsi(text ? text : "");
  // Declared out here because the pointer passed below must outlive the conversion. A null caption
  // stays null so that MessageBoxW puts in its own, while an empty one stays empty.
  std::wstring c;
  if (caption) c = ZkFromAnsi(caption);
  return MessageBoxW(hWnd, t.c_str(), caption ? c.c_str() : nullptr, type);
}

int MessageBoxIndirectW(LPCMSGBOXPARAMSW p) {
  if (!p) return 0;
  return MessageBoxW(p->hwndOwner, p->lpszText, p->lpszCaption, p->dwStyle);
}

namespace {
std::mutex g_beepMutex;
std::vector<UINT>& beeps() {
  static auto* v = new std::vector<UINT>();
  return *v;
}
}  // namespace

BOOL MessageBeep(UINT type) {
  std::lock_guard<std::mutex> g(g_beepMutex);
  // Past the limit, new beeps are dropped and the call still succeeds.
  if (beeps().size() < 4096) beeps().push_back(type);  // a beeping loop cannot eat the memory
  return TRUE;
}

std::vector<UINT> ZkBeeps() {
  std::lock_guard<std::mutex> g(g_beepMutex);
  return beeps();
}

void ZkClearBeeps() {
  std::lock_guard<std::mutex> g(g_beepMutex);
  beeps().clear();
}

// Held by shared_ptr from both the object and its answerer. A copy of the answerer that ZkAsk took
// on another thread can therefore still run after the object is gone.
struct ZkScriptedAnswers::State {
  mutable std::mutex m;
  std::deque<ZkAnswer> queue;
  std::vector<ZkPrompt> shown;
  std::vector<ZkRefusedAnswer> refused;
};

namespace {
// Whether a user could give this answer: a message box's buttons; a menu's
// offered commands or none. Dialogs take any control id.
bool Offered(const ZkPrompt& p, int id) {
  if (p.kind == ZkPromptKind::Menu && id == 0) return true;
  if (p.kind != ZkPromptKind::MessageBox && p.kind != ZkPromptKind::Menu) return true;
  std::vector<int> choices = p.choices;
  // A prompt built without a list of choices is judged by the buttons its type stands for.
  if (p.kind == ZkPromptKind::MessageBox && choices.empty()) choices = ZkMessageBoxButtons(p.type);
  return std::find(choices.begin(), choices.end(), id) != choices.end();
}
}  // namespace

ZkScriptedAnswers::ZkScriptedAnswers() : m_state(std::make_shared<State>()) {
  std::shared_ptr<State> st = m_state;
  m_previous = ZkSetAnswerer([st](const ZkPrompt& p) {
    ZkAnswer a;
    bool scripted = false;
    {
      std::lock_guard<std::mutex> lock(st->m);
      st->shown.push_back(p);
      // An answer is used up even when it is refused, so the next prompt gets the one after it.
      // With an empty queue the prompt is recorded and answered by its default.
      if (!st->queue.empty()) {
        a = st->queue.front();
        st->queue.pop_front();
        scripted = Offered(p, a.id);
        if (!scripted) {
          st->refused.push_back(ZkRefusedAnswer{p, a.id});
          std::string caption = ZkToUtf8(p.caption), text = ZkToUtf8(p.text);
          std::fprintf(stderr, "scripted answer %d refused: not offered by \"%s: %s\"\n", a.id, caption.c_str(),
                       text.c_str());
          a = ZkAnswer();
          // A menu closes without a command; a box answers its default.
          if (p.kind == ZkPromptKind::Menu) return a;
        }
      }
    }
    // Reached with no script left or after a refusal: IDCANCEL queued for a yes/no box whose
    // default is IDNO ends up as IDNO.
    if (!scripted) a.id = p.defaultId ? p.defaultId : (!p.choices.empty() ? p.choices.front() : IDOK);
    return a;
  });
}

// Puts back what was installed at construction, so nested objects must end in the reverse order of
// their creation.
ZkScriptedAnswers::~ZkScriptedAnswers() { ZkSetAnswerer(m_previous); }

void ZkScriptedAnswers::push(int id, const std::wstring& text) {
  std::lock_guard<std::mutex> lock(m_state->m);
  ZkAnswer a;
  a.id = id;
  a.text = text;
  m_state->queue.push_back(a);
}

std::vector<ZkPrompt> ZkScriptedAnswers::shown() const {
  std::lock_guard<std::mutex> lock(m_state->m);
  return m_state->shown;
}

size_t ZkScriptedAnswers::pending() const {
  std::lock_guard<std::mutex> lock(m_state->m);
  return m_state->queue.size();
}

std::vector<ZkRefusedAnswer> ZkScriptedAnswers::refused() const {
  std::lock_guard<std::mutex> lock(m_state->m);
  return m_state->refused;
}

// Forgets answers and records but leaves the answerer installed.
void ZkScriptedAnswers::clear() {
  std::lock_guard<std::mutex> lock(m_state->m);
  m_state->queue.clear();
  m_state->shown.clear();
  m_state->refused.clear();
}
