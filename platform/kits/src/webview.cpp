// The embedded browser's page view: WebKitGTK and GTK are linked only by its
// module (libkits_webview.so beside this library, webview/), opened with the
// first view on a screen; without it (or without the engine) the browser
// stays the headless one, and the user is told once.
#include "webview.h"

#include <afxwin.h>
#include <zkoptional.h>

#include <mutex>

#include "../webview/webview_calls.h"

namespace {

const ZkWebViewCalls* Module() {
  static const ZkWebViewCalls* calls = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    static const ZkOptionalLibrary kModule{ZK_WEBVIEW_MODULE, "WebKitGTK", "web pages are not shown",
                                           reinterpret_cast<const void*>(&ZkWebViewCreate)};
    const ZkWebViewCalls* (*entry)() = nullptr;
    const ZkOptionalName names[] = {{"ZkWebViewModule", ZkSlot(entry)}};
    std::string why;
    if (ZkOpenOptional(kModule, names, &why)) calls = entry();
    else ZkSayUnavailable(kModule, why);
  });
  return calls;
}

}  // namespace

// A view exists only when the module gave it.
ZkWebView* ZkWebViewCreate(const ZkWebEvents& events) {
  if (!ZkOnScreen()) return nullptr;
  const ZkWebViewCalls* m = Module();
  return m ? m->create(events) : nullptr;
}
void* ZkWebViewWidget(ZkWebView* v) { return v ? Module()->widget(v) : nullptr; }
void ZkWebViewDestroy(ZkWebView* v) {
  if (v) Module()->destroy(v);
}
void ZkWebViewLoad(ZkWebView* v, const std::wstring& url) {
  if (v) Module()->load(v, url);
}
void ZkWebViewLoadHtml(ZkWebView* v, const std::wstring& html) {
  if (v) Module()->loadHtml(v, html);
}
bool ZkWebViewBack(ZkWebView* v) { return v && Module()->back(v); }
bool ZkWebViewForward(ZkWebView* v) { return v && Module()->forward(v); }
void ZkWebViewReload(ZkWebView* v) {
  if (v) Module()->reload(v);
}
void ZkWebViewStop(ZkWebView* v) {
  if (v) Module()->stop(v);
}
std::wstring ZkWebViewTitle(ZkWebView* v) { return v ? Module()->title(v) : std::wstring(); }
bool ZkWebViewLoading(ZkWebView* v) { return v && Module()->loading(v); }
