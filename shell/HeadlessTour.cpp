/*
 * Drives a tour script against the app's key window with no display. Each step becomes a synthetic
 * touch, a keyboard edit, a back tap, a snapshot or a wait. To find text, it searches the view
 * tree with predicates over each view's dumped properties. It then checks visibility by walking
 * superviews, and checks reachability by hit-testing, so taps land only where a real touch would.
 * run stops at the first step that fails and prefixes its reason with the script line.
 */
#include "shell/HeadlessTour.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/foundation/FileManager.h"
#include "kit/foundation/RunLoop.h"
#include "kit/render/Renderer.h"
#include "kit/render/ViewTreeDump.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TouchDriver.h"
#include "kit/ui/Window.h"
#include "kit/web/WebView.h"
#include "shell/KeyboardInput.h"

namespace mirthly::shell {

namespace {

// Walks from the view up through every superview. One hidden ancestor, or one with alpha at or
// below 0.01, means the view is not showing.
bool isShowing(const kit::View& view) {
  for (const kit::View* v = &view; v != nullptr; v = v->superview().get()) {
    if (v->isHidden() || v->alpha() <= 0.01) return false;
  }
  return true;
}

// The text a view shows itself (a label's text, a button's title...).
bool showsText(const kit::View& view, const std::string& text) {
  // Reads the view's own dumped properties, so any kind of view that exports a text or title is
  // covered without casting.
  kit::Json entry = kit::Json::object();
  view.dumpProperties(entry);
  for (const char* key : {"text", "title"}) {
    const kit::Json* value = kit::lookup(entry, key);
    // An exact match, unlike holdsText's substring search, so a tap picks the view whose text is
    // exactly the step's.
    if (value != nullptr && value->is_string() && *value == text) return true;
  }
  return !view.accessibilityLabel().empty() && view.accessibilityLabel() == text;
}

// Whether a view's own text, title or label holds `text`, or, for a web page, one of the text
// runs or links it shows.
bool holdsText(const kit::View& view, const std::string& text) {
  auto holds = [&](const kit::Json* value) {
    return value != nullptr && value->is_string() &&
           value->get_ref<const std::string&>().find(text) != std::string::npos;
  };
  kit::Json entry = kit::Json::object();
  view.dumpProperties(entry);
  if (holds(kit::lookup(entry, "text")) || holds(kit::lookup(entry, "title"))) return true;
  // A web view's dump carries a page object whose texts and links arrays hold runs; any run whose
  // text contains `text` counts.
  if (const kit::Json* page = kit::lookup(entry, "page"); page != nullptr && page->is_object()) {
    for (const char* part : {"texts", "links"}) {
      const kit::Json* runs = kit::lookup(*page, part);
      if (runs == nullptr || !runs->is_array()) continue;
      for (const kit::Json& run : *runs) {
        if (run.is_object() && holds(kit::lookup(run, "text"))) return true;
      }
    }
  }
  return view.accessibilityLabel().find(text) != std::string::npos;
}

// The navigation controller on top: the last one met walking down from the window's root
// through what each controller presents.
std::shared_ptr<kit::NavigationController> topNavigationController(kit::Window& window) {
  std::shared_ptr<kit::NavigationController> found;
  for (auto controller = window.rootViewController(); controller;
       controller = controller->presentedViewController()) {
    // Keeps overwriting while it walks, so a controller presented on top wins over the root's.
    if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(controller)) found = nav;
  }
  return found;
}

// The leftmost button shown in `bar`.
std::shared_ptr<kit::Button> leftmostButton(kit::View& bar) {
  std::shared_ptr<kit::Button> best;
  double bestX = 0;
  for (const auto& button : bar.findAll<kit::Button>(isShowing, kit::View::Search::ShownOnly)) {
    // Compares in window coordinates, so buttons in different containers of the bar share one
    // axis.
    const double x = button->convertRectTo(button->bounds(), nullptr).x();
    if (!best || x < bestX) {
      best = button;
      bestX = x;
    }
  }
  return best;
}

}  // namespace

