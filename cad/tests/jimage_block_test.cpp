// Blocks from other drawings: the entities of one block, blocks and
// references built while images are collected, previews, entities wrapped
// as "IMAGE" images with their block's drawing, and CAcBlockOpr's insertion
// of drawing files, exploding and deleting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AcBlockOpr.h"
#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcEntityHooks.h"
#include "AcJImage.h"
#include "StringOpr.h"
#include "dbdict.h"
#include "ent_support.h"
#include "temp_support.h"
#include "zkwin.h"

namespace {
// Widens character by character, without decoding, so it is right only for ASCII text.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Lists the names in table order, which lets the tests compare two snapshots directly. An empty
// list also comes back when the table does not open.
std::vector<std::wstring> blockNames(AcDbDatabase* db) {
  std::vector<std::wstring> names;
  AcDbBlockTable* t = nullptr;
  if (db->getBlockTable(t, AcDb::kForRead) != Acad::eOk) return names;
  AcDbBlockTableIterator* it = nullptr;
  t->newIterator(it);
  for (; !it->done(); it->step()) {
    AcDbBlockTableRecord* r = nullptr;
    if (it->getRecord(r, AcDb::kForRead) != Acad::eOk) continue;
    const ACHAR* n = nullptr;
    r->getName(n);
    // Names starting with an asterisk belong to model space, paper space and anonymous blocks, so
    // they are left out. The name is copied into the list before the record that holds it is
    // closed.
    if (n[0] != L'*') names.push_back(n);
    r->close();
  }
  // newIterator leaves the iterator to the caller, who has to delete it.
  delete it;
  t->close();
  return names;
}

// Counts the entities of a block that are not erased. A block that does not open gives 0 as well,
// so a test that expects 0 cannot tell the two apart.
size_t liveEntities(AcDbObjectId block) {
  Open<AcDbBlockTableRecord> rec(block);
  size_t n = 0;
  if (!rec) return 0;
  for (AcDbObjectId id : rec->entityIds())
    if (!id.isErased()) ++n;
  return n;
}
}  // namespace

// Adds to the working drawing, db, a temporary folder for drawing files. The files are built in
// databases of their own, so whatever turns up in db came through the call under test.
class JImageBlock : public CurrentDrawing {
protected:
  AcDbObjectId add(AcDbEntity* e) { return addToModel(db, e); }
  // A drawing file: two lines and a circle in model space, a block SEAT of
  // one arc with its origin at (1, 1).
  std::wstring chairFile(const std::string& name = "Chair.dwg") {
    // The first argument builds a default drawing, which supplies the model space the entities go
    // into; the second keeps the database apart from any document.
    AcDbDatabase src(true, true);
    addToModel(&src, new AcDbLine(P(10, 10), P(20, 10)));
    addToModel(&src, new AcDbLine(P(10, 10), P(10, 30)));
    addToModel(&src, new AcDbCircle(P(15, 20), AcGeVector3d::kZAxis, 2));
    AcDbObjectId seat;
    AcDbBlockTableRecord* rec = newBlockRecord(&src, L"SEAT", seat);
    rec->setOrigin(P(1, 1));
    auto* arc = new AcDbArc(P(1, 1), 3, 0, 1);
    rec->appendAcDbEntity(arc);
    // An appended entity stays open until it is closed, so the arc and then its record are closed
    // before the drawing is saved.
    arc->close();
    rec->close();
    std::wstring path = files.wfile(name);
    EXPECT_EQ(Acad::eOk, src.saveAs(path.c_str(), false));
    return path;
  }
  TempDir files;
};

