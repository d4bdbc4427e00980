#include "kit/ui/NamedImage.h"

namespace kit {

namespace {
NamedImageProvider& provider() {
  static NamedImageProvider p;
  return p;
}
}  // namespace

void setNamedImageProvider(NamedImageProvider p) { provider() = std::move(p); }

ImagePtr namedImage(const std::string& name) {
  auto& p = provider();
  return p ? p(name) : nullptr;
}

}  // namespace kit
