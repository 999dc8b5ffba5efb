#pragma once
// CAcLayerOpr: static layer-table operations. Layers are made, updated and
// read through Glimmerdock's JLayer values, frozen and switched in bulk, and
// carry the suite's own held marker (xdata "ZK_LOCK": "1" held, "0" not; a
// layer without it counts as held when it is off). A null database is the
// working database.
#include <afx.h>
#include <afxcoll.h>

#include "IntArray.h"
#include "JStyle.h"
#include "PravikExport.h"
#include "dbmain.h"

class AcDbLayerTableRecord;

class PRAVIK_API CAcLayerOpr {
public:
  CAcLayerOpr() {}
  virtual ~CAcLayerOpr();

  // Null when the name is absent or the table does not open.
  static AcDbObjectId GetLayerId(const wchar_t* name, AcDbDatabase* db);
  // Creates the layer, or with update not 0 rewrites colour and line type
  // of an existing one (update 0 leaves it alone). The line type is loaded
  // from "acadiso.lin" when the drawing lacks it. created: 1 when made.
  static AcDbObjectId AddLayer(const wchar_t* name, int color, const wchar_t* lineType, AcDbDatabase* db, int update,
                               int* created);
  static AcDbObjectId AddLayer(JLayer& layer, AcDbDatabase* db, int* created);
  static AcDbObjectId SetLayer(JLayer& layer, AcDbDatabase* db, int* created);
  // Ids of every layer, or with onlyNew not 0 of those created.
  static AcDbObjectIdArray AddLayer(JLayerArray& layers, AcDbDatabase* db, int onlyNew);
  static AcDbObjectIdArray SetLayer(JLayerArray& layers, AcDbDatabase* db, int onlyNew);

  // Reads name, colour and line type; closes the record it is given.
  static void GetLayer(JLayer& layer, AcDbLayerTableRecord* record, AcDbDatabase* db);
  static void GetLayer(JLayer& layer, AcDbObjectId id, AcDbDatabase* db);
  // Appends one value per layer in table order; their ids.
  static AcDbObjectIdArray GetLayer(JLayerArray& layers, AcDbDatabase* db);
  static AcDbObjectId FindLayer(JLayer& layer, AcDbDatabase* db);
  // The ids of the layers that exist, absent names skipped.
  static AcDbObjectIdArray FindLayer(JLayerArray& layers, AcDbDatabase* db);

  // show 0: the listed layers are frozen (the current layer cannot be) and
  // switched off; otherwise thawed and on. An empty list thaws and switches
  // on every layer.
  static void ShowLayer(AcDbObjectIdArray& layerIds, int show, AcDbDatabase* db);
  // Appends every layer's name and held state.
  static void GetAllLayerName(CStringArray& names, CIntArray& held, AcDbDatabase* db);
  // Writes the held marker of the named layers (1 held, anything else not).
  static void SetAllLockLayer(CStringArray& names, CIntArray& held, AcDbDatabase* db);
  // Keeps the held names as they are and switches the other layers.
  static void SetAllShowLayer(CStringArray& names, CIntArray& held, AcDbObjectIdArray& layerIds, bool show,
                              AcDbDatabase* db);
  // Layers not kept: with an id list and show, on when listed and off when
  // not; without show, off when listed. An empty list switches them on.
  static void SetAllShowLayer(CStringArray& keptNames, AcDbObjectIdArray& layerIds, bool show, AcDbDatabase* db);
  // Adds the layers the entity uses, down into nested blocks, each once.
  static void GetLayerId(AcDbObjectIdArray& layerIds, AcDbEntity* entity);
};
