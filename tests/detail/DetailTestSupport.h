#pragma once
// A detail screen pushed on a navigation controller in a window, against the fake network, with
// fixed text metrics, and builders for detail answers and comments.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/LoadMoreView.h"
#include "common/MemberSession.h"
#include "common/PullRefreshView.h"
#include "common/TableViewPullRefresh.h"
#include "detail/DetailContent.h"
#include "detail/DetailViewController.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/services/Configuration.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextMeasurer.h"
#include "kit/ui/Window.h"
#include "kit/web/WebView.h"

namespace mirthly::detailtest {

inline kit::Json comment(int id, const std::string& text, kit::Json reply = nullptr) {
  return {{"Comm_ID", id},
          {"Comm_InfoID", 42},
          {"Comm_Content", text},
          {"Comm_CreateTime", "/Date(1428998400000+0800)/"},
          {"Comm_UpCount", 3},
          {"propIsUp", 0},
          {"propMemberIcon", "/avatars/" + std::to_string(id) + ".png"},
          {"propMemberName", "m" + std::to_string(id)},
          {"propReplyComment", reply}};
}

inline kit::Json comments(int first, int count) {
  kit::Json list = kit::Json::array();
  for (int i = 0; i < count; ++i)
    list.push_back(comment(first + i, "c" + std::to_string(first + i)));
  return list;
}

// Every T under `root` (itself included), depth first.
template <class T>
std::vector<std::shared_ptr<T>> findAll(const std::shared_ptr<kit::View>& root) {
  if (!root) return {};
  return root->findAll<T>();
}

// The first shown button under `root` with `title`.
inline std::shared_ptr<kit::Button> buttonTitled(const std::shared_ptr<kit::View>& root,
                                                 const std::string& title) {
  if (!root) return nullptr;
  return root->findDescendant<kit::Button>([&](const kit::Button& b) {
    return b.titleForState(kit::ControlStateNormal) == title && !b.isHidden();
  });
}

// The kind the screen shows an item of `type` as.
inline const ContentKind& kindOf(const std::string& type) {
  return DetailContent::shownKind(ContentKind::forType(type));
}

// The item record of `type` with the keys its header reads.
inline kit::Json record(const std::string& type, const kit::Json& tags = nullptr) {
  const ContentKind& kind = kindOf(type);
  const std::string p(kind.keyPrefix);
  kit::Json r = {{p + "UpCount", 11},
                 {p + "DownCount", 12},
                 {p + "CommentCount", 13},
                 {p + "ShareCount", 14},
                 {"propIsUp", 1},
                 {"propIsDown", 0},
                 {"propIsShare", 0},
                 {"propIsComment", 1},
                 {"propMemberName", "作者"},
                 {"propMemberIcon", "/avatars/a.png"}};
  r[std::string(kind.timeKey)] = "/Date(1428998400000+0800)/";
  r[std::string(kind.textKey)] = "正文";
  if (kind.is(ContentKind::Picture)) {
    r["Img_ID"] = 42;
    r["Img_Url"] = "/images/p.png";
    r["Img_Width"] = 300;
    r["Img_Height"] = 150;
  }
  if (kind.is(ContentKind::Article)) {
    r["Arti_ID"] = 42;
    r["Arti_Content"] = "<p>body</p><img src=\"a.png\">";
  }
  if (!tags.is_null()) r["propTagList"] = tags;
  return r;
}

inline kit::Json detailAnswer(const std::string& type, const kit::Json& item,
                              const kit::Json& list) {
  return {{"Status", "y"},
          {"Info", ""},
          {"Detail", {{std::string(kindOf(type).recordKey), item}, {"NewCommentList", list}}}};
}

inline kit::Json pageAnswer(const kit::Json& list) { return {{"Status", "y"}, {"List", list}}; }

// The screen in its window, whatever network it talks to.
class DetailScreenBase : public ::testing::Test {
 protected:
  DetailScreenBase() {
    kit::TextMeasurer::setCurrent(kit::TextMeasurer::fixed());
    kit::Configuration::shared().set("image_host", "http://img.test");
  }

