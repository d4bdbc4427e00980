/*
 * Copies the phone's frame from a cairo image surface into a 32-bit SDL window surface. When the
 * viewport is one-to-one it copies whole rows with memcpy; otherwise each window pixel takes the
 * nearest phone pixel, looked up in cached tables. prepare builds those tables: window column and
 * row to phone column and row, and phone row back to the first picture row showing it. copy and
 * move both call prepare before reading them. move reuses window rows already scaled after the
 * phone content scrolled, and scales afresh only the rows it cannot reuse.
 */
#include "shell/FrameScaler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace mirthly::shell {

namespace {

// The phone pixel under the centre of picture pixel `i`.
int phonePixel(int i, double scale, int count) {
  // Divides the centre of picture pixel i by the scale and floors it. For example, at scale 1.5, i
  // = 2 gives 2.5 / 1.5 ≈ 1.67, so phone pixel 1. The clamp keeps rounding at the far edge inside
  // [0, count - 1].
  return std::clamp(static_cast<int>(std::floor((i + 0.5) / scale)), 0, count - 1);
}

}  // namespace

void FrameScaler::prepare(const PhoneViewport& view, int phoneWidth, int phoneHeight) {
  // The tables are kept when picture and scale match and they still hold one entry per picture
  // column and row.
  if (view.picture() == picture_ && view.scale() == scale_ &&
      columns_.size() == static_cast<size_t>(picture_.width) &&
      rows_.size() == static_cast<size_t>(picture_.height)) {
    return;
  }
  picture_ = view.picture();
  scale_ = view.scale();
  // A negative picture size gives empty tables rather than a huge resize.
  columns_.resize(static_cast<size_t>(std::max(0, picture_.width)));
  rows_.resize(static_cast<size_t>(std::max(0, picture_.height)));
  for (size_t i = 0; i < columns_.size(); ++i)
    columns_[i] = phonePixel(static_cast<int>(i), scale_, phoneWidth);
  for (size_t i = 0; i < rows_.size(); ++i)
    rows_[i] = phonePixel(static_cast<int>(i), scale_, phoneHeight);
  rowOfPhoneRow_.assign(static_cast<size_t>(phoneHeight), -1);
  for (size_t i = 0; i < rows_.size(); ++i) {
    int& row = rowOfPhoneRow_[static_cast<size_t>(rows_[i])];
    // rows_ never decreases with i, so keeping the first writer records the topmost picture row
    // for each phone row. At scale 2, picture rows 4 and 5 both map to phone row 2, which records
    // 4.
    if (row < 0) row = static_cast<int>(i);
  }
}

bool FrameScaler::copy(cairo_surface_t* frame, const PhoneViewport& view, SDL_Surface* window,
                       const PixelRect& to) {
  const SDL_PixelFormat* format = window->format;
  // Takes only 4-byte pixels with red, green and blue in bits 16–23, 8–15 and 0–7. That matches
  // cairo's ARGB32 words on the host, so words move across unchanged.
  if (format->BytesPerPixel != 4 || format->Rmask != 0xff0000 || format->Gmask != 0xff00 ||
      format->Bmask != 0xff) {
    return false;
  }
  const int phoneWidth = cairo_image_surface_get_width(frame);
  const int phoneHeight = cairo_image_surface_get_height(frame);
  prepare(view, phoneWidth, phoneHeight);
  const PixelRect& picture = view.picture();
  // Clips the requested rectangle to both the picture and the window surface, so no write lands
  // outside the window.
  const int x0 = std::max(to.x, picture.x);
  const int y0 = std::max(to.y, picture.y);
  const int x1 = std::min({to.x + to.width, picture.x + picture.width, window->w});
  const int y1 = std::min({to.y + to.height, picture.y + picture.height, window->h});
  // An empty overlap still answers true: only an unusable pixel format is a failure.
  if (x1 <= x0 || y1 <= y0) return true;
  // Flushes pending cairo drawing so the raw bytes read below are current.
  cairo_surface_flush(frame);
  const auto* source = cairo_image_surface_get_data(frame);
  const int stride = cairo_image_surface_get_stride(frame);
  if (SDL_MUSTLOCK(window)) SDL_LockSurface(window);
  auto* target = static_cast<std::uint8_t*>(window->pixels);
  if (view.isOneToOne()) {
    // Pixel for pixel: whole rows at once.
    for (int y = y0; y < y1; ++y) {
      // Offsets from the picture origin address the frame directly, since one-to-one means the
      // picture has the frame's size.
      std::memcpy(
          target + std::ptrdiff_t(y) * window->pitch + std::ptrdiff_t(x0) * 4,
          source + std::ptrdiff_t(y - picture.y) * stride + std::ptrdiff_t(x0 - picture.x) * 4,
          static_cast<size_t>(x1 - x0) * 4);
    }
    if (SDL_MUSTLOCK(window)) SDL_UnlockSurface(window);
    return true;
  }
  for (int y = y0; y < y1; ++y) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(
        source + std::ptrdiff_t(rows_[static_cast<size_t>(y - picture.y)]) * stride);
    auto* into = reinterpret_cast<std::uint32_t*>(target + std::ptrdiff_t(y) * window->pitch);
    for (int x = x0; x < x1; ++x) {
      // Sets the top byte to 0xff, so the frame's alpha never reaches the window.
      into[x] = from[columns_[static_cast<size_t>(x - picture.x)]] | 0xff000000u;
    }
  }
  if (SDL_MUSTLOCK(window)) SDL_UnlockSurface(window);
  return true;
}

