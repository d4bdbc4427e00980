#include "kit/media/PlaybinPipeline.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>

#include "kit/codec/H264Picture.h"
#include "kit/codec/ImageFormat.h"
#include "kit/codec/Vp8Frame.h"
#include "kit/codec/Vp9Frame.h"
#include "kit/foundation/Dispatch.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Strings.h"
#include "kit/media/DecoderBudget.h"
#include "kit/media/PipelineTeardowns.h"

namespace kit {

namespace {

std::atomic<int> livePipelineCount{0};
std::atomic<bool> desktopAudio{false};

// Seconds a server may stay silent before the clip fails, as for every other request.
constexpr unsigned kNetworkTimeout = 15;
// Frames larger than this are scaled down before they reach the main thread: a page cannot make
// the app hold giant bitmaps.
constexpr int kMaxFrameSide = 1920;

void pipelineFinalised(gpointer /*data*/, GObject* /*pipeline*/) { --livePipelineCount; }

// A decoded buffer mapped for reading (the map holds the buffer) while a cairo surface shows
// its pixels.
struct MappedFrame {
  GstVideoFrame video;
};
const cairo_user_data_key_t kMappedFrameKey{};

void releaseMappedFrame(void* data) {
  auto* mapped = static_cast<MappedFrame*>(data);
  gst_video_frame_unmap(&mapped->video);
  delete mapped;
}

// A surface over the sample's BGRx pixels, which keeps its buffer until the surface goes; null
// when the sample cannot be read. (Not the sample itself: appsink reuses a sample nobody else
// holds.)
cairo_surface_t* surfaceOverSample(GstSample* sample) {
  GstCaps* caps = gst_sample_get_caps(sample);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstVideoInfo info;
  auto* mapped = new MappedFrame;
  if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps) ||
      GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGRx ||
      !gst_video_frame_map(&mapped->video, &info, buffer, GST_MAP_READ)) {
    delete mapped;
    return nullptr;
  }
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped->video, 0)),
      CAIRO_FORMAT_RGB24, GST_VIDEO_FRAME_WIDTH(&mapped->video),
      GST_VIDEO_FRAME_HEIGHT(&mapped->video), GST_VIDEO_FRAME_PLANE_STRIDE(&mapped->video, 0));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &kMappedFrameKey, mapped, releaseMappedFrame) !=
          CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    releaseMappedFrame(mapped);
    return nullptr;
  }
  return surface;
}

// The caps the frames leave the scaler with: BGRx in square pixels, `width` x `height` when
// given, else any size up to the largest side.
std::string frameCaps(int width, int height) {
  std::string caps = "video/x-raw,format=BGRx,pixel-aspect-ratio=1/1,";
  if (width > 0 && height > 0) {
    return caps + "width=" + std::to_string(width) + ",height=" + std::to_string(height);
  }
  const std::string range = "[1," + std::to_string(kMaxFrameSide) + "]";
  return caps + "width=" + range + ",height=" + range;
}

bool hasElement(const char* name) {
  GstElementFactory* factory = gst_element_factory_find(name);
  if (factory == nullptr) return false;
  gst_object_unref(factory);
  return true;
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Fails the clip from the decoder that `pad` belongs to: its picture of `width` x `height` is
// beyond a picture's bound, or beyond what its decoder may keep.
void refusePicture(GstPad* pad, long long width, long long height) {
  GstElement* decoder = gst_pad_get_parent_element(pad);
  if (decoder == nullptr) return;
  const std::string text = "the clip's picture of " + std::to_string(width) + "x" +
                           std::to_string(height) + " is larger than a picture may be";
  GError* error = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_FORMAT, text.c_str());
  gst_element_post_message(decoder, gst_message_new_error(GST_OBJECT(decoder), error, nullptr));
  g_error_free(error);
  gst_object_unref(decoder);
}

// What a decoder's probes know of its stream.
struct WatchedDecoder {
  VideoCodec codec = VideoCodec::Other;
  // H.264's framing, from its caps: NAL units after a length field of this many bytes, or after
  // start codes (0).
  std::atomic<int> lengthSize{0};
};

void forgetDecoder(gpointer data) { delete static_cast<WatchedDecoder*>(data); }

