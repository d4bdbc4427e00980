/*
 * Shared machinery for content rows whose record keys come from a ContentKeys set. buildHeader
 * adds the spacer, avatar, name, time and text views, and buildFooter adds the tag strip, lines
 * and four bar buttons under a given view, each with layout rules. fillHeader stores the record
 * and fills the header; fillFooter reads that stored record, fills the tags and buttons, and sets
 * the row's height rule. The bar buttons and the tag strip call back into like, dislike, comment,
 * share and taptag, which hand the tap to the delegate through report or reportTag. jokesLogo is
 * the placeholder image for these rows and the article row.
 */
#include "cells/ContentCell.h"

#include <filesystem>
#include <mutex>

#include <nlohmann/json.hpp>

#include "cells/RowPart.h"
#include "common/StringExtension.h"
#include "common/Theme.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/Weakly.h"
#include "kit/layout/LayoutRules.h"
#include "kit/media/ImageData.h"
#include "kit/media/WebImage.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextMeasurer.h"

namespace mirthly {

// The cache is checked against the bundle's root on each call, so switching bundles reloads the
// logo. A logo that failed to load stays null and is tried again on the next call. The mutex
// guards the three statics.
kit::ImagePtr jokesLogo() {
  // Every row of every list asks for it on each fill: decode it once per bundle, not per row.
  static std::mutex mutex;
  static std::filesystem::path root;
  static kit::ImagePtr logo;
  std::lock_guard lock(mutex);
  if (!logo || root != kit::Bundle::main().root()) {
    root = kit::Bundle::main().root();
    auto path = kit::Bundle::main().pathForResource("jokeslogo", "jpg");
    logo = path ? kit::imageWithContentsOfFile(*path) : nullptr;
  }
  return logo;
}

ContentCell::ContentCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier,
                         const ContentKeys& keys)
    : kit::TableViewCell(style, reuseIdentifier),
      keys_(keys),
      width_(kit::Screen::main().bounds().size.width) {}

void ContentCell::buildHeader(double nameGap) {
  const auto& content = contentView();
  const double W = width_;

  _spacerbar = kit::ImageView::create();
  _spacerbar->setTag(kRowSpacerbar);
  _spacerbar->setBackgroundColor(kit::Color::fromRGB(244, 244, 244));
  content->addSubview(_spacerbar);
  kit::LayoutRules::of(*_spacerbar).left(0).top(0).width(W).height(8);

  _memberIcon = kit::ImageView::create();
  _memberIcon->setTag(kRowMemberIcon);
  _memberIcon->layer()->setCornerRadius(20);
  _memberIcon->setClipsToBounds(true);
  content->addSubview(_memberIcon);
  kit::LayoutRules::of(*_memberIcon).width(40).height(40).left(15).top(23);

  _memberName = kit::Label::create();
  _memberName->setTag(kRowMemberName);
  _memberName->setFont(kit::Font::systemFont(15));
  _memberName->setTextColor(kit::Color::fromRGB(120, 120, 120));
  _memberName->setTextAlignment(kit::TextAlignment::Left);
  content->addSubview(_memberName);
  // With nameGap 15 the header ends at W - 15: 15 + 40 for the icon + 15 gap + (W - 175) for the
  // name + 15 gap + 75 for the time.
  kit::LayoutRules::of(*_memberName)
      .width(W - 175)
      .height(40)
      .alignTop(_memberIcon)
      .rightOf(_memberIcon, nameGap);

  _timeLabel = kit::Label::create();
  _timeLabel->setTag(kRowTimeLabel);
  _timeLabel->setFont(kit::Font::systemFont(12));
  _timeLabel->setTextColor(kit::Color::fromRGB(172, 172, 172));
  _timeLabel->setTextAlignment(kit::TextAlignment::Right);
  content->addSubview(_timeLabel);
  kit::LayoutRules::of(*_timeLabel)
      .width(75)
      .height(40)
      .alignTop(_memberName)
      .rightOf(_memberName, 15);

  _contentLabel = kit::Label::create();
  _contentLabel->setTag(kRowContentLabel);
  _contentLabel->setFont(kit::Font::systemFont(16));
  _contentLabel->setTextColor(kit::Color::fromRGB(61, 60, 60));
  _contentLabel->setTextAlignment(kit::TextAlignment::Left);
  _contentLabel->setNumberOfLines(0);
  content->addSubview(_contentLabel);
  // Height 0 is only a starting value; fillHeader sets the measured height for each record.
  kit::LayoutRules::of(*_contentLabel)
      .width(W - 30)
      .height(0)
      .below(_memberIcon, 15)
      .alignLeft(_memberIcon);
}

