/*
 * Builds the JSON recursively, one object per view: the view's common properties, whatever its
 * dumpProperties adds, and its subviews nested in order.
 */
#include "kit/render/ViewTreeDump.h"

#include <nlohmann/json.hpp>

#include "kit/ui/View.h"

namespace kit {

Json dumpViewTree(const View& view) {
  Json entry = Json::object();
  entry["class"] = view.className();
  // Converting the view's bounds against nullptr gives its frame in window coordinates.
  Rect f = view.convertRectTo(view.bounds(), nullptr);
  entry["frame"] = Json::array({f.x(), f.y(), f.width(), f.height()});
  entry["hidden"] = view.isHidden();
  entry["alpha"] = view.alpha();
  entry["tag"] = view.tag();
  if (!view.accessibilityLabel().empty()) entry["accessibilityLabel"] = view.accessibilityLabel();
  view.dumpProperties(entry);
  Json subviews = Json::array();
  for (const auto& sub : view.subviews()) subviews.push_back(dumpViewTree(*sub));
  // An empty accessibility label or an empty subview list leaves its key out rather than writing
  // an empty value.
  if (!subviews.empty()) entry["subviews"] = std::move(subviews);
  return entry;
}

}  // namespace kit
