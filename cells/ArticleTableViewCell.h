#pragma once
// The article list's row (`Arti_` keys): a 70-point thumbnail on the left, the title beside it
// (cut at 50 points of height), and under the title the relative time and the view count. No
// delegate, no action bar, no tags: a touch anywhere selects the table row. 109 points high,
// 159 on banner rows.

#include <memory>
#include <string>

#include "kit/foundation/Values.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

namespace mirthly {

class ArticleTableViewCell : public kit::TableViewCell {
 public:
  // initWithStyle:reuseIdentifier: (then setup).
  static std::shared_ptr<ArticleTableViewCell> create(kit::TableViewCellStyle style,
                                                      const std::string& reuseIdentifier);
  ArticleTableViewCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier);

  // Keeps `item` itself and fills the row from it.
  void setItem(const kit::Record& item);
  const kit::Record& item() const { return item_; }

  void layoutSubviews() override;

 private:
  void setup();

  std::shared_ptr<kit::View> _upline;
  std::shared_ptr<kit::ImageView> _spacerbar;
  std::shared_ptr<kit::View> _downline;
  std::shared_ptr<kit::ImageView> _imgView;
  std::shared_ptr<kit::Label> _contentLabel;
  std::shared_ptr<kit::Label> _timeLabel;
  kit::ButtonPtr _browseBtn;
  kit::Record item_;
};

}  // namespace mirthly