bool FrameScaler::move(cairo_surface_t* frame, const PhoneViewport& view, SDL_Surface* window,
                       int x0, int y0, int x1, int y1, int dy) {
  const PixelRect shown = view.windowRectOf(x0, y0, x1, y1);
  if (view.isOneToOne() || shown.width <= 0 || shown.height <= 0)
    return copy(frame, view, window, shown);
  const SDL_PixelFormat* format = window->format;
  if (format->BytesPerPixel != 4 || format->Rmask != 0xff0000 || format->Gmask != 0xff00 ||
      format->Bmask != 0xff) {
    return false;
  }
  prepare(view, cairo_image_surface_get_width(frame), cairo_image_surface_get_height(frame));
  const PixelRect& picture = view.picture();
  const int top = std::max(shown.y, picture.y);
  const int bottom = std::min({shown.y + shown.height, picture.y + picture.height, window->h});
  const int left = std::max(shown.x, picture.x);
  const int right = std::min({shown.x + shown.width, picture.x + picture.width, window->w});
  if (right <= left || bottom <= top) return true;
  if (SDL_MUSTLOCK(window)) SDL_LockSurface(window);
  auto* pixels = static_cast<std::uint8_t*>(window->pixels);
  const auto bytes = static_cast<size_t>(right - left) * 4;
  // Rows go in the order that never reads a row already written: the window row a row comes
  // from lies the way the content came from.
  for (int i = 0; i < bottom - top; ++i) {
    // For dy > 0 the rows fill bottom up, so each reads a source row above that is still
    // unchanged; otherwise they fill top down.
    const int y = dy > 0 ? bottom - 1 - i : top + i;
    const int phoneRow = rows_[static_cast<size_t>(y - picture.y)];
    // The phone row whose content now sits at phoneRow. For example, dy = 3 and phoneRow 10 give
    // before 7.
    const int before = phoneRow - dy;
    const int from = before >= y0 && before < y1 && before >= 0 &&
                             before < static_cast<int>(rowOfPhoneRow_.size())
                         ? rowOfPhoneRow_[static_cast<size_t>(before)]
                         : -1;
    // The source row must lie inside the span being refreshed; any other row is scaled again from
    // the frame.
    if (from >= 0 && picture.y + from >= top && picture.y + from < bottom) {
      std::memmove(
          pixels + std::ptrdiff_t(y) * window->pitch + std::ptrdiff_t(left) * 4,
          pixels + std::ptrdiff_t(picture.y + from) * window->pitch + std::ptrdiff_t(left) * 4,
          bytes);
    } else {
      // Unlocks around copy, which locks the surface itself.
      if (SDL_MUSTLOCK(window)) SDL_UnlockSurface(window);
      copy(frame, view, window, {left, y, right - left, 1});
      if (SDL_MUSTLOCK(window)) SDL_LockSurface(window);
    }
  }
  if (SDL_MUSTLOCK(window)) SDL_UnlockSurface(window);
  return true;
}

}  // namespace mirthly::shell
