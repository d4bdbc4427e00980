#pragma once
// The one controller behind every card laid over a screen: the sign-in reward, the login choice,
// the new-member red packet, the cash red packet, the money-credited notice, the phone login
// form, the report form and the customer-service card. One instance shows one card, chosen by
// its type when it is created. The card never talks to the server and never dismisses itself:
// every decision goes to the presenting screen through its weak delegate.
//
// How a presenting screen uses it:
//
//   card_ = PavoPopupViewController::create(PopupViewTypeLogin);  // keep it while it shows
//   card_->setDelegate(weak_from_this());                           // the screen's own weak self
//   kit::PopupPresenter::presentPopupViewController(shared_from_this(), card_);
//   ...
//   void closeButtonClicked(PavoPopupViewController&) override {
//     kit::PopupPresenter::dismissPopupViewController(shared_from_this());
//   }

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/BackgroundView.h"
#include "account/ButtonItem.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"

namespace mirthly {

class PavoPopupViewController;

// The kind of card, given at creation. Any value outside 0-5, negative ones included, is the
// report form (callers use 6).
enum PopupViewType : int {
  PopupViewTypeSignInReward = 0,
  PopupViewTypeLogin = 1,
  PopupViewTypeNewMemberPacket = 2,
  PopupViewTypeCashPacket = 3,
  PopupViewTypeMoneyCredited = 4,
  PopupViewTypePhoneLogin = 5,
  PopupViewTypeReport = 6,
};

// What a card asks of the screen that presents it: the root screen, the "my" page and the detail
// screen implement it. The card holds it weakly and calls it only while it lives.
//
// `closeButtonClicked` is required: the presenter dismisses the card there (the card never
// dismisses itself). Every other operation is optional. An optional operation returns true when
// the presenter handles it; the default implementation returns false, which the card treats as
// "the presenter does not answer this" (nothing else happens for that operation). Override only
// the operations the screen answers.
//
// All calls come on the main thread, from a touch on the card.
class PavoPopupViewControllerDelegate {
 public:
  virtual ~PavoPopupViewControllerDelegate() = default;

  // The card is done: every close control, "知道啦", "好的，知道了", and the end of "分享并领取"
  // and "提交". Sent last, after the operation the control stands for. The presenter dismisses
  // the card here; a later second dismissal must be harmless (the cash card's share may dismiss
  // again).
  virtual void closeButtonClicked(PavoPopupViewController& card) = 0;

  // "微信一键登录" on the login choice card: the presenter runs the WeChat sign-in.
  virtual bool wexinlogin(PavoPopupViewController& /*card*/) { return false; }
  // Never sent: "联系客服" switches to the customer-service card inside the card. Kept so a
  // presenter may declare it.
  virtual bool contact(PavoPopupViewController& /*card*/) { return false; }
  // The phone login form passed its checks. `phoneNumber` holds 11 digits written in ASCII (a
  // number typed with full-width or other digits is converted); `key` is the password as
  // typed. The presenter signs in and dismisses the card on success. Never log `key`.
  virtual bool fastlogin(PavoPopupViewController& /*card*/, const std::string& /*phoneNumber*/,
                         const std::string& /*key*/) {
    return false;
  }
  // "快速注册" on the phone form (the keyboard is already down): the presenter dismisses the card
  // and pushes the registration screen.
  virtual bool fastregister(PavoPopupViewController& /*card*/) { return false; }
  // "忘记密码" on the phone form (the keyboard is already down): the presenter dismisses the card
  // and pushes the password reset screen.
  virtual bool forgetKey(PavoPopupViewController& /*card*/) { return false; }
  // "提交" on the report form, with the reason number 1-6 ("垃圾广告" ... "其他"); then
  // closeButtonClicked follows.
  virtual bool didSelectedIndex(std::int64_t /*index*/) { return false; }
  // A card was closed while the new-member red packet is not taken yet ("IsGet" NO); sent after
  // the first guide page, before closeButtonClicked.
  virtual bool showSmallRedBag() { return false; }
  // "分享并领取" on the cash red packet card; then closeButtonClicked follows.
  virtual bool shareAndGetRedBag() { return false; }
};

class PavoPopupViewController : public kit::ViewController,
                                public kit::TextFieldDelegate,
                                public kit::GestureRecognizerDelegate {
 public:
  // Stores the type and the description (shown by the sign-in reward card as it is and by the
  // money-credited card after a plus sign); builds nothing until the view is first asked for.
  PavoPopupViewController(int type, std::optional<std::string> description);
  static std::shared_ptr<PavoPopupViewController> create(
      int type, std::optional<std::string> description = std::nullopt);
  ~PavoPopupViewController() override;

  std::shared_ptr<PavoPopupViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<PavoPopupViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // The type given at creation; it stays so when the card changes into another one.
  int PopupViewType() const { return popupViewType_; }
  void setPopupViewType(int type) { popupViewType_ = type; }
  const std::optional<std::string>& descriptionStr() const { return descriptionStr_; }
  void setDescriptionStr(std::optional<std::string> description) {
    descriptionStr_ = std::move(description);
  }
  // Whether the keyboard is up (it follows the keyboard notifications).
  bool isShowKeyBoard() const { return isShowKeyBoard_; }

  void viewDidLoad() override;

  // --- kit::TextFieldDelegate: the password field's return key logs in ---
  bool textFieldShouldReturn(kit::TextField& field) override;

 private:
  // Card builders (one per type) and the cards they change into.
  void initthirdbgView();
  void initbgView();
  void initsixthBgView();
  void initfourthbgView();
  void initfifthbgView();
  void initsecondbgView();
  void initcopyView();
  void addreportView();
  // The red packet frame shared by types 2, 3 and 4: the picture, its close control and logo.
  std::shared_ptr<kit::ImageView> makePacketView();
  std::shared_ptr<kit::Button> makePacketButton(double w, const std::string& title);

  // Actions.
  void close();
  void showLogin();
  void getAndshare();
  void didClick(kit::Control& sender);
  void post();
  void wxlogin();
  void mobilelogin();
  void contact();
  void fastlogin();
  void fastregister();
  void forgetKey();
  void handlelongPress(kit::GestureRecognizer& recognizer);

  void keyboardWillShow();
  void keyboardWillHide();
  // Ends editing in the key window when the keyboard is up.
  void endEditingIfNeeded();

  // `action` bound to this card, weakly (the controls live in the card's own view).
  kit::Control::Action bind(void (PavoPopupViewController::*action)());
  std::shared_ptr<PavoPopupViewController> self();

  std::shared_ptr<BackgroundView> bgView;
  std::shared_ptr<BackgroundView> bgView2;
  std::shared_ptr<kit::View> bgView3;
  std::shared_ptr<kit::ImageView> bgView4;
  std::shared_ptr<kit::ImageView> bgView5;
  std::shared_ptr<kit::ImageView> bgView6;
  std::shared_ptr<kit::View> copyView;
  std::vector<std::shared_ptr<ButtonItem>> items_;
  std::vector<std::string> titles_;
  std::int64_t selectedIndex_ = 0;
  std::shared_ptr<kit::TextField> key;
  std::shared_ptr<kit::TextField> phoneNumber;
  std::shared_ptr<kit::Label> accountLabel_;
  bool isShowKeyBoard_ = false;
  int popupViewType_;
  std::weak_ptr<PavoPopupViewControllerDelegate> delegate_;
  std::optional<std::string> descriptionStr_;
  kit::ObserverToken keyboardShowObserver_;
  kit::ObserverToken keyboardHideObserver_;
};

}  // namespace mirthly