TEST_F(JImageBlock, EntitiesOfOneBlock) {
  AcDbObjectId a = add(new AcDbLine(P(0, 0), P(1, 0)));
  auto* withDict = new AcDbCircle(P(0, 0), AcGeVector3d::kZAxis, 1);
  // This circle gets an extension dictionary below, so that the call also meets an entity with
  // data attached.
  AcDbObjectId b = add(withDict);
  {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, b, AcDb::kForWrite));
    e->createExtensionDictionary();
    e->close();
  }
  AcDbObjectId erased = add(new AcDbLine(P(0, 0), P(0, 1)));
  // The erased line stays in the model space record but must not be among the ids returned.
  CAcEntOpr::ClearEntity(erased);
  AcDbObjectId seat;
  AcDbBlockTableRecord* rec = newBlockRecord(db, L"SEAT", seat);
  rec->setOrigin(P(4, 5));
  auto* inSeat = new AcDbLine(P(0, 0), P(1, 1));
  rec->appendAcDbEntity(inSeat);
  inSeat->close();
  rec->close();
  // The record comes back open and is closed at once; seat is only reused here to receive an id
  // that is not needed.
  newBlockRecord(db, L"EMPTY", seat)->close();

  // Created before the calls so that it would record a message shown by one of them; the check at
  // the end of the test relies on it.
  ZkScriptedAnswers answers;
  AcDbObjectIdArray ids;
  ids.append(AcDbObjectId());  // appended to, never emptied
  AcGePoint3d base(9, 9, 9);
  // An empty block name means model space. base receives the origin of the block, (0, 0, 0) here
  // and (4, 5, 0) for SEAT below, in place of the 9s.
  EXPECT_EQ(1, CAcJImage::getBlockIdArray(ids, base, L"", db));
  // The null id put in first, then the line and the circle in the order they were added.
  ASSERT_EQ(3, ids.length());
  EXPECT_EQ(a, ids[1]);
  EXPECT_EQ(b, ids[2]);
  expectPt(base, 0, 0, 0);
  {
    Open<AcDbEntity> e(b);
    Open<AcDbDictionary> dict(e->extensionDictionary());
    // By now the dictionary must own its entries hard, since cloning into another drawing follows
    // hard ownership.
    EXPECT_TRUE(dict->isHardOwner());
  }
  AcDbObjectIdArray seatIds;
  EXPECT_EQ(1, CAcJImage::getBlockIdArray(seatIds, base, L"SEAT", db));
  EXPECT_EQ(1, seatIds.length());
  expectPt(base, 4, 5, 0);
  AcDbObjectIdArray none;
  // A block without entities answers 0 just like an unknown name or a null database.
  EXPECT_EQ(0, CAcJImage::getBlockIdArray(none, base, L"EMPTY", db));
  EXPECT_EQ(0, CAcJImage::getBlockIdArray(none, base, L"MISSING", db));
  EXPECT_EQ(0, CAcJImage::getBlockIdArray(none, base, L"", nullptr));
  EXPECT_TRUE(answers.shown().empty());  // a missing block is silent
}

TEST_F(JImageBlock, BlockFromEntitiesOfAnotherDrawing) {
  AcDbDatabase src(true, true);
  AcDbObjectIdArray ids;
  ids.append(addToModel(&src, new AcDbLine(P(10, 20), P(15, 20))));
  ids.append(addToModel(&src, new AcDbCircle(P(12, 25), AcGeVector3d::kZAxis, 1)));
  AcDbObjectId taken0;
  newBlockRecord(db, L"Part", taken0)->close();  // taken already
  struct Case {
    const char* name;
    int freeName, toOrigin;
    std::wstring want;
    double minX, minY;  // the definition's extents start here
  } cases[] = {
      {"free name, in place", 1, 0, L"Part1", 10, 20},
      {"given name, moved to the origin", 0, 1, L"Moved", 0, 0},
  };
  // The source's lower corner is (10, 20): the line starts there, and the circle around (12, 25)
  // with radius 1 reaches down only to y = 24. Left in place the definition starts at that corner;
  // moved to the origin it starts at (0, 0).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CString name = c.freeName ? L"Part" : L"Moved";
    AcDbObjectId blockId;
    JImageArray images;
    // name goes in as the wanted name and comes back as the one used. Part is taken, so the free
    // name is Part1.
    ASSERT_EQ(1, CAcJImage::getBlockId(blockId, images, name, db, ids, &src, c.freeName, c.toOrigin));
    EXPECT_EQ(CString(c.want.c_str()), name);
    EXPECT_EQ(blockId, CAcBlockOpr::getBlockID(name, db));
    EXPECT_EQ(2, images.GetSize());  // images of the copies as they were read
    EXPECT_EQ(2u, liveEntities(blockId));
    // A reference at the origin without scale or rotation has the extents of its definition. The
    // probe is never added to a drawing, so it does not change the counts.
    AcDbBlockReference probe(P(0, 0), blockId);
    AcDbExtents ext;
    ASSERT_EQ(Acad::eOk, probe.getGeomExtents(ext));
    EXPECT_NEAR(c.minX, ext.minPoint().x, 1e-9);
    EXPECT_NEAR(c.minY, ext.minPoint().y, 1e-9);
  }
  EXPECT_EQ(2u, modelIds(&src).size());  // the source is untouched

  // A definition the drawing refuses (a name it holds, no free name) gives 0
  // and leaves the caller's id alone.
  CString taken = L"Part";
  // Holds a valid id beforehand, so a failing call that cleared or replaced it would be noticed.
  AcDbObjectId keep = db->modelSpaceId();
  JImageArray images;
  EXPECT_EQ(0, CAcJImage::getBlockId(keep, images, taken, db, ids, &src, 0, 0));
  EXPECT_EQ(db->modelSpaceId(), keep);
  AcDbObjectIdArray empty;
  EXPECT_EQ(0, CAcJImage::getBlockId(keep, images, taken, db, empty, &src, 1, 0));
  EXPECT_EQ(0, CAcJImage::getBlockId(keep, images, taken, nullptr, ids, &src, 1, 0));
  // This overload takes the name of a block in the source drawing instead of a list of ids.
  EXPECT_EQ(0, CAcJImage::getBlockId(keep, images, taken, db, L"MISSING", &src, 1, 0));
}

