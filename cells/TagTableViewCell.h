#pragma once
// The row of a tag page: a mixed record (see MixedContentCell) reporting to a
// `TagTableViewCellDelegate`.

#include <memory>
#include <string>

#include "cells/MixedContentCell.h"
#include "cells/TagTableViewCellDelegate.h"

namespace mirthly {

class TagTableViewCell : public MixedContentCell {
 public:
  // initWithStyle:reuseIdentifier: (then setup).
  static std::shared_ptr<TagTableViewCell> create(kit::TableViewCellStyle style,
                                                  const std::string& reuseIdentifier);
  TagTableViewCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier);

  std::shared_ptr<TagTableViewCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TagTableViewCellDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

 protected:
  void report(CellReport report) override;
  void reportTag(const kit::Json& tagRecord) override;
  void reportReload(long index) override;

 private:
  std::weak_ptr<TagTableViewCellDelegate> delegate_;
};

}  // namespace mirthly
