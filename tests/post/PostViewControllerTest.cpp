/*
 * Tests for the posting screen, driven against the fake network through the fixture in
 * PostTestSupport.h. Picking an album picture sends it to /Upload under a progress overlay. The
 * answer's imgPath becomes the "img" part of the later /Pub/PubInfo post. The text's length in
 * UTF-16 units decides whether that post is sent. Tests set the sign-in state and the album files
 * before open(), and register the fake's canned answer before the action that sends the request.
 * touch.wait moves the manual clock so that delayed answers and dismissals can finish.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kit/controls/ProgressOverlay.h"
#include "kit/foundation/Strings.h"
#include "kit/media/JpegCodec.h"
#include "kit/ui/Pasteboard.h"
#include "post/PostPicture.h"
#include "tests/post/PostTestSupport.h"

namespace mirthly::posttest {
namespace {

// A name of its own for these tests; every piece of setup comes from PostScreenTest.
class PostViewControllerTest : public PostScreenTest {};

TEST_F(PostViewControllerTest, APickedPictureIsUploadedShownAndRemovedAgain) {
  signIn();
  addToAlbum("IMG_0001.JPG", jpegBytes(64, 48));
  open();
  EXPECT_TRUE(addButton());
  EXPECT_TRUE(captionShowing());
  // The last argument delays the answer on the manual clock, so the overlay can still be checked
  // while the upload is on its way.
  net.respondJson("POST", "/Upload", answer("y", "上传成功", {{"imgPath", "/up/a.jpg"}}), 0.5);
  pick(0);

  // The upload runs under the overlay.
  auto hud = kit::ProgressOverlay::HUDForView(screenView());
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->labelText(), "正在上传...");
  EXPECT_EQ(hud->yOffset(), -49);
  auto upload = net.lastRequest("/Upload");
  ASSERT_TRUE(upload);
  EXPECT_EQ(upload->method, "POST");
  ASSERT_EQ(upload->parts.size(), 1u);
  const auto& part = upload->parts[0];
  EXPECT_EQ(part.name, "file");
  // The file part must still decode as a JPEG at the album picture's 64-pixel width. Whatever the
  // screen does to the picture before sending, it keeps its size.
  EXPECT_TRUE(part.fileName.ends_with(".jpg")) << part.fileName;
  EXPECT_EQ(part.mimeType, "image/jpeg");
  auto decoded = kit::JpegCodec::decode(part.data);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixelWidth(), 64);
  EXPECT_FALSE(upload->header("User-Agent").empty());

  // Waiting past the delayed answer lets the overlay leave. The strip then shows the picture in
  // place of the add button, and exactly one local .jpg or .gif copy sits in Documents.
  touch.wait(0.8);
  window->layoutPass();
  EXPECT_FALSE(kit::ProgressOverlay::HUDForView(screenView()));
  ASSERT_TRUE(stripPicture());
  EXPECT_TRUE(stripPicture()->image());
  EXPECT_FALSE(addButton());
  EXPECT_FALSE(captionShowing());
  EXPECT_EQ(documentFiles(), 1u);

  // An empty text with an uploaded picture asks for words.
  tap(button("发布"));
  // The check runs before any request: with an uploaded picture and empty text, only the toast
  // appears and /Pub/PubInfo is never called.
  EXPECT_EQ(kit::Toast::lastMessage(), "亲！上传图片必须附加文字");
  EXPECT_EQ(net.requestsTo("/Pub/PubInfo").size(), 0u);

  // Removing it brings back the add button and the caption, drops the file, and the next post
  // carries no picture.
  tap(deleteBadge());
  window->layoutPass();
  EXPECT_TRUE(addButton());
  EXPECT_FALSE(stripPicture());
  EXPECT_TRUE(captionShowing());
  EXPECT_EQ(documentFiles(), 0u);
  net.respondJson("POST", "/Pub/PubInfo", answer("y", "发布成功"));
  write("一个好笑的笑话啊");
  tap(button("发布"));
  auto post = net.lastRequest("/Pub/PubInfo");
  ASSERT_TRUE(post);
  // A post is always two plain form fields, "content" then "img", never file parts. An empty "img"
  // means the post has no picture.
  ASSERT_EQ(post->parts.size(), 2u);
  EXPECT_EQ(post->parts[0].name, "content");
  EXPECT_EQ(post->parts[0].data, "一个好笑的笑话啊");
  EXPECT_EQ(post->parts[1].name, "img");
  EXPECT_EQ(post->parts[1].data, "");
  EXPECT_FALSE(post->parts[0].isFile() || post->parts[1].isFile());
}

TEST_F(PostViewControllerTest, AGifIsUploadedUnchangedAndPostedWithItsServerPath) {
  signIn();
  // Padding to 500 bytes past the GIF trailer lets the comparison below prove the whole file went
  // up byte for byte, with no re-encoding.
  const std::string gif = gifBytes(500);
  addToAlbum("IMG_0001.GIF", gif);
  open();
  net.respondJson("POST", "/Upload", answer("y", "上传成功", {{"imgPath", "/up/g.gif"}}));
  pick(0);
  touch.wait(0.5);
  auto upload = net.lastRequest("/Upload");
  ASSERT_TRUE(upload);
  ASSERT_EQ(upload->parts.size(), 1u);
  EXPECT_EQ(upload->parts[0].data, gif);
  EXPECT_TRUE(upload->parts[0].fileName.ends_with(".gif"));
  EXPECT_EQ(upload->parts[0].mimeType, "image/gif");

  net.respondJson("POST", "/Pub/PubInfo", answer("y", "发布成功"));
  write("配图的笑话来一个");
  tap(button("发布"));
  touch.wait(0.1);
  auto post = net.lastRequest("/Pub/PubInfo");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->parts.at(0).data, "配图的笑话来一个");
  // The post carries the server path taken from the upload answer, not the local file.
  EXPECT_EQ(post->parts.at(1).data, "/up/g.gif");

  // A successful post clears the screen for the next one and drops the local copy.
  window->layoutPass();
  EXPECT_EQ(kit::Toast::lastMessage(), "发布成功");
  EXPECT_EQ(screen->textView()->text(), "");
  EXPECT_TRUE(testing::labelWithText(screenView(), PostViewController::kPlaceholder));
  // After a post the counter shows the full sentence form. Once text is typed it shows a bare
  // number: "再来一个不配图的" is 8 units, so 200 − 8 = 192.
  EXPECT_EQ(screen->bottom()->tips()->text(), "还能输入200个字");
  EXPECT_TRUE(addButton());
  EXPECT_EQ(documentFiles(), 0u);
  // The next post carries no picture.
  net.clearRequests();
  write("再来一个不配图的");
  EXPECT_EQ(screen->bottom()->tips()->text(), "192");
  tap(button("发布"));
  EXPECT_EQ(net.lastRequest("/Pub/PubInfo")->parts.at(1).data, "");
}

TEST_F(PostViewControllerTest, TheTextDecidesWhetherAPostIsSent) {
  // `tips` is the counter after typing: 200 minus the text's UTF-16 length, e.g. 200 − 201 = −1.
  struct Case {
    const char* name;
    std::string text;
    const char* toast;  // nullptr: none
    bool sent;
    const char* tips;
  };
  // Each emoji is a surrogate pair of two UTF-16 units, so three emoji are 6 units and fall below
  // the 7-unit minimum, while one more letter makes 7. Seven blanks also count as 7 units.
  const std::vector<Case> cases = {
      {"empty", "", "发布内容不能为空", false, "200"},
      {"six units", "123456", "请输入至少7个字", false, "194"},
      {"seven units", "1234567", nullptr, true, "193"},
      {"two hundred", std::string(200, 'a'), nullptr, true, "0"},
      {"two hundred and one: silence", std::string(201, 'a'), nullptr, false, "-1"},
      {"three emoji are six units", "😀😀😀", "请输入至少7个字", false, "194"},
      {"three emoji and a letter", "😀😀😀a", nullptr, true, "193"},
      {"blanks count", "       ", nullptr, true, "193"},
  };
  open();
  // The server refuses every post. So a sent case shows that the "Info" of a refusal is still
  // toasted and the text is kept.
  net.respondJson("POST", "/Pub/PubInfo", answer("n", "稍后再试"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Text, toast history and recorded requests are reset, so nothing from the previous case is
    // counted.
    screen->textView()->setText("");
    kit::Toast::clearHistory();
    net.clearRequests();
    // The empty case types nothing, so its counter is never checked.
    if (!c.text.empty()) {
      write(c.text);
      EXPECT_EQ(screen->bottom()->tips()->text(), c.tips);
    }
    tap(button("发布"));
    touch.wait(0.1);
    const auto posts = net.requestsTo("/Pub/PubInfo");
    EXPECT_EQ(posts.size(), c.sent ? 1u : 0u);
    if (c.sent && !posts.empty()) {
      EXPECT_EQ(posts[0].parts.at(0).data, c.text);
    }
    if (c.toast) {
      EXPECT_EQ(kit::Toast::lastMessage(), c.toast);
    } else if (!c.sent) {
      // More than 200 units sends nothing and shows no toast at all; only the red counter signals
      // it.
      EXPECT_TRUE(kit::Toast::history().empty());
    } else {
      // Any answer's "Info" is shown; a refused post keeps the text.
      EXPECT_EQ(kit::Toast::lastMessage(), "稍后再试");
      EXPECT_EQ(screen->textView()->text(), c.text);
    }
  }
  // The count turns red below zero.
  screen->textView()->setText("");
  write(std::string(201, 'b'));
  // 201 units give a counter of −1, and that negative count is what turns it red.
  EXPECT_EQ(screen->bottom()->tips()->textColor(), kit::Color::fromRGB(254, 93, 98));
}

TEST_F(PostViewControllerTest, TheSendKeyPostsTheTextBeforeTheLineBreak) {
  open();
  net.respondJson("POST", "/Pub/PubInfo", answer("n", "稍后再试"));
  // "七个字的笑话呀" is exactly 7 units, the smallest text that is posted.
  write("七个字的笑话呀");
  ASSERT_TRUE(touch.pressReturn());
  touch.wait(0.1);
  auto post = net.lastRequest("/Pub/PubInfo");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->parts.at(0).data, "七个字的笑话呀");
  // Return still inserts the line break into the text view. The posted content stops before it,
  // and the keyboard is dismissed.
  EXPECT_EQ(screen->textView()->text(), "七个字的笑话呀\n");
  EXPECT_FALSE(screen->textView()->isFirstResponder());

  screen->textView()->setText("");
  net.clearRequests();
  write("12345");
  ASSERT_TRUE(touch.pressReturn());
  // "12345" plus the inserted line break makes 6 units (checked below). Both counts are under 7,
  // so the toast shows and nothing is sent.
  EXPECT_EQ(kit::Toast::lastMessage(), "请输入至少7个字");
  EXPECT_EQ(kit::utf16Length(screen->textView()->text()), 6u);
  EXPECT_TRUE(net.requestsTo("/Pub/PubInfo").empty());

  // A line break pasted is text: nothing is posted and the keyboard stays.
  screen->textView()->setText("七个字的笑话呀");
  tap(screen->textView());
  kit::Pasteboard::general().setString("\n");
  // A pasted line break is plain text: 7 + 1 = 8 units, no post, and the text view keeps first
  // responder.
  screen->textView()->paste();
  touch.wait(0.1);
  EXPECT_EQ(kit::utf16Length(screen->textView()->text()), 8u);
  EXPECT_TRUE(net.requestsTo("/Pub/PubInfo").empty());
  EXPECT_TRUE(screen->textView()->isFirstResponder());
}

TEST_F(PostViewControllerTest, ASecondTapWhileThePostIsOnItsWaySendsNothing) {
  open();
  // The one-second delay keeps the first post on its way while the second and third taps land.
  net.respondJson("POST", "/Pub/PubInfo", answer("n", "稍后再试"), 1.0);
  write("不要发两次的笑话");
  auto post = button("发布");
  tap(post);
  tap(post);
  tap(post);
  EXPECT_EQ(net.requestsTo("/Pub/PubInfo").size(), 1u);
  touch.wait(1.2);
  // Answered: the button works again.
  tap(post);
  // The 1.2 s wait passed the 1.0 s delay, so this tap sends again.
  EXPECT_EQ(net.requestsTo("/Pub/PubInfo").size(), 2u);
  // A failed request ends the post too.
  touch.wait(1.2);
  net.fail("POST", "/Pub/PubInfo", kit::URLError::TimedOut);
  tap(post);
  touch.wait(0.1);
  tap(post);
  // Four requests in total: two answered, one that timed out, and one sent right after the
  // failure.
  EXPECT_EQ(net.requestsTo("/Pub/PubInfo").size(), 4u);
}

TEST_F(PostViewControllerTest, ARefusedUploadLeavesNoEarlierPictureInThePost) {
  signIn();
  addToAlbum("IMG_0001.JPG", jpegBytes());
  open();
  net.respondJson("POST", "/Upload", answer("y", "上传成功", {{"imgPath", "/up/first.jpg"}}));
  pick(0);
  touch.wait(0.2);
  ASSERT_EQ(net.requestsTo("/Upload").size(), 1u);
  // A picture shows without the add button: the member removes it to pick another.
  tap(deleteBadge());

  // The second upload is refused. Its "Info" is toasted and the overlay leaves even though the
  // status is "n".
  net.respondJson("POST", "/Upload", answer("n", "图片格式不对"));
  pick(0);
  touch.wait(0.2);
  EXPECT_EQ(net.requestsTo("/Upload").size(), 2u);
  EXPECT_EQ(kit::Toast::lastMessage(), "图片格式不对");
  EXPECT_FALSE(kit::ProgressOverlay::HUDForView(screenView()));
  // The refused picture stays in the strip, but only the text goes out.
  window->layoutPass();
  EXPECT_TRUE(stripPicture());

  net.respondJson("POST", "/Pub/PubInfo", answer("y", "发布成功"));
  write("只有文字的一个笑话");
  tap(button("发布"));
  auto post = net.lastRequest("/Pub/PubInfo");
  ASSERT_TRUE(post);
  // The refused upload must not bring back the path of the earlier accepted one.
  EXPECT_EQ(post->parts.at(1).data, "");
}

TEST_F(PostViewControllerTest, APictureUploadedAgainIsTheOneTheAlbumHoldsNow) {
  signIn();
  addToAlbum("IMG_0001.JPG", jpegBytes(64, 48));
  open();
  net.respondJson("POST", "/Upload", answer("y", "上传成功", {{"imgPath", "/up/a.jpg"}}));
  // The pixel width of the JPEG in the last upload. It is 0.0 when there is no single-part upload
  // or the data does not decode.
  const auto uploadedWidth = [&] {
    const auto upload = net.lastRequest("/Upload");
    if (!upload || upload->parts.size() != 1) return 0.0;
    const auto picture = kit::JpegCodec::decode(upload->parts[0].data);
    return picture ? picture->pixelWidth() : 0.0;
  };
  // The same file picked again; then the album's file replaced under the same name, once
  // with a picture of another size and once with one of the same byte count.
  pick(0);
  touch.wait(0.2);
  EXPECT_EQ(uploadedWidth(), 64);
  tap(deleteBadge());
  pick(0);
  touch.wait(0.2);
  EXPECT_EQ(uploadedWidth(), 64);

  tap(deleteBadge());
  addToAlbum("IMG_0001.JPG", jpegBytes(32, 80));
  pick(0);
  touch.wait(0.2);
  EXPECT_EQ(uploadedWidth(), 32);

  tap(deleteBadge());
  const std::string wide = jpegBytes(80, 32);
  // Both replacements have the same byte count, so a file told apart only by name and size would
  // look unchanged. The width proves it was read again.
  ASSERT_EQ(wide.size(), jpegBytes(32, 80).size());
  addToAlbum("IMG_0001.JPG", wide);
  pick(0);
  touch.wait(0.2);
  EXPECT_EQ(uploadedWidth(), 80);
  // Each of the four picks uploaded again, including the identical first repeat.
  EXPECT_EQ(net.requestsTo("/Upload").size(), 4u);
}

TEST_F(PostViewControllerTest, EveryUploadRunsUnderTheOverlayWhichLeavesOnceAnswered) {
  signIn();
  addToAlbum("IMG_0001.JPG", jpegBytes(64, 48));
  open();
  // A two-second delay keeps the overlay up while it is inspected on each round.
  net.respondJson("POST", "/Upload", answer("y", "上传成功", {{"imgPath", "/up/a.jpg"}}), 2);
  for (int upload = 1; upload <= 3; ++upload) {
    pick(0);
    const auto hud = kit::ProgressOverlay::HUDForView(screenView());
    ASSERT_TRUE(hud) << upload;
    // The overlay must be the front-most subview and cover the screen's whole bounds, so it takes
    // touches away from the screen below.
    EXPECT_EQ(screenView()->subviews().back(), hud) << upload;
    EXPECT_TRUE(hud->isShowing()) << upload;
    EXPECT_EQ(hud->alpha(), 1) << upload;
    EXPECT_EQ(hud->labelText(), "正在上传...") << upload;
    EXPECT_EQ(hud->frame(), screenView()->bounds()) << upload;
    touch.wait(2.5);
    window->layoutPass();
    EXPECT_FALSE(kit::ProgressOverlay::HUDForView(screenView())) << upload;
    tap(deleteBadge());  // the screen takes touches again
    // Each round starts again from an empty strip.
    EXPECT_TRUE(screen->bottom()->imageArray().empty()) << upload;
  }
  EXPECT_EQ(net.requestsTo("/Upload").size(), 3u);
}

TEST_F(PostViewControllerTest, ASignedOutMemberIsToldToSignInAndNothingIsUploaded) {
  addToAlbum("IMG_0001.JPG", jpegBytes());
  open();
  // No signIn() call here, so the login flag is never set.
  pick(0);
  touch.wait(0.5);
  EXPECT_EQ(kit::Toast::lastMessage(), "登录后才能上传图片");
  EXPECT_TRUE(net.requestsTo("/Upload").empty());
  window->layoutPass();
  EXPECT_TRUE(addButton());
  // Refused before anything is saved: no local copy, and the add button is back.
  EXPECT_EQ(documentFiles(), 0u);
}

TEST_F(PostViewControllerTest, AGifUpToTheBoundIsTakenOneByteMoreIsRefused) {
  signIn();
  // A GIF of exactly kMaxBytes is still accepted and sent at full size.
  addToAlbum("IMG_0001.GIF", gifBytes(PostPicture::kMaxBytes));
  open();
  net.respondJson("POST", "/Upload", answer("y", "上传成功", {{"imgPath", "/up/g.gif"}}));
  pick(0);
  auto upload = net.lastRequest("/Upload");
  ASSERT_TRUE(upload);
  EXPECT_EQ(upload->parts.at(0).data.size(), PostPicture::kMaxBytes);
  touch.wait(0.5);
  tap(deleteBadge());

  // One byte more: refused before anything is written.
  kit::files::remove(album / "IMG_0001.GIF");
  // Removing the first file makes the larger GIF the only album item, so index 0 picks it.
  addToAlbum("IMG_0002.GIF", gifBytes(PostPicture::kMaxBytes + 1));
  net.clearRequests();
  pick(0);
  touch.wait(0.5);
  EXPECT_EQ(kit::Toast::lastMessage(), "只能上传低于7M的gif动态图");
  EXPECT_TRUE(net.requestsTo("/Upload").empty());
  // The size check comes before the copy into Documents, so nothing is left behind.
  EXPECT_EQ(documentFiles(), 0u);
  window->layoutPass();
  EXPECT_TRUE(addButton());
}

TEST_F(PostViewControllerTest, APictureThatCannotBeReadShowsAFailureAndPostsNothing) {
  signIn();
  addToAlbum("IMG_0001.JPG", "not a picture at all, though it was one when listed");
  // The album lists files by their content, so list a real one and spoil it after the pick.
  addToAlbum("IMG_0001.JPG", jpegBytes());
  open();
  tap(addButton());
  touch.wait(0.6);
  auto nav =
      std::dynamic_pointer_cast<kit::NavigationController>(screen->presentedViewController());
  ASSERT_TRUE(nav);
  auto picker = std::dynamic_pointer_cast<kit::PhotoPickerController>(nav->topViewController());
  ASSERT_TRUE(picker);
  window->layoutPass();
  tap(picker->collectionView()->cellForItemAtIndexPath(kit::IndexPath::indexPathForItem(0, 0)));
  // The file is spoiled after the cell is checked but before "完成", so the read that follows fails.
  addToAlbum("IMG_0001.JPG", "spoilt");
  tap(picker->doneButton());
  touch.wait(0.8);
  EXPECT_EQ(kit::Toast::lastMessage(), "图片读取失败");
  EXPECT_TRUE(net.requestsTo("/Upload").empty());
  window->layoutPass();
  EXPECT_TRUE(addButton());
  EXPECT_EQ(documentFiles(), 0u);
}

TEST_F(PostViewControllerTest, CancelClosesTheScreen) {
  open();
  ASSERT_EQ(root->presentedViewController(), screen);
  tap(button("取消"));
  touch.wait(0.6);
  EXPECT_FALSE(root->presentedViewController());
}

// The post changes the server: closing the screen while it is on its way stops nothing, and its
// answer is still shown.
TEST_F(PostViewControllerTest, APostAnsweredAfterCancelStillShowsItsInfo) {
  open();
  net.respondJson("POST", "/Pub/PubInfo", answer("y", "发布成功，审核后可见"), 2.0);
  write("关掉屏幕以后才回答的笑话");
  tap(button("发布"));
  tap(button("取消"));
  // Only a weak reference is kept and the test's own pointer is dropped, so nothing in the test
  // keeps the screen alive.
  std::weak_ptr<PostViewController> weak = screen;
  screen.reset();
  touch.wait(0.6);
  ASSERT_FALSE(root->presentedViewController());
  ASSERT_TRUE(weak.expired()) << "the screen is gone before the answer";
  // History is cleared here, so the only toast counted is one raised after the screen is gone.
  kit::Toast::clearHistory();
  touch.wait(2);
  const auto posts = net.requestsTo("/Pub/PubInfo");
  ASSERT_EQ(posts.size(), 1u);
  // Destroying the screen did not cancel the request.
  EXPECT_FALSE(posts[0].cancelled);
  EXPECT_EQ(kit::Toast::lastMessage(), "发布成功，审核后可见");
}

}  // namespace
}  // namespace mirthly::posttest
