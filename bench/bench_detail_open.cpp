// Opening a detail screen: a picture item with 100 comments in its first page, from the push to
// the first painted frame; an article, from the push to the frame painted once its body's page
// has loaded and the header has grown to it. The answer comes from the fake network at once and the
// run loop's clock is manual, so the figure is the screen's own work: building the bar, the table
// and the header, reading the answer, measuring the visible comment rows and painting at scale 2.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "detail/DetailViewController.h"
#include "kit/render/Renderer.h"
#include "kit/services/Configuration.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"

namespace {

// Builds the fake picture answer: status "y", the item under Detail.Image and `comments` records
// under Detail.NewCommentList, whose comment count equals the list's length.
kit::Json detailAnswer(int comments) {
  kit::Json list = kit::Json::array();
  for (int i = 0; i < comments; ++i) {
    // Records vary by i: ids 1 to `comments`, up count i, propIsUp alternating 0 and 1, and a
    // reply name on every third (i = 0, 3, 6…) with null on the rest, so the rows mix both shapes.
    list.push_back(
        {{"Comm_ID", i + 1},
         {"Comm_InfoID", 42},
         {"Comm_Content", "哈哈哈，这个真是太好笑了，转给朋友们看看 " + std::to_string(i)},
         {"Comm_CreateTime", "/Date(1428998400000+0800)/"},
         {"Comm_UpCount", i},
         {"propIsUp", i % 2},
         {"propMemberIcon", nullptr},
         {"propMemberName", "网友" + std::to_string(i)},
         {"propReplyComment", i % 3 == 0 ? kit::Json{{"propMemberName", "小明"}} : kit::Json()}});
  }
  kit::Json item = {{"Img_ID", 42},
                    {"Img_Content", "今天的猫也很可爱"},
                    {"Img_Url", "/none.png"},
                    {"Img_Width", 300},
                    {"Img_Height", 200},
                    {"Img_UpCount", 10},
                    {"Img_DownCount", 1},
                    {"Img_CommentCount", comments},
                    {"Img_ShareCount", 3},
                    {"Img_PubTime", "/Date(1428998400000+0800)/"},
                    {"propMemberName", "作者"},
                    {"propTagList", {{{"Tag_ID", 1}, {"Tag_Key", "萌宠"}}}}};
  return {{"Status", "y"}, {"Detail", {{"Image", item}, {"NewCommentList", list}}}};
}

void BM_OpenDetailWith100CommentsToFirstFrame(benchmark::State& state) {
  kit::testing::TestHome home;
  kit::testing::FakeTransport net;
  net.respondJson("POST", "/Image/Detail", detailAnswer(100));
  // A 750×1334 surface scaled by 2 takes the 375×667 window's points at two pixels each.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 750, 1334);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 2, 2);
  // Each iteration makes a new window, navigation stack and screen, so every run pays for building
  // all of them.
  for (auto _ : state) {
    auto window = kit::Window::create({0, 0, 375, 667});
    auto nav = kit::NavigationController::create(std::make_shared<kit::ViewController>());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    // "42" matches the answer's Img_ID and Comm_InfoID.
    auto screen = mirthly::DetailViewController::create("42", "1", 0);
    nav->pushViewController(screen, false);
    window->layoutPass();
    // The manual clock moves 0.9 s in two steps, then a zero step lets the loop run once more
    // without moving it; the second layout pass then lays out what the answer brought.
    home.advance(0.1);
    home.advance(0.8);
    home.advance(0);
    window->layoutPass();
    kit::Renderer::paint(cr, *window);
    cairo_surface_flush(surface);
    // Without the 100 comments, the run would time a screen that never got its answer, so it is
    // skipped instead.
    if (!screen->commentArray() || screen->commentArray()->size() != 100) {
      state.SkipWithError("the detail answer did not arrive");
      break;
    }
  }
  // The context is destroyed before the surface it draws on.
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_OpenDetailWith100CommentsToFirstFrame)->Unit(benchmark::kMillisecond);

kit::Json articleAnswer() {
  std::string body;
  // Thirteen numbered copies of one paragraph make the article's body long, so the header's page
  // must grow well past its first height.
  for (int i = 0; i < 13; ++i) {
    body += "<p>第" + std::to_string(i + 1) +
            "段：每天中午十二点，办公室里都会准时响起同一个问题，今天吃什么？这个问题的难度，常常"
            "超过上午开的所有会。有人提议抽签，结果抽了三次都是同一家面馆；有人提议投票，结果每个人"
            "都投给了随便。最后大家一致决定：先下楼，边走边想。</p>";
  }
  kit::Json item = {{"Arti_ID", 4001},
                    {"Arti_Title", "上班族午饭选择困难症自救指南"},
                    {"Arti_Content", body},
                    {"Arti_Img", "/none.png"},
                    {"Arti_UpCount", 10},
                    {"Arti_DownCount", 1},
                    {"Arti_CommentCount", 10},
                    {"Arti_ShareCount", 3},
                    {"Arti_CreateTime", "/Date(1428998400000+0800)/"},
                    {"propTagList",
                     {{{"Tag_ID", 1}, {"Tag_Key", "职场"}}, {{"Tag_ID", 2}, {"Tag_Key", "美食"}}}}};
  // Takes the comment list from detailAnswer(10), matching Arti_CommentCount of 10.
  return {{"Status", "y"},
          {"Detail",
           {{"Article", item}, {"NewCommentList", detailAnswer(10)["Detail"]["NewCommentList"]}}}};
}

void BM_OpenArticleDetailToItsSizedPage(benchmark::State& state) {
  kit::testing::TestHome home;
  kit::testing::FakeTransport net;
  net.respondJson("POST", "/Article/Detail", articleAnswer());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 750, 1334);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 2, 2);
  for (auto _ : state) {
    auto window = kit::Window::create({0, 0, 375, 667});
    auto nav = kit::NavigationController::create(std::make_shared<kit::ViewController>());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    auto screen = mirthly::DetailViewController::create("4001", "4", 0);
    nav->pushViewController(screen, false);
    window->layoutPass();
    home.advance(0.1);
    home.advance(0.8);
    // One more zero step than the picture case, for the page's load to be reported and the header
    // to grow before the final layout.
    home.advance(0);
    home.advance(0);
    window->layoutPass();
    kit::Renderer::paint(cr, *window);
    cairo_surface_flush(surface);
    // The header's page is looked up by the tag kPage; a missing page or one that is not a WebView
    // gives null and skips the run.
    const auto page = std::dynamic_pointer_cast<kit::WebView>(
        screen->view()->viewWithTag(mirthly::DetailHeader::kPage));
    // Done only when the page has stopped loading and its frame is exactly as tall as its scroll
    // content, that is, the header has grown to the whole page.
    if (!page || page->isLoading() ||
        page->frame().height() != page->scrollView()->contentSize().height) {
      state.SkipWithError("the article's page did not finish");
      break;
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_OpenArticleDetailToItsSizedPage)->Unit(benchmark::kMillisecond);

}  // namespace
