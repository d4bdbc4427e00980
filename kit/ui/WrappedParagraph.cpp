#include "kit/ui/WrappedParagraph.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "kit/foundation/Strings.h"

namespace kit {

namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool wraps(const TextLayoutParams& params) {
  return std::isfinite(params.maxWidth) && params.maxWidth > 0 &&
         !(params.numberOfLines == 1 && params.lineBreakMode == LineBreakMode::Clipping);
}

}  // namespace

WrappedParagraph::WrappedParagraph(std::string text, const TextLayoutParams& params,
                                   size_t chunkBytes)
    : text_(std::move(text)), chunkBytes_(std::max<size_t>(1, chunkBytes)) {
  layOutFrom(0, 0, 0, 0, {}, 0, 0, 0, params);
  stack(params);
}

void WrappedParagraph::edit(std::string text, const TextLayoutParams& params) {
  const std::string old = std::exchange(text_, std::move(text));
  // The bytes the edit kept at either end, cut at characters.
  const size_t most = std::min(old.size(), text_.size());
  size_t head = 0;
  while (head < most && old[head] == text_[head]) ++head;
  while (head > 0 && head < text_.size() && isContinuationByte(text_[head])) --head;
  size_t tail = 0;
  while (tail < most - head && old[old.size() - 1 - tail] == text_[text_.size() - 1 - tail]) {
    ++tail;
  }
  while (tail > 0 && isContinuationByte(text_[text_.size() - tail])) --tail;
  const size_t editStart = utf16Length(std::string_view(text_).substr(0, head));
  const size_t editEnd = utf16Length(std::string_view(text_).substr(0, text_.size() - tail));
  const auto shift =
      static_cast<ptrdiff_t>(utf16Length(text_)) - static_cast<ptrdiff_t>(utf16Length(old));
  const auto shiftBytes = static_cast<ptrdiff_t>(text_.size()) - static_cast<ptrdiff_t>(old.size());

  // The edit can pull words back onto the line above its own; the lines before that stay.
  size_t from = chunkAt(editStart);
  const Chunk& at = chunks_[from];
  const std::vector<TextLine> lines = at.layout->lines();
  const size_t second = at.lead > 0 ? 2 : 1;
  const bool inFirstLine =
      lines.size() <= second || editStart + at.lead < at.start + lines[second].start;
  if (inFirstLine && from > 0) --from;
  const Chunk restart = chunks_[from];
  std::vector<Chunk> kept(chunks_.begin() + static_cast<ptrdiff_t>(from) + 1, chunks_.end());
  chunks_.resize(from);
  layOutFrom(restart.byte, restart.start, restart.lead, restart.leadBytes, std::move(kept), shift,
             shiftBytes, editEnd, params);
  stack(params);
}

