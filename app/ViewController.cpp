/*
 * Runs the root screen. When the update-UI notification arrives, it builds the navigation bar and
 * a five-page TabboContainerViewController, and it acts as that container's delegate. Each page
 * change or reselection drives the matching feed, with a delayed pull-down on the first visit and
 * a tap refresh on reselection. It also asks the server whether that tab shows a bottom banner.
 * Banner answers are matched against the last position asked, then fill a carousel that is created
 * when first needed, after a short delay; removeBanner undoes all of it.
 */
#include "app/ViewController.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "account/UserGuideView.h"
#include "app/ChannelTab.h"
#include "common/ApiReply.h"
#include "common/AppConfiguration.h"
#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "common/MirthlyRequest.h"
#include "common/ScreenMetrics.h"
#include "common/ScreenRegistry.h"
#include "common/TableViewPullRefresh.h"
#include "common/Theme.h"
#include "feeds/ArticleViewController.h"
#include "feeds/ImageViewController.h"
#include "feeds/ParagraphViewController.h"
#include "feeds/RecommendViewController.h"
#include "feeds/VideoViewController.h"
#include "kit/foundation/DelayedCall.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/Strings.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Weakly.h"
#include "kit/net/URLComponents.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Color.h"
#include "kit/ui/Label.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"

