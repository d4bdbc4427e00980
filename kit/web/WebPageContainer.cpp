/*
 * Answers litehtml's host calls for one page: it measures and draws text through one pango context
 * and one reused layout, and paints backgrounds, borders, list markers, pictures and videos with
 * cairo on the handle litehtml passes in. Fonts go to litehtml as handles that are heap pointers
 * to a Font, created in create_font and freed only in delete_font. Relative addresses resolve
 * against baseURL_, which starts as the page address and can be replaced by a <base>. Clips pushed
 * by set_clip apply only between beginDrawing and endDrawing, which pops any clip left open.
 * Videos reach litehtml as picture addresses under a per-page random prefix, so load_image,
 * get_image_size and draw_background send those addresses to the video source, never to the image
 * source.
 */
#include "kit/web/WebPageContainer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include <litehtml/url.h>
#include <utf8proc.h>

#include "kit/foundation/Strings.h"
#include "kit/net/URLComponents.h"
#include "kit/ui/Path.h"
#include "kit/web/PageFont.h"
#include "kit/web/StyledElement.h"
#include "kit/web/VideoElement.h"

namespace kit {

namespace {

// litehtml colour channels run 0 to 255 and cairo's run 0 to 1, so 255 maps to 1.0 and 128 to
// about 0.5.
void setColor(cairo_t* cr, const litehtml::web_color& c) {
  cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

void roundedRect(cairo_t* cr, const litehtml::position& p, const litehtml::border_radiuses& r) {
  // Starts a new path so that no path left over from earlier drawing joins the clip or fill that
  // follows.
  cairo_new_path(cr);
  const Rect box{double(p.x), double(p.y), double(p.width), double(p.height)};
  // Only the horizontal radius of each corner is used; each corner is drawn with that one radius.
  Path::roundedRect(box, CornerRadii{double(r.top_left_x), double(r.top_right_x),
                                     double(r.bottom_right_x), double(r.bottom_left_x)})
      .addToCairo(cr);
}

// Characters that break like words of their own: the CJK scripts and their punctuation.
bool breaksAlone(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// A fresh key prefix for a page's videos: a scheme no page can load, and 64 bits no page can
// guess. They come from a generator seeded once from the system's entropy: opening that source
// for every page cost more than laying out a small one.
std::string newVideoKeyPrefix() {
  // Function-local statics are built once even when threads race to get here; the mutex then keeps
  // two threads from advancing the generator at the same time.
  static std::mutex mutex;
  static std::mt19937_64 generator = [] {
    std::random_device device;
    // Eight draws from the device fill the seed sequence, so the 64-bit generator is seeded with
    // more than one 32-bit value.
    std::seed_seq seed{device(), device(), device(), device(),
                       device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  uint64_t bits = 0;
  {
    std::lock_guard lock(mutex);
    bits = generator();
  }
  // Sixteen hex digits plus the terminating NUL that snprintf writes.
  char token[17];
  // The zero-padded format gives every prefix the same length, e.g. bits 0xAB become
  // "00000000000000ab".
  std::snprintf(token, sizeof token, "%016llx", static_cast<unsigned long long>(bits));
  return std::string("x-mirthly-video:") + token + "/";
}

// The five HTML blank characters; a non-breaking space is not one of them, so it stays inside a
// word.
bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

struct WebPageContainer::Font {
  std::shared_ptr<PageFont> face;
  unsigned decoration = 0;
};

// Members are set up in declaration order, and baseURL_ is declared before pageURL_, so baseURL_
// copies the parameter before pageURL_ moves it away.
WebPageContainer::WebPageContainer(std::string baseURL, PageImageSource* images,
                                   PageVideoSource* videos)
    : baseURL_(baseURL),
      images_(images),
      videos_(videos),
      videoKeyPrefix_(newVideoKeyPrefix()),
      pageURL_(std::move(baseURL)) {
  // Every width measurement reuses this one context and layout; the destructor releases them in
  // reverse order.
  pango_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
  layout_ = pango_layout_new(pango_);
}

WebPageContainer::~WebPageContainer() {
  g_object_unref(layout_);
  g_object_unref(pango_);
}

void WebPageContainer::restartPage() {
  // Only what the page's own markup set is reset. videoCount_ and the key prefix stay, so a
  // rebuilt page gets the same video addresses.
  title_.clear();
  baseURL_ = pageURL_;
  style_ = PageStyle();
  replayedVideos_ = 0;
}

int WebPageContainer::addVideo(PageVideoSpec spec) {
  if (videos_ == nullptr) return -1;
  // While a page is built again, replayedVideos_ counts from 0 and hands back the numbers already
  // given. For example, with two videos from the first build, the next calls return 0 and 1, and a
  // third goes to the source. Outside a rebuild it is -1, so every call goes to the source.
  if (replayedVideos_ >= 0 && replayedVideos_ < videoCount_) return replayedVideos_++;
  const int index = videos_->addPageVideo(std::move(spec));
  // An index of -1 from the source leaves the count unchanged.
  videoCount_ = std::max(videoCount_, index + 1);
  return index;
}

std::string WebPageContainer::videoKey(int index) const {
  // A negative index gets an empty key, which videoOfKey never matches.
  return index >= 0 ? videoKeyPrefix_ + std::to_string(index) : std::string();
}

int WebPageContainer::videoOfKey(const std::string& url) const {
  const size_t prefix = videoKeyPrefix_.size();
  // A URL that is just the prefix, or shorter, has no number and names no video.
  if (url.size() <= prefix || url.compare(0, prefix, videoKeyPrefix_) != 0) return -1;
  int index = 0;
  for (size_t i = prefix; i < url.size(); ++i) {
    if (url[i] < '0' || url[i] > '9') return -1;
    // Checking against videoCount_ after each digit keeps index from growing past the count, so it
    // cannot overflow. With prefix P and a count of 5, "P12" stops at 12 and gives -1; "P003"
    // gives 3.
    index = index * 10 + (url[i] - '0');
    if (index >= videoCount_) return -1;
  }
  return index;
}

void WebPageContainer::setViewport(int width, int height) {
  // Kept at least 1 so that litehtml never gets an empty client rect or zero media sizes.
  viewportWidth_ = std::max(1, width);
  viewportHeight_ = std::max(1, height);
}

std::string WebPageContainer::resolve(const std::string& reference) const {
  std::string ref = trim(reference);
  // A blank reference resolves to the base itself, as an empty href refers to the current page.
  if (ref.empty()) return baseURL_;
  // A reference that has a scheme is taken as already absolute and returned without trimming it
  // further.
  if (!URLComponents::schemeOf(ref).empty()) return ref;
  if (baseURL_.empty()) return {};
  return litehtml::resolve(litehtml::url(baseURL_), litehtml::url(ref)).string();
}

std::string WebPageContainer::resolveAgainst(const char* src, const char* baseurl) const {
  std::string ref = src ? src : "";
  // litehtml's own base for this call wins when it has one; otherwise the page base applies. A src
  // with a scheme always falls through to resolve, which returns it as it is.
  if (baseurl != nullptr && *baseurl != '\0' && URLComponents::schemeOf(ref).empty()) {
    return litehtml::resolve(litehtml::url(baseurl), litehtml::url(trim(ref))).string();
  }
  return resolve(ref);
}

void WebPageContainer::beginDrawing(cairo_t* cr) {
  drawing_ = cr;
  clipDepth_ = 0;
}

void WebPageContainer::endDrawing() {
  while (clipDepth_ > 0) del_clip();
  drawing_ = nullptr;
}

litehtml::uint_ptr WebPageContainer::create_font(const litehtml::tchar_t* faceName, int size,
                                                 int weight, litehtml::font_style italic,
                                                 unsigned int decoration,
                                                 litehtml::font_metrics* fm) {
  // Freed only by delete_font when litehtml gives the handle back.
  auto* font = new Font;
  // Size is held to 1 through 1000 pixels and weight to 100 through 1000, so extreme CSS values
  // never reach the font lookup.
  font->face = PageFont::get(pango_, faceName, std::clamp(size, 1, 1000),
                             std::clamp(weight, 100, 1000), italic == litehtml::fontStyleItalic);
  font->decoration = decoration;
  if (fm != nullptr) {
    fm->ascent = font->face->ascent();
    fm->descent = font->face->descent();
    fm->height = font->face->ascent() + font->face->descent();
    // A font of size 15 gets lround(7.5) = 8; a very small font still gets 1.
    fm->x_height = std::max(1, static_cast<int>(std::lround(size * 0.5)));
    // When any decoration is set, litehtml also draws the spaces, so an underline runs across the
    // gaps between words.
    fm->draw_spaces = decoration != litehtml::font_decoration_none;
  }
  return reinterpret_cast<litehtml::uint_ptr>(font);
}

void WebPageContainer::delete_font(litehtml::uint_ptr hFont) {
  delete reinterpret_cast<Font*>(hFont);
}

int WebPageContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
  auto* font = reinterpret_cast<Font*>(hFont);
  // A missing font or text measures as zero width.
  if (font == nullptr || text == nullptr) return 0;
  return font->face->width(layout_, text);
}

void WebPageContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text,
                                 litehtml::uint_ptr hFont, litehtml::web_color color,
                                 const litehtml::position& pos) {
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  auto* font = reinterpret_cast<Font*>(hFont);
  if (cr == nullptr || font == nullptr || text == nullptr) return;
  const int ascent = font->face->ascent(), descent = font->face->descent();
  // litehtml gives a box, not a baseline: the baseline sits one descent above the box bottom.
  const double baseline = pos.bottom() - descent;
  cairo_save(cr);
  setColor(cr, color);
  const double w = font->face->draw(cr, text, pos.x, baseline);
  // Decorations are the host's to draw.
  const double thickness = std::max(1.0, (ascent + descent) / 18.0);
  // Each line is exactly as wide as the drawn text w, as the font's draw call returns it.
  auto line = [&](double y) {
    cairo_rectangle(cr, pos.x, y, w, thickness);
    cairo_fill(cr);
  };
  // Underline one thickness below the baseline, line-through at 35% of the ascent above it,
  // overline at the top of the ascent.
  if (font->decoration & litehtml::font_decoration_underline) line(baseline + thickness);
  if (font->decoration & litehtml::font_decoration_linethrough) line(baseline - ascent * 0.35);
  if (font->decoration & litehtml::font_decoration_overline) line(baseline - ascent);
  cairo_restore(cr);
}

int WebPageContainer::pt_to_px(int pt) const {
  // CSS fixes 96 pixels to 72 points, so 12pt gives 16px.
  return static_cast<int>(std::lround(pt * 96.0 / 72.0));
}

int WebPageContainer::get_default_font_size() const { return kDefaultFontSize; }

const litehtml::tchar_t* WebPageContainer::get_default_font_name() const {
  return kDefaultFontFamily;
}

void WebPageContainer::draw_list_marker(litehtml::uint_ptr hdc,
                                        const litehtml::list_marker& marker) {
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  if (cr == nullptr) return;
  const litehtml::position& p = marker.pos;
  cairo_save(cr);
  setColor(cr, marker.color);
  switch (marker.marker_type) {
    case litehtml::list_style_type_none:
      break;
    case litehtml::list_style_type_circle:
      cairo_set_line_width(cr, 1);
      // The radius is half a pixel less than half the box, so the 1-pixel stroke stays inside the
      // marker box; it never drops under 1.
      cairo_arc(cr, p.x + p.width / 2.0, p.y + p.height / 2.0, std::max(1.0, p.width / 2.0 - 0.5),
                0, 2 * M_PI);
      cairo_stroke(cr);
      break;
    case litehtml::list_style_type_square:
      cairo_rectangle(cr, p.x, p.y, p.width, p.height);
      cairo_fill(cr);
      break;
    case litehtml::list_style_type_disc:
      cairo_arc(cr, p.x + p.width / 2.0, p.y + p.height / 2.0, p.width / 2.0, 0, 2 * M_PI);
      cairo_fill(cr);
      break;
    default:
      // Numbered lists: the number and a full stop, ending where the marker box ends.
      if (marker.font != 0) {
        // Marker 3 gives "3."; it is right-aligned so that it ends at the marker box's right edge.
        const std::string number = std::to_string(marker.index) + ".";
        const int width = text_width(number.c_str(), marker.font);
        // Restored here, before the early return below, because draw_text does its own save and
        // restore and the restore at the end is skipped.
        cairo_restore(cr);
        draw_text(hdc, number.c_str(), marker.font, marker.color,
                  litehtml::position(p.right() - width, p.y, width, p.height));
        return;
      }
      break;
  }
  cairo_restore(cr);
}

void WebPageContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                                  bool /*redraw_on_ready*/) {
  // A video's poster is asked for by the video source itself.
  if (src != nullptr && videoOfKey(src) >= 0) return;
  // An address that cannot be resolved, or a page without an image source, asks for nothing.
  const std::string url = resolveAgainst(src, baseurl);
  if (!url.empty() && images_ != nullptr) images_->requestPageImage(url);
}

void WebPageContainer::get_image_size(const litehtml::tchar_t* src,
                                      const litehtml::tchar_t* baseurl, litehtml::size& sz) {
  // The size stays 0 by 0 until it is known, so litehtml lays out an unknown picture as empty
  // until the page is laid out again.
  sz.width = 0;
  sz.height = 0;
  if (const int video = src != nullptr ? videoOfKey(src) : -1; video >= 0) {
    if (videos_ == nullptr) return;
    const Size size = videos_->pageVideoSize(video);
    sz.width = static_cast<int>(std::lround(size.width));
    sz.height = static_cast<int>(std::lround(size.height));
    return;
  }
  const std::string url = resolveAgainst(src, baseurl);
  const std::optional<Size> size =
      url.empty() || images_ == nullptr ? std::nullopt : images_->pageImageSize(url);
  if (!size) return;
  sz.width = static_cast<int>(std::lround(size->width));
  sz.height = static_cast<int>(std::lround(size->height));
}

void WebPageContainer::draw_background(litehtml::uint_ptr hdc,
                                       const litehtml::background_paint& bg) {
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  if (cr == nullptr) return;
  cairo_save(cr);
  // Two clips intersect: the rounded border box, then litehtml's clip box, so nothing paints
  // outside either one.
  roundedRect(cr, bg.border_box, bg.border_radius);
  cairo_clip(cr);
  cairo_rectangle(cr, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
  cairo_clip(cr);
  // The colour fills all of the clipped area, under any picture.
  if (bg.color.alpha > 0) {
    setColor(cr, bg.color);
    cairo_paint(cr);
  }
  // A video key is painted by the video source in the origin box. Any other non-empty image is
  // treated as a picture.
  if (const int video = videoOfKey(bg.image); video >= 0) {
    if (videos_ != nullptr) {
      const auto& box = bg.origin_box;
      videos_->drawPageVideo(video, cr, Rect(box.x, box.y, box.width, box.height));
    }
  } else if (!bg.image.empty()) {
    const std::string url = resolveAgainst(bg.image.c_str(), bg.baseurl.c_str());
    const auto& at = bg.border_box;
    ImagePtr image = url.empty() || images_ == nullptr
                         ? nullptr
                         : images_->pageImageToDraw(url, Rect(at.x, at.y, at.width, at.height));
    const double w = bg.image_size.width, h = bg.image_size.height;
    if (image && image->surface() && w > 0 && h > 0) {
      const Size natural = image->size();
      // Maps surface pixels to the requested size. Natural size 100 at image scale 2 (200 surface
      // pixels) drawn 100 wide scales by 1 and then by 0.5, so 200 pixels cover 100.
      cairo_translate(cr, bg.position_x, bg.position_y);
      cairo_scale(cr, w / natural.width, h / natural.height);
      cairo_scale(cr, 1 / image->scale(), 1 / image->scale());
      cairo_set_source_surface(cr, image->surface(), 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
    } else {
      // Not there yet (or never): a quiet box where the picture will stand.
      cairo_set_source_rgb(cr, 0xEE / 255.0, 0xEE / 255.0, 0xEE / 255.0);
      // Fills all of the clipped area, so the placeholder shows the box's full extent.
      cairo_paint(cr);
    }
  }
  cairo_restore(cr);
}

void WebPageContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                    const litehtml::position& p, bool /*root*/) {
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  if (cr == nullptr) return;
  // Each side is a filled rectangle in its own colour. Corners where two sides meet are painted
  // twice, and the later side covers the earlier one. Style is used only to skip sides, so dashed
  // and dotted borders draw solid.
  auto side = [cr](const litehtml::border& b, double x, double y, double w, double h) {
    if (b.width <= 0 || b.style == litehtml::border_style_none ||
        b.style == litehtml::border_style_hidden) {
      return;
    }
    setColor(cr, b.color);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
  };
  // In double: a page can ask for a border as wide as an int holds (`<table border="1999…">`).
  const double x = p.x, y = p.y, w = p.width, h = p.height;
  cairo_save(cr);
  side(borders.top, x, y, w, borders.top.width);
  side(borders.bottom, x, y + h - borders.bottom.width, w, borders.bottom.width);
  side(borders.left, x, y, borders.left.width, h);
  side(borders.right, x + w - borders.right.width, y, borders.right.width, h);
  cairo_restore(cr);
}

void WebPageContainer::set_caption(const litehtml::tchar_t* caption) {
  // A null caption clears the title.
  title_ = caption ? caption : "";
}

void WebPageContainer::set_base_url(const litehtml::tchar_t* base_url) {
  if (base_url == nullptr || *base_url == '\0') return;
  // The base resolves against the current base, so a relative <base href> builds on the page
  // address. A value that cannot be resolved keeps the old base.
  const std::string resolved = resolve(base_url);
  if (!resolved.empty()) baseURL_ = resolved;
}

void WebPageContainer::link(const std::shared_ptr<litehtml::document>& /*doc*/,
                            const litehtml::element::ptr& /*el*/) {}

void WebPageContainer::on_anchor_click(const litehtml::tchar_t* /*url*/,
                                       const litehtml::element::ptr& /*el*/) {}

void WebPageContainer::set_cursor(const litehtml::tchar_t* /*cursor*/) {}

void WebPageContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  if (tt == litehtml::text_transform_uppercase) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  } else if (tt == litehtml::text_transform_lowercase) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  } else if (tt == litehtml::text_transform_capitalize && !text.empty()) {
    // Only the first byte of the whole text is changed, not the first letter of each word. toupper
    // and tolower work one byte at a time.
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  }
}

// Linked style sheets are not fetched: a page's look comes from its own <style> and attributes.
void WebPageContainer::import_css(litehtml::tstring& /*text*/, const litehtml::tstring& /*url*/,
                                  litehtml::tstring& /*baseurl*/) {}

void WebPageContainer::set_clip(const litehtml::position& pos,
                                const litehtml::border_radiuses& bdr_radius, bool /*valid_x*/,
                                bool /*valid_y*/) {
  // Clips asked for outside beginDrawing and endDrawing are ignored, and so are their matching
  // del_clip calls.
  if (drawing_ == nullptr) return;
  cairo_save(drawing_);
  roundedRect(drawing_, pos, bdr_radius);
  cairo_clip(drawing_);
  // Counts the saves made here, so that del_clip and endDrawing never restore a state they did not
  // save.
  ++clipDepth_;
}

void WebPageContainer::del_clip() {
  if (drawing_ == nullptr || clipDepth_ == 0) return;
  cairo_restore(drawing_);
  --clipDepth_;
}

void WebPageContainer::get_client_rect(litehtml::position& client) const {
  // The viewport always sits at the origin: page coordinates, not window ones.
  client = litehtml::position(0, 0, viewportWidth_, viewportHeight_);
}

std::shared_ptr<litehtml::element> WebPageContainer::create_element(
    const litehtml::tchar_t* tag_name, const litehtml::string_map& /*attributes*/,
    const std::shared_ptr<litehtml::document>& doc) {
  if (videos_ != nullptr && tag_name != nullptr && std::strcmp(tag_name, "video") == 0) {
    // A <video> gets special handling only when there is a video source; otherwise it falls
    // through to the style's factory like any other tag.
    return std::make_shared<StyledElement<VideoElement>>(style_, doc, *this);
  }
  return style_.create(tag_name, doc);
}

void WebPageContainer::get_media_features(litehtml::media_features& media) const {
  media.type = litehtml::media_type_screen;
  media.width = viewportWidth_;
  media.height = viewportHeight_;
  media.device_width = viewportWidth_;
  media.device_height = viewportHeight_;
  // A fixed screen: 8 bits per colour, 96 dpi, whatever the device.
  media.color = 8;
  media.color_index = 256;
  media.monochrome = 0;
  media.resolution = 96;
}

void WebPageContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
  language = "zh";
  culture = "CN";
}

