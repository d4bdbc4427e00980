/*
 * The tag page's row: a mixed row built by `create`, then `setup`. Its report hooks pass `*this`
 * as a `TagTableViewCell` to the row's weakly held tag-page delegate.
 */
#include "cells/TagTableViewCell.h"

namespace mirthly {

std::shared_ptr<TagTableViewCell> TagTableViewCell::create(kit::TableViewCellStyle style,
                                                           const std::string& reuseIdentifier) {
  auto cell = std::make_shared<TagTableViewCell>(style, reuseIdentifier);
  cell->setup();
  return cell;
}

TagTableViewCell::TagTableViewCell(kit::TableViewCellStyle style,
                                   const std::string& reuseIdentifier)
    : MixedContentCell(style, reuseIdentifier) {}

// The delegate gets the row as `TagTableViewCell`, the class its operations name.
void TagTableViewCell::report(CellReport report) { sendCellReport(delegate_, *this, report); }

void TagTableViewCell::reportTag(const kit::Json& tagRecord) {
  sendTagReport(delegate_, tagRecord);
}

// Forwards the GIF reload index unchanged; the delegate decides which visible rows to reload.
void TagTableViewCell::reportReload(long index) { sendReloadReport(delegate_, index); }

}  // namespace mirthly
