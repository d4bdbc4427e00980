/*
 * Renders a short test clip with GStreamer: a bouncing-ball test pattern, optionally with a sine
 * tone, encoded to VP8 (and Vorbis) in a WebM file. lookFor maps an item id to a ground colour and
 * a motion, so neighbouring ids get different clips. make writes a launch-line pipeline, runs it
 * to end of stream, reads the scratch file back into memory and deletes it. GStreamer is
 * initialised once per process, on the first make.
 */
#include "server/ClipMaker.h"

#include <gst/gst.h>

#include <unistd.h>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace mirthly::server {

namespace {

// Grounds far apart from each other and from the white ball.
constexpr std::array<std::uint32_t, 10> kGrounds = {0x1E88E5, 0xE53935, 0x43A047, 0x8E24AA,
                                                    0xFB8C00, 0x00897B, 0x3949AB, 0xC0CA33,
                                                    0x6D4C41, 0xD81B60};
constexpr std::array<const char*, 3> kMotions = {"wavy", "sweep", "hsweep"};

// A static local, so gst_init_check runs once even under concurrent calls; a failed init makes
// every later make return nullopt.
bool started() {
  static const bool ok = gst_init_check(nullptr, nullptr, nullptr);
  return ok;
}

std::string hex(std::uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "0xFF%06X", rgb & 0xFFFFFF);
  return text;
}

std::filesystem::path scratchFile() {
  // The process id and a rising counter keep concurrent and successive makes from sharing one
  // scratch file.
  static std::atomic<unsigned> count{0};
  return std::filesystem::temp_directory_path() /
         ("mirthly-clip-" + std::to_string(getpid()) + "-" + std::to_string(++count) + ".webm");
}

}  // namespace

ClipMaker::Look ClipMaker::lookFor(long long id) {
  // Ground is n mod 10 and motion is (n / 10) mod 3, so id 23 gets ground index 3 and motion
  // "hsweep"; a negative id uses its magnitude.
  const auto n = static_cast<size_t>(id < 0 ? -id : id);
  Look look;
  look.ground = kGrounds[n % kGrounds.size()];
  look.motion = kMotions[(n / kGrounds.size()) % kMotions.size()];
  return look;
}

std::optional<std::string> ClipMaker::make(const Options& options) {
  if (!started() || options.width <= 0 || options.height <= 0 || options.framesPerSecond <= 0 ||
      options.seconds <= 0) {
    return std::nullopt;
  }
  // The muxer writes the duration and the cues at the end, so it writes to a seekable file.
  const std::filesystem::path file = scratchFile();
  // The product is truncated to whole frames: 3 seconds at 25 frames per second gives 75 frames.
  const int frames = static_cast<int>(options.seconds * options.framesPerSecond);
  std::ostringstream description;
  // Keyframes at most framesPerSecond frames apart means one per second of video; the quoted
  // location lets a temp path with spaces survive parsing.
  description << "videotestsrc pattern=ball num-buffers=" << frames
              << " background-color=" << hex(options.look.ground)
              << " foreground-color=" << hex(options.look.ball) << " motion=" << options.look.motion
              << " ! video/x-raw,format=I420,width=" << options.width
              << ",height=" << options.height << ",framerate=" << options.framesPerSecond << "/1"
              << " ! vp8enc deadline=1 keyframe-max-dist=" << options.framesPerSecond
              << " ! queue ! webmmux name=mux ! filesink location=\"" << file.string() << "\"";
  // The audio branch feeds the same muxer by its name, with ten buffers per second so it lasts as
  // long as the video.
  if (options.audio) {
    // A tenth of a second per buffer.
    description << " audiotestsrc wave=sine freq=440 volume=0.1 samplesperbuffer=4410 num-buffers="
                << static_cast<int>(options.seconds * 10)
                << " ! audio/x-raw,rate=44100,channels=1 ! audioconvert ! vorbisenc ! queue ! mux.";
  }
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.str().c_str(), &error);
  // gst_parse_launch may return a pipeline together with an error; any error counts as failure,
  // and the pipeline is released.
  if (error != nullptr) {
    g_error_free(error);
    if (pipeline != nullptr) gst_object_unref(pipeline);
    return std::nullopt;
  }
  bool ok = gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
  if (ok) {
    GstBus* bus = gst_element_get_bus(pipeline);
    // Waits at most 60 seconds for end of stream or an error; a timeout gives null and counts as
    // failure.
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    ok = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message != nullptr) gst_message_unref(message);
    gst_object_unref(bus);
  }
  // Returned to NULL before the last unref, as GStreamer requires, whether the run succeeded or
  // not.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  std::optional<std::string> bytes;
  if (ok) {
    std::ifstream in(file, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty file counts as failure.
    if (!data.empty()) bytes = std::move(data);
  }
  std::error_code ignored;
  // The scratch file is removed on success and failure alike, and a failed removal is ignored.
  std::filesystem::remove(file, ignored);
  return bytes;
}

}  // namespace mirthly::server
