#pragma once
// The row of the recommend list: a mixed record (see MixedContentCell) reporting to a
// `MyTableViewCellDelegate`.

#include <memory>
#include <string>

#include "cells/MixedContentCell.h"
#include "cells/MyTableViewCellDelegate.h"

namespace mirthly {

class MyTableViewCell : public MixedContentCell {
 public:
  // initWithStyle:reuseIdentifier: (then setup).
  static std::shared_ptr<MyTableViewCell> create(kit::TableViewCellStyle style,
                                                 const std::string& reuseIdentifier);
  MyTableViewCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier);

  std::shared_ptr<MyTableViewCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<MyTableViewCellDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

 protected:
  void report(CellReport report) override;
  void reportTag(const kit::Json& tagRecord) override;
  void reportReload(long index) override;

 private:
  std::weak_ptr<MyTableViewCellDelegate> delegate_;
};

}  // namespace mirthly
