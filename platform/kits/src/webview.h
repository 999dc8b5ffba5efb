#pragma once
// The desktop's web engine (WebKitGTK) behind the embedded browser, loaded
// when first needed: without a display or without the engine installed every
// call answers "none" and the browser stays the headless one.
#include <functional>
#include <string>

struct ZkWebView;

struct ZkWebEvents {
  // Before a navigation the page or a redirect starts; true cancels it.
  std::function<bool(const std::wstring& url)> before;
  std::function<void(const std::wstring& url)> committed;  // the address shows
  std::function<void(const std::wstring& url)> finished;   // the page is in
  std::function<void(const std::wstring& title)> title;
};

// A web view for a child window; NULL when the engine cannot be had. The
// view is hosted in the window (ZkHostNativeChild) by the caller.
ZkWebView* ZkWebViewCreate(const ZkWebEvents& events);
void* ZkWebViewWidget(ZkWebView* view);
void ZkWebViewDestroy(ZkWebView* view);
// Loads an address whose navigation was already let through.
void ZkWebViewLoad(ZkWebView* view, const std::wstring& url);
void ZkWebViewLoadHtml(ZkWebView* view, const std::wstring& html);
bool ZkWebViewBack(ZkWebView* view);
bool ZkWebViewForward(ZkWebView* view);
void ZkWebViewReload(ZkWebView* view);
void ZkWebViewStop(ZkWebView* view);
std::wstring ZkWebViewTitle(ZkWebView* view);
bool ZkWebViewLoading(ZkWebView* view);
