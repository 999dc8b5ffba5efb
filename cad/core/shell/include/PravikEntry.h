#pragma once
// Pravik's module entry: the module instance, the host's entry point, the
// command group "ZK_PRAVIK" and the resource switching its windows need.
#include <afxwin.h>

#include "PravikExport.h"
#include "rxregsvc.h"

// The group name under which the core module's commands are registered.
#define PRAVIK_COMMAND_GROUP L"ZK_PRAVIK"

// The module instance, kept for the life of the module file.
PRAVIK_API HINSTANCE PravikInstance();

// A size the module's windows give in pixels at 96 dots an inch, at the
// screen's resolution: they grow with the screen as their text does.
PRAVIK_API int PravikOnScreen(int px96);
// A picture file of size x size pixels (a bitmap of the menu folder) loaded
// at the screen's size: from its twin drawn at twice the size beside it
// ("name@2x.bmp") where there is one and the screen's resolution is at least
// one and a half times the usual, else enlarged
// or reduced smoothly, pixels of the key colour kept out of the blend. NULL
// when the file cannot be read; the caller deletes the bitmap.
PRAVIK_API HBITMAP PravikScreenPicture(const CString& file, int size, COLORREF key);

// Adds one command to the host's command stack (no UI context, function code
// -1, no resource handle). stringId -1 takes localName as given; otherwise
// the module's string-table entry stringId (at most 63 characters).
PRAVIK_API int RegisterArxCommand(const wchar_t* group, const wchar_t* globalName, const wchar_t* localName, int flags,
                                  void (*handler)(), int stringId);

// The module's commands in registration order; count receives their number.
struct PravikCommand {
  const wchar_t* name;
  void (*handler)();
};
PRAVIK_API const PravikCommand* PravikCommands(int& count);

// The host's entry: kInitAppMsg starts the module, kUnloadAppMsg takes back
// everything it registered; every message answers kRetOK.
extern "C" PRAVIK_API AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId);

// Around the creation of a modeless window from the module's resources: the
// module state's resource handle is saved, set to the module and put back.
class PRAVIK_API CPravikModelessResource {
public:
  CPravikModelessResource();
  ~CPravikModelessResource();

private:
  CPravikModelessResource(const CPravikModelessResource&) = delete;
  CPravikModelessResource& operator=(const CPravikModelessResource&) = delete;
};

// Around a modal dialog: the host's pushResourceHandle(module) and, however
// the dialog ends (exceptions included), popResourceHandle.
class PRAVIK_API CPravikModalResource {
public:
  CPravikModalResource();
  ~CPravikModalResource();

private:
  bool m_bPushed;
  CPravikModalResource(const CPravikModalResource&) = delete;
  CPravikModalResource& operator=(const CPravikModalResource&) = delete;
};
