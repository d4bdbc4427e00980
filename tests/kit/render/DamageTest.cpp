// Frames only where something changed: what views mark as needing display, the regions a frame
// repaints, and that repainting only those regions gives the pixels a whole repaint gives.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "kit/render/Renderer.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/Application.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/LayerAnimation.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TouchDriver.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

// Points to pixels: the 200 × 300 point window fills the 400 × 600 pixel kept screen.
constexpr double kScale = 2;

// An opaque single-colour image drawn at scale 1, used as one GIF frame.
ImagePtr solid(Color c, Size size = {8, 8}) {
  ImageContext ctx(size, false, 1);
  ctx.context().setFillColor(c);
  ctx.context().fillRect({0, 0, size.width, size.height});
  return ctx.image();
}

// Three frames held 0.1, 0.1 and 0.2 seconds, so a full cycle takes 0.4 seconds.
ImagePtr gif() {
  return Image::animated({solid(Color::fromRGB(255, 0, 0)), solid(Color::fromRGB(0, 255, 0)),
                          solid(Color::fromRGB(0, 0, 255))},
                         {0.1, 0.1, 0.2});
}

// A window of 200 × 300 points: a label, a scroll view holding two rows (a GIF scrolled out of
// sight in the second), a clipping box, and a hidden "tab" with a GIF of its own.
class DamageTest : public ::testing::Test {
 protected:
  DamageTest() {
    Application::shared().resetForTesting();
    window = Window::create({0, 0, 200, 300});
    window->setBackgroundColor(Color::white());
    window->makeKeyAndVisible();

    // The height 30.5 lands on a whole pixel at scale 2 (61 pixels), so this label's damage needs
    // no rounding.
    label = Label::create({10, 5, 120, 30.5});
    label->setText("标题");
    window->addSubview(label);

    scroll = ScrollView::create({0, 40, 200, 120});
    scroll->setContentSize({200, 600});
    scroll->setBackgroundColor(Color::fromRGB(240, 240, 240));
    window->addSubview(scroll);
    row = View::create({0, 10, 200, 80});
    row->setBackgroundColor(Color::fromRGB(255, 200, 0));
    scroll->addSubview(row);
    // At content y 400 in a 120-point-tall scroll view at offset 0, this GIF starts out of sight.
    farGif = ImageView::create({10, 400, 60, 60});
    farGif->setImage(gif());
    scroll->addSubview(farGif);

    clip = View::create({20, 170, 100, 50});
    clip->setClipsToBounds(true);
    clip->setBackgroundColor(Color::gray());
    window->addSubview(clip);
    inClip = View::create({10, 10, 30, 30});
    inClip->setBackgroundColor(Color::fromRGB(0, 0, 255));
    clip->addSubview(inClip);

    // Hidden, so its GIF plays but is never on screen until the tab is shown.
    tab = View::create({0, 230, 200, 70});
    tab->setHidden(true);
    window->addSubview(tab);
    tabGif = ImageView::create({10, 10, 40, 40});
    tabGif->setImage(gif());
    tab->addSubview(tabGif);

    // 400 × 600 pixels, the window's size at kScale; it keeps the pixels between frames as a
    // screen would.
    frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 600);
    // Fills the kept screen and clears the setup's damage, so every test starts with nothing
    // pending and a frame that matches a whole repaint.
    drawWhole();
  }

  ~DamageTest() override {
    cairo_surface_destroy(frame);
    Application::shared().resetForTesting();
  }

  // All frame timing reads the media clock, which home.advance moves forward.
  double now() const { return currentMediaTime(); }

  // A whole frame into the kept screen, as the shell draws its first.
  void drawWhole() {
    window->layoutPass();
    // The region returned is dropped; collecting here clears the damage that the setup left.
    window->damage().collect(now(), kScale);
    paintInto(frame, {});
  }

  // One frame as the shell draws it: lay out, collect the damage, repaint only that.
  std::vector<Rect> drawDamage() {
    window->layoutPass();
    // An empty region makes paintInto repaint the whole window, so the kept screen still matches
    // after a frame with no damage.
    std::vector<Rect> region = window->damage().collect(now(), kScale);
    paintInto(frame, region);
    return region;
  }

  // The same with the pixels of scrolled content moved first where they can be.
  std::vector<Rect> drawDamageMoving(std::vector<WindowMove>& moves) {
    window->layoutPass();
    moves.clear();
    // Passing the moves vector lets collect report scrolled areas whose pixels can be shifted
    // instead of repainted.
    std::vector<Rect> region = window->damage().collect(now(), kScale, &moves);
    // Moves go first so the repainted regions are drawn over the shifted pixels, not shifted with
    // them.
    for (const WindowMove& move : moves) Renderer::movePixels(frame, move, kScale);
    // The empty check is needed here because paintInto takes an empty region to mean the whole
    // window.
    if (!region.empty()) paintInto(frame, region);
    return region;
  }

  void paintInto(cairo_surface_t* target, const std::vector<Rect>& region) {
    cairo_t* cr = cairo_create(target);
    // The renderer is given point coordinates; the context scale maps them to pixels.
    cairo_scale(cr, kScale, kScale);
    RenderOptions options;
    options.scale = kScale;
    options.statusBar = false;
    // An empty region means the whole window; otherwise only the listed rectangles are repainted.
    if (region.empty()) {
      Renderer::paint(cr, *window, options);
    } else {
      Renderer::paintRegion(cr, *window, region, options);
    }
    cairo_destroy(cr);
    // Flushing before the pixel data is read directly in matchesWholeRepaint.
    cairo_surface_flush(target);
  }

  // Whether the kept screen holds exactly what a whole repaint draws now.
  ::testing::AssertionResult matchesWholeRepaint() {
    cairo_surface_t* whole = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 600);
    paintInto(whole, {});
    // Both surfaces share format and size, so one stride serves both; rows may be padded past 400
    // × 4 bytes.
    const int stride = cairo_image_surface_get_stride(frame);
    const unsigned char* a = cairo_image_surface_get_data(frame);
    const unsigned char* b = cairo_image_surface_get_data(whole);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 400; ++x) {
        // Offset of pixel (x, y): y rows of stride bytes plus 4 bytes per ARGB32 pixel, computed
        // in ptrdiff_t.
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * stride + std::ptrdiff_t{x} * 4;
        if (std::memcmp(a + at, b + at, 4) != 0) {
          // Only the first differing pixel's position is kept, for the failure message.
          if (differing++ == 0) {
            firstX = x;
            firstY = y;
          }
        }
      }
    }
    cairo_surface_destroy(whole);
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " pixels differ, the first at (" << firstX << ", " << firstY << ")";
  }

  testing::TestHome home;
  std::shared_ptr<Window> window;
  std::shared_ptr<Label> label;
  std::shared_ptr<ScrollView> scroll;
  std::shared_ptr<View> row;
  std::shared_ptr<ImageView> farGif;
  std::shared_ptr<View> clip;
  std::shared_ptr<View> inClip;
  std::shared_ptr<View> tab;
  std::shared_ptr<ImageView> tabGif;
  cairo_surface_t* frame = nullptr;
};

