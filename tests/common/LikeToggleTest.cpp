// The like, dislike and counted-share steps every list and the detail screen take on a record.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/ContentKind.h"
#include "common/LikeToggle.h"

namespace mirthly {
namespace {

TEST(LikeToggleTest, ToggleStateMachine) {
  const ContentKind& video = ContentKind::of(ContentKind::Video);
  struct Case {
    const char* name;
    kit::Json before;
    LikeAction action;
    kit::Json after;  // the flags and counts afterwards
    LikeOrder order = LikeOrder::OwnMarkFirst;
  };
  auto rec = [](kit::Json up, kit::Json down, int isUp, int isDown) {
    return kit::Json{
        {"Vide_UpCount", up}, {"Vide_DownCount", down}, {"propIsUp", isUp}, {"propIsDown", isDown}};
  };
  const Case cases[] = {
      {"neither, like", rec(3, 1, 0, 0), LikeAction::Like, rec(4, 1, 1, 0)},
      {"neither, dislike", rec(3, 1, 0, 0), LikeAction::Dislike, rec(3, 2, 0, 1)},
      {"liked, like", rec(4, 1, 1, 0), LikeAction::Like, rec(3, 1, 0, 0)},
      {"liked, dislike", rec(4, 1, 1, 0), LikeAction::Dislike, rec(3, 2, 0, 1)},
      {"disliked, like", rec(3, 2, 0, 1), LikeAction::Like, rec(4, 1, 1, 0)},
      {"disliked, dislike", rec(3, 2, 0, 1), LikeAction::Dislike, rec(3, 1, 0, 0)},
      {"count 0 with the flag set stays 0", rec(0, 0, 1, 0), LikeAction::Like, rec(0, 0, 0, 0)},
      {"counts as decimal text (the untouched one stays as it was)", rec("12", "3", 0, 0),
       LikeAction::Like, rec(13, "3", 1, 0)},
      {"absent keys", kit::Json::object(), LikeAction::Dislike,
       kit::Json{{"Vide_DownCount", 1}, {"propIsDown", 1}}},
      // The server may send both flags: a list only undoes the member's own mark, the detail
      // screen undoes the other one first and so ends with neither.
      {"both, like, list", rec(4, 2, 1, 1), LikeAction::Like, rec(3, 2, 0, 1)},
      {"both, dislike, list", rec(4, 2, 1, 1), LikeAction::Dislike, rec(4, 1, 1, 0)},
      {"both, like, detail", rec(4, 2, 1, 1), LikeAction::Like, rec(3, 1, 0, 0),
       LikeOrder::OtherMarkFirst},
      {"both, dislike, detail", rec(4, 2, 1, 1), LikeAction::Dislike, rec(3, 1, 0, 0),
       LikeOrder::OtherMarkFirst},
      // Away from that case the two orders agree.
      {"disliked, like, detail", rec(3, 2, 0, 1), LikeAction::Like, rec(4, 1, 1, 0),
       LikeOrder::OtherMarkFirst},
      {"liked, like, detail", rec(4, 1, 1, 0), LikeAction::Like, rec(3, 1, 0, 0),
       LikeOrder::OtherMarkFirst},
      {"neither, dislike, detail", rec(3, 1, 0, 0), LikeAction::Dislike, rec(3, 2, 0, 1),
       LikeOrder::OtherMarkFirst},
  };
  for (const Case& c : cases) {
    kit::Json r = c.before;
    LikeToggle::toggle(r, c.action, video.upCountKey, video.downCountKey, c.order);
    EXPECT_EQ(r, c.after) << c.name;
  }
  kit::Json shared = {{"Vide_ShareCount", "4"}};
  LikeToggle::countShare(shared, video.shareCountKey);
  EXPECT_EQ(shared, (kit::Json{{"Vide_ShareCount", 5}, {"propIsShare", 1}}));
}

}  // namespace
}  // namespace mirthly
