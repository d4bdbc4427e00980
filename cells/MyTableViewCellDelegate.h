#pragma once
// What a `MyTableViewCell` reports to the recommend list.
// Every operation is required; a row reports only while its weakly held delegate is alive,
// and drops the action otherwise.

#include "kit/foundation/Values.h"

namespace mirthly {

class MyTableViewCell;

class MyTableViewCellDelegate {
 public:
  virtual ~MyTableViewCellDelegate() = default;
  // The like and dislike buttons: toggle on the cell's item and in the list; the row shows
  // the item's flags and counts again once the call returns.
  virtual void like(MyTableViewCell& cell) = 0;
  virtual void dislike(MyTableViewCell& cell) = 0;
  virtual void comment(MyTableViewCell& cell) = 0;
  virtual void share(MyTableViewCell& cell) = 0;
  // A tap on a video's cover.
  virtual void playVideo(MyTableViewCell& cell) = 0;
  // A tap on a GIF: reload every visible row whose tag differs from `index` (the row's tag
  // when it starts playing, tag - 1 when it was playing).
  virtual void reloadCellAtIndex(long index) = 0;
  // A tag button: the `TagRecord` it shows.
  virtual void enterTagPage(const kit::Json& tagRecord) = 0;
};

}  // namespace mirthly
