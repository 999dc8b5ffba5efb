// The image database and the picture record.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "JDatabase.h"
#include "JPicture.h"
#include "archive_util.h"
#include "tempfile.h"

using namespace glimmer;

// ---- JDatabase -------------------------------------------------------------------

JDatabase::JDatabase(const JDatabase& s)
    : m_aImage(s.m_aImage), m_aDimScale(s.m_aDimScale), m_aFont(s.m_aFont), m_aLayer(s.m_aLayer),
      m_nCurId(s.m_nCurId), m_DimStyle(s.m_DimStyle) {}

// ESerialize commits a loaded database through this operator, so a member added to the class has
// to be copied here and in the copy constructor, or a load or copy drops it.
JDatabase& JDatabase::operator=(const JDatabase& s) {
  if (this == &s) return *this;
  m_aImage = s.m_aImage;
  m_aDimScale = s.m_aDimScale;
  m_aFont = s.m_aFont;
  m_aLayer = s.m_aLayer;
  m_nCurId = s.m_nCurId;
  m_DimStyle = s.m_DimStyle;
  return *this;
}

// The id counter goes back to 0 too, so the next image added is numbered 1 again.
void JDatabase::Reset() {
  m_aImage.Reset();
  m_aDimScale.RemoveAll();
  m_aFont.RemoveAll();
  m_aLayer.RemoveAll();
  m_nCurId = 0;
  m_DimStyle.Reset();
}

// The database does the numbering: whatever id the image carried is overwritten. With m_nCurId at
// 4 the image becomes 5 and 5 is returned. A null image uses up no id, and the unchanged last id
// comes back, so the result alone does not tell whether something was added.
int JDatabase::AddImgToDb(JImage* image) {
  if (!image) return m_nCurId;
  image->m_nId = ++m_nCurId;
  m_aImage.Add(image);
  return m_nCurId;
}

// Adds clones, so the images of the source list keep their own ids. The clones get consecutive
// numbers in list order, null entries are passed over, and the last id given is returned.
int JDatabase::AddImgToDb(const JImageArray& images) {
  for (INT_PTR i = 0; i < images.GetSize(); ++i)
    if (images[i]) AddImgToDb(images[i]->Clone());
  return m_nCurId;
}

namespace {
// Walks the list depth first and puts the contents of each block where the block stood, so drawing
// order is kept. A block without contents, or one met at depth kMaxDepth, is cloned whole like a
// plain image, which ends the recursion.
void ExplodeInto(const JImageArray& src, const JMatrix& m, JImageArray& out, int depth) {
  for (INT_PTR i = 0; i < src.GetSize(); ++i) {
    const JImage* img = src[i];
    // Tested before the block branch, so a hidden block takes its contents out with it.
    if (!img || img->m_nHide == 1) continue;
    const JBlock* b = dynamic_cast<const JBlock*>(img);
    if (b && b->m_aImage.GetSize() > 0 && depth < kMaxDepth) {
      // The block's own transform stands on the right: contents are first placed in the block's
      // parent, then moved by the transforms of the outer blocks gathered in m.
      ExplodeInto(b->m_aImage, m * b->GetBlockTransform(), out, depth + 1);
      continue;
    }
    JImage* c = img->Clone();
    if (!m.isIdentity()) c->transformBy(m);
    out.Add(c);
  }
}
}  // namespace

// Appends to out without emptying it, hence the size taken beforehand: the result counts just the
// images added by this call. They are clones, so changing them leaves the database as it is.
int JDatabase::explode(JImageArray& out) const {
  INT_PTR before = out.GetSize();
  ExplodeInto(m_aImage, JMatrix(), out, 0);
  return (int)(out.GetSize() - before);
}

namespace {
// A dimension is drawn at the size its scale gives it (a script sets one for
// drawings in large units, where the default sizes would not show).
void TakeDimScale(const JDimScaleArray& scales, JImage* image) {
  if (JDimLinear* d = dynamic_cast<JDimLinear*>(image)) {
    // A symbol missing from the list leaves the present size scale alone. A found one hands over
    // m_dF2, the factor for paper sizes: with 100 the default dimension text of 2.5 is drawn 250
    // high.
    int i = scales.FindStyleBySymbol(d->m_sSymbol);
    if (i >= 0) d->m_dSizeScale = scales[i].m_dF2;
  }
}
}  // namespace