TEST_F(JImageBlock, ReferencePlacedAtTheLowerCornerAndPreview) {
  AcDbDatabase src(true, true);
  addToModel(&src, new AcDbLine(P(10, 20), P(15, 20)));
  addToModel(&src, new AcDbCircle(P(12, 25), AcGeVector3d::kZAxis, 1));
  CString name = L"Chair";
  AcDbObjectId refId;
  JImageArray images;
  size_t before = modelCount();
  // The empty block name takes the model space of src. Two entities go in, yet the drawing gains
  // one entity, the reference to the new block.
  ASSERT_EQ(1, CAcJImage::getDrawId(refId, images, name, db, L"", &src));
  EXPECT_EQ(CString(L"Chair"), name);
  EXPECT_EQ(2, images.GetSize());
  EXPECT_EQ(before + 1, modelCount());
  {
    Open<AcDbBlockReference> ref(refId);
    ASSERT_TRUE(ref);
    // The position is the lower corner of the source entities, so they appear where they stood in
    // src.
    expectPt(ref->position(), 10, 20, 0, 1e-9);
  }
  // Chair is a block of the drawing by now, so the second call has to choose the next free name
  // and report it.
  CString again = L"Chair";
  AcDbObjectId second;
  ASSERT_EQ(1, CAcJImage::getDrawId(second, images, again, db, L"", &src));
  EXPECT_EQ(CString(L"Chair1"), again);
  AcDbObjectId untouched;
  EXPECT_EQ(0, CAcJImage::getDrawId(untouched, images, again, db, L"MISSING", &src));
  EXPECT_TRUE(untouched.isNull());

  // A preview of entities of the working drawing leaves it as it was.
  AcDbObjectIdArray ids;
  ids.append(add(new AcDbLine(P(0, 0), P(3, 0))));
  ids.append(refId);
  // Names and counts are taken just before the preview, to show that no helper block or reference
  // stays behind.
  std::vector<std::wstring> blocks = blockNames(db);
  size_t count = modelCount();
  JImageArray preview;
  EXPECT_EQ(1, CAcJImage::getIdArrayPreview(preview, ids));
  // Two entities give three images: one for the line and two for the reference, whose block holds
  // a line and a circle.
  EXPECT_EQ(3, preview.GetSize());
  EXPECT_EQ(blocks, blockNames(db));
  EXPECT_EQ(count, modelCount());
  AcDbObjectIdArray nothing;
  EXPECT_EQ(0, CAcJImage::getIdArrayPreview(preview, nothing));
}

TEST_F(JImageBlock, PreviewAnswersAsTheBlockIsBuilt) {
  AcDbObjectId locked = addLayer(db, L"Locked");
  auto* onLocked = new AcDbLine(P(0, 0), P(5, 0));
  // The line is put on the layer and added while the layer is still unlocked; the lock set further
  // down is what keeps it from being opened.
  onLocked->setLayer(locked);
  AcDbObjectId lockedLine = add(onLocked);
  AcDbObjectId free = add(new AcDbCircle(P(0, 0), AcGeVector3d::kZAxis, 1));
  {
    AcDbLayerTableRecord* r = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(r, locked, AcDb::kForWrite));
    r->setIsLocked(true);
    r->close();
  }
  struct Case {
    const char* name;
    std::vector<AcDbObjectId> ids;
    int answer;
    INT_PTR images;
  } cases[] = {
      // nothing can be taken into the block: no block, no preview
      {"only entities that do not open", {lockedLine}, 0, 0},
      {"one that opens", {lockedLine, free}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The ids and the preview are new for each case, so the counts do not add up. In the second
    // case the locked line is passed over and the circle alone gives the answer 1 and one image.
    AcDbObjectIdArray ids;
    for (AcDbObjectId id : c.ids) ids.append(id);
    JImageArray preview;
    EXPECT_EQ(c.answer, CAcJImage::getIdArrayPreview(preview, ids));
    EXPECT_EQ(c.images, preview.GetSize());
  }
}

