#pragma once
// A long text laid out one paragraph (the text between line breaks) at a time, for a text view:
// a keystroke lays out again only the paragraph it changed, and drawing draws only the
// paragraphs in sight; a long paragraph is kept in chunks of lines (WrappedParagraph), so a
// keystroke in it lays out again only the lines it moved. Paragraphs stack without space between
// them, as the measurer stacks the lines of one layout. Positions are as in TextLayout: UTF-16
// units of the whole text, points from its top-left.

#include <memory>
#include <string>
#include <vector>

#include <cairo.h>

#include "kit/ui/TextMeasurer.h"
#include "kit/ui/WrappedParagraph.h"

namespace kit {

class ParagraphLayouts {
 public:
  // `chunkBytes`: about how much of a paragraph one layout holds.
  explicit ParagraphLayouts(size_t chunkBytes = WrappedParagraph::kChunkBytes)
      : chunkBytes_(chunkBytes) {}

  // Lays out `text`, keeping the layouts of paragraphs that are unchanged since the last call
  // with the same params and measurer.
  void update(const std::string& text, const TextLayoutParams& params);
  // Whether the last update was made with these params by the current measurer.
  bool isCurrent(const TextLayoutParams& params) const;

  // The paragraphs' height.
  double height() const { return height_; }
  // As TextLayout::caretRect and TextLayout::indexAt over the whole text.
  Rect caretRect(size_t index) const;
  size_t indexAt(Point point) const;
  // Draws the paragraphs that meet `visible` (in the text's coordinates) with the text's
  // top-left at `origin`.
  void draw(cairo_t* cr, Point origin, double width, Color color, const Rect& visible) const;

 private:
  struct Paragraph {
    std::unique_ptr<WrappedParagraph> lines;
    // Its first unit in the whole text, its top and its height.
    size_t start = 0;
    double y = 0;
    double height = 0;
  };
  // The paragraph that holds unit `index` (the one after a line break starts at it).
  const Paragraph& paragraphAt(size_t index) const;

  size_t chunkBytes_;
  std::vector<Paragraph> paragraphs_;
  TextLayoutParams params_;
  unsigned generation_ = 0;
  double height_ = 0;
};

}  // namespace kit
