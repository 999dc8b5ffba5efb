#pragma once
// The handlers of the options frame's named functions (page factories and
// the layer and text-style pages' menu operations), found by name.
typedef void (*OptionFunction)();

// Null for a name this module does not handle.
OptionFunction PravikOptionFunction(const wchar_t* name);
// The same for the layer and text-style pages and their menus.
OptionFunction PravikOptionMenuFunction(const wchar_t* name);
// Create (else replace) all (else the selected) rows of the current layer
// or text-style page in the current drawing.
void ApplyOptionLayers(int bCreate, int bAll);
void ApplyOptionFonts(int bCreate, int bAll);
