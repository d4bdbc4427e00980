/*
 * Builds and runs the share sheet. create() checks that the two button lists match, makes the
 * dimmed full-screen view with a tap that closes it, and keeps one of the two delegates. It then
 * calls buildPanel(), which lays out the bottom panel, tags each button with a running index and
 * starts the panel's slide-up. A button tap goes through didClickOnImageIndex(), which uses the
 * tag and the has-cancel flag to tell cancel from image buttons, notifies the kept delegate, then
 * calls tappedCancel() to slide the panel away and remove the sheet.
 */
#include "common/VexActivity.h"

#include "common/ImageCustom.h"
#include "common/VexActivityItem.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Weakly.h"
#include "kit/media/NamedImages.h"
#include "kit/services/ShareService.h"
#include "kit/ui/Application.h"
#include "kit/ui/Label.h"
#include "kit/ui/LayerAnimation.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace mirthly {

namespace {

// A 75-point button in a 95-point row step leaves 20 points between rows.
constexpr double kButtonWidth = 70;
constexpr double kButtonHeight = 75;
constexpr double kRowStep = 95;

}  // namespace

// The sheet spans the screen, so its dimmed area catches a tap anywhere outside the panel.
VexActivity::VexActivity() : kit::View(kit::Screen::main().bounds()) {}

std::shared_ptr<VexActivity> VexActivity::create(
    const std::optional<std::string>& title, std::weak_ptr<VexActivityDelegate> delegate,
    std::weak_ptr<VexActivityOtherDelegate> otherDelegate,
    const std::optional<std::string>& cancelButtonTitle,
    const std::vector<std::string>& ShareButtonTitles,
    const std::vector<std::string>& ShareButtonImagesName) {
  // Button i takes titles[i] and images[i], so lists of different lengths would read past the
  // shorter one.
  if (ShareButtonTitles.size() != ShareButtonImagesName.size()) {
    kit::log::warning("share sheet refused: " + std::to_string(ShareButtonTitles.size()) +
                      " button titles for " + std::to_string(ShareButtonImagesName.size()) +
                      " images");
    return nullptr;
  }
  auto sheet = std::make_shared<VexActivity>();
  sheet->setBackgroundColor(kit::Color::black().withAlpha(0.2));
  sheet->setUserInteractionEnabled(true);
  auto tap = kit::TapGestureRecognizer::create();
  // A tap on the dimmed area slides the sheet away without calling either delegate.
  tap->addTarget(
      kit::weakly(sheet, [](VexActivity& self, kit::GestureRecognizer&) { self.tappedCancel(); }));
  sheet->addGestureRecognizer(tap);
  // Only one listener is stored. When the delegate is alive at creation, the other delegate is
  // dropped, so one tap never reaches both.
  if (!delegate.expired()) {
    sheet->delegate_ = std::move(delegate);
  } else {
    sheet->otherDelegate_ = std::move(otherDelegate);
  }
  sheet->buildPanel(title, cancelButtonTitle, ShareButtonTitles, ShareButtonImagesName);
  return sheet;
}

