#include "kit/web/PageSource.h"

#include <gumbo.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace kit {

namespace {

struct OutputDeleter {
  void operator()(GumboOutput* output) const {
    if (output != nullptr) gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
};

bool isElement(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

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

void appendEscaped(std::string& out, const char* text, bool attribute) {
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    switch (*p) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        if (attribute) {
          out += "&quot;";
          break;
        }
        [[fallthrough]];
      default:
        out += *p;
    }
  }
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

const GumboVector* childrenOf(const GumboNode* node) {
  if (node->type == GUMBO_NODE_DOCUMENT) return &node->v.document.children;
  if (isElement(node)) return &node->v.element.children;
  return nullptr;
}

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

// The document written out again, every element below kMaxDepth replaced by its text.
std::string flatten(const GumboNode* root) {
  std::string out = "<!DOCTYPE html>";
  struct Frame {
    const GumboNode* node;
    int depth;
    bool closing;
    bool raw;  // inside <script> or <style>
  };
  std::vector<Frame> stack{{root, 0, false, false}};
  while (!stack.empty()) {
    Frame frame = stack.back();
    stack.pop_back();
    const GumboNode* node = frame.node;
    if (frame.closing) {
      out += "</" + tagName(node->v.element) + ">";
      continue;
    }
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:
        if (frame.raw) {
          out += node->v.text.text;
        } else {
          appendEscaped(out, node->v.text.text, false);
        }
        continue;
      case GUMBO_NODE_COMMENT:
        continue;
      default:
        break;
    }
    const bool element = isElement(node);
    const bool deep = frame.depth > PageSource::kMaxDepth;
    bool raw = frame.raw;
    if (element && !deep) {
      const GumboElement& e = node->v.element;
      out += "<" + tagName(e);
      for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        std::string name;
        for (const char* p = attribute->name; *p != '\0'; ++p) {
          const char c = *p;
          if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') name += c;
        }
        if (name.empty()) continue;
        out += " " + name + "=\"";
        appendEscaped(out, attribute->value, true);
        out += "\"";
      }
      out += ">";
      raw = isRawText(e.tag);
      if (!isVoid(e.tag)) stack.push_back({node, frame.depth, true, false});
    } else if (element && isRawText(node->v.element.tag)) {
      continue;  // below the limit a script or style is dropped, not shown as text
    }
    if (const GumboVector* children = childrenOf(node)) {
      for (unsigned i = children->length; i > 0; --i) {
        stack.push_back(
            {static_cast<const GumboNode*>(children->data[i - 1]), frame.depth + 1, false, raw});
      }
    }
  }
  return out;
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

}  // namespace

PageSource PageSource::prepare(std::string_view original) {
  PageSource source;
  bool limited = false;
  std::string bounded = limitNesting(original, kMaxScannedDepth, limited);
  const std::string_view html = bounded;
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  std::unique_ptr<GumboOutput, OutputDeleter> output(
      gumbo_parse_with_options(&options, html.data(), html.size()));
  if (!output) {
    source.html = std::move(bounded);
    return source;
  }
  walk(output->document, [&source](const GumboNode* node, int depth) {
    if (!isElement(node)) return;
    source.depth = std::max(source.depth, depth);
    const GumboElement& element = node->v.element;
    if (element.tag == GUMBO_TAG_SCRIPT &&
        gumbo_get_attribute(&element.attributes, "src") == nullptr) {
      source.scripts.push_back(scriptText(node));
    }
  });
  if (source.depth > kMaxDepth) {
    source.html = flatten(output->document);
    source.flattened = true;
  } else {
    source.html = std::move(bounded);
    source.flattened = limited;
  }
  return source;
}

}  // namespace kit