// Words are runs between blanks, and each CJK character is a word of its own, so Chinese text
// wraps between any two characters as it does in a browser.
void WebPageContainer::split_text(const char* text,
                                  const std::function<void(const litehtml::tchar_t*)>& on_word,
                                  const std::function<void(const litehtml::tchar_t*)>& on_space) {
  if (text == nullptr) return;
  // Read in place: bytes that are no UTF-8 become U+FFFD, one for each byte.
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  const size_t length = std::strlen(text);
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    on_word(word.c_str());
    word.clear();
  };
  for (size_t i = 0; i < length;) {
    utf8proc_int32_t c = 0;
    // utf8proc_iterate returns the number of bytes read, or a negative value for a malformed
    // sequence.
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text + i),
                                    static_cast<utf8proc_ssize_t>(length - i), &c);
    const bool valid = n > 0 && c >= 0;
    const std::string_view bytes =
        valid ? std::string_view(text + i, static_cast<size_t>(n)) : std::string_view(kReplacement);
    // An invalid byte moves on by one, so "a\xFFb" becomes one word of a, U+FFFD and b.
    i += valid ? static_cast<size_t>(n) : 1;
    if (valid && isSpace(static_cast<char32_t>(c))) {
      flush();
      // Each blank is a single ASCII byte, passed on as a one-character string.
      const char space[2] = {static_cast<char>(c), '\0'};
      on_space(space);
    } else if (valid && breaksAlone(static_cast<char32_t>(c))) {
      flush();
      // For example, "ab 中c" gives the word "ab", the space, the word "中" and, at the final flush,
      // "c".
      on_word(std::string(bytes).c_str());
    } else {
      word += bytes;
    }
  }
  flush();
}

}  // namespace kit
