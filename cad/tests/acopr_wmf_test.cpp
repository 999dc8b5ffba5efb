// CAcOpr: entities exported as metafiles through the host's automation objects.
#include <afxwin.h>  // the window layer before the ADS names
#include <gtest/gtest.h>

#include <afxdisp.h>
#include <cstdio>

#include "AcOpr.h"
#include "acaxapp.h"
#include "opr_support.h"

namespace {
// The number of selection sets the active document holds.
long setCount() {
  IDispatch* app = nullptr;
  if (acedGetAcadWinApp()->GetIDispatch(FALSE)->QueryInterface(IID_IAcadApplication, (void**)&app) != S_OK) return -1;
  COleDispatchDriver acad(app);
  LPDISPATCH docDisp = nullptr;
  acad.GetProperty(kAcAxAppActiveDocument, VT_DISPATCH, &docDisp);
  COleDispatchDriver doc(docDisp);
  LPDISPATCH setsDisp = nullptr;
  doc.GetProperty(kAcAxDocSelectionSets, VT_DISPATCH, &setsDisp);
  COleDispatchDriver sets(setsDisp);
  long n = -1;
  sets.GetProperty(kAcAxSetsCount, VT_I4, &n);
  return n;
}
}  // namespace

TEST(AcOprWmf, ExportsTwiceAndLeavesNoSetBehind) {
  TempDir dir;
  acDocManager->closeAll();
  acDocManager->appContextNewDocument(nullptr);
  AcDbDatabase* db = curDoc()->database();
  acDocManager->lockDocument(curDoc());
  AcDbObjectId line = addToModel(db, new AcDbLine(AcGePoint3d(10, 20, 0), AcGePoint3d(110, 70, 0)));
  addToModel(db, new AcDbCircle(AcGePoint3d(500, 500, 0), AcGeVector3d::kZAxis, 5));  // not exported
  AcDbObjectId gone = addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1000, 1000, 0)));
  AcDbObject* o = nullptr;
  ASSERT_EQ(acdbOpenObject(o, gone, AcDb::kForWrite), Acad::eOk);
  o->erase();
  o->close();
  acDocManager->unlockDocument(curDoc());
  const long before = setCount();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    AcDbObjectIdArray ids;
    ids.append(line);
    ids.append(gone);  // a handle that names nothing is skipped
    const std::string base = dir.file("pic" + std::to_string(round));
    EXPECT_EQ(CAcOpr::ExportWMFFile(ids, CString(std::wstring(base.begin(), base.end()).c_str()), L"WMF", 0, 0), 1);
    EXPECT_EQ(setCount(), before);  // the set "WMF" went again
    WmfPicture pic = readWmfPicture(base + ".WMF");
    ASSERT_FALSE(pic.svg.empty()) << "wmf2svg refused " << base << ".WMF";
    // only the line, fitted into the picture with y down
    ASSERT_EQ(pic.lines, 1) << pic.svg;
    EXPECT_NEAR(pic.x1, 0, 0.5);
    EXPECT_NEAR(pic.y1, pic.height, 0.5);
    EXPECT_NEAR(pic.x2, pic.width, 0.5);
    EXPECT_NEAR(pic.y2, 0, 0.5);
    EXPECT_FALSE(pic.ellipses) << pic.svg;
  }
  // an export that fails is shown to the user and answers 0
  std::wstring log;
  TypedInput quiet({}, &log);
  AcDbObjectIdArray ids;
  ids.append(line);
  EXPECT_EQ(CAcOpr::ExportWMFFile(ids, dir.wfile("pic").c_str(), L"PDF", 0, 0), 0);
  EXPECT_EQ(setCount(), before);
  acDocManager->closeAll();
}
