#pragma once
// One <video> of a page in a web view, played as the phone's web view plays it inline: it starts
// on the member's tap (a play sign over the poster), a second tap pauses, a thin line shows the
// progress while it plays, and the frame is drawn aspect-fit on black in the element's box. A
// video that cannot be played shows its poster with a "cannot play" sign. `autoplay` starts it
// without a tap only when it is `muted`; `loop` starts it again at the end; `controls` keeps the
// progress line while paused.
//
// Sources: `src`, else the first <source> whose type the player can play. Only http(s)
// addresses play, and file: addresses of pages that came from files themselves while file
// access is on, as for pictures.
//
// The player is made on the first start and released by stop() and by the destructor.

#include <cairo.h>

#include <functional>
#include <memory>
#include <string>

#include "kit/media/VideoPlayer.h"
#include "kit/ui/Image.h"
#include "kit/web/PageVideoSource.h"

namespace kit {

class PageVideo {
 public:
  // `filesAllowed`: the page came from a file and may open files.
  PageVideo(PageVideoSpec spec, bool filesAllowed);
  ~PageVideo();
  PageVideo(const PageVideo&) = delete;
  PageVideo& operator=(const PageVideo&) = delete;

  const PageVideoSpec& spec() const { return spec_; }
  // The address that plays; "" when no source can be played.
  const std::string& source() const { return source_; }

  // The member's tap: starts (or starts again), or pauses a playing video.
  void tap();
  void play();
  void pause();
  // Releases the player; the poster shows again.
  void stop();

  bool isPlaying() const;
  // "poster", "loading", "playing", "paused", "ended" or "cannot play".
  std::string stateText() const;
  // The player while there is one.
  const std::shared_ptr<VideoPlayer>& player() const { return player_; }

  // The box's size when the page sets none: the poster's, else 300 x 150.
  static Size naturalSize(const ImagePtr& poster);
  void draw(cairo_t* cr, const Rect& box, const ImagePtr& poster) const;

  // Called on the main thread whenever what draw() paints changes (a new frame, a new state).
  std::function<void()> onChange;
  // Called when the video starts playing (the web view pauses the others).
  std::function<void(PageVideo&)> onPlay;

 private:
  void changed() const;

  PageVideoSpec spec_;
  std::string source_;
  std::shared_ptr<VideoPlayer> player_;
};

}  // namespace kit
