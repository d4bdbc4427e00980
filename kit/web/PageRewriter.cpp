/*
 * Writes a parsed Gumbo document back out as HTML within a Limits budget. write() walks the tree
 * depth first on an explicit stack: for each shown element it writes the tag and attributes,
 * pushes a closing frame, then pushes the children. Text counts toward maxTextPieces through
 * textPrefix() and elements toward maxElements, and once either is spent nothing new is written.
 * Tag and attribute names are cut down to plain characters, values are escaped, and spans and
 * lengths are clamped by clampedAttribute().
 */
#include "kit/web/PageRewriter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/foundation/Strings.h"
#include "kit/web/GumboTree.h"

namespace kit {

namespace {

using gumbo_tree::childrenOf;
using gumbo_tree::isElement;

// Known tags use Gumbo's lowercase name. An unknown one keeps only letters, digits and '-' of its
// original text, lowercased, so "My_Tag" gives "mytag"; a name left empty becomes span.
std::string tagName(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  GumboStringPiece original = element.original_tag;
  gumbo_tag_from_original_text(&original);
  std::string name(original.data ? original.data : "", original.data ? original.length : 0);
  // Only a plain name survives the rewrite.
  std::string clean;
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (ok) clean += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return clean.empty() ? std::string("span") : clean;
}

bool isVoid(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_WBR:
      return true;
    default:
      return false;
  }
}

bool isRawText(GumboTag tag) { return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE; }

// What a table written as a block makes of its parts: a block each, and nothing of its columns.
enum class TablePart { none, block, dropped };

// Takes effect only inside a table marked in Limits::blockTables; elsewhere write() resets the
// result to none.
TablePart tablePart(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
      return TablePart::block;
    case GUMBO_TAG_COL:
    case GUMBO_TAG_COLGROUP:
      return TablePart::dropped;
    default:
      return TablePart::none;
  }
}

bool isLengthAttribute(std::string_view name) {
  static const char* const names[] = {"width",       "height", "border", "cellspacing",
                                      "cellpadding", "hspace", "vspace"};
  for (const char* n : names) {
    if (name == n) return true;
  }
  return false;
}

}  // namespace

// Example with max 1000: " +12abc" gives 12, "-3" or "0" gives 1, and "123456789" gives 1000. The
// n <= max check stops accumulating, so n stays below 10·max+10 however many digits follow.
long PageRewriter::span(const char* value, long max) {
  // HTML's rules for a non-negative integer: blanks, an optional sign, digits; what follows is
  // ignored. A value with no digits, or zero, is a span of one.
  const char* p = value == nullptr ? "" : value;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long n = 0;
  bool digits = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    digits = true;
    if (n <= max) n = n * 10 + (*p - '0');
  }
  if (!digits || negative || n < 1) return 1;
  return n > max ? max : n;
}

// A run of blanks is one piece and a run of other bytes is one piece. Each byte at or above 0xE0
// (the lead of a three- or four-byte UTF-8 character) is a piece by itself, and continuation bytes
// never start one. Example: "ab  cd" with maxPieces 2 gives pieces 2 and returns 4 bytes.
size_t PageRewriter::textPrefix(const char* text, size_t maxPieces, size_t& pieces) {
  pieces = 0;
  bool blank = false, word = false;
  const auto* begin = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* p = begin;
  for (; *p != 0; ++p) {
    const bool isBlank = *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f';
    bool starts = false;
    if (*p >= 0xE0) {
      starts = true;
      word = blank = false;
    } else {
      starts = isBlank ? !blank : !word && (*p & 0xC0) != 0x80;
      blank = isBlank;
      word = !isBlank;
    }
    if (starts) {
      if (pieces == maxPieces) break;
      ++pieces;
    }
  }
  return static_cast<size_t>(p - begin);
}

size_t PageRewriter::textPieces(const char* text) {
  size_t pieces = 0;
  textPrefix(text, static_cast<size_t>(-1), pieces);
  return pieces;
}

// nullopt keeps the value as written. colspan "3" is kept, and " 03" becomes "3".
std::optional<std::string> PageRewriter::clampedAttribute(std::string_view name,
                                                          std::string_view value) {
  const std::string text(value);
  if (name == "colspan" || name == "rowspan") {
    const long n = span(text.c_str(), name == "colspan" ? kMaxColspan : kMaxRowspan);
    // Anything but the plain number is written again: the layout reads the leading digits of
    // anything, past an int's range too.
    std::string plain = std::to_string(n);
    if (text == plain) return std::nullopt;
    return plain;
  }
  if (!isLengthAttribute(name)) return std::nullopt;
  // A length is read as a CSS number would be (exponents included), its unit after it.
  const char* start = text.c_str();
  char* end = nullptr;
  // strtod skips leading blanks and accepts "inf", which is clamped to kMaxLength with its unit.
  // "-5px" becomes "0px", and "auto" has no number and is kept.
  const double number = std::strtod(start, &end);
  if (end == start) return std::nullopt;
  const std::string unit(end);
  if (std::isnan(number) || number < 0) return "0" + unit;
  if (number <= kMaxLength) return std::nullopt;
  return std::to_string(static_cast<long>(kMaxLength)) + unit;
}