kit::ButtonPtr ContentCell::makeBarButton(const char* image, const char* selectedImage,
                                          void (ContentCell::*action)()) {
  auto button = kit::Button::create(kit::ButtonType::Custom);
  button->setBackgroundColor(kit::Color::fromRGB(252, 252, 252));
  button->setTitleColor(kit::Color::fromRGB(184, 184, 184), kit::ControlStateNormal);
  button->setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
  button->setTitleColor(Theme::color(), kit::ControlStateSelected);
  button->titleLabel()->setFont(kit::Font::systemFont(15));
  button->setImage(kit::namedImage(image), kit::ControlStateNormal);
  button->setImage(kit::namedImage(selectedImage), kit::ControlStateSelected);
  button->setImageEdgeInsets({0, -5, 0, 0});
  button->setTitleEdgeInsets({0, 0, 0, -5});
  // The member-function pointer lets one builder wire each of the four buttons to its own action.
  // The selected image and theme colour show the state that fillFooter sets.
  button->addTarget(
      kit::weakly(this, [action](ContentCell& self, kit::Control&) { (self.*action)(); }),
      kit::ControlEventTouchUpInside);
  return button;
}

void ContentCell::buildFooter(const std::shared_ptr<kit::View>& above, double gap) {
  const auto& content = contentView();
  const double W = width_;
  // Kept so setStripGap can re-anchor the tag strip later, which means setStripGap must not run
  // before buildFooter.
  stripAnchor_ = above;

  _tagMenu =
      TagStrip::create(kit::weakly(this, [](ContentCell& self, int index) { self.taptag(index); }));
  _tagMenu->setTag(kRowTagStrip);
  content->addSubview(_tagMenu);
  kit::LayoutRules::of(*_tagMenu).width(W - 30).height(30).left(15).below(above, gap);

  _upline = kit::View::create();
  _upline->setTag(kRowUpline);
  _upline->setBackgroundColor(kit::Color::fromRGB(244, 244, 244));
  content->addSubview(_upline);
  kit::LayoutRules::of(*_upline).width(W).height(0.5).left(0).below(_tagMenu, 15);

  _likeBtn = makeBarButton("praise", "praise-hover", &ContentCell::like);
  _disLikeBtn = makeBarButton("tread", "tread-hover", &ContentCell::dislike);
  _commentBtn = makeBarButton("comment", "comment-hover", &ContentCell::comment);
  _shareBtn = makeBarButton("share", "share-hover", &ContentCell::share);
  _likeBtn->setTag(kRowLikeButton);
  _disLikeBtn->setTag(kRowDislikeButton);
  _commentBtn->setTag(kRowCommentButton);
  _shareBtn->setTag(kRowShareButton);
  kit::ButtonPtr previous;
  // The first button starts at x 0 under the upper line. Each later one sits right of the one
  // before at the same top, so four quarters of W fill the row.
  for (const auto& button : {_likeBtn, _disLikeBtn, _commentBtn, _shareBtn}) {
    content->addSubview(button);
    auto& rules = kit::LayoutRules::of(*button).width(W * 0.25).height(39);
    if (previous) {
      rules.rightOf(previous, 0).alignTop(previous);
    } else {
      rules.left(0).below(_upline, 0);
    }
    previous = button;
  }

  _downline = kit::View::create();
  _downline->setTag(kRowDownline);
  _downline->setBackgroundColor(kit::Color::fromRGB(232, 232, 232));
  content->addSubview(_downline);
  // Anchoring to the like button is enough, because all four buttons share one top and the
  // 39-point height.
  kit::LayoutRules::of(*_downline).width(W).height(0.5).left(0).below(_likeBtn, 0);
}

void ContentCell::setStripGap(double gap) {
  kit::LayoutRules::of(*_tagMenu).below(stripAnchor_, gap);
}

void ContentCell::fillHeader(const kit::Record& item) {
  item_ = item;

  const std::string avatar = ContentRecord::text(item_, keys_.memberIcon);
  if (avatar.empty()) {
    // Nothing to ask the image host for: the placeholder is the avatar.
    kit::cancelCurrentImageLoad(_memberIcon);
    _memberIcon->setImage(jokesLogo());
  } else {
    kit::setImageWithURL(_memberIcon, ContentRecord::avatarAddress(avatar), jokesLogo());
  }
  _memberName->setText(ContentRecord::text(item_, keys_.memberName));
  _timeLabel->setText(getDateFromJsonString(ContentRecord::text(item_, keys_.time)));

  const std::string text = ContentRecord::text(item_, keys_.text);
  // One attributed string serves both the measurement and the label, so the rule's height fits the
  // text as shown. Empty text keeps height 0 and takes no room.
  auto attributed = attributedStringFromStingWithFont(text, kit::Font::systemFont(16), 10);
  double height = 0;
  if (!text.empty()) {
    kit::TextLayoutParams params;
    params.maxWidth = width_ - 30;
    params.numberOfLines = 0;
    params.lineBreakMode = kit::LineBreakMode::WordWrapping;
    params.defaultFont = kit::Font::systemFont(16);
    height = kit::TextMeasurer::current().measure(attributed, params).height;
  }
  kit::LayoutRules::of(*_contentLabel).width(width_ - 30).height(height);
  _contentLabel->setAttributedText(std::move(attributed));
}

