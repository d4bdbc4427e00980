#pragma once
// The detail screen's table header as a part of its own: the author (or, for an article, the
// title first), the time and "举报", the text, the media (a picture, the video's page or the
// article's body), the tag strip, the action bar and the banner, laid out by the kind the item
// shows as. The screen makes one for every detail answer, fills it from the record and hears of
// taps through the actions. The header's height follows its banner's bottom.

#include <functional>
#include <memory>
#include <string>

#include "cells/TagStrip.h"
#include "common/ContentKind.h"
#include "detail/DetailActionBar.h"
#include "kit/controls/AdBannerView.h"
#include "kit/foundation/Values.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"
#include "kit/web/WebView.h"
#include "kit/web/WebViewDelegate.h"

namespace mirthly {

class DetailHeader : public kit::View {
 public:
  // The parts' tags, so that a part is found through the view tree by kit::View::viewWithTag,
  // as views are found by their ids.
  enum Part : int {
    kMemberIcon = 0x4450,
    kMemberName,
    kTimeLabel,
    kReportButton,
    kContentLabel,
    kPicture,
    // The video's page or the article's body.
    kPage,
    kTagStrip,
    kUpline,
    kBanner,
  };

  struct Actions {
    std::function<void()> report;
    std::function<void(int index)> tag;
    // A tap on the picture.
    std::function<void()> picture;
    DetailActionBar::Actions bar;
  };

  // `shown` is the kind the item shows as; `video` tells that its type is a video, whose page
  // plays scaled to fit. Any other page is an article's body: no script of it runs and it reaches
  // no file, and `pageDelegate` decides its navigations.
  static std::shared_ptr<DetailHeader> create(const ContentKind& shown, bool video,
                                              std::weak_ptr<kit::WebViewDelegate> pageDelegate,
                                              Actions actions);
  DetailHeader();

  void showAuthor(const std::string& avatar, const kit::ImagePtr& placeholder,
                  const std::string& name);
  void showTime(const std::string& time);
  void showText(const std::string& text);
  // Null, not an array or empty: the strip is hidden and takes no room.
  void showTags(const kit::Json* tags);
  void showPicture(double width, double height, const std::string& address,
                   const kit::ImagePtr& placeholder);
  void loadVideo(const std::string& address);
  void loadArticle(const std::string& page, const std::string& baseURL);
  // `page` finished loading: when it is this header's, the page grows to its content (true).
  bool fitPage(kit::WebView& page);

  DetailActionBar& actionBar() const { return *actionBar_; }
  // The picture, for the photo viewer; null unless the item shows as a picture.
  const std::shared_ptr<kit::ImageView>& picture() const { return picture_; }

 private:
  void setup(const ContentKind& shown, bool video, std::weak_ptr<kit::WebViewDelegate> pageDelegate,
             Actions actions);
  void layOut(const ContentKind& shown);

  bool article_ = false;
  std::shared_ptr<kit::ImageView> memberIcon_;
  std::shared_ptr<kit::Label> memberName_;
  std::shared_ptr<kit::Label> timeLabel_;
  std::shared_ptr<kit::Button> reportButton_;
  std::shared_ptr<kit::View> topline_;
  std::shared_ptr<kit::Label> contentLabel_;
  std::shared_ptr<kit::ImageView> picture_;
  std::shared_ptr<kit::WebView> page_;
  std::shared_ptr<TagStrip> tagStrip_;
  std::shared_ptr<kit::View> upline_;
  std::shared_ptr<DetailActionBar> actionBar_;
  std::shared_ptr<kit::View> downline_;
  std::shared_ptr<kit::View> spacer_;
  std::shared_ptr<kit::View> bottomline_;
  std::shared_ptr<kit::AdBannerView> banner_;
};

}  // namespace mirthly
