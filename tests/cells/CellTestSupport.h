#pragma once
// What the row tests share: a fresh home on the manual clock, fixed text metrics, a known image
// host, and the parts of a row found through its view tree (the order the row adds them in).

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cells/RowPart.h"
#include "common/ScreenRegistry.h"
#include "kit/foundation/Values.h"
#include "kit/layout/LayoutRules.h"
#include "kit/services/Configuration.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TextMeasurer.h"
#include "kit/ui/View.h"

namespace mirthly::testing {

class CellTest : public ::testing::Test {
 protected:
  CellTest() {
    kit::Screen::main().reset();
    kit::Configuration::shared().reset();
    kit::Configuration::shared().set("image_host", "http://127.0.0.1:9");
  }
  ~CellTest() override {
    ScreenRegistry::shared().setPhotoBrowserOpener(nullptr);
    kit::Configuration::shared().reset();
    kit::Screen::main().reset();
  }

  kit::testing::TestHome home;
  kit::ScopedFixedTextMetrics metrics;
};

// Lets the loop run until `done` holds: downloads, decodes and album writes answer from other
// threads. Up to a minute of real time, so a loaded machine is not taken for a fault.
template <class Done>
bool runUntil(kit::testing::TouchDriver& finger, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    finger.wait(0.05);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// The first T under `root` (itself included, depth first) that `matches`.
template <class T>
std::shared_ptr<T> findIn(const std::shared_ptr<kit::View>& root,
                          const std::function<bool(const T&)>& matches = {}) {
  return root->findDescendant<T>(matches);
}

// `parent`'s own subviews that are a T and `matches`, bottom first; views inside them are not
// its parts.
template <class T>
std::vector<std::shared_ptr<T>> childrenOf(const std::shared_ptr<kit::View>& parent,
                                           const std::function<bool(const T&)>& matches = {}) {
  return parent->findAll<T>(
      [&](const T& view) { return view.superview() == parent && (!matches || matches(view)); });
}

// The topmost of them: a viewer stacks its parts, and a stand-in laid over the pages is the last.
template <class T>
std::shared_ptr<T> childOf(const std::shared_ptr<kit::View>& parent,
                           const std::function<bool(const T&)>& matches = {}) {
  auto children = childrenOf<T>(parent, matches);
  return children.empty() ? nullptr : children.back();
}

// A cell of class T made as a list makes it, filled with `record` and laid out.
template <typename T>
std::shared_ptr<T> filledCell(const kit::Record& record) {
  auto cell = T::create(kit::TableViewCellStyle::Default, "cell");
  cell->setFrame({0, 0, kit::Screen::main().bounds().width(), 600});
  cell->setItem(record);
  cell->layoutIfNeeded();
  return cell;
}

// The height the row registers: its bottom view's bottom plus its margin.
inline double rowHeight(kit::TableViewCell& cell) {
  kit::LayoutRules::layout(*cell.contentView());
  return kit::LayoutRules::autoHeightOf(cell).value_or(-1);
}

// The standard parts of a row, in the order rows add them to their content view; `media` is the
// view between the text and the strip (null for a row without one).
struct RowParts {
  std::shared_ptr<kit::View> spacerbar, memberIcon, memberName, timeLabel, contentLabel, media,
      tagMenu, upline, likeBtn, disLikeBtn, commentBtn, shareBtn, downline;
  std::vector<std::shared_ptr<kit::Button>> tags() const {
    std::vector<std::shared_ptr<kit::Button>> list;
    for (const auto& view : tagMenu->subviews()) {
      list.push_back(std::dynamic_pointer_cast<kit::Button>(view));
    }
    return list;
  }
  std::shared_ptr<kit::Button> button(const std::shared_ptr<kit::View>& view) const {
    return std::dynamic_pointer_cast<kit::Button>(view);
  }
  std::shared_ptr<kit::Label> label(const std::shared_ptr<kit::View>& view) const {
    return std::dynamic_pointer_cast<kit::Label>(view);
  }
};

inline RowParts partsOf(kit::TableViewCell& cell) {
  const auto& content = cell.contentView();
  RowParts parts;
  parts.spacerbar = content->viewWithTag(kRowSpacerbar);
  parts.memberIcon = content->viewWithTag(kRowMemberIcon);
  parts.memberName = content->viewWithTag(kRowMemberName);
  parts.timeLabel = content->viewWithTag(kRowTimeLabel);
  parts.contentLabel = content->viewWithTag(kRowContentLabel);
  parts.media = content->viewWithTag(kRowMedia);  // null for a row without one
  parts.tagMenu = content->viewWithTag(kRowTagStrip);
  parts.upline = content->viewWithTag(kRowUpline);
  parts.likeBtn = content->viewWithTag(kRowLikeButton);
  parts.disLikeBtn = content->viewWithTag(kRowDislikeButton);
  parts.commentBtn = content->viewWithTag(kRowCommentButton);
  parts.shareBtn = content->viewWithTag(kRowShareButton);
  parts.downline = content->viewWithTag(kRowDownline);
  for (const auto& part : {parts.spacerbar, parts.memberIcon, parts.memberName, parts.timeLabel,
                           parts.contentLabel, parts.tagMenu, parts.upline, parts.likeBtn,
                           parts.disLikeBtn, parts.commentBtn, parts.shareBtn, parts.downline}) {
    if (!part) ADD_FAILURE() << "a row without one of its parts";
  }
  return parts;
}

// The name of the image a view shows ("" for none).
inline std::string imageName(const std::shared_ptr<kit::View>& view) {
  auto imageView = std::dynamic_pointer_cast<kit::ImageView>(view);
  return imageView && imageView->image() ? imageView->image()->name() : "";
}

// A tag list of `count` elements named "t1", "t2"...
inline kit::Json tagList(int count) {
  kit::Json list = kit::Json::array();
  for (int i = 1; i <= count; ++i) {
    list.push_back({{"Tag_ID", 100 + i}, {"Tag_Key", "t" + std::to_string(i)}});
  }
  return list;
}

}  // namespace mirthly::testing
