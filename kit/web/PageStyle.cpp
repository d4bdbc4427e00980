/*
 * Makes the element objects the layout engine asks for, each an engine kind wrapped in
 * StyledElement so its style questions come back to this PageStyle, and acts once the engine has
 * read an element's styles. create() picks the kind by exact tag name from a fixed table: "style"
 * gets a StyleSheetElement tied to the sheet budget, and any other tag, a null one included,
 * becomes a plain html_tag. styled() holds the lengths of the element and of a pseudo-element at
 * either end of its children. For the root it also fits the page's CSS tables to their budget,
 * then counts and logs those laid out as blocks.
 */
#include "kit/web/PageStyle.h"

#include <litehtml/el_anchor.h>
#include <litehtml/el_base.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_link.h>
#include <litehtml/el_para.h>
#include <litehtml/el_script.h>
#include <litehtml/el_style.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_title.h>
#include <litehtml/el_tr.h>

#include <cstring>
#include <string>

#include "kit/foundation/Log.h"
#include "kit/web/HtmlTagAccess.h"
#include "kit/web/StyleLengths.h"
#include "kit/web/StyleSheetElement.h"
#include "kit/web/StyledElement.h"

namespace kit {

namespace {

// One instantiation per engine kind, so the table in create() can hold plain function pointers of
// one signature.
template <typename Kind>
std::shared_ptr<litehtml::element> make(PageStyle& style,
                                        const std::shared_ptr<litehtml::document>& doc) {
  return std::make_shared<StyledElement<Kind>>(style, doc);
}

bool isPseudoElement(const litehtml::element& el) {
  const char* tag = el.get_tagName();
  // Only names that begin with "::", such as "::before", count as pseudo-elements.
  return tag != nullptr && std::strncmp(tag, "::", 2) == 0;
}

}  // namespace

std::shared_ptr<litehtml::element> PageStyle::create(
    const char* tag, const std::shared_ptr<litehtml::document>& doc) {
  // The kinds the engine makes for these tags; every other tag is a plain element.
  struct Kind {
    const char* tag;
    std::shared_ptr<litehtml::element> (*make)(PageStyle&,
                                               const std::shared_ptr<litehtml::document>&);
  };
  static const Kind kinds[] = {
      {"br", make<litehtml::el_break>},  {"p", make<litehtml::el_para>},
      {"img", make<litehtml::el_image>}, {"table", make<litehtml::el_table>},
      {"td", make<litehtml::el_td>},     {"th", make<litehtml::el_td>},
      {"link", make<litehtml::el_link>}, {"title", make<litehtml::el_title>},
      {"a", make<litehtml::el_anchor>},  {"tr", make<litehtml::el_tr>},
      {"base", make<litehtml::el_base>}, {"body", make<litehtml::el_body>},
      {"div", make<litehtml::el_div>},   {"script", make<litehtml::el_script>},
      {"font", make<litehtml::el_font>},
  };
  // Checked before the table because a style element also needs sheets_, which the table's
  // signature cannot pass.
  if (tag != nullptr && std::strcmp(tag, "style") == 0) {
    return std::make_shared<StyledElement<StyleSheetElement>>(*this, doc, sheets_);
  }
  if (tag != nullptr) {
    for (const Kind& kind : kinds) {
      // strcmp is exact and case-sensitive; the first entry that matches wins.
      if (std::strcmp(tag, kind.tag) == 0) return kind.make(*this, doc);
    }
  }
  return make<litehtml::html_tag>(*this, doc);
}

void PageStyle::styled(litehtml::html_tag& tag, bool root) {
  StyleLengths::hold(tag);
  // The engine's own ::before and ::after are no elements of ours: their lengths are held here.
  auto& children = HtmlTagAccess::children(tag);
  // Only the first and last children are looked at, where ::before and ::after sit; with a single
  // child the same element is looked at twice.
  for (const auto& child : {children.empty() ? nullptr : children.front(),
                            children.empty() ? nullptr : children.back()}) {
    if (!child || !isPseudoElement(*child)) continue;
    // A pseudo-element that is not an html_tag is skipped.
    if (auto* pseudo = dynamic_cast<litehtml::html_tag*>(child.get())) StyleLengths::hold(*pseudo);
  }
  // The table budget is applied once per page, when the root's styles are read.
  if (!root) return;
  // fit() returns how many tables it turned into blocks; the total adds up across calls.
  const std::size_t blocks = tables_.fit(tag);
  if (blocks > 0) {
    tablesAsBlocks_ += blocks;
    log::warning("Web page: past the budget of its table layout; " + std::to_string(blocks) +
                 " tables made with its style sheet laid out as blocks");
  }
}

}  // namespace kit
