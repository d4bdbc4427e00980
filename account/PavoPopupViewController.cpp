// The card controller, the reward cards and the report form. The login cards live in
// PavoPopupLoginCards.cpp.

#include "account/PavoPopupViewController.h"

#include "account/PopupCardStyle.h"
#include "account/UserGuideView.h"
#include "common/MemberSession.h"
#include "kit/foundation/Bundle.h"
#include "kit/media/ImageData.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

namespace mirthly {

using card::labelAt;
using card::rgb;

namespace {

// The report form has a fixed size of 266x251 whatever the screen, centred in this controller's
// view frame. The red packet cards are 281 high.
constexpr double kReportWidth = 266;
constexpr double kReportHeight = 251;
constexpr double kPacketHeight = 281;

}  // namespace

// type chooses the card viewDidLoad builds. description feeds the sign-in reward amount and the
// money-credited amount.
PavoPopupViewController::PavoPopupViewController(int type, std::optional<std::string> description)
    : popupViewType_(type), descriptionStr_(std::move(description)) {}

std::shared_ptr<PavoPopupViewController> PavoPopupViewController::create(
    int type, std::optional<std::string> description) {
  return std::make_shared<PavoPopupViewController>(type, std::move(description));
}

PavoPopupViewController::~PavoPopupViewController() = default;

std::shared_ptr<PavoPopupViewController> PavoPopupViewController::self() {
  return std::static_pointer_cast<PavoPopupViewController>(shared_from_this());
}

// bind turns a member function into a control action that captures only a weak pointer. Card
// buttons therefore never keep the controller alive, and a tap after it is gone does nothing.
kit::Control::Action PavoPopupViewController::bind(void (PavoPopupViewController::*action)()) {
  std::weak_ptr<PavoPopupViewController> weak = self();
  return [weak, action](kit::Control&) {
    if (auto card = weak.lock()) ((*card).*action)();
  };
}

void PavoPopupViewController::viewDidLoad() {
  kit::ViewController::viewDidLoad();
  // The 75%-black background dims the screen behind whichever card shows.
  view()->setBackgroundColor(kit::Color::black().withAlpha(0.75));

  std::weak_ptr<PavoPopupViewController> weak = self();
  auto& center = kit::NotificationCenter::defaultCenter();
  // Both keyboard observers hold the controller weakly and only flip isShowKeyBoard_, which
  // endEditingIfNeeded reads.
  keyboardShowObserver_ =
      center.addObserver(kit::KeyboardWillShowNotification, [weak](const kit::Notification&) {
        if (auto card = weak.lock()) card->keyboardWillShow();
      });
  keyboardHideObserver_ =
      center.addObserver(kit::KeyboardWillHideNotification, [weak](const kit::Notification&) {
        if (auto card = weak.lock()) card->keyboardWillHide();
      });

  // The type picks only the first card; any value not listed gets the report form. Later cards are
  // swapped in through showLogin, mobilelogin and contact.
  switch (popupViewType_) {
    case PopupViewTypeSignInReward:
      initthirdbgView();
      break;
    case PopupViewTypeLogin:
      initbgView();
      break;
    case PopupViewTypeNewMemberPacket:
      initsixthBgView();
      break;
    case PopupViewTypeCashPacket:
      initfourthbgView();
      break;
    case PopupViewTypeMoneyCredited:
      initfifthbgView();
      break;
    case PopupViewTypePhoneLogin:
      initsecondbgView();
      break;
    default:
      addreportView();
      break;
  }
}

void PavoPopupViewController::keyboardWillShow() { isShowKeyBoard_ = true; }

void PavoPopupViewController::keyboardWillHide() { isShowKeyBoard_ = false; }

// --- The sign-in reward card ---

void PavoPopupViewController::initthirdbgView() {
  const kit::Rect screen = kit::Screen::main().bounds();
  const double W = screen.width();
  const double H = screen.height();
  // The card is 220 high, 80% of the screen width at x = W / 10, and vertically centred. For
  // example, W 375 gives x 37.5 and a width of 300.
  bgView3 = kit::View::create({W / 10, (H - 220) / 2, 0.8 * W, 220});
  bgView3->setBackgroundColor(kit::Color::white());
  bgView3->layer()->setCornerRadius(5);
  bgView3->setClipsToBounds(true);
  const double w = bgView3->bounds().width();

  bgView3->addSubview(
      labelAt({(w - 160) / 2, 40, 160, 16}, "签到成功！恭喜您获得", 16, rgb(51, 51, 51)));
  // Without a description the amount label is empty.
  bgView3->addSubview(
      labelAt({(w - 80) / 2, 73, 80, 22}, descriptionStr_.value_or(""), 24, rgb(255, 82, 82)));
  // The label is created empty and then given the attributed text, whose colour range is applied
  // below.
  auto rule = labelAt({(w - 210) / 2, 109, 210, 16}, "", 14, rgb(51, 51, 51));
  kit::TextAttributes ruleStyle;
  ruleStyle.font = kit::Font::systemFont(14);
  ruleStyle.foregroundColor = rgb(51, 51, 51);
  kit::AttributedString ruleText("(每天签到随机奖励1-5分钱现金)", ruleStyle);
  ruleText.addForegroundColor(rgb(255, 82, 82), {9, 5});  // "1-5分钱"
  rule->setAttributedText(ruleText);
  bgView3->addSubview(rule);

  auto button = card::textButton({w / 12, 142, w * 5 / 6, 46}, "知道啦", kit::Color::white(), 17);
  card::outline(*button);
  // A radius of 23 is half the button's 46 height, which gives pill ends.
  button->layer()->setCornerRadius(23);
  button->setBackgroundColor(rgb(255, 82, 83));
  button->addTarget(bind(&PavoPopupViewController::close), kit::ControlEventTouchUpInside);
  bgView3->addSubview(button);
  view()->addSubview(bgView3);
}

// --- The red packet cards ---

std::shared_ptr<kit::ImageView> PavoPopupViewController::makePacketView() {
  const kit::Rect screen = kit::Screen::main().bounds();
  const double W = screen.width();
  const double H = screen.height();
  // The packet image is 75% of the screen wide with 12.5% on each side, and vertically centred.
  // For example, W 375 gives x 46.875 and a width of 281.25.
  auto packet =
      kit::ImageView::create({W * 0.125, (H - kPacketHeight) / 2, 0.75 * W, kPacketHeight});
  packet->setImage(kit::namedImage("packets"));
  // Interaction is enabled so the close and action buttons inside the image view receive taps.
  packet->setUserInteractionEnabled(true);
  const double w = packet->bounds().width();

  auto closeButton = kit::Button::create(kit::ButtonType::Custom, {w - 50, 26, 21, 21});
  closeButton->setImage(kit::namedImage("close_2"));
  closeButton->addTarget(bind(&PavoPopupViewController::close), kit::ControlEventTouchUpInside);
  packet->addSubview(closeButton);

  auto logo = kit::ImageView::create({(w - 70) / 2, 35, 70, 70});
  // If the logo file is missing from the bundle, the view stays without an image but still gets
  // its round white border.
  if (auto path = kit::Bundle::main().pathForResource("Mirthlylogo", "png")) {
    logo->setImage(kit::imageWithContentsOfFile(*path));
  }
  // A radius of 35 is half the 70 side, which gives a circle.
  logo->layer()->setCornerRadius(35);
  logo->setClipsToBounds(true);
  logo->layer()->setBorderWidth(3);
  logo->layer()->setBorderColor(kit::Color::white());
  packet->addSubview(logo);
  return packet;
}

std::shared_ptr<kit::Button> PavoPopupViewController::makePacketButton(double w,
                                                                       const std::string& title) {
  // The 157x42 button is centred at y 205, so it ends at 247, inside the 281-high packet.
  auto button = card::textButton({(w - 157) / 2, 205, 157, 42}, title, rgb(242, 22, 22), 15);
  button->setBackgroundImage(kit::namedImage("button"));
  button->layer()->setCornerRadius(5);
  button->setClipsToBounds(true);
  return button;
}

void PavoPopupViewController::initsixthBgView() {
  bgView6 = makePacketView();
  const double w = bgView6->bounds().width();
  bgView6->addSubview(labelAt({(w - 149) / 2, 115, 149, 20}, "Mirthly", 15, kit::Color::white()));
  bgView6->addSubview(
      labelAt({(w - 170) / 2, 135, 170, 20}, "新用户安装APP领取红包", 15, kit::Color::white()));
  auto picture = kit::ImageView::create({(w - 180) / 2, 168, 180, 18});
  picture->setImage(kit::namedImage("tips"));
  bgView6->addSubview(picture);
  auto button = makePacketButton(w, "马上登录");
  // The new-member packet's button replaces this card with the login choice card.
  button->addTarget(bind(&PavoPopupViewController::showLogin), kit::ControlEventTouchUpInside);
  bgView6->addSubview(button);
  view()->addSubview(bgView6);
}

void PavoPopupViewController::initfourthbgView() {
  bgView4 = makePacketView();
  const double w = bgView4->bounds().width();
  bgView4->addSubview(labelAt({(w - 149) / 2, 115, 149, 20}, "Mirthly", 15, kit::Color::white()));
  bgView4->addSubview(
      labelAt({(w - 160) / 2, 135, 160, 20}, "给你发来一个现金红包", 15, kit::Color::white()));
  auto picture = kit::ImageView::create({(w - 180) / 2, 168, 180, 18});
  picture->setImage(kit::namedImage("text"));
  bgView4->addSubview(picture);
  auto button = makePacketButton(w, "分享并领取");
  // Sharing and closing are both left to the delegate.
  button->addTarget(bind(&PavoPopupViewController::getAndshare), kit::ControlEventTouchUpInside);
  bgView4->addSubview(button);
  view()->addSubview(bgView4);
}

void PavoPopupViewController::initfifthbgView() {
  bgView5 = makePacketView();
  const double w = bgView5->bounds().width();
  bgView5->addSubview(labelAt({(w - 80) / 2, 116, 80, 18}, "+" + descriptionStr_.value_or("(null)"),
                              20, rgb(250, 255, 2)));
  bgView5->addSubview(
      labelAt({(w - 120) / 2, 149, 120, 14}, "钱已存入你的账号", 15, kit::Color::white()));
  bgView5->addSubview(labelAt({(w - 200) / 2, 174, 200, 14}, "分享笑话到微信还可以赚钱哦", 15,
                              kit::Color::white()));
  auto button = makePacketButton(w, "好的，知道了");
  button->addTarget(bind(&PavoPopupViewController::close), kit::ControlEventTouchUpInside);
  bgView5->addSubview(button);
  view()->addSubview(bgView5);
}

void PavoPopupViewController::showLogin() {
  // The packet is removed before the choice card is built, so only the choice card remains.
  if (bgView6) {
    bgView6->removeFromSuperview();
    bgView6.reset();
  }
  initbgView();
}

void PavoPopupViewController::getAndshare() {
  // The delegate is asked to share first and then to close this card.
  if (auto d = delegate()) d->shareAndGetRedBag();
  if (auto d = delegate()) d->closeButtonClicked(*this);
}

// --- The report form ---

void PavoPopupViewController::addreportView() {
  // Clearing keeps items_ to the buttons of this form only; the six reasons follow.
  items_.clear();
  titles_ = {"垃圾广告", "淫秽色情", "煽情骗顶", "以前看过", "抄袭我的内容", "其他"};
  const kit::Rect area = view()->frame();
  auto form =
      kit::ImageView::create({(area.width() - kReportWidth) / 2,
                              (area.height() - kReportHeight) / 2, kReportWidth, kReportHeight});
  form->setBackgroundColor(kit::Color::white());
  form->layer()->setCornerRadius(5);
  form->setClipsToBounds(true);
  form->setUserInteractionEnabled(true);
  const double w = kReportWidth;

  form->addSubview(labelAt({(w - 34) / 2, 13, 34, 16}, "举报", 17, rgb(64, 64, 64)));

  std::weak_ptr<PavoPopupViewController> weak = self();
  for (size_t i = 0; i < titles_.size(); ++i) {
    // Buttons are laid out two per row, 42 apart, starting at y 51. Left buttons are at x 34, 105
    // wide; right buttons at x 155, 77 wide. For example, index 3 is row 1, right column, at y 93.
    const size_t row = i / 2;  // two buttons a row
    const double y = static_cast<double>(row) * 42 + 51;
    const bool left = i % 2 == 0;
    auto item = ButtonItem::create({left ? 34.0 : 155.0, y, left ? 105.0 : 77.0, 20});
    item->setTitle(titles_[i]);
    item->titleLabel()->setFont(kit::Font::systemFont(14));
    item->setTitleColor(rgb(148, 148, 148));
    item->setTitleColor(rgb(254, 110, 39), kit::ControlStateSelected);
    item->setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
    item->setImage(kit::namedImage("off"));
    item->setImage(kit::namedImage("on"), kit::ControlStateSelected);
    // The tag is the index, which didClick reads back into selectedIndex_.
    item->setTag(static_cast<int>(i));
    item->addTarget(
        [weak](kit::Control& sender) {
          if (auto card = weak.lock()) card->didClick(sender);
        },
        kit::ControlEventTouchUpInside);
    // The first reason starts selected.
    if (i == 0) item->setSelected(true);
    form->addSubview(item);
    items_.push_back(item);
  }

  // 231 is 266 - 35, fixed because the form's width is fixed.
  auto closeButton = kit::Button::create(kit::ButtonType::Custom, {231, 12, 18, 18});
  closeButton->setImage(kit::namedImage("close"));
  closeButton->addTarget(bind(&PavoPopupViewController::close), kit::ControlEventTouchUpInside);
  form->addSubview(closeButton);

  form->addSubview(
      labelAt({(w - 124) / 2, 170, 124, 12}, "我们将在24小时内处理", 12, rgb(255, 35, 35)));

  auto submit = card::textButton({(w - 216) / 2, 194, 216, 41}, "提交", kit::Color::white(), 15);
  submit->setBackgroundColor(rgb(254, 110, 39));
  submit->layer()->setCornerRadius(5);
  submit->setClipsToBounds(true);
  submit->addTarget(bind(&PavoPopupViewController::post), kit::ControlEventTouchUpInside);
  form->addSubview(submit);
  view()->addSubview(form);
}

void PavoPopupViewController::didClick(kit::Control& sender) {
  // The buttons act like radio buttons: every item is cleared, the sender is selected, and its tag
  // is remembered.
  for (const auto& item : items_) item->setSelected(false);
  sender.setSelected(true);
  selectedIndex_ = sender.tag();
}

void PavoPopupViewController::post() {
  // The delegate receives a one-based index: tag 0 gives 1, and the last reason, index 5, gives 6.
  // The card is then closed.
  if (auto d = delegate()) d->didSelectedIndex(selectedIndex_ + 1);
  if (auto d = delegate()) d->closeButtonClicked(*this);
}

// --- Closing ---

void PavoPopupViewController::close() {
  // The new-member red packet is still to be taken: every close reminds of it.
  if (!MemberSession::isGet()) {
    // While the packet is untaken, both the guide and the small red bag are shown. After the
    // money-credited card, only the guide appears. In every case closeButtonClicked runs last.
    UserGuideView::show();
    if (auto d = delegate()) d->showSmallRedBag();
  } else if (popupViewType_ == PopupViewTypeMoneyCredited) {
    UserGuideView::show();
  }
  if (auto d = delegate()) d->closeButtonClicked(*this);
}

}  // namespace mirthly
