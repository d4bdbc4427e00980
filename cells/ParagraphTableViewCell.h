#pragma once
// The joke list's row: member header, the whole joke, the tag strip (15 under the text) and the
// action bar, read from the `Para_` keys. No media and no tap of its own: a touch outside the
// buttons selects the table row. Height 133 + T without tags, 178 + T with, + 50 on banner rows.

#include <memory>
#include <string>

#include "cells/ContentCell.h"
#include "cells/ParagraphTableViewCellDelegate.h"

namespace mirthly {

class ParagraphTableViewCell : public ContentCell {
 public:
  // initWithStyle:reuseIdentifier: (then setup).
  static std::shared_ptr<ParagraphTableViewCell> create(kit::TableViewCellStyle style,
                                                        const std::string& reuseIdentifier);
  ParagraphTableViewCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier);

  // Keeps `item` itself (the list's own record) and fills the row from it.
  void setItem(const kit::Record& item);

  std::shared_ptr<ParagraphTableViewCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ParagraphTableViewCellDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

 protected:
  void report(CellReport report) override;
  void reportTag(const kit::Json& tagRecord) override;

 private:
  void setup();
  std::weak_ptr<ParagraphTableViewCellDelegate> delegate_;
};

}  // namespace mirthly
