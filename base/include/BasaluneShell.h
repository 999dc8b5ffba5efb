#pragma once
// Test hook of the shell opener: while a recorder is set, shell executes are
// handed to it instead of being run.
#include <afx.h>
#include "BasaluneExport.h"

struct ZkShellCall {
  CString verb;
  CString file;
  CString parameters;
  CString directory;
  int show;
  int wait;
};

typedef void (*ZkShellRecorder)(const ZkShellCall& call);
// Returns the recorder it replaces; NULL runs calls again.
BASALUNE_API ZkShellRecorder ZkSetShellRecorder(ZkShellRecorder recorder);
