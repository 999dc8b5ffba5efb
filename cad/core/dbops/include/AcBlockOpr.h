#pragma once
// CAcBlockOpr: operations on the block table. The name members live here;
// a block made under a made-up name takes it from getBlockName.
#include <afx.h>

#include <afxcoll.h>

#include "PravikExport.h"
#include "dbmain.h"

class AcDbBlockReference;

class PRAVIK_API CAcBlockOpr {
public:
  CAcBlockOpr() {}
  virtual ~CAcBlockOpr();

  // 1 when the block table holds the name; 0 otherwise or when it does not open.
  static int hasBlockName(CString name, AcDbDatabase* database);
  // The record's id; null when the name is absent or the table does not open.
  static AcDbObjectId getBlockID(CString name, AcDbDatabase* database);
  // The prefix, else prefix1, prefix2 ...: the first the table does not
  // hold. Empty for a null database; the prefix when the table does not open.
  static CString getBlockName(CString prefix, AcDbDatabase* database);

  // ---- Blocks from drawing files and exploding ----------------------------
  // None of these takes a null database. Source drawings read from files are
  // deleted again; the database of an open drawing is left alone.
  // Erases the named definitions (in-use or missing ones stay).
  static void delBlock(CStringArray& names, AcDbDatabase* database);
  // The whole file as a block; an empty name takes the file's name, freeName
  // the first free name for it. The null id on failure.
  static AcDbObjectId InsertBlockByDwgFile(CString file, CString blockName, AcDbDatabase* database, int freeName);
  // One block of the file (empty: its model space) as blockName; an existing
  // name is refused, without reading the file, unless redefine.
  static AcDbObjectId InsertBlockByDwgFile(CString file, CString sourceBlock, CString blockName,
                                           AcDbDatabase* database, int redefine);
  // One block of the file as a new "Zarnek" block placed once at the origin
  // in the current space, or, with explode, as copies of its entities (the
  // new definition erased with eraseDefinition). The ids appended.
  static AcDbObjectIdArray InsertBlockByDwgFile(CString file, CString sourceBlock, int explode,
                                                AcDbDatabase* database, int eraseDefinition);
  // The pieces of a block reference, in no drawing, the caller's; 0 when the
  // id is no block reference.
  static int ExplodeBlock(AcDbVoidPtrArray& entities, AcDbObjectId reference);
  static int ExplodeBlock(AcDbVoidPtrArray& entities, AcDbBlockReference* reference);
  // Copies of a definition's live entities; erase erases the definition.
  static int ExplodeBlockRecorder(AcDbVoidPtrArray& entities, AcDbObjectId blockRecord, int erase);
  // Kept for callers; does nothing.
  void DeleteBlock(AcDbDatabase* database, CString name);
};

// A drawing file's entities added to the database as loose pieces at the
// origin (a drawing lying more than 500 units off comes there by its
// lower-left corner), as the library and project-panel insertions place
// them; the new ids, none when the file gives no block.
PRAVIK_API AcDbObjectIdArray PravikInsertDwgPieces(const CString& file, AcDbDatabase* database);
