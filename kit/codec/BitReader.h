#pragma once
// Reads a compressed stream's header bit by bit, most significant bit first, with the
// Exp-Golomb codes of H.264. Every read past the end yields 0 and marks the reader failed, so a
// header cut short is told apart once at the end instead of at each field.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kit::codec {

class BitReader {
 public:
  explicit BitReader(std::string_view bytes) : bytes_(bytes) {}

  std::uint32_t bits(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 1 | bit();
    return value;
  }
  std::uint32_t bit() {
    if (at_ >= bytes_.size() * 8) {
      failed_ = true;
      return 0;
    }
    const auto byte = static_cast<unsigned char>(bytes_[at_ / 8]);
    const std::uint32_t value = (byte >> (7 - at_ % 8)) & 1;
    ++at_;
    return value;
  }
  // ue(v): up to 31 leading zeros (a 32-bit value); more marks the reader failed.
  std::uint32_t unsignedGolomb() {
    int zeros = 0;
    while (!failed_ && bit() == 0) {
      if (++zeros > 31) {
        failed_ = true;
        return 0;
      }
    }
    if (failed_) return 0;
    return static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + bits(zeros));
  }
  // se(v).
  std::int64_t signedGolomb() {
    const std::uint32_t code = unsignedGolomb();
    const auto half = static_cast<std::int64_t>((std::uint64_t{code} + 1) / 2);
    return code % 2 == 1 ? half : -half;
  }
  void skip(std::size_t count) {
    if (count > bytes_.size() * 8 - at_) {
      at_ = bytes_.size() * 8;
      failed_ = true;
      return;
    }
    at_ += count;
  }
  bool failed() const { return failed_; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

}  // namespace kit::codec
