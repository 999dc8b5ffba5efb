// A client process for the automation tests: finds the running host of
// "AutoCAD.Application" through the component layer and drives it by id.
//   axclient active <progid> <command text>
// prints "count <n>", sends the text to the active document and prints "sent";
// any failure prints "failed <hresult or description>" and ends with 1.
#include <cstdio>
#include <string>
#include <objbase.h>
#include <oleauto.h>
#include <zkwin.h>

namespace {
HRESULT invoke(IDispatch* on, DISPID id, WORD flags, VARIANT* arg, VARIANT* result) {
    DISPPARAMS dp{arg, nullptr, arg ? 1u : 0u, 0};
    EXCEPINFO info = {};
    HRESULT hr = on->Invoke(id, IID_NULL, 0, flags, &dp, result, &info, nullptr);
    if (hr == DISP_E_EXCEPTION) {
        printf("failed %s\n", ZkToUtf8(info.bstrDescription ? info.bstrDescription : L"").c_str());
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
    } else if (FAILED(hr)) {
        printf("failed 0x%08X\n", (unsigned)hr);
    }
    return hr;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[1]) != "active") {
        fprintf(stderr, "usage: axclient active <progid> <command text>\n");
        return 2;
    }
    CoInitialize(nullptr);
    CLSID clsid;
    IUnknown* unk = nullptr;
    IDispatch* app = nullptr;
    HRESULT hr = CLSIDFromProgID(ZkFromUtf8(argv[2]).c_str(), &clsid);
    if (SUCCEEDED(hr)) hr = GetActiveObject(clsid, nullptr, &unk);
    if (SUCCEEDED(hr)) hr = unk->QueryInterface(IID_IDispatch, (void**)&app);
    if (unk) unk->Release();
    if (FAILED(hr)) {
        printf("failed 0x%08X\n", (unsigned)hr);
        return 1;
    }
    VARIANT docs, count, doc, text;
    VariantInit(&docs);
    VariantInit(&count);
    VariantInit(&doc);
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(ZkFromUtf8(argv[3]).c_str());
    int rc = 1;
    if (SUCCEEDED(invoke(app, 32, DISPATCH_PROPERTYGET, nullptr, &docs)) && docs.vt == VT_DISPATCH &&
        SUCCEEDED(invoke(docs.pdispVal, 0x60020002, DISPATCH_PROPERTYGET, nullptr, &count)) && count.vt == VT_I4) {
        printf("count %ld\n", (long)count.lVal);
        if (SUCCEEDED(invoke(app, 5, DISPATCH_PROPERTYGET, nullptr, &doc)) && doc.vt == VT_DISPATCH &&
            SUCCEEDED(invoke(doc.pdispVal, 63, DISPATCH_METHOD, &text, nullptr))) {
            printf("sent\n");
            rc = 0;
        }
    }
    VariantClear(&text);
    VariantClear(&doc);
    VariantClear(&docs);
    app->Release();
    CoUninitialize();
    return rc;
}
