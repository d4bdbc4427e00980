// Every content row sizes its text label for the width the label is given: a text that wraps at
// the label's width but not on a wider line makes the label as tall as its text at its own width.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "CellTestSupport.h"
#include "cells/ContentRecord.h"
#include "cells/ImageTableViewCell.h"
#include "cells/MyTableViewCell.h"
#include "cells/ParagraphTableViewCell.h"
#include "cells/TagTableViewCell.h"
#include "cells/VideoTableViewCell.h"
#include "kit/media/ImageLoader.h"

namespace mirthly::testing {
namespace {

class ContentTextWrapTest : public CellTest {
 protected:
  kit::ImageLoader::Suspension noNetwork;
};

// The height of `label`'s text wrapped at `width`.
double textHeightAt(const kit::Label& label, double width) {
  kit::TextLayoutParams params;
  params.maxWidth = width;
  params.numberOfLines = 0;
  params.lineBreakMode = kit::LineBreakMode::WordWrapping;
  params.defaultFont = kit::Font::systemFont(16);
  return kit::TextMeasurer::current().measure(*label.attributedText(), params).height;
}

TEST_F(ContentTextWrapTest, TheTextLabelIsAsTallAsItsTextAtItsOwnWidth) {
  // On a 320-point screen the label is 290 points wide: 18 wide characters of 16 points a line,
  // so 19 take two lines there and one line 30 points wider.
  kit::Screen::main().setSize({320, 568});
  std::string text;
  for (int i = 0; i < 19; ++i) text += "哈";

  using Fill = std::function<std::shared_ptr<kit::TableViewCell>(const kit::Record&)>;
  struct Case {
    const char* row;
    kit::Json record;
    Fill fill;
  };
  const Case cases[] = {
      {"joke",
       {{std::string(ContentKeys::joke().text), text}},
       [](const kit::Record& r) { return filledCell<ParagraphTableViewCell>(r); }},
      {"picture",
       {{std::string(ContentKeys::picture().text), text},
        {"Img_Url", "/p.jpg"},
        {"Img_Width", 100},
        {"Img_Height", 100}},
       [](const kit::Record& r) { return filledCell<ImageTableViewCell>(r); }},
      {"video",
       {{std::string(ContentKeys::video().text), text}},
       [](const kit::Record& r) { return filledCell<VideoTableViewCell>(r); }},
      {"mixed (recommended)",
       {{"propType", "段子"}, {std::string(ContentKeys::mixed().text), text}},
       [](const kit::Record& r) { return filledCell<MyTableViewCell>(r); }},
      {"mixed (tag page)",
       {{"propType", "段子"}, {std::string(ContentKeys::mixed().text), text}},
       [](const kit::Record& r) { return filledCell<TagTableViewCell>(r); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    auto cell = c.fill(kit::makeRecord(c.record));
    const RowParts parts = partsOf(*cell);
    const auto label = parts.label(parts.contentLabel);
    ASSERT_TRUE(label);
    ASSERT_TRUE(label->attributedText());
    const double width = label->frame().width();
    EXPECT_EQ(width, 290);
    // The text wraps differently at the two widths, or the case shows nothing.
    ASSERT_GT(textHeightAt(*label, width), textHeightAt(*label, width + 30));
    EXPECT_DOUBLE_EQ(label->frame().height(), textHeightAt(*label, width));
    // What follows the text starts below all of it.
    const auto below = parts.media ? parts.media : parts.tagMenu;
    EXPECT_GE(below->frame().y(), label->frame().maxY());
  }
}

}  // namespace
}  // namespace mirthly::testing
