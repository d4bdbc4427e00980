#include "kit/web/StyleMatching.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "kit/foundation/Log.h"
#include "kit/web/HtmlTagAccess.h"
#include "kit/web/PageLimits.h"

namespace kit {

using litehtml::css_selector;
using litehtml::element;

std::size_t StyleMatching::KeyHash::operator()(const Key& k) const {
  const auto a = reinterpret_cast<std::uintptr_t>(k.selector);
  const auto b = reinterpret_cast<std::uintptr_t>(k.element);
  return std::hash<std::uintptr_t>()(a * 0x9E3779B97F4A7C15ULL ^ (b << 1) ^ (k.pseudo ? 1 : 0));
}

namespace {

// Empties `map` and gives its memory back (clear() keeps every bucket).
template <typename Map>
void release(Map& map) {
  if (!map.empty()) map = Map();
}

// Whether every combinator of `selector` is a descendant one.
bool descendantsOnly(const css_selector& selector) {
  for (const css_selector* s = &selector; s->m_left; s = s->m_left.get()) {
    if (s->m_combinator != litehtml::combinator_descendant) return false;
  }
  return true;
}

}  // namespace

void StyleMatching::forget() {
  mostKept_ = std::max(mostKept_, results_.size() + ancestors_.size() + siblings_.size());
  release(results_);
  release(ancestors_);
  release(siblings_);
}

void StyleMatching::beginPass(bool budgeted) {
  if (inPass_) return;
  forget();
  places_.clear();
  inPass_ = true;
  budgeted_ = budgeted;
  passWork_ = 0;
  passDropped_ = 0;
}

void StyleMatching::endPass() {
  if (!inPass_) return;
  inPass_ = false;
  forget();
  places_.clear();
  if (passDropped_ > 0) {
    log::warning("Web page: past the budget of its style matching; " +
                 std::to_string(passDropped_) + " rule matches on its later elements dropped");
  }
}

void StyleMatching::changed() { forget(); }

void StyleMatching::count(const litehtml::css_element_selector& selector) {
  std::size_t units = 1 + selector.m_attrs.size();
  // The engine reads a pseudo-class's text on every try; the selector inside a :not is counted
  // as it is read, below.
  for (const auto& attribute : selector.m_attrs) {
    if (attribute.condition == litehtml::select_pseudo_class &&
        attribute.val.compare(0, 4, "not(") != 0) {
      units += attribute.val.size() / 16;
    }
  }
  if (trying_ > 0) {
    // Read just now from the text of a :not around it: a unit for each simple selector made, and
    // for every 16 bytes of their text.
    std::size_t bytes = selector.m_tag.size();
    for (const auto& attribute : selector.m_attrs) {
      bytes += attribute.attribute.size() + attribute.val.size();
    }
    units += selector.m_attrs.size() + bytes / 16;
  }
  ++trying_;
  work_ += units;
  passWork_ += units;
}

void StyleMatching::counted() { trying_ = std::max(0, trying_ - 1); }

int StyleMatching::select(element& el, const css_selector& selector, bool pseudo) {
  if (depth_ == 0) {
    if (!inPass_) {
      // A question from outside a style pass: nothing known may still hold.
      forget();
    } else if (budgeted_ && passWork_ > PageLimits::current().styleWork) {
      ++dropped_;
      ++passDropped_;
      return litehtml::select_no_match;
    }
  }
  // A rule is asked of each element once a pass: only the positions to its left, which every
  // element below or after asks again, are kept.
  const bool kept = depth_ > 0;
  const Key key{&selector, &el, pseudo};
  if (kept) {
    if (auto it = results_.find(key); it != results_.end()) return it->second;
  }
  ++depth_;
  const int result = compute(el, selector, pseudo);
  --depth_;
  if (kept) {
    if (results_.size() >= kMaxKept) release(results_);
    results_.emplace(key, result);
    work_ += kKeptWork;
    passWork_ += kKeptWork;
  } else if (result != litehtml::select_no_match &&
             (pseudo || (result & litehtml::select_match_pseudo_class) == 0)) {
    // The rule applies: the engine reads its declarations again for this element.
    const std::size_t units = selector.m_style.size() / kDeclarationBytes;
    work_ += units;
    passWork_ += units;
  }
  return result;
}

int StyleMatching::compute(element& el, const css_selector& selector, bool pseudo) {
  int right = el.select(selector.m_right, pseudo);
  if (right == litehtml::select_no_match || !selector.m_left) return right;
  const element::ptr parent = el.parent();
  if (!parent) return litehtml::select_no_match;
  const css_selector& left = *selector.m_left;
  switch (selector.m_combinator) {
    case litehtml::combinator_descendant: {
      const Ancestor ancestor = descendantsOnly(left) ? firstAncestor(el, left, pseudo)
                                                      : nearestAncestor(el, left, pseudo);
      if (!ancestor.found) return litehtml::select_no_match;
      if (ancestor.pseudo) right |= litehtml::select_match_pseudo_class;
      return right;
    }
    case litehtml::combinator_child: {
      const int res = parent->select(left, pseudo);
      if (res == litehtml::select_no_match) return litehtml::select_no_match;
      if (right != litehtml::select_match_pseudo_class) right |= res;
      return right;
    }
    case litehtml::combinator_adjacent_sibling: {
      Places* places = nullptr;
      const long at = placeOf(*parent, el, places);
      if (at <= 0) return litehtml::select_no_match;
      auto* previous = const_cast<element*>(places->children[static_cast<std::size_t>(at - 1)]);
      const int res = previous->select(left, pseudo);
      if (res == litehtml::select_no_match) return litehtml::select_no_match;
      if ((res & litehtml::select_match_pseudo_class) != 0) {
        right |= litehtml::select_match_pseudo_class;
      }
      return right;
    }
    case litehtml::combinator_general_sibling: {
      // The engine takes the first earlier sibling that matches: one scan of the parent's
      // children serves every later one.
      Places* places = nullptr;
      long at = placeOf(*parent, el, places);
      if (at < 0) return litehtml::select_no_match;
      const Key key{&left, parent.get(), pseudo};
      SiblingScan scan = siblings_[key];
      if (scan.version != places->version) scan = SiblingScan{places->version};
      while (scan.found < 0 && scan.tried < static_cast<std::size_t>(at)) {
        auto* sibling = const_cast<element*>(places->children[scan.tried]);
        const int res = sibling->select(left, pseudo);
        if (places->version != scan.version) {
          // The children changed under the scan (the engine added a pseudo-element): again.
          at = placeOf(*parent, el, places);
          if (at < 0) return litehtml::select_no_match;
          scan = SiblingScan{places->version};
          continue;
        }
        if (res != litehtml::select_no_match) {
          scan.found = static_cast<long>(scan.tried);
          scan.foundPseudo = (res & litehtml::select_match_pseudo_class) != 0;
        }
        ++scan.tried;
      }
      if (siblings_.size() >= kMaxKept) release(siblings_);
      siblings_[key] = scan;
      if (scan.found < 0 || scan.found >= at) return litehtml::select_no_match;
      if (scan.foundPseudo) right |= litehtml::select_match_pseudo_class;
      return right;
    }
    default:
      return litehtml::select_no_match;
  }
}

StyleMatching::Ancestor StyleMatching::firstAncestor(element& el, const css_selector& selector,
                                                     bool pseudo) {
  // Every step to the left is a descendant one: the nearest ancestor whose own part matches
  // is the engine's answer when the rest matches above it, and when the rest does not, no
  // ancestor farther up can do better (it has fewer ancestors of its own). One walk up.
  for (element::ptr node = el.parent(); node; node = node->parent()) {
    ++work_;
    ++passWork_;
    if (node->select(selector.m_right, pseudo) == litehtml::select_no_match) continue;
    const int res = node->select(selector, pseudo);
    if (res == litehtml::select_no_match) return Ancestor{};
    return Ancestor{true, (res & litehtml::select_match_pseudo_class) != 0};
  }
  return Ancestor{};
}

StyleMatching::Ancestor StyleMatching::nearestAncestor(element& el, const css_selector& selector,
                                                       bool pseudo) {
  // Up from `el` until an ancestor matches or one whose answer is known; every element passed
  // on the way has the same answer.
  std::vector<const element*> passed;
  Ancestor answer;
  element::ptr node = el.shared_from_this();
  while (true) {
    if (auto it = ancestors_.find(Key{&selector, node.get(), pseudo}); it != ancestors_.end()) {
      answer = it->second;
      break;
    }
    passed.push_back(node.get());
    element::ptr parent = node->parent();
    if (!parent) break;
    const int res = parent->select(selector, pseudo);
    if (res != litehtml::select_no_match) {
      answer = Ancestor{true, (res & litehtml::select_match_pseudo_class) != 0};
      break;
    }
    node = std::move(parent);
  }
  if (ancestors_.size() + passed.size() >= kMaxKept) release(ancestors_);
  for (const element* e : passed) ancestors_[Key{&selector, e, pseudo}] = answer;
  work_ += kKeptWork * passed.size();
  passWork_ += kKeptWork * passed.size();
  return answer;
}

StyleMatching::Places& StyleMatching::placesOf(const element& parent) {
  Places& places = places_[&parent];
  auto& children = HtmlTagAccess::children(const_cast<element&>(parent));
  const element* front = children.empty() ? nullptr : children.front().get();
  const element* back = children.empty() ? nullptr : children.back().get();
  if (places.version != 0 && places.size == children.size() && places.front == front &&
      places.back == back) {
    return places;
  }
  places.size = children.size();
  places.front = front;
  places.back = back;
  places.children.clear();
  places.ofTag.clear();
  places.tagCount.clear();
  places.index.clear();
  std::unordered_map<std::string_view, int> tags;
  for (const auto& child : children) {
    if (child->get_display() == litehtml::display_inline_text) continue;
    const char* tag = child->get_tagName();
    places.index[child.get()] = static_cast<int>(places.children.size());
    places.children.push_back(child.get());
    places.ofTag.push_back(++tags[tag != nullptr ? tag : ""]);
  }
  for (const element* child : places.children) {
    const char* tag = child->get_tagName();
    places.tagCount.push_back(tags[tag != nullptr ? tag : ""]);
  }
  places.version = ++versions_;
  work_ += children.size();
  passWork_ += children.size();
  return places;
}

long StyleMatching::placeOf(const element& parent, const element& el, Places*& places) {
  places = &placesOf(parent);
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto it = places->index.find(&el);
    if (it != places->index.end() &&
        places->children[static_cast<std::size_t>(it->second)] == &el) {
      return it->second;
    }
    // Replaced in the middle without changing the ends: count the children again.
    places->version = 0;
    places = &placesOf(parent);
  }
  return -1;
}