namespace mirthly {

namespace {

// Seconds after a tab first becomes current before its list starts refreshing.
constexpr double kFirstLoadDelay = 0.1;
// Seconds after a banner answer before the carousel gets its pictures.
constexpr double kBannerImagesDelay = 0.3;

// A tab counts as refreshed before when its key holds any value at all.
bool hasLastRefresh(const ChannelTab& tab) {
  return kit::UserDefaults::standard().objectForKey(tab.lastRefreshKey).has_value();
}

}  // namespace

ViewController::ViewController() = default;
ViewController::~ViewController() = default;

void ViewController::viewDidLoad() {
  view()->setBackgroundColor(kit::Color::white());
  auto& center = kit::NotificationCenter::defaultCenter();
  // The observer tokens are kept in members; the handlers reach the controller through
  // kit::weakly.
  updateUIObserver_ = center.addObserver(
      kUpdateUINotification,
      kit::weakly(this, [](ViewController& self, const kit::Notification&) { self.updateUI(); }));
  refreshObserver_ = center.addObserver(
      MemberSession::kRefreshNotification,
      kit::weakly(this, [](ViewController& self, const kit::Notification&) { self.refresh(); }));
  returnHomeObserver_ = center.addObserver(
      kReturnHomeNotification,
      kit::weakly(this,
                  [](ViewController& self, const kit::Notification&) { self.selectFirst(); }));
}

void ViewController::updateUI() {
  // The screen is built once; later update-UI notifications only return here.
  if (containerVC_) return;
  // Web views of the client send the same user agent as its requests.
  kit::UserDefaults::standard().registerDefaults({{"UserAgent", MirthlyManager::setUserAgent()}});
  initnavigationBar();
  initcontainerVC();
  if (kit::UserDefaults::standard().boolForKey("showTips")) showTipsView();
  // The member steps: a member who took the new-member packet sees the first guide page, anyone
  // else is asked about the packet first.
  if (MemberSession::isGet()) {
    UserGuideView::show();
  } else {
    isGetNewUserReward();
  }
  if (MemberSession::isLoggedIn()) GetCurrMemberInfo();
}

void ViewController::initnavigationBar() {
  setTitle("Mirthly");
  if (auto nav = navigationController()) {
    const auto& bar = nav->navigationBar();
    bar->setTitleTextAttributes({kit::Font::systemFont(19), kit::Color::white()});
    bar->setBarTintColor(Theme::color());
    bar->setTranslucent(false);
  }
  // Also sets the appearance default, so other navigation bars take the theme colour too.
  kit::NavigationBar::appearance().barTintColor = Theme::color();

  auto releaseButton = kit::Button::create(kit::ButtonType::Custom);
  releaseButton->setImage(kit::namedImage("release"));
  releaseButton->setBounds({0, 0, 44, 30});
  releaseButton->setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
  releaseButton->addTarget(
      kit::weakly(this, [](ViewController& self, kit::Control&) { self.post(); }),
      kit::ControlEventTouchUpInside);

  auto myButton = kit::Button::create(kit::ButtonType::Custom);
  myButton->setImage(kit::namedImage("my"));
  myButton->setBounds({0, 0, 40, 30});
  myButton->titleLabel()->setFont(kit::Font::systemFont(17));
  myButton->setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
  myButton->addTarget(
      kit::weakly(this, [](ViewController& self, kit::Control&) { self.enterMy(); }),
      kit::ControlEventTouchUpInside);

  // The system versions the app runs on all pull the items to the bar's edges.
  navigationItem()->setLeftBarButtonItems(
      {kit::BarButtonItem::fixedSpace(-12), kit::BarButtonItem::withCustomView(myButton)});
  navigationItem()->setRightBarButtonItems(
      {kit::BarButtonItem::fixedSpace(-12), kit::BarButtonItem::withCustomView(releaseButton)});
}

void ViewController::initcontainerVC() {
  // The list order below is the page order, and ChannelTab::at and feedAt both look up by that
  // same index.
  rvc_ = std::make_shared<RecommendViewController>();
  ivc_ = std::make_shared<ImageViewController>();
  pavc_ = std::make_shared<ParagraphViewController>();
  avc_ = std::make_shared<ArticleViewController>();
  vvc_ = std::make_shared<VideoViewController>();
  // Titles are grey, the selected title and the indicator take the theme colour, and shadow state
  // 0 draws the menu's bottom line.
  containerVC_ =
      TabboContainerViewController::create({rvc_, vvc_, ivc_, pavc_, avc_}, 0, shared_from_this(),
                                           kit::Color::gray(), Theme::color(), Theme::color(), 0);
  containerVC_->setDelegate(std::weak_ptr<TabboContainerViewControllerDelegate>(
      std::static_pointer_cast<ViewController>(shared_from_this())));
  // The location and font are read by the container's viewDidLoad, so they are set before its view
  // is asked for below.
  containerVC_->setSegmentBarlocation(1);
  containerVC_->setMenuItemFont(kit::Font::systemFont(16));
  view()->addSubview(containerVC_->view());
}

void ViewController::showTipsView() {
  const kit::Rect screen = kit::Screen::main().bounds();
  auto label = kit::Label::create(
      {0, screen.height() - 49 - ScreenMetrics::kBarsHeight - 35, screen.width(), 35});
  label->setText(kCampaignNotice);
  label->setFont(kit::Font::systemFont(12));
  label->setTextAlignment(kit::TextAlignment::Center);
  label->setTextColor(kit::Color::fromRGB(98, 98, 98));
  label->setBackgroundColor(kit::Color::fromRGB(251, 255, 221));
  label->setUserInteractionEnabled(true);
  // Taps on the notice end there instead of reaching the list under it.
  label->addGestureRecognizer(kit::TapGestureRecognizer::create());
  view()->addSubview(label);
}

// Returns null for an index without a child and for a child that is not a ChannelFeedScreen.
std::shared_ptr<ChannelFeedScreen> ViewController::feedAt(long index) const {
  if (!containerVC_ || index < 0 ||
      index >= static_cast<long>(containerVC_->childControllers().size())) {
    return nullptr;
  }
  return std::dynamic_pointer_cast<ChannelFeedScreen>(
      containerVC_->childControllers()[static_cast<size_t>(index)]);
}

void ViewController::containerViewItemIndex(
    long index, const std::shared_ptr<kit::ViewController>& /*current*/) {
  const ChannelTab* tab = ChannelTab::at(index);
  auto feed = feedAt(index);
  if (!tab || !feed) return;
  // Each page change asks again whether this tab shows a banner.
  isShowBottomAdViewWithPosition(std::string(tab->bannerPosition));
  // Only a feed that has not finished loading is started; if its tab was refreshed before, an
  // update count is fetched first (page 0 does this in selectSelfwithIndex instead).
  if (!feed->isFinishLoad()) {
    if (index != 0 && hasLastRefresh(*tab)) feed->getUpdateCount();
    std::weak_ptr<kit::TableView> table = feed->tableView();
    // The table is held weakly, so the delayed start does nothing once the table is gone; each tab
    // has its own slot.
    pullDownStarts_[static_cast<size_t>(index)] = kit::DelayedCall(kFirstLoadDelay, [table] {
      if (auto t = table.lock()) TableViewPullRefresh::startPullDownAnimate(*t);
    });
  }
  feed->initAdView();
}

void ViewController::selectSelfwithIndex(long index) {
  const ChannelTab* tab = ChannelTab::at(index);
  auto feed = feedAt(index);
  if (!tab || !feed) return;
  // Page 0 also gets here once at load, through the container's initial selection, so it gets its
  // update count, banner and refresh that way.
  if (index == 0 && hasLastRefresh(*tab)) feed->getUpdateCount();
  isShowBottomAdViewWithPosition(std::string(tab->bannerPosition));
  feed->setIsTapRefresh(true);
  TableViewPullRefresh::startTapPullDownAnimate(*feed->tableView());
  // Only the first tab re-creates its ad view on reselection; the other tabs do so on page change.
  if (index == 0) feed->initAdView();
}

void ViewController::selectFirst() {
  if (!containerVC_) return;
  // This already attaches child 0; the next line repeats that.
  containerVC_->scrollMenuViewSelectedIndex(0);
  containerVC_->setChildViewControllerWithCurrentIndex(0);
}

// --- Bottom banner ---

void ViewController::isShowBottomAdViewWithPosition(const std::string& position) {
  // Remembered so that bannerAnswered can drop answers for other tabs.
  bannerPosition_ = position;
  bannerRequest_ =
      MirthlyRequest("/Ad/AdSwitch")
          .setForm({{"platform", "2"}, {"position", position}})
          .send(kit::weakly(this, [position](ViewController& self, const ApiReply& reply) {
            // The position is captured by value, so each answer carries the tab it was asked for.
            self.bannerAnswered(reply, position);
          }));
}

void ViewController::bannerAnswered(const ApiReply& reply, const std::string& position) {
  // After quick tab changes an earlier tab's answer may come last: it is not this tab's banner.
  if (position != bannerPosition_) return;
  if (!reply.isSuccess()) {
    removeBanner();
    return;
  }
  const kit::Json* ad = reply.value("Ad");
  // Ad_Switch must read true; a missing Ad object also counts as off.
  if (!ad || !kit::boolValue(kit::lookup(*ad, "Ad_Switch"))) {
    // This tab's banner is off: the previous tab's must not stay on it.
    removeBanner();
    return;
  }
  std::vector<std::string> images;
  std::vector<std::string> urls;
  if (const kit::Json* list = reply.value("AdList"); list && list->is_array()) {
    const std::string host = AppConfiguration::imageHost();
    for (const kit::Json& item : *list) {
      // Items with their own switch off are skipped, so images[i] and urls[i] stay paired.
      if (!kit::boolValue(kit::lookup(item, "Ad_Switch"))) continue;
      // The picture's address is the image host followed by the item's Ad_Img, both rendered as
      // "%@".
      images.push_back(kit::format("%@%@", host, kit::lookup(item, "Ad_Img")));
      urls.push_back(kit::describe(kit::lookup(item, "Ad_Url")));
    }
  }
  // A height beyond a float's range reads as infinite and would put the banner nowhere (its
  // top at NaN): no banner then, as for a negative one.
  const double height = kit::floatValue(kit::lookup(*ad, "Ad_Height"));
  // No usable item also removes the banner, even when the tab's switch is on.
  if (urls.empty() || !std::isfinite(height) || height < 0) {
    removeBanner();
    return;
  }
  createAdViewWithImageUrls(std::move(images), height, std::move(urls));
}

void ViewController::createAdViewWithImageUrls(std::vector<std::string> imageUrls,
                                               double imageHeight,
                                               std::vector<std::string> adUrls) {
  // The carousel is created once and reused; it sits above the container's view, so it covers the
  // bottom of the lists.
  if (!cycleScrollView_) {
    cycleScrollView_ =
        kit::Carousel::create({},
                              std::weak_ptr<kit::CarouselDelegate>(
                                  std::static_pointer_cast<ViewController>(shared_from_this())),
                              kit::namedImage("placeholder"));
    cycleScrollView_->setPageControlStyle(kit::CarouselPageControlStyle::Animated);
    if (containerVC_) {
      view()->insertSubviewAbove(cycleScrollView_, containerVC_->view());
    } else {
      view()->addSubview(cycleScrollView_);
    }
  }
  const kit::Rect screen = kit::Screen::main().bounds();
  // The banner's bottom edge sits kBarsHeight above the screen's bottom; a height of 0 gives an
  // empty frame.
  cycleScrollView_->setFrame(
      {0, screen.height() - ScreenMetrics::kBarsHeight - imageHeight, screen.width(), imageHeight});
  // Until this fires, adUrls_ keeps the previous list, so taps still open the earlier addresses.
  bannerImagesCall_ = kit::DelayedCall(
      kBannerImagesDelay, kit::weakly(this, [images = std::move(imageUrls),
                                             urls = std::move(adUrls)](ViewController& self) {
        // The banner may have been removed during the delay.
        if (!self.cycleScrollView_) return;
        self.adUrls_ = urls;
        self.cycleScrollView_->setImageURLStringsGroup(images);
      }));
}

void ViewController::removeBanner() {
  // Cancelling stops a pending call from filling the carousel after it has been removed.
  bannerImagesCall_.cancel();
  if (cycleScrollView_) cycleScrollView_->removeFromSuperview();
  cycleScrollView_.reset();
  adUrls_.clear();
}

void ViewController::didSelectItemAtIndex(kit::Carousel& /*carousel*/, long index) {
  // Indexes outside the current address list are ignored.
  if (index < 0 || index >= static_cast<long>(adUrls_.size())) return;
  const std::string& url = adUrls_[static_cast<size_t>(index)];
  // The address comes from the server: only web pages leave the app.
  if (kit::URLComponents::isWebAddress(url)) kit::Application::shared().openURL(url);
}

}  // namespace mirthly
