/* Builtins scripts/run loads into its own bash (enable -f), so that what it
 * does before the host starts no process and walks no tree in shell code:
 *   flock [-n | -w SECONDS | -u] FD
 *       the forms of the flock program on an open descriptor (an exclusive
 *       lock; -n fails at once when it is held, -w after SECONDS); status 1
 *       when the lock was not taken
 *   newer_inside THAN PATH...
 *       status 0 when a path, or anything below a folder given (links to
 *       folders not followed below the paths given), is newer than THAN
 *       (as bash's -nt: a link by what it points to)
 *   private_folder DIR
 *       status 0 when DIR is a folder (not a link) of this user's that no
 *       one else may write to or replace: each folder above it belongs to
 *       the user or root and is open to no other writer, unless only owners
 *       may remove from it (sticky, as /tmp)
 *   same_bytes A B
 *       status 0 when both are files of the same bytes
 *   copy_bytes FROM TO
 *       TO holds FROM's bytes (a new TO takes FROM's mode, as cp gives it)
 *   spawn [-b] [-c FD]... [-v KBYTES] [-p NAME=VALUE] PROGRAM [ARG...]
 *       runs PROGRAM (a path) as ( exec PROGRAM ARG... ) would and waits
 *       for it, its status the command's, without copying this shell: the
 *       new process shares the shell's memory until it execs. -b does not
 *       wait (the program ignores the terminal's interrupt and quit, as an
 *       asynchronous job of a script does), -c closes FD in it, -v limits
 *       its address space (as ulimit -v), -p gives it NAME="<its own
 *       pid>:VALUE" (a request for that process alone)
 * Each answers as the shell functions or programs of the same names that
 * scripts/run uses where this module is not there. */
#include <config.h>

#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "builtins.h"
#include "shell.h"
#include "bashgetopt.h"
#include "common.h"
#include "variables.h"

/* ---- flock ---- */

static int take_lock(int fd, int op, long secs, long usecs, int wait_bounded) {
  if (!wait_bounded) {
    while (flock(fd, op) != 0) {
      if (errno != EINTR) return -1;
      QUIT;
    }
    return 0;
  }
  /* A bounded wait asks again every 2 ms until its time is up: no signal
     of the shell's is borrowed for a timer. */
  struct timespec now, until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += secs;
  until.tv_nsec += usecs * 1000;
  if (until.tv_nsec >= 1000000000) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000;
  }
  for (;;) {
    if (flock(fd, op | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return -1;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > until.tv_sec || (now.tv_sec == until.tv_sec && now.tv_nsec >= until.tv_nsec)) {
      errno = EWOULDBLOCK;
      return -1;
    }
    struct timespec pause = {0, 2000000};
    nanosleep(&pause, NULL);
    QUIT;
  }
}

static int flock_builtin(WORD_LIST* list) {
  int op = LOCK_EX, nonblocking = 0, bounded = 0;
  long secs = 0, usecs = 0;
  for (; list && list->word->word[0] == '-'; list = list->next) {
    const char* w = list->word->word;
    if (strcmp(w, "-n") == 0) {
      nonblocking = 1;
    } else if (strcmp(w, "-u") == 0) {
      op = LOCK_UN;
    } else if (strcmp(w, "-w") == 0 && list->next) {
      list = list->next;
      if (!uconvert(list->word->word, &secs, &usecs, NULL) || secs < 0 || usecs < 0) {
        builtin_error("%s: invalid number of seconds", list->word->word);
        return EX_USAGE;
      }
      bounded = 1;
    } else {
      builtin_usage();
      return EX_USAGE;
    }
  }
  intmax_t fd;
  if (!list || list->next || !legal_number(list->word->word, &fd) || fd < 0 || fd > 0x7fffffff) {
    builtin_usage();
    return EX_USAGE;
  }
  int r;
  if (op == LOCK_UN)
    r = flock((int)fd, LOCK_UN);
  else if (nonblocking)
    r = flock((int)fd, op | LOCK_NB);
  else
    r = take_lock((int)fd, op, secs, usecs, bounded);
  if (r == 0) return EXECUTION_SUCCESS;
  if (errno != EWOULDBLOCK) builtin_error("%d: %s", (int)fd, strerror(errno));
  return EXECUTION_FAILURE;
}

