#pragma once
// Loading pictures by address into image views and buttons through ImageLoader::shared().
//
//   kit::setImageWithURL(avatar, url, kit::imageWithContentsOfFile(jokeslogo));
//   kit::setImageWithURL(cover, url, nullptr, kit::ImageLoadRetryFailed, onProgress, onDone);

#include <memory>
#include <string>

#include "kit/media/ImageLoader.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"

namespace kit {

void setImageWithURL(const std::shared_ptr<ImageView>& view, const std::string& url,
                     const ImagePtr& placeholder = nullptr, unsigned options = 0,
                     ImageLoader::Progress progress = {}, ImageLoader::Completion completion = {});
void cancelCurrentImageLoad(const std::shared_ptr<ImageView>& view);

// The button's image, or its background image, for one state; each (kind, state) loads on its
// own, so loading one does not cancel another.
void setImageWithURL(const std::shared_ptr<Button>& button, const std::string& url, unsigned state,
                     const ImagePtr& placeholder = nullptr, unsigned options = 0,
                     ImageLoader::Completion completion = {});
void setBackgroundImageWithURL(const std::shared_ptr<Button>& button, const std::string& url,
                               unsigned state, const ImagePtr& placeholder = nullptr,
                               unsigned options = 0, ImageLoader::Completion completion = {});

}  // namespace kit
