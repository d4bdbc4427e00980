#pragma once
// The strip of tag buttons under a row's media (`_tagMenu`): five buttons `tag` … `tag5`, 30
// high at the strip's top, the first at its left edge and each next one 10 right of the one
// before, each as wide as its title (whole points) plus 31 for the "label" icon and insets.
//
// By the number of tags: 2 to 5 show that many buttons; any other count (1, or 6 and more)
// shows the first alone. The row decides whether the strip shows at all.

#include <array>
#include <functional>
#include <memory>

#include "kit/foundation/Values.h"
#include "kit/ui/Button.h"
#include "kit/ui/View.h"

namespace mirthly {

class TagStrip : public kit::View {
 public:
  // `taptag` receives the tapped button's view tag (0 to 4).
  static std::shared_ptr<TagStrip> create(std::function<void(int index)> taptag);
  TagStrip();

  // Titles, widths and visibility of the buttons for `tags`, a non-empty array of `TagRecord`;
  // `contentWidth` (W − 30) bounds the title measurement.
  void showTags(const kit::Json& tags, double contentWidth);

  // The number of buttons a list of `count` tags shows.
  static size_t shownButtonCount(size_t count);

  const std::array<kit::ButtonPtr, 5>& buttons() const { return buttons_; }

 private:
  void setup(std::function<void(int index)> taptag);
  std::array<kit::ButtonPtr, 5> buttons_;
};

}  // namespace mirthly
