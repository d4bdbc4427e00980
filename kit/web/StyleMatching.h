#pragma once
// Matches a page's selectors to its elements in time that grows with elements times selector
// steps, whatever the selectors. Matching a selector right to left by trying every ancestor
// for a descendant step, and every earlier sibling for a sibling step, takes exponential time
// on a near miss: a chain of twelve descendant steps whose first matches no ancestor, over
// sixty nested elements, tries every way of choosing twelve of them. A chain of descendant
// steps is matched in one walk up (the nearest ancestor that matches a step is the one to go
// on from); otherwise each result of (selector position, element) is kept for the style pass,
// and so is the nearest ancestor and the first earlier sibling that matches a position, and
// every element's place among its siblings: each is worked out once. The answers are those of
// the layout engine's own matching, step for step.
//
// The work of a style pass is counted (one unit for each compound selector tried on an
// element, and its attribute conditions, and the reading of a rule's declarations for each
// element it applies to); past its budget (PageLimits::styleWork, kMaxWork
// unless a test sets it), the rest of the pass matches nothing:
// the page keeps the rules applied so far, and the drop is logged once.

#include <litehtml/litehtml.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kit {

class StyleMatching {
 public:
  // About a second of matching on a desktop; a page of the largest size with a few hundred
  // rules needs a fraction of it.
  static constexpr std::size_t kMaxWork = std::size_t{16} << 20;
  // Kept results past this many are let go (and worked out again if asked).
  static constexpr std::size_t kMaxKept = std::size_t{1} << 20;
  // The work of keeping a result: a kept result costs about as much as trying 16 compound
  // selectors.
  static constexpr std::size_t kKeptWork = 16;
  // The bytes of a rule's declarations the engine reads, for each element the rule applies to, in
  // the time of a unit of work.
  static constexpr std::size_t kDeclarationBytes = 2;

  // What `el` makes of `selector` (the engine's select_* flags), `pseudo` as the engine's
  // apply_pseudo.
  int select(litehtml::element& el, const litehtml::css_selector& selector, bool pseudo);
  // Counts the work of trying the compound `selector` on `el`; counted() when the try has ended.
  // A try begun inside another is of the selector the engine has just read from the text of a
  // `:not(` (which it reads again on every try): its reading is counted with it.
  void count(const litehtml::css_element_selector& selector);
  void counted();

  // The element-position questions a parent answers for a child, as the engine answers them:
  // the children the engine counts are all but its text pieces.
  bool isNthChild(const litehtml::element& parent, const litehtml::element::ptr& el, int num,
                  int off, bool ofType, bool fromEnd);
  bool isOnlyChild(const litehtml::element& parent, const litehtml::element::ptr& el, bool ofType);

  // A style pass over the whole page begins or ends (the engine applies a style sheet, or
  // reads its styles again). Only a `budgeted` pass is held to the budget: the engine's first
  // pass applies the master style sheet, ours, and a later pass tries again only the rules
  // that matched.
  void beginPass(bool budgeted);
  void endPass();
  // Something a selector can ask about changed (an attribute, a class, a state such as :hover).
  void changed();

  std::size_t work() const { return work_; }
  // Matches refused past the budget in the passes so far.
  std::size_t dropped() const { return dropped_; }
  // The most results kept at once in a pass (their memory goes back to malloc after it).
  std::size_t mostKept() const { return mostKept_; }

 private:
  struct Key {
    const void* selector;
    const void* element;
    bool pseudo;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  // A parent's children as the engine counts them, with each one's place among them and among
  // those of its tag.
  struct Places {
    std::size_t size = 0;
    const litehtml::element* front = nullptr;
    const litehtml::element* back = nullptr;
    std::vector<const litehtml::element*> children;
    std::vector<int> ofTag;     // 1-based place among the children of its tag
    std::vector<int> tagCount;  // how many children have its tag
    std::unordered_map<const litehtml::element*, int> index;
    unsigned version = 0;
  };
  // The first of a parent's children that matches a position, found by trying them in order.
  struct SiblingScan {
    unsigned version = 0;
    std::size_t tried = 0;
    long found = -1;
    bool foundPseudo = false;
  };
  struct Ancestor {
    bool found = false;
    bool pseudo = false;
  };

  int compute(litehtml::element& el, const litehtml::css_selector& selector, bool pseudo);
  // The nearest ancestor of `el` that matches `selector`, whose combinators are all descendant
  // ones: without keeping anything.
  Ancestor firstAncestor(litehtml::element& el, const litehtml::css_selector& selector,
                         bool pseudo);
  Ancestor nearestAncestor(litehtml::element& el, const litehtml::css_selector& selector,
                           bool pseudo);
  Places& placesOf(const litehtml::element& parent);
  // `el`'s index among `parent`'s children, or -1 when it is not one the engine counts.
  long placeOf(const litehtml::element& parent, const litehtml::element& el, Places*& places);
  void forget();

  std::unordered_map<Key, int, KeyHash> results_;
  std::unordered_map<Key, Ancestor, KeyHash> ancestors_;
  std::unordered_map<Key, SiblingScan, KeyHash> siblings_;
  std::unordered_map<const litehtml::element*, Places> places_;
  unsigned versions_ = 0;
  std::size_t work_ = 0;
  std::size_t passWork_ = 0;
  std::size_t dropped_ = 0;
  std::size_t mostKept_ = 0;
  std::size_t passDropped_ = 0;
  int depth_ = 0;
  int trying_ = 0;
  bool inPass_ = false;
  bool budgeted_ = false;
};

}  // namespace kit
