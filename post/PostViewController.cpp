#include "post/PostViewController.h"

#include <algorithm>

#include "common/ApiReply.h"
#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "common/MirthlyRequest.h"
#include "common/ScreenMetrics.h"
#include "common/Theme.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Strings.h"
#include "kit/foundation/Weakly.h"
#include "kit/media/AssetsLibrary.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/SwipeGestureRecognizer.h"
#include "kit/ui/TextMeasurer.h"
#include "post/PostPicture.h"

namespace mirthly {

namespace {

constexpr const char* kWarningImage = "picker_alert_sigh";
// No text of the app's own exists for a picture that cannot be read; this one says so plainly.
constexpr const char* kUnreadablePicture = "图片读取失败";

void toast(const std::string& message) { kit::Toast::show(kWarningImage, message); }

const kit::Color kPlaceholderGrey = kit::Color::fromRGB(192, 192, 192);
const kit::Color kCountGrey = kit::Color::fromRGB(119, 119, 119);
const kit::Color kCountRed = kit::Color::fromRGB(254, 93, 98);

}  // namespace

std::shared_ptr<PostViewController> PostViewController::create() {
  return std::shared_ptr<PostViewController>(new PostViewController());
}

PostViewController::~PostViewController() { removePictureFiles(); }

std::filesystem::path PostViewController::documentFolderPath() { return kit::paths::documents(); }

void PostViewController::viewDidLoad() {
  kit::ViewController::viewDidLoad();
  auto swipe = kit::SwipeGestureRecognizer::create();
  swipe->setDirection(kit::SwipeGestureRecognizerDirectionDown);
  swipe->addTarget(kit::weakly(
      this, [](PostViewController& self, kit::GestureRecognizer&) { self.closeKeyBoard(); }));
  view()->addGestureRecognizer(swipe);
  view()->setBackgroundColor(kit::Color::white());
  assetsArray_.clear();
  imagePath_.clear();
  initnavigatonBar();
  addTextView();
  addBottomView();
}

void PostViewController::initnavigatonBar() {
  const double W = kit::Screen::main().bounds().width();
  navigationBar_ = kit::ImageView::create({0, 0, W, ScreenMetrics::kBarsHeight});
  navigationBar_->setBackgroundColor(Theme::color());
  navigationBar_->setUserInteractionEnabled(true);
  view()->addSubview(navigationBar_);

  auto makeButton = [](const char* title, const kit::Rect& frame) {
    auto button = kit::Button::create(kit::ButtonType::Custom, frame);
    button->setTitle(std::string(title));
    button->titleLabel()->setFont(kit::Font::systemFont(17));
    button->setTitleColor(kit::Color::white());
    button->setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
    return button;
  };
  cancelButton_ = makeButton("取消", {10, 20, 40, 40});
  cancelButton_->addTarget(
      kit::weakly(this, [](PostViewController& self, kit::Control&) { self.cancel(); }),
      kit::ControlEventTouchUpInside);
  navigationBar_->addSubview(cancelButton_);
  postButton_ = makeButton("发布", {W - 50, 20, 40, 40});
  postButton_->addTarget(
      kit::weakly(this, [](PostViewController& self, kit::Control&) { self.post(); }),
      kit::ControlEventTouchUpInside);
  navigationBar_->addSubview(postButton_);

  auto line = kit::View::create({0, 63.5, W, 0.5});
  line->setBackgroundColor(kit::Color::lightGray());
  navigationBar_->addSubview(line);
}

void PostViewController::addTextView() {
  const double W = kit::Screen::main().bounds().width();
  textView_ = kit::TextView::create({15, 79, W - 30, 140});
  textView_->setDelegate(std::static_pointer_cast<PostViewController>(shared_from_this()));
  textView_->setFont(kit::Font::systemFont(15));
  textView_->setScrollEnabled(true);
  textView_->setReturnKeyType(kit::ReturnKeyType::Send);
  view()->addSubview(textView_);

  const kit::Size fits = kit::TextMeasurer::current().measure(
      kPlaceholder, kit::Font::systemFont(15),
      {textView_->frame().width() - 10, textView_->frame().height()});
  placeholderOftextView_ = kit::Label::create({5, 7, fits.width, fits.height});
  placeholderOftextView_->setText(kPlaceholder);
  placeholderOftextView_->setFont(kit::Font::systemFont(15));
  placeholderOftextView_->setTextColor(kPlaceholderGrey);
  placeholderOftextView_->setNumberOfLines(0);
  placeholderOftextView_->setLineBreakMode(kit::LineBreakMode::CharWrapping);
  placeholderOftextView_->setBackgroundColor(kit::Color::clear());
  placeholderOftextView_->setUserInteractionEnabled(false);
  textView_->addSubview(placeholderOftextView_);
}

void PostViewController::addBottomView() {
  const kit::Rect screen = kit::Screen::main().bounds();
  bottom_ = BottomView::create({0, screen.height() - BottomView::kRestingHeight, screen.width(),
                                BottomView::kRestingHeight});
  bottom_->setDelegate(std::static_pointer_cast<PostViewController>(shared_from_this()));
  view()->addSubview(bottom_);
}

void PostViewController::cancel() { dismissViewControllerAnimated(true); }

void PostViewController::closeKeyBoard() { textView_->resignFirstResponder(); }

// --- Text ---

void PostViewController::textViewDidChange(kit::TextView& view) {
  // The text's content height as the text view lays it out (8 points above and below, one line
  // at least): its own layout, kept paragraph by paragraph, so a keystroke in a long text does
  // not lay all of it out again.
  const double contentHeight = view.contentSize().height;
  bottom_->setTextHeight(contentHeight);
  const double textTop = view.frame().y();
  if (textTop + contentHeight > bottom_->frame().y()) {
    kit::Rect moved = bottom_->frame();
    moved.origin.y =
        contentHeight < view.frame().height() ? textTop + contentHeight : view.frame().maxY() + 5;
    bottom_->setFrame(moved);
  }
  placeholderOftextView_->setText(view.text().empty() ? kPlaceholder : "");
  const long remaining =
      static_cast<long>(kMaxLength) - static_cast<long>(kit::utf16Length(view.text()));
  bottom_->tips()->setTextColor(remaining < 0 ? kCountRed : kCountGrey);
  bottom_->tips()->setText(std::to_string(remaining));
}

void PostViewController::textViewDidEndEditing(kit::TextView& view) {
  if (view.text().empty()) placeholderOftextView_->setText(kPlaceholder);
}

bool PostViewController::shouldChangeTextInRange(kit::TextView& view, kit::Range,
                                                 const std::string& text) {
  if (text == "\n" && view.isReturnKeyChange()) {
    // Send: the text as it was before the key; the line break still goes in afterwards. A line
    // break pasted as text sends nothing.
    const std::string content = view.text();
    view.resignFirstResponder();
    postContent(content);
  }
  return true;
}

void PostViewController::post() { postContent(textView_->text()); }

void PostViewController::postContent(const std::string& content) {
  // One post at a time: a second tap while the first is on its way sends nothing.
  if (posting_) return;
  const size_t length = kit::utf16Length(content);
  if (length == 0) {
    toast(imagePath_.empty() ? "发布内容不能为空" : "亲！上传图片必须附加文字");
  } else if (length < kMinLength) {
    toast("请输入至少7个字");
  } else if (length <= kMaxLength) {
    publishWithImagePath(content);
  }
  // Over 200: the red negative count is the only sign; the app has no text for it.
}

void PostViewController::publishWithImagePath(const std::string& content) {
  posting_ = true;
  postButton_->setEnabled(false);
  // The post runs to its end even when the member closes the screen meanwhile: its "Info" is
  // shown then too, and the screen, while it exists, is emptied for the next post.
  publish_ =
      MirthlyRequest("/Pub/PubInfo")
          .setMultipart({kit::MultipartPart::text("content", content),
                         kit::MultipartPart::text("img", imagePath_)})
          .onEmptyAnswer(kit::weakly(this, [](PostViewController& self) { self.postEnded(); }))
          .sendWrite(
              [weak = weak_from_this()](const ApiReply& reply) {
                auto screen = std::static_pointer_cast<PostViewController>(weak.lock());
                if (screen) screen->postEnded();
                toast(reply.info());
                if (screen && reply.isSuccess()) screen->posted();
              },
              kit::weakly(
                  this, [](PostViewController& self, const kit::HttpError&) { self.postEnded(); }));
}

void PostViewController::posted() {
  textView_->setText("");
  placeholderOftextView_->setText(kPlaceholder);
  bottom_->setImageArray({});
  bottom_->tips()->setText("还能输入" + std::to_string(kMaxLength) + "个字");
  imagePath_.clear();
}

void PostViewController::postEnded() {
  posting_ = false;
  postButton_->setEnabled(true);
  // The picture is on the server by now (or never will be): the local copy has done its work.
  removePictureFiles();
}

// --- Picking ---

void PostViewController::selectImage() {
  auto picker = kit::PhotoPickerController::create();
  picker->setDelegate(std::static_pointer_cast<PostViewController>(shared_from_this()));
  picker->setShowsCancelButton(true);
  picker->setAllowsMultipleSelection(true);
  picker->setMinimumNumberOfSelection(1);
  picker->setMaximumNumberOfSelection(1);
  picker->setSelectedAssets(assetsArray_);
  pickerShown_ = true;
  presentViewController(kit::NavigationController::create(picker), true);
}

void PostViewController::didSelectAsset(kit::PhotoPickerController&, const kit::Asset&) {
  pickerShown_ = false;
  dismissViewControllerAnimated(true);
}

bool PostViewController::didCancel(kit::PhotoPickerController&) {
  pickerShown_ = false;
  dismissViewControllerAnimated(true);
  return true;
}

void PostViewController::didFinishPickingAssets(kit::PhotoPickerController&,
                                                const std::vector<kit::Asset>& assets) {
  assetsArray_ = assets;
  createImagePaths(assetsArray_);
  const std::uint64_t pick = pick_;
  dismissViewControllerAnimated(
      true, kit::weakly(this, [pick](PostViewController& self) { self.pickerGone(pick); }));
}

void PostViewController::createImagePaths(const std::vector<kit::Asset>& assets) {
  ++pick_;
  bottom_->setImageArray({});
  // A new pick replaces the picture: a post must never carry the one picked before.
  imagePath_.clear();
  pickFailed_ = false;
  readsPending_ = 0;
  // A signed-out member uploads nothing, so there is nothing to read.
  if (!MemberSession::isLoggedIn()) return;
  readsPending_ = assets.size();
  const std::uint64_t pick = pick_;
  for (const auto& asset : assets) {
    kit::AssetsLibrary().assetForURL(
        asset.url(),
        kit::weakly(this, [pick](PostViewController& self, const std::optional<kit::Asset>& found) {
          self.pictureRead(pick, found);
        }));
  }
}

void PostViewController::pictureRead(std::uint64_t pick, const std::optional<kit::Asset>& asset) {
  if (pick != pick_ || readsPending_ == 0) return;  // a read of a pick since replaced
  --readsPending_;
  if (!asset) {
    pickFailed_ = true;
  } else {
    const PostPicture::Result& picture = preparedPicture(*asset);
    switch (picture.outcome) {
      case PostPicture::Outcome::GifTooLarge:
        toast("只能上传低于7M的gif动态图");
        break;
      case PostPicture::Outcome::Unreadable:
        pickFailed_ = true;
        break;
      case PostPicture::Outcome::Ready: {
        const auto folder = documentFolderPath();
        kit::files::createDirectories(folder);
        const auto path =
            PostPicture::uniquePath(folder, MirthlyManager::imageName(), picture.extension);
        if (!kit::files::writeAtomically(path, picture.bytes)) {
          kit::log::warning("post: cannot write " + path.string());
          pickFailed_ = true;
          break;
        }
        files_.push_back(path);
        bottom_->appendImagePath(path.string());
        break;
      }
    }
  }
  if (readsPending_ == 0 && !pickerShown_) pickSettled();
}

const PostPicture::Result& PostViewController::preparedPicture(const kit::Asset& asset) {
  const auto state = kit::files::stateOf(asset.path);
  if (!state || asset.path != prepared_.source || state != prepared_.state) {
    prepared_ = {asset.path, state, PostPicture::prepare(asset)};
    // Made from a file that changed meanwhile, or whose state cannot tell the next write yet:
    // not to be taken again.
    if (!state || kit::files::stateOf(asset.path) != state || !kit::files::settled(*state)) {
      prepared_.state.reset();
    }
  }
  return prepared_.picture;
}

void PostViewController::pickerGone(std::uint64_t pick) {
  pickerShown_ = false;
  if (pick == pick_ && readsPending_ == 0) pickSettled();
}

void PostViewController::pickSettled() {
  if (!MemberSession::isLoggedIn()) {
    assetsArray_.clear();
    toast("登录后才能上传图片");
    return;
  }
  if (pickFailed_) toast(kUnreadablePicture);
  uploadImage();
  bottom_->collectionView()->reloadData();
}

void PostViewController::uploadImage() {
  if (bottom_->imageArray().empty()) return;
  const std::filesystem::path path = bottom_->imageArray().front();
  // The whole file is in memory before the request starts.
  auto bytes = kit::files::readBytes(path);
  if (!bytes) {
    toast(kUnreadablePicture);
    return;
  }
  const bool gif = path.extension() == ".gif";
  // The upload runs to its end even when the member closes the screen meanwhile; a refusal's
  // "Info" is shown then too.
  upload_ = MirthlyRequest("/Upload")
                .setMultipart(
                    {kit::MultipartPart::file("file", std::move(*bytes), path.filename().string(),
                                              gif ? "image/gif" : "image/jpeg")})
                .onEmptyAnswer(kit::weakly(this,
                                           [](PostViewController& self) {
                                             self.hideProgressHUD();
                                             self.imagePath_.clear();
                                           }))
                .sendWrite(
                    [weak = weak_from_this()](const ApiReply& reply) {
                      if (!reply.isSuccess()) toast(reply.info());
                      auto screen = std::static_pointer_cast<PostViewController>(weak.lock());
                      if (screen) screen->uploaded(reply);
                    },
                    kit::weakly(this, [](PostViewController& self, const kit::HttpError&) {
                      self.hideProgressHUD();
                      self.imagePath_.clear();
                    }));
  addProgressHUD("正在上传...");
}

void PostViewController::uploaded(const ApiReply& reply) {
  hideProgressHUD();
  if (reply.isSuccess()) {
    imagePath_ = kit::describe(reply.value("imgPath"));
    bottom_->uploadImageLab()->setHidden(true);
  } else {
    // Refused: the post must not carry an earlier picture.
    imagePath_.clear();
  }
}

void PostViewController::addProgressHUD(const std::string& text) {
  // One overlay for the screen, shown again for every upload: a new one per upload was built
  // and measured anew each time.
  if (!hud_) {
    hud_ = kit::ProgressOverlay::create(view()->bounds());
    hud_->setRemoveFromSuperViewOnHide(true);
    hud_->setYOffset(-49);
  }
  hud_->setFrame(view()->bounds());
  view()->addSubview(hud_);  // on top, and back in the screen once a hide has removed it
  hud_->show(true);
  if (hud_->labelText() != text) hud_->setLabelText(text);
}

void PostViewController::hideProgressHUD() {
  if (hud_) hud_->hide(true);
}

void PostViewController::deleteImageAtIndex(long index) {
  if (index >= 0 && static_cast<size_t>(index) < assetsArray_.size()) {
    assetsArray_.erase(assetsArray_.begin() + index);
  }
  imagePath_.clear();
  const auto& list = bottom_->imageArray();
  if (index >= 0 && static_cast<size_t>(index) < list.size()) {
    const std::filesystem::path path = list[static_cast<size_t>(index)];
    kit::files::remove(path);
    files_.erase(std::remove(files_.begin(), files_.end(), path), files_.end());
  }
}

void PostViewController::removePictureFiles() {
  for (const auto& path : files_) kit::files::remove(path);
  files_.clear();
}

}  // namespace mirthly
