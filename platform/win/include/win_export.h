#pragma once
// Symbols of the win library that other modules may call.
#define WIN_API __attribute__((visibility("default")))
