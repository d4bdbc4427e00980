// The sign-in half of the card controller: the login choice card, the phone login form with its
// checks, and the customer-service card with its copyable account.

#include "account/PavoPopupViewController.h"
#include "account/PhoneNumberRule.h"
#include "account/PopupCardStyle.h"
#include "common/AppConfiguration.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/Strings.h"
#include "kit/services/ShareService.h"
#include "kit/ui/Application.h"
#include "kit/ui/LongPressGestureRecognizer.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ShapeLayer.h"
#include "kit/ui/Window.h"

namespace mirthly {

using card::labelAt;
using card::rgb;

namespace {

// Card heights are in points. The choice card loses 75 without WeChat: the WeChat button's 61 plus
// the 14 gap before the phone button, which is 145 - 70.
constexpr double kChoiceHeight = 272;
constexpr double kChoiceHeightWithoutWeChat = 197;
constexpr double kFormHeight = 273;
constexpr double kServiceHeight = 183;
// Footers sit at the card height minus 48. For example, 272 - 48 = 224 on the choice card.
constexpr double kFooterHeight = 48;
constexpr const char* kCopied = " ^_^ 复制成功 ";
// The same colour restores the account label after a long press ends or is cancelled.
const kit::Color kAccountColor = kit::Color::fromRGB(255, 17, 56);

std::shared_ptr<kit::Button> closeButtonAt(double w) {
  // The 20x20 close button sits 40 from the right edge and 25 from the top of a card that is w
  // wide.
  auto button = kit::Button::create(kit::ButtonType::Custom, {w - 40, 25, 20, 20});
  button->setImage(kit::namedImage("close"));
  return button;
}

// The grey strip at the bottom of the login cards, with its hairline on top.
std::shared_ptr<kit::View> footerFor(double w, double h) {
  auto footer = kit::View::create({0, h - kFooterHeight, w, kFooterHeight});
  footer->setBackgroundColor(rgb(249, 249, 249));
  // The 0.5-high view is the hairline along the top of the footer.
  auto line = kit::View::create({0, 0, w, 0.5});
  line->setBackgroundColor(rgb(209, 209, 209));
  footer->addSubview(line);
  return footer;
}

std::shared_ptr<BackgroundView> whiteCard(double height) {
  const double H = kit::Screen::main().bounds().height();
  // The card is centred vertically only: y = (H - height) / 2. For example, H 667 and height 272
  // give 197.5.
  auto view = BackgroundView::create({0, (H - height) / 2, 0, height});
  view->setBackgroundColor(kit::Color::white());
  view->layer()->setCornerRadius(5);
  // Clipping makes the footer's corners follow the 5-point rounding.
  view->setClipsToBounds(true);
  return view;
}

}  // namespace

// --- The login choice card ---

void PavoPopupViewController::initbgView() {
  bgView = whiteCard(kChoiceHeight);
  const double w = bgView->bounds().width();
  const double h = bgView->bounds().height();

  bgView->addSubview(labelAt({45, 27, w - 90, 16}, "登录后可以拆红包和赚钱", 15, rgb(51, 51, 51)));
  auto closeButton = closeButtonAt(w);
  // bind wraps the method in a closure that holds this controller weakly.
  closeButton->addTarget(bind(&PavoPopupViewController::close), kit::ControlEventTouchUpInside);
  bgView->addSubview(closeButton);

  auto wechat = card::textButton({18, 70, w - 36, 61}, "微信一键登录", kit::Color::white(), 17);
  wechat->setImage(kit::namedImage("wechat-login"));
  wechat->setImageEdgeInsets({0, -5, 0, 0});
  wechat->setTitleEdgeInsets({0, 0, 0, -5});
  wechat->setBackgroundColor(rgb(101, 194, 0));
  card::outline(*wechat);
  // WeChat sign-in is left to the delegate, which receives this controller.
  wechat->addTarget(bind(&PavoPopupViewController::wxlogin), kit::ControlEventTouchUpInside);
  bgView->addSubview(wechat);

  auto phone = card::textButton({18, 145, w - 36, 61}, "手机号登录", rgb(68, 68, 68), 17);
  card::outline(*phone);
  phone->addTarget(bind(&PavoPopupViewController::mobilelogin), kit::ControlEventTouchUpInside);
  bgView->addSubview(phone);

  auto footer = footerFor(w, h);
  // The 74-wide label and the 60-wide link together span 134. Starting at (w - 134) / 2 centres
  // the pair.
  footer->addSubview(labelAt({(w - 134) / 2, 16, 74, 16}, "登录不了?", 15, rgb(104, 104, 104)));
  auto contactButton =
      card::textButton({(w - 134) / 2 + 74, 16, 60, 16}, "联系客服", rgb(64, 80, 141), 15);
  contactButton->addTarget(bind(&PavoPopupViewController::contact), kit::ControlEventTouchUpInside);
  footer->addSubview(contactButton);
  bgView->addSubview(footer);

  // Without WeChat, its button is removed and the card shrinks to 197 high, recentred at 80% of
  // the screen width. The phone button moves into the WeChat slot at y 70, and the footer moves to
  // 197 - 48 = 149.
  if (!kit::ShareService::shared().isWeChatInstalled()) {
    const kit::Rect screen = kit::Screen::main().bounds();
    wechat->removeFromSuperview();
    bgView->setFrame({screen.width() / 10, (screen.height() - kChoiceHeightWithoutWeChat) / 2,
                      0.8 * screen.width(), kChoiceHeightWithoutWeChat});
    phone->setFrame({18, 70, w - 36, 61});
    footer->setFrame({0, kChoiceHeightWithoutWeChat - kFooterHeight, w, kFooterHeight});
  }
  view()->addSubview(bgView);
}

void PavoPopupViewController::wxlogin() {
  if (auto d = delegate()) d->wexinlogin(*this);
}

void PavoPopupViewController::mobilelogin() {
  // An earlier phone form is removed first, so repeated taps never stack two forms. The choice
  // card stays beneath.
  if (bgView2) {
    bgView2->removeFromSuperview();
    bgView2.reset();
  }
  initsecondbgView();
}

void PavoPopupViewController::contact() {
  // The choice card is dropped before the service card is built, so the two never show together.
  if (bgView) {
    bgView->removeFromSuperview();
    bgView.reset();
  }
  initcopyView();
}

// --- The phone login form ---

void PavoPopupViewController::initsecondbgView() {
  bgView2 = whiteCard(kFormHeight);
  const double w = bgView2->bounds().width();
  const double h = bgView2->bounds().height();

  bgView2->addSubview(labelAt({(w - 100) / 2, 27, 100, 16}, "登录手机账号", 16, rgb(51, 51, 51)));
  auto closeButton = closeButtonAt(w);
  closeButton->addTarget(bind(&PavoPopupViewController::close), kit::ControlEventTouchUpInside);
  bgView2->addSubview(closeButton);

  // The phone field has no delegate, so only the password field's Return key submits.
  phoneNumber = kit::TextField::create({18, 60, w - 36, 46});
  phoneNumber->setBorderStyle(kit::TextBorderStyle::RoundedRect);
  phoneNumber->setKeyboardType(kit::KeyboardType::NumberPad);
  phoneNumber->setPlaceholder("输入手机号码");
  bgView2->addSubview(phoneNumber);

  key = kit::TextField::create({18, 115, w - 36, 46});
  key->setBorderStyle(kit::TextBorderStyle::RoundedRect);
  key->setSecureTextEntry(true);
  // This controller delegates only the password field. Its Return key, labelled Join, submits
  // through textFieldShouldReturn.
  key->setDelegate(std::static_pointer_cast<kit::TextFieldDelegate>(self()));
  key->setReturnKeyType(kit::ReturnKeyType::Join);
  key->setKeyboardType(kit::KeyboardType::Default);
  key->setPlaceholder("输入密码");
  bgView2->addSubview(key);

  auto login = card::textButton({18, 170, w - 36, 46}, "马上登录", kit::Color::white(), 17);
  login->setBackgroundColor(rgb(255, 82, 83));
  card::outline(*login);
  login->addTarget(bind(&PavoPopupViewController::fastlogin), kit::ControlEventTouchUpInside);
  bgView2->addSubview(login);

  auto footer = footerFor(w, h);
  // The 1-wide divider sits at (w - 1) / 2. The two footer buttons each take (w - 1) / 2 on either
  // side and start 0.5 down, below the hairline.
  auto divider = kit::View::create({(w - 1) / 2, 11, 1, 26});
  divider->setBackgroundColor(rgb(224, 224, 224));
  footer->addSubview(divider);
  auto registerButton =
      card::textButton({0, 0.5, (w - 1) / 2, 47.5}, "快速注册", rgb(68, 68, 68), 15);
  registerButton->addTarget(bind(&PavoPopupViewController::fastregister),
                            kit::ControlEventTouchUpInside);
  footer->addSubview(registerButton);
  auto resetButton =
      card::textButton({(w - 1) / 2 + 1, 0.5, (w - 1) / 2, 47.5}, "忘记密码", rgb(68, 68, 68), 15);
  resetButton->addTarget(bind(&PavoPopupViewController::forgetKey), kit::ControlEventTouchUpInside);
  footer->addSubview(resetButton);
  bgView2->addSubview(footer);

  view()->addSubview(bgView2);
}

void PavoPopupViewController::endEditingIfNeeded() {
  // isShowKeyBoard_ is kept by the keyboard observers in viewDidLoad, so editing is ended only
  // while a keyboard is reported shown.
  if (!isShowKeyBoard_) return;
  if (auto window = kit::Application::shared().keyWindow()) window->endEditing(true);
}

void PavoPopupViewController::fastlogin() {
  endEditingIfNeeded();
  // A form that was never built counts as empty text.
  const std::string P = phoneNumber ? phoneNumber->text() : "";
  const std::string K = key ? key->text() : "";
  // The checks run in order: both empty, phone empty, password empty, then phone format. Only the
  // first failure is toasted. For example, an empty phone with a typed password shows only the
  // phone message.
  if (P.empty() && K.empty()) {
    kit::Toast::show(card::kWarningImage, "请输入手机号码和密码");
  } else if (P.empty()) {
    kit::Toast::show(card::kWarningImage, "请输入手机号码");
  } else if (K.empty()) {
    kit::Toast::show(card::kWarningImage, "请输入密码");
  } else if (!PhoneNumberRule::isValid(P)) {
    kit::Toast::show(card::kWarningImage, "手机号码格式不正确");
  } else if (auto d = delegate()) {
    d->fastlogin(*this, P, K);
  }
}

bool PavoPopupViewController::textFieldShouldReturn(kit::TextField& /*field*/) {
  fastlogin();
  // The login attempt has already run by the time true is returned to the field.
  return true;
}

void PavoPopupViewController::fastregister() {
  endEditingIfNeeded();
  // The keyboard is closed before registration is handed to the delegate.
  if (auto d = delegate()) d->fastregister(*this);
}

void PavoPopupViewController::forgetKey() {
  endEditingIfNeeded();
  if (auto d = delegate()) d->forgetKey(*this);
}

// --- The customer-service card ---

void PavoPopupViewController::initcopyView() {
  // This card is built directly rather than through whiteCard. It is 80% of the screen width at x
  // = W / 10, vertically centred, and not clipped.
  const kit::Rect screen = kit::Screen::main().bounds();
  const double W = screen.width();
  copyView =
      kit::View::create({W / 10, (screen.height() - kServiceHeight) / 2, 0.8 * W, kServiceHeight});
  copyView->setBackgroundColor(kit::Color::white());
  copyView->layer()->setCornerRadius(5);
  const double w = copyView->bounds().width();

  copyView->addSubview(labelAt({(w - 100) / 2, 27, 100, 16}, "联系客服微信", 16, rgb(51, 51, 51)));
  auto closeButton = closeButtonAt(w);
  closeButton->addTarget(bind(&PavoPopupViewController::close), kit::ControlEventTouchUpInside);
  copyView->addSubview(closeButton);

  // The 200x45 label is centred and shows the account from AppConfiguration.
  accountLabel_ = labelAt({(w - 200) / 2, 75, 200, 45}, AppConfiguration::customerServiceAccount(),
                          17, kAccountColor);
  accountLabel_->setBackgroundColor(rgb(250, 250, 250));
  // Enabling interaction lets the long-press recognizer added below receive touches on the label.
  accountLabel_->setUserInteractionEnabled(true);
  const kit::Rect bounds = accountLabel_->bounds();
  // The dashed border is a sublayer the size of the label, positioned at the centre of its bounds
  // so it lies exactly over it. It has a radius of 3, 2-on 2-off dashes and a one-pixel line,
  // because 1 / scale is 0.5 on a 2x screen.
  auto dashes = kit::ShapeLayer::create();
  dashes->setBounds(bounds);
  dashes->setPosition(bounds.center());
  dashes->setPath(kit::Path::roundedRect(bounds, 3));
  dashes->setLineWidth(1 / kit::Screen::main().scale());
  dashes->setLineDashPattern({2, 2});
  dashes->setFillColor(kit::Color::clear());
  dashes->setStrokeColor(rgb(210, 210, 210));
  accountLabel_->layer()->addSublayer(dashes);

  auto press = kit::LongPressGestureRecognizer::create();
  // The finger must stay down a full second before the press begins.
  press->setMinimumPressDuration(1.0);
  press->setDelegate(std::static_pointer_cast<kit::GestureRecognizerDelegate>(self()));
  std::weak_ptr<PavoPopupViewController> weak = self();
  // The recognizer's action holds the controller weakly, like the buttons.
  press->addTarget([weak](kit::GestureRecognizer& recognizer) {
    if (auto card = weak.lock()) card->handlelongPress(recognizer);
  });
  accountLabel_->addGestureRecognizer(press);
  copyView->addSubview(accountLabel_);

  copyView->addSubview(labelAt({(w - 190) / 2, 137, 190, 12}, "提示: 请长按虚线框文字进行复制！",
                               12, rgb(163, 163, 163)));
  view()->addSubview(copyView);
}

void PavoPopupViewController::handlelongPress(kit::GestureRecognizer& recognizer) {
  using State = kit::GestureRecognizerState;
  // Began greys the text as feedback. Ended restores the colour and copies. Cancelled and Failed
  // only restore the colour, so an interrupted press copies nothing.
  switch (recognizer.state()) {
    case State::Began:
      accountLabel_->setTextColor(kit::Color::gray());
      break;
    case State::Ended:
      accountLabel_->setTextColor(kAccountColor);
      // The label's current text, the configured account, goes onto the general pasteboard.
      kit::Pasteboard::general().setString(accountLabel_->text());
      // Said only once the text is really on the pasteboard.
      kit::Toast::show("", kCopied);
      break;
    case State::Cancelled:
    case State::Failed:
      accountLabel_->setTextColor(kAccountColor);
      break;
    default:
      break;
  }
}

}  // namespace mirthly
