#pragma once
// The picture of an ad: a bundle creative drawn to fill the view (aspect fill, clipped), which
// reports a tap (touch down and up inside) through `onTap`.

#include <functional>
#include <memory>
#include <string>

#include "kit/ui/Image.h"
#include "kit/ui/View.h"

namespace kit {

class AdCreativeView : public View {
 public:
  AdCreativeView(const Rect& frame, std::string imageName);
  static std::shared_ptr<AdCreativeView> create(const Rect& frame, std::string imageName);

  const std::string& imageName() const { return imageName_; }
  // Null when the bundle has no such creative: the view then shows its background only.
  const ImagePtr& image() const { return image_; }
  std::function<void()> onTap;

  void draw(GraphicsContext& context, const Rect& rect) override;
  void dumpProperties(Json& entry) const override;
  void touchesBegan(const TouchSet& touches) override;
  void touchesEnded(const TouchSet& touches) override;
  void touchesCancelled(const TouchSet& touches) override;

 private:
  std::string imageName_;
  ImagePtr image_;
  bool tracking_ = false;
};

}  // namespace kit
