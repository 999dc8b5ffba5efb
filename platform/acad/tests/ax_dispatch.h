#pragma once
// Calls of the host's automation objects for the tests that go through them.
#include <afxdisp.h>

// A dispatch driver's call that answers the object it gets (one reference).
inline IDispatch* objectOf(COleDispatchDriver& on, DISPID id, WORD flags = DISPATCH_PROPERTYGET,
                           const BYTE* params = (const BYTE*)VTS_NONE, const wchar_t* text = nullptr) {
    IDispatch* out = nullptr;
    if (text) on.InvokeHelper(id, flags, VT_DISPATCH, &out, params, text);
    else on.InvokeHelper(id, flags, VT_DISPATCH, &out, params);
    return out;
}
