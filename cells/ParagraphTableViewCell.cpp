/*
 * The joke list's row: only the member header, the text and the footer, with no media box and no
 * tap handler. Reports go to its own weakly held joke-list delegate.
 */
#include "cells/ParagraphTableViewCell.h"

namespace mirthly {

std::shared_ptr<ParagraphTableViewCell> ParagraphTableViewCell::create(
    kit::TableViewCellStyle style, const std::string& reuseIdentifier) {
  auto cell = std::make_shared<ParagraphTableViewCell>(style, reuseIdentifier);
  cell->setup();
  return cell;
}

ParagraphTableViewCell::ParagraphTableViewCell(kit::TableViewCellStyle style,
                                               const std::string& reuseIdentifier)
    : ContentCell(style, reuseIdentifier, ContentKeys::joke()) {}

void ParagraphTableViewCell::setup() {
  // Header gap 15. The footer then hangs 15 under the content label, because there is no media
  // between them.
  buildHeader(15);
  buildFooter(_contentLabel, 15);
}

void ParagraphTableViewCell::setItem(const kit::Record& item) {
  // Fills only the header and the footer; the joke row has nothing in between to refit.
  fillHeader(item);
  fillFooter();
}

// Passes `*this` as a `ParagraphTableViewCell`, matching the joke-list delegate's operations.
void ParagraphTableViewCell::report(CellReport report) { sendCellReport(delegate_, *this, report); }

void ParagraphTableViewCell::reportTag(const kit::Json& tagRecord) {
  sendTagReport(delegate_, tagRecord);
}

}  // namespace mirthly
