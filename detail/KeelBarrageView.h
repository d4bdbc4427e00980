#pragma once
// The comment barrage: a transparent layer over the detail screen that, every 2 seconds, posts
// the next comment of its list as a bubble near its right edge, 200 points down; the bubble fades
// in, rises to the top in 6 seconds, fades out and goes. The list is shared with the screen, so
// comments the screen appends later are posted too; when the list runs out the timer keeps
// ticking for them. An emptied list stops the barrage.
//
// The timer holds the barrage only weakly: a barrage that leaves the screen's view tree, or whose
// screen goes, ends with it and its bubbles; stop() ends it at once.

#include <memory>
#include <vector>

#include "kit/foundation/Timer.h"
#include "kit/foundation/Values.h"
#include "kit/ui/View.h"

namespace mirthly {

class KeelBarrageView : public kit::View {
 public:
  static constexpr double kInterval = 2.0;
  static constexpr double kFadeSeconds = 0.25;
  static constexpr double kRiseSeconds = 6.0;
  static constexpr double kStartY = 200;
  static constexpr double kRightMargin = 15;

  using Comments = std::shared_ptr<std::vector<kit::Record>>;

  static std::shared_ptr<KeelBarrageView> create(const kit::Rect& frame);
  explicit KeelBarrageView(const kit::Rect& frame);

  void setDataArray(Comments comments) { dataArray_ = std::move(comments); }
  const Comments& dataArray() const { return dataArray_; }

  // Starts the 2-second timer, unless the list is absent or empty or the timer already runs.
  void start();
  // Ends the timer, if any, and takes the barrage (with its bubbles) off the screen.
  void stop();
  bool isRunning() const { return timer_ != nullptr; }
  // One tick: posts the next comment, if there is one.
  void postView();

 private:
  Comments dataArray_;
  std::unique_ptr<kit::Timer> timer_;
  size_t next_ = 0;
};

}  // namespace mirthly