TEST_F(JImageBlock, EntityWrappedWithTheDrawingOfItsBlock) {
  // The hooks are how JImage clones and frees the entity it carries, so they are set before the
  // first image exists.
  JImage::SetEntityHooks(PravikCloneCarriedEntity, PravikFreeCarriedEntity);
  PrivateTemp temp;
  AcDbObjectId red = addLayer(db, L"Red", 1);
  add(new AcDbCircle(P(50, 50), AcGeVector3d::kZAxis, 9));  // model space only
  AcDbObjectId blk = block(L"DOOR", {new AcDbLine(P(0, 0), P(0, 2)), new AcDbArc(P(0, 0), 2, 0, 1.5)});
  auto* ref = new AcDbBlockReference(P(5, 5), blk);
  ref->setLayer(red);
  AcDbObjectId refId = add(ref);
  auto* line = new AcDbLine(P(0, 0), P(1, 1));
  // Colour 0 means by block and 256 by layer. The line is set to 0 and the reference keeps its
  // default, so both values are seen to reach the image.
  line->setColorIndex(0);
  AcDbObjectId lineId = add(line);

  JImage* image = nullptr;
  // The image belongs to the caller, and the unique_ptr takes it over at once so that a failing
  // check does not leak it.
  ASSERT_EQ(1, CAcJImage::AddAcDb2JImage(lineId, image));
  std::unique_ptr<JImage> lineImage(image);
  EXPECT_EQ(CString(L"IMAGE"), lineImage->desc());
  EXPECT_EQ(CString(L"AcDb"), lineImage->m_sOwner);
  EXPECT_EQ(CString(L"0"), lineImage->m_sLayer);
  EXPECT_EQ(0, lineImage->m_nColor);  // as stored: by block
  // Only a block reference needs a drawing along with it; a plain line leaves the byte array
  // empty.
  EXPECT_EQ(0, lineImage->m_aDwg.GetSize());
  auto* carried = static_cast<AcDbLine*>(lineImage->m_pEntity);
  ASSERT_NE(nullptr, carried);
  EXPECT_TRUE(carried->objectId().isNull());  // a copy in no drawing
  expectPt(carried->endPoint(), 1, 1);

  image = nullptr;
  ASSERT_EQ(1, CAcJImage::AddAcDb2JImage(refId, image));
  std::unique_ptr<JImage> refImage(image);
  EXPECT_EQ(CString(L"Red"), refImage->m_sLayer);
  EXPECT_EQ(256, refImage->m_nColor);
  EXPECT_EQ(CString(refId.handle().toString().c_str()), refImage->m_sHandle);
  ASSERT_GT(refImage->m_aDwg.GetSize(), 0);
  // Making the bytes goes through a temporary file, which must be gone again. The text after << is
  // evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(temp.files().empty()) << temp.files().front();

  // A copy carries an entity of its own.
  std::unique_ptr<JImage> copy(refImage->Clone());
  ASSERT_NE(nullptr, copy->m_pEntity);
  EXPECT_NE(refImage->m_pEntity, copy->m_pEntity);

  // The bytes are the scrambled drawing of the block alone.
  std::string dxf = files.file("door.dxf");
  // The written file has to be plain again, because it is read back directly, first by
  // AcDbDatabase and then by ezdxf.
  CStringOpr::SaveByteArrayToFile(refImage->m_aDwg, W(dxf).c_str());
  // The first argument is false because readDwgFile supplies the contents; a database that is read
  // into is created without a default drawing.
  AcDbDatabase back(false, true);
  ASSERT_EQ(Acad::eOk, back.readDwgFile(W(dxf).c_str()));
  // Only the line and the arc of DOOR: the circle of radius 9 in model space has to stay out.
  EXPECT_EQ(2u, modelIds(&back).size());
  std::string out;
  int rc = runPython(
      "import ezdxf\n"
      "doc = ezdxf.readfile('" + dxf + "')\n"
      "auditor = doc.audit()\n"
      "assert not auditor.has_errors, [str(e) for e in auditor.errors]\n"
      "kinds = sorted(e.dxftype() for e in doc.modelspace())\n"
      "assert kinds == ['ARC', 'LINE'], kinds\n"
      "print('ok')\n",
      out);
  EXPECT_EQ(0, rc) << out;

  JImage* none = nullptr;
  EXPECT_EQ(0, CAcJImage::AddAcDb2JImage(AcDbObjectId(), none));
  EXPECT_EQ(nullptr, none);
  // The images are released while the hooks are still set, since one of them frees the carried
  // entities. Left to the end of the test, the unique_ptrs would run after the hooks are cleared.
  refImage.reset();
  copy.reset();
  lineImage.reset();
  JImage::SetEntityHooks(nullptr, nullptr);
}

