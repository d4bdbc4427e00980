#pragma once
// The picture a list row loads into its media box: no placeholder image (the box empties at
// once), addresses that failed before are asked again, the waiting picture shows while bytes
// arrive and hides when the load ends (whether or not a picture came). With `stillFrame` an
// animated picture is replaced by its first frame, so GIFs stand still in the list.

#include <memory>
#include <string>

#include "kit/ui/ImageView.h"

namespace mirthly {

class ListPicture {
 public:
  ListPicture() = default;

  // Loads the image host's picture at `path`; a record without a path has no picture to ask for.
  void load(const std::shared_ptr<kit::ImageView>& box,
            const std::shared_ptr<kit::ImageView>& placeholder, const std::string& path,
            bool stillFrame);
  // Cancels the running load and empties the box (a row without a picture).
  void clear(const std::shared_ptr<kit::ImageView>& box);

 private:
  // Tells a late progress report of an earlier load from the current one's.
  std::shared_ptr<unsigned long> generation_ = std::make_shared<unsigned long>(0);
};

}  // namespace mirthly
