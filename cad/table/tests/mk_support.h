#pragma once
// Helpers of the table plug-in's tests: a current drawing with the module
// started (its layers and style among the framework's defaults), tables
// built from sizes, and the drawn entities read back.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "AcDwgSet.h"
#include "DrawCADTable.h"
#include "JSysVar.h"
#include "MKGlobeInfo.h"
#include "PickCADTable.h"
#include "ent_support.h"
#include "test_support.h"

namespace mk {

// Merge runs as "(place:start-end)..." for comparing.
inline std::string Runs(const UnionArray& runs) {
  std::string s;
  for (INT_PTR i = 0; i < runs.GetSize(); i++)
    s += "(" + std::to_string(runs[i].nPlace) + ":" + std::to_string(runs[i].nStart) + "-" +
         std::to_string(runs[i].nEnd) + ")";
  return s;
}

// A table of the given row heights and column widths, every cell empty.
inline CTableParam Table(std::vector<double> heights, std::vector<double> widths) {
  CTableParam t;
  t.nRow = (int)heights.size();
  t.nCol = (int)widths.size();
  for (double h : heights) t.arRowHeight.Add(h);
  for (double w : widths) t.arColWidth.Add(w);
  t.ReviseParam();
  for (INT_PTR r = 0; r < t.GetSize(); r++)
    for (INT_PTR c = 0; c < t[r].GetSize(); c++) {
      t[r][c].sText.Empty();
      t[r][c].dTextHeight = 3.5;
    }
  return t;
}

struct DrawnLine {
  std::wstring layer;
  double x1, y1, x2, y2;
};

inline std::wstring LayerName(AcDbEntity* e) {
  return std::wstring(e->layer().kwszPtr());
}

// The lines among ids, each with its ends ordered (left or top first).
inline std::vector<DrawnLine> Lines(const AcDbObjectIdArray& ids) {
  std::vector<DrawnLine> out;
  for (int i = 0; i < ids.length(); i++) {
    Open<AcDbLine> l(ids[i]);
    if (!l) continue;
    AcGePoint3d a = l->startPoint(), b = l->endPoint();
    if (a.x > b.x + 1e-9 || (std::fabs(a.x - b.x) <= 1e-9 && a.y < b.y)) std::swap(a, b);
    out.push_back({LayerName(l.p), a.x, a.y, b.x, b.y});
  }
  std::sort(out.begin(), out.end(), [](const DrawnLine& p, const DrawnLine& q) {
    return std::make_tuple(p.x1, -p.y1, p.x2, -p.y2) < std::make_tuple(q.x1, -q.y1, q.x2, -q.y2);
  });
  return out;
}

inline std::string Describe(const std::vector<DrawnLine>& lines) {
  std::string s;
  char buf[160];
  for (const auto& l : lines) {
    snprintf(buf, sizeof buf, "%s %g,%g-%g,%g\n", l.layer == MK_LAYER_OUTER ? "outer" : l.layer == MK_LAYER_INNER ? "inner" : "other",
             l.x1, l.y1, l.x2, l.y2);
    s += buf;
  }
  return s;
}

// A current drawing of its own with the module's defaults registered.
class Drawing : public CurrentDrawing {
 protected:
  void SetUp() override {
    CurrentDrawing::SetUp();
    static bool started = false;
    if (!started) {
      MKGlobeInfo()->Init();
      started = true;
    }
    CJSysVar::SetVar(L"SYS_MK_DRAW_GROUP", 0);
  }
  void TearDown() override {
    CJSysVar::SetVar(L"SYS_MK_DRAW_GROUP", 0);
    CurrentDrawing::TearDown();
  }
  AcDbObjectIdArray Draw(CTableParam& t, int hor = 0, int ver = 0, AcGePoint3d base = AcGePoint3d::kOrigin,
                         AcDbDatabase* target = nullptr) {
    CDrawCADTable drawer;
    drawer.InitLayerAndScale(target);
    drawer.m_cLink = link;
    return drawer.DrawTable(base, t, target, hor, ver);
  }
  CLinkExcelInfo link;
};

}  // namespace mk
