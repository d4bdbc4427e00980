// The detail screen's item: the detail request, the header fill per type, the media, the tag
// strip, the share thumbnail and the photo viewer's answers.

#include "common/AppConfiguration.h"
#include "common/PictureProportions.h"
#include "common/ScreenMetrics.h"
#include "detail/DetailViewController.h"

#include <nlohmann/json.hpp>

#include "common/ApiReply.h"
#include "common/MirthlyRequest.h"
#include "common/NetworkErrorTips.h"
#include "common/ScreenRegistry.h"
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

// The path comes from the shown kind. The request is kept in detailRequest_ and its handlers hold
// the screen weakly. An empty answer takes the same path as a failure, with code 0.
void DetailViewController::requestData() {
  detailRequest_ =
      MirthlyRequest(std::string(shown_->detailPath))
          .setForm({{"id", _contentId}})
          .setTimeout(MirthlyRequest::kListTimeout)
          .onEmptyAnswer(
              kit::weakly(this, [](DetailViewController& self) { self.detailFailed(0); }))
          .send(kit::weakly(this, [](DetailViewController& self,
                                     const ApiReply& reply) { self.detailAnswered(reply); }),
                kit::weakly(this, [](DetailViewController& self, const kit::HttpError& error) {
                  self.detailFailed(error.code);
                }));
}

// The code is 0 both for an empty answer and for a reply whose record DetailContent::recordOf
// cannot find, so all three end the pull-down the same way.
void DetailViewController::detailFailed(int code) {
  TableViewPullRefresh::stopPullDownWith(*_tableView, NetworkErrorTips::textForCode(code));
}

void DetailViewController::detailAnswered(const ApiReply& reply) {
  // A reply without a record, or one where recordOf finds no item for the shown kind, gives null
  // here.
  const kit::Json* record =
      reply.record() ? DetailContent::recordOf(*reply.record(), *shown_) : nullptr;
  if (!record) {
    detailFailed(0);
    return;
  }
  const ContentKind& kind = *shown_;

  // A new header is built for every answer. Web view callbacks check header_ so that a page of an
  // older header sizes nothing.
  header_ = makeHeader();
  _tableView->setTableHeaderView(header_);

  auto comments = std::make_shared<std::vector<kit::Record>>();
  // Only object entries of the list become comment rows. A missing or non-array list leaves the
  // first page empty.
  if (const kit::Json* list =
          kit::lookup(*kit::lookup(*reply.record(), "Detail"), "NewCommentList");
      list && list->is_array()) {
    for (const auto& comment : *list) {
      if (comment.is_object()) comments->push_back(kit::makeRecord(comment));
    }
  }
  _commentArray = comments;
  commentList_->setComments(comments);
  // A page of the old list must not land in the new one.
  pageRequest_ = {};
  // The detail answer already carries the first page, so the next page request sends pid 2.
  // pageAnswered raises the index only when a page actually adds rows.
  pageIndex_ = 2;
  _tableView->setTableFooterView(tableViewFooter());
  // Loading more stays off when the first page is empty.
  TableViewPullRefresh::setLoadMoreEnable(*_tableView, !_commentArray->empty());
  // The barrage shows only when the member's "barrage" setting is on. showBarrageView stops any
  // barrage still running first.
  if (kit::UserDefaults::standard().boolForKey("barrage")) showBarrageView();

  // The record is stored before the fill, because likes, shares, tags and the photo viewer all
  // read _messagedict later.
  _messagedict = kit::makeRecord(*record);
  const auto& item = _messagedict;
  const bool article = kind.is(ContentKind::Article);

  // Jokes share the hosted jokes logo. Every other kind shares the thumbnail named by its kind's
  // key.
  if (kind.is(ContentKind::Joke)) {
    setImageShareData(imageHost() + "/images/jokeslogo.png");
  } else {
    setImageShareData(imageHost() + kit::describe(item, kind.thumbnailKey));
  }
  // Articles carry no author, and their header has no name or icon views.
  if (!article) {
    header_->showAuthor(CommentTableViewCell::avatarAddress(kit::lookup(item, "propMemberIcon")),
                        bundlePicture("jokeslogo", "jpg"), kit::describe(item, "propMemberName"));
  }
  const std::string time = getDateFromJsonString(kit::describe(item, kind.timeKey));
  header_->showTime(article ? time + " Mirthly" : time);
  header_->showText(kit::describe(item, kind.textKey));
  header_->showTags(kit::lookup(item, "propTagList"));
  // The media depends on the kind: an article loads its HTML body, a picture gets its width,
  // height and address, and any other kind except jokes loads a video address. Jokes show no
  // media.
  if (article) {
    loadArticle(kit::describe(item, "Arti_Content"),
                DetailContent::articleFileName(kit::lookup(item, kind.idKey)).value_or(""));
  } else if (kind.is(ContentKind::Picture)) {
    header_->showPicture(kit::floatValue(item, "Img_Width"), kit::floatValue(item, "Img_Height"),
                         imageHost() + kit::describe(item, "Img_Url"),
                         bundlePicture("placeholder", "jpg"));
  } else if (!kind.is(ContentKind::Joke)) {
    header_->loadVideo(kit::describe(item, "Vide_Url"));
  }
  header_->actionBar().show(item, kind);
  inputBar_->countLab()->setText(kit::describe(item, kind.shareCountKey));

  // For articles this is not the final height: didFinishLoad resizes again once the page fits.
  resizeHeader();
  _tableView->reloadData();
  TableViewPullRefresh::stopPullDownWith(*_tableView, kLoaded);
}

