// The static analyzer's Z3 constraint solver comes with clang's front-end
// actions but is never asked for by the interpreter. Defined here (with the
// solver interface's dump helpers, which live beside it in LLVM), it keeps
// LLVM's version, and with it libz3, out of the engine: about 12 ms of every
// first run on a busy machine. Asked for all the same, it says so.
#include <llvm/Support/ErrorHandling.h>
#include <llvm/Support/SMTAPI.h>
#include <llvm/Support/raw_ostream.h>

llvm::SMTSolverRef llvm::CreateZ3Solver() {
  llvm::report_fatal_error("the script engine has no Z3 solver");
}
void llvm::SMTSort::dump() const { print(llvm::errs()); }
void llvm::SMTExpr::dump() const { print(llvm::errs()); }
void llvm::SMTSolver::dump() const { print(llvm::errs()); }
