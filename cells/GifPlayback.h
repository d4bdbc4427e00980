#pragma once
// A GIF in a picture row's media box, from still to playing: a tap plays the data the list load
// left on disk at once, or downloads the GIF under a progress ring over the badge. The picture
// rows (mixed and picture cells) each keep one.
//
// A download belongs to the record it was started for: reset() (each new record, each reuse)
// drops the ring and the download, and nothing a dropped download reports reaches the row. A
// second start while downloading starts nothing new; a failed download takes the ring away and
// gives the still its "gif" badge back; a ring never draws beyond full, nor moves while the
// expected size is unknown.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cells/WrenCircleProgressView.h"
#include "kit/media/ImageDownloader.h"
#include "kit/ui/ImageView.h"

namespace mirthly {

class GifPlayback : public std::enable_shared_from_this<GifPlayback> {
 public:
  // `box` shows the picture; the ring goes into `mark`, the badge; `placeholder` is the box's
  // waiting picture.
  GifPlayback(std::weak_ptr<kit::ImageView> box, std::weak_ptr<kit::ImageView> mark,
              std::weak_ptr<kit::ImageView> placeholder);

  void reset();
  // The box shows an animated image.
  bool isPlaying() const;
  // Clears the badge and plays the GIF at `address`: from the disk cache when its data is there,
  // else by a download that moves the ring (made at 0.2 when there is none). Both decode on the
  // image loader's threads; the box keeps its still frame until the GIF is ready.
  void start(const std::string& address);

  // The ring while a download runs (or a ring kept from an earlier start), else null.
  const std::shared_ptr<WrenCircleProgressView>& progress() const { return progress_; }

  // The ring's value for a download report: received / expected within 0 to 1; nullopt while
  // the expected size is unknown (zero or negative), when the ring stays where it is.
  static std::optional<double> ringValue(std::int64_t received, std::int64_t expected);
  bool isDownloading() const { return task_ != nullptr; }
  bool isLookingOnDisk() const { return lookingOnDisk_; }

 private:
  void showRing();
  void removeRing();
  void download(const std::string& address);
  void play(const kit::ImagePtr& animated);
  void progressed(std::uint64_t generation, std::int64_t received, std::int64_t expected);
  void finished(std::uint64_t generation, const kit::ImagePtr& image, const kit::HttpError* error);

  std::weak_ptr<kit::ImageView> box_;
  std::weak_ptr<kit::ImageView> mark_;
  std::weak_ptr<kit::ImageView> placeholder_;
  std::shared_ptr<WrenCircleProgressView> progress_;
  std::shared_ptr<kit::ImageDownloadTask> task_;
  std::uint64_t generation_ = 0;
  bool lookingOnDisk_ = false;
};

}  // namespace mirthly
