#pragma once
// A list screen of any kind against the fake network, in a window, with a plain row class that
// shows a record's id and ends 50 points lower on banner rows, as the content rows do.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/LoadMoreView.h"
#include "common/MirthlyManager.h"
#include "common/PullRefreshView.h"
#include "common/ScreenRegistry.h"
#include "common/TableViewPullRefresh.h"
#include "feeds/ChannelFeedScreen.h"
#include "feeds/FeedRowClass.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/Label.h"
#include "kit/ui/Window.h"

namespace mirthly::feedtest {

class PlainRow : public kit::TableViewCell {
 public:
  static constexpr double kHeight = 100;
  PlainRow(kit::TableViewCellStyle style, std::string identifier)
      : kit::TableViewCell(style, std::move(identifier)) {
    setFrame({0, 0, 375, kHeight});
  }
  // How often a row of each title was filled, across all rows.
  static std::map<std::string, int>& fills() {
    static std::map<std::string, int> counts;
    return counts;
  }
  void setItem(const kit::Record& item) {
    item_ = item;
    ++fills()[kit::describe(kit::lookup(item, "title"))];
    if (!label_) {
      label_ = kit::Label::create({10, 10, 300, 20});
      contentView()->addSubview(label_);
    }
    label_->setText(kit::describe(kit::lookup(item, "title")));
    const double h = kHeight + (kit::boolValue(item, "isShowAd") ? 50 : 0);
    setFrame({frame().x(), frame().y(), frame().width(), h});
  }
  const kit::Record& item() const { return item_; }

 private:
  kit::Record item_;
  std::shared_ptr<kit::Label> label_;
};

// The tag page's loading needs its tag id.
class TaggedScreen : public ChannelFeedScreen {
 public:
  using ChannelFeedScreen::ChannelFeedScreen;
  std::string tagId() const override { return "7"; }
};

inline const char* idKeyOf(FeedKind kind) { return FeedScreenConfig::of(kind).idKey.c_str(); }

// Records with these ids, titled "r<id>", typed "1".
inline kit::Json records(FeedKind kind, const std::vector<int>& ids) {
  kit::Json list = kit::Json::array();
  for (int id : ids) {
    list.push_back({{idKeyOf(kind), id}, {"type", "1"}, {"title", "r" + std::to_string(id)}});
  }
  return list;
}

// An answer of the fake network with this body.
inline kit::testing::FakeTransport::Answer body(std::string text, double delay = 0,
                                                std::string contentType = "application/json") {
  kit::testing::FakeTransport::Answer a;
  a.body = std::move(text);
  a.delay = delay;
  a.contentType = std::move(contentType);
  return a;
}

inline kit::Json answer(const kit::Json& list) {
  return {{"Status", "y"}, {"Info", ""}, {"List", list}};
}

class FeedScreenTest : public ::testing::Test {
 protected:
  FeedScreenTest() { ScreenRegistry::shared().reset(); }
  ~FeedScreenTest() override { ScreenRegistry::shared().reset(); }

  void make(FeedKind kind) {
    kind_ = kind;
    const auto& config = FeedScreenConfig::of(kind);
    if (kind == FeedKind::Tag) {
      screen = std::make_shared<TaggedScreen>(config, feedRowClass<PlainRow>());
    } else {
      screen = std::make_shared<ChannelFeedScreen>(config, feedRowClass<PlainRow>());
    }
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutPass();
  }
  kit::TableView& table() { return *screen->tableView(); }
  const std::string& path() const { return FeedScreenConfig::of(kind_).listPath; }

  // A refresh as the root screen starts it (a pull-down start, or a tap start), answered.
  void refresh(bool tap = false) {
    if (tap) {
      screen->setIsTapRefresh(true);
      TableViewPullRefresh::startTapPullDownAnimate(table());
    } else {
      TableViewPullRefresh::startPullDownAnimate(table());
    }
    home.advance(0.6);
    home.advance(0);
    window->layoutPass();
  }
  void refreshWith(const kit::Json& list, bool tap = false) {
    net.respondOnce("POST", path(), body(answer(list).dump()));
    refresh(tap);
  }
  // Lets the header finish (its text slides away) so the next refresh can start.
  void settle() {
    home.advance(2);
    window->layoutPass();
  }
  void page() {
    screen->loadMoreData();
    home.advance(0);
    window->layoutPass();
  }

  std::vector<int> ids() const {
    std::vector<int> out;
    for (const auto& r : screen->dataArray().records()) {
      out.push_back(kit::intValue(r, idKeyOf(kind_)));
    }
    return out;
  }
  std::string headerText() {
    auto header = table().findDescendant<PullRefreshView>();
    return header ? header->capionLabel()->text() : "(no header)";
  }
  std::string footerText() {
    auto footer = table().findDescendant<LoadMoreView>();
    return footer ? footer->statusLab()->text() : "(no footer)";
  }

  kit::testing::TestHome home;
  kit::testing::FakeTransport net;
  std::shared_ptr<kit::Window> window = kit::Window::create({0, 0, 375, 667});
  std::shared_ptr<ChannelFeedScreen> screen;
  FeedKind kind_ = FeedKind::Video;
};

}  // namespace mirthly::feedtest
