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
//   Documents
//     Count                get     long
//     Add(template)        method  Document; "" or a missing acad*.dwt: the host's
//                                  default drawing; another file must exist
//     Item(index)          method  Document (index from 0)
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
//   Object (an entity or other database object)
//     Handle               get     handle text
//     ObjectName           get     class name ("AcDbLine")
#include <oleauto.h>
#include "acad_export.h"

class CWinApp;

// {2959C1CC-8577-4EDB-ADDC-6EBBAB147926}
ACAD_API extern const IID IID_IAcadApplication;

enum AcAxDispId : DISPID {
    // Application
    kAcAxAppVisible = 1,
    kAcAxAppActiveDocument = 5,
    kAcAxAppQuit = 25,
    kAcAxAppDocuments = 32,
    kAcAxAppWindowState = 34,
    kAcAxAppName = 0x60010001,
    // Documents
    kAcAxDocsItem = 0x60020001,
    kAcAxDocsCount = 0x60020002,
    kAcAxDocsAdd = 0x60020004,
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
};

// The host's application: the program's CWinApp, or one made for the host at
// the first call. Its GetIDispatch answers the Application object.
ACAD_API CWinApp* acedGetAcadWinApp();
// The Application object (one per process), with a reference for the caller.
ACAD_API IDispatch* acAxApplicationObject();

// State the host loop reads: a Quit asked for (in process or over the socket).
ACAD_API bool acAxQuitRequested();