// Whether a picture the stream declares may reach the decoder: within a picture's bound, and
// its decoder's pictures within what a decoder may keep.
bool allowed(const codec::VideoPicture& picture, VideoCodec codec) {
  return picture.width * picture.height <= kMaxDecodedPixels &&
         (codec == VideoCodec::Other || DecoderBudget::allows(picture, codec));
}

// A picture the caps declare, in whole macroblocks of 4:2:0 as decoders allocate it.
codec::VideoPicture declaredByCaps(int width, int height) {
  codec::VideoPicture picture;
  picture.width = width;
  picture.height = height;
  picture.codedWidth = (static_cast<long long>(width) + 15) / 16 * 16;
  picture.codedHeight = (static_cast<long long>(height) + 15) / 16 * 16;
  return picture;
}

// On a video decoder's pads: the picture size the stream declares (the demuxer's or the parser's
// caps, and for H.264 the sequence parameter sets of its decoder configuration) is looked at
// before the decoder hears it. A decoder sizes its buffers from those caps or from the stream's
// own headers, so a declared size beyond the bounds fails the clip here, and the decoder never
// hears of it (without caps it takes no data): a few bytes declaring 16,000 x 16,000 would
// otherwise cost the decoder hundreds of megabytes a frame, times the frames it keeps.
GstPadProbeReturn boundDeclaredPicture(GstPad* pad, GstPadProbeInfo* probe, gpointer data) {
  auto* watched = static_cast<WatchedDecoder*>(data);
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(probe);
  if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
  GstCaps* caps = nullptr;
  gst_event_parse_caps(event, &caps);
  if (caps == nullptr || gst_caps_get_size(caps) == 0) return GST_PAD_PROBE_OK;
  const GstStructure* structure = gst_caps_get_structure(caps, 0);
  const bool sink = GST_PAD_DIRECTION(pad) == GST_PAD_SINK;
  // What leaves the decoder is raw pictures; only the picture's bound applies to them.
  const VideoCodec codec = sink ? watched->codec : VideoCodec::Other;
  std::optional<codec::VideoPicture> declared;
  int width = 0;
  int height = 0;
  if (gst_structure_get_int(structure, "width", &width) &&
      gst_structure_get_int(structure, "height", &height)) {
    declared = declaredByCaps(width, height);
  }
  if (sink && codec == VideoCodec::H264) {
    const char* format = gst_structure_get_string(structure, "stream-format");
    const GValue* value = gst_structure_get_value(structure, "codec_data");
    GstBuffer* configuration = value != nullptr && G_VALUE_HOLDS(value, GST_TYPE_BUFFER)
                                   ? gst_value_get_buffer(value)
                                   : nullptr;
    GstMapInfo map;
    if (configuration != nullptr && gst_buffer_map(configuration, &map, GST_MAP_READ)) {
      const std::string_view avcC(reinterpret_cast<const char*>(map.data), map.size);
      const bool framed = format == nullptr || std::strcmp(format, "byte-stream") != 0;
      watched->lengthSize = framed ? codec::h264LengthSize(avcC) : 0;
      if (const auto configured = codec::h264ConfigurationPicture(avcC);
          configured && (!declared || configured->frameBytes() > declared->frameBytes())) {
        declared = configured;
      }
      gst_buffer_unmap(configuration, &map);
    } else {
      watched->lengthSize = format != nullptr && std::strcmp(format, "avc") == 0 ? 4 : 0;
    }
  }
  if (!declared || allowed(*declared, codec)) return GST_PAD_PROBE_OK;
  refusePicture(pad, declared->width, declared->height);
  return GST_PAD_PROBE_DROP;
}

// What the compressed frame in `buffer` declares of its own picture, for the decoders that size
// their frames from the stream itself: each VP8 and VP9 key frame (a VP9 inter frame too) and
// each H.264 sequence parameter set declares its own picture size, which the decoder allocates
// before anything leaves it, whatever the container said.
std::optional<codec::VideoPicture> declaredByFrame(GstBuffer* buffer,
                                                   const WatchedDecoder& watched) {
  if (watched.codec == VideoCodec::VP8) {
    char head[10];
    const gsize got = gst_buffer_extract(buffer, 0, head, sizeof head);
    const auto size = codec::vp8KeyFrameSize(std::string_view(head, got));
    if (!size) return std::nullopt;
    return declaredByCaps(static_cast<int>(size->width), static_cast<int>(size->height));
  }
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return std::nullopt;
  const std::string_view bytes(reinterpret_cast<const char*>(map.data), map.size);
  std::optional<codec::VideoPicture> declared =
      watched.codec == VideoCodec::VP9 ? codec::vp9DeclaredPicture(bytes)
                                       : codec::h264StreamPicture(bytes, watched.lengthSize);
  gst_buffer_unmap(buffer, &map);
  return declared;
}

