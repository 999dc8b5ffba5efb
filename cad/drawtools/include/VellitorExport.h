#pragma once
// Symbols of the drawing-tools plug-in that other modules and its tests call.
#define VELLITOR_API __attribute__((visibility("default")))
