#pragma once
// CAcJImage: the bridge between Glimmerdock's images and the drawing. One
// part turns images into entities, the other turns entities (whole blocks
// and drawing files too) back into images.
#include <afx.h>

#include "JImage.h"
#include "PravikExport.h"
#include "acarray.h"
#include "acge.h"
#include "dbmain.h"

class JDatabase;
class ImageSetup;
class ImageSetupArray;
class CBillParam;

class PRAVIK_API CAcJImage {
public:
  CAcJImage() {}
  virtual ~CAcJImage() {}

  // ---- Images to entities -------------------------------------------------
  // A null database is the working one. Into a drawing: each image not
  // marked skipped becomes one entity of the current space, coloured as the
  // image says (256 by layer); layers and styles are found in that drawing,
  // and an image naming a layer the table refuses is passed over. The new
  // ids are appended. In memory: the container's entities are deleted
  // first, then every image is converted; the caller owns what it gets.
  // Carried entities of "IMAGE" images are used up by each conversion.
  //
  // The output's layers, text styles and one dimension style per drawing
  // scale (each scale then names the style made), then its images.
  static void DrawScriptOut(AcArray<AcDbObjectId>& ids, JDatabase& output, AcDbDatabase* db);
  static void DrawScriptOut(AcArray<void*>& entities, JDatabase& output, AcDbDatabase* db);
  // The styles alone.
  static void DrawScriptOut(JDatabase& output, AcDbDatabase* db);
  static void DrawImageByImageArray(AcArray<void*>& entities, JImageArray& images);
  // The scales are not used.
  static void DrawImageByImageArray(AcArray<void*>& entities, JImageArray& images, JDimScaleArray& scales);
  // Rotated and aligned dimensions take the dimension style of their scale in db.
  static void DrawImageByImageArray(AcArray<void*>& entities, JImageArray& images, JDimScaleArray& scales,
                                    AcDbDatabase* db);
  // A filled polyline becomes a hatch of straight edges whose pattern angle
  // is the first bulge and whose scale is the constant width.
  static void DrawImageByImageArray(AcArray<AcDbObjectId>& ids, JImageArray& images, JDimScaleArray& scales,
                                    AcDbDatabase* db);
  // One image in memory; entity null when nothing was made. A filled
  // polyline of three vertices or more becomes a hatch whose edges take the
  // bulges.
  static void DrawJImage2AcDb(JImage* image, AcDbEntity*& entity);


