#pragma once
// The "文章" tab: articles from "/article", paged by number. Its rows report nothing; a row tap
// opens the article.

#include "cells/ArticleTableViewCell.h"
#include "feeds/ChannelFeedScreen.h"

namespace mirthly {

class ArticleViewController : public ChannelFeedScreen {
 public:
  ArticleViewController();
};

}  // namespace mirthly
