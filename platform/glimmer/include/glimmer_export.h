#pragma once
// Symbols of the Glimmerdock library that other modules may call. Classes are
// exported whole so their vtables and type info are shared.
#define GLIMMER_API __attribute__((visibility("default")))
