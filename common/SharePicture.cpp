/*
 * Locates and loads share pictures. address() joins the configured image host and a server path
 * with exactly one slash. fetch() tries the disk cache unless a download is forced. Otherwise it
 * issues a GET whose callback is guarded by a lifeline handed to the returned request.
 */
#include "common/SharePicture.h"

#include "common/AppConfiguration.h"
#include "kit/media/ImageCache.h"
#include "kit/media/ImageData.h"
#include "kit/net/HttpClient.h"

namespace mirthly {

std::string SharePicture::address(std::string_view path) {
  std::string host = AppConfiguration::imageHost();
  while (!host.empty() && host.back() == '/') host.pop_back();
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return host + "/" + std::string(path);
}

kit::ScopedRequest SharePicture::fetch(const std::string& address, SharePictureSource source,
                                       Completion done) {
  if (source != SharePictureSource::Download) {
    if (std::optional<std::string> cached = kit::ImageCache::shared().diskImageData(address)) {
      if (source == SharePictureSource::CachedPictureAsJpeg) {
        cached = kit::JPEGRepresentation(kit::imageWithData(*cached), 0.8);
      }
      // A cached picture that fails to re-encode falls through to a download rather than
      // completing with nothing.
      if (cached) {
        done(std::move(cached));
        return {};
      }
    }
  }
  // The guard and the task both move into the returned handle, so the completion is tied to that
  // handle's life.
  kit::ScopedRequest::Lifeline life;
  kit::HttpClient client;
  auto task = client.GET(address, {},
                         life.guard([done = std::move(done)](const kit::HttpResponse& response,
                                                             const kit::HttpError* error) {
                           if (error != nullptr || response.body.empty()) {
                             done(std::nullopt);
                           } else {
                             done(response.body);
                           }
                         }));
  return kit::ScopedRequest(std::move(task), std::move(life));
}

}  // namespace mirthly