  // Pushes the detail screen of `type` and lets its first pull-down start.
  void open(const std::string& type, const std::string& id = "42") {
    type_ = type;
    root = std::make_shared<kit::ViewController>();
    nav = kit::NavigationController::create(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    screen = DetailViewController::create(id, type, 3);
    nav->pushViewController(screen, false);
    window->layoutPass();
  }
  void signIn() { kit::UserDefaults::standard().setBool(MemberSession::kLogin, true); }

  // The screen's parts, found by their tags through the view tree.
  kit::TableView& table() { return *part<kit::TableView>(DetailViewController::kCommentTable); }
  std::shared_ptr<CommentInputBar> inputBar() {
    return part<CommentInputBar>(DetailViewController::kInputBar);
  }
  std::shared_ptr<KeelBarrageView> barrage() {
    return part<KeelBarrageView>(DetailViewController::kBarrage);
  }
  std::string headerText() {
    auto header = table().findDescendant<PullRefreshView>();
    return header ? header->capionLabel()->text() : "(no header)";
  }
  std::string footerText() {
    auto footer = table().findDescendant<LoadMoreView>();
    return footer ? footer->statusLab()->text() : "(no footer)";
  }
  // The comment rows on screen, top first.
  std::vector<std::shared_ptr<CommentTableViewCell>> rows() {
    std::vector<std::shared_ptr<CommentTableViewCell>> out;
    for (const auto& cell : table().visibleCells()) {
      if (auto row = std::dynamic_pointer_cast<CommentTableViewCell>(cell)) out.push_back(row);
    }
    return out;
  }
  // Scrolls the table so `row` is on screen.
  void showRow(long row) {
    table().scrollToRowAtIndexPath(kit::IndexPath::indexPathForRow(row, 0),
                                   kit::TableViewScrollPosition::Top, false);
    window->layoutPass();
  }
  // A part of the screen (its header's and action bar's included), found by its tag through the
  // view tree; null when the screen shows none.
  template <typename T = kit::View>
  std::shared_ptr<T> part(int tag) {
    return std::dynamic_pointer_cast<T>(screen->view()->viewWithTag(tag));
  }
  // The comment menu on show, found in the view tree; null when none shows.
  std::shared_ptr<CommentMenuView> commentMenu() {
    const auto menus = findAll<CommentMenuView>(window);
    return menus.empty() ? nullptr : menus.front();
  }
  // The web page the table's header holds as one of its own parts; null when it has none.
  std::shared_ptr<kit::WebView> headerPage() {
    const auto& header = table().tableHeaderView();
    if (!header) return nullptr;
    return header->findDescendant<kit::WebView>(
        [&](const kit::WebView& page) { return page.superview() == header; });
  }
  // The text the header's page shows, its runs joined.
  std::string pageText() {
    auto page = headerPage();
    if (!page) return "(no page)";
    window->layoutPass();
    kit::Json entry = kit::Json::object();
    page->dumpProperties(entry);
    std::string text;
    for (const auto& run : entry["page"]["texts"]) text += run["text"].get<std::string>();
    return text;
  }
  std::vector<std::string> commentTexts() {
    std::vector<std::string> out;
    if (!screen->commentArray()) return out;
    for (const auto& c : *screen->commentArray()) out.push_back(kit::describe(c, "Comm_Content"));
    return out;
  }

  kit::testing::TestHome home;
  std::shared_ptr<kit::Window> window = kit::Window::create({0, 0, 375, 667});
  kit::testing::TouchDriver touch{*window};
  std::shared_ptr<kit::ViewController> root;
  std::shared_ptr<kit::NavigationController> nav;
  std::shared_ptr<DetailViewController> screen;
  std::string type_;
};

// The screen against the fake network.
class DetailScreenTest : public DetailScreenBase {
 protected:
  // Lets the pull-down of an appearance run and answers its request with `answer`.
  void load(const kit::Json& answer) {
    net.respondJson("POST", std::string(kindOf(type_).detailPath), answer);
    home.advance(0.1);
    home.advance(0.8);
    home.advance(0);
    window->layoutPass();
  }
  void openLoaded(const std::string& type, const kit::Json& item, const kit::Json& list) {
    open(type);
    load(detailAnswer(type, item, list));
  }

  kit::testing::FakeTransport net;
};

}  // namespace mirthly::detailtest
