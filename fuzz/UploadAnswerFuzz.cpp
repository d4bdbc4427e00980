// Upload and publish answers as the posting screen takes them in: a picked album picture is made
// ready and uploaded ("/Upload"), then the post is published ("/Pub/PubInfo"), both answered
// with the same bytes through the request layer. Whatever the answers, the post carries the
// uploaded picture's path only when the upload succeeded, and the screen's copy of the picture
// is gone once the publish has ended.
//
// libFuzzer flags: -detect_leaks=0
// The screen and its window keep some of what a run makes until later, so many runs end with more
// allocated than freed; libFuzzer would then run the input again and scan the whole heap (a third
// of the target's time). Leaks are still found: the
// leak check at exit reports whatever the runs left unreachable.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "fuzz/AnswerReading.h"
#include "fuzz/FuzzHome.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/AssetsLibrary.h"
#include "kit/media/ImageData.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/media/PhotoPickerController.h"
#include "kit/testing/FakeTransport.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/TextMeasurer.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Window.h"
#include "post/PostViewController.h"

namespace {

constexpr const char* kJoke = "a joke of some length";

// The posting screen in a window, signed in, with one small picture in an album in memory.
struct PostingScreen {
  PostingScreen() {
    fuzzing::useMemoryHome();
    kit::RunLoop::main().useManualClock();
    kit::TextMeasurer::setCurrent(kit::TextMeasurer::fixed());
    mirthly::MirthlyManager::setApiHost("http://api.test");
    kit::UserDefaults::standard().setBool(mirthly::MemberSession::kLogin, true);
    const auto album = fuzzing::memoryFolder("fuzz-post-album");
    kit::PhotoAlbum::shared().setFolder(album);
    kit::ImageContext context({8, 8}, true, 1);
    kit::files::writeAtomically(album / "IMG_0001.JPG",
                                *kit::JPEGRepresentation(context.image(), 0.8));
    asset = kit::AssetsLibrary(album).assets().at(0);
    screen = mirthly::PostViewController::create();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutPass();
  }

  // Runs the main loop until the requests are answered and the picker's dismissal (0.4 s) is
  // over, then for `seconds` more.
  void settle(double seconds) {
    for (int turn = 0; turn < 4; ++turn) kit::RunLoop::main().advance(0);
    kit::RunLoop::main().advance(0.5);
    for (int turn = 0; turn < 4 && net.pendingCount() > 0; ++turn) kit::RunLoop::main().advance(0);
    if (seconds > 0) kit::RunLoop::main().advance(seconds);
  }

  kit::testing::FakeTransport net;
  std::shared_ptr<kit::Window> window = kit::Window::create({0, 0, 375, 667});
  std::shared_ptr<mirthly::PostViewController> screen;
  std::shared_ptr<kit::PhotoPickerController> picker = kit::PhotoPickerController::create();
  kit::Asset asset;
};

std::string imagePart(const kit::testing::FakeTransport::Recorded& publish) {
  for (const kit::MultipartPart& part : publish.parts) {
    if (part.name == "img") return part.data;
  }
  return "(none)";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static PostingScreen* posting = new PostingScreen;  // lives for the whole run
  const kit::HttpResponse response = fuzzing::responseFrom(data, size);
  kit::testing::FakeTransport::Answer answer;
  answer.status = response.statusCode;
  answer.body = response.body;
  answer.contentType = response.headers.front().second;
  posting->net.respond("POST", "/Upload", answer);
  posting->net.respond("POST", "/Pub/PubInfo", answer);

  posting->screen->didFinishPickingAssets(*posting->picker, {posting->asset});
  posting->settle(0);
  // An accepted post empties the text.
  if (posting->screen->textView()->text() != kJoke) posting->screen->textView()->setText(kJoke);
  posting->screen->post();
  posting->settle(3);  // the toasts go

  const auto publish = posting->net.lastRequest("/Pub/PubInfo");
  if (const std::string path = publish ? imagePart(*publish) : ""; !path.empty()) {
    const std::optional<mirthly::ApiReply> reply = fuzzing::answerFrom(data, size);
    if (!(reply && reply->isSuccess() && path == kit::describe(reply->value("imgPath")))) {
      __builtin_trap();
    }
  }
  for (const auto& file : kit::files::subpaths(mirthly::PostViewController::documentFolderPath())) {
    const auto ext = file.extension();
    if (ext == ".jpg" || ext == ".gif") __builtin_trap();
  }
  posting->net.clearRequests();
  return 0;
}
