#pragma once
// Symbols of the control library that other modules may call. Classes are
// exported whole so that their vtables and type info are shared.
#define DUNMORROW_API __attribute__((visibility("default")))
