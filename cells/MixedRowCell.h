#pragma once
// A mixed row (see MixedContentCell) that reports to a delegate of its own protocol. `Self` is the
// row class the delegate's operations name (MyTableViewCell, TagTableViewCell), so the two lists
// keep their own classes and protocols while the row is written once.

#include <memory>
#include <string>

#include "cells/CellReport.h"
#include "cells/MixedContentCell.h"

namespace mirthly {

template <typename Self, typename Delegate>
class MixedRowCell : public MixedContentCell {
 public:
  // initWithStyle:reuseIdentifier: (then setup).
  static std::shared_ptr<Self> create(kit::TableViewCellStyle style,
                                      const std::string& reuseIdentifier) {
    auto cell = std::make_shared<Self>(style, reuseIdentifier);
    cell->setup();
    return cell;
  }
  MixedRowCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier)
      : MixedContentCell(style, reuseIdentifier) {}

  std::shared_ptr<Delegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<Delegate> delegate) { delegate_ = std::move(delegate); }

 protected:
  void report(CellReport report) override {
    sendCellReport(delegate_, static_cast<Self&>(*this), report);
  }
  void reportTag(const kit::Json& tagRecord) override { sendTagReport(delegate_, tagRecord); }
  void reportReload(long index) override { sendReloadReport(delegate_, index); }

 private:
  std::weak_ptr<Delegate> delegate_;
};

}  // namespace mirthly