void VexActivity::buildPanel(const std::optional<std::string>& title,
                             const std::optional<std::string>& cancelButtonTitle,
                             const std::vector<std::string>& titles,
                             const std::vector<std::string>& images) {
  // Layout uses the screen's size, not the sheet's frame.
  const double S = kit::Screen::main().bounds().width();
  const double H = kit::Screen::main().bounds().height();
  // The flags and the running tag counter start from zero for this build. didClickOnImageIndex()
  // later reads them.
  isHadTitle_ = false;
  isHadShareButton_ = false;
  isHadCancelButton_ = false;
  VexActivityHeight_ = 0;
  postionIndexNumber_ = 0;

  // The panel starts just below the bottom edge with zero height. The animation at the end grows
  // it upward to VexActivityHeight_.
  backGroundView_ = kit::View::create(kit::Rect(0, H, S, 0));
  backGroundView_->setBackgroundColor(kit::Color::fromRGB(243, 240, 235));
  // A tap on the panel outside the buttons is swallowed here instead of closing the sheet.
  auto panelTap = kit::TapGestureRecognizer::create();
  panelTap->addTarget(kit::weakly(
      this, [](VexActivity& self, kit::GestureRecognizer&) { self.tappedBackGroundView(); }));
  backGroundView_->addGestureRecognizer(panelTap);
  addSubview(backGroundView_);

  if (title) {
    isHadTitle_ = true;
    auto label = kit::Label::create(kit::Rect(10, 10, S - 20, 35));
    label->setBackgroundColor(kit::Color::clear());
    label->setTextAlignment(kit::TextAlignment::Center);
    label->setFont(kit::Font::systemFont(15));
    label->setText(*title);
    label->setTextColor(kit::Color::fromRGB(255, 63, 63));
    label->setNumberOfLines(2);
    backGroundView_->addSubview(label);
    // A 10-point margin above the label, 35 points of label and 10 below make 55, the top the
    // buttons use after a title.
    VexActivityHeight_ += 20 + 35;
  }

  if (!images.empty()) {
    isHadShareButton_ = true;
    const double top = isHadTitle_ ? 55 : 20;
    // Four columns and five equal gaps. On a 375-point screen the gap is (375 - 280) / 5 = 19, so
    // the columns start at 19, 108, 197 and 286.
    const double gap = (S - 4 * kButtonWidth) / 5;
    const bool wechat = kit::ShareService::shared().isWeChatInstalled();
    const bool qq = kit::ShareService::shared().isQQInstalled();
    for (size_t i = 0; i < images.size(); ++i) {
      // Button i sits in row i / 4 and column i % 4. For example, i = 5 is row 1, column 1, at y =
      // top + 95.
      const size_t rowIndex = i / 4;
      const double row = static_cast<double>(rowIndex);
      const double column = static_cast<double>(i % 4);
      auto item = VexActivityItem::create(kit::Rect(
          gap + column * (gap + kButtonWidth), top + row * kRowStep, kButtonWidth, kButtonHeight));
      // Disabling depends on position alone: indices 0 and 1 without WeChat, 3 and 4 without QQ.
      // Index 2 and indices from 5 on are never disabled here.
      if (((i == 0 || i == 1) && !wechat) || ((i == 3 || i == 4) && !qq)) item->setEnabled(false);
      // Tags run from 0 in button order, and the delegate receives the tag as the image index.
      item->setTag(static_cast<int>(postionIndexNumber_));
      item->addTarget(kit::weakly(this,
                                  [](VexActivity& self, kit::Control& sender) {
                                    self.didClickOnImageIndex(static_cast<kit::Button&>(sender));
                                  }),
                      kit::ControlEventTouchUpInside);
      item->setTitle(titles[i], kit::ControlStateNormal);
      item->titleLabel()->setFont(kit::Font::systemFont(13));
      item->titleLabel()->setTextAlignment(kit::TextAlignment::Center);
      item->setTitleColor(kit::Color::fromRGB(51, 51, 51), kit::ControlStateNormal);
      item->setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
      item->setImage(kit::imageNamed(images[i]), kit::ControlStateNormal);

      // Key times are fractions of the 0.6-second duration. The scale therefore climbs from 0.25
      // to 1 over the first 0.36 seconds, then stays at 1.
      auto appear = kit::KeyframeAnimation::create("transform.scale");
      appear->values = {0.25, 0.5, 0.75, 1};
      appear->keyTimes = {0, 0.2, 0.4, 0.6};
      appear->timingFunction = kit::TimingFunction::Linear;
      appear->duration = 0.6;
      item->layer()->setAnchorPoint({0.5, 0.5});
      item->layer()->addAnimation(appear, "buttonAppear");

      backGroundView_->addSubview(item);
      ++postionIndexNumber_;
    }
    // Rounds up: 5 images make 2 rows, giving a height of 2 * 95 + 55 = 245 after a title.
    const size_t rowCount = (images.size() + 3) / 4;
    const double rows = static_cast<double>(rowCount);
    VexActivityHeight_ = rows * kRowStep + top;
  }

  if (cancelButtonTitle) {
    isHadCancelButton_ = true;
    auto cancel = kit::Button::create(kit::ButtonType::Custom, kit::Rect(20, 0, S - 40, 40));
    cancel->layer()->setMasksToBounds(true);
    cancel->layer()->setCornerRadius(5);
    cancel->layer()->setBorderWidth(0.5);
    cancel->layer()->setBorderColor(kit::Color::fromRGB(200, 197, 192));
    cancel->setBackgroundImage(imageWithColor(kit::Color::fromRGB(250, 250, 250)),
                               kit::ControlStateNormal);
    cancel->setTitle(*cancelButtonTitle, kit::ControlStateNormal);
    cancel->titleLabel()->setFont(kit::Font::systemFont(17));
    cancel->setTitleColor(kit::Color::fromRGB(57, 56, 62), kit::ControlStateNormal);
    // The cancel button takes the tag after the last image. Once built, its tag equals
    // postionIndexNumber_ - 1, which is how taps recognise it.
    cancel->setTag(static_cast<int>(postionIndexNumber_));
    cancel->addTarget(kit::weakly(this,
                                  [](VexActivity& self, kit::Control& sender) {
                                    self.didClickOnImageIndex(static_cast<kit::Button&>(sender));
                                  }),
                      kit::ControlEventTouchUpInside);
    // Below a title or buttons, the cancel button moves to the running height, which then grows by
    // the button's 40 points plus a 20-point margin. Alone, it stays at y = 0 in an 80-point
    // panel.
    if (isHadTitle_ || isHadShareButton_) {
      kit::Rect frame = cancel->frame();
      frame.origin.y = VexActivityHeight_;
      cancel->setFrame(frame);
      VexActivityHeight_ += 40 + 20;
    } else {
      VexActivityHeight_ += 40 + 40;
    }
    backGroundView_->addSubview(cancel);
    ++postionIndexNumber_;
  }

  const double height = VexActivityHeight_;
  auto panel = backGroundView_;
  // The block captures the panel and sizes by value, so it does not read members when it runs.
  kit::View::animate(slideSeconds, [panel, S, H, height] {
    panel->setFrame(kit::Rect(0, H - height, S, height));
  });
}

