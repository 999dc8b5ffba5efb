// Images that carry entities taken from a drawing (AddAcDb2JImage), copied,
// assigned, appended and freed under AddressSanitizer: each copy carries an
// entity of its own and every one is freed once.
#include <gtest/gtest.h>

#include <memory>

#include "AcEntityHooks.h"
#include "AcJImage.h"
#include "test_support.h"

namespace {
class TakenImages : public ::testing::Test {
protected:
  void SetUp() override {
    JImage::SetEntityHooks(PravikCloneCarriedEntity, PravikFreeCarriedEntity);
    acDocManager->closeAll();
    db = new AcDbDatabase(true, true);
    acDocManager->addDocument(db, L"asan.dwg");
    acDocManager->lockDocument(curDoc());
    setenv("TMPDIR", temp.path.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    acDocManager->unlockDocument(curDoc());
    acDocManager->closeAll();
    JImage::SetEntityHooks(nullptr, nullptr);
  }
  AcDbDatabase* db = nullptr;
  TempDir temp;
};
}  // namespace

TEST_F(TakenImages, CopiesAndFreesOfTakenEntities) {
  AcDbObjectId blk;
  AcDbBlockTableRecord* rec = newBlockRecord(db, L"B", blk);
  auto* inBlock = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
  rec->appendAcDbEntity(inBlock);
  inBlock->close();
  rec->close();
  AcDbObjectId ref = addToModel(db, new AcDbBlockReference(AcGePoint3d(2, 2, 0), blk));
  AcDbObjectId line = addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 5, 0)));

  JImageArray images;
  for (AcDbObjectId id : {ref, line, ref}) {
    JImage* img = nullptr;
    ASSERT_EQ(1, CAcJImage::AddAcDb2JImage(id, img));
    images.Add(img);
  }
  // Wrapping again into an existing image replaces its entity.
  JImage* again = images[1];
  ASSERT_EQ(1, CAcJImage::AddAcDb2JImage(ref, again));
  EXPECT_GT(images[1]->m_aDwg.GetSize(), 0);

  JImageArray copy(images);
  JImageArray assigned;
  assigned = copy;
  assigned.Append(images);
  ASSERT_EQ(6, assigned.GetSize());
  for (INT_PTR i = 0; i < assigned.GetSize(); ++i) {
    ASSERT_NE(nullptr, assigned[i]->m_pEntity);
    for (INT_PTR k = 0; k < images.GetSize(); ++k) EXPECT_NE(images[k]->m_pEntity, assigned[i]->m_pEntity);
  }
  std::unique_ptr<JImage> clone(images[0]->Clone());
  images.RemoveImage(0);
  copy.Reset();
  EXPECT_NE(nullptr, clone->m_pEntity);
}
