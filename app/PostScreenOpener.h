#pragma once
// Registers the posting screen with the screen registry: an ask presents a new posting screen,
// modally and animated, from the asking screen.

namespace mirthly {

void registerPostScreenOpener();

}  // namespace mirthly
