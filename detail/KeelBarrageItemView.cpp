/*
 * Builds one barrage bubble: create() makes the rounded dark view and then adds the avatar and
 * label. setAvatarWithImageString() later fills them and sets the bubble's width from the measured
 * text. The two static helpers keep the width and line-count rules in one place, so the bubble and
 * its label agree on where wrapping starts.
 */
#include "detail/KeelBarrageItemView.h"

#include "common/StringExtension.h"
#include "detail/CommentTableViewCell.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/Strings.h"
#include "kit/media/ImageData.h"
#include "kit/media/WebImage.h"
#include "kit/ui/Screen.h"

namespace mirthly {

std::shared_ptr<KeelBarrageItemView> KeelBarrageItemView::create() {
  auto view = std::make_shared<KeelBarrageItemView>();
  view->build();
  return view;
}

// Starts zero wide; the width is set only once the text is known.
KeelBarrageItemView::KeelBarrageItemView() : kit::View({0, 0, 0, kHeight}) {
  setTag(kTag);
  setBackgroundColor(kit::Color::black().withAlpha(0.7));
  layer()->setCornerRadius(20);
  setClipsToBounds(true);
}

void KeelBarrageItemView::build() {
  avatar_ = kit::ImageView::create();
  avatar_->setFrame({5, 5, 30, 30});
  avatar_->layer()->setCornerRadius(15);
  avatar_->layer()->setMasksToBounds(true);
  avatar_->layer()->setBorderWidth(1);
  avatar_->layer()->setBorderColor(kit::Color::white());
  avatar_->setContentMode(kit::ContentMode::ScaleAspectFill);
  addSubview(avatar_);

  // One point wide until setAvatarWithImageString sizes it; x 40 leaves the 5-point margin, the
  // 30-point avatar and a 5-point gap.
  label_ = kit::Label::create({40, 0, 1, kHeight});
  label_->setFont(kit::Font::systemFont(12));
  label_->setTextColor(kit::Color::white());
  label_->setBackgroundColor(kit::Color::clear());
  addSubview(label_);
}

// Adds 50 for the avatar and margins, so text 80 wide gives a 130-point bubble; anything over 110
// gets the fixed 160, with its text wrapped in 110.
double KeelBarrageItemView::widthForTextWidth(double w) {
  return w > kMaxTextWidth ? kWideWidth : w + 50;
}

int KeelBarrageItemView::linesForTextWidth(double w) { return w > kMaxTextWidth ? 2 : 1; }

void KeelBarrageItemView::setAvatarWithImageString(const kit::Json* icon,
                                                   const std::string& content,
                                                   const std::optional<std::string>& name) {
  // A missing or non-text icon shows the placeholder rather than asking for a bad address.
  const std::string address = CommentTableViewCell::avatarAddress(icon);
  kit::ImagePtr placeholder;
  // Stays a null image when the bundle lacks the resource.
  if (auto path = kit::Bundle::main().pathForResource("jokeslogo", "jpg")) {
    placeholder = kit::imageWithContentsOfFile(*path);
  }
  if (address.empty()) {
    avatar_->setImage(placeholder);
  } else {
    kit::setImageWithURL(avatar_, address, placeholder);
  }

  const double W = kit::Screen::main().bounds().width();
  // Measured within the screen width less 80; the result is the text's width.
  const double w = textSizeWithFont(content, kit::Font::systemFont(12), {W - 80, kHeight});
  label_->setNumberOfLines(linesForTextWidth(w));
  label_->setFrame({40, 0, w > kMaxTextWidth ? kMaxTextWidth : w, kHeight});
  kit::Rect box = frame();
  box.size.width = widthForTextWidth(w);
  setFrame(box);

  if (name) {
    const size_t length = kit::utf16Length(content);
    kit::AttributedString text(content);
    text.addFont(label_->font(), {0, length});
    text.addForegroundColor(kit::Color::white(), {0, length});
    // Offset 3 is the UTF-16 length of "回复 ", so the grey covers exactly the name that follows it;
    // both lengths count UTF-16 units because attribute ranges do.
    text.addForegroundColor(kit::Color::fromRGB(125, 125, 125), {3, kit::utf16Length(*name)});
    label_->setAttributedText(text);
  } else {
    label_->setText(content);
  }
}

}  // namespace mirthly
