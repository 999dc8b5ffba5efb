#pragma once
// Symbols of the mfc library that other modules may call. Classes are
// exported whole (vtables and type info included) so exceptions and dynamic
// casts work across libraries.
#define MFC_API __attribute__((visibility("default")))
