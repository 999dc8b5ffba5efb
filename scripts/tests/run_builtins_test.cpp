// The builtins scripts/run loads into its bash, each answering as the shell
// code or program it stands for: the lock of a descriptor (held against
// other processes, given up on time), the walk for anything newer (links
// followed only where given), the check of a private folder and of every
// folder above it, byte compare and copy of files holding NULs,
// and a program started and waited for without a copy of the shell.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "run_command.h"
#include "test_folder.h"

namespace {

// A bash with the builtins loaded runs the script in the folder; its
// output (standard error too) and status.
std::string Bash(const ZkTestFolder& dir, const std::string& script, int* status) {
  // The script is written to a file, not passed with bash -c, so its quotes and dollar signs need
  // no further escaping. The file lies in the case's own folder, so no case may use the name
  // script.sh for something else.
  const std::string path = dir / "script.sh";
  FILE* f = fopen(path.c_str(), "w");
  // status is left untouched here; the caller's starting value has to count as a failure.
  if (!f) return "cannot write the script";
  // The module loads before the case runs, and a failed load ends the script with 99; going on
  // could run a program of the same name, such as flock, in the builtin's place. set -u makes a
  // misspelt variable an error, hence forms like ${N-} where one may be unset. The script is an
  // argument, not part of the format, so a percent sign in it (stat -c %a) arrives unchanged.
  fprintf(f, "set -u\nenable -f '%s' flock newer_inside private_folder same_bytes copy_bytes spawn || exit 99\ncd '%s'\n%s\n",
          ZK_RUN_BUILTINS, dir.path().c_str(), script.c_str());
  // Closing flushes the buffered text; bash must not start before that.
  fclose(f);
  // Messages on standard error join the compared output, so a case that expects one discards it
  // with 2>/dev/null. The status is that of the script's last command: where that is a test
  // followed by && echo, a failed test gives a nonzero status as well as a missing line.
  return ZkRunCommand("/bin/bash '" + path + "' 2>&1", status);
}

struct Case {
  const char* what;
  // Escapes are undone twice where a case starts a second bash: \\$b here is \$b in the script,
  // which the outer shell's double quotes turn into $b for the inner one to expand. A plain $a or
  // $LOADED there is filled in by the outer shell.
  const char* script;  // its output is compared
  // The whole output, its last newline included: two echo $? lines that print 1 and 0 make
  // "1\n0\n".
  const char* said;
};

// Statuses above 128 are 128 plus the signal: 143 is TERM (15), 130 is INT (2). In the SigIgn
// masks signal s is bit s-1, so interrupt is 2, quit 4, both together 6, and USR1 (10) is 512. The
// flock cases open the file anew in a second bash because a lock belongs to the open file
// description: a descriptor inherited from the holder would share its lock and not be refused.
const Case kCases[] = {
    // newer_inside THAN PATH...
    {"nothing newer", "mkdir -p t/a/b && touch -d '1 hour ago' t/a/b/f t/a/b t/a t && touch than\n"
                      "newer_inside than t; echo $?",
     "1\n"},
    {"a file newer deep below", "mkdir -p t/a/b && touch -d '+1 hour' t/a/b/.hidden && touch -d '1 hour ago' t/a/b t/a t\n"
                                "touch than; newer_inside than t; echo $?",
     "0\n"},
    {"a path given itself newer", "touch than && touch -d '+1 hour' f && newer_inside than missing f; echo $?", "0\n"},
    {"a link counts by what it points to",
     "mkdir t && touch -d '+1 hour' new && ln -s ../new t/l && touch -h -d '1 hour ago' t/l && touch -d '1 hour ago' t\n"
     "touch -d '-10 min' than; newer_inside than t; echo $?",
     "0\n"},
    {"a link pointing nowhere is never newer",
     "mkdir t && ln -s nowhere t/l && touch -d '1 hour ago' t && touch than; newer_inside than t; echo $?", "1\n"},
    {"a link to a folder is not followed below the paths given",
     "mkdir -p t away && touch -d '+1 hour' away/new && ln -s ../away t/l\n"
     "touch -h -d '1 hour ago' t/l away && touch -d '1 hour ago' t && touch than\n"
     "newer_inside than t; echo $?; newer_inside than t/l; echo $?",
     "1\n0\n"},
    {"anything that is is newer than what is not", "touch f; newer_inside missing f; echo $?; newer_inside missing gone; echo $?",
     "0\n1\n"},
    // private_folder DIR
    {"the user's folders, each above it open to no other writer or sticky",
     "mkdir -p -m 700 p/q && chmod 700 p; private_folder p/q; echo $?; chmod 1777 p; private_folder p/q; echo $?",
     "0\n0\n"},
    {"a folder above anyone or its group may write to",
     "mkdir -p -m 700 p/q && chmod 777 p; private_folder p/q; echo $?; chmod 770 p; private_folder p/q; echo $?",
     "1\n1\n"},
    {"the folder itself open to others, a link to it, or none",
     "mkdir -p -m 700 p/q p/r && chmod 700 p && chmod 750 p/r && ln -s q p/l\n"
     "private_folder p/r; echo $?; private_folder p/l; echo $?; private_folder p/none; echo $?",
     "1\n1\n1\n"},
    // same_bytes A B, copy_bytes FROM TO
    {"the same bytes, NULs among them",
     "printf 'a\\0b\\0\\0' > x; printf 'a\\0b\\0\\0' > y; same_bytes x y; echo $?", "0\n"},
    {"a byte after a NUL differs", "printf 'a\\0b' > x; printf 'a\\0c' > y; same_bytes x y; echo $?", "1\n"},
    {"a NUL more at the end", "printf 'a\\0' > x; printf 'a\\0\\0' > y; same_bytes x y; echo $?", "1\n"},
    {"a folder or a missing file is never the same",
     "mkdir d; touch e; same_bytes d d; echo $?; same_bytes e missing; echo $?; same_bytes missing missing; echo $?",
     "1\n1\n1\n"},
    {"a copy holds every byte and a new one the source's mode",
     "umask 022; printf '\\0x\\0\\0y\\n\\0' > x; chmod 750 x; copy_bytes x y; echo $?; cmp x y && stat -c %a y",
     "0\n750\n"},
    {"a copy over a file keeps that file's mode and loses its old bytes",
     "printf 'longer text' > y; chmod 600 y; printf 'ab' > x; copy_bytes x y; cat y; echo; stat -c %a y", "ab\n600\n"},
    {"a copy of a folder fails", "mkdir d; copy_bytes d y 2>/dev/null; echo $?; [ -e y ] || echo none", "1\nnone\n"},
    // flock [-n | -w SECONDS | -u] FD
    {"a lock held elsewhere is refused at once, or after the wait, and taken once given up",
     "exec {a}>> lock; flock -n $a; echo held $?\n"
     "bash -c \"enable -f '$LOADED' flock; exec {b}>> lock; flock -n \\$b; echo \\$?;"
     " s=\\$EPOCHREALTIME; flock -w 0.3 \\$b; echo \\$?; e=\\$EPOCHREALTIME;"
     " (( \\${e/./} - \\${s/./} >= 300000 )) && echo waited\"\n"
     "flock -u $a; bash -c \"enable -f '$LOADED' flock; exec {b}>> lock; flock -w 5 \\$b; echo \\$?\"",
     "held 0\n1\n1\nwaited\n0\n"},
    {"a lock waited for is taken when given up",
     "exec {a}>> lock; flock $a; (sleep 0.3; flock -u $a) &\n"
     "bash -c \"enable -f '$LOADED' flock; exec {c}>> lock; flock \\$c; echo \\$?\"; wait",
     "0\n"},
    {"a descriptor that is not open", "flock -n 77 2>/dev/null; echo $?", "1\n"},
    // spawn [-b] [-c FD]... [-v KBYTES] [-p NAME=VALUE] PROGRAM [ARG...]
    {"the status, the words and the exported variables as given",
     "export E=e; N=n; spawn /bin/sh -c 'echo \"$0|$1|${E-}|${N-}\"; exit 3' 'a b' ''; echo $?", "a b||e|\n3\n"},
    {"a program ended by a signal", "spawn /bin/sh -c 'kill -TERM $$'; echo $?", "143\n"},
    {"signals as the shell's own exec leaves them: its own quit ignored no more, what it was told to ignore ignored",
     "trap '' USR1; spawn /bin/sh -c 'grep SigIgn /proc/$$/status' > ign; ign=$(sed 's/.*\\t//' ign)\n"
     "(( (0x$ign & 4) == 0 )) && echo quit; (( (0x$ign & 512) != 0 )) && echo usr1",
     "quit\nusr1\n"},
    {"an interrupt the program takes and ends by itself lets the script go on, one it dies of ends it",
     "spawn /bin/sh -c 'trap \"exit 3\" INT; kill -INT $PPID; kill -INT $$; sleep 5'; echo \"went on $?\"\n"
     "bash -c \"enable -f '$LOADED' spawn; spawn /bin/sh -c 'kill -INT \\$PPID; kill -INT \\$\\$; sleep 5'; echo went on\"; "
     "echo \"ended $?\"",
     "went on 3\nended 130\n"},
    {"a program that is not there", "spawn ./missing 2>/dev/null; echo $?", "127\n"},
    {"redirections of the command are the program's", "spawn /bin/sh -c 'echo out; echo err >&2' > o 2>&1; cat o",
     "out\nerr\n"},
    {"a variable for the program alone, marked with its pid",
     "export M=old; spawn -p M=the/file /bin/sh -c 'echo \"$M\" | sed \"s/^$$:/PID:/\"'; echo $M", "PID:the/file\nold\n"},
    {"a descriptor closed in the program alone",
     "exec {a}>> f; spawn -c $a /bin/sh -c \"[ -e /proc/\\$\\$/fd/$a ] && echo open || echo closed\"\n"
     "spawn /bin/sh -c \"[ -e /proc/\\$\\$/fd/$a ] && echo open || echo closed\"; [ -e /proc/$$/fd/$a ] && echo still",
     "closed\nopen\nstill\n"},
    {"an address-space limit for the program alone",
     "before=$(ulimit -v); spawn -v 400000 /bin/bash -c 'ulimit -v; ulimit -H -v'; [ \"$(ulimit -v)\" = \"$before\" ] && echo same",
     "400000\n400000\nsame\n"},
    {"without waiting: the shell goes on, the program deaf to the terminal's interrupt and quit",
     "spawn /bin/sh -c 'grep SigIgn /proc/$$/status > ign'; ign=$(sed 's/.*\\t//' ign); (( (0x$ign & 6) == 0 )) && echo heard\n"
     "spawn -b /bin/sh -c 'grep SigIgn /proc/$$/status > ign; sleep 0.3; echo late > late'; echo $?; [ -e late ] || echo "
     "running; while [ ! -e late ]; do sleep 0.05; done; ign=$(sed 's/.*\\t//' ign); (( (0x$ign & 6) == 6 )) && echo ignored",
     "heard\n0\nrunning\nignored\n"},
    {"background jobs of the shell are still waited for",
     "sleep 0.2 & j=$!; spawn /bin/true; wait $j; echo $?", "0\n"},
};

// One test walks the whole table. A wrong status or output is recorded and the loop goes on, so it
// does not hide the answers of later cases.
TEST(RunBuiltins, EachAnswersAsWhatItStandsFor) {
  // The shells start hearing the terminal's interrupt and quit, whoever
  // started the tests.
  struct sigaction heard {}, interrupt, quit;
  heard.sa_handler = SIG_DFL;
  // An ignored signal stays ignored through exec, and a non-interactive bash cannot trap one it
  // found ignored: the case with trap "exit 3" INT would then never see its interrupt. The old
  // action is kept for the end.
  sigaction(SIGINT, &heard, &interrupt);
  // spawn hands quit on as the shell found it, so the cases that look for a clear bit 4 need it at
  // its default here.
  sigaction(SIGQUIT, &heard, &quit);
  for (const Case& c : kCases) {
    // Adds the case's description to a failure reported in this round, since all cases share the
    // same lines.
    SCOPED_TRACE(c.what);
    // Made inside the loop because cases reuse names such as t, x and lock, and some check that a
    // file is absent.
    ZkTestFolder dir("zk-run-builtins-");
    ASSERT_FALSE(dir.path().empty());
    // Not 0, so a run that never sets it fails the check below.
    int status = -1;
    // LOADED goes ahead of the case for the shells it starts itself: builtins loaded with enable
    // -f belong to one bash process, so an inner bash has to load them again from this path.
    const std::string said = Bash(dir, std::string("LOADED='") + ZK_RUN_BUILTINS + "'\n" + c.script, &status);
    // The output is printed too, as it holds the reason when the module does not load or the
    // script cannot be written.
    EXPECT_EQ(0, status) << said;
    // said is a std::string, so this compares the text and not two pointers.
    EXPECT_EQ(c.said, said);
  }
  // Signal actions belong to the whole process, so both are put back for whatever test runs after
  // this one.
  sigaction(SIGINT, &interrupt, nullptr);
  sigaction(SIGQUIT, &quit, nullptr);
}

}  // namespace