void ContentCell::setTagsWith(const kit::Json& tags) {
  // A missing, non-array or empty list hides the strip and zeroes both its height and the gap
  // under it. The footer is then 45 points shorter (30 + 15) than on a row with tags.
  const bool any = tags.is_array() && !tags.empty();
  _tagMenu->setHidden(!any);
  kit::LayoutRules::of(*_tagMenu).height(any ? 30 : 0);
  kit::LayoutRules::of(*_upline).below(_tagMenu, any ? 15 : 0);
  if (any) _tagMenu->showTags(tags, width_ - 30);
}

void ContentCell::fillFooter() {
  // Reads item_, so fillHeader must have stored this record first. With no tag list, the strip
  // collapses just as it does for an empty one.
  if (const kit::Json* tags = ContentRecord::tagList(item_)) {
    setTagsWith(*tags);
  } else {
    setTagsWith(kit::Json::array());
  }

  _likeBtn->setSelected(ContentRecord::flag(item_, "propIsUp"));
  _disLikeBtn->setSelected(ContentRecord::flag(item_, "propIsDown"));
  _shareBtn->setSelected(ContentRecord::flag(item_, "propIsShare"));
  _commentBtn->setSelected(ContentRecord::flag(item_, "propIsComment"));
  _likeBtn->setTitle(ContentRecord::count(item_, keys_.upCount), kit::ControlStateNormal);
  _disLikeBtn->setTitle(ContentRecord::count(item_, keys_.downCount), kit::ControlStateNormal);
  _commentBtn->setTitle(ContentRecord::count(item_, keys_.commentCount), kit::ControlStateNormal);
  _shareBtn->setTitle(ContentRecord::count(item_, keys_.shareCount), kit::ControlStateNormal);

  // What the share button shows now is what later updates compare with, so an update for this
  // record is never mistaken for one the earlier record already had.
  shareCount_ = _shareBtn->titleForState(kit::ControlStateNormal);
  isShare_ = _shareBtn->isSelected();

  // The row ends at the lower line's bottom, with 50 more on rows that show an ad.
  kit::LayoutRules::of(*this).autoHeight(_downline, ContentRecord::showsAd(item_) ? 50 : 0);
  setNeedsLayout();
}

void ContentCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  kit::LayoutRules::layout(*contentView());
}

// Runs after the delegate has handled the report and reads the flags and counts from item_ again,
// so any change the handler made to the record shows on the two buttons.
void ContentCell::rereadLikes() {
  _likeBtn->setSelected(ContentRecord::flag(item_, "propIsUp"));
  _disLikeBtn->setSelected(ContentRecord::flag(item_, "propIsDown"));
  _likeBtn->setTitle(ContentRecord::count(item_, keys_.upCount), kit::ControlStateNormal);
  _disLikeBtn->setTitle(ContentRecord::count(item_, keys_.downCount), kit::ControlStateNormal);
}

void ContentCell::setShareCount(const std::string& shareCount) {
  // Equal values are skipped. The comparison is against what fillFooter or the last update set,
  // not against the button itself.
  if (shareCount == shareCount_) return;
  shareCount_ = shareCount;
  _shareBtn->setTitle(shareCount_, kit::ControlStateNormal);
}

void ContentCell::setIsShare(bool isShare) {
  if (isShare == isShare_) return;
  isShare_ = isShare;
  _shareBtn->setSelected(isShare_);
}

void ContentCell::like() {
  report(CellReport::Like);
  rereadLikes();
}

void ContentCell::dislike() {
  report(CellReport::Dislike);
  rereadLikes();
}

void ContentCell::comment() { report(CellReport::Comment); }

void ContentCell::share() { report(CellReport::Share); }

void ContentCell::taptag(int index) {
  const kit::Json* tags = ContentRecord::tagList(item_);
  // A null list, a negative index, or an index past the end drops the tap.
  if (!tags || index < 0 || static_cast<size_t>(index) >= tags->size()) return;
  // A copy: the delegate may change the item (and its list) while it handles the tap.
  const kit::Json tag = (*tags)[static_cast<size_t>(index)];
  reportTag(tag);
}

}  // namespace mirthly