std::optional<kit::Point> HeadlessTour::findPageText(kit::View& root, const std::string& text) {
  const std::vector<std::shared_ptr<kit::WebView>> pages = root.findAll<kit::WebView>();
  // Painted last is frontmost.
  for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
    if (!isShowing(**it)) continue;
    const auto point = (*it)->windowPointOfText(text);
    if (!point) continue;
    // The hit test at the text's point must land inside this page; a view covering the text makes
    // the page skip to the next.
    const std::shared_ptr<kit::View> hit = root.hitTest(root.convertPointFrom(*point, nullptr));
    if (hit && hit->isDescendantOfView(it->get())) return point;
  }
  return std::nullopt;
}

HeadlessTour::HeadlessTour(std::filesystem::path outDir, Console console)
    : outDir_(std::move(outDir)), console_(std::move(console)) {}

void HeadlessTour::wait(double seconds) {
  kit::RunLoop& loop = kit::RunLoop::main();
  // Without a manual clock, the loop simply runs for real seconds.
  if (!loop.hasManualClock()) {
    loop.runUntil([] { return false; }, seconds);
    return;
  }
  // Rounds to whole frames: 0.5 s gives 30 frames, and anything under half a frame gives none.
  const int frames = static_cast<int>(std::lround(seconds / kFrame));
  for (int i = 0; i < frames; ++i) {
    // Real time for the work of other threads, then the frame's timers in order.
    loop.runUntil([] { return false; }, kFrame);
    loop.advance(kFrame);
  }
  // Advancing by zero still lets timers already due fire, so wait(0) gives queued work its turn.
  loop.advance(0);
}

bool HeadlessTour::isTextShown(kit::View& root, const std::string& text) {
  const auto views =
      root.findAll<kit::View>([&](const kit::View& view) { return holdsText(view, text); });
  // In sight: not hidden, and within the window (a list page beside the one on show is not).
  const kit::Rect sight = root.convertRectTo(root.bounds(), nullptr);
  return std::any_of(views.begin(), views.end(), [&](const std::shared_ptr<kit::View>& view) {
    const kit::Rect at = view->convertRectTo(view->bounds(), nullptr).intersection(sight);
    return isShowing(*view) && at.width() > 0 && at.height() > 0;
  });
}

bool HeadlessTour::waitForText(kit::Window& window, const std::string& text, double seconds) {
  // Counted in frames of app time: the bound holds however slowly the machine runs them.
  const int frames = static_cast<int>(std::ceil(seconds / kFrame));
  for (int i = 0;; ++i) {
    window.layoutPass();
    if (isTextShown(window, text)) return true;
    // The check runs before each wait and once more after the last frame, so text already shown
    // succeeds at once.
    if (i >= frames) return false;
    wait(kFrame);
  }
}

std::shared_ptr<kit::View> HeadlessTour::findViewShowingText(kit::View& root,
                                                             const std::string& text) {
  const std::vector<std::shared_ptr<kit::View>> matches =
      root.findAll<kit::View>([&](const kit::View& view) { return showsText(view, text); });
  // Painted last is frontmost.
  for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
    const std::shared_ptr<kit::View>& view = *it;
    if (!isShowing(*view)) continue;
    const kit::Point center = kit::TouchDriver::centerOf(*view);
    // Converts the window-space centre into root coordinates, where hitTest expects it.
    const kit::Point inRoot = root.convertPointFrom(center, nullptr);
    const std::shared_ptr<kit::View> hit = root.hitTest(inRoot);
    // A touch there must reach the view, the control around it or a part of it.
    if (hit && (hit == view || view->isDescendantOfView(hit.get()) ||
                hit->isDescendantOfView(view.get()))) {
      return view;
    }
  }
  return nullptr;
}

bool HeadlessTour::run(const TourScript& script, std::string* error) {
  for (const TourStep& step : script.steps()) {
    std::string why;
    if (!perform(step, &why)) {
      // The reason is prefixed with the script line of the failing step.
      if (error) *error = "line " + std::to_string(step.line) + ": " + why;
      return false;
    }
  }
  return true;
}

