/*
 * Sends picture loads for image views and buttons through the shared ImageLoader. Each load is
 * keyed by its target and a slot name: "image" for a view, or "image/" or "background/" plus the
 * state number for a button. The callback given to the loader holds the target only weakly and
 * applies the picture only if the target still exists.
 */
#include "kit/media/WebImage.h"

namespace kit {

void setImageWithURL(const std::shared_ptr<ImageView>& view, const std::string& url,
                     const ImagePtr& placeholder, unsigned options, ImageLoader::Progress progress,
                     ImageLoader::Completion completion) {
  if (!view) return;
  // Held weakly so that a pending load does not keep the view alive; a view freed before the
  // picture arrives is skipped.
  std::weak_ptr<ImageView> weak = view;
  ImageLoader::shared().loadImage(
      view, "image", url, placeholder, options,
      [weak](const ImagePtr& image) {
        if (auto v = weak.lock()) v->setImage(image);
      },
      std::move(progress), std::move(completion));
}

void cancelCurrentImageLoad(const std::shared_ptr<ImageView>& view) {
  // Cancels under the same pointer and "image" key that setImageWithURL loads under; a null view
  // does nothing.
  if (view) ImageLoader::shared().cancelLoad(view.get(), "image");
}

void setImageWithURL(const std::shared_ptr<Button>& button, const std::string& url, unsigned state,
                     const ImagePtr& placeholder, unsigned options,
                     ImageLoader::Completion completion) {
  if (!button) return;
  std::weak_ptr<Button> weak = button;
  ImageLoader::shared().loadImage(
      button, "image/" + std::to_string(state), url, placeholder, options,
      [weak, state](const ImagePtr& image) {
        if (auto b = weak.lock()) b->setImage(image, state);
      },
      {}, std::move(completion));
}

void setBackgroundImageWithURL(const std::shared_ptr<Button>& button, const std::string& url,
                               unsigned state, const ImagePtr& placeholder, unsigned options,
                               ImageLoader::Completion completion) {
  if (!button) return;
  std::weak_ptr<Button> weak = button;
  ImageLoader::shared().loadImage(
      button, "background/" + std::to_string(state), url, placeholder, options,
      [weak, state](const ImagePtr& image) {
        if (auto b = weak.lock()) b->setBackgroundImage(image, state);
      },
      {}, std::move(completion));
}

}  // namespace kit