// On a decoder's sink pad: each compressed frame's own declaration, before the decoder sees it.
GstPadProbeReturn boundFrame(GstPad* pad, GstPadProbeInfo* probe, gpointer data) {
  const auto& watched = *static_cast<WatchedDecoder*>(data);
  const auto declared = declaredByFrame(GST_PAD_PROBE_INFO_BUFFER(probe), watched);
  if (!declared || allowed(*declared, watched.codec)) return GST_PAD_PROBE_OK;
  refusePicture(pad, declared->width, declared->height);
  return GST_PAD_PROBE_DROP;
}

// The codec a decoder takes, from its sink pad's template.
VideoCodec decodedCodec(GstElement* element) {
  GstPad* sink = gst_element_get_static_pad(element, "sink");
  if (sink == nullptr) return VideoCodec::Other;
  GstCaps* templateCaps = gst_pad_get_pad_template_caps(sink);
  VideoCodec codec = VideoCodec::Other;
  for (guint i = 0; templateCaps != nullptr && i < gst_caps_get_size(templateCaps); ++i) {
    const GstStructure* structure = gst_caps_get_structure(templateCaps, i);
    if (gst_structure_has_name(structure, "video/x-h264")) codec = VideoCodec::H264;
    if (gst_structure_has_name(structure, "video/x-vp8")) codec = VideoCodec::VP8;
    if (gst_structure_has_name(structure, "video/x-vp9")) codec = VideoCodec::VP9;
  }
  if (templateCaps != nullptr) gst_caps_unref(templateCaps);
  gst_object_unref(sink);
  return codec;
}

// playbin's element-setup, for each element it or its decoding bins add, before it is linked.
void watchDecoder(GstElement* /*playbin*/, GstElement* element, gpointer /*data*/) {
  GstElementFactory* factory = gst_element_get_factory(element);
  const gchar* klass =
      factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
  if (klass == nullptr || std::strstr(klass, "Decoder") == nullptr ||
      std::strstr(klass, "Video") == nullptr) {
    return;
  }
  // Each decoding thread keeps pictures of its own: their count is capped so the pictures a
  // decoder keeps stay within what DecoderBudget counts.
  GObjectClass* objectClass = G_OBJECT_GET_CLASS(element);
  for (const char* threads : {"max-threads", "threads"}) {
    if (g_object_class_find_property(objectClass, threads) != nullptr) {
      g_object_set(element, threads, DecoderBudget::kThreads, nullptr);
    }
  }
  auto* watched = new WatchedDecoder;
  watched->codec = decodedCodec(element);
  // Freed with the decoder, whose probes go with it.
  g_object_set_data_full(G_OBJECT(element), "mirthly-watched", watched, forgetDecoder);
  // What the stream declares reaches the sink pad; what the decoder makes of the stream (which
  // may declare more than the caps did) leaves by the source pad.
  for (const char* name : {"sink", "src"}) {
    GstPad* pad = gst_element_get_static_pad(element, name);
    if (pad == nullptr) continue;
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, boundDeclaredPicture, watched,
                      nullptr);
    if (watched->codec != VideoCodec::Other && GST_PAD_DIRECTION(pad) == GST_PAD_SINK) {
      gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, boundFrame, watched, nullptr);
    }
    gst_object_unref(pad);
  }
}

}  // namespace

// What the streaming threads share with the main thread. The pipeline goes to NULL (which
// joins its streaming threads) before the rest goes, so no callback outlives it.
struct PlaybinPipeline::Shared {
  GstElement* pipeline = nullptr;
  // The capsfilter that sets the frames' size.
  GstElement* size = nullptr;
  // For the bus drains posted to the main loop.
  std::weak_ptr<Shared> self;
  Events events;
  std::string userAgent;
  std::string cookies;

  std::mutex mutex;
  Frame pending;
  double pendingTime = -1;
  // The decoded picture's size in square pixels, before scaling.
  Size natural;
  bool posted = false;
  // A bus drain waits on the main loop.
  std::atomic<bool> drainPosted{false};
  // Bus messages so far: a starting pipeline that posts none for long has stalled.
  std::atomic<unsigned> messages{0};

