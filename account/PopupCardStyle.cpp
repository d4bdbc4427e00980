/*
 * Builds the shared pieces of the card look from kit primitives. Each helper creates or styles one
 * view and hands it back, and placing it in a superview is left to the caller. Nothing is kept
 * between calls.
 */
#include "account/PopupCardStyle.h"

namespace mirthly::card {

std::shared_ptr<kit::Label> labelAt(const kit::Rect& frame, std::string text, double pointSize,
                                    kit::Color color) {
  auto label = kit::Label::create(frame);
  label->setText(std::move(text));
  label->setFont(kit::Font::systemFont(pointSize));
  label->setTextColor(color);
  label->setTextAlignment(kit::TextAlignment::Center);
  return label;
}

std::shared_ptr<kit::Button> textButton(const kit::Rect& frame, const std::string& title,
                                        kit::Color color, double pointSize) {
  auto button = kit::Button::create(kit::ButtonType::Custom, frame);
  button->setTitle(title);
  button->setTitleColor(color);
  // The highlighted state gets its own colour, so the title turns grey only while touched.
  button->setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
  button->titleLabel()->setFont(kit::Font::systemFont(pointSize));
  return button;
}

void outline(kit::View& view) {
  view.layer()->setCornerRadius(5);
  // Clipping makes the content follow the rounded corners set above.
  view.setClipsToBounds(true);
  view.layer()->setBorderWidth(0.5);
  view.layer()->setBorderColor(kit::Color::fromRGB(200, 197, 192));
}

}  // namespace mirthly::card
