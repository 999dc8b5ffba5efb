#pragma once
// Symbols of the kits library; classes are exported whole.
#define KITS_API __attribute__((visibility("default")))
