// Rows against the demo content server started in this process, over real HTTP: the sample
// content of every list drawn one row per cell type to a PNG, and a GIF tapped in a table of
// real rows, downloaded from the image host under its ring and played.

#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RowTable.h"
#include "cells/ArticleTableViewCell.h"
#include "cells/ImageTableViewCell.h"
#include "cells/MyTableViewCell.h"
#include "cells/ParagraphTableViewCell.h"
#include "cells/RowPart.h"
#include "cells/TagTableViewCell.h"
#include "cells/VideoTableViewCell.h"
#include "cells/WrenCircleProgressView.h"
#include "common/AppConfiguration.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/RunLoop.h"
#include "kit/layout/LayoutRules.h"
#include "kit/media/ImageLoader.h"
#include "kit/render/Renderer.h"
#include "kit/render/ViewTreeDump.h"
#include "kit/services/Configuration.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Screen.h"
#include "tests/support/DemoServerFixture.h"

namespace mirthly::testing {
namespace {

using kit::testing::TouchDriver;

class CellsWithDemoServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::Screen::main().reset();
    kit::Configuration::shared().reset();
    ASSERT_TRUE(server.start());
    kit::ImageLoader::shared().clearFailedURLs();
  }
  void TearDown() override {
    server.stop();
    kit::Configuration::shared().reset();
  }

  // The records of a list as the feeds get them.
  std::vector<kit::Json> list(const std::string& path) {
    httplib::Client client("127.0.0.1", server.port());
    auto answer = client.Post(path, "", "application/x-www-form-urlencoded");
    EXPECT_TRUE(answer);
    if (!answer) return {};
    const kit::Json json = kit::Json::parse(answer->body, nullptr, false);
    std::vector<kit::Json> records;
    if (const kit::Json* items = kit::lookup(json, "List"); items && items->is_array()) {
      for (const kit::Json& r : *items) records.push_back(r);
    }
    return records;
  }
  kit::Json first(const std::string& path, const std::function<bool(const kit::Json&)>& pick) {
    for (const kit::Json& r : list(path)) {
      if (pick(r)) return r;
    }
    ADD_FAILURE() << "no such record in " << path;
    return kit::Json::object();
  }
  void control(const kit::Json& command) { ASSERT_TRUE(server.control(command)); }
  // How many times the server was asked for `path`.
  size_t requestsFor(const std::string& path) { return server.requestsTo(path).size(); }
  bool waitFor(const std::function<bool()>& done, double seconds = 60) {
    return kit::RunLoop::main().runUntil(done, seconds);
  }

  kit::testing::TestHome home;
  testing::DemoServerFixture server;
};

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::shared_ptr<WrenCircleProgressView> ringIn(kit::View& mark) {
  return mark.findDescendant<WrenCircleProgressView>();
}

std::string imageNameOf(const std::shared_ptr<kit::View>& view) {
  auto imageView = std::dynamic_pointer_cast<kit::ImageView>(view);
  return imageView && imageView->image() ? imageView->image()->name() : "";
}

