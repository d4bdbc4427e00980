#pragma once

#include <optional>
#include <string>

#include "kit/services/ShareImage.h"

namespace kit {

// How the receiving app shows a share: a web page or a video page, each with title, text and
// picture.
enum class ShareMediaKind { LinkPage, Video };

// What is shared; any text may be absent.
struct ShareContent {
  std::optional<std::string> text;
  std::optional<std::string> defaultText;
  std::optional<ShareImage> image;
  std::optional<std::string> title;
  std::optional<std::string> url;
  std::optional<std::string> description;
  ShareMediaKind mediaKind = ShareMediaKind::LinkPage;
};

}  // namespace kit
