#pragma once
// What a `ImageTableViewCell` reports to the picture list.
// Every operation is required; a row reports only while its weakly held delegate is alive,
// and drops the action otherwise.

#include "kit/foundation/Values.h"

namespace mirthly {

class ImageTableViewCell;

class ImageTableViewCellDelegate {
 public:
  virtual ~ImageTableViewCellDelegate() = default;
  // The like and dislike buttons: toggle on the cell's item and in the list; the row shows
  // the item's flags and counts again once the call returns.
  virtual void like(ImageTableViewCell& cell) = 0;
  virtual void dislike(ImageTableViewCell& cell) = 0;
  virtual void comment(ImageTableViewCell& cell) = 0;
  virtual void share(ImageTableViewCell& cell) = 0;
  // A tap on a GIF: reload every visible row whose tag differs from `index` (the row's tag
  // when it starts playing, tag - 1 when it was playing).
  virtual void reloadCellAtIndex(long index) = 0;
  // A tag button: the `TagRecord` it shows.
  virtual void enterTagPage(const kit::Json& tagRecord) = 0;
};

}  // namespace mirthly
