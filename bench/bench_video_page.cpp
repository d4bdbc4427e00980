// Opening the video page: from the presentation to the frame painted once the video's page has
// loaded into the band (its <video> with the play sign over the poster, as the content server
// serves it; the clip itself is asked for only on a tap), and to
// the frame painted once a page that cannot be reached has given way to the offline page. The
// answers come from the fake network at once and the run loop's clock is manual, so the figure
// is the page's own work: building its views, the web band's load, layout and painting at scale 2.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <memory>
#include <string>

#include "detail/PlayVideoViewController.h"
#include "kit/net/HttpError.h"
#include "kit/render/Renderer.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/Window.h"

namespace {

const char* kTitle = "猫咪第一次见到扫地机器人的反应";

std::string playPage() {
  return std::string(
             "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>") +
         kTitle +
         "</title><style>body { margin: 0; }</style></head><body>"
         "<div style=\"background:#000000\"><video src=\"http://video.test/video/clip/3001.webm\" "
         "poster=\"http://img.test/v.jpg\" style=\"display:block;width:100%;height:100vh\" "
         "controls></video></div></body></html>";
}

// Presents the page over a fresh root and runs the loop until the band's page is in; false when
// the band shows something else than `title`.
bool openAndPaint(cairo_t* cr, kit::testing::TestHome& home, const std::string& title) {
  auto window = kit::Window::create({0, 0, 375, 667});
  auto root = std::make_shared<kit::ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto page = std::make_shared<mirthly::PlayVideoViewController>(
      "http://video.test/play/3001.html", kTitle, "26", "3001", "http://img.test/v.jpg");
  page->setModalTransitionStyle(kit::ModalTransitionStyle::CrossDissolve);
  root->presentViewController(page, false);
  for (int i = 0; i < 4; ++i) home.advance(0);
  window->layoutPass();
  kit::Renderer::paint(cr, *window);
  cairo_surface_flush(cairo_get_target(cr));
  return !page->webView()->isLoading() && page->webView()->pageTitle() == title;
}

void BM_OpenVideoPageToItsPaintedBand(benchmark::State& state) {
  kit::testing::TestHome home;
  kit::testing::FakeTransport net;
  kit::testing::FakeTransport::Answer answer;
  answer.body = playPage();
  answer.contentType = "text/html";
  net.respond("GET", "/play/3001.html", answer);
  net.fail("GET", "/v.jpg", 404);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 750, 1334);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 2, 2);
  for (auto _ : state) {
    if (!openAndPaint(cr, home, kTitle)) {
      state.SkipWithError("the video's page did not load");
      break;
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_OpenVideoPageToItsPaintedBand)->Unit(benchmark::kMillisecond);

void BM_OpenUnreachableVideoPageToTheOfflinePage(benchmark::State& state) {
  kit::testing::TestHome home;
  kit::testing::FakeTransport net;
  net.fail("GET", "/play/3001.html", kit::URLError::NotConnectedToInternet);
  net.fail("GET", "/v.jpg", kit::URLError::NotConnectedToInternet);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 750, 1334);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 2, 2);
  for (auto _ : state) {
    if (!openAndPaint(cr, home, "网络连接失败")) {
      state.SkipWithError("the offline page did not show");
      break;
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_OpenUnreachableVideoPageToTheOfflinePage)->Unit(benchmark::kMillisecond);

}  // namespace