// The argument is ignored; the target view is looked up on each call. Any missing link in the
// chain ends the call with a warning.
void VexActivity::showInWindow(const std::shared_ptr<kit::View>&) {
  auto appDelegate = kit::Application::shared().delegate();
  auto window = appDelegate ? appDelegate->window() : nullptr;
  auto root = window ? window->rootViewController() : nullptr;
  if (!root) {
    kit::log::warning("share sheet: the application has no window to show it in");
    return;
  }
  showInView(root->view());
}

void VexActivity::showInView(const std::shared_ptr<kit::View>& view) {
  if (!view) return;
  // After this, the parent's subview list holds the strong reference to the sheet.
  view->addSubview(shared_from_this());
  isShow_ = true;
}

void VexActivity::didClickOnImageIndex(kit::Button& button) {
  // Keeps the sheet alive while the delegates run, whatever they do to the view tree.
  auto self = shared_from_this();
  const long tag = button.tag();
  // Without a cancel button, the last image button owns the tag postionIndexNumber_ - 1, so the
  // flag must be checked as well.
  const bool isCancel = isHadCancelButton_ && tag == postionIndexNumber_ - 1;
  // The delegates' bool results are ignored. create() stored at most one of the two delegates, so
  // at most one branch notifies.
  if (auto d = delegate()) {
    if (isCancel) {
      d->didClickOnCancelButton();
    } else {
      d->didClickOnImageIndex(tag);
    }
  }
  if (auto other = otherDelegate()) {
    if (isCancel) {
      other->didClickOnCancelButton();
    } else {
      other->didClickOnButtonIndex(tag);
    }
  }
  // Every button, cancel included, closes the sheet after the delegate returns.
  tappedCancel();
}

void VexActivity::tappedCancel() {
  const double S = kit::Screen::main().bounds().width();
  const double H = kit::Screen::main().bounds().height();
  auto panel = backGroundView_;
  // The sheet stays in the view tree while the panel slides off and the sheet fades. It is removed
  // and marked hidden only when the animation completes.
  kit::View::animate(
      slideSeconds,
      [this, panel, S, H] {
        panel->setFrame(kit::Rect(0, H, S, 0));
        setAlpha(0);
      },
      kit::weakly(this, [](VexActivity& self, bool) {
        self.removeFromSuperview();
        self.isShow_ = false;
      }));
}

// Does nothing, so a tap on the panel between buttons neither closes the sheet nor reaches a
// delegate.
void VexActivity::tappedBackGroundView() {}

}  // namespace mirthly
