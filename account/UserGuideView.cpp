/*
 * Builds and shows the full-window guide overlays. show compares the bundle's short version with
 * the one stored in user defaults; when they differ, it adds a first-page overlay to the key
 * window and stores the new version. showSecondGuidePageWithPoint adds a second-page overlay
 * unconditionally. setupWithPoint lays out the picture, the bubble and the button for either page
 * and tags the button 1 or 2. close reads that tag to decide whether to post "getPoint".
 */
#include "account/UserGuideView.h"

#include <nlohmann/json.hpp>

#include "common/ScreenMetrics.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/Application.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Window.h"

namespace mirthly {

namespace {

// The defaults key holding the version the first page was last shown for (it reuses the name
// of the bundle's version key).
constexpr const char* kShownVersionKey = "CFBundleShortVersionString";
constexpr const char* kGetPoint = "getPoint";

constexpr double kButtonWidth = 149;
constexpr double kButtonHeight = 58;

}  // namespace

UserGuideView::UserGuideView(const kit::Rect& frame) : kit::View(frame) {}

std::shared_ptr<UserGuideView> UserGuideView::create(kit::Point point) {
  auto window = kit::Application::shared().keyWindow();
  auto view = std::make_shared<UserGuideView>(window ? window->bounds() : kit::Rect{});
  view->setBackgroundColor(kit::Color::black().withAlpha(0.75));
  view->setupWithPoint(point);
  return view;
}

void UserGuideView::show() {
  std::string version = kit::Bundle::main().infoValue("CFBundleShortVersionString");
  auto& defaults = kit::UserDefaults::standard();
  auto stored = defaults.objectForKey(kShownVersionKey);
  if (stored && stored->is_string() && stored->get<std::string>() == version) return;
  // The point {0, 0} has an x below 5, which selects the first page's layout.
  auto guide = create({0, 0});
  if (auto window = kit::Application::shared().keyWindow()) window->addSubview(guide);
  defaults.setString(kShownVersionKey, version);
  defaults.synchronize();
}

void UserGuideView::showSecondGuidePageWithPoint(kit::Point point) {
  auto guide = create(point);
  if (auto window = kit::Application::shared().keyWindow()) window->addSubview(guide);
}

void UserGuideView::setupWithPoint(kit::Point point) {
  const double W = bounds().width();
  const double H = bounds().height();
  myImgView_ = kit::ImageView::create();
  guideImgView_ = kit::ImageView::create();
  konwnBtn_ = kit::Button::create(kit::ButtonType::Custom);
  if (point.x < 5) {
    myImgView_->setFrame({3, 22, 40, 40});
    myImgView_->setImage(kit::namedImage("my2"));
    guideImgView_->setFrame({22, 48, 194, 104});
    guideImgView_->setImage(kit::namedImage("img"));
    // Centres the button horizontally, and vertically in the area below the bars plus 40 points.
    // With W 375, H 667 and a bar height of 64, it lands at x 113, y 356.5.
    konwnBtn_->setFrame({(W - kButtonWidth) / 2,
                         (H - kButtonHeight - ScreenMetrics::kBarsHeight - 40) / 2 +
                             ScreenMetrics::kBarsHeight + 40,
                         kButtonWidth, kButtonHeight});
    konwnBtn_->setImage(kit::namedImage("btn"), kit::ControlStateNormal);
    konwnBtn_->setTag(1);
  } else {
    myImgView_->setFrame({point.x, point.y, 60, 47});
    myImgView_->setImage(kit::namedImage("share-1"));
    // Its right edge 5 points left of the picture's right edge.
    guideImgView_->setFrame({point.x + 60 - 215 - 5, point.y - 130, 215, 118});
    guideImgView_->setImage(kit::namedImage("img2"));
    // Example with point (300, 500): the bubble sits at (140, 370), above the picture. The button
    // sits 15 points below the 47-point picture, at y 562, centred horizontally.
    konwnBtn_->setFrame({(W - kButtonWidth) / 2, point.y + 47 + 15, kButtonWidth, kButtonHeight});
    konwnBtn_->setImage(kit::namedImage("btn2"), kit::ControlStateNormal);
    konwnBtn_->setTag(2);
  }
  konwnBtn_->addTarget(
      kit::weakly(this, [](UserGuideView& self, kit::Control& sender) { self.close(sender); }),
      kit::ControlEventTouchUpInside);
  addSubview(myImgView_);
  addSubview(guideImgView_);
  addSubview(konwnBtn_);
}

void UserGuideView::close(kit::Control& sender) {
  // Holds a strong reference, so removing the overlay from the window cannot destroy it, or the
  // button passed in as sender, before the tag is read.
  auto keep = shared_from_this();
  removeFromSuperview();
  if (sender.tag() == 1) kit::NotificationCenter::defaultCenter().post(kGetPoint);
}

}  // namespace mirthly
