#pragma once
// Every element of a page is one of the layout engine's own kinds wrapped in StyledElement,
// which hands the engine's style questions to the page's PageStyle: selector matching
// (StyleMatching, linear where the engine's own is exponential), and what follows reading an
// element's styles (its lengths held to their limits, tables made with CSS under the page's
// table budget). A style pass over the page begins and ends at its root element.

#include <memory>
#include <type_traits>
#include <utility>

// litehtml's element headers need its main header first.
#include <litehtml/litehtml.h>

#include "kit/web/PageStyle.h"

namespace kit {

template <typename Base>
class StyledElement : public Base {
 public:
  template <typename... Args>
  explicit StyledElement(PageStyle& style, Args&&... args)
      : Base(std::forward<Args>(args)...), style_(style) {}

  int select(const litehtml::css_selector& selector, bool pseudo) override {
    return style_.matching().select(*this, selector, pseudo);
  }
  int select(const litehtml::css_element_selector& selector, bool pseudo) override {
    style_.matching().count(selector);
    const int result = Base::select(selector, pseudo);
    style_.matching().counted();
    return result;
  }
  bool is_nth_child(const litehtml::element::ptr& el, int num, int off,
                    bool ofType) const override {
    return style_.matching().isNthChild(*this, el, num, off, ofType, false);
  }
  bool is_nth_last_child(const litehtml::element::ptr& el, int num, int off,
                         bool ofType) const override {
    return style_.matching().isNthChild(*this, el, num, off, ofType, true);
  }
  bool is_only_child(const litehtml::element::ptr& el, bool ofType) const override {
    return style_.matching().isOnlyChild(*this, el, ofType);
  }

  void apply_stylesheet(const litehtml::css& stylesheet) override {
    if (this->have_parent()) {
      Base::apply_stylesheet(stylesheet);
      return;
    }
    // The engine applies its master style sheet first, then the page's.
    style_.matching().beginPass(appliedSheets_++ > 0);
    Base::apply_stylesheet(stylesheet);
    style_.matching().endPass();
  }
  void refresh_styles() override {
    if (this->have_parent()) {
      Base::refresh_styles();
      return;
    }
    style_.matching().beginPass(false);
    Base::refresh_styles();
    style_.matching().endPass();
  }
  void parse_styles(bool reparse) override {
    Base::parse_styles(reparse);
    // (<script> and <style> hold no styles of their own.)
    if constexpr (std::is_base_of_v<litehtml::html_tag, Base>) {
      style_.styled(*this, !this->have_parent());
    }
  }

  void set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* value) override {
    Base::set_attr(name, value);
    style_.matching().changed();
  }
  bool set_class(const litehtml::tchar_t* name, bool add) override {
    const bool changed = Base::set_class(name, add);
    style_.matching().changed();
    return changed;
  }
  bool set_pseudo_class(const litehtml::tchar_t* name, bool add) override {
    const bool changed = Base::set_pseudo_class(name, add);
    style_.matching().changed();
    return changed;
  }

 private:
  PageStyle& style_;
  int appliedSheets_ = 0;
};

}  // namespace kit
