#pragma once
// The layout helper's position rules for one view: fixed sizes, edges relative to the superview
// or to another view (usually a sibling), aligned edges and centres. LayoutRules::layout(root)
// gives every view under `root` that has rules its frame, in dependency order, so a rule may
// refer to a view laid out later in the subview list. What a view has no rule for keeps its
// current value. Hidden views are laid out like any other.
//
// A container may also follow its content: its height becomes the bottom of a chosen subview
// plus a margin (autoHeight). For a table cell that rule gives the row's height (see RowHeights);
// a cell's own frame stays the table's business.

#include <memory>
#include <optional>

#include "kit/ui/View.h"

namespace kit {

class LayoutRules {
 public:
  // The rules of `view`, made empty on first use; they go when the view goes.
  static LayoutRules& of(View& view);
  static LayoutRules* find(const View& view);
  // Lays out everything under `root` (not `root` itself, apart from its own autoHeight).
  static void layout(View& root);

  LayoutRules& width(double w);
  LayoutRules& height(double h);
  // Left / top edge this far from the superview's left / top edge.
  LayoutRules& left(double d);
  LayoutRules& top(double d);
  // Top edge `d` below `other`'s bottom edge; left edge `d` right of `other`'s right edge.
  LayoutRules& below(const std::shared_ptr<View>& other, double d);
  LayoutRules& rightOf(const std::shared_ptr<View>& other, double d);
  // Edges level with `other`'s (plus `d`).
  LayoutRules& alignLeft(const std::shared_ptr<View>& other, double d = 0);
  LayoutRules& alignTop(const std::shared_ptr<View>& other, double d = 0);
  // Horizontal centre on `other`'s.
  LayoutRules& alignCenterX(const std::shared_ptr<View>& other);
  LayoutRules& centerXInSuperview();
  LayoutRules& centerYInSuperview();
  LayoutRules& centerInSuperview();
  // This view's height is `bottomView`'s bottom edge (in this view's coordinates) + `margin`.
  LayoutRules& autoHeight(const std::shared_ptr<View>& bottomView, double margin);

  void clear();

  // The height autoHeight gives `view` as it is laid out now; nullopt without the rule.
  static std::optional<double> autoHeightOf(const View& view);

 private:
  friend class LayoutPass;
  enum class Anchor { None, Superview, After, Align, Center, CenterInSuperview };
  struct AxisRule {
    Anchor anchor = Anchor::None;
    std::weak_ptr<View> other;
    double distance = 0;
  };
  std::optional<double> width_;
  std::optional<double> height_;
  AxisRule horizontal_;
  AxisRule vertical_;
  std::weak_ptr<View> autoHeightView_;
  double autoHeightMargin_ = 0;
  bool hasAutoHeight_ = false;
};

}  // namespace kit
