#pragma once
// CAcOpr: static members that serve the running CAD host - command text and
// system variables, drawing files and side databases, xdata, extension
// dictionaries and bill attributes, handles and selection sets, views and
// entity flashing.
#include <afx.h>
#include <afxcoll.h>

#include "PravikExport.h"
#include "acarray.h"
#include "acdocman.h"
#include "acge.h"
#include "adsdef.h"
#include "dbmain.h"
#include "gevc3dar.h"

class AcDbViewport;
class BillRecord;
class CArchive;
class CWnd;

class PRAVIK_API CAcOpr {
public:
  CAcOpr() {}
  virtual ~CAcOpr();

  // ---- Commands and command state -----------------------------------------
  // ESC, the text unchanged and Enter to the main window, as typed input.
  static void ExecuteCommand(CString text);
  // One WM_COPYDATA (dwData 1) with the text and its terminating zero.
  static void SendAcadCommand(CString text);
  static void SendAcadCommand(int code);
  // Words split at single blanks; a word holding a double quote runs to the
  // first blank after its closing quote. Quotes stay in the words.
  static void AnalyseCommand(CString line, CStringArray& words);
  static int IsRunningCmd();
  static void EnableCAD();

  // ---- Host facts ---------------------------------------------------------
  static CString GetAutoCADVersion();
  // A null database means the working database.
  static CString GetCurSpace(AcDbDatabase* db);
  static int setOsMode(const wchar_t* text);
  static int findStandardAcadFile(const wchar_t* name, CString& path);
  static int GetWipeFrameState(AcDbDatabase* db);
  static AcDb::LineWeight DoubleToLnWeight(double width);

  // ---- System variables (RTNORM or the failing call's code) ---------------
  static int GetVar(CString name, int& value);
  static int GetVar(CString name, double& value);
  static int GetVar(CString name, CString& value);
  static int GetVar(CString name, AcGePoint3d& value);
  static int GetVar(CString name, double value[3]);
  static int SetVar(CString name, int value);
  static int SetVar(CString name, double value);
  static int SetVar(CString name, CString value);
  static int SetVar(CString name, AcGePoint3d value);
  static int SetVar(CString name, double value[3]);

  // ---- Documents and drawing files ----------------------------------------
  static int IsOpenFile(AcDbDatabase*& db, CString path, int activate);
  static int IsOpenFile(CString path, int activate);
  static AcApDocument* GetDoc(const wchar_t* path);
  static int OpenDwg(CString path);
  static void openDocHelper(void* data);
  static int ReadFileDwg(AcDbDatabase*& db, int& openDoc, CString path);
  // The same without making an open drawing the current document: for
  // callers that only read it while output goes on into the current one.
  static int ReadFileDwgInPlace(AcDbDatabase*& db, int& openDoc, CString path);
  static void SaveDatabase(AcDbDatabase* db, CString path, int format);
  static void SaveDatabase(int format);
  static int CreateDatabase(AcDbDatabase*& db);
  static void DeleteDatabase(AcDbDatabase*& db);
  static CString GetCurDwgName();
  static Acad::ErrorStatus MakeThumbnail(AcDbDatabase* db);
  static HINSTANCE GetArxModuleHandle(const wchar_t* name);
  // The entities as a picture file through the host's automation objects
  // (file + "." + extension); the two integers are not used. 1 when exported.
  static int ExportWMFFile(AcDbObjectIdArray ids, CString file, CString extension, int, int);
  // The same for the host's current selection.
  static int ExportWMFFile(CString file, CString extension, int, int);

  // ---- Xdata --------------------------------------------------------------
  // The application name is cut to 32 characters. 0 when the object does
  // not open or the host refuses the xdata (an item too long, ...).
  static int SetXdata(AcDbObject* obj, CString app, resbuf* items, int replace);
  static int SetXdata(AcDbObjectId id, CString app, resbuf* items, int replace);
  static int SetXdata(AcDbObject* obj, CString app, CStringArray& texts);
  static int SetXdata(AcDbObjectId id, CString app, CStringArray& texts);
  static int GetXdata(AcDbObject* obj, CString app, CStringArray& texts);
  static int GetXdata(AcDbObjectId id, CString app, CStringArray& texts);
  static int RegApp(CString app, AcDbDatabase* db);

