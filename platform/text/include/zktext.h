#pragma once
// The text engine shared by the image library and the CAD layer: TrueType
// measuring and drawing through cairo and fontconfig, and a reader of SHX
// shape fonts. No MFC here: texts are std::wstring, paths UTF-8.
#include <string>
#include <vector>

#define ZKTEXT_API __attribute__((visibility("default")))

typedef struct _cairo cairo_t;

namespace zktext {

struct Point { double x, y; };
typedef std::vector<Point> Stroke;

// Box of a text drawn with its baseline start at (0, 0), unrotated, y up,
// in drawing units. advance is where the next character would start.
struct Extents {
  double left = 0, bottom = 0, right = 0, top = 0, advance = 0;
  bool empty = true;
};

// AutoCAD control codes: %%d degree, %%p plus-minus, %%c diameter, %%%
// percent, %%nnn a character code, %%u/%%o (underline/overline) dropped.
ZKTEXT_API std::wstring ExpandControlCodes(const std::wstring& text, bool forShx);

// The font file fontconfig gives for a face. Windows faces go through the
// substitution table first ("宋体" to the CJK face, "MS Shell Dlg", "Tahoma",
// "Arial", "System" to the sans face, "Courier New", "FixedSys" to the mono
// face); a face that is not installed, or that lacks a character of sample,
// falls back to an installed CJK face (WenQuanYi Zen Hei).
ZKTEXT_API std::string ResolveFace(const std::wstring& face, const std::wstring& sample = L"");
// The installed family a face name stands for after substitution (the name
// itself when the table has no entry).
ZKTEXT_API std::wstring SubstituteFace(const std::wstring& face);

// A face at an em size (device units), for window text.
struct FontSpec {
  std::wstring face;
  double em = 0;
  bool bold = false;
  bool italic = false;
};

// Metrics of a face at spec.em, in the same units, y down: ascent above the
// baseline, descent below; the cell (ascent + descent) holds the em plus the
// internal leading; external leading is the face's line gap.
struct FontMetrics {
  double ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
  double aveCharWidth = 0, maxCharWidth = 0, capHeight = 0;
  bool fixedPitch = false;
  std::string file;
};
// Metrics for the face that serves sample. Fails for a size that is not
// positive.
ZKTEXT_API bool MeasureFont(const FontSpec& spec, FontMetrics& m, const std::wstring& sample = L"");
// The em size whose cell (ascent + descent) is cellHeight.
ZKTEXT_API double EmForCellHeight(const FontSpec& spec, double cellHeight);
// Advance of each character, drawn with the face the whole text is drawn
// with. usedFallback: the asked face lacks a character and the CJK face serves.
ZKTEXT_API bool TextAdvances(const FontSpec& spec, const std::wstring& text, std::vector<double>& advances,
                             bool* usedFallback = nullptr);
// Does the asked face (after substitution) have the character?
ZKTEXT_API bool FaceHasChar(const FontSpec& spec, wchar_t c);
// Installed families and the Windows faces the substitution table serves,
// sorted, each once.
ZKTEXT_API std::vector<std::wstring> ListFaces();
// What kind of font a face is, as fontconfig reads its files: TrueType
// outlines, OpenType with PostScript (CFF) outlines, Type 1, or bitmaps only.
// A family with files of several kinds counts as the first of these it has.
enum class FaceKind { TrueType, OpenTypeCff, Type1, Bitmap };
struct FaceInfo {
  std::wstring name;
  FaceKind kind;
};
// ListFaces with each face's kind; a substituted Windows face has the kind
// of the family that serves it.
ZKTEXT_API std::vector<FaceInfo> ListFaceKinds();
// Makes the fontconfig configuration file `file` the process's own (with an
// empty name: the default one, which FONTCONFIG_FILE may name); faces found
// before are looked up afresh. False when the file does not load.
ZKTEXT_API bool UseFontConfig(const std::string& file);
// Draws text with its baseline start at (x, y) in device space (y down),
// angle counter-clockwise in radians; the face is picked as TextAdvances picks it.
ZKTEXT_API bool DrawFontText(cairo_t* cr, const FontSpec& spec, const std::wstring& text, double x, double y,
                             double angle);

// A rectangle of pixels (right and bottom excluded).
struct PixelRect {
  int left, top, right, bottom;
};
// Draws text on a picture of 32-bit pixels laid out as cairo's image
// surfaces hold them (stride in pixels), baseline start at (x, y) in pixels,
// unrotated, colour 0xRRGGBB, inside the clip rectangles (which do not
// overlap) only: the pixels DrawFontText gives on an image surface of the
// picture, from glyph masks kept per face and size. False, with nothing
// drawn, when the face at that size is not drawn this way (glyphs split into
// colour components, huge sizes): draw through cairo then.
ZKTEXT_API bool DrawFontTextOnPixels(unsigned* px, int stride, int width, int height,
                                     const std::vector<PixelRect>& clip, const FontSpec& spec,
                                     const std::wstring& text, double x, double y, unsigned rgb);

// A box in device space. What is drawn is cut to it before it reaches
// cairo, whose fixed-point coordinates wrap a few million pixels out.
struct ClipBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// The part of a closed polygon inside the box: filled, it covers the pixels
// in the box the whole polygon covers (nonzero and even-odd alike).
ZKTEXT_API void CutPolygon(const std::vector<Point>& in, const ClipBox& box, std::vector<Point>& out);

// TrueType text: height is the capital height in drawing units.
ZKTEXT_API Extents MeasureTrueType(const std::wstring& face, const std::wstring& text,
                                   double height, double widthFactor = 1.0);
// Draws on a cairo context in device space (y down): baseline start at
// (x, y), angle counter-clockwise as seen, height in device units.
ZKTEXT_API bool DrawTrueType(cairo_t* cr, const std::wstring& face, const std::wstring& text,
                             double x, double y, double height, double widthFactor,
                             double angle);
// The same text's outline added to the current path of cr (for writers of
// vector files that draw texts as shapes).
ZKTEXT_API bool TrueTypeTextPath(cairo_t* cr, const std::wstring& face, const std::wstring& text,
                                 double x, double y, double height, double widthFactor, double angle);

// A TrueType text as glyphs of one face, for writers that keep each glyph's
// outline once and place it wherever it recurs: the face that draws the text
// (as DrawTrueType picks it; the same pointer for the same face while the
// process lasts), the em size its height (device units) gives, and the
// glyphs with their pen positions along the baseline, in em-sized units
// before the width factor and angle, as TrueTypeTextPath lays them out on
// cr's surface. False when the text draws nothing there.
struct GlyphRun {
  const void* face = nullptr;
  double em = 0;
  std::vector<unsigned long> glyphs;
  std::vector<double> x;
};
ZKTEXT_API bool TrueTypeGlyphRun(cairo_t* cr, const std::wstring& face, const std::wstring& text, double height,
                                 double widthFactor, double angle, GlyphRun& run);
// A glyph of a run as TrueTypeTextPath draws it at the run's em, width
// factor and angle, its pen at (0, 0) in device space: added to the current
// path of cr, whose matrix is left as it is.
ZKTEXT_API bool TrueTypeGlyphPath(cairo_t* cr, const void* face, unsigned long glyph, double em, double widthFactor,
                                  double angle);

// An SHX font ("AutoCAD-86 shapes 1.0/1.1", "unifont 1.0" or "bigfont
// 1.0"). Malformed files fail to load; malformed shapes draw nothing.
class ZKTEXT_API ShxFont {
public:
  ShxFont();
  ~ShxFont();
  ShxFont(const ShxFont&) = delete;
  ShxFont& operator=(const ShxFont&) = delete;

