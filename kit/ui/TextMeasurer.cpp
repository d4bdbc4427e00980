/*
 * Keeps the installed measurer in a function-local static and falls back to one shared pango
 * instance when none is installed. Every install bumps a generation counter, so holders of cached
 * layouts can tell that metrics changed. The shared-state reset uninstalls whatever measurer is in
 * place. `ScopedFixedTextMetrics` installs the fixed measurer and uninstalls it on destruction.
 */
#include "kit/ui/TextMeasurer.h"

#include "kit/foundation/SharedState.h"
#include "kit/ui/FixedTextMeasurer.h"
#include "kit/ui/PangoTextMeasurer.h"

namespace kit {

namespace {

std::shared_ptr<const TextMeasurer>& installed() {
  static std::shared_ptr<const TextMeasurer> m;
  // The reset is registered once, on the first use of `installed()`.
  [[maybe_unused]] static const bool registered = SharedState::registerReset(
      "TextMeasurer::current", [] { TextMeasurer::setCurrent(nullptr); });
  return m;
}

unsigned& generationCounter() {
  // Starts at 1 and is bumped by every `setCurrent`, even one that reinstalls the same measurer.
  static unsigned g = 1;
  return g;
}

}  // namespace

Size TextMeasurer::measure(const std::string& text, const Font& font, Size maxSize) const {
  TextLayoutParams params;
  // A size of 0 or less means no limit on that axis.
  params.maxWidth = maxSize.width > 0 ? maxSize.width : std::numeric_limits<double>::infinity();
  params.maxHeight = maxSize.height > 0 ? maxSize.height : std::numeric_limits<double>::infinity();
  params.defaultFont = font;
  return measure(AttributedString(text), params);
}

std::shared_ptr<const TextMeasurer> TextMeasurer::pango() {
  static auto m = std::make_shared<PangoTextMeasurer>();
  return m;
}

std::shared_ptr<const TextMeasurer> TextMeasurer::fixed() {
  static auto m = std::make_shared<FixedTextMeasurer>();
  return m;
}

const TextMeasurer& TextMeasurer::current() {
  auto& m = installed();
  return m ? *m : *pango();
}

void TextMeasurer::setCurrent(std::shared_ptr<const TextMeasurer> measurer) {
  installed() = std::move(measurer);
  ++generationCounter();
}

unsigned TextMeasurer::generation() { return generationCounter(); }

ScopedFixedTextMetrics::ScopedFixedTextMetrics() {
  TextMeasurer::setCurrent(TextMeasurer::fixed());
}
ScopedFixedTextMetrics::~ScopedFixedTextMetrics() { TextMeasurer::setCurrent(nullptr); }

// Line height follows the current measurer, so installing fixed metrics changes it.
double Font::lineHeight() const { return TextMeasurer::current().lineHeight(*this); }

}  // namespace kit
