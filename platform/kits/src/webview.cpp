// The web engine behind the embedded browser: WebKitGTK, opened with dlopen
// so that machines without it (and headless runs) go on without a page view.
#include "webview.h"

#include <afxwin.h>

#ifdef ZK_HAVE_WEBKIT
#include <dlfcn.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

struct WebKit {
  decltype(&webkit_web_view_new) viewNew = nullptr;
  decltype(&webkit_web_view_load_uri) loadUri = nullptr;
  decltype(&webkit_web_view_load_html) loadHtml = nullptr;
  decltype(&webkit_web_view_go_back) goBack = nullptr;
  decltype(&webkit_web_view_go_forward) goForward = nullptr;
  decltype(&webkit_web_view_can_go_back) canGoBack = nullptr;
  decltype(&webkit_web_view_can_go_forward) canGoForward = nullptr;
  decltype(&webkit_web_view_reload) reload = nullptr;
  decltype(&webkit_web_view_stop_loading) stop = nullptr;
  decltype(&webkit_web_view_get_uri) getUri = nullptr;
  decltype(&webkit_web_view_get_title) getTitle = nullptr;
  decltype(&webkit_web_view_is_loading) isLoading = nullptr;
  decltype(&webkit_web_view_get_settings) getSettings = nullptr;
  decltype(&webkit_settings_set_hardware_acceleration_policy) setAcceleration = nullptr;
  decltype(&webkit_navigation_policy_decision_get_navigation_action) navAction = nullptr;
  decltype(&webkit_navigation_action_get_request) navRequest = nullptr;
  decltype(&webkit_navigation_action_get_navigation_type) navType = nullptr;
  decltype(&webkit_uri_request_get_uri) requestUri = nullptr;
  decltype(&webkit_policy_decision_ignore) ignore = nullptr;
  decltype(&webkit_policy_decision_use) use = nullptr;
  bool ok = false;
};

const WebKit& Library() {
  static WebKit w;
  static std::once_flag once;
  std::call_once(once, [] {
    void* lib = dlopen("libwebkit2gtk-4.1.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!lib) return;
    bool all = true;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::decay_t<decltype(fn)>>(dlsym(lib, name));
      all = all && fn;
    };
    get(w.viewNew, "webkit_web_view_new");
    get(w.loadUri, "webkit_web_view_load_uri");
    get(w.loadHtml, "webkit_web_view_load_html");
    get(w.goBack, "webkit_web_view_go_back");
    get(w.goForward, "webkit_web_view_go_forward");
    get(w.canGoBack, "webkit_web_view_can_go_back");
    get(w.canGoForward, "webkit_web_view_can_go_forward");
    get(w.reload, "webkit_web_view_reload");
    get(w.stop, "webkit_web_view_stop_loading");
    get(w.getUri, "webkit_web_view_get_uri");
    get(w.getTitle, "webkit_web_view_get_title");
    get(w.isLoading, "webkit_web_view_is_loading");
    get(w.getSettings, "webkit_web_view_get_settings");
    get(w.setAcceleration, "webkit_settings_set_hardware_acceleration_policy");
    get(w.navAction, "webkit_navigation_policy_decision_get_navigation_action");
    get(w.navRequest, "webkit_navigation_action_get_request");
    get(w.navType, "webkit_navigation_action_get_navigation_type");
    get(w.requestUri, "webkit_uri_request_get_uri");
    get(w.ignore, "webkit_policy_decision_ignore");
    get(w.use, "webkit_policy_decision_use");
    w.ok = all;
  });
  return w;
}

// Plain casts: the engine's type macros would need its symbols at link time.
template <class T>
WebKitWebView* WebViewOf(T* p) {
  return reinterpret_cast<WebKitWebView*>(p);
}

std::wstring Wide(const char* s) { return s ? ZkFromUtf8(s) : std::wstring(); }

}  // namespace

