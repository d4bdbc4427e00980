#pragma once
// A page's HTML made ready for layout. The HTML5 parser reads it once to find the inline
// scripts (layout keeps no script text) and how deeply its elements nest. A document nested
// deeper than kMaxDepth would exhaust the stack of the layout engine, which walks the tree
// recursively, so it is written out again with everything below that depth reduced to its text:
// the page shows what it can and never crashes. Nesting far deeper than that is cut before the
// parser even runs, because the parser slows down with the square of the depth.

#include <string>
#include <string_view>
#include <vector>

namespace kit {

struct PageSource {
  static constexpr int kMaxDepth = 64;
  // Before the parser runs, tags nested deeper than this by a simple count of open tags are
  // dropped (their text stays): the parser's time grows with the square of the depth.
  static constexpr int kMaxScannedDepth = 256;

  // What the layout engine gets: the page as it came, or its flattened copy.
  std::string html;
  // The bodies of the inline <script> elements in document order (those with a src are not
  // fetched and have none).
  std::vector<std::string> scripts;
  // The deepest element nesting found.
  int depth = 0;
  bool flattened = false;

  static PageSource prepare(std::string_view html);
};

}  // namespace kit
