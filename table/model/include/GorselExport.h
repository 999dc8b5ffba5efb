#pragma once
// Symbols of the table library that other modules may call. Classes are
// exported whole so that their vtables and type info are shared.
#define GORSEL_API __attribute__((visibility("default")))
