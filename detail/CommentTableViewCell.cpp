/*
 * Builds a comment row's subviews once and refills them for each record. `build()` places each
 * view relative to an earlier one: name right of the avatar, menu button right of the name,
 * content below the name, time below the content, like button right of the time, divider below the
 * time. The row's height then ends at the divider. `setItem()` fills the views, sizes the content
 * label to its text and lays the row out again. The two buttons only hand the cell to the
 * delegate.
 */
#include "detail/CommentTableViewCell.h"

#include <nlohmann/json.hpp>

#include "cells/ContentCell.h"
#include "common/AppConfiguration.h"
#include "common/StringExtension.h"
#include "common/Theme.h"
#include "kit/foundation/Strings.h"
#include "kit/foundation/Weakly.h"
#include "kit/layout/LayoutRules.h"
#include "kit/layout/RowHeights.h"
#include "kit/media/WebImage.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Screen.h"

namespace mirthly {

std::shared_ptr<CommentTableViewCell> CommentTableViewCell::create(
    kit::TableViewCellStyle style, const std::string& reuseIdentifier) {
  auto cell = std::make_shared<CommentTableViewCell>(style, reuseIdentifier);
  cell->build();
  return cell;
}

CommentTableViewCell::CommentTableViewCell(kit::TableViewCellStyle style,
                                           const std::string& reuseIdentifier)
    : kit::TableViewCell(style, reuseIdentifier) {}

void CommentTableViewCell::build() {
  // Widths are derived from the screen width W so that every right-hand view ends 15 short of the
  // edge. With W = 375: the name starts at 15+50+12 = 77 and is 238 wide; the menu button sits at
  // 238+77+15 = 330 and ends at 360. Content is 283 wide, so it also ends at 360. The time is 223
  // wide and the like button ends at 77+223+15+45 = 360.
  const double W = kit::Screen::main().bounds().width();
  const auto& content = contentView();

  memberIcon_ = kit::ImageView::create();
  memberIcon_->layer()->setCornerRadius(25);
  memberIcon_->setClipsToBounds(true);
  content->addSubview(memberIcon_);
  kit::LayoutRules::of(*memberIcon_).width(50).height(50).top(16).left(15);

  memberName_ = kit::Label::create();
  memberName_->setFont(kit::Font::systemFont(16));
  memberName_->setTextColor(kit::Color::fromRGB(128, 128, 128));
  memberName_->setTextAlignment(kit::TextAlignment::Left);
  content->addSubview(memberName_);
  kit::LayoutRules::of(*memberName_)
      .width(W - 137)
      .height(15)
      .alignTop(memberIcon_)
      .rightOf(memberIcon_, 12);

  popBtn_ = kit::Button::create(kit::ButtonType::Custom);
  popBtn_->setImage(kit::namedImage("drop-down"), kit::ControlStateNormal);
  popBtn_->addTarget(
      kit::weakly(this, [](CommentTableViewCell& self, kit::Control&) { self.popup(); }),
      kit::ControlEventTouchUpInside);
  content->addSubview(popBtn_);
  kit::LayoutRules::of(*popBtn_)
      .width(30)
      .height(15)
      .alignTop(memberName_)
      .rightOf(memberName_, 15);

  contentLabel_ = kit::Label::create();
  contentLabel_->setFont(kit::Font::systemFont(16));
  contentLabel_->setTextColor(kit::Color::fromRGB(38, 38, 38));
  contentLabel_->setTextAlignment(kit::TextAlignment::Left);
  // Unlimited lines with a placeholder height of 0; `setItem()` writes the measured height into
  // the rule.
  contentLabel_->setNumberOfLines(0);
  content->addSubview(contentLabel_);
  kit::LayoutRules::of(*contentLabel_)
      .width(W - 92)
      .height(0)
      .below(memberName_, 12)
      .alignLeft(memberName_);

  timeLabel_ = kit::Label::create();
  timeLabel_->setFont(kit::Font::systemFont(12));
  timeLabel_->setTextColor(kit::Color::fromRGB(165, 163, 162));
  timeLabel_->setTextAlignment(kit::TextAlignment::Left);
  content->addSubview(timeLabel_);
  kit::LayoutRules::of(*timeLabel_)
      .width(W - 152)
      .height(13)
      .below(contentLabel_, 14)
      .alignLeft(contentLabel_);

  clickBtn_ = kit::Button::create(kit::ButtonType::Custom);
  clickBtn_->titleLabel()->setFont(kit::Font::systemFont(12));
  clickBtn_->setTitleColor(kit::Color::fromRGB(184, 184, 184), kit::ControlStateNormal);
  clickBtn_->setTitleColor(Theme::color(), kit::ControlStateSelected);
  clickBtn_->setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
  clickBtn_->setImage(kit::namedImage("praise"), kit::ControlStateNormal);
  clickBtn_->setImage(kit::namedImage("praise-hover"), kit::ControlStateSelected);
  clickBtn_->setImageEdgeInsets({0, -5, 0, 0});
  clickBtn_->setTitleEdgeInsets({0, 0, 0, -5});
  clickBtn_->addTarget(
      kit::weakly(this, [](CommentTableViewCell& self, kit::Control&) { self.Click(); }),
      kit::ControlEventTouchUpInside);
  content->addSubview(clickBtn_);
  kit::LayoutRules::of(*clickBtn_)
      .width(45)
      .height(13)
      .alignTop(timeLabel_)
      .rightOf(timeLabel_, 15);

  spaceline_ = kit::ImageView::create();
  spaceline_->setBackgroundColor(kit::Color::fromRGB(232, 232, 232));
  content->addSubview(spaceline_);
  kit::LayoutRules::of(*spaceline_).width(W).height(1).below(timeLabel_, 15).left(0);

  // The cell's height follows the divider's bottom with no extra margin, so it grows with the
  // content label.
  kit::LayoutRules::of(*this).autoHeight(spaceline_, 0);
}

// A null or non-string icon gives "", which `setItem()` treats as having no avatar. For example,
// "/a.png" becomes `imageHost()` followed by "/a.png". The "http" prefix test also keeps "https"
// addresses as they are.
std::string CommentTableViewCell::avatarAddress(const kit::Json* icon) {
  if (!icon || !icon->is_string()) return {};
  const std::string& path = icon->get_ref<const std::string&>();
  if (kit::hasPrefix(path, "http")) return path;
  return AppConfiguration::imageHost() + path;
}

std::pair<std::string, kit::Range> CommentTableViewCell::replyText(const std::string& name,
                                                                   const std::string& text) {
  // The name starts at UTF-16 index 3 because "回复 " is two one-unit characters plus a space. For
  // example, the name "Ann" gives the range {3, 3}.
  return {"回复 " + name + " " + text, kit::Range{3, kit::utf16Length(name)}};
}

void CommentTableViewCell::setItem(const kit::Record& item) {
  item_ = item;
  const double W = kit::Screen::main().bounds().width();

  // While `RowHeights` is measuring, the avatar is left untouched; the text fields below are still
  // set because the height depends on them.
  const std::string avatar = avatarAddress(kit::lookup(item, "propMemberIcon"));
  if (!kit::RowHeights::isMeasuring()) {
    if (avatar.empty()) {
      // A reused cell may still have a load running for its previous record; cancelling it stops
      // that image from landing on this row.
      kit::cancelCurrentImageLoad(memberIcon_);
      memberIcon_->setImage(jokesLogo());
    } else {
      kit::setImageWithURL(memberIcon_, avatar, jokesLogo());
    }
  }
  memberName_->setText(kit::describe(item, "propMemberName"));

  const std::string text = kit::describe(item, "Comm_Content");
  const kit::Json* replied = kit::lookup(item, "propReplyComment");
  // A missing reply reads like a null one: the comment's own text alone.
  if (replied && replied->is_object()) {
    auto [full, range] = replyText(kit::describe(kit::lookup(*replied, "propMemberName")), text);
    kit::AttributedString attributed(full);
    // The whole string first gets the label's own font and colour; only the name's range is then
    // overridden in grey.
    attributed.addFont(contentLabel_->font(), {0, kit::utf16Length(full)});
    attributed.addForegroundColor(contentLabel_->textColor(), {0, kit::utf16Length(full)});
    attributed.addForegroundColor(kit::Color::fromRGB(125, 125, 125), range);
    contentLabel_->setAttributedText(attributed);
  } else {
    contentLabel_->setText(text);
  }
  // The label is measured at the same width (W − 92) that its layout rule gives it, with 1e7
  // standing in for unbounded height. The rule's height is updated before the final layout so that
  // the time label and divider move below the text.
  const double textHeight = contentLabel_->sizeThatFits({W - 92, 1e7}).height;
  kit::LayoutRules::of(*contentLabel_).height(textHeight);

  timeLabel_->setText(getDateFromJsonString(kit::describe(item, "Comm_CreateTime")));
  // A selected like button shows the "praise-hover" image and the theme title colour.
  clickBtn_->setSelected(kit::boolValue(item, "propIsUp"));
  clickBtn_->setTitle(kit::describe(item, "Comm_UpCount"), kit::ControlStateNormal);
  // Layout runs last so that all positions reflect the new content height.
  kit::LayoutRules::layout(*contentView());
}

void CommentTableViewCell::popup() {
  // Holds the cell for the length of the delegate call, since the delegate may reload or replace
  // this row.
  auto keep = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->reply(*this);
}

void CommentTableViewCell::Click() {
  // Same hold as in `popup()`: the delegate's `isUp()` reloads this row.
  auto keep = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->isUp(*this);
}

}  // namespace mirthly
