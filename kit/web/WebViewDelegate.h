#pragma once
// What a web view tells the object that drives it, in the order a load goes: asked before every
// main-frame navigation (false stops it: nothing is loaded), then start, then finish or failure.
// Every operation is optional; a delegate that does not answer the question lets the page load.

#include <string>

#include "kit/net/HttpError.h"
#include "kit/web/URLRequest.h"

namespace kit {

class WebView;

enum class WebViewNavigationType {
  LinkClicked,
  FormSubmitted,
  BackForward,
  Reload,
  FormResubmitted,
  // Anything else: the app's own loads and a page script's change of `location`.
  Other,
};

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  virtual bool shouldStartLoadWithRequest(WebView& /*webView*/, const URLRequest& /*request*/,
                                          WebViewNavigationType /*navigationType*/) {
    return true;
  }
  virtual void didStartLoad(WebView& /*webView*/) {}
  virtual void didFinishLoad(WebView& /*webView*/) {}
  // `error.code` is a URLError code and `error.failingURL` the address that failed.
  virtual void didFailLoadWithError(WebView& /*webView*/, const HttpError& /*error*/) {}
};

}  // namespace kit