static char* flock_doc[] = {
    "Takes (or with -u gives back) the exclusive lock of an open descriptor.",
    "",
    "-n fails at once when another holds it, -w SECONDS once that time is up;",
    "without either it waits. The status is 1 when the lock was not taken.",
    NULL};
struct builtin flock_struct = {"flock", flock_builtin, BUILTIN_ENABLED, flock_doc,
                               "flock [-n | -w SECONDS | -u] FD", 0};

/* ---- newer_inside ---- */

static int newer_than(const struct stat* st, const struct timespec* than) {
  return st->st_mtim.tv_sec > than->tv_sec ||
         (st->st_mtim.tv_sec == than->tv_sec && st->st_mtim.tv_nsec > than->tv_nsec);
}

/* 1 when anything below the open folder (taken over) is newer. */
static int newer_below(int dir, const struct timespec* than, int depth) {
  DIR* d = fdopendir(dir);
  if (!d) {
    close(dir);
    return 0;
  }
  int found = 0;
  struct dirent* e;
  while (!found && (e = readdir(d)) != NULL) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    struct stat own, st;
    if (fstatat(dirfd(d), e->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue;
    /* A link counts by what it points to; one pointing nowhere is never newer. */
    if (S_ISLNK(own.st_mode)) {
      if (fstatat(dirfd(d), e->d_name, &st, 0) == 0 && newer_than(&st, than)) found = 1;
      continue;
    }
    if (newer_than(&own, than)) {
      found = 1;
    } else if (S_ISDIR(own.st_mode) && depth < 256) {
      int sub = openat(dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) found = newer_below(sub, than, depth + 1);
    }
  }
  closedir(d);
  return found;
}

static int newer_inside_builtin(WORD_LIST* list) {
  if (!list) {
    builtin_usage();
    return EX_USAGE;
  }
  struct stat st;
  struct timespec than = {0, -1};
  /* As -nt: anything that is counts as newer than a file that is not. */
  if (stat(list->word->word, &st) == 0) than = st.st_mtim;
  for (list = list->next; list; list = list->next) {
    QUIT;
    if (stat(list->word->word, &st) != 0) continue;
    if (than.tv_nsec < 0 || newer_than(&st, &than)) return EXECUTION_SUCCESS;
    if (!S_ISDIR(st.st_mode)) continue;
    int dir = open(list->word->word, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0 && newer_below(dir, &than, 0)) return EXECUTION_SUCCESS;
  }
  return EXECUTION_FAILURE;
}

static char* newer_inside_doc[] = {
    "Status 0 when a path, or anything below a folder given, is newer than THAN.", NULL};
struct builtin newer_inside_struct = {"newer_inside", newer_inside_builtin, BUILTIN_ENABLED, newer_inside_doc,
                                      "newer_inside THAN PATH...", 0};

/* ---- private_folder ---- */

static int private_folder_builtin(WORD_LIST* list) {
  if (!list || list->next) {
    builtin_usage();
    return EX_USAGE;
  }
  struct stat st;
  if (lstat(list->word->word, &st) != 0 || !S_ISDIR(st.st_mode)) return EXECUTION_FAILURE;
  char* real = realpath(list->word->word, NULL);
  if (!real) return EXECUTION_FAILURE;
  const uid_t me = geteuid();
  int ok = 1;
  /* The folder, then each one above it up to the root. */
  for (int first = 1; ok; first = 0) {
    if (stat(real, &st) != 0) {
      ok = 0;
      break;
    }
    if (first)
      ok = st.st_uid == me && (st.st_mode & 077) == 0;
    else
      ok = (st.st_uid == me || st.st_uid == 0) && ((st.st_mode & 022) == 0 || (st.st_mode & S_ISVTX) != 0);
    if (strcmp(real, "/") == 0) break;
    char* slash = strrchr(real, '/');
    if (slash == real)
      slash[1] = '\0';
    else
      *slash = '\0';
  }
  free(real);
  return ok ? EXECUTION_SUCCESS : EXECUTION_FAILURE;
}

static char* private_folder_doc[] = {"Status 0 when DIR is the user's alone, below folders no one else may change.",
                                     NULL};
struct builtin private_folder_struct = {"private_folder", private_folder_builtin, BUILTIN_ENABLED, private_folder_doc,
                                        "private_folder DIR", 0};

/* ---- same_bytes, copy_bytes ---- */

/* A whole read or write, through interruptions and short counts. */
static ssize_t read_some(int fd, char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, buf + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += (size_t)r;
  }
  return (ssize_t)got;
}

