#pragma once
// A progress overlay over a view: a dark rounded box centred in the view (moved by yOffset),
// holding a spinning indicator, a custom view (an image view for result tips) or nothing, above
// an optional label. While shown it covers the whole view and swallows every touch, so the
// screen under it cannot be used.

#include <memory>
#include <string>

#include "kit/foundation/DelayedCall.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kit {

class ProgressOverlay : public View {
 public:
  enum class Mode { Indeterminate, CustomView, Text };
  static constexpr double fadeSeconds = 0.3;

  // A new overlay filling `view`, added on top of it and shown; it removes itself once hidden.
  static std::shared_ptr<ProgressOverlay> showHUDAddedTo(const std::shared_ptr<View>& view,
                                                         bool animated);
  // The topmost overlay on `view`, or null.
  static std::shared_ptr<ProgressOverlay> HUDForView(const std::shared_ptr<View>& view);
  // Hides the topmost overlay on `view`; false when there is none.
  static bool hideHUDForView(const std::shared_ptr<View>& view, bool animated);

  // An overlay that is not shown yet (showHUDAddedTo makes and shows one).
  static std::shared_ptr<ProgressOverlay> create(const Rect& frame = {});
  // Use create(): the constructor leaves the overlay empty.
  explicit ProgressOverlay(const Rect& frame = {});

  Mode mode() const { return mode_; }
  void setMode(Mode mode);
  const std::string& labelText() const { return label_->text(); }
  void setLabelText(std::string text);
  const std::shared_ptr<View>& customView() const { return customView_; }
  // Shown in the box in CustomView mode, at its own size.
  void setCustomView(std::shared_ptr<View> view);
  double yOffset() const { return yOffset_; }
  void setYOffset(double offset);
  bool removeFromSuperViewOnHide() const { return removeOnHide_; }
  void setRemoveFromSuperViewOnHide(bool remove) { removeOnHide_ = remove; }

  void show(bool animated);
  // Fades out (when animated) and, with removeFromSuperViewOnHide, leaves its superview.
  void hide(bool animated);
  // The same after `delay` seconds; a later hide or show call replaces a pending one.
  void hide(bool animated, double delay);
  bool isShowing() const { return showing_; }

  // The box's frame in the overlay.
  Rect boxFrame() const { return box_->frame(); }
  const std::shared_ptr<Label>& label() const { return label_; }
  // The view in the box now: the indicator, the custom view or null.
  std::shared_ptr<View> indicator() const { return indicator_; }

  void layoutSubviews() override;
  // Touches stop here.
  void touchesBegan(const TouchSet&) override {}
  void touchesMoved(const TouchSet&) override {}
  void touchesEnded(const TouchSet&) override {}
  void touchesCancelled(const TouchSet&) override {}

 private:
  void build();
  void updateIndicator();
  void relayout();
  Mode mode_ = Mode::Indeterminate;
  std::shared_ptr<View> box_;
  std::shared_ptr<Label> label_;
  std::shared_ptr<View> customView_;
  std::shared_ptr<View> indicator_;
  double yOffset_ = 0;
  bool removeOnHide_ = false;
  bool showing_ = false;
  DelayedCall pendingHide_;
};

}  // namespace kit
