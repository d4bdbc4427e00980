/*
 * Builds the image tab from its config and a row class that makes the screen each
 * ImageTableViewCell's delegate.
 */
#include "feeds/ImageViewController.h"

#include "feeds/FeedRowClass.h"

namespace mirthly {

ImageViewController::ImageViewController()
    : ChannelFeedScreen(
          FeedScreenConfig::of(FeedKind::Image),
          feedRowClass<ImageTableViewCell>([](ImageTableViewCell& cell, ChannelFeedScreen& screen) {
            // shared_from_this needs the screen to be owned by a shared_ptr by the time rows are
            // set up.
            cell.setDelegate(
                std::dynamic_pointer_cast<ImageTableViewCellDelegate>(screen.shared_from_this()));
          })) {}

}  // namespace mirthly
