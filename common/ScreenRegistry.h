#pragma once
// How screens of different folders open each other. Folders build one way (common, account,
// cells, feeds, detail, post, app), so a list cannot include the detail screen it opens. A screen
// asks the registry with the values the opened screen is made from; app/ registers the real
// openers at start-up, and tests register their own to see what was asked. An ask with no opener
// registered does nothing but log a line.

#include <functional>
#include <memory>
#include <string>

#include "common/DetailViewControllerDelegate.h"
#include "common/GlimPhotoBrowserDelegate.h"

namespace kit {
class View;
class ViewController;
}  // namespace kit

namespace mirthly {

// The detail screen of one item: its id, its content type ("1" picture, "2" joke, "3" video,
// "4" article), the row index it is reported back with, and the list to report to (may be empty).
struct DetailScreenAsk {
  std::string contentId;
  std::string type;
  int index = 0;
  std::weak_ptr<DetailViewControllerDelegate> delegate;
};

// The modal video page: the video's page address, its description, share count, item id and
// cover picture address.
struct VideoScreenAsk {
  std::string urlString;
  std::string description;
  std::string shareCount;
  std::string infoId;
  std::string imageUrl;
};

// The tag page of one `TagRecord`.
struct TagScreenAsk {
  std::string tagId;
  std::string tagKey;
};

// The in-app web page of one address.
struct WebScreenAsk {
  std::string urlString;
};

// The posting screen takes nothing.
struct PostScreenAsk {};

// The full-screen photo viewer a long picture opens (over every screen, from no screen in
// particular).
struct PhotoBrowserAsk {
  // The view whose picture shows first and whose rectangle the viewer zooms from.
  std::weak_ptr<kit::View> sourceImagesContainerView;
  long imageCount = 1;
  long currentImageIndex = 0;
  std::weak_ptr<GlimPhotoBrowserDelegate> delegate;
};

class ScreenRegistry {
 public:
  // Each opener is called with the screen that asks (it pushes onto that screen's navigation
  // controller or presents from it) and the ask.
  template <typename Ask>
  using Opener = std::function<void(const std::shared_ptr<kit::ViewController>& from, const Ask&)>;

  static ScreenRegistry& shared();

  void setDetailOpener(Opener<DetailScreenAsk> opener);
  void setVideoOpener(Opener<VideoScreenAsk> opener);
  void setTagOpener(Opener<TagScreenAsk> opener);
  void setWebOpener(Opener<WebScreenAsk> opener);
  void setPostOpener(Opener<PostScreenAsk> opener);
  void setPhotoBrowserOpener(std::function<void(const PhotoBrowserAsk&)> opener);

  // Each returns whether an opener took the ask.
  bool openDetail(const std::shared_ptr<kit::ViewController>& from, const DetailScreenAsk& ask);
  bool openVideo(const std::shared_ptr<kit::ViewController>& from, const VideoScreenAsk& ask);
  bool openTag(const std::shared_ptr<kit::ViewController>& from, const TagScreenAsk& ask);
  bool openWeb(const std::shared_ptr<kit::ViewController>& from, const WebScreenAsk& ask);
  bool openPost(const std::shared_ptr<kit::ViewController>& from, const PostScreenAsk& ask);
  // Without a viewer the long picture stays in its row.
  bool openPhotoBrowser(const PhotoBrowserAsk& ask);

  // Forgets every opener (a test's start and end).
  void reset();

 private:
  ScreenRegistry() = default;

  template <typename Ask>
  static bool open(const Opener<Ask>& opener, const char* screen,
                   const std::shared_ptr<kit::ViewController>& from, const Ask& ask);

  Opener<DetailScreenAsk> detail_;
  Opener<VideoScreenAsk> video_;
  Opener<TagScreenAsk> tag_;
  Opener<WebScreenAsk> web_;
  Opener<PostScreenAsk> post_;
  std::function<void(const PhotoBrowserAsk&)> photoBrowser_;
};

}  // namespace mirthly
