#pragma once
// The settings screen, pushed from the "my" page: "关于我们" opens the about page, "清除缓存"
// shows the size of the Caches folder and, once confirmed, empties it behind a progress overlay,
// and "退出当前登录" signs the member out and returns to the root screen.
//
// A clean-up that could not remove everything says so ("清理失败") and shows the size that is
// left, measured again, instead of claiming an empty cache. A sign-out that could not reach the
// disk says so too: the member is signed out until the app closes, and would find themselves
// signed in at the next launch.

#include <memory>
#include <string>
#include <vector>

#include "account/CacheCleaner.h"
#include "kit/controls/ProgressOverlay.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

namespace mirthly {

class SettingViewController : public kit::ViewController,
                              public kit::TableViewDataSource,
                              public kit::TableViewDelegate,
                              public kit::AlertViewDelegate {
 public:
  static constexpr const char* kSignOutNotSaved = "退出登录未能保存，下次打开时仍为登录状态";

  SettingViewController();
  static std::shared_ptr<SettingViewController> create();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // --- kit::TableViewDataSource / kit::TableViewDelegate ---
  long numberOfSectionsInTableView(kit::TableView& tableView) override;
  long numberOfRowsInSection(kit::TableView& tableView, long section) override;
  bool heightForRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath,
                               double& height) override;
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(
      kit::TableView& tableView, const kit::IndexPath& indexPath) override;
  std::shared_ptr<kit::View> viewForFooterInSection(kit::TableView& tableView,
                                                    long section) override;
  bool heightForFooterInSection(kit::TableView& tableView, long section, double& height) override;
  void didSelectRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) override;

  // --- kit::AlertViewDelegate ---
  void clickedButtonAtIndex(kit::AlertView& alert, long index) override;

  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }

 private:
  void initnavigationBar();
  void inittableView();
  // Empties the Caches folder on a background queue, its progress on the overlay.
  void deleteCache();
  // The end of a clean-up, on the main thread: the result tip and the size left.
  void clearCacheSuccess(const CacheCleaner::Result& result);
  void logoff();
  void back();
  std::shared_ptr<SettingViewController> self();

  std::vector<std::string> titles;
  std::vector<std::string> images;
  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<kit::TableViewCell> cell;
  std::shared_ptr<kit::Label> cache;
  std::shared_ptr<kit::ProgressOverlay> HUD;
  std::shared_ptr<kit::Button> logoffButton_;
};

}  // namespace mirthly
