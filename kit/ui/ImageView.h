#pragma once
// A view that shows an image with its content mode. An animated image plays its frames on the
// main loop from the moment it is set, looping, until another image is set.

#include <memory>

#include "kit/foundation/DelayedCall.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/Image.h"
#include "kit/ui/View.h"

namespace kit {

class ImageView : public View {
 public:
  explicit ImageView(const Rect& frame = {});
  // Sized to the image.
  explicit ImageView(ImagePtr image);
  static std::shared_ptr<ImageView> create(const Rect& frame = {});

  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr image);

  // Drawn dimmed or darkened (a button's image while disabled or pressed).
  ImageAdjustment imageAdjustment() const { return adjustment_; }
  void setImageAdjustment(ImageAdjustment adjustment);

  bool isAnimating() const { return animating_; }
  void startAnimating();
  void stopAnimating();
  // The frame of an animated image on screen now (0 for a still image).
  size_t currentFrameIndex() const { return frameIndex_; }

  Size sizeThatFits(Size size) const override;
  void draw(GraphicsContext& context, const Rect& rect) override;
  void dumpProperties(Json& entry) const override;

 private:
  void scheduleNextFrame();
  ImagePtr image_;
  ImageAdjustment adjustment_ = ImageAdjustment::None;
  bool animating_ = false;
  size_t frameIndex_ = 0;
  DelayedCall nextFrame_;
};

using ImageViewPtr = std::shared_ptr<ImageView>;

// Where content of `size` goes in `bounds` under `mode`.
Rect rectForContentMode(ContentMode mode, Size size, const Rect& bounds);

}  // namespace kit
