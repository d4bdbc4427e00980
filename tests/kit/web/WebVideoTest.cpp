// <video> in the web view against a real loopback server: the box sized like a picture, the
// source chosen, playback on a tap with real GStreamer pipelines (audio into a fake sink), the
// "cannot play" sign for broken clips, and the player released when the page goes.

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <thread>

#include "WebTestSupport.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/ImageData.h"
#include "kit/media/VideoPlayer.h"
#include "kit/testing/ClosedPort.h"
#include "kit/ui/LayerAnimation.h"
#include "server/ClipMaker.h"

namespace kit::testing {
namespace {

using mirthly::server::ClipMaker;

// One fixed answer: the bytes sent and the content type they are sent with.
struct Served {
  std::string body;
  std::string type;
};

// A loopback server of fixed answers by path (clips, a poster, broken files).
class ClipServer {
 public:
  // Each path gets its own GET handler, and each handler captures a copy of its answer, so the map
  // passed in may be gone before any request comes.
  explicit ClipServer(const std::map<std::string, Served>& answers) {
    for (const auto& [path, answer] : answers) {
      server_.Get(path, [served = answer](const httplib::Request&, httplib::Response& res) {
        res.set_content(served.body, served.type);
      });
    }
    // Kept-alive connections that sit idle are closed by the server after one second.
    server_.set_keep_alive_timeout(1);
    // Listening starts at the bind: a request made before the thread runs waits for it.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks in the accept loop until stop() is called, which is why it needs
    // its own thread.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only reaches a server whose accept loop runs: wait for it, so that a test ending at
    // once cannot stop it too early and wait for its thread forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // After ten seconds the constructor gives up waiting and returns with the server maybe not yet
    // running.
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The accept loop must be stopped before joining; otherwise join waits forever on
  // listen_after_bind.
  ~ClipServer() {
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// The clip is made once for the whole process and shared by every test. If ClipMaker fails it is
// empty, and the playing test checks for that first.
const std::string& clip() {
  static const std::string bytes = [] {
    ClipMaker::Options options;
    options.seconds = 3;
    options.look = ClipMaker::lookFor(3004);
    return ClipMaker::make(options).value_or("");
  }();
  return bytes;
}

// The surface is painted with one solid colour, (0.2, 0.8, 0.2). Scaled to 255 that is 0x33CC33,
// the colour the tests look for in the box's corner.
std::string posterPng(int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.2, 0.8, 0.2);
  cairo_paint(cr);
  cairo_destroy(cr);
  ImagePtr image = Image::fromSurface(surface);
  cairo_surface_destroy(surface);
  return PNGRepresentation(image).value_or("");
}

// The window drawn now, and the RGB of a point of it (in points).
ImagePtr snapshot(Window& window) { return Renderer::render(window); }
// Points are scaled to pixels and the alpha byte is masked off. At scale 2, for example, point
// (10.5, 3) reads pixel (21, 6).
std::uint32_t rgbAt(const ImagePtr& image, Point p) {
  return image->pixelAt(static_cast<int>(p.x * image->scale()),
                        static_cast<int>(p.y * image->scale())) &
         0xFFFFFF;
}
// How many sampled points of `box` differ between two snapshots.
int differences(const ImagePtr& a, const ImagePtr& b, const Rect& box) {
  // Sampling stays clear of the box's edges, where anti-aliasing could differ between two
  // snapshots.
  int count = 0;
  // Samples lie on a 4-point grid starting 2 points in. Rows stop 4 points before maxY and columns
  // stop 2 before maxX. A 20 x 20 box at the origin samples x and y at 2, 6, 10 and 14, which
  // gives 16 points.
  for (double y = box.minY() + 2; y < box.maxY() - 4; y += 4) {
    for (double x = box.minX() + 2; x < box.maxX() - 2; x += 4)
      count += rgbAt(a, {x, y}) != rgbAt(b, {x, y});
  }
  return count;
}
// Each of the three colour bytes is compared on its own, and every one must be within `tolerance`.
bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

class WebVideoTest : public WebViewFixture {
 protected:
  // With a zero margin the first element starts at the window's top-left corner. The server's root
  // as base address makes relative sources such as "clip.webm" load from the loopback server.
  void show(const std::string& body) {
    // Counting finishes before the load means only a finish of this page ends the wait, not one
    // left over from an earlier page.
    const int before = delegate->finishes;
    web->loadHTMLString("<html><body style=\"margin:0\">" + body + "</body></html>",
                        server.url("/"));
    ASSERT_TRUE(waitFor([&] { return delegate->finishes > before; }));
    // The layout pass runs before any frame or pixel is read, so the values match what is drawn.
    window->layoutPass();
  }
  // A missing video fails the test but returns an empty Rect, so the test runs on to its next
  // check.
  Rect box(size_t index = 0) {
    auto frame = web->windowFrameOfVideo(index);
    EXPECT_TRUE(frame.has_value());
    return frame.value_or(Rect());
  }
  void tapVideo(size_t index = 0) {
    const Rect b = box(index);
    TouchDriver(*window).tap(Point{b.midX(), b.midY()});
  }
  bool waitForState(const std::string& state, size_t index = 0) {
    return waitFor([&] { return web->pageVideo(index).stateText() == state; });
  }
  // The player only exists once playback has started, so an absent player counts as not yet done.
  bool waitForFrames(unsigned frames, size_t index = 0) {
    return waitFor([&] {
      const auto& player = web->pageVideo(index).player();
      return player && player->framesShown() >= frames;
    });
  }
  // The condition is never true, so this always runs the loop for the full `seconds` and ignores
  // the false result.
  void idle(double seconds) {
    waitFor([] { return false; }, seconds);
  }

  // The server is built for each test. The broken answers are 30000 'Z' bytes and the clip cut to
  // its first 300 bytes.
  ClipServer server{{{"/clip.webm", {clip(), "video/webm"}},
                     {"/poster.png", {posterPng(320, 180), "image/png"}},
                     {"/corrupt.webm", {std::string(30000, 'Z'), "video/webm"}},
                     {"/cut.webm", {clip().substr(0, 300), "video/webm"}}}};
};

// Without a poster, and without a size of its own, the box is 300 x 150. With the 320 x 180 poster
// at width 100% it becomes 375 x 375 * 180 / 320 = 210.9375. At width 160 it is 160 x 90.
TEST_F(WebVideoTest, TheBoxIsSizedLikeAPicture) {
  const struct {
    const char* html;
    Size size;
  } cases[] = {
      {"<video src=\"clip.webm\" style=\"display:block\"></video>", {300, 150}},
      {"<video src=\"clip.webm\"></video>", {300, 150}},
      {"<video src=\"clip.webm\" width=\"200\" height=\"90\"></video>", {200, 90}},
      {"<video src=\"clip.webm\" poster=\"poster.png\"></video>", {320, 180}},
      {"<video src=\"clip.webm\" poster=\"poster.png\" style=\"width:100%\"></video>",
       {375, 210.9375}},
      {"<video src=\"clip.webm\" poster=\"poster.png\" width=\"160\"></video>", {160, 90}},
  };
  // Every case loads a fresh page into the same view.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    show(c.html);
    ASSERT_EQ(web->pageVideoCount(), 1u);
    EXPECT_NEAR(box().width(), c.size.width, 1);
    EXPECT_NEAR(box().height(), c.size.height, 1);
  }
}

// The cases expect src to win over <source> children, an unplayable type to be skipped, and file
// and rtsp addresses to give no source at all.
TEST_F(WebVideoTest, PlaysTheFirstSourceItCan) {
  const std::string clipUrl = server.url("/clip.webm");
  const struct {
    std::string html;
    std::string source;  // "" for none
  } cases[] = {
      {"<video src=\"clip.webm\"><source src=\"other.webm\"></video>", clipUrl},
      {"<video><source src=\"a.flv\" type=\"video/x-flv\"><source src=\"clip.webm\" "
       "type=\"video/webm\">"
       "<source src=\"b.webm\"></video>",
       clipUrl},
      {"<video><source src=\"clip.webm\"></video>", clipUrl},
      {"<video><source src=\"a.flv\" type=\"video/x-flv\"></video>", ""},
      {"<video></video>", ""},
      {"<video src=\"file:///tmp/clip.webm\"></video>", ""},
      {"<video src=\"rtsp://127.0.0.1/clip\"></video>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    show(c.html);
    ASSERT_EQ(web->pageVideoCount(), 1u);
    EXPECT_EQ(web->pageVideo(0).source(), c.source);
    // Any video with a source shows its poster state until it is tapped.
    EXPECT_EQ(web->pageVideo(0).stateText(), c.source.empty() ? "cannot play" : "poster");
  }
}

TEST_F(WebVideoTest, ATapPlaysTheClipAndTheNextPausesIt) {
  ASSERT_FALSE(clip().empty());
  show("<video src=\"clip.webm\" poster=\"poster.png\" style=\"width:100%\"></video><p>below</p>");
  const Rect b = box();
  const ImagePtr poster = snapshot(*window);
  // The sample point is 4 points inside the corner, clear of the box's edge.
  EXPECT_TRUE(near(rgbAt(poster, {b.minX() + 4, b.minY() + 4}), 0x33CC33, 8)) << "the poster shows";

  tapVideo();
  // Waiting for three shown frames means playback has really started, not just been asked to
  // start.
  ASSERT_TRUE(waitForFrames(3));
  EXPECT_EQ(web->pageVideo(0).stateText(), "playing");
  const ImagePtr first = snapshot(*window);
  // Half a second of real time is long enough for the ball in the clip to move.
  idle(0.5);
  const ImagePtr second = snapshot(*window);
  EXPECT_GT(differences(first, second, b), 10) << "the ball moves";
  // The clip's own ground fills the box's corner.
  EXPECT_TRUE(
      near(rgbAt(second, {b.minX() + 3, b.minY() + 3}), ClipMaker::lookFor(3004).ground, 30))
      << std::hex << rgbAt(second, {b.minX() + 3, b.minY() + 3});
  // This strip 30 points high, just under the box, holds the paragraph and must stay unchanged.
  EXPECT_EQ(differences(first, second, Rect(0, b.maxY() + 2, 375, 30)), 0)
      << "nothing else changes";
  // Frames are scaled on GStreamer's threads to the pixels the clip (320 x 180) covers, fitted
  // into the box, so painting one copies it as it is.
  const auto frame = web->pageVideo(0).player()->currentFrame();
  // Worked example at scale 2 for a 375 x 210.9375 box: width is min(375, 210.9375 * 320 / 180 =
  // 375) * 2 = 750, and height is min(210.9375, 375 * 180 / 320) * 2 = 421.875.
  const double scale = second->scale();
  EXPECT_NEAR(cairo_image_surface_get_width(frame.get()),
              std::min(b.width(), b.height() * 320 / 180) * scale, 1.5);
  EXPECT_NEAR(cairo_image_surface_get_height(frame.get()),
              std::min(b.height(), b.width() * 180 / 320) * scale, 1.5);

  tapVideo();
  // The pause is checked straight after the tap, with no loop turn in between.
  EXPECT_EQ(web->pageVideo(0).stateText(), "paused");
  // This short idle lets any frame already on its way land before the reference snapshot is taken.
  idle(0.1);
  const ImagePtr paused = snapshot(*window);
  idle(0.5);
  EXPECT_EQ(differences(paused, snapshot(*window), b), 0) << "frames stop changing";

  tapVideo();
  // Frames are counted from where the pause left off, so three new ones prove playback resumed.
  const unsigned shown = web->pageVideo(0).player()->framesShown();
  ASSERT_TRUE(waitForFrames(shown + 3));
}

TEST_F(WebVideoTest, EachNewFrameRepaintsTheVideosBoxOnly) {
  show(
      "<p>above</p><video src=\"clip.webm\" width=\"160\" height=\"90\" "
      "style=\"margin-left:30px\"></video><p>below</p>");
  tapVideo();
  ASSERT_TRUE(waitForFrames(2));
  constexpr double kScale = 2;
  // This first collect drains the damage left by layout and the first frames, so the second
  // collect covers only later frames.
  window->damage().collect(currentMediaTime(), kScale);
  const unsigned shown = web->pageVideo(0).player()->framesShown();
  ASSERT_TRUE(waitForFrames(shown + 2));
  const std::vector<Rect> region = window->damage().collect(currentMediaTime(), kScale);
  ASSERT_FALSE(region.empty());
  const Rect b = box();
  // The box is grown by half a point on each side, one pixel at scale 2, to allow for rounding to
  // pixels.
  const Rect outer = b.insetBy(-1 / kScale, -1 / kScale);
  for (const Rect& r : region) {
    // A rectangle lies inside `outer` exactly when its intersection with `outer` is itself.
    EXPECT_TRUE(outer.intersection(r) == r)
        << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " outside the box "
        << b.x() << "," << b.y() << " " << b.width() << "x" << b.height();
  }
}

TEST_F(WebVideoTest, AClipThatCannotBePlayedShowsTheSign) {
  // A port with nothing listening makes the connection itself fail, beside the two broken files.
  const std::string cases[] = {"corrupt.webm", "cut.webm",
                               "http://127.0.0.1:" + std::to_string(closedPort()) + "/clip.webm"};
  for (const auto& src : cases) {
    SCOPED_TRACE(src);
    show("<video src=\"" + src + "\" poster=\"poster.png\"></video>");
    const ImagePtr before = snapshot(*window);
    tapVideo();
    ASSERT_TRUE(waitForState("cannot play"));
    EXPECT_FALSE(web->pageVideo(0).isPlaying());
    // Broken pipelines must also be fully torn down and none left alive, not just stopped.
    EXPECT_TRUE(VideoPlayer::awaitTeardowns(60));
    EXPECT_TRUE(
        kit::RunLoop::main().runUntil([] { return VideoPlayer::livePipelines() == 0; }, 60));
    // The poster stays, with the sign over its middle.
    const Rect b = box();
    const ImagePtr after = snapshot(*window);
    EXPECT_TRUE(near(rgbAt(after, {b.minX() + 4, b.minY() + 4}), 0x33CC33, 8));
    // The sign over the middle changes some samples, while the corner keeps the poster colour.
    EXPECT_GT(differences(before, after, b), 0);
  }
}

TEST_F(WebVideoTest, ThePlayerGoesWithThePageAndPausesOutOfTheWindow) {
  show("<video src=\"clip.webm\"></video>");
  tapVideo();
  ASSERT_TRUE(waitForFrames(2));
  std::weak_ptr<VideoPlayer> player = web->pageVideo(0).player();

  // Taking the view out of the window pauses playback, and putting it back does not resume it.
  web->removeFromSuperview();
  EXPECT_EQ(web->pageVideo(0).stateText(), "paused");
  window->addSubview(web);
  EXPECT_EQ(web->pageVideo(0).stateText(), "paused") << "it waits for a tap";

  // Loading another page must free the player, which the weak pointer shows.
  show("<p>another page</p>");
  EXPECT_TRUE(player.expired());
  EXPECT_TRUE(VideoPlayer::awaitTeardowns(60));
  EXPECT_TRUE(kit::RunLoop::main().runUntil([] { return VideoPlayer::livePipelines() == 0; }, 60));

  show("<video src=\"clip.webm\"></video>");
  tapVideo();
  ASSERT_TRUE(waitForFrames(1));
  player = web->pageVideo(0).player();
  web->removeFromSuperview();
  // Dropping the fixture's handle on the view, while it still shows the page, must free the player
  // as well.
  web.reset();
  EXPECT_TRUE(player.expired());
  EXPECT_TRUE(VideoPlayer::awaitTeardowns(60));
  EXPECT_TRUE(kit::RunLoop::main().runUntil([] { return VideoPlayer::livePipelines() == 0; }, 60));
}

// The first video has autoplay but no muted, so it stays on its poster. The second is muted and
// looping, so it starts by itself.
TEST_F(WebVideoTest, OnlyAMutedVideoPlaysByItself) {
  show(
      "<video src=\"clip.webm\" autoplay></video><video src=\"clip.webm\" autoplay muted "
      "loop></video>");
  ASSERT_EQ(web->pageVideoCount(), 2u);
  // The wait is on frames of the second video, index 1.
  ASSERT_TRUE(waitForFrames(2, 1));
  EXPECT_EQ(web->pageVideo(0).stateText(), "poster");
  EXPECT_TRUE(web->pageVideo(1).player()->isMuted());

  // One video plays at a time: a tap on the first pauses the second.
  tapVideo(0);
  EXPECT_EQ(web->pageVideo(1).stateText(), "paused");
  EXPECT_TRUE(web->pageVideo(0).isPlaying());
}

}  // namespace
}  // namespace kit::testing
