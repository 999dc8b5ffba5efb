#pragma once
// Symbols of the script plug-in that the host and its tests call.
#define QUENNIT_API __attribute__((visibility("default")))
