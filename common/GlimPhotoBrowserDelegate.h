#pragma once
// What the photo viewer asks the row that opened it. Index arguments are page indexes (always 0:
// a row opens the viewer on its one picture).

#include <optional>
#include <string>

#include "kit/foundation/Values.h"
#include "kit/ui/Image.h"

namespace mirthly {

class GlimPhotoBrowser;

class GlimPhotoBrowserDelegate {
 public:
  virtual ~GlimPhotoBrowserDelegate() = default;
  // The picture shown while the full-size one loads (a still: the first frame of a GIF).
  virtual kit::ImagePtr placeholderImageForIndex(GlimPhotoBrowser* browser, long index) = 0;
  // The `PhotoShareRecord`: {"title", "id", "imageUrl"}.
  virtual kit::Json setShareData() = 0;
  // The share count as the record holds it.
  virtual kit::Json setShareCount() = 0;
  // Optional: the full-size picture's address (nullopt: not answered).
  virtual std::optional<std::string> highQualityImageURLForIndex(GlimPhotoBrowser* /*browser*/,
                                                                 long /*index*/) {
    return std::nullopt;
  }
};

}  // namespace mirthly
