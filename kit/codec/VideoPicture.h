#pragma once
// The picture a compressed video stream declares in its own headers (an H.264 sequence parameter
// set, a VP9 frame header), read before a decoder sizes its frames from it: a clip's container
// may declare one size and its stream another.

namespace kit::codec {

struct VideoPicture {
  // The size the decoder allocates (whole macroblocks for H.264).
  long long codedWidth = 0;
  long long codedHeight = 0;
  // The size shown, after the stream's cropping.
  long long width = 0;
  long long height = 0;
  // 0 monochrome, 1 4:2:0, 2 4:2:2, 3 4:4:4.
  int chromaFormat = 1;
  int bitDepth = 8;

  // Bytes of one decoded picture: its luma plane and its chroma planes, a byte a sample up to 8
  // bits and two beyond.
  long long frameBytes() const {
    const long long luma = codedWidth * codedHeight;
    const long long chroma = chromaFormat == 0   ? 0
                             : chromaFormat == 1 ? luma / 2
                             : chromaFormat == 2 ? luma
                                                 : 2 * luma;
    return (luma + chroma) * (bitDepth > 8 ? 2 : 1);
  }
};

}  // namespace kit::codec