  ~Shared() {
    if (pipeline == nullptr) return;
    gst_element_set_state(pipeline, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    // Messages hold their element: one left on the bus would keep the pipeline alive.
    while (GstMessage* message = gst_bus_pop(bus)) gst_message_unref(message);
    gst_object_unref(bus);
    if (size != nullptr) gst_object_unref(size);
    gst_object_unref(pipeline);
  }

  void drainBus() {
    drainPosted = false;
    GstBus* bus = gst_element_get_bus(pipeline);
    while (GstMessage* message = gst_bus_pop(bus)) gst_message_unref(message);
    gst_object_unref(bus);
  }
};

bool PlaybinPipeline::initialise() {
  static bool started = [] {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
      log::error(std::string("video: GStreamer does not start: ") + (error ? error->message : "?"));
      if (error) g_error_free(error);
      return false;
    }
    return true;
  }();
  return started;
}

void PlaybinPipeline::setAudioOutput(bool desktop) { desktopAudio = desktop; }

int PlaybinPipeline::livePipelines() { return livePipelineCount; }

bool PlaybinPipeline::canPlayType(const std::string& type) {
  const std::string t = lowered(trim(type));
  if (t.empty()) return true;
  if (!initialise()) return false;
  const std::string mime = trim(t.substr(0, t.find(';')));
  std::string codecs;
  if (const size_t at = t.find("codecs="); at != std::string::npos) codecs = t.substr(at + 7);
  auto names = [&](const char* codec) { return codecs.find(codec) != std::string::npos; };
  bool ok = false;
  if (mime == "video/webm" || mime == "audio/webm" || mime == "video/x-matroska") {
    ok = hasElement("matroskademux");
  } else if (mime == "video/mp4" || mime == "audio/mp4" || mime == "video/quicktime") {
    ok = hasElement("qtdemux") && (codecs.empty() || !names("avc1") || hasElement("avdec_h264"));
  } else if (mime == "video/ogg" || mime == "audio/ogg") {
    ok = hasElement("oggdemux");
  }
  if (!ok) return false;
  if (names("vp8") && !hasElement("vp8dec")) return false;
  if (names("vp9") && !hasElement("vp9dec") && !hasElement("avdec_vp9")) return false;
  if (names("theora") && !hasElement("theoradec")) return false;
  if (names("mp4a") && !hasElement("avdec_aac")) return false;
  return true;
}

std::unique_ptr<VideoPipeline> PlaybinPipeline::make(const Setup& setup, Events events) {
  if (!initialise()) return nullptr;
  std::unique_ptr<PlaybinPipeline> made(new PlaybinPipeline());
  if (!made->build(setup, std::move(events))) return nullptr;
  return made;
}

PlaybinPipeline::~PlaybinPipeline() {
  // The stop joins the streaming threads and the decoder's, which may be busy with a frame for
  // long: it runs on a thread of its own. Whichever thread lets go of the pipeline last finds it
  // stopped already.
  PipelineTeardowns::hand([shared = std::move(shared_)] {
    if (shared->pipeline != nullptr) gst_element_set_state(shared->pipeline, GST_STATE_NULL);
  });
}

bool PlaybinPipeline::awaitTeardowns(double seconds) { return PipelineTeardowns::await(seconds); }