// Brings the stored images in line with the scale and font lists, in place. It has to run again
// after either list changes, since texts hold their own copy of the font. The result is the size
// of the list, not the number of images changed.
int JDatabase::JImageForDatabase(int bUpdateRect) {
  for (INT_PTR i = 0; i < m_aImage.GetSize(); ++i) {
    TakeDimScale(m_aDimScale, m_aImage[i]);
    JText* t = dynamic_cast<JText*>(m_aImage[i]);
    if (!t) continue;
    for (INT_PTR k = 0; k < m_aFont.GetSize(); ++k) {
      // A text's m_sFont holds a style name, compared with case. The first style of that name
      // wins; a text whose style is not listed keeps the font it has.
      if (m_aFont[k].m_sStyleName == t->m_sFont) {
        // ValidData works on a copy, so the defaults it fills in reach the text but not the style
        // list.
        JFont f = m_aFont[k];
        f.ValidData();
        t->m_font = f;
        break;
      }
    }
    // Has to follow the font assignment, because the box is measured with m_font.
    if (bUpdateRect) t->UpdateRect();
  }
  return (int)m_aImage.GetSize();
}

// Does for one image what JImageForDatabase does for the list, but on a clone, so it can be const.
// The caller has to delete the result. Null comes back for a null image, and for a hidden one
// unless bHidden is set.
JImage* JDatabase::ViewForDatabase(const JImage* image, int bHidden) const {
  if (!image || (image->m_nHide == 1 && !bHidden)) return nullptr;
  JImage* c = image->Clone();
  TakeDimScale(m_aDimScale, c);
  if (JText* t = dynamic_cast<JText*>(c)) {
    for (INT_PTR k = 0; k < m_aFont.GetSize(); ++k)
      if (m_aFont[k].m_sStyleName == t->m_sFont) {
        t->m_font = m_aFont[k];
        t->m_font.ValidData();
        break;
      }
    t->UpdateRect();
  }
  return c;
}

// Lists each style once, in order of first use by a visible text of the top-level list; texts
// inside blocks are not looked at.
int JDatabase::GetIsUseFont(JFontArray& out) const {
  out.RemoveAll();
  for (INT_PTR i = 0; i < m_aImage.GetSize(); ++i) {
    const JText* t = dynamic_cast<const JText*>(m_aImage[i]);
    if (!t || t->m_nHide == 1) continue;
    bool have = false;
    for (INT_PTR k = 0; k < out.GetSize() && !have; ++k) have = out[k].m_sStyleName == t->m_sFont;
    if (have) continue;
    int found = -1;
    for (INT_PTR k = 0; k < m_aFont.GetSize() && found < 0; ++k)
      if (m_aFont[k].m_sStyleName == t->m_sFont) found = (int)k;
    if (found >= 0) {
      out.Add(m_aFont[found]);
    } else if (!t->m_sFont.IsEmpty()) {
      // The style is not in the database, so it is made from the font the text carries. It takes
      // the name the text uses, which lets the duplicate test above find it for the next text of
      // that style.
      JFont f = t->m_font;
      f.m_sStyleName = t->m_sFont;
      f.ValidData();
      out.Add(f);
    }
  }
  return (int)out.GetSize();
}

// Works like GetIsUseFont, but names are compared without case: images on "Wall" and "WALL" give
// one entry, spelled as in the database when the layer is known there.
int JDatabase::GetIsUseLayer(JLayerArray& out) const {
  out.RemoveAll();
  for (INT_PTR i = 0; i < m_aImage.GetSize(); ++i) {
    const JImage* img = m_aImage[i];
    if (!img || img->m_nHide == 1 || img->m_sLayer.IsEmpty()) continue;
    if (out.FindByName(img->m_sLayer) >= 0) continue;
    int k = m_aLayer.FindByName(img->m_sLayer);
    if (k >= 0) {
      out.Add(m_aLayer[k]);
    } else {
      // An unlisted layer gets the default look with just its name filled in.
      JLayer l;
      l.m_sName = img->m_sLayer;
      out.Add(l);
    }
  }
  return (int)out.GetSize();
}

