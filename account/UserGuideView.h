#pragma once
// The guide overlays: a dimmed layer over the whole key window with a picture of the control
// being explained, an explanation bubble and a button that closes it. The first page shows once
// per application version; closing it with its button asks the recommend feed (through
// "getPoint") for the second page, which points at a place the feed passes in.

#include <memory>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

namespace mirthly {

class UserGuideView : public kit::View {
 public:
  // The superclass's initialiser, nothing more.
  explicit UserGuideView(const kit::Rect& frame = {});
  // An overlay over the key window's bounds, black at alpha 0.75, laid out for `point`.
  static std::shared_ptr<UserGuideView> create(kit::Point point);

  // Shows the first page unless it was already shown for this version of the application.
  static void show();
  // Shows the second page pointing at `point`.
  static void showSecondGuidePageWithPoint(kit::Point point);

  // The first page when point.x is below 5, else the second page at the point.
  void setupWithPoint(kit::Point point);
  // Removes the overlay; the first page's button (tag 1) also posts "getPoint".
  void close(kit::Control& sender);

  const std::shared_ptr<kit::ImageView>& myImgView() const { return myImgView_; }
  const std::shared_ptr<kit::ImageView>& guideImgView() const { return guideImgView_; }
  const std::shared_ptr<kit::Button>& konwnBtn() const { return konwnBtn_; }

 private:
  std::shared_ptr<kit::ImageView> myImgView_;
  std::shared_ptr<kit::ImageView> guideImgView_;
  std::shared_ptr<kit::Button> konwnBtn_;
};

}  // namespace mirthly
