#pragma once
// Reads and writes the layout engine's per-element style state that it keeps protected: the
// computed display, the lengths read from style sheets and their values in pixels. The page's
// budgets (see PageStyle) set these after the engine has read the page's styles, on every
// element, the engine's own pseudo-elements and anonymous boxes included. A pointer to a
// protected member formed through a derived class may be used on any object of the base class.

// litehtml's headers need its main header first.
#include <litehtml/litehtml.h>

namespace kit {

struct HtmlTagAccess : litehtml::html_tag {
  HtmlTagAccess() = delete;

  static litehtml::style_display& display(litehtml::html_tag& tag) {
    return tag.*(&HtmlTagAccess::m_display);
  }
  static litehtml::elements_vector& children(litehtml::element& el) {
    return el.*(&HtmlTagAccess::m_children);
  }
  static litehtml::css_margins& cssMargins(litehtml::html_tag& tag) {
    return tag.*(&HtmlTagAccess::m_css_margins);
  }
  static litehtml::css_margins& cssPadding(litehtml::html_tag& tag) {
    return tag.*(&HtmlTagAccess::m_css_padding);
  }
  static litehtml::css_borders& cssBorders(litehtml::html_tag& tag) {
    return tag.*(&HtmlTagAccess::m_css_borders);
  }
  static litehtml::css_offsets& cssOffsets(litehtml::html_tag& tag) {
    return tag.*(&HtmlTagAccess::m_css_offsets);
  }
  static litehtml::css_length& cssWidth(litehtml::html_tag& tag) {
    return tag.*(&HtmlTagAccess::m_css_width);
  }
  static litehtml::css_length& cssHeight(litehtml::html_tag& tag) {
    return tag.*(&HtmlTagAccess::m_css_height);
  }
  static litehtml::css_length& cssMinWidth(litehtml::html_tag& tag) {
    return tag.*(&HtmlTagAccess::m_css_min_width);
  }
  static litehtml::css_length& cssMinHeight(litehtml::html_tag& tag) {
    return tag.*(&HtmlTagAccess::m_css_min_height);
  }
  static litehtml::css_length& cssMaxWidth(litehtml::html_tag& tag) {
    return tag.*(&HtmlTagAccess::m_css_max_width);
  }
  static litehtml::css_length& cssMaxHeight(litehtml::html_tag& tag) {
    return tag.*(&HtmlTagAccess::m_css_max_height);
  }
  static litehtml::css_length& cssTextIndent(litehtml::html_tag& tag) {
    return tag.*(&HtmlTagAccess::m_css_text_indent);
  }
  static litehtml::css_length& cssBorderSpacingX(litehtml::html_tag& tag) {
    return tag.*(&HtmlTagAccess::m_css_border_spacing_x);
  }
  static litehtml::css_length& cssBorderSpacingY(litehtml::html_tag& tag) {
    return tag.*(&HtmlTagAccess::m_css_border_spacing_y);
  }
  static int& borderSpacingX(litehtml::html_tag& tag) {
    return tag.*(&HtmlTagAccess::m_border_spacing_x);
  }
  static int& borderSpacingY(litehtml::html_tag& tag) {
    return tag.*(&HtmlTagAccess::m_border_spacing_y);
  }
  static int& lineHeight(litehtml::html_tag& tag) { return tag.*(&HtmlTagAccess::m_line_height); }
  static int fontSize(litehtml::html_tag& tag) { return tag.*(&HtmlTagAccess::m_font_size); }
  static litehtml::margins& margins(litehtml::element& el) {
    return el.*(&HtmlTagAccess::m_margins);
  }
  static litehtml::margins& padding(litehtml::element& el) {
    return el.*(&HtmlTagAccess::m_padding);
  }
  static litehtml::margins& borders(litehtml::element& el) {
    return el.*(&HtmlTagAccess::m_borders);
  }
};

}  // namespace kit
