#include "kit/web/StyleSheetBudget.h"

#include <algorithm>
#include <cctype>

#include "kit/web/PageLimits.h"

namespace kit {

namespace {

constexpr std::string_view kBlank = " \n\r\t";

// `text` without its comments, as the engine takes them out: from each "/*" to the next "*/",
// or to the end, and a "/*" that taking one out makes is a comment too. The engine moves the
// rest of the sheet for each comment (and never ends on a blank and then "/*" with no end).
std::string withoutComments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '*' && !out.empty() && out.back() == '/') {
      out.pop_back();
      const std::size_t end = text.find("*/", i + 1);
      if (end == std::string_view::npos) break;
      i = end + 2;
      continue;
    }
    out += text[i++];
  }
  return out;
}

// Where the bracket opened at `open` closes, counting only `open`'s kind as the engine counts;
// npos when it does not close before `end`.
std::size_t closing(std::string_view text, std::size_t open, std::size_t end) {
  const char opener = text[open];
  const char closer = opener == '{' ? '}' : opener == '(' ? ')' : ']';
  std::size_t depth = 0;
  for (std::size_t i = open; i < end; ++i) {
    if (text[i] == opener) {
      ++depth;
    } else if (text[i] == closer && --depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// How deep braces nest in `text`.
std::size_t braceDepth(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  for (char c : text) {
    if (c == '{') deepest = std::max(deepest, ++depth);
    if (c == '}' && depth > 0) --depth;
  }
  return deepest;
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \n\r\t\f");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \n\r\t\f") - first + 1);
}

bool isCombinator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '>' || c == '+' ||
         c == '~';
}

bool endsWithNot(std::string_view text, std::size_t at) {
  if (at < 4) return false;
  const std::string_view name = text.substr(at - 4, 4);
  return name[0] == ':' && std::tolower(static_cast<unsigned char>(name[1])) == 'n' &&
         std::tolower(static_cast<unsigned char>(name[2])) == 'o' &&
         std::tolower(static_cast<unsigned char>(name[3])) == 't';
}

// How deep `:not(` nests in `selector`.
std::size_t notNesting(std::string_view selector) {
  std::string nots;  // for each open bracket, whether it opened a :not
  std::size_t depth = 0, deepest = 0;
  for (std::size_t i = 0; i < selector.size(); ++i) {
    if (selector[i] == '(') {
      const bool isNot = endsWithNot(selector, i);
      nots += isNot ? '1' : '0';
      if (isNot) deepest = std::max(deepest, ++depth);
    } else if (selector[i] == ')' && !nots.empty()) {
      if (nots.back() == '1') --depth;
      nots.pop_back();
    }
  }
  return deepest;
}

// The compound selectors of `selector` as the engine splits it: at runs of combinators outside
// brackets and parentheses (each of which the engine passes over whole, to its close).
std::size_t steps(std::string_view selector) {
  std::size_t count = 1;
  bool inCombinator = false;
  for (std::size_t i = 0; i < selector.size(); ++i) {
    const char c = selector[i];
    if (isCombinator(c)) {
      if (!inCombinator) ++count;
      inCombinator = true;
      continue;
    }
    inCombinator = false;
    if (c == '(' || c == '[') {
      const std::size_t close = closing(selector, i, selector.size());
      if (close == std::string_view::npos) break;
      i = close;
    }
  }
  return count;
}

}  // namespace

std::string StyleSheetBudget::admit(std::string_view sheet) {
  std::string out;
  if (full_) {
    if (!trimmed(sheet).empty()) drop();
    return out;
  }
  const std::string text = withoutComments(sheet);
  rules(text, 0, text.size(), 0, out);
  return out;
}

bool StyleSheetBudget::rules(std::string_view text, std::size_t begin, std::size_t end,
                             std::size_t depth, std::string& out) {
  const PageLimits& limits = PageLimits::current();
  std::size_t pos = begin;
  while (true) {
    pos = text.find_first_not_of(kBlank, pos);
    if (pos == std::string_view::npos || pos >= end) return true;
    if (text[pos] == '}') {
      // A close with nothing open: the engine makes no rule of it.
      ++pos;
      continue;
    }
    if (text[pos] == '@') {
      std::size_t mark = text.find_first_of("{;", pos);
      if (mark >= end) return true;  // an at-rule with no end: the engine reads nothing of it
      if (text[mark] == ';') {
        if (!keep(text.substr(pos, mark + 1 - pos), out)) return false;
        pos = mark + 1;
        continue;
      }
      const std::size_t close = closing(text, mark, end);
      const std::size_t after = close == std::string_view::npos ? end : close + 1;
      const std::string_view rule = text.substr(pos, after - pos);
      // (The engine reads only `@media` blocks; the braces in another at-rule count as nesting.)
      const bool media = text.substr(pos, 6) == "@media";
      if (depth + (media ? 1 : braceDepth(rule)) > limits.blockNesting) {
        drop();
      } else if (media) {
        // The engine reads the block to its last close (a block with no end: to the sheet's).
        std::size_t last = rule.rfind('}');
        last = last == std::string_view::npos || pos + last <= mark ? end : pos + last;
        if (!keep(text.substr(pos, mark + 1 - pos), out)) return false;
        const bool more = rules(text, mark + 1, last, depth + 1, out);
        out += '}';
        if (!more) return false;
      } else if (!keep(rule, out)) {
        return false;
      }
      if (close == std::string_view::npos) return true;
      pos = after;
      continue;
    }
    // A rule: its selectors to the first "{", its declarations to the first "}" after.
    const std::size_t open = text.find_first_of("{}", pos);
    if (open >= end) return true;  // no declarations: the engine reads nothing of it
    if (text[open] == '}') {
      // A close before any open: the engine makes no rule that can match of what comes before.
      pos = open + 1;
      continue;
    }
    const std::size_t close = text.find('}', open);
    if (close >= end) return true;  // declarations with no end: the engine drops them
    if (depth + 1 > limits.blockNesting || !selectorsWithin(text.substr(pos, open - pos))) {
      drop();
    } else if (!keep(text.substr(pos, close + 1 - pos), out)) {
      return false;
    }
    pos = close + 1;
  }
}

bool StyleSheetBudget::selectorsWithin(std::string_view prelude) {
  // The engine splits the selectors at each comma outside double quotes.
  std::size_t start = 0;
  for (std::size_t i = 0; i <= prelude.size(); ++i) {
    if (i < prelude.size() && prelude[i] == '"') {
      const std::size_t quote = prelude.find('"', i + 1);
      i = quote == std::string_view::npos ? prelude.size() - 1 : quote;
      continue;
    }
    if (i == prelude.size() || prelude[i] == ',') {
      if (!selectorWithin(trimmed(prelude.substr(start, i - start)))) return false;
      start = i + 1;
    }
  }
  return true;
}

bool StyleSheetBudget::selectorWithin(std::string_view selector) {
  const PageLimits& limits = PageLimits::current();
  return selector.size() <= limits.selectorBytes && steps(selector) <= limits.selectorSteps &&
         notNesting(selector) <= limits.notNesting;
}

bool StyleSheetBudget::keep(std::string_view item, std::string& out) {
  if (bytes_ + item.size() > PageLimits::current().sheetBytes) {
    full_ = true;
    drop();
    return false;
  }
  bytes_ += item.size();
  out.append(item);
  out += '\n';
  return true;
}

void StyleSheetBudget::drop() { ++dropped_; }

}  // namespace kit