// Every action holds the screen weakly, so the header never keeps a screen the member has left.
std::shared_ptr<DetailHeader> DetailViewController::makeHeader() {
  DetailHeader::Actions actions;
  actions.report = kit::weakly(this, [](DetailViewController& self) { self.showReportMenu(); });
  actions.tag =
      kit::weakly(this, [](DetailViewController& self, int index) { self.taptag(index); });
  actions.picture = kit::weakly(this, [](DetailViewController& self) { self.didtap(); });
  actions.bar.like = kit::weakly(this, [](DetailViewController& self) { self.up(); });
  actions.bar.dislike = kit::weakly(this, [](DetailViewController& self) { self.down(); });
  actions.bar.comment = kit::weakly(this, [](DetailViewController& self) { self.comment(); });
  actions.bar.share = kit::weakly(this, [](DetailViewController& self) { self.share(); });
  return DetailHeader::create(*shown_, kind_ && kind_->is(ContentKind::Video),
                              std::weak_ptr<kit::WebViewDelegate>(self()), std::move(actions));
}

// Laying out first and then setting the header again lets the table take the height the layout
// produced.
void DetailViewController::resizeHeader() {
  if (!header_) return;
  kit::LayoutRules::layout(*header_);
  _tableView->setTableHeaderView(header_);
}

// The previous download is cancelled so that an older address cannot overwrite the new thumbnail.
// A disk-cache hit fills the data at once. Otherwise the data stays empty until the download ends.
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
        // A failed download leaves the thumbnail empty; share() then hands the share sheet no
        // picture.
        if (!error) self._shareImageData = data;
        self.shareImageTask_ = nullptr;
      }));
}

void DetailViewController::loadArticle(const std::string& html, const std::string& fileName) {
  // The rewritten page is both the one cached and the one shown.
  const std::string page = DetailContent::rewriteImages(html);
  const auto caches = kit::paths::caches();
  // Only a decimal article id names a file; the body is never read back, so nothing is lost.
  if (!fileName.empty()) {
    const auto path = caches / fileName;
    if (!kit::files::exists(path)) kit::files::writeAtomically(path, page);
  }
  // Caches is only the page's base: with file access off, nothing of it reaches the page.
  loadingArticle_ = true;
  // shouldStartLoadWithRequest admits every request only while this call runs. Afterwards only
  // http and https navigations pass.
  header_->loadArticle(page, DetailContent::directoryURL(caches));
  loadingArticle_ = false;
}