TEST_F(CellsWithDemoServerTest,
       OneRowOfEachTypeFromTheSampleContentDrawsWithItsNameTextAndPicture) {
  const kit::Json mixed = first("/home", [](const kit::Json& r) {
    return r.value("propType", "") == "图片" && !endsWith(r.value("bigimg", ""), ".gif");
  });
  const kit::Json tagged =
      first("/home", [](const kit::Json& r) { return r.value("propType", "") == "视频"; });
  const kit::Json picture = first("/image", [](const kit::Json& r) {
    return kit::floatValue(&r["Img_Height"]) <= kit::floatValue(&r["Img_Width"]);
  });
  const kit::Json video = first("/video", [](const kit::Json&) { return true; });
  const kit::Json joke = first("/paragraph", [](const kit::Json&) { return true; });
  const kit::Json article = first("/article", [](const kit::Json&) { return true; });

  const double W = kit::Screen::main().bounds().width();
  std::vector<std::shared_ptr<kit::TableViewCell>> rows;
  auto add = [&](auto cell, const kit::Json& record) {
    cell->setItem(kit::makeRecord(record));
    rows.push_back(cell);
  };
  add(MyTableViewCell::create(kit::TableViewCellStyle::Default, "cell"), mixed);
  add(TagTableViewCell::create(kit::TableViewCellStyle::Default, "cell"), tagged);
  add(ImageTableViewCell::create(kit::TableViewCellStyle::Default, "cell"), picture);
  add(VideoTableViewCell::create(kit::TableViewCellStyle::Default, "cell"), video);
  add(ParagraphTableViewCell::create(kit::TableViewCellStyle::Default, "cell"), joke);
  add(ArticleTableViewCell::create(kit::TableViewCellStyle::Default, "cell"), article);

  double y = 0;
  for (const auto& row : rows) {
    kit::LayoutRules::layout(*row->contentView());
    const double height = kit::LayoutRules::autoHeightOf(*row).value_or(0);
    ASSERT_GT(height, 100) << row->className();
    row->setFrame({0, y, W, height});
    y += height;
  }
  auto window = kit::Window::create({0, 0, W, y});
  window->setBackgroundColor(kit::Color::fromRGB(238, 238, 238));
  window->makeKeyAndVisible();
  for (const auto& row : rows) window->addSubview(row);
  window->layoutPass();

  // Every picture and avatar arrives from the image host.
  auto loaded = [&] {
    for (const auto& row : rows) {
      const auto& parts = row->contentView()->subviews();
      const size_t box = row->className() == "ArticleTableViewCell" ? 3 : 5;
      const size_t avatar = row->className() == "ArticleTableViewCell" ? 3 : 1;
      if (row->className() == "ParagraphTableViewCell") {
        if (kit::ImageLoader::shared().isLoading(parts[avatar].get(), "image")) return false;
        continue;
      }
      if (kit::ImageLoader::shared().isLoading(parts[box].get(), "image") ||
          kit::ImageLoader::shared().isLoading(parts[avatar].get(), "image")) {
        return false;
      }
    }
    return true;
  };
  ASSERT_TRUE(waitFor(loaded));
  window->layoutPass();

  const std::filesystem::path png = home.path() / "cell-rows.png";
  ASSERT_TRUE(kit::Renderer::writePng(*window, png));
  EXPECT_GT(std::filesystem::file_size(png), 10000u);
  const std::string dump = kit::dumpViewTree(*window).dump();
  kit::files::writeAtomically(home.path() / "cell-rows.json", dump);
  for (const char* cellClass :
       {"MyTableViewCell", "TagTableViewCell", "ImageTableViewCell", "VideoTableViewCell",
        "ParagraphTableViewCell", "ArticleTableViewCell", "TagStrip"}) {
    EXPECT_NE(dump.find(std::string("\"") + cellClass + "\""), std::string::npos) << cellClass;
  }
  // Each row shows its member name and text, and each picture row its picture.
  struct Shown {
    size_t row;
    const kit::Json& record;
    const char* name;
    const char* text;
  };
  for (const Shown& s :
       {Shown{0, mixed, "membername", "title"}, Shown{1, tagged, "membername", "title"},
        Shown{2, picture, "propMemberName", "Img_Content"},
        Shown{3, video, "propMemberName", "Vide_Title"},
        Shown{4, joke, "propMemberName", "Para_Content"}}) {
    SCOPED_TRACE(rows[s.row]->className());
    const auto& parts = rows[s.row]->contentView()->subviews();
    EXPECT_EQ(std::dynamic_pointer_cast<kit::Label>(parts[2])->text(), s.record.value(s.name, ""));
    EXPECT_FALSE(s.record.value(s.name, "").empty());
    EXPECT_EQ(std::dynamic_pointer_cast<kit::Label>(parts[4])->text(), s.record.value(s.text, ""));
    EXPECT_TRUE(std::dynamic_pointer_cast<kit::ImageView>(parts[1])->image());
    if (s.row != 4) {
      EXPECT_TRUE(std::dynamic_pointer_cast<kit::ImageView>(parts[5])->image());
    }
  }
  const auto& articleParts = rows[5]->contentView()->subviews();
  EXPECT_EQ(std::dynamic_pointer_cast<kit::Label>(articleParts[4])->text(),
            article.value("Arti_Title", ""));
  EXPECT_TRUE(std::dynamic_pointer_cast<kit::ImageView>(articleParts[3])->image());
}

