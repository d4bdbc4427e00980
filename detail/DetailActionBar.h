#pragma once
// The detail screen's action bar under the item: like, dislike, comment and share side by side,
// each a quarter of the width and showing its count; a marked button shows the theme colour.
// The bar shows what the record says and tells the screen of a tap; the screen does the work.

#include <functional>
#include <memory>
#include <string>

#include "common/ContentKind.h"
#include "kit/foundation/Values.h"
#include "kit/ui/Button.h"
#include "kit/ui/View.h"

namespace mirthly {

class DetailActionBar : public kit::View {
 public:
  // The buttons' tags, so that a button is found through the view tree by kit::View::viewWithTag.
  enum Part : int {
    kLikeButton = 0x4460,
    kDislikeButton,
    kCommentButton,
    kShareButton,
  };
  static constexpr double kHeight = 39;

  struct Actions {
    std::function<void()> like;
    std::function<void()> dislike;
    std::function<void()> comment;
    std::function<void()> share;
  };

  static std::shared_ptr<DetailActionBar> create(double width, Actions actions);
  DetailActionBar();

  // Every button's mark and count from `item`, the counts under `kind`'s keys.
  void show(const kit::Record& item, const ContentKind& kind);
  // The like and dislike marks and counts only, after a toggle.
  void showLikes(const kit::Record& item, const ContentKind& kind);
  // A share is marked once: the button shows `count` from then on.
  bool isShared() const;
  void markShared(const std::string& count);

 private:
  void setup(double width, Actions actions);

  kit::ButtonPtr like_;
  kit::ButtonPtr dislike_;
  kit::ButtonPtr comment_;
  kit::ButtonPtr share_;
};

}  // namespace mirthly