static int write_all(int fd, const char* buf, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, buf, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return -1;
    buf += w;
    n -= (size_t)w;
  }
  return 0;
}

static int open_file(const char* path, struct stat* st) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  int e = 0;
  if (fstat(fd, st) != 0)
    e = errno;
  else if (!S_ISREG(st->st_mode))
    e = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
  if (e) {
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

static int same_bytes_builtin(WORD_LIST* list) {
  if (!list || !list->next || list->next->next) {
    builtin_usage();
    return EX_USAGE;
  }
  struct stat sa, sb;
  int a = open_file(list->word->word, &sa);
  if (a < 0) return EXECUTION_FAILURE;
  int b = open_file(list->next->word->word, &sb);
  if (b < 0) {
    close(a);
    return EXECUTION_FAILURE;
  }
  int same = sa.st_size == sb.st_size;
  static char ba[65536], bb[65536];
  while (same) {
    ssize_t na = read_some(a, ba, sizeof ba), nb = read_some(b, bb, sizeof bb);
    if (na < 0 || nb < 0 || na != nb || memcmp(ba, bb, (size_t)na) != 0) same = 0;
    if (na <= 0) break;
  }
  close(a);
  close(b);
  return same ? EXECUTION_SUCCESS : EXECUTION_FAILURE;
}

static char* same_bytes_doc[] = {"Status 0 when both are files of the same bytes.", NULL};
struct builtin same_bytes_struct = {"same_bytes", same_bytes_builtin, BUILTIN_ENABLED, same_bytes_doc,
                                    "same_bytes A B", 0};

static int copy_bytes_builtin(WORD_LIST* list) {
  if (!list || !list->next || list->next->next) {
    builtin_usage();
    return EX_USAGE;
  }
  const char *from = list->word->word, *to = list->next->word->word;
  struct stat st;
  int in = open_file(from, &st);
  if (in < 0) {
    builtin_error("%s: %s", from, strerror(errno));
    return EXECUTION_FAILURE;
  }
  int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    builtin_error("%s: %s", to, strerror(errno));
    close(in);
    return EXECUTION_FAILURE;
  }
  static char buf[65536];
  int ok = 1;
  for (;;) {
    ssize_t n = read_some(in, buf, sizeof buf);
    if (n < 0 || (n > 0 && write_all(out, buf, (size_t)n) != 0)) ok = 0;
    if (n <= 0) break;
  }
  if (close(out) != 0) ok = 0;
  close(in);
  if (!ok) builtin_error("%s: %s", to, strerror(errno));
  return ok ? EXECUTION_SUCCESS : EXECUTION_FAILURE;
}

static char* copy_bytes_doc[] = {"TO holds FROM's bytes; a new TO takes FROM's mode.", NULL};
struct builtin copy_bytes_struct = {"copy_bytes", copy_bytes_builtin, BUILTIN_ENABLED, copy_bytes_doc,
                                    "copy_bytes FROM TO", 0};

/* ---- spawn ---- */

/* The shell's record of the signals as it found them (trap.c). */
extern void get_original_signal(int);
extern int signal_is_hard_ignored(int);
extern int signal_is_trapped(int);

struct child {
  const char* path;
  char** argv;
  char** envp;
  const int* close_fds;
  int nclose;
  int limited;
  struct rlimit limit;
  char* marked;       /* the -p entry, its pid written by the child */
  const char* name;   /* NAME=, then VALUE */
  const char* value;
  int background;
  unsigned char to_default[NSIG]; /* caught, or ignored by the shell itself */
  sigset_t mask;      /* the shell's own, for the program */
  volatile int error; /* errno of a failed exec */
};