bool PlaybinPipeline::build(const Setup& setup, Events events) {
  // Not playbin3: its decodebin3 (1.22) can crash inside its own change to NULL when a clip is
  // stopped while it starts or loops. playbin's silent stalls on cut files are caught by the
  // player's watch over the start.
  GstElement* pipeline = gst_element_factory_make("playbin", nullptr);
  if (pipeline == nullptr) return false;
  ++livePipelineCount;
  g_object_weak_ref(G_OBJECT(pipeline), pipelineFinalised, nullptr);
  auto shared = std::make_shared<Shared>();
  shared->pipeline = GST_ELEMENT(gst_object_ref_sink(pipeline));
  shared->self = shared;
  shared->events = std::move(events);
  shared->userAgent = setup.userAgent;
  shared->cookies = setup.cookies;
  shared_ = shared;

  GError* error = nullptr;
  // add-borders=false: a requested size a pixel off the clip's proportions stretches the
  // picture by that pixel instead of adding a black line.
  const std::string frames =
      "videoconvert name=convert ! videoscale add-borders=false ! "
      "capsfilter name=size caps=\"" +
      frameCaps(0, 0) + "\" ! appsink name=frames max-buffers=2";
  GstElement* videoSink = gst_parse_bin_from_description(frames.c_str(), TRUE, &error);
  if (videoSink == nullptr) {
    log::error(std::string("video: no video sink: ") + (error ? error->message : "?"));
    if (error) g_error_free(error);
    return false;
  }
  shared->size = gst_bin_get_by_name(GST_BIN(videoSink), "size");
  setFrameSize(setup.frameWidth, setup.frameHeight);

  // The picture's own size, from the decoder's caps as they reach the converter.
  GstElement* convert = gst_bin_get_by_name(GST_BIN(videoSink), "convert");
  GstPad* convertSink = gst_element_get_static_pad(convert, "sink");
  gst_pad_add_probe(
      convertSink, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
      [](GstPad*, GstPadProbeInfo* probe, gpointer data) -> GstPadProbeReturn {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(probe);
        if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        GstVideoInfo info;
        if (caps != nullptr && gst_video_info_from_caps(&info, caps) && info.par_d > 0) {
          auto* shared = static_cast<Shared*>(data);
          std::lock_guard lock(shared->mutex);
          shared->natural = Size{double(info.width) * info.par_n / info.par_d, double(info.height)};
        }
        return GST_PAD_PROBE_OK;
      },
      shared.get(), nullptr);
  gst_object_unref(convertSink);
  gst_object_unref(convert);

  GstElement* appsink = gst_bin_get_by_name(GST_BIN(videoSink), "frames");
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = [](GstAppSink* sink, gpointer data) -> GstFlowReturn {
    auto* shared = static_cast<Shared*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (sample == nullptr) return GST_FLOW_OK;
    double time = -1;
    if (GstBuffer* buffer = gst_sample_get_buffer(sample);
        buffer != nullptr && GST_BUFFER_PTS_IS_VALID(buffer) && gst_sample_get_segment(sample)) {
      const guint64 at = gst_segment_to_stream_time(gst_sample_get_segment(sample), GST_FORMAT_TIME,
                                                    GST_BUFFER_PTS(buffer));
      if (GST_CLOCK_TIME_IS_VALID(at)) time = double(at) / GST_SECOND;
    }
    cairo_surface_t* surface = surfaceOverSample(sample);
    gst_sample_unref(sample);
    if (surface == nullptr) return GST_FLOW_OK;
    Frame frame(surface, cairo_surface_destroy);
    bool post = false;
    {
      std::lock_guard lock(shared->mutex);
      shared->pending = std::move(frame);
      shared->pendingTime = time;
      post = !shared->posted;
      shared->posted = true;
    }
    if (post) dispatch::main().async(shared->events.frameReady);
    return GST_FLOW_OK;
  };
  gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, shared.get(), nullptr);
  gst_object_unref(appsink);

  GstElement* audioSink = desktopAudio ? gst_element_factory_make("autoaudiosink", nullptr)
                                       : gst_element_factory_make("fakesink", nullptr);
  if (audioSink != nullptr && !desktopAudio) g_object_set(audioSink, "sync", TRUE, nullptr);
  g_object_set(pipeline, "uri", setup.url.c_str(), "video-sink", videoSink, "mute",
               setup.muted ? TRUE : FALSE, nullptr);
  // The decoder's own pictures reach the sink bin, which converts and scales them itself:
  // playbin's converter would scale them to the frame size first and hide the clip's own size.
  constexpr unsigned kNativeVideo = 1u << 6;
  unsigned flags = 0;
  g_object_get(pipeline, "flags", &flags, nullptr);
  g_object_set(pipeline, "flags", flags | kNativeVideo, nullptr);
  if (audioSink != nullptr) g_object_set(pipeline, "audio-sink", audioSink, nullptr);

  g_signal_connect(pipeline, "element-setup", G_CALLBACK(watchDecoder), nullptr);

  auto sourceSetup = +[](GstElement*, GstElement* source, gpointer data) {
    auto* shared = static_cast<Shared*>(data);
    GObjectClass* klass = G_OBJECT_GET_CLASS(source);
    if (!shared->userAgent.empty() && g_object_class_find_property(klass, "user-agent")) {
      g_object_set(source, "user-agent", shared->userAgent.c_str(), nullptr);
    }
    if (!shared->cookies.empty() && g_object_class_find_property(klass, "cookies")) {
      const gchar* cookies[] = {shared->cookies.c_str(), nullptr};
      g_object_set(source, "cookies", cookies, nullptr);
      // The cookies belong to the clip's own host: a redirect elsewhere must not carry them.
      if (g_object_class_find_property(klass, "automatic-redirect")) {
        g_object_set(source, "automatic-redirect", FALSE, nullptr);
      }
    }
    if (g_object_class_find_property(klass, "timeout")) {
      g_object_set(source, "timeout", kNetworkTimeout, nullptr);
    }
    // A refused or lost connection fails the clip at once, as any other request fails.
    if (g_object_class_find_property(klass, "retries")) g_object_set(source, "retries", 0, nullptr);
  };
  g_signal_connect(pipeline, "source-setup", G_CALLBACK(sourceSetup), shared.get());

  GstBus* bus = gst_element_get_bus(pipeline);
  // The end and errors are handed to the main loop at once; every message stays on the bus, and
  // the main loop clears it now and then. (A sync handler that drops messages leaves references
  // to the pipeline behind in GStreamer 1.22, so the pipeline would never be finalised.)
  gst_bus_set_sync_handler(
      bus,
      [](GstBus*, GstMessage* message, gpointer data) -> GstBusSyncReply {
        auto* shared = static_cast<Shared*>(data);
        ++shared->messages;
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (type == GST_MESSAGE_EOS) {
          dispatch::main().async(shared->events.ended);
        } else if (type == GST_MESSAGE_ERROR) {
          GError* error = nullptr;
          gst_message_parse_error(message, &error, nullptr);
          std::string text = error ? error->message : "unknown error";
          if (error) g_error_free(error);
          dispatch::main().async([failed = shared->events.failed, text] { failed(text); });
        } else if (!shared->drainPosted.exchange(true)) {
          dispatch::main().async([weak = shared->self] {
            if (auto alive = weak.lock()) alive->drainBus();
          });
        }
        return GST_BUS_PASS;
      },
      shared.get(), nullptr);
  gst_object_unref(bus);
  return true;
}

