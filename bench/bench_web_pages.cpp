// The hosted web pages: reading a page's command address, and pushing the member's "my" page until
// its page from the demo server (in this process, over loopback) is laid out and painted.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "account/BridgeCommand.h"
#include "account/MyViewController.h"
#include "common/MirthlyManager.h"
#include "common/MirthlyRequest.h"
#include "kit/foundation/RunLoop.h"
#include "kit/render/Renderer.h"
#include "kit/services/Configuration.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"
#include "server/DemoServer.h"

namespace {

// An invitation as the invitation page sends it: four escaped values, about 300 characters.
void BM_ParseSendInvite(benchmark::State& state) {
  const std::string url =
      "ioscallback://SendInvite?share_title=Mirthly%E9%80%81%E4%BD%A0%E4%B8%80%E4%B8%AA%E6%96%B0%E4"
      "%BA%BA%E7%BA%A2%E5%8C%85&share_content=%E6%8E%A8%E8%8D%90%E4%B8%80%E6%AC%BE%E7%9C%8B%E7%AC"
      "%91%E8%AF%9D%E7%9A%84APP&share_pic=http%3A%2F%2F127.0.0.1%3A8080%2Fimages%2Fjokeslogo.png"
      "&share_link=http%3A%2F%2F127.0.0.1%3A8080%2FInvite%3Fmemberid%3D101";
  for (auto _ : state) {
    auto command = mirthly::BridgeCommand::parse(mirthly::BridgePage::Web, url,
                                                 kit::WebViewNavigationType::Other);
    benchmark::DoNotOptimize(command);
  }
}
BENCHMARK(BM_ParseSendInvite);

// Pushing the "my" page to its first painted frame with the member's page laid out. The manual
// clock skips the 0.1 s start and the refresh's 0.5 s delay (time the screen waits on purpose).
void BM_OpenMyPageToPaintedPage(benchmark::State& state) {
  mirthly::server::DemoServer server(mirthly::server::DemoServerOptions{0, nullptr});
  if (!server.start()) {
    state.SkipWithError("demo server did not start");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto home = std::make_unique<kit::testing::TestHome>();
    kit::Application::shared().resetForTesting();
    kit::Configuration::shared().reset();
    for (const char* key : {"api_host", "web_host", "image_host"}) {
      kit::Configuration::shared().set(key, server.baseUrl());
    }
    mirthly::MirthlyManager::setApiHost(server.baseUrl());
    auto root = std::make_shared<kit::ViewController>();
    auto nav = kit::NavigationController::create(root);
    auto window = kit::Window::create();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    window->layoutPass();
    state.ResumeTiming();

    auto page = mirthly::MyViewController::create(mirthly::MirthlyRequest::fullAddress("/My"));
    nav->pushViewController(page, false);
    auto shown = [&] {
      return page->webView() && page->webView()->windowPointOfText("登录").has_value() &&
             !page->webView()->isLoading();
    };
    window->layoutPass();
    // The waits on purpose: the first start and the refresh's delay before the load.
    home->advance(mirthly::WebPageViewController::kFirstLoadDelay);
    home->advance(0.5);
    for (int i = 0; i < 4000 && !shown(); ++i) {
      kit::RunLoop::main().runUntil(shown, 0.01);
      home->advance(0);
      window->layoutPass();
    }
    auto frame = kit::Renderer::render(*window);
    benchmark::DoNotOptimize(frame);
    if (!shown()) state.SkipWithError("the page did not show");

    state.PauseTiming();
    page.reset();
    nav.reset();
    window.reset();
    kit::Application::shared().resetForTesting();
    home.reset();
    state.ResumeTiming();
  }
  mirthly::MirthlyManager::setApiHost("");
  server.stop();
}
BENCHMARK(BM_OpenMyPageToPaintedPage)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
