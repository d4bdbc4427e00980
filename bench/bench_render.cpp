// Painting a frame of a scrolling feed: ten rows of avatar, name, time, two lines of Chinese
// text, a picture and four counted buttons (about twenty labels and twenty images on screen),
// moved by one point per frame like a scroll.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <string>
#include <vector>

#include "kit/render/Renderer.h"
#include "kit/ui/Button.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Window.h"

namespace {

// Paints eight horizontal bands stepping from `a` (band 0) to `b` (band 7), so each image in the
// feed is drawn once here and shared by all rows.
kit::ImagePtr picture(kit::Size size, kit::Color a, kit::Color b) {
  kit::ImageContext ctx(size, false, 2);
  auto& c = ctx.context();
  for (int i = 0; i < 8; ++i) {
    c.setFillColor(a.interpolate(b, i / 7.0));
    // Each band is one point taller than its share: for a height of 180, band i starts at 22.5·i
    // and is 23.5 tall, overlapping the next so fractional edges leave no seam.
    c.fillRect({0, size.height * i / 8, size.width, size.height / 8 + 1});
  }
  return ctx.image();
}

std::shared_ptr<kit::View> row(double y, int index, const kit::ImagePtr& avatar,
                               const kit::ImagePtr& photo, const kit::ImagePtr& icon) {
  // Cells are 330 tall while Feed places them every 340 points, leaving a 10-point gap between
  // rows.
  auto cell = kit::View::create({0, y, 375, 330});
  cell->setBackgroundColor(kit::Color::white());
  auto face = kit::ImageView::create({15, 10, 40, 40});
  face->setImage(avatar);
  // Radius 20 on a 40×40 view with clipping turns the avatar into a circle.
  face->layer()->setCornerRadius(20);
  face->setClipsToBounds(true);
  auto name = kit::Label::create({65, 12, 200, 18});
  name->setFont(kit::Font::systemFont(14));
  name->setText("段子手小王" + std::to_string(index));
  auto time = kit::Label::create({65, 32, 200, 14});
  time->setFont(kit::Font::systemFont(11));
  time->setTextColor(kit::Color::gray());
  time->setText("3分钟前");
  auto text = kit::Label::create({15, 56, 345, 46});
  text->setFont(kit::Font::systemFont(15));
  text->setNumberOfLines(0);
  text->setText("今天去面试，面试官问我有什么特长。我说我特别能坚持。他说那你先在门口站一会儿吧。");
  auto pic = kit::ImageView::create({15, 104, 345, 180});
  pic->setImage(photo);
  pic->setContentMode(kit::ContentMode::ScaleAspectFill);
  pic->setClipsToBounds(true);
  for (auto v : std::vector<std::shared_ptr<kit::View>>{face, name, time, text, pic})
    cell->addSubview(v);
  for (int b = 0; b < 4; ++b) {
    // Buttons sit 86 points apart from x = 15, so the fourth ends at 359, inside the 375-wide
    // cell; titles count up per row, e.g. row 2, button 3 shows 117.
    auto button = kit::Button::create(kit::ButtonType::Custom, {15 + b * 86.0, 292, 86, 30});
    button->setImage(icon);
    button->setTitle(std::to_string(100 + index * 7 + b));
    button->setTitleColor(kit::Color::gray());
    button->titleLabel()->setFont(kit::Font::systemFont(12));
    cell->addSubview(button);
  }
  return cell;
}

// One window holding a clipped content view below a 64-point top band; ten rows at a 340-point
// stride give 3,400 points of content, of which 603 show at a time.
struct Feed {
  std::shared_ptr<kit::Window> window = kit::Window::create({0, 0, 375, 667});
  std::shared_ptr<kit::View> content = kit::View::create({0, 64, 375, 603});
  Feed() {
    window->setBackgroundColor(kit::Color::fromWhite(0.94));
    content->setClipsToBounds(true);
    auto avatar = picture({40, 40}, kit::Color::fromRGB(255, 110, 39), kit::Color::white());
    auto photo =
        picture({345, 180}, kit::Color::fromRGB(40, 80, 160), kit::Color::fromRGB(200, 220, 240));
    auto icon = picture({18, 18}, kit::Color::gray(), kit::Color::lightGray());
    for (int i = 0; i < 10; ++i) content->addSubview(row(i * 340.0, i, avatar, photo, icon));
    window->addSubview(content);
    window->makeKeyAndVisible();
  }
  void scroll(double y) {
    // Moving the bounds origin shifts every row up by y without touching their frames, as a scroll
    // does.
    kit::Rect b = content->bounds();
    b.origin.y = y;
    content->setBounds(b);
  }
};

// What the desktop window does each frame: paint into the same 2x surface.
void BM_PaintScrollingFeedFrame(benchmark::State& state) {
  Feed feed;
  // 750×1334 pixels is the 375×667 window at scale 2, which the cairo_scale below applies.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 750, 1334);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 2, 2);
  double y = 0;
  for (auto _ : state) {
    feed.scroll(y);
    // After 2000 the offset returns to 0; at 2000 the 603 visible points still fall on rows 5 to
    // 7, so every frame has rows to paint.
    y = y >= 2000 ? 0 : y + 1;
    kit::Renderer::paint(cr, *feed.window);
    // Flushing makes cairo finish its drawing to the surface inside the timed iteration.
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_PaintScrollingFeedFrame)->Unit(benchmark::kMillisecond);

// A snapshot: a fresh image each frame (the headless tour).
void BM_RenderSnapshot(benchmark::State& state) {
  Feed feed;
  for (auto _ : state) {
    // The feed is never scrolled here, so each iteration renders the same frame into a new image.
    auto image = kit::Renderer::render(*feed.window);
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_RenderSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace
