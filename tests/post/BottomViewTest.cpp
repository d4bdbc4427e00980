/*
 * Exercises the picture strip below the posting text: its single cell shows either an add button
 * or the first picture with a delete badge, and it reads pictures from file paths. Each test
 * builds a strip 120 points high at the bottom of the screen inside a fresh root controller, with
 * an Owner as delegate that records selects and deletes. The tests cover when files are read again
 * and when decoded images are reused, the order of delete reports, and how keyboard notifications
 * move the frame.
 */
#include "post/BottomView.h"

#include <gtest/gtest.h>

#include "kit/ui/Screen.h"
#include "tests/post/PostTestSupport.h"

namespace mirthly::posttest {
namespace {

// Hears what the strip tells its owner, with the strip's list as it was at that moment.
class Owner : public BottomViewDelegate {
 public:
  std::shared_ptr<BottomView> strip;
  int selects = 0;
  std::vector<std::pair<long, size_t>> deletes;  // index, list size when told
  void selectImage() override { ++selects; }
  void deleteImageAtIndex(long index) override {
    // This relies on strip being set before any delete is reported; SetUp sets it.
    deletes.emplace_back(index, strip->imageArray().size());
  }
};

class BottomViewTest : public PostScreenTest {
 protected:
  void SetUp() override {
    root = std::make_shared<kit::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    strip = BottomView::create({0, H - 120, W, 120});
    owner->strip = strip;
    strip->setDelegate(owner);
    root->view()->addSubview(strip);
    window->layoutPass();
  }
  // The strip takes paths, so each picture is written as a JPEG file under the test's home folder
  // and its path returned.
  std::string picture(const std::string& name) {
    const auto path = home.path() / name;
    EXPECT_TRUE(kit::files::writeAtomically(path, jpegBytes()));
    return path.string();
  }
  std::vector<std::shared_ptr<kit::ImageView>> pictures() {
    return testing::viewsOf<kit::ImageView>(strip->collectionView());
  }

