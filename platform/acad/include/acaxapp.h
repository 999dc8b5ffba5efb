#pragma once
// The host's Application object: the automation object of "AutoCAD.Application".
// In process it is the object behind acedGetAcadWinApp()->GetIDispatch(); other
// processes reach the same object through the host's socket (acautomation.h).
// Every member is late bound by the dispatch ids below (names work too, through
// GetIDsOfNames, without regard to case). Failures raise DISP_E_EXCEPTION with
// a description, which COleDispatchDriver turns into COleDispatchException.
//
//   Application (IDispatch, also answers IID_IAcadApplication)
//     Visible              get/put BOOL
//     ActiveDocument       get     Document (error when none is open)
//     Quit                 method  ends the host at its next idle point
//     Documents            get     Documents
//     WindowState          get/put long: 1 normal, 2 minimised, 3 maximised
//     Name                 get     "AutoCAD"
//     MenuGroups           get     MenuGroups
//     Preferences          get     Preferences
//     LoadDVB(file)        method  records "LoadDVB <file>" (acedHostJournal): the
//                                  host runs no VBA; a missing file is an error
//     UnloadDVB(file)      method  records "UnloadDVB <file>"
//   Documents
//     Count                get     long
//     Add(template)        method  Document; "" or a missing acad*.dwt: the host's
//                                  default drawing; another file must exist
//     Item(index)          method  Document (index from 0)
//     Open(file)           method  Document: the drawing in file, opened (or,
//                                  when open, made current) in a tab of its
//                                  own; the frame comes to the front
//   Document
//     SendCommand(text)    method  types text into the command line (see acautomation.h)
//     HWND                 get     long: the document's window (its parent's
//                                  parent: the host's main frame); another
//                                  process gets a proxy window of its own whose
//                                  parent's parent mirrors the main frame
//     Name                 get     the document's title ("Drawing1.dwg")
//     SelectionSets        get     SelectionSets
//     ActiveSelectionSet   get     SelectionSet: the last selection made (live entities)
//     HandleToObject(h)    method  Object with that handle text (error when none)
//     Export(file, ext, s) method  ext "WMF": the set's entities as a placeable
//                                  metafile at file + ".WMF"
//   SelectionSets (named sets of the document, kept while the document is open)
//     Count, Item(index or name), Add(name): a new empty set (error for a name taken)
//   SelectionSet
//     Count, Name, Item(index) -> Object, AddItems(objects), Clear, Delete
//     AddItems takes an array of objects (VT_ARRAY of VT_DISPATCH or of VARIANTs
//     holding objects) or one object; an object already in the set is not added again.
//   MenuGroups: Count (1), Item(index 0 or name "ACAD", any case) -> MenuGroup
//   MenuGroup
//     Name "ACAD"; Toolbars; Save(type 0 compiled / 1 source): writes the tool
//     bars to "acad.toolbars" in the registry store's folder (ZkRegistryDir),
//     from which the next run reads them
//   Toolbars: Count, Item(index or name, any case), Add(name): a new, visible,
//     empty tool bar (error for a name taken)
//   Toolbar
//     Name get/put, Visible get/put, DockStatus get, Dock(side 0-3; 3 right),
//     Count, Item(index) -> ToolbarItem, Delete,
//     AddToolbarButton(index, name, help, macro[, flyout]) -> ToolbarItem
//     inserted before index (0: in front); flyouts are refused
//   ToolbarItem
//     Name, HelpString, Macro get/put; SetBitmaps(small, large);
//     GetBitmaps -> "small;large"; Delete
//   Preferences: Files -> PreferencesFiles
//   PreferencesFiles
//     SupportPath          get/put the profile's "ACAD" value (acedGetEnv),
//                                  the folders acedFindFile searches
//   Object (an entity or other database object)
//     Handle               get     handle text
//     ObjectName           get     class name ("AcDbLine")
#include <oleauto.h>
#include "acad_export.h"

class CWinApp;