bool DetailViewController::shouldStartLoadWithRequest(kit::WebView&, const kit::URLRequest& request,
                                                      kit::WebViewNavigationType) {
  if (loadingArticle_) return true;
  const std::string scheme = kit::URLComponents::schemeOf(request.URL());
  return scheme == "http" || scheme == "https";
}

// Web view delegate callback.
void DetailViewController::didFinishLoad(kit::WebView& webView) {
  // A page of a header that was replaced meanwhile sizes nothing.
  if (!header_ || !header_->fitPage(webView)) return;
  resizeHeader();
  _tableView->reloadData();
  auto& defaults = kit::UserDefaults::standard();
  // Each time a page fits, WebKit's cache model and its disk and offline caches are written off in
  // the standard defaults.
  defaults.setInteger("WebKitCacheModelPreferenceKey", 0);
  defaults.setBool("WebKitDiskImageCacheEnabled", false);
  defaults.setBool("WebKitOfflineWebApplicationCacheEnabled", false);
  defaults.synchronize();
}

// With no tag list, or an index outside it, nothing opens. For example, with three tags an index
// of 3 returns early.
void DetailViewController::taptag(int index) {
  const kit::Json* tags = kit::lookup(_messagedict, "propTagList");
  if (!tags || !tags->is_array() || index < 0 || static_cast<size_t>(index) >= tags->size()) return;
  const kit::Json& tag = (*tags)[static_cast<size_t>(index)];
  TagScreenAsk ask;
  ask.tagId = kit::describe(kit::lookup(tag, "Tag_ID"));
  ask.tagKey = kit::describe(kit::lookup(tag, "Tag_Key"));
  ScreenRegistry::shared().openTag(shared_from_this(), ask);
}

// The photo viewer opens only for a picture that PictureProportions counts as long against the
// screen size. It then shows that one image, at index 0, taken from the header's picture view.
void DetailViewController::didtap() {
  if (!PictureProportions::isLong(kit::floatValue(_messagedict, "Img_Width"),
                                  kit::floatValue(_messagedict, "Img_Height"),
                                  kit::Screen::main().bounds().size)) {
    return;
  }
  PhotoBrowserAsk ask;
  ask.sourceImagesContainerView = header_ ? header_->picture() : nullptr;
  ask.imageCount = 1;
  ask.currentImageIndex = 0;
  ask.delegate = std::weak_ptr<GlimPhotoBrowserDelegate>(self());
  ScreenRegistry::shared().openPhotoBrowser(ask);
}

void DetailViewController::showTipsView() {
  const double W = ScreenMetrics::width();
  const double H = kit::Screen::main().bounds().height();
  // The notice is 35 points high and sits with its bottom 60 points above the bars' height, across
  // the full screen width.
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
  // An animated image gives its first frame. Without a picture view or an image there is no
  // placeholder.
  const auto picture = header_ ? header_->picture() : nullptr;
  if (!picture || !picture->image()) return nullptr;
  const auto& image = picture->image();
  return image->isAnimated() ? image->images().front() : image;
}

// The index is ignored: there is only the item's one image.
std::optional<std::string> DetailViewController::highQualityImageURLForIndex(GlimPhotoBrowser*,
                                                                             long) {
  return imageHost() + kit::describe(_messagedict, "Img_Url");
}

// The share data is built from the picture keys only.
kit::Json DetailViewController::setShareData() {
  // A key the record lacks gives an empty entry, never "(null)".
  auto text = [this](std::string_view key) {
    const kit::Json* value = kit::lookup(_messagedict, key);
    return value && !value->is_null() ? kit::describe(*value) : std::string();
  };
  const std::string url = text("Img_Url");
  // An empty Img_Url gives an empty imageUrl rather than the bare host.
  return {{"title", text("Img_Content")},
          {"id", text("Img_ID")},
          {"imageUrl", url.empty() ? std::string() : imageHost() + url}};
}

// A present value is returned as it stands, whatever its JSON type; only a missing key gives 0.
kit::Json DetailViewController::setShareCount() {
  const kit::Json* count = kit::lookup(_messagedict, "Img_ShareCount");
  return count ? *count : kit::Json(0);
}

}  // namespace mirthly
