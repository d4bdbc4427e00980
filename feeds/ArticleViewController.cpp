/*
 * Builds the article tab as a ChannelFeedScreen with article settings and article rows.
 */
#include "feeds/ArticleViewController.h"

#include "feeds/FeedRowClass.h"

namespace mirthly {

ArticleViewController::ArticleViewController()
    : ChannelFeedScreen(FeedScreenConfig::of(FeedKind::Article),
                        feedRowClass<ArticleTableViewCell>()) {}

}  // namespace mirthly
