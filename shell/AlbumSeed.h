#pragma once
// Fills an empty photo album with a few of the demo server's pictures (a still JPEG, a PNG and an
// animated GIF), so a run without a phone's camera roll, such as the headless tour, has something
// to pick on the posting screen. An album that already holds pictures is left as it is.

#include <filesystem>
#include <string>

namespace mirthly::shell {

class AlbumSeed {
 public:
  AlbumSeed() = delete;
  // The number of pictures written into `folder`; 0 when it already had pictures. `error` is set
  // when the folder or a file cannot be written.
  static int fill(const std::filesystem::path& folder, std::string* error = nullptr);
};

}  // namespace mirthly::shell
