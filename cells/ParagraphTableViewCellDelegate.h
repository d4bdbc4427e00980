#pragma once
// What a `ParagraphTableViewCell` reports to the joke list.
// Every operation is required; a row reports only while its weakly held delegate is alive,
// and drops the action otherwise.

#include "kit/foundation/Values.h"

namespace mirthly {

class ParagraphTableViewCell;

class ParagraphTableViewCellDelegate {
 public:
  virtual ~ParagraphTableViewCellDelegate() = default;
  // The like and dislike buttons: toggle on the cell's item and in the list; the row shows
  // the item's flags and counts again once the call returns.
  virtual void like(ParagraphTableViewCell& cell) = 0;
  virtual void dislike(ParagraphTableViewCell& cell) = 0;
  virtual void comment(ParagraphTableViewCell& cell) = 0;
  virtual void share(ParagraphTableViewCell& cell) = 0;
  // A tag button: the `TagRecord` it shows.
  virtual void enterTagPage(const kit::Json& tagRecord) = 0;
};

}  // namespace mirthly
