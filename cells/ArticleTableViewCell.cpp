/*
 * Builds the article list's row once and refills it for each record. create calls setup right
 * after construction; setup adds the lines, thumbnail, title, time and view-count button to the
 * content view and gives each view layout rules relative to the view above or beside it. setItem
 * stores the record, fills the views and sets the row's height rule, and layoutSubviews then
 * resolves those rules.
 */
#include "cells/ArticleTableViewCell.h"

#include "cells/ContentCell.h"
#include "cells/ContentRecord.h"
#include "cells/RowPart.h"
#include "common/StringExtension.h"
#include "kit/layout/LayoutRules.h"
#include "kit/media/WebImage.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Screen.h"

namespace mirthly {

std::shared_ptr<ArticleTableViewCell> ArticleTableViewCell::create(
    kit::TableViewCellStyle style, const std::string& reuseIdentifier) {
  auto cell = std::make_shared<ArticleTableViewCell>(style, reuseIdentifier);
  // setup must run before the cell is used, because setItem and layoutSubviews work on the views
  // it creates.
  cell->setup();
  return cell;
}

ArticleTableViewCell::ArticleTableViewCell(kit::TableViewCellStyle style,
                                           const std::string& reuseIdentifier)
    : kit::TableViewCell(style, reuseIdentifier) {}

void ArticleTableViewCell::setup() {
  const auto& content = contentView();
  const double W = kit::Screen::main().bounds().width();

  _upline = kit::View::create();
  _upline->setTag(kRowUpline);
  _upline->setBackgroundColor(kit::Color::fromRGB(244, 244, 244));
  content->addSubview(_upline);
  kit::LayoutRules::of(*_upline).left(0).top(0).width(W).height(0.5);

  _spacerbar = kit::ImageView::create();
  _spacerbar->setTag(kRowSpacerbar);
  _spacerbar->setBackgroundColor(kit::Color::fromRGB(244, 244, 244));
  content->addSubview(_spacerbar);
  kit::LayoutRules::of(*_spacerbar).left(0).below(_upline, 0).width(W).height(8);

  _downline = kit::View::create();
  _downline->setTag(kRowDownline);
  _downline->setBackgroundColor(kit::Color::fromRGB(232, 232, 232));
  content->addSubview(_downline);
  kit::LayoutRules::of(*_downline).left(0).below(_spacerbar, 0).width(W).height(0.5);

  _imgView = kit::ImageView::create();
  _imgView->setTag(kRowMedia);
  _imgView->setContentMode(kit::ContentMode::ScaleAspectFit);
  _imgView->layer()->setCornerRadius(3);
  _imgView->setClipsToBounds(true);
  _imgView->setUserInteractionEnabled(true);
  content->addSubview(_imgView);
  // The thumbnail's top lands at 24. That is 0.5 for the top line, 8 for the bar and 0.5 for the
  // lower line, then a gap of 15.
  kit::LayoutRules::of(*_imgView).left(15).below(_downline, 15).width(70).height(70);

  _contentLabel = kit::Label::create();
  _contentLabel->setTag(kRowContentLabel);
  _contentLabel->setTextColor(kit::Color::fromRGB(61, 60, 60));
  _contentLabel->setFont(kit::Font::systemFont(16));
  _contentLabel->setTextAlignment(kit::TextAlignment::Left);
  _contentLabel->setNumberOfLines(0);
  content->addSubview(_contentLabel);
  // W - 115 is the room right of the thumbnail: a 15 margin, the 70 thumbnail and a 15 gap on the
  // left, and a 15 margin on the right. The fixed height of 50 cuts long titles.
  kit::LayoutRules::of(*_contentLabel)
      .rightOf(_imgView, 15)
      .alignTop(_imgView)
      .width(W - 115)
      .height(50);

  _timeLabel = kit::Label::create();
  _timeLabel->setTag(kRowTimeLabel);
  _timeLabel->setTextColor(kit::Color::fromRGB(172, 172, 172));
  _timeLabel->setFont(kit::Font::systemFont(12));
  _timeLabel->setTextAlignment(kit::TextAlignment::Left);
  content->addSubview(_timeLabel);
  // With the button's 15 gap and 60 width, the button ends at W - 15, since 100 + (W - 190) + 15 +
  // 60 = W - 15.
  kit::LayoutRules::of(*_timeLabel)
      .alignLeft(_contentLabel)
      .below(_contentLabel, 0)
      .width(W - 190)
      .height(20);

  _browseBtn = kit::Button::create(kit::ButtonType::Custom);
  _browseBtn->setTag(kRowBrowseButton);
  _browseBtn->setTitleColor(kit::Color::fromRGB(172, 172, 172), kit::ControlStateNormal);
  _browseBtn->setImage(kit::namedImage("browse"), kit::ControlStateNormal);
  _browseBtn->titleLabel()->setFont(kit::Font::systemFont(12));
  _browseBtn->setImageEdgeInsets({0, -5, 0, 0});
  _browseBtn->setTitleEdgeInsets({0, 0, 0, -5});
  _browseBtn->setEnabled(false);
  content->addSubview(_browseBtn);
  kit::LayoutRules::of(*_browseBtn)
      .rightOf(_timeLabel, 15)
      .alignTop(_timeLabel)
      .width(60)
      .height(20);
}

void ArticleTableViewCell::setItem(const kit::Record& item) {
  item_ = item;
  const std::string thumbnail = ContentRecord::text(item_, "Arti_Img");
  // With no thumbnail, any load still pending on this reused view is cancelled before the logo is
  // set, so an earlier record's picture does not replace it.
  if (thumbnail.empty()) {
    kit::cancelCurrentImageLoad(_imgView);
    _imgView->setImage(jokesLogo());
  } else {
    kit::setImageWithURL(_imgView, ContentRecord::imageAddress(thumbnail), jokesLogo());
  }
  _contentLabel->setAttributedText(attributedStringFromStingWithFont(
      ContentRecord::text(item_, "Arti_Title"), kit::Font::systemFont(16), 10));
  _timeLabel->setText(getDateFromJsonString(ContentRecord::text(item_, "Arti_CreateTime")));
  _browseBtn->setTitle(ContentRecord::count(item_, "Arti_IPCount"), kit::ControlStateNormal);
  // The row's height follows the button's bottom plus a margin. The title starts at 24 and is 50
  // high, then the time and button take 20, so the button ends at 94. That gives 94 + 15 = 109, or
  // 94 + 65 = 159 on rows that show an ad.
  kit::LayoutRules::of(*this).autoHeight(_browseBtn, ContentRecord::showsAd(item_) ? 65 : 15);
  setNeedsLayout();
}

void ArticleTableViewCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  kit::LayoutRules::layout(*contentView());
}

}  // namespace mirthly
