#pragma once
// The handlers of the options frame's named functions (page factories and
// the layer and text-style pages' menu operations), found by name.
typedef void (*OptionFunction)();

// Null for a name this module does not handle.
OptionFunction PravikOptionFunction(const wchar_t* name);
