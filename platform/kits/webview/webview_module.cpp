// The web engine behind the embedded browser: WebKitGTK in a module of its
// own, which the kits library opens with the first page view on a screen
// (src/webview.cpp), so that machines without it (and headless runs) go on
// without a page view and never load GTK for it.
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <deque>

#include <zkwin.h>

#include "webview_calls.h"

namespace {

// Fills a table of plain functions through which the host creates, drives and destroys a page
// view. ZkWebView ties the widget to the host's callbacks and is the data pointer of the signal
// handlers. OnDecide queues a navigation, and an idle callback lets Decide ask the before hook and
// answer WebKit. Loads the host starts through ViewLoad are counted in approved and skip the hook,
// while OnLoad and OnTitle report straight from their signals.
template <class T>
WebKitWebView* WebViewOf(T* p) {
  return reinterpret_cast<WebKitWebView*>(p);
}

// A null string, such as the title of a page that has none, becomes an empty one.
std::wstring Wide(const char* s) { return s ? ZkFromUtf8(s) : std::wstring(); }

}  // namespace

struct ZkWebView {
  GtkWidget* widget = nullptr;
  ZkWebEvents events;
  int approved = 0;  // loads of ours whose hook already ran
  struct Pending {
    // Holds a reference taken in OnDecide; whoever takes the entry out answers the decision and
    // releases it.
    WebKitPolicyDecision* decision;
    std::wstring url;
    bool newWindow;
  };
  std::deque<Pending> pending;
  // Source id of the scheduled OnIdle, 0 when none is waiting.
  guint idle = 0;
  bool deciding = false;
  bool dead = false;
  std::wstring deferred;  // a load asked for while a decision was taken
  bool hasDeferred = false;
};

namespace {

void Decide(ZkWebView* v) {
  while (!v->pending.empty() && !v->dead) {
    ZkWebView::Pending p = v->pending.front();
    // The entry leaves the queue before the hook runs, so a ViewDestroy called from the hook
    // cannot release the same decision again.
    v->pending.pop_front();
    v->deciding = true;
    // Without a before hook nothing is cancelled.
    bool cancel = v->events.before && v->events.before(p.url);
    v->deciding = false;
    // a link meant for a new window opens here
    if (cancel || p.newWindow) webkit_policy_decision_ignore(p.decision);
    else webkit_policy_decision_use(p.decision);
    g_object_unref(p.decision);
    if (!cancel && p.newWindow && !v->dead) {
      // The hook has just accepted this address, so the load is counted as approved and not asked
      // about twice.
      ++v->approved;
      webkit_web_view_load_uri(WebViewOf(v->widget), ZkToUtf8(p.url).c_str());
    }
    // Runs after the current decision is answered: if the hook for A asks for B, A is used or
    // ignored first, then B loads.
    if (v->hasDeferred && !v->dead) {
      v->hasDeferred = false;
      ++v->approved;
      webkit_web_view_load_uri(WebViewOf(v->widget), ZkToUtf8(v->deferred).c_str());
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
  // FALSE leaves other kinds, such as response decisions, to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* a = webkit_navigation_policy_decision_get_navigation_action(reinterpret_cast<WebKitNavigationPolicyDecision*>(d));
  // ViewLoad raises approved to 1, and its own request arrives here as type OTHER and takes it
  // back to 0. A link click has another type, so it still reaches the hook while a load is
  // outstanding.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && v->approved > 0 &&
      webkit_navigation_action_get_navigation_type(a) == WEBKIT_NAVIGATION_TYPE_OTHER) {
    --v->approved;
    webkit_policy_decision_use(d);
    return TRUE;
  }
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(a));
  // The extra reference keeps the decision alive after the signal returns; TRUE below tells WebKit
  // the answer comes later.
  v->pending.push_back(ZkWebView::Pending{static_cast<WebKitPolicyDecision*>(g_object_ref(d)), Wide(uri),
                                          type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION});
  // One idle source serves the whole queue, so further requests only join it.
  if (!v->idle) v->idle = g_idle_add(OnIdle, v);
  return TRUE;
}

void OnLoad(WebKitWebView* view, WebKitLoadEvent e, gpointer data) {
  ZkWebView* v = static_cast<ZkWebView*>(data);
  const std::wstring uri = Wide(webkit_web_view_get_uri(view));
  // Started and redirected events are not passed on.
  if (e == WEBKIT_LOAD_COMMITTED && v->events.committed) v->events.committed(uri);
  if (e == WEBKIT_LOAD_FINISHED && v->events.finished) v->events.finished(uri);
}

void OnTitle(GObject* view, GParamSpec*, gpointer data) {
  ZkWebView* v = static_cast<ZkWebView*>(data);
  if (v->events.title) v->events.title(Wide(webkit_web_view_get_title(WebViewOf(view))));
}

ZkWebView* ViewCreate(const ZkWebEvents& events) {
  // the engine's helper processes open the display this process shows on
  if (GdkDisplay* d = gdk_display_get_default()) {
    const char* name = gdk_display_get_name(d);
    const char* env = std::getenv("DISPLAY");
    // Must precede the creation of the view, because child processes inherit the environment. With
    // the screen on ":99" and DISPLAY ":0", it becomes ":99"; a name without a leading colon
    // changes nothing.
    if (name && *name == ':' && (!env || std::strcmp(env, name) != 0)) setenv("DISPLAY", name, 1);
  }
  ZkWebView* v = new ZkWebView;
  v->events = events;
  v->widget = webkit_web_view_new();
  // software drawing: the same on every X server, virtual ones included
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WebViewOf(v->widget)),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // A new widget has a floating reference; sinking it makes it ours, so the pointer stays valid
  // until ViewDestroy releases it.
  g_object_ref_sink(v->widget);
  g_signal_connect(v->widget, "decide-policy", G_CALLBACK(OnDecide), v);
  g_signal_connect(v->widget, "load-changed", G_CALLBACK(OnLoad), v);
  g_signal_connect(v->widget, "notify::title", G_CALLBACK(OnTitle), v);
  return v;
}

