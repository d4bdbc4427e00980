#pragma once
// A push button: per-state title, title colour, image and background image; a title label and an
// image view laid out side by side in the content rectangle; edge insets for content, title and
// image. A state without its own value shows the normal state's value (so a selected button being
// touched shows its normal image unless selected|highlighted has one). A state without its own
// image shows the image (and background image) dimmed while the button is disabled and darkened
// while it is pressed, unless setAdjustsImageWhenDisabled(false) /
// setAdjustsImageWhenHighlighted(false).

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/Control.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

namespace kit {

enum class ButtonType { Custom, System };

class Button : public Control {
 public:
  explicit Button(const Rect& frame = {});
  // A button of `type` (System has a blue tinted title by default).
  static std::shared_ptr<Button> create(ButtonType type = ButtonType::Custom,
                                        const Rect& frame = {});
  ButtonType buttonType() const { return type_; }

  void setTitle(std::optional<std::string> title, unsigned state = ControlStateNormal);
  void setTitleColor(std::optional<Color> color, unsigned state = ControlStateNormal);
  void setImage(ImagePtr image, unsigned state = ControlStateNormal);
  void setBackgroundImage(ImagePtr image, unsigned state = ControlStateNormal);
  // The value set for exactly `state`, else the normal state's.
  std::string titleForState(unsigned state) const;
  Color titleColorForState(unsigned state) const;
  ImagePtr imageForState(unsigned state) const;
  ImagePtr backgroundImageForState(unsigned state) const;
  std::string currentTitle() const { return titleForState(state()); }
  Color currentTitleColor() const { return titleColorForState(state()); }
  ImagePtr currentImage() const { return imageForState(state()); }
  ImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }

  // The label and image view the button lays out (set the title font on the label).
  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

  bool adjustsImageWhenDisabled() const { return adjustsWhenDisabled_; }
  void setAdjustsImageWhenDisabled(bool adjusts);
  bool adjustsImageWhenHighlighted() const { return adjustsWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool adjusts);

  EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(EdgeInsets insets);
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(EdgeInsets insets);
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(EdgeInsets insets);

  // The rectangles of the layout; subclasses override them to place title and image themselves.
  virtual Rect backgroundRectForBounds(const Rect& bounds) const;
  virtual Rect contentRectForBounds(const Rect& bounds) const;
  virtual Rect titleRectForContentRect(const Rect& contentRect) const;
  virtual Rect imageRectForContentRect(const Rect& contentRect) const;

  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;

  void layoutSubviews() override;
  Size sizeThatFits(Size size) const override;
  void draw(GraphicsContext& context, const Rect& rect) override;
  void dumpProperties(Json& entry) const override;

 private:
  void stateChanged();
  Size titleSize() const;
  // How the current image or background, taken from `images`, is drawn in the current state.
  ImageAdjustment adjustmentFor(const std::map<unsigned, ImagePtr>& images) const;
  template <typename T>
  static const T* lookup(const std::map<unsigned, T>& values, unsigned state);

  ButtonType type_ = ButtonType::Custom;
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, Color> titleColors_;
  std::map<unsigned, ImagePtr> images_;
  std::map<unsigned, ImagePtr> backgrounds_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
  bool adjustsWhenDisabled_ = true;
  bool adjustsWhenHighlighted_ = true;
};

using ButtonPtr = std::shared_ptr<Button>;

}  // namespace kit
