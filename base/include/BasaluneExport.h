#pragma once
// Symbols of the base library that other modules may call. Classes are
// exported whole so that their vtables and type info are shared.
#define BASALUNE_API __attribute__((visibility("default")))