/* Runs in the new process on a stack of its own, in the shell's memory
   until execve: it writes only its own entry and error. */
static int child_main(void* p) {
  struct child* c = p;
  /* A handler of the shell's must not run here: back to the defaults an
     exec gives, before the signals are let through again. */
  for (int s = 1; s < NSIG; ++s) {
    if (!c->to_default[s]) continue;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigaction(s, &sa, NULL);
  }
  if (c->background) {
    struct sigaction ignored;
    memset(&ignored, 0, sizeof ignored);
    ignored.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignored, NULL);
    sigaction(SIGQUIT, &ignored, NULL);
  }
  for (int i = 0; i < c->nclose; ++i) close(c->close_fds[i]);
  if (c->limited && setrlimit(RLIMIT_AS, &c->limit) != 0) {
    c->error = errno;
    _exit(126);
  }
  if (c->marked) {
    char digits[24];
    int n = 0;
    for (long pid = (long)getpid(); pid > 0 && n < (int)sizeof digits; pid /= 10) digits[n++] = (char)('0' + pid % 10);
    char* w = c->marked;
    for (const char* r = c->name; *r; ++r) *w++ = *r;
    while (n > 0) *w++ = digits[--n];
    *w++ = ':';
    for (const char* r = c->value; *r; ++r) *w++ = *r;
    *w = '\0';
  }
  sigprocmask(SIG_SETMASK, &c->mask, NULL);
  execve(c->path, c->argv, c->envp);
  c->error = errno;
  _exit(errno == ENOENT ? 127 : 126);
}

static volatile sig_atomic_t g_interrupted;
static void note_interrupt(int sig) {
  (void)sig;
  g_interrupted = 1;
}

