#include "kit/testing/TestClips.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace kit::testing {

namespace {

bool started() {
  static const bool ok = gst_init_check(nullptr, nullptr, nullptr);
  return ok;
}

std::filesystem::path scratchFile(const char* extension) {
  static std::atomic<unsigned> count{0};
  return std::filesystem::temp_directory_path() / ("mirthly-test-clip-" + std::to_string(getpid()) +
                                                   "-" + std::to_string(++count) + extension);
}

std::optional<std::string> takeFile(const std::filesystem::path& file, bool ok) {
  std::optional<std::string> bytes;
  if (ok) {
    std::ifstream in(file, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!data.empty()) bytes = std::move(data);
  }
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return bytes;
}

// Plays `pipeline` to its end; whether it got there.
bool runToEnd(GstElement* pipeline, GstElement* source, const std::vector<GstBuffer*>& buffers) {
  bool ok = gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
  for (GstBuffer* buffer : buffers) {
    if (ok)
      ok = gst_app_src_push_buffer(GST_APP_SRC(source), buffer) == GST_FLOW_OK;
    else
      gst_buffer_unref(buffer);
  }
  if (source != nullptr && ok) gst_app_src_end_of_stream(GST_APP_SRC(source));
  if (ok) {
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    ok = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message != nullptr) gst_message_unref(message);
    gst_object_unref(bus);
  }
  gst_element_set_state(pipeline, GST_STATE_NULL);
  return ok;
}

class BitWriter {
 public:
  void bits(std::uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bit((value >> i) & 1);
  }
  void bit(std::uint64_t value) {
    if (used_ % 8 == 0) bytes_.push_back('\0');
    if (value != 0) bytes_.back() = static_cast<char>(bytes_.back() | (0x80 >> (used_ % 8)));
    ++used_;
  }
  void unsignedGolomb(std::uint64_t value) {
    int length = 0;
    while ((value + 1) >> (length + 1) != 0) ++length;
    bits(0, length);
    bits(value + 1, length + 1);
  }
  void signedGolomb(std::int64_t value) {
    unsignedGolomb(value > 0 ? std::uint64_t(2 * value - 1) : std::uint64_t(-2 * value));
  }
  // rbsp_trailing_bits(): a 1, then zeros to the byte's end.
  std::string finished() {
    bit(1);
    used_ = (used_ + 7) / 8 * 8;
    return bytes_;
  }

 private:
  std::string bytes_;
  std::size_t used_ = 0;
};

// A NAL unit of `type` around `payload`, with 03 put in wherever two zeros meet a byte of 3 or
// less (so that no start code appears inside).
std::string nalUnit(int referenceIdc, int type, const std::string& payload) {
  std::string nal(1, static_cast<char>(referenceIdc << 5 | type));
  int zeros = 0;
  for (const char c : payload) {
    const auto byte = static_cast<unsigned char>(c);
    if (zeros >= 2 && byte <= 3) {
      nal.push_back('\3');
      zeros = 0;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
    nal.push_back(c);
  }
  return nal;
}

long long macroblocks(long long side) { return (side + 15) / 16; }

std::string pps() {
  BitWriter out;
  out.unsignedGolomb(0);  // pic_parameter_set_id
  out.unsignedGolomb(0);  // seq_parameter_set_id
  out.bits(0, 2);         // CAVLC; no field order
  out.unsignedGolomb(0);  // one slice group
  out.unsignedGolomb(0);  // num_ref_idx_l0_default_active_minus1
  out.unsignedGolomb(0);  // num_ref_idx_l1_default_active_minus1
  out.bits(0, 3);         // no weighted prediction
  out.signedGolomb(0);    // pic_init_qp_minus26
  out.signedGolomb(0);    // pic_init_qs_minus26
  out.signedGolomb(0);    // chroma_qp_index_offset
  out.bit(1);             // deblocking_filter_control_present_flag
  out.bits(0, 2);         // no constrained intra prediction, no redundant pictures
  return nalUnit(3, 8, out.finished());
}

// The key frame: its first `count` macroblocks, each 16x16-predicted from the mean of its
// neighbours (grey where there are none) with no residual.
std::string keyFrame(long long count) {
  BitWriter out;
  out.unsignedGolomb(0);  // first_mb_in_slice
  out.unsignedGolomb(7);  // I slice, as all of the picture's
  out.unsignedGolomb(0);  // pic_parameter_set_id
  out.bits(0, 4);         // frame_num
  out.unsignedGolomb(0);  // idr_pic_id
  out.bits(0, 2);         // dec_ref_pic_marking: keep prior pictures' output, short-term
  out.signedGolomb(0);    // slice_qp_delta
  out.unsignedGolomb(1);  // no deblocking
  for (long long i = 0; i < count; ++i) {
    out.unsignedGolomb(3);  // I_16x16, DC prediction, no coded blocks
    out.unsignedGolomb(0);  // chroma: DC prediction
    out.signedGolomb(0);    // mb_qp_delta
    out.bit(1);             // the DC block: no coefficients
  }
  return nalUnit(3, 5, out.finished());
}

// A frame that repeats its reference: every one of its `count` macroblocks skipped.
std::string skippedFrame(int frameNumber, long long count) {
  BitWriter out;
  out.unsignedGolomb(0);  // first_mb_in_slice
  out.unsignedGolomb(5);  // P slice, as all of the picture's
  out.unsignedGolomb(0);  // pic_parameter_set_id
  out.bits(static_cast<std::uint64_t>(frameNumber % 16), 4);
  out.bit(0);                                             // num_ref_idx_active_override_flag
  out.bit(0);                                             // ref_pic_list_modification_flag_l0
  out.bit(0);                                             // adaptive_ref_pic_marking_mode_flag
  out.signedGolomb(0);                                    // slice_qp_delta
  out.unsignedGolomb(1);                                  // no deblocking
  out.unsignedGolomb(static_cast<std::uint64_t>(count));  // mb_skip_run
  return nalUnit(2, 1, out.finished());
}

std::string lengthPrefixed(const std::string& nal) {
  const auto size = static_cast<std::uint32_t>(nal.size());
  std::string framed;
  for (int shift = 24; shift >= 0; shift -= 8) framed.push_back(static_cast<char>(size >> shift));
  return framed + nal;
}

// The decoder configuration record (avcC) of one SPS and one PPS, NAL units after 4-byte
// lengths.
std::string configuration(const std::string& sps, const std::string& picture) {
  std::string record{'\1', sps[1], sps[2], sps[3], '\xFF', '\xE1'};
  record.push_back(static_cast<char>(sps.size() >> 8));
  record.push_back(static_cast<char>(sps.size()));
  record += sps;
  record.push_back('\1');
  record.push_back(static_cast<char>(picture.size() >> 8));
  record.push_back(static_cast<char>(picture.size()));
  return record + picture;
}

GstBuffer* bufferOf(const std::string& bytes) {
  return gst_buffer_new_memdup(bytes.data(), bytes.size());
}

// Writes `value` into `count` bits of `bytes` from bit `at` on (most significant first).
void putBits(std::string& bytes, std::size_t at, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i, ++at) {
    const auto mask = static_cast<unsigned char>(0x80 >> (at % 8));
    auto& byte = reinterpret_cast<unsigned char&>(bytes[at / 8]);
    byte =
        static_cast<unsigned char>(((value >> (count - 1 - i)) & 1) ? byte | mask : byte & ~mask);
  }
}

}  // namespace

