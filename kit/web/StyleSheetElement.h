#pragma once
// A page's <style> element: its text goes to the layout engine as the page's StyleSheetBudget
// lets it.

#include <litehtml/litehtml.h>

// (after the engine's main header)
#include <litehtml/el_style.h>

#include <memory>
#include <string>

namespace kit {

class StyleSheetBudget;

class StyleSheetElement : public litehtml::el_style {
 public:
  StyleSheetElement(const std::shared_ptr<litehtml::document>& doc, StyleSheetBudget& budget);

  bool appendChild(const ptr& el) override;
  void parse_attributes() override;

 private:
  StyleSheetBudget& budget_;
  std::string text_;
};

}  // namespace kit
