/*
 * Sets up the video feed on ChannelFeedScreen with VideoTableViewCell rows, whose delegate is this
 * screen when it implements VideoTableViewCellDelegate.
 */
#include "feeds/VideoViewController.h"

#include "feeds/FeedRowClass.h"

namespace mirthly {

VideoViewController::VideoViewController()
    : ChannelFeedScreen(
          FeedScreenConfig::of(FeedKind::Video),
          feedRowClass<VideoTableViewCell>([](VideoTableViewCell& cell, ChannelFeedScreen& screen) {
            cell.setDelegate(
                std::dynamic_pointer_cast<VideoTableViewCellDelegate>(screen.shared_from_this()));
          })) {}

}  // namespace mirthly
