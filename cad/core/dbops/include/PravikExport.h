#pragma once
// Symbols of the core CAD plug-in that the other plug-ins may call. Classes
// are exported whole so that their vtables and type info are shared.
#define PRAVIK_API __attribute__((visibility("default")))
