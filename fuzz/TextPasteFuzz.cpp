// What a text input does with the desktop's clipboard, which any program may fill: the text made
// UTF-8, cut to one line for a field, put in at a caret the first byte picks, the result laid out
// paragraph by paragraph in chunks of lines. A field's paste holds no line break, the model's
// length and caret stay within the text, and the paragraphs' caret positions answer for every
// boundary.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/foundation/Strings.h"
#include "kit/ui/ParagraphLayouts.h"
#include "kit/ui/TextModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const kit::ScopedFixedTextMetrics fixed;
  std::string pasted(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!kit::isValidUtf8(pasted)) pasted = kit::toUtf8(kit::toUtf32(pasted));
  const std::string line = kit::TextModel::oneLinePaste(pasted);
  if (line.find_first_of("\r\n") != std::string::npos) std::abort();

  kit::TextModel model;
  model.setText("ab\ncd");
  model.setCaret(data[0] % 6);
  model.insertText(pasted, nullptr);
  model.deleteBackward(nullptr);
  model.moveCaret(kit::CaretMove::LineStart);
  if (model.length() != kit::utf16Length(model.text()) || model.caret() > model.length())
    std::abort();

  kit::TextLayoutParams params;
  params.maxWidth = 100;
  kit::ParagraphLayouts paragraphs(16);  // small chunks, so long pastes make many
  paragraphs.update(model.text(), params);
  model.insertText(line, nullptr);
  paragraphs.update(model.text(), params);
  paragraphs.caretRect(model.caret());
  paragraphs.indexAt({50, paragraphs.height() / 2});
  return 0;
}