struct ZkWebView {
  GtkWidget* widget = nullptr;
  ZkWebEvents events;
  int approved = 0;  // loads of ours whose hook already ran
  struct Pending {
    WebKitPolicyDecision* decision;
    std::wstring url;
    bool newWindow;
  };
  std::deque<Pending> pending;
  guint idle = 0;
  bool deciding = false;
  bool dead = false;
  std::wstring deferred;  // a load asked for while a decision was taken
  bool hasDeferred = false;
};

namespace {

void Decide(ZkWebView* v) {
  const WebKit& w = Library();
  while (!v->pending.empty() && !v->dead) {
    ZkWebView::Pending p = v->pending.front();
    v->pending.pop_front();
    v->deciding = true;
    bool cancel = v->events.before && v->events.before(p.url);
    v->deciding = false;
    // a link meant for a new window opens here
    if (cancel || p.newWindow) w.ignore(p.decision);
    else w.use(p.decision);
    g_object_unref(p.decision);
    if (!cancel && p.newWindow && !v->dead) {
      ++v->approved;
      w.loadUri(WebViewOf(v->widget), ZkToUtf8(p.url).c_str());
    }
    if (v->hasDeferred && !v->dead) {
      v->hasDeferred = false;
      ++v->approved;
      w.loadUri(WebViewOf(v->widget), ZkToUtf8(v->deferred).c_str());
    }
  }
}

// The hook runs outside the engine's signal: it may open modal windows.
gboolean OnIdle(gpointer data) {
  ZkWebView* v = static_cast<ZkWebView*>(data);
  v->idle = 0;
  Decide(v);
  if (v->dead) delete v;
  return G_SOURCE_REMOVE;
}

gboolean OnDecide(WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType type, gpointer data) {
  ZkWebView* v = static_cast<ZkWebView*>(data);
  const WebKit& w = Library();
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* a = w.navAction(reinterpret_cast<WebKitNavigationPolicyDecision*>(d));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && v->approved > 0 &&
      w.navType(a) == WEBKIT_NAVIGATION_TYPE_OTHER) {
    --v->approved;
    w.use(d);
    return TRUE;
  }
  const char* uri = w.requestUri(w.navRequest(a));
  v->pending.push_back(ZkWebView::Pending{static_cast<WebKitPolicyDecision*>(g_object_ref(d)), Wide(uri),
                                          type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION});
  if (!v->idle) v->idle = g_idle_add(OnIdle, v);
  return TRUE;
}

void OnLoad(WebKitWebView* view, WebKitLoadEvent e, gpointer data) {
  ZkWebView* v = static_cast<ZkWebView*>(data);
  const std::wstring uri = Wide(Library().getUri(view));
  if (e == WEBKIT_LOAD_COMMITTED && v->events.committed) v->events.committed(uri);
  if (e == WEBKIT_LOAD_FINISHED && v->events.finished) v->events.finished(uri);
}

void OnTitle(GObject* view, GParamSpec*, gpointer data) {
  ZkWebView* v = static_cast<ZkWebView*>(data);
  if (v->events.title) v->events.title(Wide(Library().getTitle(WebViewOf(view))));
}

}  // namespace

