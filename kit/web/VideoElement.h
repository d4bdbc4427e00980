#pragma once
// The <video> element in litehtml: a replaced box sized like an image (width and height
// attributes, CSS, the poster's proportions), whose content the web view paints. It reads its
// src, <source> children, poster and flags once, hands them to the page's video source, and
// keeps no children of its own on the page (fallback text inside <video> is not shown).

#include <memory>
#include <string>

// litehtml's element headers need its main header first.
#include <litehtml/litehtml.h>

#include <litehtml/el_image.h>

namespace kit {

class WebPageContainer;

class VideoElement : public litehtml::el_image {
 public:
  VideoElement(const std::shared_ptr<litehtml::document>& doc, WebPageContainer& container);

  void parse_attributes() override;

  // The video's number on the page; -1 before its attributes were read or without a source.
  int index() const { return index_; }

 private:
  WebPageContainer& container_;
  int index_ = -1;
};

}  // namespace kit
