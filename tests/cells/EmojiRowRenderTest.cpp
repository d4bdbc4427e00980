// A joke row whose text holds emoji, drawn by pango as a member sees it: the emoji come out in
// colour (skin tone included), where a missing font would leave grey boxes.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "cells/ParagraphTableViewCell.h"
#include "cells/RowPart.h"
#include "kit/layout/LayoutRules.h"
#include "kit/render/Renderer.h"
#include "kit/services/Configuration.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextMeasurer.h"
#include "kit/ui/Window.h"

namespace mirthly {
namespace {

// A pixel whose channels differ by more than the grey text's antialiasing ever makes them.
bool colourful(unsigned argb) {
  const int r = int((argb >> 16) & 0xFF), g = int((argb >> 8) & 0xFF), b = int(argb & 0xFF);
  return std::max({r, g, b}) - std::min({r, g, b}) > 60;
}

TEST(EmojiRowRenderTest, ARowDrawsItsEmojiInColourWhereTheyStand) {
  kit::testing::TestHome home;
  kit::Screen::main().reset();
  kit::Configuration::shared().reset();
  kit::Configuration::shared().set("image_host", "http://127.0.0.1:9");
  const std::string lead = "表情";
  const std::string emoji = "🤣👍🏽";
  auto row = ParagraphTableViewCell::create(kit::TableViewCellStyle::Default, "cell");
  kit::Json joke = kit::Json::object();
  joke["Para_ID"] = 1;
  joke["Para_Content"] = lead + emoji + " 收好";
  joke["propMemberName"] = "m";
  row->setItem(kit::makeRecord(joke));
  const double W = kit::Screen::main().bounds().width();
  kit::LayoutRules::layout(*row->contentView());
  row->setFrame({0, 0, W, kit::LayoutRules::autoHeightOf(*row).value_or(300)});
  auto window = kit::Window::create({0, 0, W, row->frame().height()});
  window->setBackgroundColor(kit::Color::white());
  window->makeKeyAndVisible();
  window->addSubview(row);
  window->layoutPass();

  // The text label, whose first line starts with the lead text.
  auto label =
      std::dynamic_pointer_cast<kit::Label>(row->contentView()->viewWithTag(kRowContentLabel));
  ASSERT_TRUE(label);
  ASSERT_NE(label->text().find(emoji), std::string::npos);
  const kit::Rect box = label->convertRectTo(label->bounds(), window.get());
  const kit::Font font = label->font();
  const auto& pango = *kit::TextMeasurer::pango();
  const double leadEnd = pango.measure(lead, font, {1000, 0}).width;
  const double emojiEnd = pango.measure(lead + emoji, font, {1000, 0}).width;
  ASSERT_GT(emojiEnd - leadEnd, font.pointSize * 1.5);  // two glyphs' room

  kit::RenderOptions options;
  options.scale = 2;
  options.statusBar = false;
  auto picture = kit::Renderer::render(*window, options);
  ASSERT_TRUE(picture);
  auto count = [&](double from, double to) {
    int n = 0;
    for (int y = int(box.minY() * 2); y < int((box.minY() + font.lineHeight()) * 2); ++y) {
      for (int x = int((box.minX() + from) * 2); x < int((box.minX() + to) * 2); ++x) {
        if (colourful(picture->pixelAt(x, y))) ++n;
      }
    }
    return n;
  };
  // Each emoji covers a good part of its square in colour; the grey lead text has none.
  const double half = (leadEnd + emojiEnd) / 2;
  EXPECT_GT(count(leadEnd, half), int(font.pointSize * font.pointSize));
  EXPECT_GT(count(half, emojiEnd), int(font.pointSize * font.pointSize));
  EXPECT_EQ(count(0, leadEnd), 0);
  kit::Configuration::shared().reset();
}

}  // namespace
}  // namespace mirthly
