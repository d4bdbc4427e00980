#pragma once
// The row of tab titles of the paging container: one label per title, each a fifth of the
// screen wide whatever their number, in a horizontally scrolling strip (centred when they do not
// fill it), with a 2-point indicator bar under the current one. A tap on a title reports its
// index to the delegate.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"

namespace kit {
class GestureRecognizer;
}

namespace mirthly {

class TabboScrollMenuViewDelegate {
 public:
  virtual ~TabboScrollMenuViewDelegate() = default;
  virtual void scrollMenuViewSelectedIndex(long index) = 0;
};

class TabboScrollMenuView : public kit::View {
 public:
  // The tag of the bottom line shadow state 0 draws.
  static constexpr int kShadowLineTag = 0x544D;

  explicit TabboScrollMenuView(const kit::Rect& frame);
  static std::shared_ptr<TabboScrollMenuView> create(const kit::Rect& frame);

  std::shared_ptr<TabboScrollMenuViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TabboScrollMenuViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // The width of one item and of the indicator: a fifth of the main screen's width.
  static double itemWidth();

  const std::shared_ptr<kit::ScrollView>& scrollView() const { return scrollView_; }
  const std::vector<std::string>& itemTitleArray() const { return itemTitleArray_; }
  const std::vector<std::shared_ptr<kit::Label>>& itemViewArray() const { return itemViewArray_; }
  const std::shared_ptr<kit::View>& indicatorView() const { return indicatorView_; }

  // Setters that ignore "no value": an unset colour or font keeps the current one.
  kit::Color viewbackgroudColor() const { return viewbackgroudColor_; }
  void setViewbackgroudColor(std::optional<kit::Color> color);
  const kit::Font& itemfont() const { return itemfont_; }
  void setItemfont(std::optional<kit::Font> font);
  kit::Color itemTitleColor() const { return itemTitleColor_; }
  void setItemTitleColor(std::optional<kit::Color> color);
  kit::Color itemSelectedTitleColor() const { return itemSelectedTitleColor_; }
  std::optional<kit::Color> itemIndicatorColor() const { return itemIndicatorColor_; }
  void setItemIndicatorColor(std::optional<kit::Color> color);
  long showViewState() const { return showViewState_; }
  void setShowViewState(long state) { showViewState_ = state; }

  // Builds the labels and the indicator (nothing when given the titles already held).
  void setItemTitleArray(const std::vector<std::string>& titles);
  // Fades title `currentIndex` in with the selected colour; the others take the normal colour.
  void setItemTextColor(std::optional<kit::Color> color, std::optional<kit::Color> selectedColor,
                        long currentIndex);
  void setIndicatorViewFrameWithRatio(double ratio, bool isNextItem, long toIndex);
  // The 0.5-point light-grey bottom line, when showViewState is 0.
  void setShadowView();
  void itemViewTapAction(kit::GestureRecognizer& recognizer);

  void layoutSubviews() override;

 private:
  std::weak_ptr<TabboScrollMenuViewDelegate> delegate_;
  std::shared_ptr<kit::ScrollView> scrollView_;
  std::vector<std::string> itemTitleArray_;
  bool hasTitles_ = false;
  std::vector<std::shared_ptr<kit::Label>> itemViewArray_;
  std::shared_ptr<kit::View> indicatorView_;
  kit::Color viewbackgroudColor_ = kit::Color::white();
  kit::Font itemfont_ = kit::Font::systemFont(16);
  kit::Color itemTitleColor_ = kit::Color::white();
  kit::Color itemSelectedTitleColor_ = kit::Color::white();
  std::optional<kit::Color> itemIndicatorColor_;
  long showViewState_ = 0;
};

}  // namespace mirthly
