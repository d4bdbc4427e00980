// The detail screen's item: the detail request, the header fill per type, the media, the tag
// strip, the share thumbnail and the photo viewer's answers.

#include "common/AppConfiguration.h"
#include "common/PictureProportions.h"
#include "common/ScreenMetrics.h"
#include "detail/DetailViewController.h"

#include <nlohmann/json.hpp>

#include "common/ScreenRegistry.h"
#include "common/ApiReply.h"
#include "common/MirthlyRequest.h"
#include "common/NetworkErrorTips.h"
#include "common/StringExtension.h"
#include "common/TableViewPullRefresh.h"
#include "detail/DetailContent.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Weakly.h"
#include "kit/layout/LayoutRules.h"
#include "kit/media/ImageCache.h"
#include "kit/media/ImageData.h"
#include "kit/media/WebImage.h"
#include "kit/net/URLComponents.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"

namespace mirthly {

namespace {

std::string imageHost() { return AppConfiguration::imageHost(); }

kit::ImagePtr bundlePicture(const char* name, const char* type) {
  auto path = kit::Bundle::main().pathForResource(name, type);
  return path ? kit::imageWithContentsOfFile(*path) : nullptr;
}

}  // namespace

void DetailViewController::requestData() {
  detailRequest_ =
      MirthlyRequest(std::string(shown_->detailPath))
          .setForm({{"id", _contentId}})
          .setTimeout(MirthlyRequest::kListTimeout)
          .onEmptyAnswer(kit::weakly(this, [](DetailViewController& self) { self.detailFailed(0); }))
          .send(kit::weakly(this, [](DetailViewController& self,
                                     const ApiReply& reply) { self.detailAnswered(reply); }),
                kit::weakly(this, [](DetailViewController& self, const kit::HttpError& error) {
                  self.detailFailed(error.code);
                }));
}

void DetailViewController::detailFailed(int code) {
  TableViewPullRefresh::stopPullDownWith(*_tableView, NetworkErrorTips::textForCode(code));
}

void DetailViewController::detailAnswered(const ApiReply& reply) {
  const kit::Json* record = reply.record() ? DetailContent::recordOf(*reply.record(), *shown_) : nullptr;
  if (!record) {
    detailFailed(0);
    return;
  }
  const ContentKind& kind = *shown_;

  _tableView->setTableHeaderView(tableViewHeader());

  auto comments = std::make_shared<std::vector<kit::Record>>();
  if (const kit::Json* list = kit::lookup(*kit::lookup(*reply.record(), "Detail"), "NewCommentList");
      list && list->is_array()) {
    for (const auto& comment : *list) {
      if (comment.is_object()) comments->push_back(kit::makeRecord(comment));
    }
  }
  _commentArray = comments;
  commentList_->setComments(comments);
  // A page of the old list must not land in the new one.
  pageRequest_ = {};
  pageIndex_ = 2;
  _tableView->setTableFooterView(tableViewFooter());
  TableViewPullRefresh::setLoadMoreEnable(*_tableView, !_commentArray->empty());
  if (kit::UserDefaults::standard().boolForKey("barrage")) showBarrageView();

  _messagedict = kit::makeRecord(*record);
  const auto& item = _messagedict;
  const bool article = kind.is(ContentKind::Article);
  const bool joke = kind.is(ContentKind::Joke);
  const bool picture = kind.is(ContentKind::Picture);

  if (joke) {
    setImageShareData(imageHost() + "/images/jokeslogo.png");
  } else {
    setImageShareData(imageHost() + kit::describe(item, kind.thumbnailKey));
  }
  if (!article) {
    const std::string avatar = CommentTableViewCell::avatarAddress(kit::lookup(item, "propMemberIcon"));
    auto logo = bundlePicture("jokeslogo", "jpg");
    if (avatar.empty()) {
      _memberIcon->setImage(logo);
    } else {
      kit::setImageWithURL(_memberIcon, avatar, logo);
    }
    _memberName->setText(kit::describe(item, "propMemberName"));
  }
  const std::string time = getDateFromJsonString(kit::describe(item, kind.timeKey));
  _timeLabel->setText(article ? time + " Mirthly" : time);

  auto fillTags = [&] {
    const kit::Json* tags = kit::lookup(item, "propTagList");
    if (tags && tags->is_array()) {
      setTagsWith(*tags);
    } else {
      _tagMenu->setHidden(true);
      kit::LayoutRules::of(*_tagMenu).height(0);
      kit::LayoutRules::of(*_upline).below(_tagMenu, 0);
    }
  };
  const std::string text = kit::describe(item, kind.textKey);
  if (article) {
    contentLabelSizeTofitStr(text);
    const kit::Json* articleId = kit::lookup(item, kind.idKey);
    loadHTMLFileWithHtmlString(kit::describe(item, "Arti_Content"),
                               DetailContent::articleFileName(articleId).value_or(""));
    fillTags();
  } else if (joke) {
    fillTags();
    contentLabelSizeTofitStr(text);
  } else {
    contentLabelSizeTofitStr(text);
    fillTags();
    if (picture) {
      loadImgeViewWithSize(kit::floatValue(item, "Img_Width"), kit::floatValue(item, "Img_Height"),
                           imageHost() + kit::describe(item, "Img_Url"));
    } else {
      loadVideoUrl(kit::describe(item, "Vide_Url"));
    }
  }

  _likeBtn->setSelected(kit::boolValue(item, "propIsUp"));
  _disLikeBtn->setSelected(kit::boolValue(item, "propIsDown"));
  _shareBtn->setSelected(kit::boolValue(item, "propIsShare"));
  _commentBtn->setSelected(kit::boolValue(item, "propIsComment"));
  _likeBtn->setTitle(kit::describe(item, kind.upCountKey), kit::ControlStateNormal);
  _disLikeBtn->setTitle(kit::describe(item, kind.downCountKey), kit::ControlStateNormal);
  _commentBtn->setTitle(kit::describe(item, kind.commentCountKey), kit::ControlStateNormal);
  _shareBtn->setTitle(kit::describe(item, kind.shareCountKey), kit::ControlStateNormal);
  inputBar_->countLab()->setText(kit::describe(item, kind.shareCountKey));

  kit::LayoutRules::of(*_tableViewHeader).autoHeight(sharedAdView, 0);
  resizeHeader();
  _tableView->reloadData();
  TableViewPullRefresh::stopPullDownWith(*_tableView, kLoaded);
}

void DetailViewController::resizeHeader() {
  if (!_tableViewHeader) return;
  kit::LayoutRules::layout(*_tableViewHeader);
  _tableView->setTableHeaderView(_tableViewHeader);
}

void DetailViewController::setImageShareData(const std::string& address) {
  if (shareImageTask_) shareImageTask_->cancel();
  shareImageTask_ = nullptr;
  if (auto data = kit::ImageCache::shared().diskImageData(address)) {
    _shareImageData = std::move(data);
    return;
  }
  _shareImageData.reset();
  shareImageTask_ = kit::ImageDownloader::shared().downloadImage(
      address, {},
      kit::weakly(this, [](DetailViewController& self, const kit::ImagePtr&,
                           const std::string& data, const kit::HttpError* error) {
        if (!error) self._shareImageData = data;
        self.shareImageTask_ = nullptr;
      }));
}

void DetailViewController::contentLabelSizeTofitStr(const std::string& text) {
  const double W = ScreenMetrics::width();
  const kit::Font font = kit::Font::systemFont(shown_->is(ContentKind::Article) ? 20 : 16);
  auto attributed = attributedStringFromStingWithFont(text, font, 10);
  _contentLabel->setAttributedText(attributed);
  labelHeight = _contentLabel->sizeThatFits({W - 30, 3.40282347e38}).height;
  kit::LayoutRules::of(*_contentLabel).height(labelHeight);
}

void DetailViewController::loadImgeViewWithSize(double width, double height, const std::string& address) {
  const double W = ScreenMetrics::width();
  pictureHeight_ = PictureProportions::heightAt(width, height, W - 30);
  kit::LayoutRules::of(*_imgView).width(W - 30).height(pictureHeight_);
  kit::setImageWithURL(_imgView, address, bundlePicture("placeholder", "jpg"));
}

void DetailViewController::loadVideoUrl(const std::string& address) {
  if (_webView && !address.empty()) _webView->loadRequest(kit::URLRequest::requestWithURL(address));
}

void DetailViewController::loadHTMLFileWithHtmlString(const std::string& html,
                                                      const std::string& fileName) {
  const std::string page = DetailContent::rewriteImages(html);
  const auto caches = kit::paths::caches();
  // Only a decimal article id names a file; the body is never read back, so nothing is lost.
  if (!fileName.empty()) {
    const auto path = caches / fileName;
    if (!kit::files::exists(path)) kit::files::writeAtomically(path, page);
  }
  if (!_webView) return;
  // Caches is only the page's base: with file access off, nothing of it reaches the page.
  loadingArticle_ = true;
  _webView->loadHTMLString(page, DetailContent::directoryURL(caches));
  loadingArticle_ = false;
}

bool DetailViewController::shouldStartLoadWithRequest(kit::WebView&, const kit::URLRequest& request,
                                                      kit::WebViewNavigationType) {
  if (loadingArticle_) return true;
  const std::string scheme = kit::URLComponents::schemeOf(request.URL());
  return scheme == "http" || scheme == "https";
}

void DetailViewController::didFinishLoad(kit::WebView& webView) {
  // A page of a header that was replaced meanwhile sizes nothing.
  if (&webView != _webView.get() || !_tableViewHeader) return;
  const double C = webView.scrollView()->contentSize().height;
  kit::LayoutRules::of(webView).height(C);
  resizeHeader();
  _tableView->reloadData();
  auto& defaults = kit::UserDefaults::standard();
  defaults.setInteger("WebKitCacheModelPreferenceKey", 0);
  defaults.setBool("WebKitDiskImageCacheEnabled", false);
  defaults.setBool("WebKitOfflineWebApplicationCacheEnabled", false);
  defaults.synchronize();
}

void DetailViewController::setTagsWith(const kit::Json& tags) {
  if (!tags.is_array() || tags.empty()) {
    _tagMenu->setHidden(true);
    kit::LayoutRules::of(*_tagMenu).height(0);
    kit::LayoutRules::of(*_upline).below(_tagMenu, 0);
    return;
  }
  _tagMenu->setHidden(false);
  kit::LayoutRules::of(*_tagMenu).height(30);
  kit::LayoutRules::of(*_upline).below(_tagMenu, 15);
  _tagMenu->showTags(tags, ScreenMetrics::width() - 30);
}

void DetailViewController::taptag(int index) {
  const kit::Json* tags = kit::lookup(_messagedict, "propTagList");
  if (!tags || !tags->is_array() || index < 0 || static_cast<size_t>(index) >= tags->size()) return;
  const kit::Json& tag = (*tags)[static_cast<size_t>(index)];
  TagScreenAsk ask;
  ask.tagId = kit::describe(kit::lookup(tag, "Tag_ID"));
  ask.tagKey = kit::describe(kit::lookup(tag, "Tag_Key"));
  ScreenRegistry::shared().openTag(shared_from_this(), ask);
}

void DetailViewController::didtap() {
  if (!PictureProportions::isLong(kit::floatValue(_messagedict, "Img_Width"),
                                  kit::floatValue(_messagedict, "Img_Height"),
                                  kit::Screen::main().bounds().size)) {
    return;
  }
  PhotoBrowserAsk ask;
  ask.sourceImagesContainerView = _imgView;
  ask.imageCount = 1;
  ask.currentImageIndex = 0;
  ask.delegate = std::weak_ptr<GlimPhotoBrowserDelegate>(self());
  ScreenRegistry::shared().openPhotoBrowser(ask);
}

void DetailViewController::showTipsView() {
  const double W = ScreenMetrics::width();
  const double H = kit::Screen::main().bounds().height();
  auto label = kit::Label::create({0, H - 60 - ScreenMetrics::kBarsHeight - 35, W, 35});
  label->setText("提示：本活动与苹果公司无关");
  label->setBackgroundColor(kit::Color::fromRGB(251, 255, 221));
  label->setFont(kit::Font::systemFont(12));
  label->setTextAlignment(kit::TextAlignment::Center);
  label->setTextColor(kit::Color::fromRGB(98, 98, 98));
  label->setUserInteractionEnabled(true);
  // Taps on the notice go nowhere.
  auto tap = kit::TapGestureRecognizer::create();
  tap->addTarget([](kit::GestureRecognizer&) {});
  label->addGestureRecognizer(tap);
  view()->addSubview(label);
}

// --- Photo viewer ---

kit::ImagePtr DetailViewController::placeholderImageForIndex(GlimPhotoBrowser*, long) {
  if (!_imgView || !_imgView->image()) return nullptr;
  const auto& image = _imgView->image();
  return image->isAnimated() ? image->images().front() : image;
}

std::optional<std::string> DetailViewController::highQualityImageURLForIndex(GlimPhotoBrowser*, long) {
  return imageHost() + kit::describe(_messagedict, "Img_Url");
}

kit::Json DetailViewController::setShareData() {
  // A key the record lacks gives an empty entry, never "(null)".
  auto text = [this](std::string_view key) {
    const kit::Json* value = kit::lookup(_messagedict, key);
    return value && !value->is_null() ? kit::describe(*value) : std::string();
  };
  const std::string url = text("Img_Url");
  return {{"title", text("Img_Content")},
          {"id", text("Img_ID")},
          {"imageUrl", url.empty() ? std::string() : imageHost() + url}};
}

kit::Json DetailViewController::setShareCount() {
  const kit::Json* count = kit::lookup(_messagedict, "Img_ShareCount");
  return count ? *count : kit::Json(0);
}

}  // namespace mirthly
