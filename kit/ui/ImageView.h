#pragma once
// A view that shows an image with its content mode. An animated image plays its frames from the
// moment it is set, looping, until another image is set: the frame shown follows the clock, and
// the window repaints the view when it changes while the view can be seen.

#include <memory>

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
  // The frame of an animated image its clock has reached now (0 for a still image).
  size_t currentFrameIndex() const;
  double nextDisplayChange(double t) const override;

  Size sizeThatFits(Size size) const override;
  void draw(GraphicsContext& context, const Rect& rect) override;
  Rect drawingRect() const override;
  void dumpProperties(Json& entry) const override;

 private:
  size_t frameIndexAt(double t) const;
  ImagePtr image_;
  ImageAdjustment adjustment_ = ImageAdjustment::None;
  bool animating_ = false;
  // The frame shown while stopped, and the media time playing started.
  size_t frameIndex_ = 0;
  double start_ = 0;
};

using ImageViewPtr = std::shared_ptr<ImageView>;

// Where content of `size` goes in `bounds` under `mode`.
Rect rectForContentMode(ContentMode mode, Size size, const Rect& bounds);

}  // namespace kit
