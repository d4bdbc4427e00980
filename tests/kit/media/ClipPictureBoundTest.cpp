// A clip's picture is read from its own stream before its decoder sizes frames for it, and a clip
// whose decoder would keep more pictures' bytes than a clip may cost is refused: H.264 sequence
// parameter sets (in the decoder configuration or in the stream) and VP9 frame headers that
// declare 16,000 x 16,000, or 4096 x 4096, inside a container that says 320 x 176. And a player
// let go of does not wait on the main thread for its decoder's threads.

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "kit/codec/H264Picture.h"
#include "kit/codec/Vp9Frame.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/VideoPlayer.h"
#include "kit/testing/TestClips.h"
#include "server/ClipMaker.h"
#include "tests/kit/media/ClipFileTest.h"

namespace {

using kit::VideoPlayer;
using kit::codec::VideoPicture;
using kit::testing::TestClips;
using State = VideoPlayer::State;

long long statusKilobytes(const char* name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name, 0) == 0) return std::stoll(line.substr(std::string(name).size()));
  }
  return -1;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string annexB(const std::string& nal) { return std::string("\0\0\0\1", 4) + nal; }

TEST(ClipPictureReaders, ReadTheSizeAStreamDeclaresAndNothingPastTheirBytes) {
  const std::string highProfile = TestClips::h264Sps(1920, 1080, true);
  const std::string slice("\x65\x88\x84\x00\x21", 5);
  std::string configuration{'\1', '\x42', '\0', '\x28', '\xFF', '\xE1'};
  const std::string huge = TestClips::h264Sps(16000, 16000);
  configuration += std::string{'\0', static_cast<char>(huge.size())} + huge;
  const struct {
    const char* name;
    std::optional<VideoPicture> read;
    long long width, height, codedWidth, codedHeight;
  } cases[] = {
      {"baseline SPS, cropped to 1080 rows",
       kit::codec::h264SpsPicture(TestClips::h264Sps(1920, 1080)), 1920, 1080, 1920, 1088},
      {"baseline SPS, cropped on the right and at the bottom",
       kit::codec::h264SpsPicture(TestClips::h264Sps(1916, 1078)), 1916, 1078, 1920, 1088},
      {"high profile SPS past its scaling lists", kit::codec::h264SpsPicture(highProfile), 1920,
       1080, 1920, 1088},
      {"SPS among a stream's NAL units, after start codes",
       kit::codec::h264StreamPicture(annexB(slice) + annexB(TestClips::h264Sps(320, 176)), 0), 320,
       176, 320, 176},
      {"the larger of two SPSs after 4-byte lengths",
       kit::codec::h264StreamPicture(
           std::string("\0\0\0", 3) + char(huge.size()) + huge + std::string("\0\0\0\5", 4) + slice,
           4),
       16000, 16000, 16000, 16000},
      {"SPS of a decoder configuration", kit::codec::h264ConfigurationPicture(configuration), 16000,
       16000, 16000, 16000},
      {"VP9 key frame", kit::codec::vp9DeclaredPicture(TestClips::vp9KeyFrame(16000, 16000)), 16000,
       16000, 16000, 16000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.read);
    EXPECT_EQ(c.read->width, c.width);
    EXPECT_EQ(c.read->height, c.height);
    EXPECT_EQ(c.read->codedWidth, c.codedWidth);
    EXPECT_EQ(c.read->codedHeight, c.codedHeight);
  }
  // 00 00 03 in an SPS is two zeros, the 03 left out: a reader that keeps it reads every field
  // after it wrong.
  const std::string escaped = TestClips::h264Sps(1920, 1080, false, (1u << 30) - 1);
  ASSERT_NE(escaped.find(std::string("\0\0\3", 3)), std::string::npos);
  const auto unescaped = kit::codec::h264SpsPicture(escaped);
  ASSERT_TRUE(unescaped);
  EXPECT_EQ(unescaped->width, 1920);
  EXPECT_EQ(unescaped->height, 1080);
  // Cut short anywhere: nothing read, or (cut after the size) the size itself; cut in the middle
  // of its scaling lists, nothing.
  for (std::size_t size = 0; size < highProfile.size(); ++size) {
    const auto cut = kit::codec::h264SpsPicture(highProfile.substr(0, size));
    EXPECT_TRUE(!cut || (cut->width == 1920 && cut->height == 1080)) << size;
  }
  EXPECT_FALSE(kit::codec::h264SpsPicture(highProfile.substr(0, highProfile.size() / 2)));
  EXPECT_FALSE(kit::codec::h264SpsPicture(slice));
  const std::string key = TestClips::vp9KeyFrame(640, 360);
  for (std::size_t size = 0; size < 9; ++size) {
    EXPECT_FALSE(kit::codec::vp9DeclaredPicture(key.substr(0, size))) << size;
  }
  // A superframe whose second frame declares the larger picture; its index: the marker
  // 110 00 001 (one size byte, two frames), the two sizes, the marker again.
  const std::string big = TestClips::vp9KeyFrame(16000, 16000);
  const std::string superframe = key + big + "\xC1" + char(key.size()) + char(big.size()) + "\xC1";
  const auto read = kit::codec::vp9DeclaredPicture(superframe);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 16000);
}

using ClipPictureBoundTest = kit::testing::ClipFileTest;

