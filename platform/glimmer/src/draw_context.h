#pragma once
// What an image needs to paint itself: the cairo context and the mapping
// from drawing units to device units (y down).
#include <string>
#include <vector>

#include "JImage.h"
#include "zktext.h"

// Where drawing goes, in device units (y down): a cairo context or a
// metafile.
struct JDrawSink {
  virtual ~JDrawSink() {}
  virtual void Colour(double r, double g, double b) = 0;
  virtual void Polyline(const std::vector<JPoint3d>& pts, bool closed, double width) = 0;
  virtual void Polygon(const std::vector<JPoint3d>& pts) = 0;
  // Baseline start (x, y), capital height h, angle counter-clockwise as seen.
  virtual bool Text(const CString& face, const CString& text, double x, double y, double h, double wf,
                    double angle) = 0;
};

struct JDrawContext {
  JDrawSink* sink = nullptr;
  JMatrix toDevice;
  double scale = 1.0;      // device units per drawing unit
  double unit = 1.0;
  int colourMode = 0;
  int textFailed = 0;
  int depth = 0;

  JPoint3d Dev(const JPoint3d& p) const;
  void SetColour(const JImage& img);
  void Stroke(const JPoint3dArray& pts, bool closed, double width);
  void Fill(const JPoint3dArray& pts);
};

namespace glimmer {
// Draws the visible images: the window (drawing units) fitted into the
// target (device units) with the alignments; scale <= 0 fits.
// pToDevice (if given) receives the mapping from drawing to device units.
void DrawImages(const JImageArray& images, JDrawSink& sink, const JRect& target, const JRect& window,
                int hAlign, int vAlign, double scale, double unit, int colourMode, int* pResult,
                JMatrix* pToDevice = nullptr);
// JImageArray::Draw onto a cairo context, giving the mapping it used.
int DrawOnCairo(const JImageArray& images, void* cairo, const JRect& target, const JRect& window, int hAlign,
                int vAlign, double scale, double unit, int colourMode, int* pResult, JMatrix* pToDevice);
}  // namespace glimmer

namespace glimmer {
struct TextLayout {
  double left = 0, bottom = 0, right = 0, top = 0;  // box around the baseline start
  double dx = 0, dy = 0;                            // baseline start from the anchor (unrotated)
  double height = 0, widthFactor = 1;               // as drawn (aligned and fitted texts change them)
  bool shx = false;
  std::vector<zktext::Stroke> strokes;              // SHX strokes at the baseline start
  bool ok = false;
};

// How a text lies: its font's extents and where its baseline starts.
TextLayout LayoutText(const JText& t);
std::string FindShxFile(const CString& name);
// Extent of a dimension's measurement text.
JRect DimLabelRect(const JDimLinear& d);
}  // namespace glimmer
