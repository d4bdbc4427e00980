#pragma once
// One row of a table: a content view for the row's own subviews, a reuse identifier, selection
// and highlight states with a grey selected background, the default style's text label and
// image view (made on first use), and an optional disclosure indicator on the right.

#include <memory>
#include <string>

#include "kit/ui/View.h"

namespace kit {

class Label;
class ImageView;

enum class TableViewCellStyle { Default };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellAccessoryType { None, DisclosureIndicator };

class TableViewCell : public View {
 public:
  TableViewCell(TableViewCellStyle style, std::string reuseIdentifier);
  ~TableViewCell() override;
  static std::shared_ptr<TableViewCell> create(
      TableViewCellStyle style = TableViewCellStyle::Default,
      const std::string& reuseIdentifier = "");

  // Subviews of a row go here; it fills the cell less the accessory (and the separator line).
  // Cells are views held by shared_ptr: the content view joins the cell on first use after the
  // cell's construction (or when the cell is laid out or added to a view).
  const std::shared_ptr<View>& contentView();
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  TableViewCellStyle style() const { return style_; }

  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style);
  TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType type);

  // The default style's text label and image view, added to the content view when first asked.
  std::shared_ptr<Label> textLabel();
  std::shared_ptr<ImageView> imageView();

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);

  // Called before the table hands out a cell again; clears selection and highlight.
  virtual void prepareForReuse();

  void layoutSubviews() override;
  void didMoveToSuperview() override;

  // The table's separator under this row (a hairline inset from the left).
  void setSeparator(bool visible, double leftInset, Color color);
  bool hasSeparator() const { return separatorVisible_; }

 private:
  void updateSelectionBackground();
  // Puts the content view (and the other parts) into the cell once the cell is owned.
  void attachParts();

  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<View> selectedBackgroundView_;
  std::shared_ptr<View> accessoryView_;
  std::shared_ptr<View> separatorView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<ImageView> imageView_;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
  bool selected_ = false;
  bool highlighted_ = false;
  bool separatorVisible_ = false;
  double separatorInsetLeft_ = 15;
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

}  // namespace kit
