#include "app/ScreenOpeners.h"

#include <nlohmann/json.hpp>

#include "account/SecondViewController.h"
#include "cells/GlimPhotoBrowser.h"
#include "common/ScreenRegistry.h"
#include "detail/PlayVideoViewController.h"
#include "feeds/TagViewController.h"
#include "kit/ui/NavigationController.h"

namespace mirthly {

void ScreenOpeners::registerAll() {
  auto& registry = ScreenRegistry::shared();
  // A tag page is pushed, animated, on the asking screen's navigation controller.
  registry.setTagOpener(
      [](const std::shared_ptr<kit::ViewController>& from, const TagScreenAsk& ask) {
        auto nav = from ? from->navigationController() : nullptr;
        if (!nav) return;
        nav->pushViewController(std::make_shared<TagViewController>(ask.tagId, ask.tagKey), true);
      });
  // A web page is pushed, animated, on the asking screen's navigation controller.
  registry.setWebOpener(
      [](const std::shared_ptr<kit::ViewController>& from, const WebScreenAsk& ask) {
        auto nav = from ? from->navigationController() : nullptr;
        if (!nav) return;
        nav->pushViewController(SecondViewController::create(ask.urlString), true);
      });
  // A long picture in a row opens the full-screen photo viewer.
  GlimPhotoBrowser::registerAsOpener();
  // The video page is presented modally over the asking screen, cross-dissolving, animated.
  registry.setVideoOpener(
      [](const std::shared_ptr<kit::ViewController>& from, const VideoScreenAsk& ask) {
        if (!from) return;
        auto page = std::make_shared<PlayVideoViewController>(
            ask.urlString, ask.description, ask.shareCount, ask.infoId, ask.imageUrl);
        page->setModalTransitionStyle(kit::ModalTransitionStyle::CrossDissolve);
        from->presentViewController(page, true);
      });
}

}  // namespace mirthly
