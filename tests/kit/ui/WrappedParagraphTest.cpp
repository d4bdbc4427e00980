// A long paragraph kept in chunks of lines stands where one layout of the whole paragraph puts
// it after any edit: the same line breaks, line heights, content height, caret rects and
// point-to-index answers, with the chunks around the edit laid out again and the rest moved.

#include "kit/ui/WrappedParagraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Strings.h"
#include "kit/ui/ParagraphLayouts.h"

namespace kit {
namespace {

// Small chunks, so a few hundred characters make many of them.
constexpr size_t kChunkBytes = 90;

void expectSameAsOneLayout(const ParagraphLayouts& chunked, const std::string& text,
                           const TextLayoutParams& params) {
  const auto whole = TextMeasurer::current().layout(AttributedString(text), params);
  ASSERT_NEAR(chunked.height(), whole->size().height, 0.01);
  double lineTop = -1;
  for (size_t i = 0; i <= utf16Length(text); ++i) {
    const Rect a = chunked.caretRect(i);
    const Rect b = whole->caretRect(i);
    ASSERT_NEAR(a.x(), b.x(), 0.01) << "at " << i;
    ASSERT_NEAR(a.y(), b.y(), 0.01) << "at " << i;
    ASSERT_NEAR(a.height(), b.height(), 0.01) << "at " << i;
    const Point middle{a.x(), a.y() + a.height() / 2};
    ASSERT_EQ(chunked.indexAt(middle), whole->indexAt(middle)) << "at " << i;
    if (a.y() != lineTop) {
      // A new line: a tap past its end and one before its start.
      lineTop = a.y();
      for (const double x : {-5.0, 1000.0}) {
        ASSERT_EQ(chunked.indexAt({x, middle.y}), whole->indexAt({x, middle.y}))
            << "line at " << i << ", x " << x;
      }
    }
  }
  EXPECT_EQ(chunked.indexAt({0, -50}), whole->indexAt({0, -50}));
  EXPECT_EQ(chunked.indexAt({1000, 1e6}), whole->indexAt({1000, 1e6}));
}

std::string repeated(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

// Paragraphs that wrap in different ways: CJK with punctuation that may not start a line, words
// of uneven lengths, and emoji sequences, flags and combining accents.
const std::vector<std::string>& paragraphs() {
  static const std::vector<std::string> texts = {
      repeated("今天去公园散步，看见一只猫在树上睡觉，路人都停下来拍照。", 12),
      repeated("The quick brown fox jumps over a lazy dog; extraordinarily long words, "
               "a b c, wrap too. ",
               6),
      repeated("😀 👨‍👩‍👧 🇨🇳🇺🇸 café cafe\u0301 👍🏽字字 ok ", 10),
  };
  return texts;
}

// The boundary at or before `index` between grapheme clusters of `text`.
size_t clusterBoundary(const std::string& text, size_t index) {
  size_t at = 0;
  for (const std::string& cluster : graphemeClusters(text)) {
    const size_t next = at + utf16Length(cluster);
    if (next > index) break;
    at = next;
  }
  return at;
}

std::string edited(const std::string& text, size_t at, size_t erase, const std::string& insert) {
  const size_t from = utf8OffsetOfUtf16Index(text, at);
  const size_t to = utf8OffsetOfUtf16Index(text, at + erase);
  return text.substr(0, from) + insert + text.substr(to);
}

template <typename Run>
void forEachMeasurer(Run run) {
  for (const bool pango : {false, true}) {
    SCOPED_TRACE(pango ? "pango" : "fixed metrics");
    std::unique_ptr<ScopedFixedTextMetrics> fixed;
    if (!pango) fixed = std::make_unique<ScopedFixedTextMetrics>();
    TextLayoutParams params;
    params.defaultFont = Font::systemFont(14);
    params.maxWidth = 150;
    run(params);
  }
}

TEST(WrappedParagraphTest, EditsLeaveTheParagraphWhereOneLayoutPutsIt) {
  enum class Anchor { Start, Middle, End, SecondChunk, LastChunk };
  struct Edit {
    const char* name;
    Anchor anchor;
    int offset;
    size_t erase;
    std::string insert;
  };
  const std::vector<Edit> edits = {
      {"typing at the start", Anchor::Start, 0, 0, "x"},
      {"typing in the middle", Anchor::Middle, 0, 0, "字"},
      {"typing at the end", Anchor::End, 0, 0, "。"},
      {"typing at a chunk's start", Anchor::SecondChunk, 0, 0, "x"},
      {"punctuation at a chunk's start", Anchor::LastChunk, 0, 0, "，"},
      {"typing before a chunk's start", Anchor::SecondChunk, -1, 0, "字"},
      {"deleting a chunk's first word", Anchor::SecondChunk, 0, 6, ""},
      {"deleting across a chunk boundary", Anchor::SecondChunk, -4, 12, ""},
      {"deleting before the last chunk", Anchor::LastChunk, -3, 3, ""},
      {"replacing a run by a shorter one", Anchor::Middle, -10, 25, "ab"},
      {"inserting a line break", Anchor::Middle, 0, 0, "\n"},
      {"inserting a line break at a chunk's start", Anchor::LastChunk, 0, 0, "\n"},
      {"pasting a long run", Anchor::Middle, 0, 0,
       repeated("粘贴的一段很长的文字，", 20) + " and words 😀 "},
      {"deleting to the end", Anchor::Middle, 0, 100000, ""},
  };
  forEachMeasurer([&](const TextLayoutParams& params) {
    for (const std::string& text : paragraphs()) {
      const std::vector<size_t> chunks = WrappedParagraph(text, params, kChunkBytes).chunkStarts();
      ASSERT_GE(chunks.size(), 4U);
      const size_t length = utf16Length(text);
      for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name + (" in " + text.substr(0, 12)));
        size_t at = 0;
        if (edit.anchor == Anchor::Middle) at = length / 2;
        if (edit.anchor == Anchor::End) at = length;
        if (edit.anchor == Anchor::SecondChunk) at = chunks[1];
        if (edit.anchor == Anchor::LastChunk) at = chunks.back();
        at = clusterBoundary(text, static_cast<size_t>(static_cast<long>(at) + edit.offset));
        const size_t erase = clusterBoundary(text, std::min(length, at + edit.erase)) - at;
        ParagraphLayouts chunked(kChunkBytes);
        chunked.update(text, params);
        const std::string after = edited(text, at, erase, edit.insert);
        chunked.update(after, params);
        expectSameAsOneLayout(chunked, after, params);
      }
    }
  });
}

TEST(WrappedParagraphTest, TypingAndDeletingKeepsTheParagraphWhereOneLayoutPutsIt) {
  // A member types into the middle, breaks the paragraph and joins it again, deletes, and types
  // near the end: each keystroke edits the chunks the one before left.
  forEachMeasurer([&](const TextLayoutParams& params) {
    for (const std::string& start : paragraphs()) {
      SCOPED_TRACE(start.substr(0, 12));
      std::string text = start;
      ParagraphLayouts chunked(kChunkBytes);
      chunked.update(text, params);
      size_t caret = clusterBoundary(text, utf16Length(text) / 3);
      // "\t": the member taps near the end, in chunks the keystrokes before moved.
      const std::vector<std::string> keys = {"字", "a",  " ",  "，", "😀",  "\n", "b",
                                             "\b", "\b", "\b", "\b", "\b", "c",  "。",
                                             "\b", "\t", "x",  "字", "\b"};
      for (const std::string& key : keys) {
        if (key == "\t") {
          caret = clusterBoundary(text, utf16Length(text) - 20);
          continue;
        }
        if (key == "\b") {
          const size_t before = clusterBoundary(text, caret - 1);
          text = edited(text, before, caret - before, "");
          caret = before;
        } else {
          text = edited(text, caret, 0, key);
          caret += utf16Length(key);
        }
        chunked.update(text, params);
        ASSERT_NO_FATAL_FAILURE(expectSameAsOneLayout(chunked, text, params))
            << "after " << key << " at " << caret;
      }
    }
  });
}

}  // namespace
}  // namespace kit
