/*
 * Shows the settings screen: a two-section table with an about row and a cache row, plus a
 * sign-out button for a signed-in member. The screen serves as its own table data source and
 * delegate and as its own alert delegate, and confirming the cache alert leads to deleteCache.
 * Deletion runs on a global queue and sends each changed progress text to the overlay on the main
 * queue. It ends in clearCacheSuccess, which shows the outcome and puts the remaining size into
 * the cache label.
 */
#include "account/SettingViewController.h"

#include <nlohmann/json.hpp>

#include "common/BackButton.h"
#include "common/ImageCustom.h"
#include "common/MemberSession.h"
#include "common/MirthlyRequest.h"
#include "common/ScreenMetrics.h"
#include "common/ScreenRegistry.h"
#include "common/Theme.h"
#include "kit/foundation/Dispatch.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Values.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"

namespace mirthly {

namespace {

const kit::Color kBackground = kit::Color::fromRGB(235, 235, 235);
constexpr double kRowHeight = 64;
constexpr double kFooterHeight = 22;
constexpr const char* kAlertTitle = "Mirthly提醒您";

}  // namespace

SettingViewController::SettingViewController() = default;

std::shared_ptr<SettingViewController> SettingViewController::create() {
  return std::make_shared<SettingViewController>();
}

std::shared_ptr<SettingViewController> SettingViewController::self() {
  return std::static_pointer_cast<SettingViewController>(shared_from_this());
}

void SettingViewController::viewDidLoad() {
  kit::ViewController::viewDidLoad();
  view()->setBackgroundColor(kBackground);
  // Both lists are indexed by section, so they must keep the same order and length as the two
  // sections.
  titles = {"关于我们", "清除缓存"};
  images = {"about", "clear"};
  initnavigationBar();
  inittableView();

  const double w = ScreenMetrics::width();
  // y 172 is the table's height of 150 plus one footer height of 22, which leaves a band of view
  // background between the table and the button.
  logoffButton_ = kit::Button::create(kit::ButtonType::Custom, {15, 172, w - 30, 44});
  logoffButton_->setBackgroundImage(imageWithColor(kit::Color::fromRGB(38, 158, 234)));
  logoffButton_->layer()->setCornerRadius(3);
  logoffButton_->setClipsToBounds(true);
  logoffButton_->setTitle("退出当前登录");
  logoffButton_->setTitleColor(kit::Color::white());
  logoffButton_->setTitleColor(kit::Color::lightGray(), kit::ControlStateHighlighted);
  logoffButton_->addTarget(
      kit::weakly(this, [](SettingViewController& screen, kit::Control&) { screen.logoff(); }),
      kit::ControlEventTouchUpInside);
  // Decided once: a member who signs in elsewhere meanwhile sees it the next time.
  logoffButton_->setHidden(!MemberSession::isLoggedIn());
  view()->addSubview(logoffButton_);
}

void SettingViewController::viewWillAppear(bool animated) {
  kit::ViewController::viewWillAppear(animated);
  // The edge swipe still goes back although the back button is our own.
  if (auto navigation = navigationController())
    navigation->interactivePopGestureRecognizer()->setDelegate({});
}

void SettingViewController::initnavigationBar() {
  const kit::BarTextAttributes titleAttributes{kit::Font::systemFont(20), kit::Color::white()};
  // The theme colour goes both to the shared appearance and directly to the bar this screen sits
  // in.
  kit::NavigationBar::appearance().barTintColor = Theme::color();
  if (auto navigation = navigationController()) {
    const auto& bar = navigation->navigationBar();
    bar->setTitleTextAttributes(titleAttributes);
    bar->setTranslucent(false);
    bar->setBarTintColor(Theme::color());
  }
  setTitle("设置");

  BackButton::install(*navigationItem(), -8,
                      kit::weakly(this, [](SettingViewController& screen) { screen.back(); }));
}

void SettingViewController::inittableView() {
  tableView_ =
      kit::TableView::create({0, 0, ScreenMetrics::width(), 2 * kRowHeight + kFooterHeight});
  tableView_->setBackgroundColor(kit::Color::white());
  tableView_->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
  tableView_->setSeparatorInset({0, 0, 0, 0});
  tableView_->setScrollEnabled(false);
  // The table holds the screen only weakly. self() relies on shared_from_this, so the screen must
  // already be owned by a shared pointer, as create provides.
  tableView_->setDelegate(std::weak_ptr<kit::TableViewDelegate>(self()));
  tableView_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(self()));
  view()->addSubview(tableView_);
}

// --- The table ---

long SettingViewController::numberOfSectionsInTableView(kit::TableView& /*tableView*/) { return 2; }

long SettingViewController::numberOfRowsInSection(kit::TableView& /*tableView*/, long /*section*/) {
  return 1;
}

bool SettingViewController::heightForRowAtIndexPath(kit::TableView& /*tableView*/,
                                                    const kit::IndexPath& /*indexPath*/,
                                                    double& height) {
  height = kRowHeight;
  return true;
}