  const double W = kit::Screen::main().bounds().width();
  const double H = kit::Screen::main().bounds().height();
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
  std::shared_ptr<BottomView> strip;
};

TEST_F(BottomViewTest, OneCellShowsTheAddButtonOrTheFirstPicture) {
  EXPECT_EQ(strip->viewWithTag(BottomView::kTipsTag), strip->tips());
  EXPECT_EQ(strip->tips()->text(), "200");
  EXPECT_EQ(strip->collectionView()->numberOfItemsInSection(0), 1);
  ASSERT_TRUE(buttonWithBackground(strip, "append"));
  EXPECT_TRUE(pictures().empty());
  tap(buttonWithBackground(strip, "append"));
  EXPECT_EQ(owner->selects, 1);

  strip->setImageArray({picture("a.jpg"), picture("b.jpg")});
  window->layoutPass();
  // Two pictures still give one visible cell, showing only the first picture.
  EXPECT_EQ(strip->collectionView()->visibleCells().size(), 1u);
  ASSERT_EQ(pictures().size(), 1u);
  EXPECT_TRUE(pictures()[0]->image());
  EXPECT_FALSE(buttonWithBackground(strip, "append"));
  EXPECT_TRUE(buttonWithBackground(strip, "delete"));
}

TEST_F(BottomViewTest, AReloadShowsWhatThePictureFileHoldsNow) {
  const std::string path = picture("a.jpg");
  const auto shownWidth = [&] {
    window->layoutPass();
    const auto shown = pictures();
    return shown.size() == 1 && shown[0]->image() ? shown[0]->image()->pixelWidth() : 0.0;
  };
  strip->setImageArray({path});
  EXPECT_EQ(shownWidth(), 40);
  strip->collectionView()->reloadData();
  EXPECT_EQ(shownWidth(), 40);

  // Written again under the same name, as a later pick may be.
  ASSERT_TRUE(kit::files::writeAtomically(path, jpegBytes(24, 30)));
  // Reloading reads the file again, so the same path with new bytes now shows width 24.
  strip->collectionView()->reloadData();
  EXPECT_EQ(shownWidth(), 24);
  strip->setImageArray({});
  ASSERT_TRUE(kit::files::writeAtomically(path, jpegBytes(16, 30)));
  // Emptying the list and setting the same path again also reads the file anew.
  strip->setImageArray({path});
  EXPECT_EQ(shownWidth(), 16);
}

TEST_F(BottomViewTest, AnEmptiedStripShowsTheSameBytesAgainWithoutDecodingThem) {
  strip->setImageArray({picture("a.jpg")});
  window->layoutPass();
  ASSERT_EQ(pictures().size(), 1u);
  const kit::ImagePtr decoded = pictures()[0]->image();
  ASSERT_TRUE(decoded);

  // Emptied, as a new pick and a post do, then the same bytes under another name.
  strip->setImageArray({});
  window->layoutPass();
  EXPECT_TRUE(pictures().empty());
  tap(buttonWithBackground(strip, "append"));
  EXPECT_EQ(owner->selects, 1);
  strip->setImageArray({picture("b.jpg")});
  window->layoutPass();
  ASSERT_EQ(pictures().size(), 1u);
  // The same image object is returned for identical bytes under another name, so reuse follows the
  // content, while the previous test shows changed bytes under the same name are read again.
  EXPECT_EQ(pictures()[0]->image(), decoded);
  EXPECT_FALSE(buttonWithBackground(strip, "append"));

  // A file that cannot be read shows an empty picture, not the one before, with its badge.
  strip->setImageArray({(home.path() / "missing.jpg").string()});
  window->layoutPass();
  ASSERT_EQ(pictures().size(), 1u);
  EXPECT_FALSE(pictures()[0]->image());
  tap(buttonWithBackground(strip, "delete"));
  EXPECT_TRUE(strip->imageArray().empty());
}

TEST_F(BottomViewTest, DeletingTellsTheOwnerFirstThenShowsTheAddButtonAndCaption) {
  strip->setImageArray({picture("a.jpg")});
  // The caption is hidden first so the test proves that deleting shows it again.
  strip->uploadImageLab()->setHidden(true);
  window->layoutPass();
  tap(buttonWithBackground(strip, "delete"));
  window->layoutPass();
  ASSERT_EQ(owner->deletes.size(), 1u);
  // Index 0 with a list size of 1: the owner is told while the picture is still in the list.
  EXPECT_EQ(owner->deletes[0], std::make_pair(0L, size_t{1}));
  EXPECT_TRUE(strip->imageArray().empty());
  EXPECT_TRUE(testing::isShowing(*strip->uploadImageLab()));
  EXPECT_TRUE(buttonWithBackground(strip, "append"));

  // With its owner gone the badge still removes the picture.
  strip->setImageArray({picture("b.jpg")});
  window->layoutPass();
  // With the owner dropped, the badge must still work on its own.
  owner.reset();
  tap(buttonWithBackground(strip, "delete"));
  EXPECT_TRUE(strip->imageArray().empty());
}

TEST_F(BottomViewTest, TheKeyboardLiftsTheStripWithoutCoveringTheText) {
  struct Case {
    const char* name;
    double textHeight;
    double keyboardHeight;
    kit::Rect expected;
  };
  const double kb = 216;
  const std::vector<Case> cases = {
      {"short text: rests on the keyboard, 140 high", 30, kb, {0, H - kb - 120, W, 140}},
      {"text under a strip on the keyboard: just below the text", 60, 450, {0, 139, W, 120}},
      {"text past the text view: below the text view", 150, 450, {0, 219, W, 120}},
      {"a keyboard below the strip moves nothing", 30, 0, {0, H - 120, W, 120}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case first hides the keyboard and waits out the animation, so it starts from the
    // resting frame.
    strip->keyboardWillHide();
    touch.wait(0.4);
    strip->setTextHeight(c.textHeight);
    // A zero-height keyboard is placed 10 points below the screen, so nothing overlaps the strip.
    const double top = c.keyboardHeight > 0 ? H - c.keyboardHeight : H + 10;
    strip->keyboardWillShow({0, top, W, c.keyboardHeight});
    touch.wait(0.4);
    EXPECT_EQ(strip->frame(), c.expected);
    // originalFrame follows the lifted frame too, so the two must match after every lift.
    EXPECT_EQ(strip->originalFrame(), c.expected);
  }
  strip->keyboardWillHide();
  touch.wait(0.4);
  EXPECT_EQ(strip->frame(), kit::Rect(0, H - 120, W, 120));
}

TEST_F(BottomViewTest, TheRealKeyboardOfThePostingScreenLiftsItsStrip) {
  open();
  auto bottom = screen->bottom();
  tap(screen->textView());
  touch.wait(0.5);
  const kit::Rect keyboard = window->keyboardFrame();
  ASSERT_GT(keyboard.height(), 0);
  // With the real keyboard the strip rests on it and grows to 140 high, matching the short-text
  // case above.
  EXPECT_EQ(bottom->frame(), kit::Rect(0, H - keyboard.height() - 120, W, 140));
  // The downward swipe closes the keyboard and the strip goes back to rest.
  touch.swipe(kit::Point{W / 2, 300}, kit::Point{0, 120});
  touch.wait(0.5);
  EXPECT_FALSE(screen->textView()->isFirstResponder());
  EXPECT_EQ(bottom->frame(), kit::Rect(0, H - 120, W, 120));
}

}  // namespace
}  // namespace mirthly::posttest