  bool Load(const std::string& path);
  bool LoadBytes(const std::vector<unsigned char>& bytes);
  bool IsBigFont() const;
  double Above() const;  // height of capitals in shape units
  // Strokes of one shape in shape units, pen starting at (0, 0); advance
  // receives the end position. false when the font has no such shape.
  bool ShapeStrokes(unsigned code, std::vector<Stroke>& strokes, Point& advance) const;

  struct Impl;

private:
  Impl* m_p;
};

// Text in an SHX font (and big font for codes it lacks) as strokes in
// drawing units, baseline start at (0, 0), unrotated. Returns false when
// neither font can be read.
ZKTEXT_API bool ShxTextStrokes(const std::string& shxPath, const std::string& bigFontPath,
                               const std::wstring& text, double height, double widthFactor,
                               std::vector<Stroke>& strokes, double& advance);

// Cached fonts by path (loaded once per process).
ZKTEXT_API const ShxFont* GetShxFont(const std::string& path);

// The SHX faces the text layer knows: the SHX files of the folders it was
// told of (AddShxFolder, in that order) and of the folders of the fonts it
// has loaded. A file counts when its header is an SHX font's; a name found
// in two folders is listed once (case aside), from the first.
struct ShxFace {
  std::wstring name;  // file name with its extension as on disk: "txt.shx"
  std::string path;
  bool bigFont = false;
};
ZKTEXT_API void AddShxFolder(const std::string& folder);
// Sorted by name without case.
ZKTEXT_API std::vector<ShxFace> ListShxFaces();

}  // namespace zktext