std::shared_ptr<kit::TableViewCell> SettingViewController::cellForRowAtIndexPath(
    kit::TableView& /*tableView*/, const kit::IndexPath& indexPath) {
  const long section = indexPath.section;
  // A new cell is built for every row without reuse, and the cell and cache members are
  // overwritten each time. cache ends up holding the label of the latest section 1 row.
  cell = kit::TableViewCell::create(kit::TableViewCellStyle::Default, "Cell");
  if (section == 1) {
    const double w = ScreenMetrics::width();
    // The size label takes the right third of the width inside 15-point margins: on a 375-point
    // screen the width is 115 and x is 245.
    const double width = (w - 30) / 3;
    cache = kit::Label::create({w - 15 - width, 0, width, kRowHeight});
    cache->setTextAlignment(kit::TextAlignment::Right);
    cache->setTextColor(kit::Color::fromRGB(154, 154, 154));
    // Measured anew each time the row is built, so the row never shows a stale size.
    cache->setText(CacheCleaner::sizeText(CacheCleaner::folderSizeAtPath(kit::paths::caches())));
    cell->contentView()->addSubview(cache);
  } else {
    cell->setAccessoryType(kit::TableViewCellAccessoryType::DisclosureIndicator);
  }
  // The bounds check keeps an unexpected section from indexing past titles and images.
  if (section >= 0 && static_cast<size_t>(section) < titles.size()) {
    cell->textLabel()->setText(titles[static_cast<size_t>(section)]);
    cell->textLabel()->setTextColor(kit::Color::fromRGB(64, 64, 64));
    cell->imageView()->setImage(kit::namedImage(images[static_cast<size_t>(section)]));
  }
  return cell;
}

std::shared_ptr<kit::View> SettingViewController::viewForFooterInSection(
    kit::TableView& /*tableView*/, long section) {
  auto footer = kit::View::create({0, 0, ScreenMetrics::width(), kFooterHeight});
  // The section 0 footer is painted in the view background to part the two rows; the section 1
  // footer is clear.
  footer->setBackgroundColor(section == 1 ? kit::Color::clear() : kBackground);
  return footer;
}

bool SettingViewController::heightForFooterInSection(kit::TableView& /*tableView*/,
                                                     long /*section*/, double& height) {
  height = kFooterHeight;
  return true;
}

void SettingViewController::didSelectRowAtIndexPath(kit::TableView& tableView,
                                                    const kit::IndexPath& indexPath) {
  if (indexPath.section == 0) {
    ScreenRegistry::shared().openWeb(shared_from_this(), {MirthlyRequest::fullAddress("/about")});
  } else if (indexPath.section == 1 && cache) {
    const std::string size = cache->text();
    const std::weak_ptr<kit::AlertViewDelegate> delegate = self();
    const kit::Json sizeValue(size);
    // The label's text is read back as a number. A value above 0 leads to the confirm alert, and
    // anything else leads to the empty notice.
    if (kit::floatValue(&sizeValue) > 0) {
      kit::AlertView::create(kAlertTitle, kit::format("当前缓存大小为%@,确定要清理吗？", size),
                             delegate, "取消", {"好"})
          ->show();
    } else {
      // Its only button is the cancel button: nothing to delete.
      kit::AlertView::create(kAlertTitle, "暂无缓存", delegate, "好")->show();
    }
  }
  tableView.deselectRowAtIndexPath(indexPath, true);
}

void SettingViewController::clickedButtonAtIndex(kit::AlertView& /*alert*/, long index) {
  // Index 0 is the cancel button of either alert, so only "好" of the confirm alert starts the
  // deletion.
  if (index != 0) deleteCache();
}

// --- Clean-up ---

void SettingViewController::deleteCache() {
  auto navigation = navigationController();
  // With a navigation controller the overlay goes over its view, so the bar is covered too.
  HUD = kit::ProgressOverlay::showHUDAddedTo(navigation ? navigation->view() : view(), true);
  HUD->setRemoveFromSuperViewOnHide(true);

  // The background work holds nothing that a view owns strongly: the screen or the overlay may
  // go first, and a view must never be freed off the main thread.
  const std::weak_ptr<SettingViewController> weakScreen = self();
  const std::weak_ptr<kit::ProgressOverlay> weakHud = HUD;
  kit::dispatch::global().async([folder = kit::paths::caches(), weakScreen, weakHud] {
    std::string shown;
    const CacheCleaner::Result result =
        CacheCleaner(folder).deleteCache([&shown, &weakHud](const std::string& text) {
          // Thousands of files give at most a hundred different texts: only changes go to main.
          if (text == shown) return;
          shown = text;
          kit::dispatch::main().async([weakHud, text] {
            if (auto hud = weakHud.lock()) hud->setLabelText(text);
          });
        });
    kit::dispatch::main().async([weakScreen, weakHud, result] {
      if (auto screen = weakScreen.lock()) {
        screen->clearCacheSuccess(result);
      } else if (auto hud = weakHud.lock()) {
        // The screen is gone: its overlay must not stay over the screens beneath.
        hud->hide(true);
      }
    });
  });
}

void SettingViewController::clearCacheSuccess(const CacheCleaner::Result& result) {
  // A single failed file marks the whole clean-up as failed.
  const bool failed = result.failures > 0;
  if (HUD) {
    HUD->setCustomView(std::make_shared<kit::ImageView>(
        kit::namedImage(failed ? "37x-Checkerror.png" : "37x-Checkmark.png")));
    HUD->setMode(kit::ProgressOverlay::Mode::CustomView);
    HUD->setLabelText(failed ? "清理失败" : "清理成功");
    // The outcome stays on screen for 2 seconds before the overlay hides.
    HUD->hide(true, 2.0);
  }
  // The label shows the megabytes the cleaner reports as left rather than a fresh measurement.
  if (cache) cache->setText(CacheCleaner::sizeText(result.megabytesLeft));
}

// --- Sign-out and back ---

void SettingViewController::logoff() {
  // Cookies, then "login?" NO, then "refresh"; the defaults are on disk when it returns, unless
  // the disk took no change at all.
  const bool saved = MemberSession::signOut();
  // The stack returns to the root whether or not the sign-out reached the disk; the alert comes
  // after.
  if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
  if (!saved) kit::AlertView::create(kAlertTitle, kSignOutNotSaved, {}, "好")->show();
}

void SettingViewController::back() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

}  // namespace mirthly
