// An article page as the detail screen shows it: about 3,000 characters of Chinese text in
// paragraphs with a heading, a list and 3 pictures, 375 points wide. Parsing, layout and painting
// are measured apart; layout and paint together should stay under one 16 ms frame.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <map>
#include <string>

#include "kit/ui/GraphicsContext.h"
#include "kit/web/WebDocument.h"

namespace {

class Pictures : public kit::PageImageSource {
 public:
  Pictures() {
    for (int i = 1; i <= 3; ++i) {
      kit::ImageContext context({640, 360}, false, 1);
      context.context().setFillColor(kit::Color::fromRGB(0.2 * i, 0.5, 0.9 - 0.2 * i));
      context.context().fillRect({0, 0, 640, 360});
      images["http://img.example.test/p" + std::to_string(i) + ".jpg"] = context.image();
    }
  }
  kit::ImagePtr pageImage(const std::string& url) override {
    auto it = images.find(url);
    return it == images.end() ? nullptr : it->second;
  }
  void requestPageImage(const std::string&) override {}
  std::map<std::string, kit::ImagePtr> images;
};

std::string articlePage() {
  const std::string sentence =
      "今天给大家讲一个笑话，听完保证你笑出声来，记得分享给朋友。";  // 29 characters
  std::string html =
      "<html><head><meta charset=\"utf-8\"><title>文章</title></head><body>"
      "<h2>一个关于程序员的笑话</h2>";
  int characters = 0;
  for (int paragraph = 0; paragraph < 13; ++paragraph) {
    html += "<p>";
    for (int i = 0; i < 8; ++i) {
      html += sentence;
      characters += 29;
    }
    html += "</p>";
    if (paragraph % 4 == 1) {
      html += "<p><img style=\"max-width:100%\" src=\"http://img.example.test/p" +
              std::to_string(paragraph / 4 + 1) + ".jpg\"></p>";
    }
  }
  html += "<ul><li>第一条</li><li>第二条</li><li>第三条</li></ul></body></html>";
  (void)characters;  // ≈ 3,000 characters of text plus headings and list
  return html;
}

void BM_ArticleParse(benchmark::State& state) {
  Pictures pictures;
  const std::string html = articlePage();
  for (auto _ : state) {
    kit::WebDocument document(html, "file:///caches/1.html", &pictures);
    benchmark::DoNotOptimize(document.title());
  }
}
BENCHMARK(BM_ArticleParse)->Unit(benchmark::kMillisecond);

void BM_ArticleLayout(benchmark::State& state) {
  Pictures pictures;
  kit::WebDocument document(articlePage(), "file:///caches/1.html", &pictures);
  document.layout(375, 667);
  for (auto _ : state) {
    document.layout(375, 667);
    benchmark::DoNotOptimize(document.height());
  }
  state.counters["height"] = document.height();
}
BENCHMARK(BM_ArticleLayout)->Unit(benchmark::kMillisecond);

// A fresh document's first layout: no word measured yet.
void BM_ArticleFirstLayout(benchmark::State& state) {
  Pictures pictures;
  const std::string html = articlePage();
  for (auto _ : state) {
    state.PauseTiming();
    auto document = std::make_unique<kit::WebDocument>(html, "file:///caches/1.html", &pictures);
    state.ResumeTiming();
    document->layout(375, 667);
    benchmark::DoNotOptimize(document->height());
    state.PauseTiming();
    document.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ArticleFirstLayout)->Unit(benchmark::kMillisecond);

// Painting the whole article at scale 2, as a header that shows all of it.
void BM_ArticlePaint(benchmark::State& state) {
  Pictures pictures;
  kit::WebDocument document(articlePage(), "file:///caches/1.html", &pictures);
  document.layout(375, 667);
  const int height = document.height();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 750, height * 2);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 2, 2);
  for (auto _ : state) {
    document.draw(cr, {0, 0, 375, double(height)});
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_ArticlePaint)->Unit(benchmark::kMillisecond);

// One screenful (375 × 667) of the article at scale 2, as the renderer paints a frame.
void BM_ArticlePaintScreen(benchmark::State& state) {
  Pictures pictures;
  kit::WebDocument document(articlePage(), "file:///caches/1.html", &pictures);
  document.layout(375, 667);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 750, 1334);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 2, 2);
  for (auto _ : state) {
    document.draw(cr, {0, 0, 375, 667});
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_ArticlePaintScreen)->Unit(benchmark::kMillisecond);

}  // namespace
