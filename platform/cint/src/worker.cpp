// The interpreter control's worker process: reads statements from standard
// input, runs each in the process's interpreter and answers with its value
// as text and the interpreter's messages (worker_wire.h). Started by
// CCintCtrl with the parent's process id as its argument; it ends with its
// parent, at the end of its input, or when the control ends it.
#include "G__ci.h"
#include "worker_wire.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string g_messages;

void OnMessage(const char* m) {
  if (m) g_messages += m;
}

bool ReadAll(int fd, void* buf, size_t n) {
  char* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t r = read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool WriteAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t w = write(fd, s.data() + done, s.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// The shortest decimal form that reads back as the same double.
std::string DoubleText(double d) {
  char buf[64];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, d);
    if (std::strtod(buf, nullptr) == d) break;
  }
  return buf;
}

std::string ValueText(const G__value& v) {
  char buf[64];
  switch (v.type) {
    case 'i':
    case 'l':
      std::snprintf(buf, sizeof buf, "%ld", v.obj.i);
      return buf;
    case 'd':
    case 'f':
      return DoubleText(v.obj.d);
    case 'C':
      return v.obj.p ? std::string(static_cast<const char*>(v.obj.p)) : std::string();
    case 'Y':
      std::snprintf(buf, sizeof buf, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(v.obj.p));
      return buf;
    default:
      return std::string();
  }
}

bool HasError(const std::string& messages) {
  return messages.rfind("Error:", 0) == 0 || messages.find("\nError:") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  // A worker never outlives the program it serves (a statement may run
  // forever).
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc > 1 && std::strtol(argv[1], nullptr, 10) != static_cast<long>(getppid())) return 1;
  // The pipes move off the standard descriptors: what the script prints goes
  // to standard error, and it reads nothing of the requests.
  const int in = fcntl(0, F_DUPFD_CLOEXEC, 3);
  const int out = fcntl(1, F_DUPFD_CLOEXEC, 3);
  if (in < 0 || out < 0) return 1;
  dup2(2, 1);
  const int nul = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (nul >= 0) {
    dup2(nul, 0);
    close(nul);
  }
  signal(SIGPIPE, SIG_IGN);

  G__set_errmsgcallback(OnMessage);
  const bool ready = G__init_cint("cint_worker") == G__INIT_CINT_SUCCESS;
  if (ready) G__scratch_all();
  const std::string startFailure = g_messages.empty() ? "Error: the interpreter could not be created\n" : g_messages;

  for (;;) {
    unsigned char head[5];
    if (!ReadAll(in, head, sizeof head) || head[0] != static_cast<unsigned char>(cint_wire::kEval)) break;
    const uint32_t n = cint_wire::GetLength(head + 1);
    if (n > cint_wire::kMaxText) break;
    std::string text(n, '\0');
    if (n > 0 && !ReadAll(in, &text[0], n)) break;
    if (!ready) {
      if (!WriteAll(out, cint_wire::Answer(true, std::string(), startFailure))) break;
      continue;
    }
    g_messages.clear();
    const G__value v = G__exec_text(text.c_str());
    std::fflush(stdout);
    const std::string messages = g_messages;
    const bool failed = HasError(messages);
    const std::string value = failed ? std::string() : ValueText(v);
    if (failed) {
      // Script code that faulted leaves the interpreter refusing everything
      // until a new run: a probe that gives nothing starts one.
      g_messages.clear();
      if (G__exec_text("1").type == 0) G__scratch_all();
      g_messages.clear();
    }
    if (!WriteAll(out, cint_wire::Answer(failed, value, messages))) break;
  }
  return 0;
}
