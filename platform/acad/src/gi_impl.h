#pragma once
// Shared by the drawing sources: trait snapshots, lightweight polyline segments, text measuring.
#include <string>
#include "arxHeaders.h"

namespace zkgi {
// The traits in force, kept to be put back after a part has drawn.
struct TraitsSnapshot {
    explicit TraitsSnapshot(const AcGiSubEntityTraits& t);
    void restore(AcGiSubEntityTraits& t) const;
    Adesk::UInt16 color;
    AcCmEntityColor trueColor;
    AcDbObjectId layer, ltype;
    AcGiFillType fill;
    AcDb::LineWeight lw;
    double ltscale;
};
// Segments [from, from + num) of a lightweight polyline (all when num is 0), in its plane.
void drawLwSegments(const AcDbPolyline& pl, AcGiGeometry& g, unsigned from, unsigned num);
// The circle through three points; false when they are on one line.
bool circleThrough(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c, AcGePoint3d& center, double& r,
                   AcGeVector3d& n);
// The typeface, font file and big-font file a text style names (empty where it names none).
void styleFonts(const AcDbTextStyleTableRecord* style, std::wstring& face, std::wstring& file, std::wstring& big);
// A text's box through the text engine: a TrueType face (or a .ttf file name) always measures;
// an SHX file that cannot be found gives eInvalidExtents.
Acad::ErrorStatus measureWithFont(const std::wstring& face, const std::wstring& file, const std::wstring& big,
                                  const std::wstring& text, bool raw, double height, double widthFactor, AcDbDatabase* db,
                                  double& left, double& bottom, double& right, double& top, double& advance);
// While one lives (on this thread), font files are looked up once per name and
// each distinct text is measured once: a pass over every text of a drawing
// (its extents on each save) gets the same boxes without the repeats.
class MeasureScope {
public:
    MeasureScope();
    ~MeasureScope();
    MeasureScope(const MeasureScope&) = delete;
    MeasureScope& operator=(const MeasureScope&) = delete;
    struct Memo;
private:
    Memo* m_memo = nullptr;
};
}  // namespace zkgi
