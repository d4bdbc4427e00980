/*
 * Turns one <video> spec into a playable address, a player made on demand and a Cairo painting of
 * the element's box. The constructor picks the address once. play() makes the player on first use
 * and routes its frame and state callbacks to onChange; stop() and the destructor clear those
 * callbacks and drop it. draw() reads stateText() and the current frame, paints the frame or the
 * poster aspect-fit over black bars, then the play sign and the progress line that the state calls
 * for.
 */
#include "kit/web/PageVideo.h"

#include <algorithm>
#include <cmath>

#include "kit/net/URLComponents.h"

namespace kit {

namespace {

// The sign's largest radius in drawing units; signRadius() shrinks it for small boxes.
constexpr double kSignRadius = 26;
constexpr double kProgressHeight = 2;

// Any other scheme leaves source_ empty, which stateText() reports as "cannot play".
bool playableAddress(const std::string& url, bool filesAllowed) {
  const std::string scheme = URLComponents::schemeOf(url);
  return scheme == "http" || scheme == "https" || (scheme == "file" && filesAllowed);
}

// `width` x `height` inside `box`, as large as fits, centred.
Rect aspectFit(double width, double height, const Rect& box) {
  // A non-positive size gives the whole box back. Otherwise, for example, 1920 x 1080 in a 400 x
  // 400 box: scale = min(0.208, 0.370) = 0.208, giving 400 x 225 placed 87.5 down.
  if (width <= 0 || height <= 0) return box;
  const double scale = std::min(box.width() / width, box.height() / height);
  const double w = width * scale, h = height * scale;
  return Rect(box.x() + (box.width() - w) / 2, box.y() + (box.height() - h) / 2, w, h);
}

// `width` and `height` are the surface's own size and must be positive: they divide the scale.
void paintSurface(cairo_t* cr, cairo_surface_t* surface, double width, double height,
                  const Rect& fitted) {
  cairo_save(cr);
  cairo_rectangle(cr, fitted.x(), fitted.y(), fitted.width(), fitted.height());
  // The clip keeps the bilinear filter's edge pixels inside `fitted`.
  cairo_clip(cr);
  cairo_translate(cr, fitted.x(), fitted.y());
  cairo_scale(cr, fitted.width() / width, fitted.height() / height);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Whether the drawing space is the device's scaled and moved, with neither turn nor slant.
bool axisAligned(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // Requiring xx and yy above zero also rejects mirrored spaces.
  return m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0;
}

// `rect` in whole device pixels (the drawing space must be axis-aligned).
Rect devicePixels(cairo_t* cr, const Rect& rect) {
  double x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  // Each corner is rounded on its own and the size taken between them: x 10.4 to 110.6 gives 10
  // and 111, so a width of 101.
  x0 = std::round(x0);
  y0 = std::round(y0);
  return Rect(x0, y0, std::round(x1) - x0, std::round(y1) - y0);
}

// A video frame into `fitted`. A frame already scaled to the pixels it covers is copied one to
// one, which is all a playing video costs the main thread; any other is scaled here.
void paintFrame(cairo_t* cr, cairo_surface_t* frame, const Rect& fitted) {
  const int width = cairo_image_surface_get_width(frame);
  const int height = cairo_image_surface_get_height(frame);
  if (axisAligned(cr)) {
    const Rect pixels = devicePixels(cr, fitted);
    // A frame matches only when its pixel size equals the rounded device size exactly; draw() asks
    // the player for that size, so later frames take this path.
    if (pixels.width() == width && pixels.height() == height) {
      cairo_save(cr);
      // With the identity matrix the frame lands at device pixels unscaled, so nothing is
      // resampled.
      cairo_identity_matrix(cr);
      cairo_set_source_surface(cr, frame, pixels.x(), pixels.y());
      cairo_rectangle(cr, pixels.x(), pixels.y(), width, height);
      cairo_fill(cr);
      cairo_restore(cr);
      return;
    }
  }
  paintSurface(cr, frame, width, height, fitted);
}

// Black where the picture does not cover the box.
void paintBars(cairo_t* cr, const Rect& box, const Rect& picture) {
  // When the picture covers the box there are no bars to paint.
  if (picture.minX() <= box.minX() && picture.minY() <= box.minY() &&
      picture.maxX() >= box.maxX() && picture.maxY() >= box.maxY()) {
    return;
  }
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, box.x(), box.y(), box.width(), box.height());
  cairo_rectangle(cr, picture.x(), picture.y(), picture.width(), picture.height());
  // Even-odd over the box and the picture fills only the space between them; with the empty Rect()
  // that draw() passes, the whole box turns black.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_fill(cr);
  cairo_restore(cr);
}

double signRadius(const Rect& box) {
  // A quarter of the shorter side, kept between 6 and kSignRadius: a 400 x 225 box gives 56 and so
  // 26; a 40 x 20 box gives 5 and so 6.
  return std::max(6.0, std::min(kSignRadius, std::min(box.width(), box.height()) / 4));
}

// A white ring on a dark disc around a play triangle, in the middle of the box: tap to play;
// struck through in red when the video cannot be played, its triangle faded.
void paintSign(cairo_t* cr, const Rect& box, bool cannotPlay) {
  const double r = signRadius(box);
  const double cx = box.x() + box.width() / 2, cy = box.y() + box.height() / 2;
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0, 0, 0, cannotPlay ? 0.55 : 0.45);
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_set_line_width(cr, std::max(1.0, r / (cannotPlay ? 10 : 12)));
  cairo_stroke(cr);
  // The triangle points right, its tip half a radius to the right of the centre.
  cairo_move_to(cr, cx - r * 0.3, cy - r * 0.45);
  cairo_line_to(cr, cx + r * 0.5, cy);
  cairo_line_to(cr, cx - r * 0.3, cy + r * 0.45);
  cairo_close_path(cr);
  if (cannotPlay) {
    cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
    cairo_fill(cr);
    // The red stroke runs from top left to bottom right across the disc.
    cairo_move_to(cr, cx - r * 0.7, cy - r * 0.7);
    cairo_line_to(cr, cx + r * 0.7, cy + r * 0.7);
    cairo_set_source_rgb(cr, 0.9, 0.22, 0.21);
    cairo_set_line_width(cr, std::max(1.5, r / 6));
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

}  // namespace

PageVideo::PageVideo(PageVideoSpec spec, bool filesAllowed) : spec_(std::move(spec)) {
  // A page's src decides alone: the <source> list is not looked at, even when src's address cannot
  // play.
  if (!spec_.src.empty()) {
    if (playableAddress(spec_.src, filesAllowed)) source_ = spec_.src;
  } else {
    for (const auto& [url, type] : spec_.sources) {
      if (!VideoPlayer::canPlayType(type)) continue;
      if (playableAddress(url, filesAllowed)) source_ = url;
      // The loop stops at the first source of a type the player takes, whether or not its address
      // is allowed.
      break;
    }
  }
}

PageVideo::~PageVideo() {
  // Cleared first, so the changed() that stop() calls reaches nobody while this object is being
  // destroyed.
  onChange = nullptr;
  onPlay = nullptr;
  stop();
}

void PageVideo::tap() {
  // isPlaying() counts Loading as well, so a tap while loading pauses.
  if (isPlaying()) {
    pause();
  } else {
    play();
  }
}

void PageVideo::play() {
  if (source_.empty()) {
    // Nothing is started, but the view is still told, so it can paint the "cannot play" sign.
    changed();
    return;
  }
  if (!player_) {
    // Made on the first play and reused by later ones. The callbacks capture `this`, which is why
    // stop() clears them before dropping the player.
    player_ = VideoPlayer::create();
    player_->setMuted(spec_.muted);
    player_->setLooping(spec_.loop);
    player_->onFrame = [this] { changed(); };
    player_->onStateChange = [this] { changed(); };
    player_->open(source_);
  }
  player_->play();
  // Called after play() so the view can pause the page's other videos.
  if (onPlay) onPlay(*this);
  changed();
}

void PageVideo::pause() {
  if (player_) player_->pause();
}

void PageVideo::stop() {
  if (!player_) return;
  // Moved out first, so player_ is already null when changed() makes the view draw the poster
  // again.
  auto player = std::move(player_);
  player->onFrame = nullptr;
  player->onStateChange = nullptr;
  player->stop();
  changed();
}

bool PageVideo::isPlaying() const {
  if (!player_) return false;
  const auto state = player_->state();
  return state == VideoPlayer::State::Playing || state == VideoPlayer::State::Loading;
}

std::string PageVideo::stateText() const {
  if (source_.empty()) return "cannot play";
  if (!player_) return "poster";
  // Idle shows as "poster" and Failed as "cannot play"; every other state takes toString()'s text,
  // which draw() compares with fixed strings.
  switch (player_->state()) {
    case VideoPlayer::State::Idle:
      return "poster";
    case VideoPlayer::State::Failed:
      return "cannot play";
    default:
      return toString(player_->state());
  }
}

Size PageVideo::naturalSize(const ImagePtr& poster) {
  if (poster && poster->size().width > 0 && poster->size().height > 0) return poster->size();
  return Size{300, 150};
}

void PageVideo::draw(cairo_t* cr, const Rect& box, const ImagePtr& poster) const {
  // An empty box paints nothing.
  if (box.width() <= 0 || box.height() <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, box.x(), box.y(), box.width(), box.height());
  // The clip keeps the bars, the sign and the progress line inside the box.
  cairo_clip(cr);

  const std::string state = stateText();
  // With no player, or before its first frame, the poster or plain black is painted instead.
  const VideoPlayer::Frame frame = player_ ? player_->currentFrame() : nullptr;
  if (frame) {
    Size natural = player_->naturalSize();
    // When the player reports no size, the frame's own pixel size gives the aspect.
    if (natural.width <= 0 || natural.height <= 0) {
      natural = Size{double(cairo_image_surface_get_width(frame.get())),
                     double(cairo_image_surface_get_height(frame.get()))};
    }
    const Rect fitted = aspectFit(natural.width, natural.height, box);
    // The frames to come are scaled on GStreamer's threads to the pixels they cover here.
    if (axisAligned(cr)) {
      const Rect pixels = devicePixels(cr, fitted);
      player_->setFrameSize(static_cast<int>(pixels.width()), static_cast<int>(pixels.height()));
    }
    paintBars(cr, box, fitted);
    paintFrame(cr, frame.get(), fitted);
  } else if (poster && poster->surface()) {
    // On black, as a poster with see-through parts has always been shown.
    paintBars(cr, box, Rect());
    const Rect fitted = aspectFit(poster->pixelWidth(), poster->pixelHeight(), box);
    paintSurface(cr, poster->surface(), poster->pixelWidth(), poster->pixelHeight(), fitted);
  } else {
    paintBars(cr, box, Rect());
  }

  // The sign shows in every state but loading and playing.
  if (state == "cannot play" || state == "poster" || state == "paused" || state == "ended") {
    paintSign(cr, box, state == "cannot play");
  }
  const bool line =
      state == "playing" || (spec_.controls && (state == "paused" || state == "ended"));
  if (line && player_) {
    const double duration = player_->duration();
    // Position 30 of 120 seconds gives 0.25, a quarter of the box's width; an unknown or zero
    // duration gives an empty bar.
    const double share = duration > 0 ? std::clamp(player_->position() / duration, 0.0, 1.0) : 0;
    const double y = box.maxY() - kProgressHeight;
    cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
    cairo_rectangle(cr, box.x(), y, box.width(), kProgressHeight);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 110 / 255.0, 39 / 255.0);
    cairo_rectangle(cr, box.x(), y, box.width() * share, kProgressHeight);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void PageVideo::changed() const {
  if (onChange) onChange();
}

}  // namespace kit
