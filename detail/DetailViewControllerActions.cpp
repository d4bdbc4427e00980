// The detail screen's likes, dislikes, shares, reports, sign-in, "more" menu and barrage. They
// arrive with their own handling; until then the buttons that send them do nothing.

#include "detail/DetailViewController.h"

#include "kit/foundation/Log.h"

namespace mirthly {

void DetailViewController::more() {}
void DetailViewController::up() {}
void DetailViewController::down() {}
void DetailViewController::share() {}
void DetailViewController::didShare() { share(); }
void DetailViewController::showReportMenu() {}
void DetailViewController::showBarrageView() {}
void DetailViewController::barrageOpenOrShut(bool) {}

void DetailViewController::showLoginViewController() {
  kit::log::info("detail: sign-in is needed for this action");
}

}  // namespace mirthly
