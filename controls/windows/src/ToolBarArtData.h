#pragma once
// The tables toolbar_art writes (ToolBarArtImages.cpp of the build).
#include <afxwin.h>

namespace zkart {

struct Entry {
  const char* bar;
  UINT id;
  int image;            // index into kImages
  const wchar_t* tip;   // empty: the module's own
};

extern const DWORD kImages[][16 * 15];
// The same pictures at twice the size (32 x 30).
extern const DWORD kImages2x[][32 * 30];
extern const Entry kEntries[];
extern const int kEntryCount;
extern const int kImageCx, kImageCy;

}  // namespace zkart
