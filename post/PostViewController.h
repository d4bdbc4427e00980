#pragma once
// The posting screen: a member writes a joke of 7 to 200 units and may attach one picture or
// GIF from the photo album. The picture is uploaded right after it is picked; "发布" then sends
// the text with the server's path of that picture. The screen stays open, cleared, after a
// successful post until "取消" closes it. Presented modally.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/controls/ProgressOverlay.h"
#include "kit/foundation/FileManager.h"
#include "kit/media/Asset.h"
#include "kit/media/PhotoPickerController.h"
#include "kit/net/WriteRequest.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextView.h"
#include "kit/ui/ViewController.h"
#include "post/BottomView.h"
#include "post/PostPicture.h"

namespace mirthly {

class ApiReply;

class PostViewController : public kit::ViewController,
                           public BottomViewDelegate,
                           public kit::TextViewDelegate,
                           public kit::PhotoPickerControllerDelegate {
 public:
  static constexpr const char* kPlaceholder = "马上分享搞笑趣事...";
  static constexpr size_t kMinLength = 7;
  static constexpr size_t kMaxLength = 200;

  static std::shared_ptr<PostViewController> create();
  ~PostViewController() override;

  void viewDidLoad() override;

  // "取消": closes the screen.
  void cancel();
  // The downward swipe: the keyboard closes.
  void closeKeyBoard();
  // "发布" and the Send key: checks the text and publishes it.
  void post();

  // Documents, where picked pictures are written before their upload.
  static std::filesystem::path documentFolderPath();

  const std::shared_ptr<kit::TextView>& textView() const { return textView_; }
  const std::shared_ptr<BottomView>& bottom() const { return bottom_; }

  // BottomViewDelegate
  void selectImage() override;
  void deleteImageAtIndex(long index) override;

  // TextViewDelegate
  void textViewDidEndEditing(kit::TextView& view) override;
  bool shouldChangeTextInRange(kit::TextView& view, kit::Range range,
                               const std::string& text) override;
  void textViewDidChange(kit::TextView& view) override;

  // PhotoPickerControllerDelegate
  void didFinishPickingAssets(kit::PhotoPickerController& picker,
                              const std::vector<kit::Asset>& assets) override;
  void didSelectAsset(kit::PhotoPickerController& picker, const kit::Asset& asset) override;
  bool didCancel(kit::PhotoPickerController& picker) override;

 private:
  PostViewController() = default;

  void initnavigatonBar();
  void addTextView();
  void addBottomView();
  void postContent(const std::string& content);
  void publishWithImagePath(const std::string& content);
  void postEnded();
  // An accepted post empties the screen for the next one.
  void posted();
  void uploaded(const ApiReply& reply);
  void createImagePaths(const std::vector<kit::Asset>& assets);
  void pictureRead(std::uint64_t pick, const std::optional<kit::Asset>& asset);
  const PostPicture::Result& preparedPicture(const kit::Asset& asset);
  void pickerGone(std::uint64_t pick);
  void pickSettled();
  void uploadImage();
  void addProgressHUD(const std::string& text);
  void hideProgressHUD();
  void removePictureFiles();

  std::shared_ptr<kit::ImageView> navigationBar_;
  std::shared_ptr<kit::Button> cancelButton_;
  std::shared_ptr<kit::Button> postButton_;
  std::shared_ptr<kit::TextView> textView_;
  std::shared_ptr<kit::Label> placeholderOftextView_;
  std::shared_ptr<BottomView> bottom_;
  std::shared_ptr<kit::ProgressOverlay> hud_;
  std::string imagePath_;
  std::vector<kit::Asset> assetsArray_;
  // The last picture made ready, with the state of the album file it came from: picking the
  // same unchanged file again (after a refused upload, or for the next post) reuses it.
  struct Prepared {
    std::filesystem::path source;
    std::optional<kit::files::FileState> state;
    PostPicture::Result picture;
  };
  Prepared prepared_;
  // Every picture file this screen wrote and has not removed yet.
  std::vector<std::filesystem::path> files_;

  // A pick is settled once both its picture is read and the picker has gone, in either order;
  // only then does the upload start, so it never runs on an empty list.
  std::uint64_t pick_ = 0;
  size_t readsPending_ = 0;
  bool pickerShown_ = false;
  bool pickFailed_ = false;

  bool posting_ = false;
  // Both change the server: they run to their end when the screen goes.
  kit::WriteRequest upload_;
  kit::WriteRequest publish_;
};

}  // namespace mirthly