// Loading fills a temporary database and assigns it as the last step, so a refused version or a
// list that fails to read leaves this one unchanged. The read order must mirror the write order:
// version, counter, images, scales, fonts, layers.
int JDatabase::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      ar << (int)1 << m_nCurId;
      return m_aImage.ESerialize(ar) && m_aDimScale.ESerialize(ar) && m_aFont.ESerialize(ar) &&
             m_aLayer.ESerialize(ar);
    }
    int v, id;
    if (!ReadVersion(ar, v, 1)) return false;
    ar >> id;
    JDatabase t;
    t.m_DimStyle = m_DimStyle;  // not stored: kept
    if (!t.m_aImage.ESerialize(ar) || !t.m_aDimScale.ESerialize(ar) || !t.m_aFont.ESerialize(ar) ||
        !t.m_aLayer.ESerialize(ar))
      return false;
    // With a stored counter of 3 and an image numbered 7, the counter ends at 7 and the next image
    // becomes 8.
    t.m_nCurId = id;
    // the counter never falls below an id already given
    for (INT_PTR i = 0; i < t.m_aImage.GetSize(); ++i)
      if (t.m_aImage[i] && t.m_aImage[i]->m_nId > t.m_nCurId) t.m_nCurId = t.m_aImage[i]->m_nId;
    *this = t;
    return true;
  });
}

// ---- ImageSetup ------------------------------------------------------------------

ImageSetup& ImageSetup::operator=(const ImageSetup& s) {
  // The fields listed here recur in operator==, Reset and ESerialize; a new one has to be added to
  // each of them.
  if (this == &s) return *this;
  m_aImage = s.m_aImage;
  m_rect = s.m_rect;
  m_bUseImageRect = s.m_bUseImageRect;
  m_nHAlign = s.m_nHAlign;
  m_nVAlign = s.m_nVAlign;
  m_dFillRatio = s.m_dFillRatio;
  m_dScale = s.m_dScale;
  m_sName = s.m_sName;
  m_sText = s.m_sText;
  m_nFlag1 = s.m_nFlag1;
  m_nFlag2 = s.m_nFlag2;
  m_dValue = s.m_dValue;
  m_sDwgPath = s.m_sDwgPath;
  m_sHandle = s.m_sHandle;
  m_sLayer = s.m_sLayer;
  // CArray has no assignment operator, so the bytes go through Copy.
  m_aBytes.Copy(s.m_aBytes);
  return *this;
}

// The bytes are compared first, starting with their number, before the images are looked at. Reals
// must match exactly, without tolerance.
bool ImageSetup::operator==(const ImageSetup& o) const {
  if (m_aBytes.GetSize() != o.m_aBytes.GetSize()) return false;
  for (INT_PTR i = 0; i < m_aBytes.GetSize(); ++i)
    if (m_aBytes[i] != o.m_aBytes[i]) return false;
  return m_aImage.IsEqual(o.m_aImage) && m_rect == o.m_rect && m_bUseImageRect == o.m_bUseImageRect &&
         m_nHAlign == o.m_nHAlign && m_nVAlign == o.m_nVAlign && m_dFillRatio == o.m_dFillRatio &&
         m_dScale == o.m_dScale && m_sName == o.m_sName && m_sText == o.m_sText && m_nFlag1 == o.m_nFlag1 &&
         m_nFlag2 == o.m_nFlag2 && m_dValue == o.m_dValue && m_sDwgPath == o.m_sDwgPath &&
         m_sHandle == o.m_sHandle && m_sLayer == o.m_sLayer;
}

// Setting m_bUseImageRect to 1 makes GetWindow follow the extent of the images until the flag is
// cleared and a valid rectangle is given.
void ImageSetup::Reset() {
  m_aImage.Reset();
  m_rect.clear();
  m_bUseImageRect = 1;
  m_nHAlign = 1;
  m_nVAlign = 1;
  m_dFillRatio = 1.0;
  m_dScale = 1.0;
  m_sName.Empty();
  m_sText.Empty();
  m_nFlag1 = m_nFlag2 = 0;
  m_dValue = 0.0;
  m_sDwgPath.Empty();
  m_sHandle.Empty();
  m_sLayer.Empty();
  m_aBytes.RemoveAll();
}

// The stored rectangle counts only when the flag is off and the rectangle is valid; otherwise the
// extent of the images is used.
JRect ImageSetup::GetWindow() const {
  if (!m_bUseImageRect && m_rect.isValid()) return m_rect;
  return m_aImage.GetRect();
}

