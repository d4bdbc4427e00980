#pragma once
// Single frame coordinates of any view, read and written through its frame.

#include "kit/ui/Geometry.h"
#include "kit/ui/View.h"

namespace mirthly {

double left(const kit::View& view);
void setLeft(kit::View& view, double x);
double top(const kit::View& view);
void setTop(kit::View& view, double y);
// x + width; setting it moves the view so that its right edge is there.
double right(const kit::View& view);
void setRight(kit::View& view, double right);
// y + height; setting it moves the view so that its bottom edge is there.
double bottom(const kit::View& view);
void setBottom(kit::View& view, double bottom);
// Width and height change with the origin kept.
double width(const kit::View& view);
void setWidth(kit::View& view, double width);
double height(const kit::View& view);
void setHeight(kit::View& view, double height);
kit::Point origin(const kit::View& view);
void setOrigin(kit::View& view, kit::Point origin);
kit::Size size(const kit::View& view);
void setSize(kit::View& view, kit::Size size);

}  // namespace mirthly