  // ---- Extension dictionaries ---------------------------------------------
  static int SetXDict(AcDbObject* obj, CString key, resbuf* chain);
  static int GetXDict(AcDbObject* obj, CString key, resbuf*& chain);
  static int SetXDict(AcDbObjectId id, CString key, resbuf* chain);
  static int GetXDict(AcDbObjectId id, CString key, resbuf*& chain);
  static int SetXDict(AcDbObject* obj, CString key, CStringArray& texts);
  static int SetXDict(AcDbObjectId id, CString key, CStringArray& texts);
  static int GetXDict(AcDbObject* obj, CString key, CStringArray& texts);
  static int GetXDict(AcDbObjectId id, CString key, CStringArray& texts);
  static int SetXDict(AcDbObject* obj, CString key, CString text);
  static int SetXDict(AcDbObjectId id, CString key, CString text);
  static int GetXDict(AcDbObject* obj, CString key, CString& text);
  static int GetXDict(AcDbObjectId id, CString key, CString& text);

  // ---- Bill attributes ("ZK_BLOCK_AT") ------------------------------------
  // The record-writing forms answer 0 when an item did not fit.
  static int SetXdata(BillRecord& record, AcDbObject* obj);
  static int SetXdata(BillRecord& record, AcDbObjectId id);
  static int SetXdata(BillRecord& record, AcDbObjectIdArray ids);
  static int SetAttBlock(BillRecord& record, AcDbObject* obj);
  static int SetAttBlock(BillRecord& record, AcDbObjectId id);
  static int SetAttBlock(BillRecord& record, AcDbObjectIdArray ids);
  static void GetXdata(BillRecord& record, AcDbObject* obj);
  static void GetXdata(BillRecord& record, AcDbObjectId id);
  static void GetXdata(BillRecord& record, AcDbObjectIdArray ids);
  static void GetAttBlock(BillRecord& record, AcDbObject* obj);
  static void GetAttBlock(BillRecord& record, AcDbObjectId id);
  static void GetAttBlock(BillRecord& record, AcDbObjectIdArray ids);

  // ---- Definition lists (RTNORM, or RTERROR when no item has the code) ----
  static int GetListValue(resbuf* list, int code, int& value);
  static int GetListValue(resbuf* list, int code, double& value);
  static int GetListValue(resbuf* list, int code, CString& value);
  static int GetListValue(resbuf* list, int code, double value[3]);
  static int GetListValue(resbuf* list, int code, ads_name value);
  static int SetListValue(resbuf* list, int code, int value);
  static int SetListValue(resbuf* list, int code, double value);
  static int SetListValue(resbuf* list, int code, CString value);
  static int SetListValue(resbuf* list, int code, double value[3]);
  static int SetListValue(resbuf* list, int code, ads_name value);
  static int GetEntValue(ads_name ent, int code, CString& value);
  static int GetEntValue(ads_name ent, int code, int& value);
  static int GetEntValue(ads_name ent, int code, ads_name value);
  static int GetEntValue(ads_name ent, int code, double& value);
  static int GetEntValue(ads_name ent, int code, double value[3]);
  static int SetEntValue(ads_name ent, int code, CString value);
  static int SetEntValue(ads_name ent, int code, int value);
  static int SetEntValue(ads_name ent, int code, double value);
  static int SetEntValue(ads_name ent, int code, double value[3]);
  // 0 real, 1 point, 2 16-bit integer, 3 text, 5 32-bit integer, 6 binary,
  // 7 handle or id, -1 anything else.
  static int GetDxfType(int code);

  // ---- Filing: a 32-bit count, then x, y, z per element --------------------
  static int ESerialize(CArchive& ar, AcGePoint3dArray& points);
  static int ESerialize(CArchive& ar, AcGeVector3dArray& vectors);
  static int ESerialize(CArchive& ar, AcGeVector3d& vector);

