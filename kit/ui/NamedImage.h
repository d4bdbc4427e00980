#pragma once
// The seam through which views find bundle images by name without depending on the media
// layer: the media layer installs a provider (its imageNamed), views call namedImage(). Without
// a provider, or for an unknown name, the answer is null, which views draw as nothing.

#include <functional>
#include <string>

#include "kit/ui/Image.h"

namespace kit {

using NamedImageProvider = std::function<ImagePtr(const std::string& name)>;

// Replaces the provider; an empty function removes it.
void setNamedImageProvider(NamedImageProvider provider);
// Replaces the provider and makes it the one a shared-state reset puts back (the media layer's,
// installed as the program starts).
void setDefaultNamedImageProvider(NamedImageProvider provider);
// The provider's image for `name`, or null.
ImagePtr namedImage(const std::string& name);

}  // namespace kit
