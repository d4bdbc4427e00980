#include "kit/web/PageSource.h"

#include <gumbo.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "kit/web/GumboTree.h"
#include "kit/web/PageLimits.h"
#include "kit/web/PageRewriter.h"
#include "kit/web/ParserArena.h"
#include "kit/web/TableBudget.h"

namespace kit {

namespace {

using gumbo_tree::childrenOf;
using gumbo_tree::isElement;

// Walks the tree without recursion: the tree may be as deep as the input is long.
template <typename Visit>
void walk(const GumboNode* root, Visit visit) {
  std::vector<std::pair<const GumboNode*, int>> stack{{root, 0}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    visit(node, depth);
    if (const GumboVector* children = childrenOf(node)) {
      for (unsigned i = children->length; i > 0; --i) {
        stack.emplace_back(static_cast<const GumboNode*>(children->data[i - 1]), depth + 1);
      }
    }
  }
}

std::string scriptText(const GumboNode* script) {
  std::string text;
  const GumboVector& children = script->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_CDATA ||
        child->type == GUMBO_NODE_WHITESPACE) {
      text += child->v.text.text;
    }
  }
  return text;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string lowerName(std::string_view text, size_t& i) {
  std::string name;
  while (i < text.size() &&
         (isLetter(text[i]) || (text[i] >= '0' && text[i] <= '9') || text[i] == '-')) {
    name += static_cast<char>(text[i] >= 'A' && text[i] <= 'Z' ? text[i] - 'A' + 'a' : text[i]);
    ++i;
  }
  return name;
}

// Elements that never hold others, or whose end tag may be left out (they close themselves, so
// they never nest deeply).
bool neverNests(const std::string& name) {
  static const char* const names[] = {
      "area",  "base",     "br",      "col",    "embed",    "hr",  "img", "input", "link",
      "meta",  "param",    "source",  "track",  "wbr",      "p",   "li",  "dt",    "dd",
      "td",    "th",       "tr",      "option", "optgroup", "rt",  "rp",  "tbody", "thead",
      "tfoot", "colgroup", "caption", "html",   "head",     "body"};
  for (const char* n : names) {
    if (name == n) return true;
  }
  return false;
}

// The HTML5 parser needs time that grows with the square of the nesting depth, so a page of a
// few hundred kilobytes of open tags would hold the app for minutes. This linear pass counts the
// open elements as the tags go and drops the tags (not the text) of everything nested deeper
// than `limit`; pages that nest sanely come out unchanged.
std::string limitNesting(std::string_view html, int limit, bool& changed) {
  std::string out;
  out.reserve(html.size());
  int open = 0;
  size_t i = 0;
  changed = false;
  while (i < html.size()) {
    const char c = html[i];
    if (c != '<') {
      const size_t next = std::min(html.find('<', i), html.size());
      out.append(html.substr(i, next - i));
      i = next;
      continue;
    }
    if (html.compare(i, 4, "<!--") == 0) {
      const size_t end = html.find("-->", i + 4);
      const size_t stop = end == std::string_view::npos ? html.size() : end + 3;
      out.append(html.substr(i, stop - i));
      i = stop;
      continue;
    }
    const bool closing = i + 1 < html.size() && html[i + 1] == '/';
    size_t j = i + (closing ? 2 : 1);
    if (j >= html.size() || !isLetter(html[j])) {
      out += c;
      ++i;
      continue;
    }
    const std::string name = lowerName(html, j);
    // The end of the tag, past quoted attribute values.
    char quote = 0;
    while (j < html.size() && (quote != 0 || html[j] != '>')) {
      if (quote != 0 && html[j] == quote) {
        quote = 0;
      } else if (quote == 0 && (html[j] == '"' || html[j] == '\'')) {
        quote = html[j];
      }
      ++j;
    }
    const size_t stop = j < html.size() ? j + 1 : html.size();
    const bool selfClosing = stop >= 2 && html[stop - 2] == '/';
    bool keep = true;
    if (!neverNests(name) && !selfClosing) {
      if (closing) {
        keep = open <= limit;
        open = std::max(0, open - 1);
      } else {
        ++open;
        keep = open <= limit;
      }
    }
    if (keep) {
      out.append(html.substr(i, stop - i));
    } else {
      changed = true;
    }
    i = stop;
    // Raw text: what a script, style, title or textarea holds is no markup.
    if (!closing &&
        (name == "script" || name == "style" || name == "textarea" || name == "title")) {
      const std::string end = "</" + name;
      size_t k = stop;
      while (k < html.size()) {
        k = html.find("</", k);
        if (k == std::string_view::npos) break;
        bool match = k + end.size() <= html.size();
        for (size_t m = 0; match && m < end.size(); ++m) {
          char h = html[k + m];
          if (h >= 'A' && h <= 'Z') h = static_cast<char>(h - 'A' + 'a');
          match = h == end[m];
        }
        if (match) break;
        k += 2;
      }
      const size_t rawEnd = k == std::string_view::npos ? html.size() : k;
      out.append(html.substr(stop, rawEnd - stop));
      i = rawEnd;
    }
  }
  return out;
}

// The elements a page's markup makes the parser build, or nullopt when the parse passes the
// parser's memory budget.
std::optional<size_t> builtElements(std::string_view html) {
  ParserArena arena(PageSource::kMaxParserBytes);
  GumboOutput* output = arena.parse(html);
  if (output == nullptr) return std::nullopt;
  size_t elements = 0;
  walk(output->document, [&elements](const GumboNode* node, int) {
    if (isElement(node)) ++elements;
  });
  return elements;
}

}  // namespace

