#pragma once
// Symbols of the table plug-in that other modules and its tests call.
#define MORLACKE_API __attribute__((visibility("default")))
