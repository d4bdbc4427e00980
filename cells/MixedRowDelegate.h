#pragma once
// What a mixed row reports to its list, as one protocol for each row class: `MyTableViewCell`
// reports to the recommend list, `TagTableViewCell` to a tag page, each with operations that name
// its own class. Every operation is required; a row reports only while its weakly held delegate
// is alive, and drops the action otherwise.

#include "kit/foundation/Values.h"

namespace mirthly {

template <typename Cell>
class MixedRowDelegate {
 public:
  virtual ~MixedRowDelegate() = default;
  // The like and dislike buttons: toggle on the cell's item and in the list; the row shows
  // the item's flags and counts again once the call returns.
  virtual void like(Cell& cell) = 0;
  virtual void dislike(Cell& cell) = 0;
  virtual void comment(Cell& cell) = 0;
  virtual void share(Cell& cell) = 0;
  // A tap on a video's cover.
  virtual void playVideo(Cell& cell) = 0;
  // A tap on a GIF: reload every visible row whose tag differs from `index` (the row's tag
  // when it starts playing, tag - 1 when it was playing).
  virtual void reloadCellAtIndex(long index) = 0;
  // A tag button: the `TagRecord` it shows.
  virtual void enterTagPage(const kit::Json& tagRecord) = 0;
};

}  // namespace mirthly