void* ViewWidget(ZkWebView* v) { return v ? v->widget : nullptr; }

void ViewDestroy(ZkWebView* v) {
  if (!v) return;
  // Comes first, so that tearing down the widget cannot call the handlers.
  g_signal_handlers_disconnect_by_data(v->widget, v);
  for (auto& p : v->pending) {
    webkit_policy_decision_ignore(p.decision);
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

void ViewLoad(ZkWebView* v, const std::wstring& url) {
  if (!v || !v->widget) return;
  // There is one slot, so a second request during the same hook replaces the first.
  if (v->deciding) {
    v->deferred = url;
    v->hasDeferred = true;
    return;
  }
  ++v->approved;
  webkit_web_view_load_uri(WebViewOf(v->widget), ZkToUtf8(url).c_str());
}

void ViewLoadHtml(ZkWebView* v, const std::wstring& html) {
  if (!v || !v->widget) return;
  ++v->approved;
  webkit_web_view_load_html(WebViewOf(v->widget), ZkToUtf8(html).c_str(), nullptr);
}

bool ViewBack(ZkWebView* v) {
  // Back and forward leave approved alone, unlike ViewLoad, and answer false when there is no
  // history to move to.
  if (!v || !v->widget || !webkit_web_view_can_go_back(WebViewOf(v->widget))) return false;
  webkit_web_view_go_back(WebViewOf(v->widget));
  return true;
}

bool ViewForward(ZkWebView* v) {
  if (!v || !v->widget || !webkit_web_view_can_go_forward(WebViewOf(v->widget))) return false;
  webkit_web_view_go_forward(WebViewOf(v->widget));
  return true;
}

void ViewReload(ZkWebView* v) {
  if (v && v->widget) webkit_web_view_reload(WebViewOf(v->widget));
}

void ViewStop(ZkWebView* v) {
  if (v && v->widget) webkit_web_view_stop_loading(WebViewOf(v->widget));
}

std::wstring ViewTitle(ZkWebView* v) {
  return v && v->widget ? Wide(webkit_web_view_get_title(WebViewOf(v->widget))) : std::wstring();
}

bool ViewLoading(ZkWebView* v) { return v && v->widget && webkit_web_view_is_loading(WebViewOf(v->widget)); }

}  // namespace

extern "C" __attribute__((visibility("default"))) const ZkWebViewCalls* ZkWebViewModule() {
  // The order must match the fields of ZkWebViewCalls: several share a signature, so swapping load
  // and loadHtml would still compile.
  static const ZkWebViewCalls calls{ViewCreate, ViewWidget, ViewDestroy, ViewLoad,  ViewLoadHtml, ViewBack,
                                    ViewForward, ViewReload, ViewStop,    ViewTitle, ViewLoading};
  return &calls;
}