bool HeadlessTour::perform(const TourStep& step, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Handled before looking for a window, so a wait works even while the app has none.
  if (step.kind == TourStep::Kind::Wait) {
    wait(step.seconds);
    return true;
  }
  const std::shared_ptr<kit::Window> window = kit::Application::shared().keyWindow();
  if (!window) return fail("the app has no window");
  kit::TouchDriver touches(*window);
  // Views are found where they will be drawn.
  window->layoutPass();

  switch (step.kind) {
    // Already handled above; it is listed so the switch names every kind.
    case TourStep::Kind::Wait:
      return true;
    case TourStep::Kind::WaitFor: {
      if (waitForText(*window, step.text, step.seconds)) return true;
      std::ostringstream bound;
      // The stream prints the bound in short form, for example 5 rather than 5.000000.
      bound << step.seconds;
      return fail("\"" + step.text + "\" did not show within " + bound.str() + " seconds");
    }
    case TourStep::Kind::Tap: {
      // Views are tried before web pages, so a native control showing the exact text takes the
      // tap.
      if (const auto view = findViewShowingText(*window, step.text)) {
        touches.tap(kit::TouchDriver::centerOf(*view));
        return true;
      }
      // Links and buttons inside a web page are no views of their own.
      if (const auto point = findPageText(*window, step.text)) {
        touches.tap(*point);
        return true;
      }
      return fail("no visible view shows \"" + step.text + "\"");
    }
    case TourStep::Kind::TapAt:
      touches.tap({step.x, step.y});
      return true;
    case TourStep::Kind::Drag:
      touches.drag({step.x, step.y}, {step.dx, step.dy});
      return true;
    case TourStep::Kind::DoubleTap:
      touches.doubleTap({step.x, step.y});
      return true;
    case TourStep::Kind::LongPress:
      touches.longPress({step.x, step.y}, step.seconds);
      return true;
    case TourStep::Kind::Swipe:
      touches.swipe({step.x, step.y}, {step.dx, step.dy});
      return true;
    case TourStep::Kind::Pinch:
      touches.pinch({step.x, step.y}, step.scale);
      return true;
    case TourStep::Kind::Type:
      if (!KeyboardInput::insertText(*window, step.text)) return fail("nothing takes typing now");
      // Gives work queued by the edit its turn before the next step.
      wait(0);
      return true;
    case TourStep::Kind::Return:
      if (!KeyboardInput::pressReturn(*window)) return fail("nothing takes typing now");
      wait(0);
      return true;
    case TourStep::Kind::Back:
      return back(*window, error);
    case TourStep::Kind::Snap:
      return snap(*window, step.text, error);
  }
  return fail("unknown step");
}

bool HeadlessTour::back(kit::Window& window, std::string* error) {
  const auto nav = topNavigationController(window);
  // Going back needs at least two controllers on the stack and a visible bar to hold the button.
  if (!nav || nav->viewControllers().size() < 2 || nav->isNavigationBarHidden()) {
    if (error) *error = "there is no screen to go back from";
    return false;
  }
  // The back button is the bar's leftmost button, the default one or a screen's own.
  const std::shared_ptr<kit::Button> button = leftmostButton(*nav->navigationBar());
  if (!button) {
    if (error) *error = "the navigation bar shows no back button";
    return false;
  }
  kit::TouchDriver(window).tap(*button);
  return true;
}

bool HeadlessTour::snap(kit::Window& window, const std::string& name, std::string* error) {
  // Checked before anything is created or written.
  if (!TourScript::isSafeSnapName(name)) {
    if (error) *error = "bad snapshot name";
    return false;
  }
  std::string why;
  if (!kit::files::createDirectories(outDir_, &why)) {
    if (error) *error = "cannot make " + outDir_.string() + ": " + why;
    return false;
  }
  const std::filesystem::path png = outDir_ / (name + ".png");
  const std::filesystem::path json = outDir_ / (name + ".json");
  // Laid out before rendering, so the picture and the tree dump describe the same layout.
  window.layoutPass();
  if (!kit::Renderer::writePng(window, png)) {
    if (error) *error = "cannot write " + png.string();
    return false;
  }
  // Texts may come from a settings file or a server: broken UTF-8 is written replaced.
  const std::string tree =
      kit::dumpViewTree(window).dump(2, ' ', false, kit::Json::error_handler_t::replace);
  if (!kit::files::writeAtomically(json, tree + "\n")) {
    if (error) *error = "cannot write " + json.string();
    return false;
  }
  // The console is optional; without one, snapshots are written silently.
  if (console_) console_("snap " + name + ": " + png.string() + " " + json.string());
  return true;
}

}  // namespace mirthly::shell
