#pragma once
// Reactor lists of the editor, the document manager, the profile manager and
// the databases, and the calls that tell them of the host's events.
#include <functional>
#include "aced.h"

// Makes the editor objects that plug-ins look up by name ("AcEditor" in the
// system registry, "AcDbDoubleClickEdit" in the class dictionary).
void zkEdEnsureEditorObjects();
void zkFireEditor(const std::function<void(AcEditorReactor*)>& f);
void zkFireDocManager(const std::function<void(AcApDocManagerReactor*)>& f);
bool zkDbHasReactors(const AcDbDatabase* db);
void zkFireDb(const AcDbDatabase* db, const std::function<void(AcDbDatabaseReactor*)>& f);
// The database is going: goodbye to its reactors, which it then forgets.
void zkDbGoodbye(const AcDbDatabase* db);
// Drops the reactors and protocol extensions whose code lives in the module
// loaded at base (its unload); gives the number dropped.
int zkEdRemoveModuleReactors(const void* base);
// The host input "DBLCLICK <handle> [x,y[,z]]": the double-click edit
// protocol of the entity's class. RTNORM, or RTERROR for a bad handle.
int zkEdDoubleClick(const std::wstring& args);
// The host's own editor commands (DRAWORDER), registered with the stack.
void zkEdRegisterEditorCommands();
// The host input "HOVER x,y[,z]": the cursor at that point of the current
// document's view; the monitors' tool tip is printed. RTNORM or RTERROR.
int zkEdHover(const std::wstring& args);
// The host input "KEY [Ctrl+][Shift+][Alt+]<key>": the key pressed and
// released in the active window (its focus, or the window itself when the
// focus is elsewhere), its messages pumped (ZkVirtualKeyFromName names the
// keys). RTNORM, or RTERROR for an unknown key or when no window is active.
int zkEdKey(const std::wstring& args);
