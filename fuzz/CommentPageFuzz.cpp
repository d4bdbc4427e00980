// Comment pages after the first, as the detail screen takes them in: "/Info/GetCommentList"
// answered with any bytes through the request layer, the comments added to the list, the table
// reloaded and the new rows filled and shown. Whatever the page holds, only objects become
// comments, the list never loses a comment it had, and every row on screen has a finite frame.
//
// libFuzzer flags: -detect_leaks=0
// Each page grows the list, and the screen's caches let go of what they keep only now and then
// (a view's layout rules, rows kept for reuse), so nearly every run ends with more allocated than
// freed; libFuzzer would then run the input again and scan the whole heap, four fifths of the
// time. Leaks are still found: the leak check at exit reports whatever the run left unreachable.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "common/ContentKind.h"
#include "common/MirthlyManager.h"
#include "detail/DetailContent.h"
#include "detail/DetailViewController.h"
#include "fuzz/AnswerReading.h"
#include "fuzz/FuzzHome.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/ImageLoader.h"
#include "kit/services/Configuration.h"
#include "kit/testing/FakeTransport.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextMeasurer.h"
#include "kit/ui/Window.h"

namespace {

constexpr const char* kType = "2";  // a joke: its header is text alone
// Comments; then the detail is loaded anew. Each page reloads the table, which measures every
// row again: a short list keeps a run's cost near one page's (40 made each run twice as long).
constexpr size_t kFreshAfter = 12;

const mirthly::ContentKind& kind() {
  return mirthly::DetailContent::shownKind(mirthly::ContentKind::forType(kType));
}

kit::Json firstPage() {
  kit::Json comment = {{"Comm_ID", 1},
                       {"Comm_InfoID", 42},
                       {"Comm_Content", "first"},
                       {"Comm_CreateTime", "/Date(1428998400000+0800)/"},
                       {"Comm_UpCount", 3},
                       {"propIsUp", 0},
                       {"propMemberName", "m"},
                       {"propReplyComment", nullptr}};
  return {{"Status", "y"},
          {"Info", ""},
          {"Detail",
           {{std::string(kind().recordKey), {{"Para_ID", 42}, {"Para_Content", "正文"}}},
            {"NewCommentList", kit::Json::array({comment})}}}};
}

// The detail screen of one joke, pushed in a window on a manual clock and the fake network.
struct DetailScreen {
  DetailScreen() {
    fuzzing::useMemoryHome();
    kit::RunLoop::main().useManualClock();
    kit::TextMeasurer::setCurrent(kit::TextMeasurer::fixed());
    kit::Configuration::shared().set("image_host", "http://img.test");
    mirthly::MirthlyManager::setApiHost("http://api.test");
    net.respondJson("POST", std::string(kind().detailPath), firstPage());
    nav = kit::NavigationController::create(std::make_shared<kit::ViewController>());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    screen = mirthly::DetailViewController::create("42", kType, 0);
    nav->pushViewController(screen, false);
    window->layoutPass();
    settle(1);
  }

  void settle(double seconds) {
    for (int turn = 0; turn < 4 && net.pendingCount() > 0; ++turn) kit::RunLoop::main().advance(0);
    kit::RunLoop::main().advance(seconds);
  }

  kit::testing::FakeTransport net;
  kit::ImageLoader::Suspension noPictures;
  std::shared_ptr<kit::Window> window = kit::Window::create({0, 0, 375, 667});
  std::shared_ptr<kit::NavigationController> nav;
  std::shared_ptr<mirthly::DetailViewController> screen;
};

void checkFrames(const kit::View& view) {
  const kit::Rect frame = view.frame();
  if (!std::isfinite(frame.x()) || !std::isfinite(frame.y()) || !std::isfinite(frame.width()) ||
      !std::isfinite(frame.height())) {
    __builtin_trap();
  }
  for (const auto& sub : view.subviews()) checkFrames(*sub);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static DetailScreen* detail = new DetailScreen;  // lives for the whole run
  auto& comments = detail->screen->commentArray();
  if (!comments || comments->size() > kFreshAfter) {
    detail->screen->requestData();
    detail->settle(0);
  }
  const size_t before = comments ? comments->size() : 0;

  const kit::HttpResponse response = fuzzing::responseFrom(data, size);
  kit::testing::FakeTransport::Answer answer;
  answer.status = response.statusCode;
  answer.body = response.body;
  answer.contentType = response.headers.front().second;
  detail->net.respond("POST", "/Info/GetCommentList", answer);
  detail->screen->loadMoreComment();
  detail->settle(0);

  if (comments) {
    if (comments->size() < before) __builtin_trap();
    for (const kit::Record& comment : *comments) {
      if (!comment || !comment->is_object()) __builtin_trap();
    }
    auto& table = dynamic_cast<kit::TableView&>(
        *detail->screen->view()->viewWithTag(mirthly::DetailViewController::kCommentTable));
    const long rows = table.numberOfRowsInSection(0);
    if (rows > 0) {
      table.scrollToRowAtIndexPath(kit::IndexPath::indexPathForRow(rows - 1, 0),
                                   kit::TableViewScrollPosition::Bottom, false);
    }
    detail->window->layoutPass();
    for (const auto& cell : table.visibleCells()) checkFrames(*cell);
  }
  detail->net.clearRequests();
  return 0;
}
