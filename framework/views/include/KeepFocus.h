#pragma once
// The CAD host's keep-focus query (the host's own header defines it alike):
// a view that answers 1 keeps the keyboard while the host idles.
#ifndef WM_ACAD_KEEPFOCUS
#define WM_ACAD_KEEPFOCUS 0x7101
#endif
