#pragma once
// One paragraph of a text view laid out as chunks of whole lines, so that an edit in a long
// paragraph lays out again only the lines it moved. Lines wrap greedily: where a line starts
// depends only on where the line before it started and on the text from there on. So an edit
// leaves every line before the one above it where it was; from there the paragraph is laid out
// again until a line starts where a kept chunk starts, moved by the edit's length, and from that
// chunk on the old layouts stand. A chunk ends only at a line start that a layout running two
// lines past it found, and is laid out after the line before it, so its lines break, stand and
// measure as in one layout of the whole paragraph.
// Positions are UTF-16 units of the paragraph and points from its top-left.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>

#include "kit/ui/TextMeasurer.h"

namespace kit {

class WrappedParagraph {
 public:
  // About this many bytes of text per chunk: a keystroke lays out a few chunks.
  static constexpr size_t kChunkBytes = 1500;

  // Lays out `text` (without line breaks) in chunks of about `chunkBytes`.
  WrappedParagraph(std::string text, const TextLayoutParams& params,
                   size_t chunkBytes = kChunkBytes);
  // Takes `text`, an edit of the current text, laying out again only the lines it moved.
  void edit(std::string text, const TextLayoutParams& params);

  const std::string& text() const { return text_; }
  // The height of its lines.
  double height() const { return height_; }
  // Where each chunk starts (units).
  std::vector<size_t> chunkStarts() const;
  // As TextLayout::caretRect and TextLayout::indexAt over the whole paragraph.
  Rect caretRect(size_t index) const;
  size_t indexAt(Point point) const;
  // Draws the chunks that meet `visible` (in the paragraph's coordinates).
  void draw(cairo_t* cr, Point origin, double width, Color color, const Rect& visible) const;

 private:
  struct Chunk {
    // Its lines, the line before them and the two after them (the first chunk has none
    // before, the last none after).
    std::shared_ptr<TextLayout> layout;
    // Its first unit and byte in the paragraph, its top and its height.
    size_t start = 0;
    size_t byte = 0;
    double y = 0;
    double height = 0;
    // The units and bytes of the line before it in its layout, and where its first line's top
    // is there.
    size_t lead = 0;
    size_t leadBytes = 0;
    double top = 0;
  };
  // Lays out the text from `byte` (unit `start`, a line start, after a line of `lead` units and
  // `leadBytes` bytes) to the end, or until a line that starts at or after unit `settled`,
  // after a line that does as well, starts where one of `kept` starts moved by `shift` units
  // (`shiftBytes` bytes): from there `kept` stands.
  void layOutFrom(size_t byte, size_t start, size_t lead, size_t leadBytes, std::vector<Chunk> kept,
                  ptrdiff_t shift, ptrdiff_t shiftBytes, size_t settled,
                  const TextLayoutParams& params);
  // Stacks the chunks and sums their heights.
  void stack(const TextLayoutParams& params);
  // The chunk that holds unit `index` (the one after a boundary starts at it).
  size_t chunkAt(size_t index) const;

  std::string text_;
  size_t chunkBytes_;
  std::vector<Chunk> chunks_;
  double height_ = 0;
};

}  // namespace kit
