#pragma once
// One item of a collection view: a content view for the item's subviews, a reuse identifier
// (given by the collection view that makes it), selection and highlight, prepareForReuse.

#include <memory>
#include <string>

#include "kit/ui/View.h"

namespace kit {

class CollectionViewCell : public View {
 public:
  explicit CollectionViewCell(const Rect& frame = {});
  static std::shared_ptr<CollectionViewCell> create(const Rect& frame = {});

  // Subviews of the item go here; it fills the cell. It joins the cell on first use after the
  // cell's construction (or when the cell is laid out or added to a view).
  const std::shared_ptr<View>& contentView();
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected) { selected_ = selected; }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
  // Called before the collection view hands the cell out again.
  virtual void prepareForReuse();

  void layoutSubviews() override;
  void didMoveToSuperview() override;

 private:
  friend class CollectionView;
  void attachContentView();

  std::shared_ptr<View> contentView_;
  std::string reuseIdentifier_;
  bool selected_ = false;
  bool highlighted_ = false;
};

using CollectionViewCellPtr = std::shared_ptr<CollectionViewCell>;

}  // namespace kit
