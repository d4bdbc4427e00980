#pragma once
// Text measured and drawn by pango with fontconfig fonts (the system font is Noto Sans CJK SC).
// Sizes are absolute pixels per point. Layouts are made in one context at 1 pixel per point, so
// measurements do not depend on the scale a window is later drawn at. Thread-safe.

#include "kit/ui/TextMeasurer.h"

namespace kit {

class PangoTextMeasurer final : public TextMeasurer {
 public:
  std::shared_ptr<TextLayout> layout(const AttributedString& text,
                                     const TextLayoutParams& params) const override;
  double lineHeight(const Font& font) const override;
};

}  // namespace kit
