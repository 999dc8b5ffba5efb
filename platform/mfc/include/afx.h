#pragma once
// The MFC subset: include this as the suite included <afx.h> / <afxwin.h>'s
// core. CString and CStringA come from afxstr.h.
#include <windows.h>
#include "mfc_export.h"
#include "afxstr.h"
#include "afxobject.h"   // CObject, run-time classes, exceptions, AfxMessageBox
#include "afxtime.h"     // CTime, CTimeSpan
#include "afxfile.h"     // CFile, CStdioFile, CMemFile, CFileFind
#include "afxarch.h"     // CArchive
#include "afxtempl.h"    // CArray, CList, CMap, typed pointer collections
#include "afxcoll.h"     // CStringArray, CByteArray, CObArray, CMapStringToString ...
#include "atltypes.h"    // CPoint, CSize, CRect
#include "ATLComTime.h"  // COleDateTime, COleDateTimeSpan
