// The CAD colour-index table (AutoCAD's ACI palette), one per process.
#include <windows.h>


#include "StringOpr.h"

namespace {

// Each of the 256 entries gets a value: 0 is white, 1 to 9 the basic colours, 10 to 249 the hue
// groups and 250 to 255 the greys.
struct Palette {
  COLORREF c[256];
  Palette() {
    c[0] = RGB(255, 255, 255);
    const COLORREF basic[9] = {RGB(255, 0, 0),   RGB(255, 255, 0), RGB(0, 255, 0),
                               RGB(0, 255, 255), RGB(0, 0, 255),   RGB(255, 0, 255),
                               RGB(255, 255, 255), RGB(128, 128, 128), RGB(192, 192, 192)};
    for (int i = 0; i < 9; i++) c[i + 1] = basic[i];
    // 24 hues, 15 degrees apart, in groups of ten: the even places at the
    // brightnesses 255, 204, 153, 127 and 76; each odd place halfway from the
    // entry before it to white at the same brightness.
    const int bright[5] = {255, 204, 153, 127, 76};
    for (int hue = 0; hue < 24; hue++) {
      const double h = hue * 15.0;
      // Full-saturation hue wheel in sectors of 60 degrees, f being the position inside the
      // sector. Hue 2 is 30 degrees: sector 0, f 0.5, so entry 30 is RGB(255, 127, 0) and entry 31
      // RGB(255, 191, 127).
      const int sector = static_cast<int>(h / 60.0);
      const double f = (h - sector * 60.0) / 60.0;
      double r = 0, g = 0, b = 0;
      switch (sector) {
        case 0: r = 1; g = f; b = 0; break;
        case 1: r = 1 - f; g = 1; b = 0; break;
        case 2: r = 0; g = 1; b = f; break;
        case 3: r = 0; g = 1 - f; b = 1; break;
        case 4: r = f; g = 0; b = 1; break;
        default: r = 1; g = 0; b = 1 - f; break;
      }
      for (int k = 0; k < 5; k++) {
        const int v = bright[k];
        const int R = static_cast<int>(r * v), G = static_cast<int>(g * v), B = static_cast<int>(b * v);
        const int index = 10 + hue * 10 + k * 2;
        c[index] = RGB(R, G, B);
        c[index + 1] = RGB((R + v) / 2, (G + v) / 2, (B + v) / 2);
      }
    }
    const int greys[6] = {51, 91, 132, 173, 214, 255};
    for (int i = 0; i < 6; i++) c[250 + i] = RGB(greys[i], greys[i], greys[i]);
  }
};

// Built on the first call and handed out by reference, so a change made by SetRGBByIndex shows in
// later lookups in both directions.
Palette& Table() {
  static Palette p;
  return p;
}

}  // namespace

// Modes 2 and 3 ignore the index. Modes 0 and 1 differ only for 0, 7 and indexes out of range:
// white for 0, black for 1.
COLORREF GetRGBByIndex(int index, int mode) {
  if (mode == 2) return RGB(255, 255, 255);
  if (mode == 3) return RGB(0, 0, 0);
  const bool outside = index < 0 || index > 255;
  if ((mode == 0 || mode == 1) && (index == 0 || index == 7 || outside))
    return mode == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0);
  if (outside) return RGB(255, 255, 255);
  return Table().c[index];
}

// The lowest matching index wins, and 7 also stands for no match. Entries 0 and 255 are not
// searched.
int GetIndexByRGB(COLORREF color, int mode) {
  if (mode == 2 || mode == 3) return 7;
  const COLORREF rgb = color & 0x00FFFFFF;
  for (int i = 1; i <= 254; i++)
    if ((Table().c[i] & 0x00FFFFFF) == rgb) return i;
  return 7;
}

void SetRGBByIndex(int index, COLORREF color) {
  if (index < 0 || index > 255) return;
  Table().c[index] = color;
}
