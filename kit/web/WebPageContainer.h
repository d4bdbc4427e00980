#pragma once
// What litehtml asks of its host, answered with pango (fonts, measuring, text) and cairo
// (painting): fonts by family list, size, weight and style, with Noto Sans CJK behind every
// family so Chinese always has glyphs; backgrounds, borders, list markers and pictures; clips;
// the page title and its <base>; the viewport as media features. Pictures come from a
// PageImageSource: a picture not there yet is a placeholder box, and the source is asked for it.
// <video> elements (VideoElement) are sized and painted by a PageVideoSource.
//
// Coordinates are CSS pixels, one per point.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <litehtml/litehtml.h>

#include "kit/ui/Image.h"
#include "kit/web/PageStyle.h"
#include "kit/web/PageVideoSource.h"

namespace kit {

class PageImageSource {
 public:
  virtual ~PageImageSource() = default;
  // The picture at the absolute address `url` when it is there; null otherwise.
  virtual ImagePtr pageImage(const std::string& url) = 0;
  // Its size, which a source that let the pixels go may still know; nullopt when not known.
  virtual std::optional<Size> pageImageSize(const std::string& url) {
    ImagePtr image = pageImage(url);
    return image ? std::optional<Size>(image->size()) : std::nullopt;
  }
  // The picture to paint into `box` (page coordinates), which tells the source where it shows.
  virtual ImagePtr pageImageToDraw(const std::string& url, const Rect& /*box*/) {
    return pageImage(url);
  }
  // The page shows a picture at `url`: fetch it when it is not there yet.
  virtual void requestPageImage(const std::string& url) = 0;
};

class WebPageContainer : public litehtml::document_container {
 public:
  static constexpr int kDefaultFontSize = 16;
  static constexpr const char* kDefaultFontFamily = "Noto Sans CJK SC";

  // Without a video source, <video> is an unknown element and shows nothing.
  WebPageContainer(std::string baseURL, PageImageSource* images, PageVideoSource* videos = nullptr);
  ~WebPageContainer();
  WebPageContainer(const WebPageContainer&) = delete;
  WebPageContainer& operator=(const WebPageContainer&) = delete;

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  // The address relative links and pictures resolve against (the page's, or its <base>).
  const std::string& baseURL() const { return baseURL_; }
  // `reference` made absolute against the base; "" when it cannot be.
  std::string resolve(const std::string& reference) const;

  // A <video> of the page being built (VideoElement); its number on the page.
  int addVideo(PageVideoSpec spec);
  // The address under which litehtml asks for a video's box size and painting, as it asks for
  // a picture's. Each page gets its own unguessable key: markup that writes such an address
  // itself (an <img src>, a CSS background) names a picture, never a video.
  std::string videoKey(int index) const;
  // The video a key of this page names; -1 for any other address.
  int videoOfKey(const std::string& url) const;

  void setViewport(int width, int height);
  // Set while litehtml draws, for clips.
  // Forgets what a page being built told the container (its title, base, styles), to build the
  // same page again: its videos keep the numbers they were given, in the same order.
  void restartPage();

  // What the page's styles asked for and were held to (see PageStyle).
  const PageStyle& style() const { return style_; }

  void beginDrawing(cairo_t* cr);
  void endDrawing();

  // --- litehtml::document_container ---
  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                 litehtml::font_style italic, unsigned int decoration,
                                 litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr hFont) override;
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                 litehtml::web_color color, const litehtml::position& pos) override;
  int pt_to_px(int pt) const override;
  int get_default_font_size() const override;
  const litehtml::tchar_t* get_default_font_name() const override;
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                  bool redraw_on_ready) override;
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                      litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                    const litehtml::position& draw_pos, bool root) override;
  void set_caption(const litehtml::tchar_t* caption) override;
  void set_base_url(const litehtml::tchar_t* base_url) override;
  void link(const std::shared_ptr<litehtml::document>& doc,
            const litehtml::element::ptr& el) override;
  void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
  void set_cursor(const litehtml::tchar_t* cursor) override;
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
  void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                  litehtml::tstring& baseurl) override;
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius,
                bool valid_x, bool valid_y) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(
      const litehtml::tchar_t* tag_name, const litehtml::string_map& attributes,
      const std::shared_ptr<litehtml::document>& doc) override;
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;
  void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                  const std::function<void(const litehtml::tchar_t*)>& on_space) override;

 private:
  struct Font;
  std::string resolveAgainst(const char* src, const char* baseurl) const;

  std::string baseURL_;
  std::string title_;
  PageImageSource* images_;
  PageVideoSource* videos_;
  std::string videoKeyPrefix_;
  int videoCount_ = 0;
  PangoContext* pango_ = nullptr;
  PangoLayout* layout_ = nullptr;
  int viewportWidth_ = 375;
  int viewportHeight_ = 667;
  cairo_t* drawing_ = nullptr;
  int clipDepth_ = 0;
  PageStyle style_;
  std::string pageURL_;
  int replayedVideos_ = -1;  // videos given again their numbers while a page is built again
};

}  // namespace kit