// The GIF steps, the same for the recommend row and the picture row.
template <typename Cell, typename Delegate>
void tapTheGif(const kit::Json& gifRecord, const std::string& upKey,
               const std::function<void(const kit::Json&)>& delay,
               const std::function<bool(const std::function<bool()>&)>& waitFor,
               const std::function<size_t(const std::string&)>& requestsFor) {
  const std::string path =
      gifRecord.value(std::is_same_v<Cell, ImageTableViewCell> ? "Img_Url" : "bigimg", "");
  auto rows = std::make_shared<RowTable<Cell, Delegate>>();
  rows->upKey = upKey;
  rows->records.push_back(
      kit::makeRecord({{"propType", "段子"}, {"Para_Content", "x"}, {"title", "x"}}));
  rows->records.push_back(kit::makeRecord(gifRecord));
  rows->show();
  TouchDriver finger(*rows->window);
  auto cell = rows->row(1);
  ASSERT_TRUE(cell);
  auto box = std::dynamic_pointer_cast<kit::ImageView>(cell->contentView()->viewWithTag(kRowMedia));
  auto mark = std::dynamic_pointer_cast<kit::ImageView>(box->viewWithTag(kRowMark));
  EXPECT_EQ(imageNameOf(mark), "gif");

  // The list load stands the GIF still in the row.
  ASSERT_TRUE(waitFor([&] { return !kit::ImageLoader::shared().isLoading(box.get(), "image"); }));
  ASSERT_TRUE(box->image());
  EXPECT_FALSE(box->image()->isAnimated());

  // Not on disk: a tap reloads the other rows, clears the badge and downloads under the ring.
  kit::ImageLoader::shared().cache().clearDisk();
  delay({{"action", "delay"}, {"path", "*"}, {"seconds", 0.5}, {"times", 2}});
  const size_t before = requestsFor(path);
  finger.tap(*box);
  ASSERT_TRUE(ringIn(*mark));
  // The server logs a request as it arrives: once this one is in, no late arrival of the
  // download cancelled below can be counted against the second tap.
  ASSERT_TRUE(waitFor([&] { return requestsFor(path) == before + 1; }));
  ASSERT_TRUE(ringIn(*mark));
  // Filled again meanwhile (a reload, a reuse): the ring and its download are gone.
  cell->setItem(rows->records[0]);
  EXPECT_FALSE(ringIn(*mark));
  cell->setItem(rows->records[1]);
  rows->window->layoutPass();
  EXPECT_EQ(imageNameOf(mark), "gif");
  rows->reports.calls.clear();

  const size_t asked = requestsFor(path);
  finger.tap(*box);
  EXPECT_EQ(rows->reports.calls, std::vector<std::string>{"reload 1"});
  EXPECT_EQ(imageNameOf(mark), "");
  auto ring = ringIn(*mark);
  ASSERT_TRUE(ring);
  EXPECT_DOUBLE_EQ(ring->progressValue(), 0.2);
  EXPECT_EQ(ring->frame(), (kit::Rect{0, 0, 30, 30}));
  // A second tap while it downloads starts nothing new.
  finger.tap(*box);
  EXPECT_EQ(ringIn(*mark), ring);

  ASSERT_TRUE(waitFor([&] { return box->image() && box->image()->isAnimated(); }));
  EXPECT_FALSE(ringIn(*mark));
  EXPECT_GT(box->image()->images().size(), 1u);
  EXPECT_EQ(requestsFor(path), asked + 1);  // the second tap asked for nothing

  // Playing: a tap gives the row's tag less one, and the reload stands it still again (loading
  // it anew, so the list load stores it on disk).
  kit::ImageLoader::shared().cache().clearMemory();
  finger.tap(*box);
  EXPECT_EQ(rows->reports.calls.back(), "reload 0");
  auto reloaded = rows->row(1);
  auto reloadedBox =
      std::dynamic_pointer_cast<kit::ImageView>(reloaded->contentView()->viewWithTag(kRowMedia));
  ASSERT_TRUE(waitFor([&] {
    return !kit::ImageLoader::shared().isLoading(reloadedBox.get(), "image") &&
           reloadedBox->image() && !reloadedBox->image()->isAnimated();
  }));

  // On disk now (the list load stored it): a tap plays it once the loader's threads have decoded
  // it, with no ring, the still frame showing meanwhile.
  ASSERT_TRUE(kit::ImageLoader::shared().cache().diskImageData(
      AppConfiguration::imageHost() +
      gifRecord.value(std::is_same_v<Cell, ImageTableViewCell> ? "Img_Url" : "bigimg", "")));
  finger.tap(*reloadedBox);
  auto reloadedMark = std::dynamic_pointer_cast<kit::ImageView>(reloadedBox->viewWithTag(kRowMark));
  EXPECT_FALSE(ringIn(*reloadedMark));
  ASSERT_TRUE(waitFor([&] { return reloadedBox->image()->isAnimated(); }));
  EXPECT_FALSE(ringIn(*reloadedMark));
  // Nothing left running when the server goes.
  EXPECT_TRUE(waitFor([&] {
    for (const auto& row : rows->table->visibleCells()) {
      if (kit::ImageLoader::shared().isLoading(row->contentView()->viewWithTag(kRowMedia).get(),
                                               "image"))
        return false;
    }
    return true;
  }));
}

