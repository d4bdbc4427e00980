/*
 * Collects the text of a <style> element's children as they are appended, then passes it through
 * the page's StyleSheetBudget and gives the admitted sheet to the engine.
 */
#include "kit/web/StyleSheetElement.h"

#include "kit/web/StyleSheetBudget.h"

namespace kit {

StyleSheetElement::StyleSheetElement(const std::shared_ptr<litehtml::document>& doc,
                                     StyleSheetBudget& budget)
    : litehtml::el_style(doc), budget_(budget) {}

bool StyleSheetElement::appendChild(const ptr& el) {
  if (el) el->get_text(text_);
  return litehtml::el_style::appendChild(el);
}

void StyleSheetElement::parse_attributes() {
  const std::string sheet = budget_.admit(text_);
  // Emptied after use, so a later call admits no text twice.
  text_ = std::string();
  get_document()->add_stylesheet(sheet.c_str(), nullptr, get_attr("media"));
}

}  // namespace kit
