// A GIF row reused for another record while its first download is still reporting: what the
// dropped download reported, even when it was already on its way to the main loop, never moves
// the new record's ring.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "CellTestSupport.h"
#include "RowTable.h"
#include "cells/ImageTableViewCell.h"
#include "cells/WrenCircleProgressView.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/ImageLoader.h"
#include "kit/testing/TouchDriver.h"

namespace mirthly::testing {
namespace {

constexpr size_t kSize = 4000;

class GifReuseProgressTest : public CellTest {
 protected:
  void SetUp() override {
    // "/a.gif" sends half, a quarter more once `stage` is 1, then hangs; "/b.gif" only hangs.
    server.Get("/a.gif", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(kSize, "image/gif",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 const std::string bytes(kSize / 4, 'x');
                                 if (offset == 0) {
                                   sink.write(bytes.data(), bytes.size());
                                   sink.write(bytes.data(), bytes.size());
                                   return true;
                                 }
                                 if (offset == kSize / 2 && hold([this] { return stage >= 1; })) {
                                   sink.write(bytes.data(), bytes.size());
                                   return true;
                                 }
                                 hold([] { return false; });
                                 return false;
                               });
    });
    server.Get("/b.gif", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(kSize, "image/gif", [this](size_t, size_t, httplib::DataSink&) {
        hold([] { return false; });
        return false;
      });
    });
    port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    thread = std::thread([this] { server.listen_after_bind(); });
    // stop() only reaches a server whose accept loop runs: wait for it, so that a test ending at
    // once cannot stop it too early and wait for its thread forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kit::Configuration::shared().set("image_host", "http://127.0.0.1:" + std::to_string(port));
  }
  void TearDown() override {
    stopping = true;
    server.stop();
    if (thread.joinable()) thread.join();
  }

  // Waits in the server's thread until `ready` or the test ends; true when ready.
  template <class Ready>
  bool hold(Ready ready) {
    while (!stopping) {
      if (ready()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::atomic<int> stage{0};
  std::atomic<bool> stopping{false};
  kit::ImageLoader::Suspension noListDownloads;  // the rows' stills stay placeholders
};

std::shared_ptr<WrenCircleProgressView> ringIn(kit::View& mark) {
  return mark.findDescendant<WrenCircleProgressView>();
}

TEST_F(GifReuseProgressTest, AReusedRowsRingIgnoresTheEarlierRecordsDownload) {
  auto rows = std::make_shared<RowTable<ImageTableViewCell, ImageTableViewCellDelegate>>();
  rows->upKey = "Img_UpCount";
  rows->downKey = "Img_DownCount";
  auto a = kit::makeRecord(
      kit::Json{{"Img_ID", 1}, {"Img_Url", "/a.gif"}, {"Img_Width", 100}, {"Img_Height", 80}});
  auto b = kit::makeRecord(
      kit::Json{{"Img_ID", 2}, {"Img_Url", "/b.gif"}, {"Img_Width", 100}, {"Img_Height", 80}});
  rows->records.push_back(a);
  rows->show();
  kit::testing::TouchDriver finger(*rows->window);
  auto cell = rows->row(0);
  ASSERT_TRUE(cell);
  auto box = std::dynamic_pointer_cast<kit::ImageView>(partsOf(*cell).media);
  ASSERT_TRUE(box);
  auto mark = box->viewWithTag(kRowMark);
  ASSERT_TRUE(mark);

  // The first record's GIF: half of it has come.
  finger.tap(*box);
  ASSERT_TRUE(ringIn(*mark));
  ASSERT_TRUE(kit::RunLoop::main().runUntil(
      [&] { return ringIn(*mark) && ringIn(*mark)->progressValue() == 0.5; }, 10));

  // A finger comes down on the row; more arrives and its report waits on the main loop...
  kit::RunLoop::main().runUntil([] { return kit::RunLoop::main().pendingTaskCount() == 0; }, 2);
  const kit::Point middle = kit::testing::TouchDriver::centerOf(*box);
  rows->window->sendTouch(kit::TouchPhase::Began, middle, 7);
  const size_t waiting = kit::RunLoop::main().pendingTaskCount();
  stage = 1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (kit::RunLoop::main().pendingTaskCount() == waiting &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_GT(kit::RunLoop::main().pendingTaskCount(), waiting);

  // ...while the row is filled with another GIF record, and the finger lifts: its download
  // starts under a new ring before the loop turns.
  cell->setItem(b);
  EXPECT_FALSE(ringIn(*mark));
  rows->window->sendTouch(kit::TouchPhase::Ended, middle, 7);
  auto ring = ringIn(*mark);
  ASSERT_TRUE(ring);
  EXPECT_DOUBLE_EQ(ring->progressValue(), 0.2);
  finger.wait(0.1);
  kit::RunLoop::main().runUntil([] { return kit::RunLoop::main().pendingTaskCount() == 0; }, 2);
  EXPECT_LE(ring->progressValue(), 0.2);
  EXPECT_EQ(ringIn(*mark), ring);

  cell->setItem(a);  // drops the second download before the server goes
}

}  // namespace
}  // namespace mirthly::testing
