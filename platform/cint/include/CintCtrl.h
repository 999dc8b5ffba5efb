// The interpreter control: statements evaluated one after another away from
// the caller, so that a user interface stays responsive and a statement that
// never ends can be stopped.
//
// Model (what callers may rely on):
// - Statements run in a worker process of the control's own ("cint_worker",
//   staged beside this library), started on first use through the platform's
//   process calls and fed over pipes. A statement without built-in calls
//   cannot be stopped inside a process, so stopping one ends that process;
//   the next Eval starts a new one (a fresh interpreter).
// - Statements of one worker share one scope: a global declared by one is
//   seen by the later ones, until the worker is ended (Interrupt, Terminate,
//   Reset) or a statement faulted.
// - Eval queues the statement and returns at once; a thread of the control
//   hands the queue to the worker in order.
// - Texts are 8-bit in the ANSI code page (GBK) as the interpreter's are;
//   the wide overload converts.
// - The script's standard output and error go to this process's standard
//   error; its standard input is empty.
// - Not copyable; the destructor ends the worker and drops the queue.
#pragma once

#include "cint_export.h"

#include <functional>
#include <memory>
#include <string>

class CINT_API CCintCtrl {
 public:
  CCintCtrl();
  ~CCintCtrl();
  CCintCtrl(const CCintCtrl&) = delete;
  CCintCtrl& operator=(const CCintCtrl&) = delete;

  // Starts the worker (thread and process) ahead of the first Eval, so that
  // the interpreter is being built meanwhile. False when the worker program
  // cannot be started (LastError says why); Eval still tries again.
  bool Init();
  // Queues a statement (or declarations) for the worker and returns at once.
  void Eval(const char* statement);
  void Eval(const wchar_t* statement);
  // Stops the running statement: its worker process is killed and the
  // statement given up at once (Result empty, LastError says it was
  // stopped); statements still queued run afterwards in a new worker.
  // Nothing happens when idle.
  void Interrupt();
  // Stops the running statement as Interrupt does and drops the queue: the
  // control is idle when it returns.
  void Terminate();
  // The step-mode flag: kept and answered, nothing more.
  void Stepmode(bool on);
  bool GetStepmode() const;
  // True when no statement runs and none is queued.
  bool IsIdle() const;
  // Terminate, and the worker ends even when idle: the next Eval runs in a
  // fresh interpreter. Result and LastError are emptied.
  void Reset();
  // The value of the last statement that ended, as text: integers in
  // decimal, floating values in their shortest exact form, 8-bit texts as
  // they are, pointers as 0x… in hexadecimal; empty when the statement gave
  // no value, failed or was stopped.
  std::string Result() const;
  // The interpreter's messages of the last statement that ended ("Error: …"
  // lines), or why it did not run or was stopped; empty after a clean run.
  std::string LastError() const;
  // Waits until the control is idle; false when ms milliseconds passed first.
  bool Wait(unsigned long ms) const;
  // Called with every statement as Eval queues it, on Eval's caller.
  void SetQueuedHook(std::function<void(const std::string&)> hook);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