// {2959C1CC-8577-4EDB-ADDC-6EBBAB147926}
ACAD_API extern const IID IID_IAcadApplication;
// The Application interface of release R17.1, which the Application object answers too:
// {0E0ECCE4-E3A8-432B-8832-0F67B321ACFB}
ACAD_API extern const IID IID_IAcadApplicationR171;

enum AcAxDispId : DISPID {
    // Application
    kAcAxAppVisible = 1,
    kAcAxAppActiveDocument = 5,
    kAcAxAppQuit = 25,
    kAcAxAppDocuments = 32,
    kAcAxAppWindowState = 34,
    kAcAxAppName = 0x60010001,
    kAcAxAppMenuGroups = 0x60010002,
    kAcAxAppPreferences = 0x60010003,
    kAcAxAppLoadDVB = 0x60010004,
    kAcAxAppUnloadDVB = 0x60010005,
    // Documents
    kAcAxDocsItem = 0x60020001,
    kAcAxDocsCount = 0x60020002,
    kAcAxDocsOpen = 0x60020003,
    kAcAxDocsAdd = 0x60020004,
    // The host's own: Open, or for a name that does not exist yet a new
    // drawing under it (a drawing started from the desktop by its new name).
    kAcAxDocsOpenOrNew = 0x60020005,
    // Document
    kAcAxDocSendCommand = 63,
    kAcAxDocHwnd = 64,
    kAcAxDocName = 0x60030001,
    kAcAxDocSelectionSets = 0x60030002,
    kAcAxDocActiveSelectionSet = 0x60030003,
    kAcAxDocHandleToObject = 0x60030004,
    kAcAxDocExport = 0x60030005,
    // SelectionSets
    kAcAxSetsCount = 0x60040001,
    kAcAxSetsItem = 0x60040002,
    kAcAxSetsAdd = 0x60040003,
    // SelectionSet
    kAcAxSetCount = 0x60050001,
    kAcAxSetName = 0x60050002,
    kAcAxSetItem = 0x60050003,
    kAcAxSetAddItems = 0x60050004,
    kAcAxSetClear = 0x60050005,
    kAcAxSetDelete = 0x60050006,
    // Object
    kAcAxObjHandle = 0x60060001,
    kAcAxObjObjectName = 0x60060002,
    // MenuGroups
    kAcAxGroupsCount = 0x60070001,
    kAcAxGroupsItem = 0x60070002,
    // MenuGroup
    kAcAxGroupName = 0x60080001,
    kAcAxGroupToolbars = 0x60080002,
    kAcAxGroupSave = 0x60080003,
    // Toolbars
    kAcAxBarsCount = 0x60090001,
    kAcAxBarsItem = 0x60090002,
    kAcAxBarsAdd = 0x60090003,
    // Toolbar (a range: the object checks first and last)
    kAcAxBarName = 0x600A0001,
    kAcAxBarVisible = 0x600A0002,
    kAcAxBarDelete = 0x600A0003,
    kAcAxBarDock = 0x600A0004,
    kAcAxBarCount = 0x600A0005,
    kAcAxBarItem = 0x600A0006,
    kAcAxBarAddToolbarButton = 0x600A0007,
    kAcAxBarDockStatus = 0x600A0008,
    // ToolbarItem (a range)
    kAcAxItemName = 0x600B0001,
    kAcAxItemHelpString = 0x600B0002,
    kAcAxItemMacro = 0x600B0003,
    kAcAxItemSetBitmaps = 0x600B0004,
    kAcAxItemDelete = 0x600B0005,
    kAcAxItemGetBitmaps = 0x600B0006,
    // Preferences
    kAcAxPrefFiles = 0x600C0001,
    // PreferencesFiles
    kAcAxFilesSupportPath = 0x600D0001,
};

// The host's application: the program's CWinApp, or one made for the host at
// the first call. Its GetIDispatch answers the Application object.
ACAD_API CWinApp* acedGetAcadWinApp();
// The Application object (one per process), with a reference for the caller.
ACAD_API IDispatch* acAxApplicationObject();

// State the host loop reads: a Quit asked for (in process or over the socket).
ACAD_API bool acAxQuitRequested();