bool PlaybinPipeline::play() {
  return gst_element_set_state(shared_->pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

void PlaybinPipeline::pause() { gst_element_set_state(shared_->pipeline, GST_STATE_PAUSED); }

void PlaybinPipeline::seekToStart() {
  gst_element_seek_simple(shared_->pipeline, GST_FORMAT_TIME,
                          GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0);
}

void PlaybinPipeline::setMuted(bool muted) {
  g_object_set(shared_->pipeline, "mute", muted ? TRUE : FALSE, nullptr);
}

void PlaybinPipeline::setFrameSize(int width, int height) {
  if (shared_->size == nullptr) return;
  GstCaps* caps = gst_caps_from_string(frameCaps(width, height).c_str());
  g_object_set(shared_->size, "caps", caps, nullptr);
  gst_caps_unref(caps);
}

VideoPipeline::DecodedFrame PlaybinPipeline::takeFrame() {
  DecodedFrame taken;
  std::lock_guard lock(shared_->mutex);
  taken.frame = std::move(shared_->pending);
  taken.time = shared_->pendingTime;
  taken.natural = shared_->natural;
  shared_->posted = false;
  return taken;
}

double PlaybinPipeline::position() const {
  gint64 at = 0;
  if (!gst_element_query_position(shared_->pipeline, GST_FORMAT_TIME, &at) || at < 0) return -1;
  return double(at) / GST_SECOND;
}

double PlaybinPipeline::duration() const {
  gint64 length = 0;
  if (!gst_element_query_duration(shared_->pipeline, GST_FORMAT_TIME, &length) || length <= 0) {
    return 0;
  }
  return double(length) / GST_SECOND;
}

VideoPipeline::Start PlaybinPipeline::start() const {
  GstState current = GST_STATE_NULL;
  GstState pending = GST_STATE_NULL;
  const auto result = gst_element_get_state(shared_->pipeline, &current, &pending, 0);
  if (result == GST_STATE_CHANGE_FAILURE) return Start::Failed;
  return current >= GST_STATE_PAUSED ? Start::Started : Start::Starting;
}

unsigned PlaybinPipeline::messages() const { return shared_->messages; }

}  // namespace kit
