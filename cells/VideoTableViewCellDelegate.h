#pragma once
// What a `VideoTableViewCell` reports to the video list.
// Every operation is required; a row reports only while its weakly held delegate is alive,
// and drops the action otherwise.

#include "kit/foundation/Values.h"

namespace mirthly {

class VideoTableViewCell;

class VideoTableViewCellDelegate {
 public:
  virtual ~VideoTableViewCellDelegate() = default;
  // The like and dislike buttons: toggle on the cell's item and in the list; the row shows
  // the item's flags and counts again once the call returns.
  virtual void like(VideoTableViewCell& cell) = 0;
  virtual void dislike(VideoTableViewCell& cell) = 0;
  virtual void comment(VideoTableViewCell& cell) = 0;
  virtual void share(VideoTableViewCell& cell) = 0;
  // A tap on a video's cover.
  virtual void playVideo(VideoTableViewCell& cell) = 0;
  // A tag button: the `TagRecord` it shows.
  virtual void enterTagPage(const kit::Json& tagRecord) = 0;
};

}  // namespace mirthly
