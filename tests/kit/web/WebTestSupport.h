#pragma once
// What the web view tests share: a window holding a web view, a delegate that records what it
// is told and refuses the addresses it is told to refuse, and waits on the main loop.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/render/Renderer.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"
#include "kit/web/WebView.h"

namespace kit::testing {

class RecordingWebDelegate : public WebViewDelegate {
 public:
  struct Ask {
    std::string url;
    WebViewNavigationType type;
  };
  std::vector<Ask> asks;
  int starts = 0;
  int finishes = 0;
  std::vector<HttpError> failures;
  // Addresses beginning with one of these are refused.
  std::vector<std::string> refused;

  bool shouldStartLoadWithRequest(WebView&, const URLRequest& request,
                                  WebViewNavigationType type) override {
    asks.push_back({request.url, type});
    for (const auto& prefix : refused) {
      if (request.url.rfind(prefix, 0) == 0) return false;
    }
    return true;
  }
  void didStartLoad(WebView&) override { ++starts; }
  void didFinishLoad(WebView&) override { ++finishes; }
  void didFailLoadWithError(WebView&, const HttpError& error) override {
    failures.push_back(error);
  }
};

// The clock page-script budgets are measured on, moving `step` seconds each time the engine
// reads it: a budget of one second lasts 1 / step looks at the clock, however fast the machine.
class TickingScriptClock {
 public:
  explicit TickingScriptClock(double step = 0.01) {
    PageScript::setClock([this, step] { return now_ += step; });
  }
  ~TickingScriptClock() { PageScript::setClock(nullptr); }
  TickingScriptClock(const TickingScriptClock&) = delete;
  TickingScriptClock& operator=(const TickingScriptClock&) = delete;
  // Reads so far, at the step given.
  double now() const { return now_; }

 private:
  double now_ = 0;
};

class WebViewFixture : public ::testing::Test {
 protected:
  WebViewFixture() {
    Application::shared().resetForTesting();
    window = Window::create({0, 0, 375, 667});
    window->setBackgroundColor(Color::white());
    window->makeKeyAndVisible();
    web = WebView::create({0, 0, 375, 667});
    window->addSubview(web);
    delegate = std::make_shared<RecordingWebDelegate>();
    web->setDelegate(delegate);
  }
  ~WebViewFixture() override { Application::shared().resetForTesting(); }

  // Runs the main loop (real time for the network, one frame of the manual clock per turn)
  // until `done` or `seconds` of real time passed.
  bool waitFor(const std::function<bool()>& done, double seconds = 60) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
      if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds))
        return false;
      RunLoop::main().runUntil(done, 0.01);
      home.advance(1.0 / 60);
    }
    return true;
  }
  bool waitForFinish(int finishes = 1) {
    return waitFor([&] { return delegate->finishes >= finishes; });
  }
  // Taps the page where it shows `text`.
  void tapText(const std::string& text) {
    window->layoutPass();
    auto point = web->windowPointOfText(text);
    ASSERT_TRUE(point.has_value()) << "the page shows no \"" << text << "\"";
    TouchDriver(*window).tap(*point);
  }

  TestHome home;
  std::shared_ptr<Window> window;
  std::shared_ptr<WebView> web;
  std::shared_ptr<RecordingWebDelegate> delegate;
};

}  // namespace kit::testing
