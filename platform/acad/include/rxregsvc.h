#pragma once
// Loading and unloading modules (plug-ins) and the application messages.
#include "rxobject.h"

struct AcRx {
    enum AppMsgCode {
        kNullMsg = 0, kInitAppMsg = 1, kUnloadAppMsg = 2, kLoadDwgMsg = 3, kUnloadDwgMsg = 4, kInvkSubrMsg = 5,
        kCfgMsg = 6, kEndMsg = 7, kQuitMsg = 8, kSaveMsg = 9, kDependencyMsg = 10, kNoDependencyMsg = 11,
        kOleUnloadAppMsg = 12, kPreQuitMsg = 13, kInitDialogMsg = 14, kEndDialogMsg = 15, kSuspendMsg = 16
    };
    enum AppRetCode { kRetOK = 0, kRetError = 3 };
};

// A module exports: extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId)
typedef AcRx::AppRetCode (*AcRxEntryPointFn)(AcRx::AppMsgCode msg, void* appId);

class ACAD_API AcRxDynamicLinker : public AcRxObject {
public:
    static AcRxClass* desc();
    AcRxClass* isA() const override { return desc(); }
    // Opens the module (RTLD_LOCAL) and sends kInitAppMsg; a module already loaded is not loaded twice.
    bool loadModule(const ACHAR* fileName, bool printit, bool asCmd = false);
    // Sends kUnloadAppMsg and closes the module; a module that has not unlocked itself stays.
    bool unloadModule(const ACHAR* fileName, bool printit, bool asCmd = false);
    bool loadApp(const ACHAR* appName, int = 0, bool printit = false, bool asCmd = false) { return loadModule(appName, printit, asCmd); }
    bool unloadApp(const ACHAR* appName, bool printit = false, bool asCmd = false) { return unloadModule(appName, printit, asCmd); }
    bool unlockApplication(void* appId);
    bool lockApplication(void* appId);
    bool isApplicationLocked(const ACHAR* name) const;
    bool registerAppMDIAware(void* appId);
    bool registerAppNotMDIAware(void* appId);
    bool isModuleLoaded(const ACHAR* fileName) const;
    // The module's path from the id its entry point was given.
    const ACHAR* getModuleName(void* appId) const;
    // Unloads every module (end of a session), newest first.
    void unloadAll();
};
ACAD_API AcRxDynamicLinker* acrxDynamicLinkerPtr();
#define acrxDynamicLinker acrxDynamicLinkerPtr()
ACAD_API bool acrxLoadModule(const ACHAR* moduleName, bool printit, bool asCmd = false);
ACAD_API bool acrxUnloadModule(const ACHAR* moduleName, bool asCmd = false);
ACAD_API bool acrxLoadApp(const ACHAR* appName, bool asCmd = false);
ACAD_API bool acrxUnloadApp(const ACHAR* appName, bool asCmd = false);

// Services: named objects of the "ServiceDictionary" a module registers so
// that others can see it is there. Registering a name already taken gives
// back the service registered first and adds nothing; a module removes its
// own (delete acrxServiceDictionary->remove(name)) when it unloads.
ACAD_API bool acrxServiceIsRegistered(const ACHAR* serviceName);
ACAD_API AcRxObject* acrxRegisterService(const ACHAR* serviceName);

// The registry key of this product, below HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER ("Software\Autodesk\AutoCAD\R17.1\ACAD-6001:804", acrelease.h).
ACAD_API const ACHAR* acrxProductKey();
// The host's start: loads each application listed under the product key's
// "Applications" (HKLM, then HKCU, whose key of the same name wins) whose
// LOADCTRLS has bit 2 (load at start), from its LOADER path (a Windows path is
// mapped). Gives the number loaded; a failure is printed and the rest go on.
ACAD_API int acrxLoadStartupApps();
// The file names of the loaded modules as a chain of RTSTR (free with acutRelRb).
ACAD_API struct resbuf* acedArxLoaded();
