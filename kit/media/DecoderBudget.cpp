#include "kit/media/DecoderBudget.h"

namespace kit {

namespace {

// The pictures a stream may refer to or hold back for reordering, by its standard: H.264's
// decoded picture buffer, VP9's reference slots, VP8's last, golden and alternate pictures.
int referencePictures(VideoCodec codec) {
  switch (codec) {
    case VideoCodec::H264:
      return 16;
    case VideoCodec::VP9:
      return 8;
    case VideoCodec::VP8:
      return 3;
    case VideoCodec::Other:
      return 4;
  }
  return 16;
}

// Decoded pictures past the decoder: the one the converter reads and the one waiting for it.
constexpr int kPicturesOnTheirWay = 2;

}  // namespace

int DecoderBudget::keptPictures(VideoCodec codec) {
  return referencePictures(codec) + 1 + kThreads + kPicturesOnTheirWay;
}

long long DecoderBudget::bytes(const codec::VideoPicture& picture, VideoCodec codec) {
  return picture.frameBytes() * keptPictures(codec);
}

bool DecoderBudget::allows(const codec::VideoPicture& picture, VideoCodec codec) {
  return bytes(picture, codec) <= kMaxBytes;
}

}  // namespace kit
