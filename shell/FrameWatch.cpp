#include "shell/FrameWatch.h"

#include <cmath>
#include <functional>

#include <nlohmann/json.hpp>

#include "kit/ui/Application.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ShapeLayer.h"
#include "kit/ui/Window.h"

namespace mirthly::shell {

void FrameWatch::mix(std::size_t value) {
  hash_ ^= value + 0x9e3779b97f4a7c15ULL + (hash_ << 6) + (hash_ >> 2);
}

void FrameWatch::mix(double value) {
  mix(std::hash<double>{}(value));
}

bool FrameWatch::needsFrame(kit::Window& window, double now) {
  hash_ = 0;
  animating_ = false;
  kit::Application& app = kit::Application::shared();
  mix(std::size_t(app.isStatusBarHidden()));
  mix(std::size_t(window.isKeyboardVisible()));
  visitView(window, now);

  // Forget animations no longer on any layer.
  for (auto it = firstSeen_.begin(); it != firstSeen_.end();) {
    if (!it->second.thisPass) {
      it = firstSeen_.erase(it);
    } else {
      it->second.thisPass = false;
      ++it;
    }
  }
  const bool changed = !hasLast_ || hash_ != last_;
  hasLast_ = true;
  last_ = hash_;
  return changed || animating_;
}

void FrameWatch::visitView(const kit::View& view, double now) {
  mix(reinterpret_cast<std::size_t>(&view));
  const kit::Rect frame = view.convertRectTo(view.bounds(), nullptr);
  for (double v : {frame.x(), frame.y(), frame.width(), frame.height(), view.bounds().x(),
                   view.bounds().y(), view.alpha()}) {
    mix(v);
  }
  mix(std::size_t(view.isHidden()));
  const kit::Color bg = view.backgroundColor();
  for (double v : {bg.red, bg.green, bg.blue, bg.alpha}) mix(v);
  const kit::AffineTransform& t = view.transform();
  for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty}) mix(v);
  mix(std::size_t(view.displayGeneration()));

  // What the view reports of itself: its text, title, image name...
  kit::Json entry = kit::Json::object();
  view.dumpProperties(entry);
  // Texts may come from a settings file or a server: broken UTF-8 must not throw here.
  if (!entry.empty()) {
    mix(std::hash<std::string>{}(
        entry.dump(-1, ' ', false, kit::Json::error_handler_t::replace)));
  }

  if (const auto* imageView = dynamic_cast<const kit::ImageView*>(&view)) {
    mix(reinterpret_cast<std::size_t>(imageView->image().get()));
    if (imageView->isAnimating() && imageView->image() && imageView->image()->isAnimated()) {
      animating_ = true;
    }
  }
  visitLayer(*view.layer(), now);
  for (const auto& sub : view.subviews()) visitView(*sub, now);
}

void FrameWatch::visitLayer(const kit::Layer& layer, double now) {
  for (double v : {layer.cornerRadius(), layer.borderWidth(), layer.opacity(),
                   layer.shadowOpacity(), layer.borderColor().alpha, layer.borderColor().red}) {
    mix(v);
  }
  mix(std::size_t(layer.isHidden()));
  if (const auto* shape = dynamic_cast<const kit::ShapeLayer*>(&layer)) {
    for (double v : {shape->strokeStart(), shape->strokeEnd(), shape->lineWidth(),
                     shape->strokeColor().red, shape->strokeColor().alpha,
                     shape->fillColor().red, shape->fillColor().alpha}) {
      mix(v);
    }
  }
  for (const kit::PropertyAnimation& animation : layer.propertyAnimations()) {
    if (animation.begin + animation.duration >= now) animating_ = true;
  }
  for (const std::string& key : layer.animationKeys()) {
    const auto animation = layer.animationForKey(key);
    if (!animation) continue;
    mix(reinterpret_cast<std::size_t>(animation.get()));
    const double total = animation->activeDuration();
    if (animation->removedOnCompletion || !std::isfinite(total)) {
      // Taken off the layer at its end; until then it moves.
      animating_ = true;
    } else {
      auto [it, inserted] = firstSeen_.try_emplace(animation.get(), Seen{now, true});
      it->second.thisPass = true;
      const double start = animation->beginTime > 0 ? animation->beginTime : it->second.first;
      if (now <= start + total) animating_ = true;
    }
  }
  for (const auto& sub : layer.sublayers()) {
    const kit::Rect f = sub->frame();
    for (double v : {f.x(), f.y(), f.width(), f.height()}) mix(v);
    visitLayer(*sub, now);
  }
}

}  // namespace mirthly::shell
