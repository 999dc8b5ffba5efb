#include "ToolBarArt.h"

#include <cstring>

#include "ToolBarArtData.h"

namespace {

const DWORD kFace = 0xC0C0C0;  // painted as the button face

const zkart::Entry* Find(const char* bar, UINT id) {
  for (int i = 0; i < zkart::kEntryCount; i++)
    if (zkart::kEntries[i].id == id && std::strcmp(zkart::kEntries[i].bar, bar) == 0) return &zkart::kEntries[i];
  return nullptr;
}

// A picture of icx x icy centred in slot of a strip width pixels wide, whose images are cx x cy.
void Place(std::vector<DWORD>& strip, int width, int cx, int cy, int slot, const DWORD* picture, int icx, int icy) {
  const int dx = (cx - icx) / 2, dy = (cy - icy) / 2;
  for (int y = 0; y < icy; y++) {
    const int ty = y + dy;
    if (ty < 0 || ty >= cy) continue;
    for (int x = 0; x < icx; x++) {
      const int tx = x + dx;
      if (tx < 0 || tx >= cx) continue;
      strip[static_cast<size_t>(ty) * width + slot * cx + tx] = picture[y * icx + x];
    }
  }
}

}  // namespace

void ZkToolBarArt(HINSTANCE module, ZkToolBarTemplate& tmpl, const char* bar) {
  if (!bar) return;
  int images = 0;
  for (UINT id : tmpl.ids) images += id != ID_SEPARATOR ? 1 : 0;
  const int cx = tmpl.cx, cy = tmpl.cy, width = cx * images;
  tmpl.strip.assign(static_cast<size_t>(width) * cy, kFace);
  tmpl.strip2x.assign(static_cast<size_t>(4) * width * cy, kFace);
  int k = 0;
  for (UINT id : tmpl.ids) {
    if (id == ID_SEPARATOR) continue;
    const int slot = k++;
    const zkart::Entry* e = Find(bar, id);
    if (!e) continue;
    // The picture centred in the button's image, cut where the bar's is smaller;
    // the one drawn at twice the size in the larger strip.
    Place(tmpl.strip, width, cx, cy, slot, zkart::kImages[e->image], zkart::kImageCx, zkart::kImageCy);
    Place(tmpl.strip2x, 2 * width, 2 * cx, 2 * cy, slot, zkart::kImages2x[e->image], 2 * zkart::kImageCx,
          2 * zkart::kImageCy);
    CStringW have;
    if (e->tip[0] && !ZkFindString(module, id, have))
      AfxAddString(module, id, (CStringW(e->tip) + L"\n" + e->tip).GetString());
  }
}

int ZkToolBarArtCount(const char* bar) {
  int n = 0;
  for (int i = 0; bar && i < zkart::kEntryCount; i++) n += std::strcmp(zkart::kEntries[i].bar, bar) == 0 ? 1 : 0;
  return n;
}
