// Drawing images into device contexts of the window layer: lists, selection
// marks and the properties dialog of one image.
#include <afxwin.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "JImage.h"
#include "draw_context.h"

namespace {

// The drawing-to-device mapping of the last list drawn into each DC, so that
// selection marks drawn afterwards sit on the images.
std::mutex g_mapLock;
std::map<HDC, JMatrix>& LastMappings() {
  static auto* m = new std::map<HDC, JMatrix>();
  return *m;
}

JPoint3d MapPoint(const ZkDcMapping& m, double x, double y) {
  return JPoint3d(x * m.scaleX + m.offsetX, y * m.scaleY + m.offsetY);
}

}  // namespace

int JImageArray::Draw(CDC* pDC, const JRect& target, const JRect& window, int hAlign, int vAlign, double scale,
                      double unit, int colourMode, int* pResult) const {
  if (pResult) *pResult = 0;
  HDC h = pDC ? pDC->GetSafeHdc() : nullptr;
  if (!h) return 0;
  ZkDcMapping m{1, 1, 0, 0};
  void* cr = ZkDcCairoContext(h, &m);
  if (!cr) return 0;
  // the target in the DC's device units, where its cairo context draws
  JPoint3d a = MapPoint(m, target.left, target.top), b = MapPoint(m, target.right, target.bottom);
  JRect dev(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
  JMatrix toDevice;
  toDevice.entry[0][0] = 0;  // stays 0 when nothing could be placed
  int r = glimmer::DrawOnCairo(*this, cr, dev, window, hAlign, vAlign, scale, unit, colourMode, pResult, &toDevice);
  std::lock_guard<std::mutex> lock(g_mapLock);
  if (toDevice.entry[0][0] != 0)
    LastMappings()[h] = toDevice;
  else
    LastMappings().erase(h);
  return r;
}

int JImage::DrawTracker(CDC* pDC, int nState, double unitsPerPixel, double scale, int) const {
  HDC h = pDC ? pDC->GetSafeHdc() : nullptr;
  if (!h || nState <= 0) return 0;
  int n = GetHandleCount();
  if (n <= 0) return 0;
  JMatrix toDevice;
  bool known = false;
  {
    std::lock_guard<std::mutex> lock(g_mapLock);
    auto it = LastMappings().find(h);
    if (it != LastMappings().end()) {
      toDevice = it->second;
      known = true;
    }
  }
  ZkDcMapping m{1, 1, 0, 0};
  cairo_t* cr = (cairo_t*)ZkDcCairoContext(h, &m);
  if (!cr) return 0;
  if (!known) {
    // no list drawn here: drawing units at the logical origin, y up
    double s = scale > 0 && std::isfinite(scale) ? scale
               : unitsPerPixel > 0 && std::isfinite(unitsPerPixel) ? 1.0 / unitsPerPixel
                                                                   : 1.0;
    toDevice.entry[0][0] = s * m.scaleX;
    toDevice.entry[0][3] = m.offsetX;
    toDevice.entry[1][1] = -s * m.scaleY;
    toDevice.entry[1][3] = m.offsetY;
  }
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_set_line_width(cr, 1);
  for (int i = 1; i <= n; ++i) {
    JPoint3d p = toDevice.transformPoint(GetHandle(i));
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e7 || std::fabs(p.y) > 1e7) continue;
    double x = std::floor(p.x + 0.5) - 3, y = std::floor(p.y + 0.5) - 3;
    if (nState == 1) {
      cairo_rectangle(cr, x, y, 7, 7);
      cairo_fill(cr);
    } else {
      cairo_rectangle(cr, x + 0.5, y + 0.5, 6, 6);
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
  return 1;
}

// ---- properties dialog ----------------------------------------------------------------------

namespace {

const int kFirstEdit = 1000;
const int kFirstLabel = 2000;

// The keys of an image's line, in its order, without the hexadecimal mark
// and without the carried bytes (not editable as text).
std::vector<CString> LineKeys(const JImage& img) {
  std::vector<CString> keys;
  CString line = img.GetImageString();
  const CString sep = L"=|=";
  int pos = line.Find(sep);
  bool isKey = true;
  while (pos >= 0) {
    int start = pos + sep.GetLength();
    int next = line.Find(sep, start);
    CString field = next >= 0 ? line.Mid(start, next - start) : line.Mid(start);
    if (isKey) {
      CString key = field;
      if (!key.IsEmpty() && key[key.GetLength() - 1] == L'#') key = key.Left(key.GetLength() - 1);
      if (key != L"310" && key != L"0" && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    isKey = !isKey;
    pos = next;
  }
  return keys;
}

class CImagePropDlg : public CDialog {
 public:
  std::vector<CString> m_keys, m_values;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    for (size_t i = 0; i < m_keys.size(); ++i) SetDlgItemText(kFirstEdit + (int)i, m_values[i]);
    return TRUE;
  }
  void OnOK() override {
    for (size_t i = 0; i < m_keys.size(); ++i) GetDlgItemText(kFirstEdit + (int)i, m_values[i]);
    CDialog::OnOK();
  }
};

}  // namespace

int JImage::EditProperties() {
  std::vector<CString> keys = LineKeys(*this);
  if (keys.empty()) return 0;
  const int rowH = 14;
  ZkDlgTemplate t(0, IsA(), 0, 0, 240, 30 + rowH * (int)keys.size());
  CImagePropDlg dlg;
  for (size_t i = 0; i < keys.size(); ++i) {
    int y = 7 + rowH * (int)i;
    t.LText(keys[i], kFirstLabel + (int)i, 7, y + 2, 60, 10);
    t.EditText(kFirstEdit + (int)i, 70, y, 163, 12);
    dlg.m_keys.push_back(keys[i]);
    dlg.m_values.push_back(GetAttr(keys[i]));
  }
  int by = 10 + rowH * (int)keys.size();
  t.DefPushButton(L"确定", IDOK, 128, by, 50, 14);
  t.PushButton(L"取消", IDCANCEL, 183, by, 50, 14);
  std::vector<CString> before = dlg.m_values;
  if (!dlg.InitModalIndirect(&t, CWnd::GetActiveWindow()) || dlg.DoModal() != IDOK) return 0;
  // every changed field must read (strict, as in image lines) before any applies
  JImage* trial = Clone();
  bool ok = true;
  for (size_t i = 0; i < keys.size() && ok; ++i) {
    if (dlg.m_values[i] == before[i]) continue;
    ok = trial->SetAttr(keys[i], dlg.m_values[i], 1) != 0;
  }
  delete trial;
  if (!ok) return 0;
  for (size_t i = 0; i < keys.size(); ++i)
    if (dlg.m_values[i] != before[i]) SetAttr(keys[i], dlg.m_values[i], 1);
  return 1;
}
