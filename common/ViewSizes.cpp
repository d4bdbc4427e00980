/*
 * Free functions that read or set one field of a view's frame. Each setter copies the frame,
 * changes that one field and writes the frame back through setFrame(). A subclass's setFrame()
 * override therefore still runs.
 */
#include "common/ViewSizes.h"

namespace mirthly {

double left(const kit::View& view) { return view.frame().x(); }

void setLeft(kit::View& view, double x) {
  kit::Rect f = view.frame();
  f.origin.x = x;
  view.setFrame(f);
}

double top(const kit::View& view) { return view.frame().y(); }

void setTop(kit::View& view, double y) {
  kit::Rect f = view.frame();
  f.origin.y = y;
  view.setFrame(f);
}

double right(const kit::View& view) { return view.frame().x() + view.frame().width(); }

void setRight(kit::View& view, double right) {
  kit::Rect f = view.frame();
  // Keeps the width and moves the origin: a 100-wide view given a right edge of 300 gets x = 200.
  f.origin.x = right - f.width();
  view.setFrame(f);
}

double bottom(const kit::View& view) { return view.frame().y() + view.frame().height(); }

void setBottom(kit::View& view, double bottom) {
  kit::Rect f = view.frame();
  // The same for the vertical edges: a 40-high view given a bottom of 500 gets y = 460.
  f.origin.y = bottom - f.height();
  view.setFrame(f);
}

double width(const kit::View& view) { return view.frame().width(); }

void setWidth(kit::View& view, double width) {
  kit::Rect f = view.frame();
  // The left edge stays, so the right edge moves by the change in width.
  f.size.width = width;
  view.setFrame(f);
}

double height(const kit::View& view) { return view.frame().height(); }

void setHeight(kit::View& view, double height) {
  kit::Rect f = view.frame();
  // The top edge stays, so the bottom edge moves by the change in height.
  f.size.height = height;
  view.setFrame(f);
}

kit::Point origin(const kit::View& view) { return view.frame().origin; }

void setOrigin(kit::View& view, kit::Point origin) {
  kit::Rect f = view.frame();
  f.origin = origin;
  view.setFrame(f);
}

kit::Size size(const kit::View& view) { return view.frame().size; }

void setSize(kit::View& view, kit::Size size) {
  kit::Rect f = view.frame();
  f.size = size;
  view.setFrame(f);
}

}  // namespace mirthly
