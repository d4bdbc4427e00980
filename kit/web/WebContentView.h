#pragma once
// The page itself inside a web view's scroll view: it paints the laid-out page at the web view's
// scale and turns a tap into the page's click.

#include <memory>

#include "kit/ui/View.h"

namespace kit {

class WebView;

class WebContentView : public View {
 public:
  explicit WebContentView(const std::weak_ptr<WebView>& owner);
  static std::shared_ptr<WebContentView> create(const std::weak_ptr<WebView>& owner);

  void draw(GraphicsContext& context, const Rect& rect) override;

 private:
  std::weak_ptr<WebView> owner_;
};

}  // namespace kit