std::string TestClips::h264Sps(long long width, long long height, bool scalingLists,
                               std::uint32_t referenceFrames) {
  BitWriter out;
  out.bits(scalingLists ? 100 : 66, 8);  // profile_idc: High, or Baseline
  out.bits(0, 8);                        // constraint flags
  out.bits(40, 8);                       // level 4.0
  out.unsignedGolomb(0);                 // seq_parameter_set_id
  if (scalingLists) {
    out.unsignedGolomb(1);  // 4:2:0
    out.unsignedGolomb(0);  // 8-bit luma
    out.unsignedGolomb(0);  // 8-bit chroma
    out.bit(0);             // qpprime_y_zero_transform_bypass_flag
    out.bit(1);             // seq_scaling_matrix_present_flag
    for (int i = 0; i < 8; ++i) {
      out.bit(1);
      // Deltas that rise and fall, and a list ended early by a zero next scale.
      const int size = i < 6 ? 16 : 64;
      int last = 8;
      for (int j = 0; j < size; ++j) {
        if (i == 3 && j == 5) {
          out.signedGolomb(-last);  // the next scale 0: the rest of the list repeats the last
          break;
        }
        const int delta = j % 2 == 0 ? 3 : -1;
        out.signedGolomb(delta);
        last += delta;
      }
    }
  }
  out.unsignedGolomb(0);  // log2_max_frame_num_minus4
  out.unsignedGolomb(2);  // picture order from the decoding order
  out.unsignedGolomb(referenceFrames);
  out.bit(0);  // gaps_in_frame_num_value_allowed_flag
  out.unsignedGolomb(static_cast<std::uint64_t>(macroblocks(width) - 1));
  out.unsignedGolomb(static_cast<std::uint64_t>(macroblocks(height) - 1));
  out.bit(1);  // frame_mbs_only_flag
  out.bit(1);  // direct_8x8_inference_flag
  const long long right = macroblocks(width) * 16 - width;
  const long long bottom = macroblocks(height) * 16 - height;
  out.bit(right != 0 || bottom != 0 ? 1 : 0);
  if (right != 0 || bottom != 0) {
    // In chroma samples of 4:2:0: two pixels each.
    out.unsignedGolomb(0);
    out.unsignedGolomb(static_cast<std::uint64_t>(right / 2));
    out.unsignedGolomb(0);
    out.unsignedGolomb(static_cast<std::uint64_t>(bottom / 2));
  }
  out.bit(0);  // no VUI
  return nalUnit(3, 7, out.finished());
}