// Both GIFs keep animating, yet neither counts as showing, so neither should ask for frames.
TEST_F(DamageTest, AStillScreenDrawsNothingWhileGifsPlayOffScreenAndOnAHiddenTab) {
  ASSERT_TRUE(farGif->isAnimating());
  ASSERT_TRUE(tabGif->isAnimating());
  EXPECT_FALSE(window->damage().isShowing(*farGif, now()));
  EXPECT_FALSE(window->damage().isShowing(*tabGif, now()));
  // Two seconds of run-loop time, a display refresh at a time: nothing is due, nothing damaged.
  int frames = 0;
  // 120 refreshes at 1/60 second each: two seconds; a frame counts if one is due or any damage is
  // collected.
  for (int i = 0; i < 120; ++i) {
    home.advance(1.0 / 60);
    if (window->damage().nextFrameDue(now()) <= now()) ++frames;
    if (!drawDamage().empty()) ++frames;
  }
  EXPECT_EQ(frames, 0);
  // Infinity means no frame is scheduled at all.
  EXPECT_EQ(window->damage().nextFrameDue(now()), std::numeric_limits<double>::infinity());

  // Scrolled back into view, the GIF shows the frame its clock has reached, and plays on.
  TouchDriver driver(*window);
  // Three upward drags of 100 points move the content far enough for the GIF at content y 400 to
  // enter the view; the wait lets the scrolling settle.
  driver.drag({100, 150}, {0, -100}, 0.25);
  driver.drag({100, 150}, {0, -100}, 0.25);
  driver.drag({100, 150}, {0, -100}, 0.25);
  driver.wait(2);
  drawDamage();
  ASSERT_TRUE(window->damage().isShowing(*farGif, now()));
  // The next GIF frame is due within its longest frame time, 0.2 seconds.
  const double due = window->damage().nextFrameDue(now());
  EXPECT_GT(due, now());
  EXPECT_LE(due, now() + 0.2);
  EXPECT_TRUE(matchesWholeRepaint());
}

