/*
 * Builds the joke tab from its config and a row class that makes the screen each
 * ParagraphTableViewCell's delegate.
 */
#include "feeds/ParagraphViewController.h"

#include "feeds/FeedRowClass.h"

namespace mirthly {

ParagraphViewController::ParagraphViewController()
    : ChannelFeedScreen(
          FeedScreenConfig::of(FeedKind::Paragraph),
          feedRowClass<ParagraphTableViewCell>(
              [](ParagraphTableViewCell& cell, ChannelFeedScreen& screen) {
                // The cast succeeds because the screen also derives from
                // ParagraphTableViewCellDelegate.
                cell.setDelegate(std::dynamic_pointer_cast<ParagraphTableViewCellDelegate>(
                    screen.shared_from_this()));
              })) {}

}  // namespace mirthly