std::string PageRewriter::write(const GumboNode* document, const Limits& limits) {
  std::string out = "<!DOCTYPE html>";
  struct Frame {
    const GumboNode* node;
    int depth;
    bool blockTable;  // inside a table written as blocks
    bool closing;
    bool raw;          // inside <script> or <style>
    const char* name;  // what a closing frame writes when it is not the element's own name
  };
  // The closing frame is pushed before the children, and the children are pushed in reverse. So
  // the children pop in document order and the closing tag comes after them.
  std::vector<Frame> stack{{document, 0, false, false, false, nullptr}};
  size_t elements = 0;
  size_t pieces = 0;
  while (!stack.empty()) {
    Frame frame = stack.back();
    stack.pop_back();
    const GumboNode* node = frame.node;
    if (frame.closing) {
      out += "</";
      out += frame.name != nullptr ? std::string(frame.name) : tagName(node->v.element);
      out += ">";
      continue;
    }
    // Past the budget nothing more is written: the page ends where it was spent.
    if (elements >= limits.maxElements || pieces >= limits.maxTextPieces) continue;
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:
        if (frame.raw) {
          // Script and style text goes out unescaped and uncounted; text-only mode drops it.
          if (!limits.textOnly) out += node->v.text.text;
        } else {
          size_t written = 0;
          // The remaining allowance caps this node: the text is cut at a piece boundary, and every
          // later node is then skipped.
          const size_t bytes =
              textPrefix(node->v.text.text, limits.maxTextPieces - pieces, written);
          pieces += written;
          out += escapeHtml(std::string_view(node->v.text.text, bytes));
        }
        continue;
      case GUMBO_NODE_COMMENT:
        continue;
      default:
        break;
    }
    const bool element = isElement(node);
    bool raw = frame.raw;
    bool blockTable = frame.blockTable;
    if (element) {
      const GumboElement& e = node->v.element;
      // Elements deeper than maxDepth, or every element in text-only mode, lose their tags, but
      // their children are still walked so their text stays.
      const bool shown = !limits.textOnly && frame.depth <= limits.maxDepth;
      if (!shown && isRawText(e.tag)) continue;  // a script or style below the limit is dropped
      if (!limits.styleSheets && e.tag == GUMBO_TAG_STYLE) continue;
      TablePart part = TablePart::none;
      if (shown) {
        part = tablePart(e.tag);
        // A marked table turns itself and the table parts beneath it into divs. The flag passes
        // down to the descendants, so nested tables follow.
        if (e.tag == GUMBO_TAG_TABLE && !blockTable) {
          const bool marked = limits.blockTables != nullptr && limits.blockTables->count(node) > 0;
          blockTable = marked;
        }
        if (!blockTable) part = TablePart::none;
      }
      if (shown && part != TablePart::dropped) {
        ++elements;
        const char* blockName = part == TablePart::block ? "div" : nullptr;
        out += "<";
        out += blockName != nullptr ? std::string(blockName) : tagName(e);
        for (unsigned i = 0; i < e.attributes.length; ++i) {
          const auto* attribute = static_cast<const GumboAttribute*>(e.attributes.data[i]);
          std::string name;
          // Only lowercase letters, digits, '-' and '_' of the name are kept, and an attribute
          // whose name ends up empty is dropped.
          for (const char* p = attribute->name; *p != '\0'; ++p) {
            const char c = *p;
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') name += c;
          }
          if (name.empty()) continue;
          out += " " + name + "=\"";
          if (auto clamped = clampedAttribute(name, attribute->value)) {
            out += escapeHtml(*clamped);
          } else {
            out += escapeHtml(attribute->value);
          }
          out += "\"";
        }
        out += ">";
        raw = isRawText(e.tag);
        if (!isVoid(e.tag)) {
          // A table part written as a block closes with "div", matching its opening tag.
          stack.push_back({node, frame.depth, false, true, false, blockName});
        }
      }
    }
    if (const GumboVector* children = childrenOf(node)) {
      for (unsigned i = children->length; i > 0; --i) {
        stack.push_back({static_cast<const GumboNode*>(children->data[i - 1]), frame.depth + 1,
                         blockTable, false, raw, nullptr});
      }
    }
  }
  return out;
}

}  // namespace kit
