#include "kit/web/VideoElement.h"

#include <cstring>

#include "kit/foundation/Strings.h"
#include "kit/web/WebPageContainer.h"

namespace kit {

namespace {

std::string attribute(const litehtml::element* el, const char* name) {
  const char* value = el->get_attr(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

VideoElement::VideoElement(const std::shared_ptr<litehtml::document>& doc,
                           WebPageContainer& container)
    : litehtml::el_image(doc), container_(container) {}

void VideoElement::parse_attributes() {
  PageVideoSpec spec;
  const std::string src = trim(attribute(this, "src"));
  if (!src.empty()) spec.src = container_.resolve(src);
  for (const auto& child : m_children) {
    const char* tag = child->get_tagName();
    if (tag == nullptr || std::strcmp(tag, "source") != 0) continue;
    const std::string source = trim(attribute(child.get(), "src"));
    if (source.empty()) continue;
    const std::string url = container_.resolve(source);
    if (!url.empty()) spec.sources.emplace_back(url, attribute(child.get(), "type"));
  }
  const std::string poster = trim(attribute(this, "poster"));
  if (!poster.empty()) spec.poster = container_.resolve(poster);
  spec.autoplay = get_attr("autoplay") != nullptr;
  spec.muted = get_attr("muted") != nullptr;
  spec.loop = get_attr("loop") != nullptr;
  spec.controls = get_attr("controls") != nullptr;
  // The box holds the picture only: <source>s and fallback text take no place and paint nothing.
  m_children.clear();
  index_ = container_.addVideo(std::move(spec));
  // litehtml's image box asks for its picture by "src": give it the key the container answers.
  set_attr("src", container_.videoKey(index_).c_str());
  litehtml::el_image::parse_attributes();
}

}  // namespace kit
