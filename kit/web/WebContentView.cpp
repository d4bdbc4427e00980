/*
 * Paints the owning WebView's laid-out document at its scale and forwards taps to its handleTap.
 * Only a weak pointer to the web view is held, so each draw and tap reads its current state and
 * does nothing once it is gone.
 */
#include "kit/web/WebContentView.h"

#include <cairo.h>

#include "kit/ui/GraphicsContext.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/web/WebView.h"

namespace kit {

WebContentView::WebContentView(const std::weak_ptr<WebView>& owner) : owner_(owner) {}

std::shared_ptr<WebContentView> WebContentView::create(const std::weak_ptr<WebView>& owner) {
  auto view = std::make_shared<WebContentView>(owner);
  // A recogniser learns its view from the view's shared pointer, so it joins after construction.
  auto tap = TapGestureRecognizer::create();
  // The closure holds the weak owner, not the view, and checks contentView_ because a tap may
  // arrive after it was cleared.
  tap->addTarget([owner](GestureRecognizer& recognizer) {
    auto web = owner.lock();
    if (!web || !web->contentView_) return;
    web->handleTap(recognizer.locationInView(web->contentView_.get()));
  });
  view->addGestureRecognizer(tap);
  return view;
}

void WebContentView::draw(GraphicsContext& context, const Rect& rect) {
  auto web = owner_.lock();
  if (!web) return;
  cairo_t* cr = context.cairo();
  double x0, y0, x1, y1;
  cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
  // Only the part of rect inside the current clip is filled and drawn.
  const Rect visible = Rect(x0, y0, x1 - x0, y1 - y0).intersection(rect);
  if (visible.width() <= 0 || visible.height() <= 0) return;
  if (web->isOpaque()) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, visible.x(), visible.y(), visible.width(), visible.height());
    cairo_fill(cr);
  }
  if (!web->document_) return;
  const double scale = web->scale_;
  cairo_save(cr);
  // The document works in unscaled page units, so the visible rect is divided by the scale.
  // Example: at scale 2, a visible x of 100 is page x 50.
  cairo_scale(cr, scale, scale);
  web->document_->draw(cr, Rect(visible.x() / scale, visible.y() / scale, visible.width() / scale,
                                visible.height() / scale));
  cairo_restore(cr);
}

}  // namespace kit
