#pragma once
// AcEd: commands, typed input and prompts of the command line.
#include <functional>
#include <string>
#include "acdocman.h"
#include "adsdef.h"
#include "rxregsvc.h"

typedef void (*AcRxFunctionPtr)();
typedef void* HINSTANCE_ACED;
class AcEdUIContext;

#define ACRX_CMD_MODAL 0x00000000
#define ACRX_CMD_TRANSPARENT 0x00000001
#define ACRX_CMD_USEPICKSET 0x00000002
#define ACRX_CMD_REDRAW 0x00000004
#define ACRX_CMD_NOPERSPECTIVE 0x00000008
#define ACRX_CMD_NOMULTIPLE 0x00000010
#define ACRX_CMD_NOTILEMODE 0x00000020
#define ACRX_CMD_NOPAPERSPACE 0x00000040
#define ACRX_CMD_NOOEM 0x00000100
#define ACRX_CMD_UNDEFINED 0x00000200
#define ACRX_CMD_INPROGRESS 0x00000400
#define ACRX_CMD_DEFUN 0x00000800
#define ACRX_CMD_NONEWSTACK 0x00010000
#define ACRX_CMD_NOINTERNALLOCK 0x00020000
#define ACRX_CMD_DOCREADLOCK 0x00080000
#define ACRX_CMD_DOCEXCLUSIVELOCK 0x00100000
#define ACRX_CMD_SESSION 0x00200000
#define ACRX_CMD_INTERRUPTIBLE 0x00400000
#define ACRX_CMD_NOHISTORY 0x00800000

class ACAD_API AcEdCommand {
public:
    const ACHAR* globalName() const { return m_global.c_str(); }
    const ACHAR* localName() const { return m_local.c_str(); }
    const ACHAR* groupName() const { return m_group.c_str(); }
    Adesk::Int32 commandFlags() const { return m_flags; }
    AcRxFunctionPtr functionAddr() const { return m_func; }
    // Internal.
    std::wstring m_group, m_global, m_local;
    Adesk::Int32 m_flags = 0;
    AcRxFunctionPtr m_func = nullptr;
    const void* m_owner = nullptr;   // base address of the module the function lives in
};

// Command groups: names compare without case; the group added last is found first.
class ACAD_API AcEdCommandStack {
public:
    Acad::ErrorStatus addCommand(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName, const ACHAR* cmdLocalName,
                                 Adesk::Int32 commandFlags, AcRxFunctionPtr functionAddr, AcEdUIContext* UIContext = nullptr,
                                 int fcode = -1, HINSTANCE_ACED hResourceHandle = nullptr, AcEdCommand** cmdPtrRet = nullptr);
    Acad::ErrorStatus removeCmd(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName);
    Acad::ErrorStatus removeGroup(const ACHAR* groupName);
    // A command by its global or local name (any group when groupName is null).
    AcEdCommand* lookupCmd(const ACHAR* cmdName, bool globalFlag = true, bool allGroups = true, bool skipUndefed = false) const;
    AcEdCommand* lookupGlobalCmd(const ACHAR* name) const { return lookupCmd(name, true); }
    AcEdCommand* lookupLocalCmd(const ACHAR* name) const { return lookupCmd(name, false); }
    // Internal: drops every command whose function lives in the module loaded at base.
    int removeModuleCommands(const void* base);
};
ACAD_API AcEdCommandStack* acedRegCmdsPtr();
#define acedRegCmds acedRegCmdsPtr()

// acedInitGet flags.
#define RSG_NONULL 0x0001
#define RSG_NOZERO 0x0002
#define RSG_NONEG 0x0004
#define RSG_NOLIM 0x0008
#define RSG_GETZ 0x0010
#define RSG_DASH 0x0020
#define RSG_2D 0x0040
#define RSG_OTHER 0x0080
#define RSG_DDISTFIRST 0x0100
#define RSG_TRACKUCS 0x0200
#define RSG_NOORTHOZ 0x0400
#define RSG_NOOSNAP 0x0800
#define RSG_NODDIST 0x1000

// Prompts read the next answer of the host's input. Status: RTNORM, RTNONE
// (empty answer), RTCAN ("ESC" or the end of input), RTKWORD (a keyword of
// acedInitGet, read back with acedGetInput).
ACAD_API int acedInitGet(int val, const ACHAR* kwl);
ACAD_API int acedGetInput(ACHAR* str, size_t bufLen = 133);
ACAD_API int acedGetPoint(const ads_point pt, const ACHAR* prompt, ads_point result);
ACAD_API int acedGetCorner(const ads_point pt, const ACHAR* prompt, ads_point result);
ACAD_API int acedGetDist(const ads_point pt, const ACHAR* prompt, ads_real* result);
ACAD_API int acedGetAngle(const ads_point pt, const ACHAR* prompt, ads_real* result);
ACAD_API int acedGetOrient(const ads_point pt, const ACHAR* prompt, ads_real* result);
// cronly 0: a blank ends the answer (a double-quoted answer keeps its blanks); else the whole line.
ACAD_API int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result, size_t bufLen);
ACAD_API int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result);
ACAD_API int acedGetInt(const ACHAR* prompt, int* result);
ACAD_API int acedGetReal(const ACHAR* prompt, ads_real* result);
ACAD_API int acedGetKword(const ACHAR* prompt, ACHAR* result, size_t bufLen = 133);
// Answered by an entity's handle (hex); the point given back is the origin.
ACAD_API int acedEntSel(const ACHAR* prompt, ads_name ent, ads_point ptres);
// The application whose code runs now (its module's path), "" outside one.
ACAD_API const ACHAR* acedGetAppName();

// --- the host side of the command line ---------------------------------------------
// Lines of typed input come from a reader (false: the input has ended).
ACAD_API void acedSetInputReader(std::function<bool(std::wstring&)> reader);
// The next typed line (what is left of a line split at a blank comes first);
// dialogs answered from the same input read through this.
ACAD_API bool acedReadInputLine(std::wstring& line);
// Runs one answer typed at the "Command:" prompt: a command name (the rest of
// the line after a blank is its next answers); an empty answer repeats the
// last command. RTNORM, RTERROR (unknown command, or a prompt found the input
// ended: see acedHostLastError), RTCAN (cancelled by "ESC").
ACAD_API int acedRunCommandLine(const std::wstring& line);
// Runs the input to its end; stops at the first failure. 1 = all done.
ACAD_API int acedRunInput();
// Text of the last failure ("" when none).
ACAD_API const ACHAR* acedHostLastError();
ACAD_API void acedHostClearError();