  // ---- Entities to images -------------------------------------------------
  // Images are appended to the caller's list, which owns them. Coordinates
  // are taken after the transform, in plan (z 0; a lightweight polyline
  // keeps its z). Every image carries the colour the entity shows and the
  // handle of the outermost entity asked for (handle empty: the entity's).
  // The converter for one open entity; 0 for null or when memory ran out.
  static int getArrayAndImage(AcDbObjectIdArray& outIds, JImageArray& images, AcDbEntity* entity,
                              AcGeMatrix3d transform, AcDbDatabase* database, CString handle);
  // Opens the entity for write (0 when it does not open) and converts it;
  // its id goes to outIds when converted.
  static int getArrayAndImage(AcDbObjectIdArray& outIds, JImageArray& images, AcDbObjectId id,
                              AcDbDatabase* database);
  // Each id in order. With progress a cancellable progress window is shown;
  // without, conversion stops once the list holds more than 30000 images.
  static int getArrayAndImage(AcDbObjectIdArray& outIds, JImageArray& images, AcDbObjectIdArray& ids,
                              AcDbDatabase* database, int progress);
  // The same on a scratch copy (copyFirst) or in place inside a transaction
  // that is aborted, so the drawing is left as it was.
  static int getArrayAndImage(JImageArray& images, AcDbObjectIdArray& ids, AcDbDatabase* database,
                              int copyFirst, int progress);
  // Appends the ids of a block record's live entities and gives its origin;
  // an empty name reads model space. 0 when none are found.
  static int getBlockIdArray(AcDbObjectIdArray& ids, AcGePoint3d& basePoint, CString blockName,
                             AcDbDatabase* database);
  // Defines a block in target from the source entities and collects their
  // images. freeName: the block takes the first free name for blockName
  // (the caller sees it); toOrigin: the entities are moved so that their
  // extents start at the origin. 0 when the target refuses the definition.
  static int getBlockId(AcDbObjectId& blockId, JImageArray& images, CString& blockName, AcDbDatabase* target,
                        AcDbObjectIdArray ids, AcDbDatabase* source, int freeName, int toOrigin);
  static int getBlockId(AcDbObjectId& blockId, JImageArray& images, CString& blockName, AcDbDatabase* target,
                        CString sourceBlock, AcDbDatabase* source, int freeName, int toOrigin);
  // A block under a free name and one reference of it in target's current
  // space, placed at the lower corner of its extents.
  static int getDrawId(AcDbObjectId& referenceId, JImageArray& images, CString& blockName, AcDbDatabase* target,
                       AcDbObjectIdArray ids, AcDbDatabase* source);
  static int getDrawId(AcDbObjectId& referenceId, JImageArray& images, CString& blockName, AcDbDatabase* target,
                       CString sourceBlock, AcDbDatabase* source);
  // The images of entities of the working drawing, for a preview.
  static int getIdArrayPreview(JImageArray& images, AcDbObjectIdArray& ids);
  // Wraps one entity as an "IMAGE" image (made when image is null): a clone
  // of the entity and, for a block reference, the drawing of its block as
  // scrambled bytes.
  static int AddAcDb2JImage(AcDbObjectId id, JImage*& image);

  // ---- Block previews and block statistics ----------------------------------
  // A null database is the working one. Previews: one setup per block (both
  // flags 1; name and images only when the block was found). A drawing read
  // from a file is deleted afterwards unless it is an open document's.
  static void LoadDwgFileImage(ImageSetupArray& setups, CString path, int includeStar, int includeModelSpace,
                               int progress);
  // Named blocks in table order, never anonymous ones; includeStar 0 leaves
  // out every name beginning with "*", includeModelSpace 0 model space.
  static void LoadDatabaseImage(ImageSetupArray& setups, AcDbDatabase* database, int includeStar,
                                int includeModelSpace, int copyFirst, int progress);
  // The distinct blocks the references among ids insert, first seen first.
  static void LoadObjectIdImage(ImageSetupArray& setups, AcDbObjectIdArray& ids, AcDbDatabase* database,
                                int copyFirst, int progress);
  static void LoadBlockImage(ImageSetupArray& setups, CStringArray& names, AcDbDatabase* database, int copyFirst,
                             int progress);
  static void LoadBlockImage(ImageSetup& setup, CString name, AcDbDatabase* database, int copyFirst, int progress);
  // Statistics: one entry (images of its block, path, handle, layer) and one
  // bill record per block reference of model space or of ids; a reference
  // already in the list by handle and drawing path is not counted again.
  static void StatDwgFileBlock(ImageSetupArray& setups, CBillParam& bill, CString path);
  static void StatDatabaseBlock(ImageSetupArray& setups, CBillParam& bill, AcDbDatabase* database, int copyFirst);
  static void StatObjectIdBlock(ImageSetupArray& setups, CBillParam& bill, AcDbObjectIdArray& ids,
                                AcDbDatabase* database, int copyFirst);
  static void StatBlockArray(ImageSetupArray& setups, CStringArray& names, AcDbDatabase* database, int copyFirst);
  static void StatBlock(ImageSetup& setup, AcDbDatabase* database, int copyFirst);

  // ---- Entities to SVG ----------------------------------------------------
  // Lines, splines, ellipses, arcs, circles, texts, lightweight polylines and
  // solid hatches of the list (open or in memory; only read) as one SVG
  // document in drawing units, y up. The file is replaced whole: 1 when it
  // was saved, 0 otherwise (the old file stays as it was).
  static int SaveSVGFile(AcArray<void*>& entities, CString path);
};
