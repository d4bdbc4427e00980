/*
 * Keeps each view's LayoutRules in a process-wide table keyed by the view's address, with a weak
 * reference to tell a live owner from a new view at a reused address. The builder methods set at
 * most one rule per axis; a later call on the same axis replaces the earlier one. layout runs one
 * LayoutPass, which sets a view's own frame before its subviews and its autoHeight after them.
 * Before a view is placed, the pass resolves the in-tree views its rules refer to, so the order of
 * the subview list does not matter.
 */
#include "kit/layout/LayoutRules.h"

#include <set>
#include <unordered_map>

#include "kit/ui/TableViewCell.h"

namespace kit {

namespace {

// Rules live beside their views, keyed by address and checked against the view's weak
// reference, so a new view at a dead view's address starts with no rules.
struct Entry {
  std::weak_ptr<View> owner;
  std::unique_ptr<LayoutRules> rules;
};

// A function-local static, so the table exists before the first lookup and is shared by every
// LayoutRules call.
std::unordered_map<const View*, Entry>& table() {
  static std::unordered_map<const View*, Entry> entries;
  return entries;
}

// False both when the owner has died and when the entry was made for another view that once lived
// at this address.
bool belongsTo(const Entry& entry, const View& view) {
  auto owner = entry.owner.lock();
  return owner && owner.get() == &view;
}

// Pruning runs only on every 256th insertion (the 256th, the 512th, and so on) and removes only
// entries whose owner is gone, so live rules are never dropped.
void pruneDeadEntries() {
  static size_t insertions = 0;
  if (++insertions % 256 != 0) return;
  std::erase_if(table(), [](const auto& item) { return item.second.owner.expired(); });
}

}  // namespace

// Returns the existing rules only when they belong to this very view; otherwise any stale entry
// under the same address is overwritten with empty rules.
LayoutRules& LayoutRules::of(View& view) {
  auto& entries = table();
  auto it = entries.find(&view);
  if (it != entries.end() && belongsTo(it->second, view)) return *it->second.rules;
  pruneDeadEntries();
  // The rules sit on the heap, so the returned reference stays valid until this entry is replaced
  // or pruned.
  Entry entry{view.weak_from_this(), std::make_unique<LayoutRules>()};
  auto& slot = entries[&view];
  slot = std::move(entry);
  return *slot.rules;
}

LayoutRules* LayoutRules::find(const View& view) {
  auto& entries = table();
  auto it = entries.find(&view);
  if (it == entries.end() || !belongsTo(it->second, view)) return nullptr;
  return it->second.rules.get();
}

LayoutRules& LayoutRules::width(double w) {
  width_ = w;
  return *this;
}

LayoutRules& LayoutRules::height(double h) {
  height_ = h;
  return *this;
}

// Like every axis setter, this replaces the whole horizontal rule, including any reference view
// set by rightOf, alignLeft or alignCenterX.
LayoutRules& LayoutRules::left(double d) {
  horizontal_ = {Anchor::Superview, {}, d};
  return *this;
}

LayoutRules& LayoutRules::top(double d) {
  vertical_ = {Anchor::Superview, {}, d};
  return *this;
}

LayoutRules& LayoutRules::below(const std::shared_ptr<View>& other, double d) {
  vertical_ = {Anchor::After, other, d};
  return *this;
}

LayoutRules& LayoutRules::rightOf(const std::shared_ptr<View>& other, double d) {
  horizontal_ = {Anchor::After, other, d};
  return *this;
}

LayoutRules& LayoutRules::alignLeft(const std::shared_ptr<View>& other, double d) {
  horizontal_ = {Anchor::Align, other, d};
  return *this;
}

LayoutRules& LayoutRules::alignTop(const std::shared_ptr<View>& other, double d) {
  vertical_ = {Anchor::Align, other, d};
  return *this;
}

LayoutRules& LayoutRules::alignCenterX(const std::shared_ptr<View>& other) {
  horizontal_ = {Anchor::Center, other, 0};
  return *this;
}

LayoutRules& LayoutRules::centerXInSuperview() {
  horizontal_ = {Anchor::CenterInSuperview, {}, 0};
  return *this;
}

LayoutRules& LayoutRules::centerYInSuperview() {
  vertical_ = {Anchor::CenterInSuperview, {}, 0};
  return *this;
}

LayoutRules& LayoutRules::centerInSuperview() {
  centerXInSuperview();
  return centerYInSuperview();
}

// The bottom view is held weakly; hasAutoHeight_ records that the rule exists even after that view
// is gone.
LayoutRules& LayoutRules::autoHeight(const std::shared_ptr<View>& bottomView, double margin) {
  autoHeightView_ = bottomView;
  autoHeightMargin_ = margin;
  hasAutoHeight_ = true;
  return *this;
}

// Resets every rule to its default but keeps the table entry, so find still returns this object.
void LayoutRules::clear() { *this = LayoutRules(); }

// Example: the bottom view's frame is y 10, height 30 in this view's coordinates and the margin is
// 8, so the answer is 48. If the bottom view has died, only the margin is returned.
std::optional<double> LayoutRules::autoHeightOf(const View& view) {
  const LayoutRules* rules = find(view);
  if (!rules || !rules->hasAutoHeight_) return std::nullopt;
  auto bottom = rules->autoHeightView_.lock();
  if (!bottom) return rules->autoHeightMargin_;
  auto parent = bottom->superview();
  Rect frame = bottom->frame();
  // When the bottom view's superview is the measured view itself, its frame is already in the
  // right coordinates and needs no conversion.
  if (parent && parent.get() != &view) frame = parent->convertRectTo(frame, &view);
  return frame.maxY() + rules->autoHeightMargin_;
}

// One run of LayoutRules::layout: resolves each view once, the views its rules refer to first.
class LayoutPass {
 public:
  explicit LayoutPass(View& root) : root_(root) {}

