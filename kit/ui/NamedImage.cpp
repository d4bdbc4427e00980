/*
 * Keeps two function-local providers: the current one that namedImage asks and a default one. A
 * shared-state reset copies the default back over the current.
 */
#include "kit/ui/NamedImage.h"

#include "kit/foundation/SharedState.h"

namespace kit {

namespace {
NamedImageProvider& defaultProvider() {
  static NamedImageProvider p;
  return p;
}
NamedImageProvider& provider() {
  static NamedImageProvider p;
  // Registered once, on the first call; the reset copies the default instead of clearing the
  // provider.
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("NamedImageProvider", [] { p = defaultProvider(); });
  return p;
}
}  // namespace

void setNamedImageProvider(NamedImageProvider p) { provider() = std::move(p); }

void setDefaultNamedImageProvider(NamedImageProvider p) {
  // Copied into the default, then moved into the current, so both hold it.
  defaultProvider() = p;
  provider() = std::move(p);
}

ImagePtr namedImage(const std::string& name) {
  auto& p = provider();
  // An empty provider yields null without being called.
  return p ? p(name) : nullptr;
}

}  // namespace kit