TEST_F(ClipPictureBoundTest, AClipWhoseStreamDeclaresMoreThanItsDecoderMayKeepIsRefusedFirst) {
  auto h264 = [](long long configured, long long inStream, int width = 320, int height = 176) {
    TestClips::H264 clip;
    clip.width = width;
    clip.height = height;
    clip.configurationWidth = clip.configurationHeight = configured;
    clip.streamWidth = clip.streamHeight = inStream;
    return TestClips::h264(clip).value_or("");
  };
  const struct {
    const char* name;
    std::string bytes;
    bool plays;
  } cases[] = {
      {"H.264 320 x 176 as made", h264(0, 0), true},
      {"H.264 1920 x 1080 as made", h264(0, 0, 1920, 1080), true},
      {"H.264 whose configuration declares 16,000 x 16,000", h264(16000, 0), false},
      {"H.264 whose stream declares 16,000 x 16,000", h264(0, 16000), false},
      {"H.264 declaring 4096 x 4096, one picture within a picture's bound", h264(4096, 0), false},
      {"VP9 320 x 176 as made", TestClips::vp9(320, 176, 10, 0, 0).value_or(""), true},
      {"VP9 whose key frames declare 16,000 x 16,000",
       TestClips::vp9(320, 176, 10, 16000, 16000).value_or(""), false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty()) << "GStreamer's matroskamux and vp9enc make the clips";
    const std::string url = file("clip" + std::to_string(++n) + ".mkv", c.bytes);
    resetPeak();
    const long long before = statusKilobytes("VmRSS:");
    auto player = VideoPlayer::create();
    player->open(url);
    player->play();
    ASSERT_TRUE(waitFor(
        [&] { return player->state() == State::Failed || player->state() == State::Ended; }, 60));
    EXPECT_EQ(player->state(), c.plays ? State::Ended : State::Failed);
    EXPECT_EQ(player->framesShown() > 0, c.plays);
    player.reset();
    ASSERT_TRUE(VideoPlayer::awaitTeardowns(60));
    // One picture of 16,000 x 16,000 takes 384 MB, one of 4096 x 4096 25 MB and a decoder keeps
    // a score of them; a refused clip adds next to nothing.
    if (!c.plays) {
      EXPECT_LT(statusKilobytes("VmHWM:") - before, 64 * 1024) << "kB at the peak";
    }
  }
  EXPECT_TRUE(kit::RunLoop::main().runUntil([] { return VideoPlayer::livePipelines() == 0; }, 60));
}

// Holds the streaming thread that pushes a video decoder's pictures, in every pipeline made while
// it stands, until it is opened: stopping such a pipeline waits for it.
class DecoderGate {
 public:
  DecoderGate() {
    GstElementFactory* factory = gst_element_factory_find("playbin");
    auto* loaded = GST_ELEMENT_FACTORY(gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory)));
    // The class holds the signal once it is made.
    playbin_ = g_type_class_ref(gst_element_factory_get_element_type(loaded));
    signal_ = g_signal_lookup("element-setup", G_TYPE_FROM_CLASS(playbin_));
    gst_object_unref(loaded);
    gst_object_unref(factory);
    hook_ = g_signal_add_emission_hook(signal_, 0, &DecoderGate::elementSetUp, this, nullptr);
  }
  ~DecoderGate() {
    open();
    g_signal_remove_emission_hook(signal_, hook_);
    g_type_class_unref(playbin_);
  }
  DecoderGate(const DecoderGate&) = delete;
  DecoderGate& operator=(const DecoderGate&) = delete;

  // Waits until a thread is held, at most `seconds`.
  bool holding(double seconds) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return held_; });
  }
  bool held() {
    std::lock_guard lock(mutex_);
    return held_;
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  static gboolean elementSetUp(GSignalInvocationHint*, guint count, const GValue* values,
                               gpointer data) {
    if (count < 2) return TRUE;
    auto* element = GST_ELEMENT(g_value_get_object(&values[1]));
    GstElementFactory* factory = gst_element_get_factory(element);
    const gchar* klass =
        factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    if (klass == nullptr || std::string(klass).find("Decoder/Video") == std::string::npos) {
      return TRUE;
    }
    GstPad* source = gst_element_get_static_pad(element, "src");
    gst_pad_add_probe(source, GST_PAD_PROBE_TYPE_BUFFER, &DecoderGate::hold, data, nullptr);
    gst_object_unref(source);
    return TRUE;
  }
  static GstPadProbeReturn hold(GstPad*, GstPadProbeInfo*, gpointer data) {
    auto* gate = static_cast<DecoderGate*>(data);
    std::unique_lock lock(gate->mutex_);
    gate->held_ = true;
    gate->changed_.notify_all();
    // A safety net, not a time the test asserts: a stop that waits for the gate ends after it.
    gate->changed_.wait_for(lock, std::chrono::seconds(30), [&] { return gate->open_; });
    gate->held_ = false;
    gate->changed_.notify_all();
    return GST_PAD_PROBE_OK;
  }

  gpointer playbin_ = nullptr;
  guint signal_ = 0;
  gulong hook_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool open_ = false;
};

TEST_F(ClipPictureBoundTest, ThePlayerLetGoOfDoesNotWaitForItsDecodersThreads) {
  ASSERT_TRUE(VideoPlayer::initialise());
  mirthly::server::ClipMaker::Options options;
  options.seconds = 1;
  options.audio = false;
  const std::string url = file("clip.webm", mirthly::server::ClipMaker::make(options).value_or(""));
  {
    DecoderGate gate;
    auto player = VideoPlayer::create();
    player->open(url);
    player->play();
    ASSERT_TRUE(gate.holding(60));
    player.reset();
    // Back on the main thread while the decoder's thread is still held: the pipeline stops
    // elsewhere.
    EXPECT_TRUE(gate.held());
    EXPECT_EQ(VideoPlayer::livePipelines(), 1);
    gate.open();
    EXPECT_TRUE(VideoPlayer::awaitTeardowns(60));
  }
  EXPECT_TRUE(kit::RunLoop::main().runUntil([] { return VideoPlayer::livePipelines() == 0; }, 60));
}

}  // namespace