  // Iterates over a copy of the subview list, so a change to the list during layout cannot
  // invalidate the loop. The root's own autoHeight comes last, after every child is placed.
  void run() {
    for (const auto& child : std::vector<std::shared_ptr<View>>(root_.subviews())) full(*child);
    applyAutoHeight(root_);
  }

 private:
  // Views outside the tree, and the root itself, are read as they are and never laid out by this
  // pass.
  bool inTree(const View& view) const { return view.isDescendantOfView(&root_) && &view != &root_; }

  // The view's own frame and, after it, its subtree and its autoHeight.
  void full(View& view) {
    // busy_ holds the views on the current recursion path. A cycle, such as A below B and B below
    // A, stops here and reads the other view's current frame.
    if (done_.count(&view) || busy_.count(&view)) return;
    busy_.insert(&view);
    // The own frame comes first, so children that centre in this view see its final size.
    own(view);
    for (const auto& child : std::vector<std::shared_ptr<View>>(view.subviews())) full(*child);
    // Runs after the subtree, so the chosen bottom view already has its final frame.
    applyAutoHeight(view);
    busy_.erase(&view);
    done_.insert(&view);
  }

  void applyAutoHeight(View& view) {
    // A cell's height belongs to its table; for cells the rule only measures the row.
    if (dynamic_cast<TableViewCell*>(&view)) return;
    if (auto h = LayoutRules::autoHeightOf(view)) {
      Rect frame = view.frame();
      frame.size.height = *h;
      view.setFrame(frame);
    }
  }

  // The frame of `other` in `view`'s superview's coordinates, `other` resolved first.
  std::optional<Rect> reference(View& view, const std::weak_ptr<View>& weak) {
    auto other = weak.lock();
    if (!other) return std::nullopt;
    // A view is not resolved through its own ancestor, which is already busy higher up the same
    // path.
    if (inTree(*other) && !view.isDescendantOfView(other.get())) full(*other);
    auto parent = view.superview();
    auto otherParent = other->superview();
    Rect frame = other->frame();
    // When the two superviews differ, the frame is converted into the coordinates of this view's
    // superview; when either superview is missing, the raw frame is used.
    if (parent && otherParent && otherParent != parent) {
      frame = otherParent->convertRectTo(frame, parent.get());
    }
    return frame;
  }

  void own(View& view) {
    // owned_ is kept apart from done_ because own can be reached for a parent, through a child's
    // rule, before full reaches that parent.
    if (owned_.count(&view)) return;
    owned_.insert(&view);
    const LayoutRules* rules = LayoutRules::find(view);
    if (!rules) return;
    auto parent = view.superview();
    // Centring in the superview needs the superview's own size first.
    if (parent && inTree(*parent)) own(*parent);
    // Without a superview the size is zero, so centring gives minus half the view's size.
    const Size parentSize = parent ? parent->bounds().size : Size{};

    Rect frame = view.frame();
    // Fixed sizes are applied before the anchors, so centring and the edge maths use the new size.
    if (rules->width_) frame.size.width = *rules->width_;
    if (rules->height_) frame.size.height = *rules->height_;

    const auto& h = rules->horizontal_;
    switch (h.anchor) {
      case LayoutRules::Anchor::None:
        break;
      case LayoutRules::Anchor::Superview:
        frame.origin.x = h.distance;
        break;
      case LayoutRules::Anchor::CenterInSuperview:
        // Example: width 100 in a parent 320 wide gives x = (320 - 100) / 2 = 110.
        frame.origin.x = (parentSize.width - frame.width()) / 2;
        break;
      case LayoutRules::Anchor::After:
      case LayoutRules::Anchor::Align:
      case LayoutRules::Anchor::Center:
        // If the reference view has died, this axis keeps its current origin.
        if (auto r = reference(view, h.other)) {
          // Example: other's maxX is 120 and d is 8, so x becomes 128.
          if (h.anchor == LayoutRules::Anchor::After) frame.origin.x = r->maxX() + h.distance;
          if (h.anchor == LayoutRules::Anchor::Align) frame.origin.x = r->minX() + h.distance;
          if (h.anchor == LayoutRules::Anchor::Center)
            frame.origin.x = r->midX() - frame.width() / 2;
        }
        break;
    }
    const auto& v = rules->vertical_;
    switch (v.anchor) {
      case LayoutRules::Anchor::None:
        break;
      case LayoutRules::Anchor::Superview:
        frame.origin.y = v.distance;
        break;
      case LayoutRules::Anchor::CenterInSuperview:
        frame.origin.y = (parentSize.height - frame.height()) / 2;
        break;
      case LayoutRules::Anchor::After:
      case LayoutRules::Anchor::Align:
      case LayoutRules::Anchor::Center:
        if (auto r = reference(view, v.other)) {
          if (v.anchor == LayoutRules::Anchor::After) frame.origin.y = r->maxY() + v.distance;
          if (v.anchor == LayoutRules::Anchor::Align) frame.origin.y = r->minY() + v.distance;
          if (v.anchor == LayoutRules::Anchor::Center)
            frame.origin.y = r->midY() - frame.height() / 2;
        }
        break;
    }
    // The frame is set once, with both axes and the size applied together.
    view.setFrame(frame);
  }

  View& root_;
  std::set<const View*> owned_;
  std::set<const View*> busy_;
  std::set<const View*> done_;
};

// Each call builds a new pass, so the owned, busy and done sets start empty every time.
void LayoutRules::layout(View& root) { LayoutPass(root).run(); }

}  // namespace kit
