/*
 * Builds the detail header's subviews and chains them top to bottom. setup creates each part with
 * its tag and wires the actions into the buttons and gestures. layOut then anchors every part
 * below the one above it through LayoutRules, ending with the header's own height following the
 * banner. The show and load methods fill parts in later and change rule heights or anchors so that
 * the chain reflows. Only create runs setup, so a header made with the constructor alone has no
 * parts.
 */
#include "detail/DetailHeader.h"

#include <nlohmann/json.hpp>

#include "common/BannerDelegate.h"
#include "common/PictureProportions.h"
#include "common/ScreenMetrics.h"
#include "common/StringExtension.h"
#include "kit/layout/LayoutRules.h"
#include "kit/media/WebImage.h"
#include "kit/services/Configuration.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"

namespace mirthly {

namespace {

using kit::LayoutRules;

// A plain coloured view used for hairlines and the spacer; its size comes only from the layout
// rules.
std::shared_ptr<kit::View> line(kit::Color color) {
  auto view = kit::View::create();
  view->setBackgroundColor(color);
  return view;
}

}  // namespace

std::shared_ptr<DetailHeader> DetailHeader::create(const ContentKind& shown, bool video,
                                                   std::weak_ptr<kit::WebViewDelegate> pageDelegate,
                                                   Actions actions) {
  auto header = std::make_shared<DetailHeader>();
  // setup runs after make_shared, so the parts are added to a header that already lives in a
  // shared_ptr.
  header->setup(shown, video, std::move(pageDelegate), std::move(actions));
  return header;
}

DetailHeader::DetailHeader() = default;

void DetailHeader::setup(const ContentKind& shown, bool video,
                         std::weak_ptr<kit::WebViewDelegate> pageDelegate, Actions actions) {
  const double W = ScreenMetrics::width();
  // article_ picks the top-block layout in layOut and the text font size in showText.
  article_ = shown.is(ContentKind::Article);
  // Its height starts at 0 and follows the banner's bottom once laid out: an unbounded first
  // height would make every frame computed from it infinite.
  setFrame({0, 0, W, 0});
  setBackgroundColor(kit::Color::white());

  memberIcon_ = kit::ImageView::create();
  memberIcon_->setTag(kMemberIcon);
  memberIcon_->layer()->setCornerRadius(20);
  memberIcon_->setClipsToBounds(true);

  memberName_ = kit::Label::create();
  memberName_->setTag(kMemberName);
  memberName_->setTextColor(kit::Color::fromRGB(120, 120, 120));
  memberName_->setFont(kit::Font::systemFont(15));
  memberName_->setTextAlignment(kit::TextAlignment::Left);
  // An article shows its title where others show their author.
  if (!article_) {
    addSubview(memberIcon_);
    addSubview(memberName_);
  }

  timeLabel_ = kit::Label::create();
  timeLabel_->setTag(kTimeLabel);
  timeLabel_->setTextColor(kit::Color::fromRGB(172, 172, 172));
  timeLabel_->setFont(kit::Font::systemFont(12));
  timeLabel_->setTextAlignment(kit::TextAlignment::Left);
  addSubview(timeLabel_);

  reportButton_ = kit::Button::create(kit::ButtonType::Custom);
  reportButton_->setTag(kReportButton);
  reportButton_->setTitle("举报", kit::ControlStateNormal);
  reportButton_->setTitleColor(kit::Color::fromRGB(94, 137, 191), kit::ControlStateNormal);
  reportButton_->setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
  reportButton_->titleLabel()->setFont(kit::Font::systemFont(13));
  // Moves the icon 5 points left and the title 5 points right so the two sit apart.
  reportButton_->setImageEdgeInsets({0, -5, 0, 0});
  reportButton_->setTitleEdgeInsets({0, 0, 0, -5});
  // The report action is moved into the lambda, which leaves actions.report empty. An empty action
  // makes the tap do nothing.
  reportButton_->addTarget(
      [report = std::move(actions.report)](kit::Control&) {
        if (report) report();
      },
      kit::ControlEventTouchUpInside);
  addSubview(reportButton_);

  contentLabel_ = kit::Label::create();
  contentLabel_->setTag(kContentLabel);
  // An article's report button shows only its title; every other kind also gets the "report" icon.
  if (article_) {
    contentLabel_->setTextColor(kit::Color::fromRGB(34, 34, 34));
  } else {
    reportButton_->setImage(kit::namedImage("report"), kit::ControlStateNormal);
    contentLabel_->setTextColor(kit::Color::fromRGB(51, 51, 51));
  }
  contentLabel_->setFont(kit::Font::systemFont(15));
  contentLabel_->setNumberOfLines(0);
  addSubview(contentLabel_);

  tagStrip_ = TagStrip::create(std::move(actions.tag));
  tagStrip_->setTag(kTagStrip);
  addSubview(tagStrip_);

  topline_ = line(kit::Color::fromRGB(232, 232, 232));
  addSubview(topline_);

  // The picture kind gets a tappable image view. Every kind but joke and picture gets the web
  // page, so a joke has neither, and layOut then anchors its tag strip under the text.
  if (shown.is(ContentKind::Picture)) {
    picture_ = kit::ImageView::create();
    picture_->setTag(kPicture);
    picture_->setContentMode(kit::ContentMode::ScaleAspectFit);
    picture_->setBackgroundColor(kit::Color::fromRGB(242, 242, 242));
    picture_->setUserInteractionEnabled(true);
    auto tap = kit::TapGestureRecognizer::create();
    tap->addTarget([picture = std::move(actions.picture)](kit::GestureRecognizer&) {
      if (picture) picture();
    });
    picture_->addGestureRecognizer(tap);
    addSubview(picture_);
  } else if (!shown.is(ContentKind::Joke)) {
    page_ = kit::WebView::create();
    page_->setTag(kPage);
    page_->setClipsToBounds(true);
    // The table scrolls the page with the comments; the page itself never scrolls.
    page_->scrollView()->setScrollEnabled(false);
    // A video page scales to fit. Any other page is an article body: its scripts and file access
    // are off, and pageDelegate decides its navigations.
    if (video) {
      page_->setScalesPageToFit(true);
    } else {
      page_->setScriptsEnabled(false);
      page_->setAllowsFileAccess(false);
      page_->setDelegate(std::move(pageDelegate));
    }
    addSubview(page_);
  }

  upline_ = line(kit::Color::fromRGB(244, 244, 244));
  upline_->setTag(kUpline);
  addSubview(upline_);

  actionBar_ = DetailActionBar::create(W, std::move(actions.bar));
  addSubview(actionBar_);

  downline_ = line(kit::Color::fromRGB(232, 232, 232));
  addSubview(downline_);
  spacer_ = line(kit::Color::fromRGB(244, 244, 244));
  addSubview(spacer_);
  bottomline_ = line(kit::Color::fromRGB(232, 232, 232));
  addSubview(bottomline_);

  banner_ = kit::AdBannerView::create({0, 0, W, 50});
  banner_->setTag(kBanner);
  banner_->setAdUnitTag(kit::Configuration::shared().adBannerUnit());
  banner_->setAdType(0);
  banner_->setDelegate(BannerDelegate::shared());
  addSubview(banner_);
  // The banner starts loading at once; its 50-point height is what the header's height ends on.
  banner_->start();

  // Layout runs last because each rule refers to sibling parts that must all exist by then.
  layOut(shown);
}

void DetailHeader::layOut(const ContentKind& shown) {
  const double W = ScreenMetrics::width();
  // The top block.
  if (article_) {
    // For an article the title comes first; its height stays 0 until showText measures it. The
    // time sits below it, the report button sits 8 points below it to the right of the time, and
    // the top line sits under the button.
    LayoutRules::of(*contentLabel_).width(W - 30).height(0).top(15).left(15);
    LayoutRules::of(*timeLabel_)
        .width(W - 100)
        .height(15)
        .below(contentLabel_, 15)
        .alignLeft(contentLabel_);
    LayoutRules::of(*reportButton_)
        .width(55)
        .height(22)
        .below(contentLabel_, 8)
        .rightOf(timeLabel_, 15);
    LayoutRules::of(*topline_).width(W).height(0.5).below(reportButton_, 15).left(0);
  } else {
    LayoutRules::of(*memberIcon_).width(40).height(40).top(15).left(15);
    // Width W−152 fills the row: 15 margin + 40 icon + 12 gap + name + 15 gap + 55 button + 15
    // right margin = W.
    LayoutRules::of(*memberName_)
        .width(W - 152)
        .height(25)
        .alignTop(memberIcon_)
        .rightOf(memberIcon_, 12);
    LayoutRules::of(*timeLabel_)
        .width(W - 152)
        .height(15)
        .below(memberName_, 0)
        .alignLeft(memberName_);
    LayoutRules::of(*reportButton_).width(55).height(22).top(24).rightOf(memberName_, 15);
    LayoutRules::of(*topline_).width(W).height(0.5).top(70).left(0);
    LayoutRules::of(*contentLabel_).width(W - 30).height(0).below(topline_, 15).left(15);
  }

  // The media and the tag strip.
  std::shared_ptr<kit::View> media = contentLabel_;
  if (article_) {
    // The article page starts one screen tall; fitPage later sets it to the loaded content's
    // height.
    LayoutRules::of(*page_)
        .width(W)
        .height(kit::Screen::main().bounds().height())
        .below(topline_, 15)
        .left(0);
    media = page_;
  } else if (picture_) {
    // Height 0 until showPicture sets it from the picture's own size.
    LayoutRules::of(*picture_).width(W - 30).height(0).centerXInSuperview().below(contentLabel_,
                                                                                  15);
    media = picture_;
  } else if (page_) {
    // Example: W=375 gives a 345×207 inset page; W=320 gives a 320×192 full-width page.
    if (W > 320) {
      LayoutRules::of(*page_).width(W - 30).height(0.6 * (W - 30)).left(15);
    } else {
      LayoutRules::of(*page_).width(W).height(0.6 * W).left(0);
    }
    LayoutRules::of(*page_).below(contentLabel_, 15);
    media = page_;
  }
  LayoutRules::of(*tagStrip_).width(W - 30).height(30).below(media, 15).left(15);
  // A video's upline anchors to its page, skipping the tag strip, until showTags re-anchors it
  // below the strip.
  if (shown.is(ContentKind::Video)) {
    LayoutRules::of(*upline_).width(W).height(0.5).below(page_, 15).left(0);
  } else {
    LayoutRules::of(*upline_).width(W).height(0.5).below(tagStrip_, 15).left(0);
  }

  // The common tail.
  LayoutRules::of(*actionBar_).width(W).height(DetailActionBar::kHeight).below(upline_, 0).left(0);
  LayoutRules::of(*downline_).width(W).height(0.5).below(actionBar_, 0).left(0);
  LayoutRules::of(*spacer_).width(W).height(8).below(downline_, 0).left(0);
  LayoutRules::of(*bottomline_).width(W).height(0.5).below(spacer_, 0).left(0);
  LayoutRules::of(*banner_).width(W).height(50).below(bottomline_, 0).left(0);
  // The header's height follows the banner's bottom, so any height change above moves the header's
  // bottom too.
  LayoutRules::of(*this).autoHeight(banner_, 0);
}

void DetailHeader::showAuthor(const std::string& avatar, const kit::ImagePtr& placeholder,
                              const std::string& name) {
  // An empty avatar address shows the placeholder without starting a download.
  if (avatar.empty()) {
    memberIcon_->setImage(placeholder);
  } else {
    kit::setImageWithURL(memberIcon_, avatar, placeholder);
  }
  memberName_->setText(name);
}

void DetailHeader::showTime(const std::string& time) { timeLabel_->setText(time); }

void DetailHeader::showText(const std::string& text) {
  const double W = ScreenMetrics::width();
  // Article titles use 20 points, other texts 16.
  const kit::Font font = kit::Font::systemFont(article_ ? 20 : 16);
  contentLabel_->setAttributedText(attributedStringFromStingWithFont(text, font, 10));
  LayoutRules::of(*contentLabel_)
      .height(contentLabel_->sizeThatFits({W - 30, 3.40282347e38}).height);
}

void DetailHeader::showTags(const kit::Json* tags) {
  // Hiding the strip also drops the upline's gap to 0, so the strip takes no room at all. Showing
  // it restores the 30-point height and the 15-point gap.
  if (!tags || !tags->is_array() || tags->empty()) {
    tagStrip_->setHidden(true);
    LayoutRules::of(*tagStrip_).height(0);
    LayoutRules::of(*upline_).below(tagStrip_, 0);
    return;
  }
  tagStrip_->setHidden(false);
  LayoutRules::of(*tagStrip_).height(30);
  LayoutRules::of(*upline_).below(tagStrip_, 15);
  tagStrip_->showTags(*tags, ScreenMetrics::width() - 30);
}

void DetailHeader::showPicture(double width, double height, const std::string& address,
                               const kit::ImagePtr& placeholder) {
  // Does nothing unless the item shows as a picture, since no image view exists otherwise.
  if (!picture_) return;
  const double W = ScreenMetrics::width();
  LayoutRules::of(*picture_).width(W - 30).height(
      PictureProportions::heightAt(width, height, W - 30));
  kit::setImageWithURL(picture_, address, placeholder);
}

void DetailHeader::loadVideo(const std::string& address) {
  // Does nothing without a page or with an empty address.
  if (page_ && !address.empty()) page_->loadRequest(kit::URLRequest::requestWithURL(address));
}

void DetailHeader::loadArticle(const std::string& page, const std::string& baseURL) {
  // The page's delegate still decides this load, as for any navigation of an article body.
  if (page_) page_->loadHTMLString(page, baseURL);
}

bool DetailHeader::fitPage(kit::WebView& page) {
  // Pointer identity decides, so a finish from any other web view leaves this header unchanged and
  // returns false.
  if (&page != page_.get()) return false;
  LayoutRules::of(page).height(page.scrollView()->contentSize().height);
  return true;
}

}  // namespace mirthly