TEST_F(JImageBlock, WholeDrawingFileAsABlock) {
  std::wstring chair = chairFile();
  AcDbObjectId held;
  // Takes the name that the file name suggests, so the first case has to move on to Chair1. The
  // cases share the drawing and depend on their order: the second finds Chair1 taken too.
  newBlockRecord(db, L"Chair", held)->close();
  struct Case {
    const char* name;
    std::wstring file;
    const wchar_t* blockName;
    int freeName;
    std::wstring want;  // empty: refused
  } cases[] = {
      {"file's name, free", chair, L"", 1, L"Chair1"},
      {"file's name again, free", chair, L"", 1, L"Chair2"},
      {"given name", chair, L"Table", 0, L"Table"},
      {"a name the drawing holds, not free", chair, L"Chair", 0, L""},
      {"missing file", files.wfile("none.dwg"), L"X", 1, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbObjectId id = CAcBlockOpr::InsertBlockByDwgFile(c.file.c_str(), c.blockName, db, c.freeName);
    if (c.want.empty()) {
      EXPECT_TRUE(id.isNull());
      continue;
    }
    ASSERT_FALSE(id.isNull());
    // The id must lead to the block under the expected name, not just to some new block.
    EXPECT_EQ(id, CAcBlockOpr::getBlockID(c.want.c_str(), db));
    // Three entities come from the file's model space; the arc inside its SEAT block is not among
    // them.
    EXPECT_EQ(3u, liveEntities(id));
  }
  EXPECT_TRUE(CAcBlockOpr::InsertBlockByDwgFile(chair.c_str(), L"", nullptr, 1).isNull());
}

TEST_F(JImageBlock, OneBlockOfADrawingFile) {
  std::wstring chair = chairFile();
  // This overload names both the block to take from the file and the block to make. Its last
  // argument says whether an existing block may be redefined.
  AcDbObjectId seat = CAcBlockOpr::InsertBlockByDwgFile(chair.c_str(), L"SEAT", L"Seat", db, 0);
  ASSERT_FALSE(seat.isNull());
  EXPECT_EQ(1u, liveEntities(seat));
  {
    Open<AcDbBlockTableRecord> rec(seat);
    // The origin (1, 1) comes along with the arc; without it references to the block would be
    // shifted.
    expectPt(rec->origin(), 1, 1);
  }
  // With an empty source name the whole model space becomes the block.
  AcDbObjectId whole = CAcBlockOpr::InsertBlockByDwgFile(chair.c_str(), L"", L"Whole", db, 0);
  EXPECT_EQ(3u, liveEntities(whole));
  // An existing name without redefining: refused before the file is read.
  EXPECT_TRUE(CAcBlockOpr::InsertBlockByDwgFile(files.wfile("none.dwg").c_str(), L"", L"Seat", db, 0).isNull());
  // Redefined: the same record, references show the file's model space.
  AcDbObjectId ref = add(new AcDbBlockReference(P(0, 0), seat));
  EXPECT_EQ(seat, CAcBlockOpr::InsertBlockByDwgFile(chair.c_str(), L"", L"Seat", db, 1));
  // Redefining replaces the contents: the three model space entities are there and the former arc
  // no longer counts, which would have made four.
  EXPECT_EQ(3u, liveEntities(seat));
  {
    Open<AcDbBlockReference> r(ref);
    EXPECT_EQ(seat, r->blockTableRecord());
  }
  EXPECT_TRUE(CAcBlockOpr::InsertBlockByDwgFile(chair.c_str(), L"MISSING", L"M", db, 0).isNull());
  // A source block that does not exist may not leave an empty definition behind under the new
  // name.
  EXPECT_FALSE(CAcBlockOpr::hasBlockName(L"M", db));
}

TEST_F(JImageBlock, DrawingFileAsAReferenceOrAsEntities) {
  std::wstring chair = chairFile();
  struct Case {
    const char* name;
    int explode, erase;
    int ids;
    const wchar_t* block;  // the definition left behind, or null
  } cases[] = {
      {"one reference", 0, 0, 1, L"Zarnek"},
      {"another reference", 0, 1, 1, L"Zarnek1"},
      {"exploded, definition kept", 1, 0, 3, L"Zarnek2"},
      {"exploded, definition erased", 1, 1, 3, nullptr},
  };
  // The drawing is shared by all cases, so the free names count up from Zarnek to Zarnek2. The
  // erase flag matters only together with explode: in the second case the reference still needs
  // its definition, which stays.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t before = modelCount();
    std::vector<std::wstring> blocksBefore = blockNames(db);
    AcDbObjectIdArray ids = CAcBlockOpr::InsertBlockByDwgFile(chair.c_str(), L"", c.explode, db, c.erase);
    ASSERT_EQ(c.ids, ids.length());
    // Every id returned stands for one entity added to model space: one for a reference, three
    // when exploded.
    EXPECT_EQ(before + c.ids, modelCount());
    for (int i = 0; i < ids.length(); ++i) EXPECT_FALSE(ids[i].isNull());
    std::vector<std::wstring> blocks = blockNames(db);
    if (c.block) {
      EXPECT_EQ(blocksBefore.size() + 1, blocks.size());
      EXPECT_FALSE(CAcBlockOpr::getBlockID(c.block, db).isNull());
    } else {
      // With the definition erased, the list of block names is exactly what it was before the
      // call.
      EXPECT_EQ(blocksBefore, blocks);
    }
    if (!c.explode) {
      Open<AcDbBlockReference> ref(ids[0]);
      ASSERT_TRUE(ref);
      expectPt(ref->position(), 0, 0);
      EXPECT_EQ(CAcBlockOpr::getBlockID(c.block, db), ref->blockTableRecord());
    }
  }
  EXPECT_EQ(0, CAcBlockOpr::InsertBlockByDwgFile(chair.c_str(), L"MISSING", 0, db, 0).length());
  EXPECT_EQ(0, CAcBlockOpr::InsertBlockByDwgFile(files.wfile("none.dwg").c_str(), L"", 0, db, 0).length());
}

