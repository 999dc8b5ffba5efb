// CAcOpr: entities exported as metafiles through the host's automation objects.
#include <afxwin.h>  // the window layer before the ADS names
#include <gtest/gtest.h>

#include <afxdisp.h>
#include <cstdio>

#include "AcOpr.h"
#include "acaxapp.h"
#include "opr_support.h"

namespace {
// The SVG wmf2svg makes of a metafile ("" when it refuses it).
std::string wmfToSvg(const std::string& wmf) {
  std::string svg = wmf + ".svg";
  std::string cmd = "wmf2svg -o '" + svg + "' '" + wmf + "' > /dev/null 2>&1";
  if (system(cmd.c_str()) != 0) return "";
  return readText(svg);
}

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
    std::string svg = wmfToSvg(base + ".WMF");
    ASSERT_FALSE(svg.empty()) << "wmf2svg refused " << base << ".WMF";
    // only the line, fitted into the picture with y down
    double w = 0, h = 0, x1 = -1, y1 = -1, x2 = -1, y2 = -1;
    size_t at = svg.find("<svg width=");
    ASSERT_NE(at, std::string::npos) << svg;
    ASSERT_EQ(sscanf(svg.c_str() + at, "<svg width=\"%lf\" height=\"%lf\"", &w, &h), 2) << svg;
    at = svg.find("<line");
    ASSERT_NE(at, std::string::npos) << svg;
    ASSERT_EQ(sscanf(svg.c_str() + at, "<line x1=\"%lf\" y1=\"%lf\" x2=\"%lf\" y2=\"%lf\"", &x1, &y1, &x2, &y2), 4) << svg;
    EXPECT_NEAR(x1, 0, 0.5);
    EXPECT_NEAR(y1, h, 0.5);
    EXPECT_NEAR(x2, w, 0.5);
    EXPECT_NEAR(y2, 0, 0.5);
    EXPECT_EQ(svg.find("<line", at + 1), std::string::npos) << svg;
    EXPECT_EQ(svg.find("<ellipse"), std::string::npos) << svg;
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