void WrappedParagraph::layOutFrom(size_t byte, size_t start, size_t lead, size_t leadBytes,
                                  std::vector<Chunk> kept, ptrdiff_t shift, ptrdiff_t shiftBytes,
                                  size_t settled, const TextLayoutParams& params) {
  const bool wrapping = wraps(params);
  size_t probe = chunkBytes_;
  while (true) {
    size_t end = std::min(text_.size(), byte + probe);
    while (end < text_.size() && isContinuationByte(text_[end])) ++end;
    if (!wrapping) end = text_.size();
    Chunk chunk;
    const std::string piece = text_.substr(byte - leadBytes, end - byte + leadBytes);
    chunk.layout = TextMeasurer::current().layout(AttributedString(piece), params);
    chunk.start = start;
    chunk.byte = byte;
    const std::vector<TextLine> lines = chunk.layout->lines();
    // The line before the chunk, laid out with it, gives its first line the context that line
    // has in the whole paragraph (the script and font its first characters take on).
    const size_t first = lead > 0 ? 1 : 0;
    if (first == 1 && (lines.size() < 2 || lines[1].start != lead)) {
      lead = 0;  // the line before ends elsewhere: no context rather than a wrong one
      leadBytes = 0;
      continue;
    }
    chunk.lead = lead;
    chunk.leadBytes = leadBytes;
    chunk.top = first < lines.size() ? lines[first].top : 0;
    if (end == text_.size()) {
      chunk.height = chunk.layout->size().height - chunk.top;
      chunks_.push_back(std::move(chunk));
      return;
    }
    // The last two lines may break otherwise once the text goes on (where a line ends depends
    // on the characters after it, and so may its height); the lines before them stand. The
    // chunk keeps its layout with them, so that its last line is laid out, measured and tapped
    // as the line that wrapped it is.
    if (lines.size() < first + 3) {
      probe *= 2;
      continue;
    }
    size_t cut = lines.size() - 2;
    auto resumed = kept.end();
    for (size_t k = first + 1; k <= cut && !kept.empty(); ++k) {
      const auto at = static_cast<ptrdiff_t>(start + lines[k].start - lead);
      if (start + lines[k - 1].start - lead < settled) continue;
      auto it = std::lower_bound(kept.begin(), kept.end(), at, [&](const Chunk& c, ptrdiff_t i) {
        return static_cast<ptrdiff_t>(c.start) + shift < i;
      });
      if (it != kept.end() && static_cast<ptrdiff_t>(it->start) + shift == at) {
        cut = k;
        resumed = it;
        break;
      }
    }
    chunk.height = lines[cut].top - params.lineSpacing - chunk.top;
    chunks_.push_back(std::move(chunk));
    if (resumed != kept.end()) {
      for (auto it = resumed; it != kept.end(); ++it) {
        it->start = static_cast<size_t>(static_cast<ptrdiff_t>(it->start) + shift);
        it->byte = static_cast<size_t>(static_cast<ptrdiff_t>(it->byte) + shiftBytes);
        chunks_.push_back(std::move(*it));
      }
      return;
    }
    // The next chunk starts at the cut, with this chunk's last line before it.
    const size_t lastBytes = utf8OffsetOfUtf16Index(piece, lines[cut - 1].start);
    const size_t cutBytes = utf8OffsetOfUtf16Index(piece, lines[cut].start);
    start += lines[cut].start - lead;
    byte += cutBytes - leadBytes;
    lead = lines[cut].start - lines[cut - 1].start;
    leadBytes = cutBytes - lastBytes;
    probe = chunkBytes_;
  }
}

void WrappedParagraph::stack(const TextLayoutParams& params) {
  double y = 0;
  for (size_t i = 0; i < chunks_.size(); ++i) {
    if (i > 0) y += params.lineSpacing;
    chunks_[i].y = y;
    y += chunks_[i].height;
  }
  height_ = y;
}

std::vector<size_t> WrappedParagraph::chunkStarts() const {
  std::vector<size_t> starts;
  for (const Chunk& c : chunks_) starts.push_back(c.start);
  return starts;
}

size_t WrappedParagraph::chunkAt(size_t index) const {
  auto it = std::upper_bound(chunks_.begin(), chunks_.end(), index,
                             [](size_t i, const Chunk& c) { return i < c.start; });
  return static_cast<size_t>(it - chunks_.begin()) - 1;
}

Rect WrappedParagraph::caretRect(size_t index) const {
  const Chunk& c = chunks_[chunkAt(index)];
  return c.layout->caretRect(index - c.start + c.lead).offsetBy(0, c.y - c.top);
}

size_t WrappedParagraph::indexAt(Point point) const {
  // The chunk under the point; the first above the paragraph, the last below it.
  auto it = std::upper_bound(chunks_.begin(), chunks_.end(), point.y,
                             [](double y, const Chunk& c) { return y < c.y; });
  const Chunk& c = it == chunks_.begin() ? chunks_.front() : *(it - 1);
  const size_t index = c.layout->indexAt({point.x, point.y - c.y + c.top});
  return c.start + std::max(index, c.lead) - c.lead;
}

void WrappedParagraph::draw(cairo_t* cr, Point origin, double width, Color color,
                            const Rect& visible) const {
  for (const Chunk& c : chunks_) {
    if (c.y + c.height < visible.minY()) continue;
    if (c.y > visible.maxY()) break;
    // Without the lines its layout holds before and after it: the chunks around draw them.
    cairo_save(cr);
    cairo_rectangle(cr, origin.x - 1e4, origin.y + c.y, 2e4, c.height);
    cairo_clip(cr);
    c.layout->draw(cr, {origin.x, origin.y + c.y - c.top}, width, color);
    cairo_restore(cr);
  }
}

}  // namespace kit