static int spawn_builtin(WORD_LIST* list) {
  int close_fds[16], nclose = 0, limited = 0, background = 0;
  intmax_t n;
  const char* mark = NULL;
  struct rlimit limit;
  for (; list && list->word->word[0] == '-'; list = list->next) {
    const char* w = list->word->word;
    if (strcmp(w, "--") == 0) {
      list = list->next;
      break;
    }
    if (strcmp(w, "-b") == 0) {
      background = 1;
      continue;
    }
    if (!list->next || (strcmp(w, "-c") != 0 && strcmp(w, "-v") != 0 && strcmp(w, "-p") != 0)) {
      builtin_usage();
      return EX_USAGE;
    }
    list = list->next;
    const char* v = list->word->word;
    if (strcmp(w, "-p") == 0) {
      if (!strchr(v, '=') || v[0] == '=') {
        builtin_usage();
        return EX_USAGE;
      }
      mark = v;
    } else if (!legal_number(v, &n) || n < 0 || (w[1] == 'c' && (n > 0x7fffffff || nclose == 16)) ||
               (w[1] == 'v' && n > (intmax_t)(RLIM_INFINITY / 1024))) {
      builtin_error("%s: invalid number", v);
      return EX_USAGE;
    } else if (w[1] == 'c') {
      close_fds[nclose++] = (int)n;
    } else {
      limited = 1;
      limit.rlim_cur = limit.rlim_max = (rlim_t)n * 1024;
    }
  }
  if (!list || !strchr(list->word->word, '/')) {
    builtin_usage();
    return EX_USAGE;
  }
  /* The words as they are, the environment as the shell exports it, one
     entry added or replaced. */
  int argc = 0;
  for (WORD_LIST* l = list; l; l = l->next) argc++;
  char** argv = malloc(sizeof(char*) * (size_t)(argc + 1));
  if (!argv) return EXECUTION_FAILURE;
  argc = 0;
  for (WORD_LIST* l = list; l; l = l->next) argv[argc++] = l->word->word;
  argv[argc] = NULL;
  maybe_make_export_env();
  int envc = 0;
  while (export_env && export_env[envc]) envc++;
  char** envp = malloc(sizeof(char*) * (size_t)(envc + 2));
  char* marked = NULL;
  size_t name_len = mark ? (size_t)(strchr(mark, '=') - mark) + 1 : 0;
  char* name = NULL;
  if (mark) {
    marked = malloc(strlen(mark) + 32);
    name = malloc(name_len + 1);
  }
  if (!envp || (mark && (!marked || !name))) {
    free(argv), free(envp), free(marked), free(name);
    return EXECUTION_FAILURE;
  }
  int e = 0;
  for (int i = 0; i < envc; ++i)
    if (!mark || strncmp(export_env[i], mark, name_len) != 0) envp[e++] = export_env[i];
  if (mark) {
    memcpy(name, mark, name_len);
    name[name_len] = '\0';
    envp[e++] = marked;
  }
  envp[e] = NULL;

  struct child c = {list->word->word, argv, envp, close_fds, nclose, limited, limit, marked, name,
                    mark ? mark + name_len : NULL, background, {0}, {{0}}, 0};
  /* What the shell ignores of its own accord (quit, say) the program gets
     as the shell found it, as the shell's own exec does; what it found
     ignored, or was told to ignore (trap ''), stays ignored. */
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction sa;
    if (sigaction(s, NULL, &sa) != 0 || sa.sa_handler == SIG_DFL) continue;
    if (sa.sa_handler != SIG_IGN) {
      c.to_default[s] = 1;
      continue;
    }
    get_original_signal(s);
    c.to_default[s] = !signal_is_hard_ignored(s) && !signal_is_trapped(s);
  }
  const size_t stack_size = 64 * 1024;
  char* stack = malloc(stack_size);
  sigset_t all, wait_mask;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &c.mask);
  pid_t pid = stack ? clone(child_main, stack + stack_size, CLONE_VM | CLONE_VFORK | SIGCHLD, &c) : -1;
  const int spawn_errno = errno;
  /* Until the program is reaped here, the shell's own reaping of children
     (on SIGCHLD) must not take it. */
  wait_mask = c.mask;
  sigaddset(&wait_mask, SIGCHLD);
  sigprocmask(SIG_SETMASK, &wait_mask, NULL);
  free(stack), free(argv), free(envp), free(marked), free(name);
  int status = 0, result, interrupted = 0;
  if (pid < 0) {
    builtin_error("%s: %s", list->word->word, strerror(spawn_errno));
    result = EXECUTION_FAILURE;
  } else if (background && !c.error) {
    result = EXECUTION_SUCCESS;
  } else {
    /* While the program runs, an interrupt is noted, not acted on: one the
       program takes and ends by itself is its own business, and the
       script goes on (as the shell's own wait for a program has it). */
    struct sigaction noting, shells;
    memset(&noting, 0, sizeof noting);
    noting.sa_handler = note_interrupt;
    sigemptyset(&noting.sa_mask);
    g_interrupted = 0;
    const int hear = sigaction(SIGINT, NULL, &shells) == 0 && shells.sa_handler != SIG_IGN;
    if (hear) sigaction(SIGINT, &noting, NULL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (hear) sigaction(SIGINT, &shells, NULL);
    interrupted = g_interrupted;
    if (c.error) {
      builtin_error("%s: %s", list->word->word, strerror(c.error));
      result = c.error == ENOENT ? EX_NOTFOUND : EX_NOEXEC;
    } else if (WIFEXITED(status)) {
      result = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result = 128 + WTERMSIG(status);
    } else {
      result = EXECUTION_FAILURE;
    }
  }
  sigprocmask(SIG_SETMASK, &c.mask, NULL);
  /* As the shell's own wait: an interrupt the program died of is the
     shell's too (its own handler takes it now). */
  if (interrupted && WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) kill(getpid(), SIGINT);
  QUIT;
  return result;
}

static char* spawn_doc[] = {
    "Runs PROGRAM as a subshell's exec would and waits for it (not with -b),",
    "without copying this shell. -c closes FD in it, -v limits its address",
    "space in KBYTES, -p gives it NAME=\"<its pid>:VALUE\".",
    NULL};
struct builtin spawn_struct = {"spawn", spawn_builtin, BUILTIN_ENABLED, spawn_doc,
                               "spawn [-b] [-c FD]... [-v KBYTES] [-p NAME=VALUE] PROGRAM [ARG...]", 0};
