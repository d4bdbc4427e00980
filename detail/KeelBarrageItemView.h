#pragma once
// One bubble of the barrage: a round avatar and one or two lines of white text on a dark
// rounded background, 40 points high. A reply shows "回复 <name> <text>" with the name in grey.

#include <memory>
#include <optional>
#include <string>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace mirthly {

class KeelBarrageItemView : public kit::View {
 public:
  // Every bubble's tag, so that the barrage's bubbles are found through the view tree.
  static constexpr int kTag = 0x4B42;
  static constexpr double kHeight = 40;
  // Text measured wider than this wraps onto two lines in a bubble of kWideWidth.
  static constexpr double kMaxTextWidth = 110;
  static constexpr double kWideWidth = 160;

  static std::shared_ptr<KeelBarrageItemView> create();
  KeelBarrageItemView();

  // `icon` is the comment's "propMemberIcon" (an address, a path on the image host, or not text
  // at all); `name` the replied author, whose characters follow "回复 " in `content`. Sizes the
  // bubble's width to its text.
  void setAvatarWithImageString(const kit::Json* icon, const std::string& content,
                                const std::optional<std::string>& name);

  const std::shared_ptr<kit::ImageView>& avatar() const { return avatar_; }
  const std::shared_ptr<kit::Label>& textLabel() const { return label_; }

  // The bubble's width and line count for a text measured `w` wide.
  static double widthForTextWidth(double w);
  static int linesForTextWidth(double w);

 private:
  void build();

  std::shared_ptr<kit::ImageView> avatar_;
  std::shared_ptr<kit::Label> label_;
};

}  // namespace mirthly
