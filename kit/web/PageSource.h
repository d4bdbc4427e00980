#pragma once
// A page's HTML made ready for layout. The HTML5 parser reads it once, within a memory budget,
// to find the inline scripts (layout keeps no script text) and what the page asks of the layout.
// A page within every limit goes to the layout engine as it came. Otherwise it is written out
// again from the parsed tree (see PageRewriter): everything below kMaxDepth reduced to its text
// (the layout engine walks the tree recursively, and deeper would exhaust its stack), nothing
// past the element budget, tables past their budget as blocks, numbers in attributes held to
// their limits. The page shows what it can and never crashes. Nesting far deeper than that is
// cut before the parser even runs, because the parser slows down with the square of the depth.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

struct PageSource {
  static constexpr int kMaxDepth = 64;
  // Before the parser runs, tags nested deeper than this by a simple count of open tags are
  // dropped (their text stays): the parser's time grows with the square of the depth.
  static constexpr int kMaxScannedDepth = 256;
  // The elements a page may build, the ones the parser makes up included (each paragraph opens
  // again the formatting elements left open before it). The layout engine takes about 1.3 KB
  // and 15-20 µs for a paragraph element with its text (most of it its style look-ups): 60,000
  // of them come to about 160 MB and 1.3 s. The largest real pages have a few tens of thousands.
  static constexpr size_t kMaxElements = 60000;
  // The pieces of text the layout engine may make, one for every word and every run of blanks.
  // Each costs about 350 bytes at the layout's peak: its element (about 256 bytes) and its place
  // in its parent's list of children, which grows by copying while the text is split. 600,000
  // of them came to 205 MB, 500,000 come to 170 MB; a 1 MB page of ordinary prose has 400,000.
  static constexpr size_t kMaxTextPieces = 500000;
  // What the parser may hold while it reads a page: past it, the parse is abandoned and the
  // page cut to its first 1/kCutFactor, again until it fits. A page of 60,000 ordinary
  // elements needs about 20 MB.
  static constexpr size_t kMaxParserBytes = size_t{64} << 20;
  static constexpr size_t kCutFactor = 4;

  // What the layout engine gets: the page as it came, or its rewritten copy.
  std::string html;
  // The bodies of the inline <script> elements in document order (those with a src are not
  // fetched and have none), up to the element budget.
  std::vector<std::string> scripts;
  // The deepest element nesting found.
  int depth = 0;
  // The elements the parser built from the page (before any rewrite).
  size_t elements = 0;
  // Elements nested too deeply were reduced to their text.
  bool flattened = false;
  // The page's budgets and limits it went past, for the log ("its elements", ...).
  std::vector<std::string> limitsReached;

  static PageSource prepare(std::string_view html);
  // `html` (as prepare() made it) written again without its <style> elements.
  static std::string withoutStyleSheets(std::string_view html);
};

}  // namespace kit