TEST_F(DamageTest, AGifOnScreenDamagesItsOwnBoxAtEachOfItsFrames) {
  auto shown = ImageView::create({30.25, 200, 50, 40});
  shown->setImage(gif());
  window->addSubview(shown);
  drawDamage();
  const Rect box{30, 200, 50.5, 40};  // rounded out to whole pixels at scale 2
  // Steps follow the frame times and wrap round: 0.1, 0.1, 0.2, then the first frame's 0.1 again.
  // At scale 2 the box's x 30.25 is pixel 60.5, rounded out to 60 (30 points), and its right edge
  // 80.25 to pixel 161 (80.5 points), giving width 50.5.
  for (double step : {0.1, 0.1, 0.2, 0.1}) {
    const double due = window->damage().nextFrameDue(now());
    EXPECT_NEAR(due, now() + step, 1e-9);
    home.advance(due - now());
    EXPECT_EQ(drawDamage(), std::vector<Rect>{box});
    EXPECT_TRUE(matchesWholeRepaint());
  }
  // Between its frames nothing is damaged.
  home.advance(0.05);
  // 0.05 seconds is half of the next frame's 0.1, so no frame has come due.
  EXPECT_TRUE(drawDamage().empty());
}

TEST_F(DamageTest, ChangingALabelsTextDamagesThatLabelOnly) {
  label->setText("另一个标题");
  EXPECT_LE(window->damage().nextFrameDue(now()), now());
  // Only the label's frame is damaged, not the whole window.
  EXPECT_EQ(drawDamage(), (std::vector<Rect>{{10, 5, 120, 30.5}}));
  EXPECT_TRUE(matchesWholeRepaint());
  // The first draw consumed the damage; a second draw with no change collects nothing.
  EXPECT_TRUE(drawDamage().empty());
}

TEST_F(DamageTest, RepaintingTheDamageGivesTheWholeRepaintsPixels) {
  // The cases run in order on one window, each on the state the last left: the subview re-added is
  // the one just removed, and the move back into the clip follows the move out of it.
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"scroll",
       [&] {
         scroll->setContentOffset({0, 37});
       }},
      {"alpha", [&] { row->setAlpha(0.4); }},
      {"subview removed", [&] { inClip->removeFromSuperview(); }},
      {"subview added", [&] { clip->addSubview(inClip); }},
      {"text taller than its label",
       [&] {
         // Eight points is shorter than the text, so the text overflows the label's frame.
         label->setFrame({10, 5, 120, 8});
       }},
      {"text changed in it", [&] { label->setText("第二行"); }},
      {"transform", [&] { label->setTransform(AffineTransform::makeRotation(0.3)); }},
      {"moved out of a clip",
       [&] {
         // x 120 lies past the clip's 100-point width, so the view is clipped away entirely.
         inClip->setFrame({120, 10, 30, 30});
       }},
      {"moved back into it",
       [&] {
         inClip->setFrame({60, 20, 30, 30});
       }},
      {"hidden tab shown", [&] { tab->setHidden(false); }},
      {"superview moved",
       [&] {
         clip->setFrame({40, 175, 100, 50});
       }},
      {"corner radius", [&] { clip->layer()->setCornerRadius(12); }},
      {"shadow",
       [&] {
         row->layer()->setShadowOpacity(0.8);
         row->layer()->setShadowRadius(6);
       }},
      {"background", [&] { window->setBackgroundColor(Color::fromRGB(250, 250, 210)); }},
  };
  for (const auto& [name, change] : cases) {
    change();
    const std::vector<Rect> region = drawDamage();
    EXPECT_FALSE(region.empty()) << name;
    EXPECT_TRUE(matchesWholeRepaint()) << name;
  }
}

TEST_F(DamageTest, AnAnimationRepaintsEachFrameUntilItEnds) {
  // A half-second animation drawn at 1/60 second per frame gives about 30 frames, hence the 29 to
  // 32 bound below.
  View::animate(0.5, [&] { inClip->setFrame({60, 5, 30, 30}); });
  int frames = 0;
  // The loop runs while a frame is due within the next refresh, with 100 frames as a cap.
  while (window->damage().nextFrameDue(now()) <= now() + 1.0 / 60 && frames < 100) {
    home.advance(1.0 / 60);
    const std::vector<Rect> region = drawDamage();
    ASSERT_FALSE(region.empty());
    // Inside the clipping box that holds it.
    EXPECT_TRUE(Rect(20, 170, 100, 50).intersection(region[0]) == region[0]);
    ASSERT_TRUE(matchesWholeRepaint()) << "frame " << frames;
    ++frames;
  }
  EXPECT_GE(frames, 29);
  EXPECT_LE(frames, 32);
  EXPECT_EQ(window->damage().nextFrameDue(now()), std::numeric_limits<double>::infinity());
}