TEST_F(JImageBlock, ExplodingReferencesAndDefinitions) {
  AcDbObjectId blk = block(L"B", {new AcDbLine(P(0, 0), P(1, 0)), new AcDbCircle(P(0, 0), AcGeVector3d::kZAxis, 1)});
  AcDbObjectId ref = add(new AcDbBlockReference(P(10, 0), blk));
  AcDbObjectId line = add(new AcDbLine(P(0, 0), P(1, 0)));
  // The pieces of an explosion are in no drawing and belong to the caller. They are deleted one by
  // one and the length is set back, so the next call starts with an empty array.
  auto drop = [](AcDbVoidPtrArray& a) {
    for (int i = 0; i < a.length(); ++i) delete static_cast<AcDbEntity*>(a[i]);
    a.setLogicalLength(0);
  };
  AcDbVoidPtrArray pieces;
  // Neither a line nor a null id can be exploded as a block; the answer is 0 and no piece is
  // added.
  EXPECT_EQ(0, CAcBlockOpr::ExplodeBlock(pieces, line));
  EXPECT_EQ(0, pieces.length());
  EXPECT_EQ(0, CAcBlockOpr::ExplodeBlock(pieces, AcDbObjectId()));
  EXPECT_EQ(1, CAcBlockOpr::ExplodeBlock(pieces, ref));
  ASSERT_EQ(2, pieces.length());
  // The line starts at (0, 0) in the definition and the reference stands at (10, 0), so the piece
  // starts at (10, 0).
  expectPt(static_cast<AcDbLine*>(pieces[0])->startPoint(), 10, 0);  // in place of the reference
  drop(pieces);
  // The cast selects the overload that takes a pointer rather than an id.
  EXPECT_EQ(0, CAcBlockOpr::ExplodeBlock(pieces, (AcDbBlockReference*)nullptr));

  // This explodes the definition itself, not a reference to it. The pieces are copies without an
  // id, so the block keeps its own entities.
  EXPECT_EQ(1, CAcBlockOpr::ExplodeBlockRecorder(pieces, blk, 0));
  ASSERT_EQ(2, pieces.length());
  EXPECT_TRUE(static_cast<AcDbEntity*>(pieces[0])->objectId().isNull());
  drop(pieces);
  // A definition in use is not erased.
  EXPECT_EQ(1, CAcBlockOpr::ExplodeBlockRecorder(pieces, blk, 1));
  drop(pieces);
  EXPECT_FALSE(blk.isErased());
  EXPECT_EQ(0, CAcBlockOpr::ExplodeBlockRecorder(pieces, line, 0));
  EXPECT_EQ(0, pieces.length());
}

