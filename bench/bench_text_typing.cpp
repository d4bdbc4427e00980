// A keystroke in a long post: the posting screen with 100,000 characters in its text view, the
// caret at the end, one character typed and the window painted at scale 2, as the member sees
// it. Two texts: paragraphs of a few lines each (a long post as members write them) and one
// paragraph without a line break. A keystroke typed in the middle of each as well, and at the
// start of the one paragraph.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "kit/render/Renderer.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/TextView.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"
#include "post/PostViewController.h"

namespace {

// 100,000 characters: the sentence repeated, a line break after every `paragraph` characters
// (never, when 0).
std::string longPost(size_t paragraph) {
  const std::u32string sentence = U"今天去公园散步，看见一只猫在树上睡觉，路人都停下来拍照。";
  std::u32string text;
  while (text.size() < 100000) {
    text += sentence[text.size() % sentence.size()];
    if (paragraph != 0 && text.size() % paragraph == 0) text += U'\n';
  }
  text.resize(100000);
  std::string utf8;
  for (char32_t c : text) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

// `caret`: where the keystrokes go in (units; past the text: at its end).
void typeIntoLongPost(benchmark::State& state, size_t paragraph, size_t caret) {
  kit::testing::TestHome home;
  auto window = kit::Window::create({0, 0, 375, 667});
  auto root = std::make_shared<kit::ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto screen = mirthly::PostViewController::create();
  root->presentViewController(screen, false);
  window->layoutPass();
  auto text = screen->textView();
  text->becomeFirstResponder();
  text->setText(longPost(paragraph));
  if (caret < 100000) text->setSelectedRange({caret, 0});
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 750, 1334);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 2, 2);
  window->layoutPass();
  kit::Renderer::paint(cr, *window);
  // The slowest keystroke as well: the mean hides one that lays out far more than the others.
  double slowest = 0;
  for (auto _ : state) {
    const auto began = std::chrono::steady_clock::now();
    text->insertText("字");
    window->layoutPass();
    kit::Renderer::paint(cr, *window);
    cairo_surface_flush(surface);
    slowest = std::max(
        slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
                     .count());
  }
  state.counters["slowest_ms"] = slowest;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

constexpr size_t kEnd = 100000;

void BM_KeystrokeAtTheEndOf100kInParagraphs(benchmark::State& state) {
  typeIntoLongPost(state, 300, kEnd);
}
BENCHMARK(BM_KeystrokeAtTheEndOf100kInParagraphs)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_KeystrokeInTheMiddleOf100kInParagraphs(benchmark::State& state) {
  typeIntoLongPost(state, 300, 50000);
}
BENCHMARK(BM_KeystrokeInTheMiddleOf100kInParagraphs)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_KeystrokeAtTheEndOf100kInOneParagraph(benchmark::State& state) {
  typeIntoLongPost(state, 0, kEnd);
}
BENCHMARK(BM_KeystrokeAtTheEndOf100kInOneParagraph)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_KeystrokeInTheMiddleOf100kInOneParagraph(benchmark::State& state) {
  typeIntoLongPost(state, 0, 50000);
}
BENCHMARK(BM_KeystrokeInTheMiddleOf100kInOneParagraph)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_KeystrokeAtTheStartOf100kInOneParagraph(benchmark::State& state) {
  typeIntoLongPost(state, 0, 0);
}
BENCHMARK(BM_KeystrokeAtTheStartOf100kInOneParagraph)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