PageSource PageSource::prepare(std::string_view original) {
  PageSource source;
  const std::size_t maxElements = PageLimits::current().elements;
  const std::size_t maxTextPieces = PageLimits::current().textPieces;
  bool limited = false;
  std::string bounded = limitNesting(original, kMaxScannedDepth, limited);
  std::string_view html = bounded;
  ParserArena arena(kMaxParserBytes);
  GumboOutput* output = arena.parse(html);
  // Markup that needs more of the parser than its budget is cut to a beginning that does not:
  // the page shows as far as that goes.
  bool cut = false;
  while (output == nullptr && !html.empty()) {
    html = html.substr(0, html.size() / kCutFactor);
    output = arena.parse(html);
    cut = true;
  }
  if (output == nullptr) return source;
  bool clamped = false;
  size_t pieces = 0;
  walk(output->document, [&](const GumboNode* node, int depth) {
    if (!isElement(node)) {
      const bool text = node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
                        node->type == GUMBO_NODE_CDATA;
      const bool raw = node->parent != nullptr && isElement(node->parent) &&
                       (node->parent->v.element.tag == GUMBO_TAG_SCRIPT ||
                        node->parent->v.element.tag == GUMBO_TAG_STYLE);
      if (text && !raw) pieces += PageRewriter::textPieces(node->v.text.text);
      return;
    }
    ++source.elements;
    source.depth = std::max(source.depth, depth);
    const GumboElement& element = node->v.element;
    if (element.tag == GUMBO_TAG_SCRIPT && source.elements <= maxElements &&
        gumbo_get_attribute(&element.attributes, "src") == nullptr) {
      source.scripts.push_back(scriptText(node));
    }
    for (unsigned i = 0; i < element.attributes.length && !clamped; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
      clamped = PageRewriter::clampedAttribute(attribute->name, attribute->value).has_value();
    }
  });
  const std::unordered_set<const GumboNode*> blockTables =
      TableBudget::tablesAsBlocks(output->document);
  const bool rewrite = source.depth > kMaxDepth || source.elements > maxElements ||
                       pieces > maxTextPieces || clamped || !blockTables.empty();
  source.flattened = limited || source.depth > kMaxDepth;
  if (cut) {
    source.limitsReached.push_back("the parser's memory (cut to its first " +
                                   std::to_string(html.size()) + " bytes)");
  }
  if (source.elements > maxElements) source.limitsReached.push_back("its elements");
  if (pieces > maxTextPieces) source.limitsReached.push_back("its words and blanks");
  if (!blockTables.empty()) {
    source.limitsReached.push_back("its table layout (" + std::to_string(blockTables.size()) +
                                   " tables laid out as blocks)");
  }
  if (clamped) source.limitsReached.push_back("the numbers of its attributes (clamped)");
  if (!rewrite) {
    source.html = std::string(html);
    return source;
  }
  PageRewriter::Limits limits;
  limits.maxDepth = kMaxDepth;
  limits.maxElements = maxElements;
  limits.maxTextPieces = maxTextPieces;
  limits.blockTables = &blockTables;
  source.html = PageRewriter::write(output->document, limits);
  // The layout engine parses the rewritten page again. Every element in it is closed, so that
  // parse builds what was written; should some markup still build more, only its text is shown.
  const auto built = builtElements(source.html);
  if (!built || *built > maxElements + maxElements / 10) {
    limits.textOnly = true;
    source.html = PageRewriter::write(output->document, limits);
    source.limitsReached.push_back("what its rewrite built (shown as text)");
  }
  return source;
}

std::string PageSource::withoutStyleSheets(std::string_view html) {
  ParserArena arena(kMaxParserBytes);
  GumboOutput* output = arena.parse(html);
  if (output == nullptr) return std::string();
  PageRewriter::Limits limits;
  limits.maxDepth = kMaxDepth;
  limits.maxElements = PageLimits::current().elements;
  limits.maxTextPieces = PageLimits::current().textPieces;
  limits.styleSheets = false;
  return PageRewriter::write(output->document, limits);
}

}  // namespace kit