TEST_F(JImageBlock, DeletingDefinitions) {
  AcDbObjectId used = block(L"USED", {new AcDbLine(P(0, 0), P(1, 0))});
  add(new AcDbBlockReference(P(0, 0), used));
  AcDbObjectId spare = block(L"SPARE", {new AcDbLine(P(0, 0), P(1, 0))});
  ZkScriptedAnswers answers;
  CStringArray names;
  // One name of each sort: SPARE has no reference and is erased, MISSING is unknown and passed
  // over, USED has a reference in model space and stays.
  names.Add(L"SPARE");
  names.Add(L"MISSING");
  names.Add(L"USED");
  CAcBlockOpr::delBlock(names, db);
  EXPECT_TRUE(spare.isErased());
  EXPECT_FALSE(used.isErased());
  CAcBlockOpr::delBlock(names, nullptr);
  // The single-name method has to keep a block in use just as the list version does.
  CAcBlockOpr().DeleteBlock(db, L"USED");
  EXPECT_FALSE(used.isErased());
  EXPECT_TRUE(answers.shown().empty());
}

TEST_F(JImageBlock, DamagedDrawingFilesFailCleanly) {
  std::wstring chair = chairFile();
  std::string valid = readText(std::string(chair.begin(), chair.end()));
  // The bytes of the second case are given with their length because they begin with a zero byte,
  // where a plain literal would end. The last case declares 2000000000 vertices and supplies one,
  // so room reserved by the declared count would run to gigabytes.
  struct Case {
    const char* name;
    std::string bytes;
    bool nothing;  // certainly unreadable: nothing may change
  } cases[] = {
      {"empty", "", true},
      {"not a drawing", std::string("\x00\x01\x02garbage\xff\xfe", 12), true},
      {"cut in half", valid.substr(0, valid.size() / 2), false},
      {"a huge count", "  0\nSECTION\n  2\nENTITIES\n  0\nLWPOLYLINE\n 90\n2000000000\n 10\n1\n 20\n1\n  0\nENDSEC\n  0\nEOF\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = files.file("bad.dwg");
    writeText(file, c.bytes);
    // Taken anew for each case, because a half-readable file may have added blocks or entities in
    // an earlier turn.
    std::vector<std::wstring> blocks = blockNames(db);
    size_t count = modelCount();
    ZkScriptedAnswers answers;
    // The same file goes through three overloads: the whole file under a free name, a named block
    // with redefining allowed, and the entities exploded with the definition erased.
    AcDbObjectId whole = CAcBlockOpr::InsertBlockByDwgFile(W(file).c_str(), L"", db, 1);
    AcDbObjectId one = CAcBlockOpr::InsertBlockByDwgFile(W(file).c_str(), L"", L"Bad", db, 1);
    AcDbObjectIdArray ids = CAcBlockOpr::InsertBlockByDwgFile(W(file).c_str(), L"", 1, db, 1);
    // Holds for every case: however much of the file could be read, no null id may be in the list.
    for (int i = 0; i < ids.length(); ++i) EXPECT_FALSE(ids[i].isNull());
    if (c.nothing) {
      EXPECT_TRUE(whole.isNull());
      EXPECT_TRUE(one.isNull());
      EXPECT_EQ(0, ids.length());
      EXPECT_EQ(blocks, blockNames(db));
      EXPECT_EQ(count, modelCount());
    }
  }
}