bool StyleMatching::isNthChild(const element& parent, const element::ptr& el, int num, int off,
                               bool ofType, bool fromEnd) {
  if (!el) return false;
  Places* places = nullptr;
  const long at = placeOf(parent, *el, places);
  if (at < 0) return false;
  const auto i = static_cast<std::size_t>(at);
  int place = ofType ? places->ofTag[i] : static_cast<int>(i) + 1;
  if (fromEnd) {
    const int all = ofType ? places->tagCount[i] : static_cast<int>(places->children.size());
    place = all - place + 1;
  }
  if (num != 0) return place - off >= 0 && (place - off) % num == 0;
  return place == off;
}

bool StyleMatching::isOnlyChild(const element& parent, const element::ptr& el, bool ofType) {
  if (!el) return false;
  Places* places = nullptr;
  const long at = placeOf(parent, *el, places);
  if (!ofType) return places->children.size() <= 1;
  if (at >= 0) return places->tagCount[static_cast<std::size_t>(at)] <= 1;
  const std::string_view tag = el->get_tagName() != nullptr ? el->get_tagName() : "";
  int count = 0;
  for (const element* child : places->children) {
    if (tag == (child->get_tagName() != nullptr ? child->get_tagName() : "")) ++count;
  }
  return count <= 1;
}

}  // namespace kit
