#pragma once
// Registers the detail screen with the screen registry: an ask pushes a new detail screen, with
// the asking list as its delegate, onto the asking screen's navigation controller.

namespace mirthly {

void registerDetailScreenOpener();

}  // namespace mirthly