std::optional<std::string> TestClips::h264(const H264& clip) {
  if (!started() || clip.width <= 0 || clip.height <= 0 || clip.frames <= 0) return std::nullopt;
  const long long configurationWidth =
      clip.configurationWidth ? clip.configurationWidth : clip.width;
  const long long configurationHeight =
      clip.configurationHeight ? clip.configurationHeight : clip.height;
  const std::string sps = h264Sps(configurationWidth, configurationHeight);
  const std::string picture = pps();
  const bool inStream = clip.streamWidth > 0 && clip.streamHeight > 0;
  // The skipped frames cover the picture the decoder was last told of.
  const long long declaredMacroblocks =
      inStream ? macroblocks(clip.streamWidth) * macroblocks(clip.streamHeight)
               : macroblocks(configurationWidth) * macroblocks(configurationHeight);
  const long long covered = macroblocks(clip.width) * macroblocks(clip.height);

  const std::filesystem::path file = scratchFile(".mkv");
  std::ostringstream description;
  description << "appsrc name=source format=time ! matroskamux ! filesink location=\""
              << file.string() << "\"";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.str().c_str(), &error);
  if (error != nullptr || pipeline == nullptr) {
    if (error != nullptr) g_error_free(error);
    if (pipeline != nullptr) gst_object_unref(pipeline);
    return std::nullopt;
  }
  GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
  GstBuffer* codecData = bufferOf(configuration(sps, picture));
  GstCaps* caps = gst_caps_new_simple(
      "video/x-h264", "stream-format", G_TYPE_STRING, "avc", "alignment", G_TYPE_STRING, "au",
      "width", G_TYPE_INT, clip.width, "height", G_TYPE_INT, clip.height, "framerate",
      GST_TYPE_FRACTION, 30, 1, "codec_data", GST_TYPE_BUFFER, codecData, nullptr);
  gst_buffer_unref(codecData);
  g_object_set(source, "caps", caps, nullptr);
  gst_caps_unref(caps);

  std::vector<GstBuffer*> buffers;
  for (int i = 0; i < clip.frames; ++i) {
    std::string unit;
    if (i == 0) {
      if (inStream) {
        unit += lengthPrefixed(h264Sps(clip.streamWidth, clip.streamHeight));
        unit += lengthPrefixed(picture);
      }
      unit += lengthPrefixed(keyFrame(std::min(covered, declaredMacroblocks)));
    } else {
      unit = lengthPrefixed(skippedFrame(i, declaredMacroblocks));
    }
    GstBuffer* buffer = bufferOf(unit);
    GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer) = gst_util_uint64_scale(i, GST_SECOND, 30);
    GST_BUFFER_DURATION(buffer) = GST_SECOND / 30;
    if (i > 0) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
    buffers.push_back(buffer);
  }
  const bool ok = runToEnd(pipeline, source, buffers);
  gst_object_unref(source);
  gst_object_unref(pipeline);
  return takeFile(file, ok);
}

std::string TestClips::vp9KeyFrame(long long width, long long height) {
  // frame_marker 2, profile 0, a shown key frame; the sync code; BT.601, studio range; the size.
  std::string frame("\x82\x49\x83\x42\x00\x00\x00\x00\x00\x00\x00\x00", 12);
  putBits(frame, 32, 1, 3);
  putBits(frame, 36, static_cast<std::uint32_t>(width - 1), 16);
  putBits(frame, 52, static_cast<std::uint32_t>(height - 1), 16);
  return frame;
}

std::optional<std::string> TestClips::vp9(int width, int height, int frames,
                                          long long declaredWidth, long long declaredHeight) {
  if (!started() || width <= 0 || height <= 0 || frames <= 0) return std::nullopt;
  const std::filesystem::path file = scratchFile(".webm");
  std::ostringstream description;
  description << "videotestsrc num-buffers=" << frames
              << " pattern=ball ! video/x-raw,format=I420,width=" << width << ",height=" << height
              << ",framerate=30/1 ! vp9enc deadline=1 keyframe-max-dist=30 ! webmmux ! filesink "
                 "location=\""
              << file.string() << "\"";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.str().c_str(), &error);
  if (error != nullptr || pipeline == nullptr) {
    if (error != nullptr) g_error_free(error);
    if (pipeline != nullptr) gst_object_unref(pipeline);
    return std::nullopt;
  }
  const bool ok = runToEnd(pipeline, nullptr, {});
  gst_object_unref(pipeline);
  std::optional<std::string> bytes = takeFile(file, ok);
  if (!bytes || declaredWidth <= 0 || declaredHeight <= 0) return bytes;
  // Each key frame: a byte of 10 00 0 0 1 0 (marker, profile 0, shown key frame), the sync code,
  // 4 bits of colour, then the two sizes less one.
  int rewritten = 0;
  const std::string sync("\x82\x49\x83\x42", 4);
  for (std::size_t at = bytes->find(sync); at != std::string::npos;
       at = bytes->find(sync, at + 1)) {
    if (bytes->size() - at < 9) break;
    putBits(*bytes, (at + 4) * 8 + 4, static_cast<std::uint32_t>(declaredWidth - 1), 16);
    putBits(*bytes, (at + 4) * 8 + 20, static_cast<std::uint32_t>(declaredHeight - 1), 16);
    ++rewritten;
  }
  if (rewritten == 0) return std::nullopt;
  return bytes;
}

}  // namespace kit::testing
