#pragma once
// The look shared by the cards and the account forms: RGB colours written 0-255, centred
// single-line labels in the system font, text buttons whose title turns system grey while
// touched, and the thin warm-grey outline of buttons.

#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"

namespace mirthly::card {

inline kit::Color rgb(double r, double g, double b) { return kit::Color::fromRGB(r, g, b); }

// The warning picture of every validation toast.
inline constexpr const char* kWarningImage = "picker_alert_sigh";

std::shared_ptr<kit::Label> labelAt(const kit::Rect& frame, std::string text, double pointSize,
                                    kit::Color color);
// A custom button with a title in `color`, system grey while highlighted.
std::shared_ptr<kit::Button> textButton(const kit::Rect& frame, const std::string& title,
                                        kit::Color color, double pointSize);
// Border 0.5 RGB(200,197,192), corner radius 5, clipped.
void outline(kit::View& view);

}  // namespace mirthly::card
