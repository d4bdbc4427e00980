#include "kit/codec/H264Picture.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "kit/codec/BitReader.h"

namespace kit::codec {

namespace {

constexpr int kSpsType = 7;
// More than an SPS with every scaling list needs; the fields after the picture size are not read.
constexpr std::size_t kMaxSpsBytes = 1024;
constexpr long long kMaxSide = 1LL << 20;

// The payload of an escaped NAL unit: each 00 00 03 loses its 03 (which keeps a start code out of
// the payload).
std::string unescaped(std::string_view nal) {
  std::string payload;
  int zeros = 0;
  for (std::size_t i = 0; i < nal.size() && payload.size() < kMaxSpsBytes; ++i) {
    const auto byte = static_cast<unsigned char>(nal[i]);
    if (zeros >= 2 && byte == 3) {
      zeros = 0;
      continue;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
    payload.push_back(static_cast<char>(byte));
  }
  return payload;
}

bool hasChromaFields(std::uint32_t profile) {
  switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135:
      return true;
    default:
      return false;
  }
}

// scaling_list(): only its deltas are read, to get past it.
void skipScalingList(BitReader& in, int size) {
  int last = 8;
  int next = 8;
  for (int j = 0; j < size && !in.failed(); ++j) {
    if (next != 0) {
      const std::int64_t delta = in.signedGolomb();
      next = static_cast<int>(((last + delta) % 256 + 256) % 256);
    }
    last = next == 0 ? last : next;
  }
}

// `found`, or `candidate` when it costs more to decode.
void keepLarger(std::optional<VideoPicture>& found, const std::optional<VideoPicture>& candidate) {
  if (candidate && (!found || candidate->frameBytes() > found->frameBytes())) found = candidate;
}

std::uint32_t bigEndian(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

}  // namespace

std::optional<VideoPicture> h264SpsPicture(std::string_view nal) {
  if (nal.empty() || (static_cast<unsigned char>(nal[0]) & 0x1F) != kSpsType) return std::nullopt;
  const std::string payload = unescaped(nal.substr(1));
  BitReader in(payload);
  const std::uint32_t profile = in.bits(8);
  in.skip(16);                                        // constraint flags, level
  if (in.unsignedGolomb() > 31) return std::nullopt;  // seq_parameter_set_id
  VideoPicture picture;
  bool separatePlanes = false;
  if (hasChromaFields(profile)) {
    const std::uint32_t chroma = in.unsignedGolomb();
    if (chroma > 3) return std::nullopt;
    picture.chromaFormat = static_cast<int>(chroma);
    if (chroma == 3) separatePlanes = in.bit() == 1;
    const std::uint32_t lumaDepth = in.unsignedGolomb();
    const std::uint32_t chromaDepth = in.unsignedGolomb();
    if (lumaDepth > 6 || chromaDepth > 6) return std::nullopt;
    picture.bitDepth = 8 + static_cast<int>(lumaDepth > chromaDepth ? lumaDepth : chromaDepth);
    in.skip(1);           // qpprime_y_zero_transform_bypass_flag
    if (in.bit() == 1) {  // seq_scaling_matrix_present_flag
      const int lists = chroma != 3 ? 8 : 12;
      for (int i = 0; i < lists && !in.failed(); ++i) {
        if (in.bit() == 1) skipScalingList(in, i < 6 ? 16 : 64);
      }
    }
  }
  if (in.unsignedGolomb() > 12) return std::nullopt;  // log2_max_frame_num_minus4
  const std::uint32_t orderType = in.unsignedGolomb();
  if (orderType == 0) {
    if (in.unsignedGolomb() > 12) return std::nullopt;  // log2_max_pic_order_cnt_lsb_minus4
  } else if (orderType == 1) {
    in.skip(1);  // delta_pic_order_always_zero_flag
    in.signedGolomb();
    in.signedGolomb();
    const std::uint32_t cycle = in.unsignedGolomb();
    if (cycle > 255) return std::nullopt;
    for (std::uint32_t i = 0; i < cycle && !in.failed(); ++i) in.signedGolomb();
  } else if (orderType != 2) {
    return std::nullopt;
  }
  in.unsignedGolomb();  // max_num_ref_frames
  in.skip(1);           // gaps_in_frame_num_value_allowed_flag
  const long long widthInMacroblocks = 1LL + in.unsignedGolomb();
  const long long heightInMapUnits = 1LL + in.unsignedGolomb();
  const bool framesOnly = in.bit() == 1;
  if (!framesOnly) in.skip(1);       // mb_adaptive_frame_field_flag
  in.skip(1);                        // direct_8x8_inference_flag
  long long crop[4] = {0, 0, 0, 0};  // left, right, top, bottom
  if (in.bit() == 1) {
    for (long long& side : crop) side = in.unsignedGolomb();
  }
  if (in.failed()) return std::nullopt;

  // A side beyond any decoder's reach is kept at a million pixels: still refused by any bound, and
  // its bytes still counted without overflow.
  picture.codedWidth = std::min(widthInMacroblocks * 16, kMaxSide);
  picture.codedHeight = std::min(heightInMapUnits * 16 * (framesOnly ? 1 : 2), kMaxSide);
  // Cropping counts in chroma samples (rows of a field pair when fields are coded); cropping that
  // leaves nothing is ignored, as decoders do.
  const int arrayType = separatePlanes ? 0 : picture.chromaFormat;
  const long long unitX = arrayType == 1 || arrayType == 2 ? 2 : 1;
  const long long unitY = (arrayType == 1 ? 2LL : 1LL) * (framesOnly ? 1 : 2);
  picture.width = picture.codedWidth - unitX * (crop[0] + crop[1]);
  picture.height = picture.codedHeight - unitY * (crop[2] + crop[3]);
  if (picture.width <= 0 || picture.height <= 0) {
    picture.width = picture.codedWidth;
    picture.height = picture.codedHeight;
  }
  return picture;
}

int h264LengthSize(std::string_view avcC) {
  if (avcC.size() < 5 || avcC[0] != 1) return 0;
  const int size = (static_cast<unsigned char>(avcC[4]) & 3) + 1;
  return size == 3 ? 0 : size;
}

std::optional<VideoPicture> h264ConfigurationPicture(std::string_view avcC) {
  // version 1, profile, compatibility, level, length size, then the count of SPSs (low 5 bits)
  // and each SPS after its 16-bit length.
  if (avcC.size() < 6 || avcC[0] != 1) return std::nullopt;
  const unsigned count = static_cast<unsigned char>(avcC[5]) & 0x1F;
  std::size_t at = 6;
  std::optional<VideoPicture> found;
  for (unsigned i = 0; i < count; ++i) {
    if (avcC.size() - at < 2) break;
    const std::size_t length = bigEndian(avcC, at, 2);
    at += 2;
    if (avcC.size() - at < length) break;
    keepLarger(found, h264SpsPicture(avcC.substr(at, length)));
    at += length;
  }
  return found;
}

std::optional<VideoPicture> h264StreamPicture(std::string_view bytes, int lengthSize) {
  std::optional<VideoPicture> found;
  if (lengthSize == 1 || lengthSize == 2 || lengthSize == 4) {
    const auto size = static_cast<std::size_t>(lengthSize);
    std::size_t at = 0;
    while (bytes.size() - at > size) {
      const std::size_t length = bigEndian(bytes, at, lengthSize);
      at += size;
      if (length > bytes.size() - at) break;
      keepLarger(found, h264SpsPicture(bytes.substr(at, length)));
      at += length;
    }
    return found;
  }
  if (lengthSize != 0) return std::nullopt;
  // Each NAL unit starts after 00 00 01 and ends before the next one (whose leading zero, in a
  // four-byte start code, the SPS reader never gets to).
  const std::string_view startCode("\0\0\1", 3);
  std::size_t at = bytes.find(startCode);
  while (at != std::string_view::npos) {
    const std::size_t begin = at + startCode.size();
    const std::size_t next = bytes.find(startCode, begin);
    const std::size_t end = next == std::string_view::npos ? bytes.size() : next;
    keepLarger(found, h264SpsPicture(bytes.substr(begin, end - begin)));
    at = next;
  }
  return found;
}

}  // namespace kit::codec
