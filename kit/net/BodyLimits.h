#pragma once
// The longest answer body the app takes, by what it asks for: a web page, an API answer (JSON),
// or any other download (pictures, the update manifest). The transport ends a request whose body
// grows past its limit with URLError::DataLengthExceedsMaximum, keeping no more than the limit in
// memory. The app sets them from its configuration at launch; until then, and after a reset,
// they are the defaults below.

#include <cstddef>

namespace kit {

class BodyLimits {
 public:
  // A page's limit comes from what laying it out costs: the layout engine keeps an element of
  // every word and every space, about 160 bytes of memory per byte of plain paragraphs and near a
  // second of the main thread per megabyte. 1 MiB keeps the longest page near 170 MB and 1 s.
  static constexpr std::size_t kDefaultWebPageBytes = std::size_t{1} << 20;
  static constexpr std::size_t kDefaultApiAnswerBytes = std::size_t{8} << 20;
  static constexpr std::size_t kDefaultDownloadBytes = std::size_t{32} << 20;

  BodyLimits() = delete;

  static std::size_t webPageBytes();
  static std::size_t apiAnswerBytes();
  static std::size_t downloadBytes();
  // A limit of 0 keeps the one set before.
  static void set(std::size_t webPage, std::size_t apiAnswer, std::size_t download);
};

}  // namespace kit
