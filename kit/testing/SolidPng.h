#pragma once
// Large pictures for tests of the decoding bounds, made without holding their pixels: a PNG of
// one colour compresses about a thousandfold, so a 7000 x 7000 RGBA picture is some 200 KB of
// bytes that would decode to 196 MB.

#include <string>

namespace kit::testing {

class SolidPng {
 public:
  // An 8-bit RGBA PNG (colour type 6) of `width` x `height`, every byte of every pixel `value`;
  // `interlaced`: its rows in the seven passes of Adam7.
  static std::string rgba(int width, int height, unsigned char value = 0x80,
                          bool interlaced = false);
};

}  // namespace kit::testing
