#pragma once
// The image database of a run and the picture record of cells and scripts.
#include "JImage.h"

class GLIMMER_API JDatabase {
public:
  JImageArray m_aImage;        // owned images
  JDimScaleArray m_aDimScale;
  JFontArray m_aFont;
  JLayerArray m_aLayer;
  int m_nCurId;                // the last id given (0: none yet)
  JDimStyle m_DimStyle;        // dimension style of the run (not stored; copied)

  JDatabase() : m_nCurId(0) {}
  JDatabase(const JDatabase& src);
  JDatabase& operator=(const JDatabase& src);  // copies the images
  virtual ~JDatabase() {}

  void Reset();  // also puts the dimension style back to its defaults
  // Takes the image over, gives it the next id and returns that id; a null
  // image adds nothing and returns the current counter.
  int AddImgToDb(JImage* image);
  // Adds clones of the list's images (the list keeps its own); the counter.
  int AddImgToDb(const JImageArray& images);
  // Clones of the visible images into out (appended), blocks with images
  // of their own replaced by those images in drawing coordinates.
  int explode(JImageArray& out) const;
  // Gives text images the text styles of the database (by style name) so
  // that they measure and draw with them; bUpdateRect also refreshes their
  // extents. Returns the number of images.
  int JImageForDatabase(int bUpdateRect);
  // A display copy of one image that the caller owns (null for null or a
  // hidden image, unless bHidden).
  JImage* ViewForDatabase(const JImage* image, int bHidden = 0) const;
  // The styles the visible images use: fonts by text-style name, layers by
  // layer name (a layer missing from the database comes as a plain entry).
  int GetIsUseFont(JFontArray& out) const;
  int GetIsUseLayer(JLayerArray& out) const;

  // The stored form leaves the dimension style out: a database read back
  // keeps the style it had.
  int ESerialize(CArchive& ar);
};

// A picture: images with their placement, or picture bytes.
class GLIMMER_API ImageSetup {
public:
  JImageArray m_aImage;     // the picture's images
  JRect m_rect;             // stored window (extent)
  int m_bUseImageRect;      // 0: use m_rect instead of the images' extent
  int m_nHAlign;            // 0 left, 1 centre, 2 right
  int m_nVAlign;            // 0 top, 1 middle, 2 bottom
  double m_dFillRatio;      // part of a cell the picture fills
  double m_dScale;          // picture scale
  CString m_sName;          // picture name
  CString m_sText;          // second text of the settings
  int m_nFlag1, m_nFlag2;   // two flags (free to callers)
  double m_dValue;          // a real (free to callers)
  CString m_sDwgPath;       // drawing path the picture was taken from
  CString m_sHandle;        // handle text
  CString m_sLayer;         // layer name
  CByteArray m_aBytes;      // picture bytes (a file's content, e.g. WMF or PNG)

  ImageSetup() { Reset(); }
  ImageSetup(const ImageSetup& src) { *this = src; }
  ImageSetup& operator=(const ImageSetup& src);
  virtual ~ImageSetup() {}
  bool operator==(const ImageSetup& o) const;
  bool operator!=(const ImageSetup& o) const { return !(*this == o); }

  void Reset();  // no picture; alignments 1, 1; ratio 1; scale 1
  int IsEmpty() const { return m_aImage.GetSize() == 0 && m_aBytes.GetSize() == 0; }
  JRect GetWindow() const;  // m_rect or the images' extent
  // Writes the picture to a new temporary file with that extension (".wmf"
  // or "wmf"), giving its path ("" on failure): the stored bytes when there
  // are some, else the images drawn as a WMF (".wmf"), PNG (".png") or
  // image list (".jif").
  CString GetByteFilePath(const CString& extension) const;
  int ESerialize(CArchive& ar);
};

class GLIMMER_API ImageSetupArray : public CArray<ImageSetup, const ImageSetup&> {
public:
  int m_nColor;       // 1 colour, 0 monochrome
  int m_nBackground;  // 0 white, 1 black

  ImageSetupArray() : m_nColor(1), m_nBackground(0) {}
  ImageSetupArray(const ImageSetupArray& s) : m_nColor(s.m_nColor), m_nBackground(s.m_nBackground) { Copy(s); }
  ImageSetupArray& operator=(const ImageSetupArray& s);
  void Reset() { RemoveAll(); }
  int ESerialize(CArchive& ar);
};