// Writes the picture to a new temporary file and returns its path; removing that file later is up
// to the caller. Carried bytes go out unchanged whatever the extension says. Without bytes the
// images are rendered: ".png" as an 800 x 600 bitmap, ".jif" in the image list's own form, any
// other or empty extension as WMF.
CString ImageSetup::GetByteFilePath(const CString& extension) const {
  CString ext(extension);
  ext.Trim();
  // "png" and ".png" are both accepted. The lower-case copy serves the comparisons below, while
  // the file keeps the caller's spelling.
  if (!ext.IsEmpty() && ext[0] != L'.') ext = L"." + ext;
  CString lower(ext);
  lower.MakeLower();
  CString path = MakeTempFile(ext);
  if (path.IsEmpty()) return CString();
  int ok = 0;
  if (m_aBytes.GetSize() > 0) {
    ok = WriteBytes(path, m_aBytes.GetData(), (size_t)m_aBytes.GetSize());
  } else if (lower == L".png") {
    ok = JImageOpr::SaveBitmapToFile(m_aImage, path, 800, 600);
  } else if (lower == L".jif") {
    ok = m_aImage.SaveFile(path);
  } else {
    ok = JImageOpr::SaveWmfToFile(m_aImage, path);
  }
  if (!ok) {
    // A failed write leaves no partial file behind, and the empty path reports the failure.
    RemoveFile(path);
    return CString();
  }
  return path;
}

int ImageSetup::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    auto ser = [&](auto& v) {
      if (ar.IsStoring())
        ar << v;
      else
        ar >> v;
    };
    int v = 1;
    if (ar.IsStoring()) ar << v;
    else if (!ReadVersion(ar, v, 1)) return false;
    ImageSetup t;
    // Storing works on a copy and loading on a blank object, so one list of fields serves both
    // directions and cannot get out of step. *this is replaced after the last byte has been read.
    if (ar.IsStoring()) t = *this;
    if (!t.m_aImage.ESerialize(ar) || !t.m_rect.ESerialize(ar)) return false;
    ser(t.m_bUseImageRect);
    ser(t.m_nHAlign);
    ser(t.m_nVAlign);
    Ser(ar, t.m_dFillRatio);  // finite only
    Ser(ar, t.m_dScale);
    ser(t.m_sName);
    ser(t.m_sText);
    ser(t.m_nFlag1);
    ser(t.m_nFlag2);
    Ser(ar, t.m_dValue);
    ser(t.m_sDwgPath);
    ser(t.m_sHandle);
    ser(t.m_sLayer);
    if (ar.IsStoring()) {
      ar << (int)t.m_aBytes.GetSize();
      if (t.m_aBytes.GetSize()) ar.Write(t.m_aBytes.GetData(), (UINT)t.m_aBytes.GetSize());
    } else {
      int n;
      if (!ReadCount(ar, n)) return false;
      BYTE buf[4096];
      // Reads in slices of at most 4096 bytes, so the array grows with data that has really
      // arrived: 10000 bytes come as 4096, 4096 and 1808.
      while (n > 0) {
        UINT k = (UINT)(n < (int)sizeof buf ? n : (int)sizeof buf);
        ar.EnsureRead(buf, k);
        INT_PTR at = t.m_aBytes.GetSize();
        t.m_aBytes.SetSize(at + k, at > 4096 ? at : 4096);  // room doubles: no copy of the whole per slice
        memcpy(t.m_aBytes.GetData() + at, buf, k);
        n -= (int)k;
      }
      t.m_aBytes.SetSize(t.m_aBytes.GetSize(), 0);
      *this = t;
    }
    return true;
  });
}

// Copy brings over the elements but knows nothing of the two colour members, which therefore
// follow by hand.
ImageSetupArray& ImageSetupArray::operator=(const ImageSetupArray& s) {
  if (this != &s) {
    Copy(s);
    m_nColor = s.m_nColor;
    m_nBackground = s.m_nBackground;
  }
  return *this;
}

// The header is version, colour, background and count; each element then writes a version of its
// own. A failing element makes the whole load fail with this array unchanged.
int ImageSetupArray::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      ar << (int)1 << m_nColor << m_nBackground << (int)GetSize();
      for (INT_PTR i = 0; i < GetSize(); ++i)
        if (!ElementAt(i).ESerialize(ar)) return false;
      return true;
    }
    int v, c, b, n;
    if (!ReadVersion(ar, v, 1)) return false;
    ar >> c >> b;
    if (!ReadCount(ar, n)) return false;
    ImageSetupArray t;
    for (int i = 0; i < n; ++i) {
      ImageSetup s;
      if (!s.ESerialize(ar)) return false;
      t.Add(s);
    }
    t.m_nColor = c;
    t.m_nBackground = b;
    *this = t;
    return true;
  });
}
