#pragma once
// The drop-down under the detail screen's "more" button: the barrage switch (remembered under
// "barrage") and "分享", on a panel with a pointer up to the button, over a clear backdrop that
// covers the whole screen. Any choice, and any tap elsewhere, closes it: it shrinks into the
// pointer's tip and removes itself. Each menu reads "barrage" afresh; the menu keeps no state.

#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

namespace mirthly {

class ZoltMenuDelegate {
 public:
  virtual ~ZoltMenuDelegate() = default;
  // The switch was tapped: its new state, already stored under "barrage".
  virtual void barrageOpenOrShut(bool open) = 0;
  virtual void share() = 0;
};

class ZoltMenu : public kit::View {
 public:
  static constexpr const char* kOpenImage = "barrage-open";
  static constexpr double kCloseSeconds = 0.25;
  static constexpr double kPanelWidth = 100;
  static constexpr double kPanelHeight = 89;

  // Two titles and two image names, for the switch and the share item.
  static std::shared_ptr<ZoltMenu> create(std::vector<std::string> titles,
                                          std::vector<std::string> images,
                                          std::weak_ptr<ZoltMenuDelegate> delegate);
  ZoltMenu(std::vector<std::string> titles, std::vector<std::string> images,
           std::weak_ptr<ZoltMenuDelegate> delegate);

  // Over the application window's root view, navigation bar included; `view` when there is none.
  void showInWindow(const std::shared_ptr<kit::View>& view);
  void tappedCancel();

  const std::shared_ptr<kit::ImageView>& bgView() const { return bgView_; }

  void draw(kit::GraphicsContext& context, const kit::Rect& rect) override;

 private:
  void build();
  void controlBarrage(kit::Button& button);
  void share();

  std::vector<std::string> titles_;
  std::vector<std::string> images_;
  std::weak_ptr<ZoltMenuDelegate> delegate_;
  std::shared_ptr<kit::ImageView> bgView_;
  bool closing_ = false;
};

}  // namespace mirthly
