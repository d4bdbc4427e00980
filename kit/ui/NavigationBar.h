#pragma once
// The bar at the top of a navigation controller: background (bar tint, or a background image),
// a hairline shadow under it, the top item's title or title view and its bar button items.
//
// The bar is 44 points high below the status bar; its background reaches up under the status
// bar. Values not set on a bar come from the shared appearance.

#include <functional>
#include <memory>
#include <optional>

#include "kit/ui/Image.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/View.h"

namespace kit {

class Button;

// Title text attributes: font and colour (bold system 17 and black when unset).
struct BarTextAttributes {
  std::optional<Font> font;
  std::optional<Color> color;
};

// The values every bar takes unless it sets its own (set once, for the whole app).
struct NavigationBarAppearance {
  std::optional<Color> barTintColor;
  std::optional<Color> tintColor;
  BarTextAttributes titleTextAttributes;
};

class NavigationBar : public View {
 public:
  explicit NavigationBar(const Rect& frame = {});

  static NavigationBarAppearance& appearance();

  std::optional<Color> barTintColor() const;
  void setBarTintColor(std::optional<Color> color);
  std::optional<Color> tintColor() const;
  void setTintColor(std::optional<Color> color);
  BarTextAttributes titleTextAttributes() const;
  void setTitleTextAttributes(BarTextAttributes attributes);
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent);
  // A background image replaces the tint (an empty image paints nothing but the tint).
  const ImagePtr& backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(ImagePtr image);
  // Any shadow image set (even none, for an empty image) replaces the default hairline.
  void setShadowImage(ImagePtr image);
  bool hasCustomShadowImage() const { return customShadow_; }

  // The item shown, with a default back button (when `onBack` is set and the item has no left
  // items and does not hide it).
  void setItem(std::shared_ptr<NavigationItem> item, std::function<void()> onBack);
  const std::shared_ptr<NavigationItem>& topItem() const { return item_; }
  // Re-reads the top item (after its title or items changed).
  void refresh();

  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }

  void layoutSubviews() override;
  void draw(GraphicsContext& context, const Rect& rect) override;
  void dumpProperties(Json& entry) const override;

  // The horizontal margin of the outermost items.
  static constexpr double itemMargin = 16;
  static constexpr double itemSpacing = 8;

 private:
  void rebuild();
  std::optional<Color> barTint_;
  std::optional<Color> tint_;
  std::optional<BarTextAttributes> titleAttributes_;
  bool translucent_ = true;
  ImagePtr backgroundImage_;
  bool customShadow_ = false;
  ImagePtr shadowImage_;
  std::shared_ptr<NavigationItem> item_;
  std::function<void()> onBack_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Button> backButton_;
  std::vector<std::shared_ptr<View>> itemViews_;
};

using NavigationBarPtr = std::shared_ptr<NavigationBar>;

}  // namespace kit
