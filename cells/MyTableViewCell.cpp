/*
 * The recommend list's row: a mixed row built by `create`, then `setup`. Its three report hooks
 * pass `*this` as a `MyTableViewCell` to the row's weakly held delegate.
 */
#include "cells/MyTableViewCell.h"

namespace mirthly {

std::shared_ptr<MyTableViewCell> MyTableViewCell::create(kit::TableViewCellStyle style,
                                                         const std::string& reuseIdentifier) {
  // `setup` runs only after the shared pointer exists, so the row is already owned when its views
  // are built.
  auto cell = std::make_shared<MyTableViewCell>(style, reuseIdentifier);
  cell->setup();
  return cell;
}

MyTableViewCell::MyTableViewCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier)
    : MixedContentCell(style, reuseIdentifier) {}

// The delegate gets the row under its own class, so its operations name `MyTableViewCell`.
void MyTableViewCell::report(CellReport report) { sendCellReport(delegate_, *this, report); }

void MyTableViewCell::reportTag(const kit::Json& tagRecord) { sendTagReport(delegate_, tagRecord); }

void MyTableViewCell::reportReload(long index) { sendReloadReport(delegate_, index); }

}  // namespace mirthly