// A view subclass that only counts its layoutSubviews calls.
TEST_F(DamageTest, LayoutRunsOnlyWhenAsked) {
  struct Counting : View {
    int passes = 0;
    void layoutSubviews() override { ++passes; }
  };
  auto counting = std::make_shared<Counting>();
  window->addSubview(counting);
  window->layoutPass();
  // Counted after a first pass, since adding the view may itself ask for layout.
  const int settled = counting->passes;
  for (int i = 0; i < 10; ++i) {
    home.advance(1.0 / 60);
    window->layoutPass();
  }
  // Ten refreshes with nothing marked cause no further layout.
  EXPECT_EQ(counting->passes, settled);
  counting->setNeedsLayout();
  window->layoutPass();
  EXPECT_EQ(counting->passes, settled + 1);
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

TEST_F(DamageTest, AScrollStepMovesThePaintedPixelsAndRepaintsWhatCameIntoViewAndWhatLiesOver) {
  // A view over the list, painted after it.
  auto over = View::create({150, 60, 40, 40});
  over->setBackgroundColor(Color::fromRGB(0, 128, 0));
  window->addSubview(over);
  std::vector<WindowMove> moves;
  // A first frame with moves, so the new view is painted and the damage cleared.
  drawDamageMoving(moves);
  // Its first scroll tells the window of it: repainted whole.
  scroll->setContentOffset({0, 4});
  drawDamageMoving(moves);
  EXPECT_TRUE(moves.empty());
  EXPECT_TRUE(matchesWholeRepaint());

  // The list's first frame; the damage may lie in it or in the current frame once the list itself
  // moves.
  const Rect list = scroll->frame();
  struct Step {
    const char* name;
    std::function<void()> change;
    // The move expected (none: the list's region is repainted instead).
    std::optional<Point> moved;
  };
  const std::vector<Step> steps = {
      {"down by whole pixels",
       [&] {
         // From offset 4 to 24.5 the content goes up by 20.5 points, 41 pixels at scale 2, so the
         // pixels can be moved.
         scroll->setContentOffset({0, 24.5});
       },
       Point{0, -20.5}},
      {"up by whole pixels",
       [&] {
         // From 24.5 back to 10 the content moves down by 14.5 points, 29 pixels.
         scroll->setContentOffset({0, 10});
       },
       Point{0, 14.5}},
      {"sideways and down",
       [&] {
         // From (0, 10) to (3, 12) the move is (-3, -2).
         scroll->setContentOffset({3, 12});
       },
       Point{-3, -2}},
      {"fractional",
       [&] {
         // From 10 to 17.25 is 7.25 points, 14.5 pixels; half a pixel cannot be moved, so the list
         // is repainted.
         scroll->setContentOffset({0, 17.25});
       },
       std::nullopt},
      {"by whole pixels from there",
       [&] {
         // From 17.25 to 30.25 is 13 points, 26 whole pixels, so moving resumes.
         scroll->setContentOffset({0, 30.25});
       },
       Point{0, -13}},
      {"a row inside changed on the way",
       [&] {
         row->setBackgroundColor(Color::fromRGB(200, 0, 200));
         // The recoloured row is repainted after the 15-point move.
         scroll->setContentOffset({0, 45.25});
       },
       Point{0, -15}},
      {"under a view that moved",
       [&] {
         over->setFrame({120, 90, 40, 40});
         // The overlying view's old and new places are repainted on top of the moved pixels.
         scroll->setContentOffset({0, 60.25});
       },
       Point{0, -15}},
      {"the list itself moved",
       [&] {
         // A changed frame means the old pixels are not where the list now is, so no move is made.
         scroll->setFrame({0, 42, 200, 118});
         scroll->setContentOffset({0, 70});
       },
       std::nullopt},
      {"the list fading", [&] { scroll->setAlpha(0.5); }, std::nullopt},
      {"faded",
       [&] {
         // Even without a change in alpha, the translucent list is repainted rather than moved.
         scroll->setContentOffset({0, 80});
       },
       std::nullopt},
  };
  for (const Step& step : steps) {
    step.change();
    const std::vector<Rect> region = drawDamageMoving(moves);
    EXPECT_TRUE(matchesWholeRepaint()) << step.name;
    const Rect shown = scroll->frame();
    double painted = 0;
    for (const Rect& r : region) {
      painted += r.width() * r.height();
      EXPECT_TRUE(r.intersection(shown.unionWith(list)) == r)
          << step.name << ": the damage stays inside the list";
    }
    if (!step.moved) {
      EXPECT_TRUE(moves.empty()) << step.name;
      continue;
    }
    // Exactly one move, covering the list's current frame.
    ASSERT_EQ(moves.size(), 1u) << step.name;
    EXPECT_EQ(moves[0].rect, shown) << step.name;
    EXPECT_EQ(moves[0].delta, *step.moved) << step.name;
    // The band that came into view, what changed inside and what lies over: never the list.
    EXPECT_LT(painted, shown.width() * shown.height() * 0.75) << step.name;
  }
}

}  // namespace
}  // namespace kit
