#pragma once
// What the web view's module gives the kits library (see src/webview.h for
// what each call does).
#include "../src/webview.h"

struct ZkWebViewCalls {
  ZkWebView* (*create)(const ZkWebEvents&);
  void* (*widget)(ZkWebView*);
  void (*destroy)(ZkWebView*);
  void (*load)(ZkWebView*, const std::wstring&);
  void (*loadHtml)(ZkWebView*, const std::wstring&);
  bool (*back)(ZkWebView*);
  bool (*forward)(ZkWebView*);
  void (*reload)(ZkWebView*);
  void (*stop)(ZkWebView*);
  std::wstring (*title)(ZkWebView*);
  bool (*loading)(ZkWebView*);
};

// The module's one entry.
#define ZK_WEBVIEW_MODULE "libkits_webview.so"
extern "C" __attribute__((visibility("default"))) const ZkWebViewCalls* ZkWebViewModule();