ZkWebView* ZkWebViewCreate(const ZkWebEvents& events) {
  if (!ZkOnScreen()) return nullptr;
  const WebKit& w = Library();
  if (!w.ok) {
    static std::once_flag said;
    std::call_once(said, [] { std::fprintf(stderr, "WebKitGTK is not installed: web pages are not shown.\n"); });
    return nullptr;
  }
  // the engine's helper processes open the display this process shows on
  if (GdkDisplay* d = gdk_display_get_default()) {
    const char* name = gdk_display_get_name(d);
    const char* env = std::getenv("DISPLAY");
    if (name && *name == ':' && (!env || std::strcmp(env, name) != 0)) setenv("DISPLAY", name, 1);
  }
  ZkWebView* v = new ZkWebView;
  v->events = events;
  v->widget = w.viewNew();
  // software drawing: the same on every X server, virtual ones included
  w.setAcceleration(w.getSettings(WebViewOf(v->widget)), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_object_ref_sink(v->widget);
  g_signal_connect(v->widget, "decide-policy", G_CALLBACK(OnDecide), v);
  g_signal_connect(v->widget, "load-changed", G_CALLBACK(OnLoad), v);
  g_signal_connect(v->widget, "notify::title", G_CALLBACK(OnTitle), v);
  return v;
}

void* ZkWebViewWidget(ZkWebView* v) { return v ? v->widget : nullptr; }

void ZkWebViewDestroy(ZkWebView* v) {
  if (!v) return;
  g_signal_handlers_disconnect_by_data(v->widget, v);
  for (auto& p : v->pending) {
    Library().ignore(p.decision);
    g_object_unref(p.decision);
  }
  v->pending.clear();
  gtk_widget_destroy(v->widget);
  g_object_unref(v->widget);
  v->widget = nullptr;
  v->events = ZkWebEvents();
  // a hook running now finishes first; the view goes after it
  if (v->deciding) {
    v->dead = true;
    if (!v->idle) v->idle = g_idle_add(OnIdle, v);
    return;
  }
  if (v->idle) g_source_remove(v->idle);
  delete v;
}

void ZkWebViewLoad(ZkWebView* v, const std::wstring& url) {
  if (!v || !v->widget) return;
  if (v->deciding) {
    v->deferred = url;
    v->hasDeferred = true;
    return;
  }
  ++v->approved;
  Library().loadUri(WebViewOf(v->widget), ZkToUtf8(url).c_str());
}

void ZkWebViewLoadHtml(ZkWebView* v, const std::wstring& html) {
  if (!v || !v->widget) return;
  ++v->approved;
  Library().loadHtml(WebViewOf(v->widget), ZkToUtf8(html).c_str(), nullptr);
}

bool ZkWebViewBack(ZkWebView* v) {
  if (!v || !v->widget || !Library().canGoBack(WebViewOf(v->widget))) return false;
  Library().goBack(WebViewOf(v->widget));
  return true;
}

bool ZkWebViewForward(ZkWebView* v) {
  if (!v || !v->widget || !Library().canGoForward(WebViewOf(v->widget))) return false;
  Library().goForward(WebViewOf(v->widget));
  return true;
}

void ZkWebViewReload(ZkWebView* v) {
  if (v && v->widget) Library().reload(WebViewOf(v->widget));
}

void ZkWebViewStop(ZkWebView* v) {
  if (v && v->widget) Library().stop(WebViewOf(v->widget));
}

std::wstring ZkWebViewTitle(ZkWebView* v) {
  return v && v->widget ? Wide(Library().getTitle(WebViewOf(v->widget))) : std::wstring();
}

bool ZkWebViewLoading(ZkWebView* v) { return v && v->widget && Library().isLoading(WebViewOf(v->widget)); }

#else  // built without the engine's headers: never a page view

struct ZkWebView {};
ZkWebView* ZkWebViewCreate(const ZkWebEvents&) { return nullptr; }
void* ZkWebViewWidget(ZkWebView*) { return nullptr; }
void ZkWebViewDestroy(ZkWebView*) {}
void ZkWebViewLoad(ZkWebView*, const std::wstring&) {}
void ZkWebViewLoadHtml(ZkWebView*, const std::wstring&) {}
bool ZkWebViewBack(ZkWebView*) { return false; }
bool ZkWebViewForward(ZkWebView*) { return false; }
void ZkWebViewReload(ZkWebView*) {}
void ZkWebViewStop(ZkWebView*) {}
std::wstring ZkWebViewTitle(ZkWebView*) { return std::wstring(); }
bool ZkWebViewLoading(ZkWebView*) { return false; }

#endif