TEST_F(CellsWithDemoServerTest, AGifInTheRecommendListPlaysOnATapAfterItsRingedDownload) {
  const kit::Json gif = first("/home", [](const kit::Json& r) {
    return r.value("propType", "") == "图片" && endsWith(r.value("bigimg", ""), ".gif");
  });
  tapTheGif<MyTableViewCell, MyTableViewCellDelegate>(
      gif, "upcount", [this](const kit::Json& c) { control(c); },
      [this](const std::function<bool()>& done) { return waitFor(done); },
      [this](const std::string& path) { return requestsFor(path); });
}

TEST_F(CellsWithDemoServerTest, AGifInThePictureListPlaysOnATapAfterItsRingedDownload) {
  const kit::Json gif =
      first("/image", [](const kit::Json& r) { return endsWith(r.value("Img_Url", ""), ".gif"); });
  tapTheGif<ImageTableViewCell, ImageTableViewCellDelegate>(
      gif, "Img_UpCount", [this](const kit::Json& c) { control(c); },
      [this](const std::function<bool()>& done) { return waitFor(done); },
      [this](const std::string& path) { return requestsFor(path); });
}

TEST_F(CellsWithDemoServerTest, ALateDownloadNeverLandsInAReusedRowAndAFailedOneTakesItsRingAway) {
  const kit::Json gif =
      first("/image", [](const kit::Json& r) { return endsWith(r.value("Img_Url", ""), ".gif"); });
  const kit::Json still =
      first("/image", [](const kit::Json& r) { return !endsWith(r.value("Img_Url", ""), ".gif"); });
  auto cell = ImageTableViewCell::create(kit::TableViewCellStyle::Default, "cell");
  auto window = kit::Window::create();
  window->makeKeyAndVisible();
  cell->setFrame({0, 0, 375, 600});
  window->addSubview(cell);
  cell->setItem(kit::makeRecord(gif));
  window->layoutPass();
  auto box = std::dynamic_pointer_cast<kit::ImageView>(cell->contentView()->viewWithTag(kRowMedia));
  auto mark = std::dynamic_pointer_cast<kit::ImageView>(box->viewWithTag(kRowMark));
  ASSERT_TRUE(waitFor([&] { return !kit::ImageLoader::shared().isLoading(box.get(), "image"); }));
  kit::ImageLoader::shared().cache().clearDisk();

  // Reused while its GIF downloads: the ring goes at once and the GIF never arrives.
  control({{"action", "delay"}, {"path", "*"}, {"seconds", 0.3}, {"times", 1}});
  TouchDriver finger(*window);
  finger.tap(*box);
  ASSERT_TRUE(ringIn(*mark));
  cell->setItem(kit::makeRecord(still));
  window->layoutPass();
  EXPECT_FALSE(ringIn(*mark));
  waitFor([] { return false; }, 1.0);
  EXPECT_TRUE(!box->image() || !box->image()->isAnimated());
  EXPECT_FALSE(ringIn(*mark));

  // A GIF the host does not have: the ring goes and the still gets its badge back.
  kit::Json missing = gif;
  missing["Img_Url"] = "/upload/images/missing.gif";
  cell->setItem(kit::makeRecord(missing));
  window->layoutPass();
  ASSERT_TRUE(waitFor([&] { return !kit::ImageLoader::shared().isLoading(box.get(), "image"); }));
  // The host's "not found" is held back a moment: a quick answer could otherwise take the ring
  // away within the tap itself, before anyone looked.
  control({{"action", "delay"},
           {"path", "/upload/images/missing.gif"},
           {"seconds", 0.3},
           {"times", 1}});
  finger.tap(*box);
  ASSERT_TRUE(ringIn(*mark));
  ASSERT_TRUE(waitFor([&] { return !ringIn(*mark); }));
  EXPECT_EQ(imageNameOf(mark), "gif");
  EXPECT_TRUE(!box->image() || !box->image()->isAnimated());
}

}  // namespace
}  // namespace mirthly::testing
