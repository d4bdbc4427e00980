#pragma once
// The root screen: the root of the application's navigation controller and the home of the
// five channel tabs. It stays a blank white view under the splash cover until "updateUI" says
// the splash is over; then it builds its navigation bar, the paging container with the five
// lists and the campaign notice. On every change of tab it asks for that tab's bottom banner and
// brings the tab's list up to date; a tap on the current tab refreshes it with the tap
// animation; "returnHome" brings the first tab back.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/CardSignIn.h"
#include "app/TabboContainerViewController.h"
#include "common/ShareSession.h"
#include "kit/controls/Carousel.h"
#include "kit/foundation/DelayedCall.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/net/RequestBag.h"
#include "kit/net/ScopedRequest.h"
#include "kit/ui/Button.h"
#include "kit/ui/ViewController.h"

namespace mirthly {

class ApiReply;
class ChannelFeedScreen;
class RecommendViewController;
class VideoViewController;
class ImageViewController;
class ParagraphViewController;
class ArticleViewController;

class ViewController : public kit::ViewController,
                       public TabboContainerViewControllerDelegate,
                       public kit::CarouselDelegate {
 public:
  // Posted by the application delegate once the splash is over.
  static constexpr const char* kUpdateUINotification = "updateUI";
  // Posted by screens that send the member back to the first tab.
  static constexpr const char* kReturnHomeNotification = "returnHome";
  static constexpr const char* kCampaignNotice = "提示：本活动与苹果公司无关";

  ViewController();
  ~ViewController() override;

  // White background; starts observing "updateUI" and "returnHome" (any sender), so the
  // observers are in place before the splash can end.
  void viewDidLoad() override;

  // Builds the screen once the splash is over (a second notice changes nothing).
  void updateUI();
  void initnavigationBar();
  void initcontainerVC();
  void showTipsView();

  // The container's delegate.
  void containerViewItemIndex(
      long index, const std::shared_ptr<kit::ViewController>& currentController) override;
  void selectSelfwithIndex(long index) override;
  // "returnHome": the first tab becomes current.
  void selectFirst();

  // The bottom banner of a tab's position ("1".."5").
  void isShowBottomAdViewWithPosition(const std::string& position);
  void createAdViewWithImageUrls(std::vector<std::string> imageUrls, double imageHeight,
                                 std::vector<std::string> adUrls);
  // A banner tap opens its address outside the app.
  void didSelectItemAtIndex(kit::Carousel& carousel, long index) override;

  // --- The member's half: sign-in, the new-member red packet and the invitation ---
  static constexpr const char* kInviteTitle = "Mirthly送你一个新人红包";
  static constexpr const char* kInviteText =
      "我是“昵称”，推荐一款看笑话的同时还能赚钱的笑话APP给你~";
  static constexpr const char* kCopiedToast = " ^_^ 复制成功 ";

  // The "release" button: the posting screen when signed in, else the login card.
  void post();
  // The "my" button: the member's page when signed in, else the login card.
  void enterMy();
  // "refresh": the member's figures again when signed in.
  void refresh();
  void showLoginViewController();

  // The card on show (null when none was shown yet); its delegate is the sign-in flow.
  const std::shared_ptr<PavoPopupViewController>& card() const;
  // The small red packet over the lists (once only).
  bool showSmallRedBag();

  void isGetNewUserReward();
  void isOldUser();
  void showBigRedBag();
  void didClickOnImageIndex(long index);
  void getNewUserReward();
  void GetCurrMemberInfo();

  const std::shared_ptr<TabboContainerViewController>& containerVC() const { return containerVC_; }
  const std::shared_ptr<kit::Carousel>& cycleScrollView() const { return cycleScrollView_; }

 private:
  std::shared_ptr<ChannelFeedScreen> feedAt(long index) const;
  void bannerAnswered(const ApiReply& reply, const std::string& position);
  void removeBanner();
  // The sign-in flow, made on first use: it holds the cards this screen shows, one at a time.
  CardSignIn& signIn();
  void removeSmallRedBag();
  std::shared_ptr<ViewController> self();

  std::shared_ptr<TabboContainerViewController> containerVC_;
  std::shared_ptr<RecommendViewController> rvc_;
  std::shared_ptr<VideoViewController> vvc_;
  std::shared_ptr<ImageViewController> ivc_;
  std::shared_ptr<ParagraphViewController> pavc_;
  std::shared_ptr<ArticleViewController> avc_;
  std::shared_ptr<kit::Carousel> cycleScrollView_;
  // The tap addresses of the pictures the carousel shows, in picture order; replaced together
  // with the pictures, so a tap never maps onto another answer's list.
  std::vector<std::string> adUrls_;
  // The position of the last banner asked for: an answer for another one is stale. Asking again
  // drops the request before.
  std::string bannerPosition_;
  kit::ScopedRequest bannerRequest_;

  std::shared_ptr<CardSignIn> signIn_;
  std::shared_ptr<kit::Button> srbView;
  std::shared_ptr<ShareSession> inviteShare_;
  kit::ScopedRequest logoRequest_;
  kit::RequestBag memberRequests_;

  kit::ObserverToken refreshObserver_;
  kit::ObserverToken updateUIObserver_;
  kit::ObserverToken returnHomeObserver_;
  kit::DelayedCall bannerImagesCall_;
  std::array<kit::DelayedCall, 5> pullDownStarts_;
};

}  // namespace mirthly
