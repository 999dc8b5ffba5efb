// Watched values marked in the drawing of a preview run.
#include "FrameScriptWatch.h"

#include <GridCtrl.h>

#include <algorithm>
#include <cmath>

namespace FrameScriptWatchImpl {

const double kQuarterPi = std::atan(1.0);

bool IsSelected(const CIntArray& rows, int row) {
  for (INT_PTR i = 0; i < rows.GetSize(); i++)
    if (rows[i] == row) return true;
  return false;
}

// An optional sign and digits only, blanks around allowed; n gets the value
// when it fits an int.
bool ParseInteger(CString text, int& n) {
  text.Trim();
  int i = 0;
  if (i < text.GetLength() && (text[i] == L'-' || text[i] == L'+')) i++;
  if (i == text.GetLength()) return false;
  for (int k = i; k < text.GetLength(); k++)
    if (text[k] < L'0' || text[k] > L'9') return false;
  const double v = wcstod(text, nullptr);
  if (v < -2147483648.0 || v > 2147483647.0) return false;
  n = static_cast<int>(v);
  return true;
}

int FieldCount(const CString& text) {
  int n = 1;
  for (int i = 0; i < text.GetLength(); i++)
    if (text[i] == L',') n++;
  return n;
}

void AddLine(JImageArray& images, const JPoint3d& centre, double d, double from, double to) {
  JPoint3d a = centre, b = centre;
  CGeometry3D::MovePtTo(a, d, from);
  CGeometry3D::MovePtTo(b, d, to);
  JLine* line = new JLine(a, b, CString());
  line->m_nColor = kFrameScriptWatchColor;
  images.Add(line);
}

}  // namespace FrameScriptWatchImpl

int FrameScriptMarkWatches(JImageArray& images, const BillRecord& watches, const CIntArray& selectedRows) {
  using namespace FrameScriptWatchImpl;
  int marks = 0;
  for (INT_PTR j = 0; j < watches.GetSize(); j++) {
    if (!IsSelected(selectedRows, static_cast<int>(j + 1))) continue;
    const CString value = watches[j].m_sValue;
    if (FieldCount(value) == 3) {
      JPoint3d p;
      p.SetDataByString(value);
      // The size follows the drawing as it is now, earlier crosses included.
      const JRect extent = images.GetRect();
      const double d = std::max(extent.Width(), extent.Height()) / 10.0;
      AddLine(images, p, d, 3 * kQuarterPi, 7 * kQuarterPi);
      AddLine(images, p, d, 5 * kQuarterPi, kQuarterPi);
      marks++;
      continue;
    }
    int id = 0;
    // 0 is the id of every image that has none: a watched 0 names no image.
    if (!ParseInteger(value, id) || id == 0) continue;
    if (JImage* image = images.OpenId(id)) {
      image->m_nColor = kFrameScriptWatchColor;
      marks++;
    }
  }
  return marks;
}

int FrameScriptMarkWatches(JImageArray& images, const BillRecord& watches, CGridCtrl* grid) {
  if (!grid || !::IsWindow(grid->GetSafeHwnd())) return 0;
  CIntArray rows;
  grid->GetSelectRows(rows);
  return FrameScriptMarkWatches(images, watches, rows);
}