  // ---- UCS and WCS ---------------------------------------------------------
  // The UCS matrix (UCS to WCS) of the database; the identity when the host
  // cannot give it.
  static void Ucs2Wcs(AcGeMatrix3d& matrix, AcDbDatabase* db);
  // Entities open for write, by id (opened and closed; skipped when they do
  // not open) and in lists, transformed by the UCS matrix or its inverse.
  static void Ucs2Wcs(AcDbEntity* entity, AcDbDatabase* db);
  static void Wcs2Ucs(AcDbEntity* entity, AcDbDatabase* db);
  static void Ucs2Wcs(AcDbObjectId id, AcDbDatabase* db);
  static void Wcs2Ucs(AcDbObjectId id, AcDbDatabase* db);
  static void Ucs2Wcs(AcArray<void*> entities, AcDbDatabase* db);
  static void Wcs2Ucs(AcArray<void*> entities, AcDbDatabase* db);
  static void Ucs2Wcs(AcDbObjectIdArray ids, AcDbDatabase* db);
  static void Wcs2Ucs(AcDbObjectIdArray ids, AcDbDatabase* db);
  // Points of the current document's UCS: as a displacement (axes only) when
  // displacement is not 0, else as a point (the origin too). 1 with the
  // result set; 0, nothing changed, when the host refuses.
  static int Ucs2Wcs(AcGePoint3d point, AcGePoint3d& result, int displacement);
  static int Wcs2Ucs(AcGePoint3d point, AcGePoint3d& result, int displacement);
  static int Ucs2Wcs(AcGePoint3d& point, int displacement);
  static int Wcs2Ucs(AcGePoint3d& point, int displacement);
  // Three doubles in place, always as a displacement.
  static int Ucs2Wcs(double point[3]);
  static int Wcs2Ucs(double point[3]);
  // The unit normal of three points; the zero vector when they are collinear
  // or coincide.
  static AcGeVector3d normal(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p3);
  // The points in the coordinates of their own plane (a lightweight
  // polyline's vertices, normal and elevation). 0, nothing written, when
  // they are not planar within 1e-4.
  static int Wcs2Ucs(const AcGePoint3dArray& points, AcGePoint2dArray& points2d, AcGeVector3d& normal,
                     double& elevation);

  // ---- Handles, selection sets and connected curves -----------------------
  static void ObjectIdToHandleStr(AcDbObjectId id, CString& text);
  static void ObjectIdToHandleStrs(AcDbObjectIdArray& ids, CStringArray& texts);
  static int HandleStrToObjectId(CString text, AcDbObjectId& id);
  static int HandleStrToObjectIds(CStringArray& texts, AcDbObjectIdArray& ids);
  static void GetAdsName(const AcDbObjectIdArray& ids, ads_name set);
  static int GetIdArray(ads_name set, AcDbObjectIdArray& ids);
  // The open curves beginning or ending at the point; -1 when the curve
  // does not open.
  static int SearchNearEnts(AcGePoint3d point, AcDbObjectId curve, CString types, int sameLayer,
                            AcDbObjectIdArray& found);
  static void FindConCurve(AcDbObjectIdArray& chain, AcDbObjectId curve);

  // ---- Views, zoom and entity flashing (null viewport: the current one) ---
  // The corners of the current view, in the coordinates of VIEWCTR. 1.
  static int GetScreenView(AcGePoint3d& lowerLeft, AcGePoint3d& upperRight);
  // The extents grown by margin on every side, then as the corner form.
  static void ZoomWindow(AcDbExtents extents, double margin, AcDbViewport* viewport);
  // The window between the corners (UCS) with 5% to spare becomes the
  // current view; corners closer than 1e-4 change nothing.
  static void ZoomWindow(AcGePoint3d corner1, AcGePoint3d corner2, AcDbViewport* viewport);
  // Centre, width and height (x 1.5) of the corners, taken as view
  // coordinates. 1 when the host accepts the view.
  static int SetCurrentView(AcGePoint3d corner1, AcGePoint3d corner2, AcDbViewport* viewport);
  // Drops ids that are not valid from the caller's array, zooms to the rest
  // (their extents scaled about the centre; zoom 0 only redraws) and flashes
  // them for a second. The window is not used.
  static void SetViewRadianceEnts(AcDbObjectIdArray& ids, double scale, CWnd* window, int zoom);
  // Handle texts of the working database; texts that name nothing are skipped.
  static void SetViewRadianceEnts(CStringArray& handles, double scale, CWnd* window, int zoom);
  // isSet 0: one entity name, 1: a selection set. The flasher's answer.
  static int RadianceEnts(ads_name entities, int isSet, int colour, CString linetype, double width, DWORD duration);
  static void StopAllEntsRadiance();
};
