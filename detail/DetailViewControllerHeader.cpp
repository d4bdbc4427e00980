// The detail screen's table header: built anew for every detail answer, with the layout
// relations of the item's type.

#include "common/BannerDelegate.h"
#include "common/Theme.h"
#include "detail/DetailViewController.h"

#include "kit/foundation/Weakly.h"
#include "kit/layout/LayoutRules.h"
#include "kit/services/Configuration.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"

namespace mirthly {

namespace {

using kit::LayoutRules;

// A plain colored view; its frame comes entirely from layout rules.
std::shared_ptr<kit::View> line(kit::Color color) {
  auto view = kit::View::create();
  view->setBackgroundColor(color);
  return view;
}

}  // namespace

// Builds every header view into the screen's members and lays them out by the shown kind. Each
// call replaces the previous views, so members always point at the latest header.
std::shared_ptr<kit::View> DetailViewController::tableViewHeader() {
  const double W = kit::Screen::main().bounds().width();
  const double H = kit::Screen::main().bounds().height();
  const bool article = shown_->is(ContentKind::Article);
  // Turns a member function into a weak control target that ignores the control itself.
  auto action = [this](void (DetailViewController::*method)()) {
    return kit::weakly(this, [method](DetailViewController& self, kit::Control&) { (self.*method)(); });
  };

  // Its height starts at 0 and follows the banner's bottom once laid out: an unbounded first
  // height would make every frame computed from it infinite.
  _tableViewHeader = kit::View::create({0, 0, W, 0});
  _tableViewHeader->setBackgroundColor(kit::Color::white());
  const auto& header = _tableViewHeader;

  _memberIcon = kit::ImageView::create();
  _memberIcon->setTag(kMemberIcon);
  // A 40-point view with a 20-point corner radius shows the avatar as a circle.
  _memberIcon->layer()->setCornerRadius(20);
  _memberIcon->setClipsToBounds(true);
  header->addSubview(_memberIcon);

  _memberName = kit::Label::create();
  _memberName->setTag(kMemberName);
  _memberName->setTextColor(kit::Color::fromRGB(120, 120, 120));
  _memberName->setFont(kit::Font::systemFont(15));
  _memberName->setTextAlignment(kit::TextAlignment::Left);
  header->addSubview(_memberName);

  _timeLabel = kit::Label::create();
  _timeLabel->setTag(kTimeLabel);
  _timeLabel->setTextColor(kit::Color::fromRGB(172, 172, 172));
  _timeLabel->setFont(kit::Font::systemFont(12));
  _timeLabel->setTextAlignment(kit::TextAlignment::Left);
  header->addSubview(_timeLabel);

  _reportBtn = kit::Button::create(kit::ButtonType::Custom);
  _reportBtn->setTag(kReportButton);
  _reportBtn->setTitle("举报", kit::ControlStateNormal);
  _reportBtn->setTitleColor(kit::Color::fromRGB(94, 137, 191), kit::ControlStateNormal);
  _reportBtn->setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
  _reportBtn->titleLabel()->setFont(kit::Font::systemFont(13));
  // The opposite 5-point insets pull the image and the title apart. Only non-articles give the
  // report button an image.
  _reportBtn->setImageEdgeInsets({0, -5, 0, 0});
  _reportBtn->setTitleEdgeInsets({0, 0, 0, -5});
  _reportBtn->addTarget(action(&DetailViewController::showReportMenu), kit::ControlEventTouchUpInside);
  header->addSubview(_reportBtn);

  _contentLabel = kit::Label::create();
  _contentLabel->setTag(kContentLabel);
  if (article) {
    _contentLabel->setTextColor(kit::Color::fromRGB(34, 34, 34));
  } else {
    _reportBtn->setImage(kit::namedImage("report"), kit::ControlStateNormal);
    _contentLabel->setTextColor(kit::Color::fromRGB(51, 51, 51));
  }
  _contentLabel->setFont(kit::Font::systemFont(15));
  _contentLabel->setNumberOfLines(0);
  header->addSubview(_contentLabel);

  _tagMenu = TagStrip::create(
      kit::weakly(this, [](DetailViewController& self, int index) { self.taptag(index); }));
  _tagMenu->setTag(kTagStrip);
  header->addSubview(_tagMenu);

  _topline = line(kit::Color::fromRGB(232, 232, 232));
  header->addSubview(_topline);

  // Reset first, so a header of another kind keeps no stale picture or page. media names the view
  // the tag strip goes below; jokes have none.
  _imgView = nullptr;
  _webView = nullptr;
  std::shared_ptr<kit::View> media;
  // Tapping the picture reaches didtap, which opens the viewer only for long pictures.
  if (shown_->is(ContentKind::Picture)) {
    _imgView = kit::ImageView::create();
    _imgView->setTag(kPicture);
    _imgView->setContentMode(kit::ContentMode::ScaleAspectFit);
    _imgView->setBackgroundColor(kit::Color::fromRGB(242, 242, 242));
    _imgView->setUserInteractionEnabled(true);
    auto tap = kit::TapGestureRecognizer::create();
    tap->addTarget(
        kit::weakly(this, [](DetailViewController& self, kit::GestureRecognizer&) { self.didtap(); }));
    _imgView->addGestureRecognizer(tap);
    header->addSubview(_imgView);
    media = _imgView;
  } else if (!shown_->is(ContentKind::Joke)) {
    _webView = kit::WebView::create();
    _webView->setTag(kPage);
    _webView->setClipsToBounds(true);
    // The table scrolls the page with the comments; the page itself never scrolls.
    _webView->scrollView()->setScrollEnabled(false);
    // In this header only non-video pages get this screen as delegate. Their navigation is limited
    // by shouldStartLoadWithRequest, and didFinishLoad sizes the header.
    if (kind_ && kind_->is(ContentKind::Video)) {
      _webView->setScalesPageToFit(true);
    } else {
      // The body is the server's HTML shown inside the app: none of its scripts run and it
      // reaches no file of the app.
      _webView->setScriptsEnabled(false);
      _webView->setAllowsFileAccess(false);
      _webView->setDelegate(std::weak_ptr<kit::WebViewDelegate>(self()));
    }
    header->addSubview(_webView);
    media = _webView;
  }

  _upline = line(kit::Color::fromRGB(244, 244, 244));
  _upline->setTag(kUpline);
  header->addSubview(_upline);

  // Builds one bar button. A null selected image, as for comment, leaves the selected state with
  // the normal image. Taps go to the given method through the weak adapter.
  auto barButton = [&](HeaderPart part, const char* image, const char* selected,
                       void (DetailViewController::*method)()) {
    auto button = kit::Button::create(kit::ButtonType::Custom);
    button->setTag(part);
    button->setBackgroundColor(kit::Color::fromRGB(252, 252, 252));
    button->setTitleColor(kit::Color::fromRGB(184, 184, 184), kit::ControlStateNormal);
    button->setTitleColor(Theme::color(), kit::ControlStateSelected);
    button->setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
    button->titleLabel()->setFont(kit::Font::systemFont(15));
    button->setImage(kit::namedImage(image), kit::ControlStateNormal);
    if (selected) button->setImage(kit::namedImage(selected), kit::ControlStateSelected);
    button->setImageEdgeInsets({0, -5, 0, 0});
    button->setTitleEdgeInsets({0, 0, 0, -5});
    button->addTarget(action(method), kit::ControlEventTouchUpInside);
    header->addSubview(button);
    return button;
  };
  _likeBtn = barButton(kLikeButton, "praise", "praise-hover", &DetailViewController::up);
  _disLikeBtn = barButton(kDislikeButton, "tread", "tread-hover", &DetailViewController::down);
  _commentBtn = barButton(kCommentButton, "comment", nullptr, &DetailViewController::comment);
  _shareBtn = barButton(kShareButton, "share", "share-hover", &DetailViewController::share);

  _downline = line(kit::Color::fromRGB(232, 232, 232));
  header->addSubview(_downline);
  _spacerbar = kit::ImageView::create();
  _spacerbar->setBackgroundColor(kit::Color::fromRGB(244, 244, 244));
  header->addSubview(_spacerbar);
  _bottomline = line(kit::Color::fromRGB(232, 232, 232));
  header->addSubview(_bottomline);

  // The banner is 50 points high, as wide as the screen, and starts loading as soon as it is
  // built.
  sharedAdView = kit::AdBannerView::create({0, 0, W, 50});
  sharedAdView->setTag(kBanner);
  sharedAdView->setAdUnitTag(kit::Configuration::shared().adBannerUnit());
  sharedAdView->setAdType(0);
  sharedAdView->setDelegate(BannerDelegate::shared());
  header->addSubview(sharedAdView);
  sharedAdView->start();

  // The top block.
  if (article) {
    // Name and icon are removed, so no article rule refers to them. For W=375 the text and time
    // are 345 and 275 wide, and the report button starts at 15+275+15=305 and ends at 360.
    _memberName->removeFromSuperview();
    _memberIcon->removeFromSuperview();
    LayoutRules::of(*_contentLabel).width(W - 30).height(0).top(15).left(15);
    LayoutRules::of(*_timeLabel).width(W - 100).height(15).below(_contentLabel, 15).alignLeft(_contentLabel);
    LayoutRules::of(*_reportBtn).width(55).height(22).below(_contentLabel, 8).rightOf(_timeLabel, 15);
    LayoutRules::of(*_topline).width(W).height(0.5).below(_reportBtn, 15).left(0);
  } else {
    // The icon sits at (15,15). The name starts at 15+40+12=67 and is W-152 wide. The report
    // button then starts at W-70 and, at 55 wide, ends 15 points from the right edge.
    LayoutRules::of(*_memberIcon).width(40).height(40).top(15).left(15);
    LayoutRules::of(*_memberName).width(W - 152).height(25).alignTop(_memberIcon).rightOf(_memberIcon, 12);
    LayoutRules::of(*_timeLabel).width(W - 152).height(15).below(_memberName, 0).alignLeft(_memberName);
    LayoutRules::of(*_reportBtn).width(55).height(22).top(24).rightOf(_memberName, 15);
    LayoutRules::of(*_topline).width(W).height(0.5).top(70).left(0);
    LayoutRules::of(*_contentLabel).width(W - 30).height(0).below(_topline, 15).left(15);
  }

  // The media and the tag strip.
  if (article) {
    // The article page starts as tall as the screen, below the top line.
    LayoutRules::of(*_webView).width(W).height(H).below(_topline, 15).left(0);
  } else if (shown_->is(ContentKind::Picture)) {
    LayoutRules::of(*_imgView).width(W - 30).height(0).centerXInSuperview().below(_contentLabel, 15);
  } else if (!shown_->is(ContentKind::Joke)) {
    // Wider screens inset the video by 15 on each side at a 0.6 ratio: W=375 gives 345 by 207. A
    // 320-wide screen uses the full width, 320 by 192.
    if (W > 320) {
      LayoutRules::of(*_webView).width(W - 30).height(0.6 * (W - 30)).left(15);
    } else {
      LayoutRules::of(*_webView).width(W).height(0.6 * W).left(0);
    }
    LayoutRules::of(*_webView).below(_contentLabel, 15);
  }
  // Jokes have no media, so their tag strip follows the text.
  LayoutRules::of(*_tagMenu).width(W - 30).height(30).below(media ? media : _contentLabel, 15).left(15);
  const bool video = shown_->is(ContentKind::Video);
  // For videos the line under the media follows the page directly, not the tag strip.
  if (video) {
    LayoutRules::of(*_upline).width(W).height(0.5).below(_webView, 15).left(0);
  } else {
    LayoutRules::of(*_upline).width(W).height(0.5).below(_tagMenu, 15).left(0);
  }

  // The common tail.
  LayoutRules::of(*_likeBtn).width(W / 4).height(39).below(_upline, 0).alignLeft(_upline);
  LayoutRules::of(*_disLikeBtn).width(W / 4).height(39).alignTop(_likeBtn).rightOf(_likeBtn, 0);
  LayoutRules::of(*_commentBtn).width(W / 4).height(39).alignTop(_disLikeBtn).rightOf(_disLikeBtn, 0);
  LayoutRules::of(*_shareBtn).width(W / 4).height(39).alignTop(_commentBtn).rightOf(_commentBtn, 0);
  LayoutRules::of(*_downline).width(W).height(0.5).below(_likeBtn, 0).left(0);
  LayoutRules::of(*_spacerbar).width(W).height(8).below(_downline, 0).left(0);
  LayoutRules::of(*_bottomline).width(W).height(0.5).below(_spacerbar, 0).left(0);
  // The banner is the last view. It sits under the 8-point spacer and its lines, with nothing laid
  // out below it.
  LayoutRules::of(*sharedAdView).width(W).height(50).below(_bottomline, 0).alignLeft(_bottomline);
  return _tableViewHeader;
}

}  // namespace mirthly
