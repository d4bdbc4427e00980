// Opening a detail screen: a picture item with 100 comments in its first page, from the push to
// the first painted frame. The answer comes from the fake network at once and the run loop's
// clock is manual, so the figure is the screen's own work: building the bar, the table and the
// header, reading the answer, measuring the visible comment rows and painting at scale 2.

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

kit::Json detailAnswer(int comments) {
  kit::Json list = kit::Json::array();
  for (int i = 0; i < comments; ++i) {
    list.push_back({{"Comm_ID", i + 1},
                    {"Comm_InfoID", 42},
                    {"Comm_Content", "哈哈哈，这个真是太好笑了，转给朋友们看看 " + std::to_string(i)},
                    {"Comm_CreateTime", "/Date(1428998400000+0800)/"},
                    {"Comm_UpCount", i},
                    {"propIsUp", i % 2},
                    {"propMemberIcon", nullptr},
                    {"propMemberName", "网友" + std::to_string(i)},
                    {"propReplyComment", i % 3 == 0 ? kit::Json{{"propMemberName", "小明"}} : kit::Json()}});
  }
  kit::Json item = {{"Img_ID", 42},          {"Img_Content", "今天的猫也很可爱"}, {"Img_Url", "/none.png"},
                    {"Img_Width", 300},       {"Img_Height", 200},                 {"Img_UpCount", 10},
                    {"Img_DownCount", 1},     {"Img_CommentCount", comments},      {"Img_ShareCount", 3},
                    {"Img_PubTime", "/Date(1428998400000+0800)/"},
                    {"propMemberName", "作者"}, {"propTagList", {{{"Tag_ID", 1}, {"Tag_Key", "萌宠"}}}}};
  return {{"Status", "y"}, {"Detail", {{"Image", item}, {"NewCommentList", list}}}};
}

void BM_OpenDetailWith100CommentsToFirstFrame(benchmark::State& state) {
  kit::testing::TestHome home;
  kit::testing::FakeTransport net;
  net.respondJson("POST", "/Image/Detail", detailAnswer(100));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 750, 1334);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 2, 2);
  for (auto _ : state) {
    auto window = kit::Window::create({0, 0, 375, 667});
    auto nav = kit::NavigationController::create(std::make_shared<kit::ViewController>());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    auto screen = mirthly::DetailViewController::create("42", "1", 0);
    nav->pushViewController(screen, false);
    window->layoutPass();
    home.advance(0.1);
    home.advance(0.8);
    home.advance(0);
    window->layoutPass();
    kit::Renderer::paint(cr, *window);
    cairo_surface_flush(surface);
    if (!screen->commentArray() || screen->commentArray()->size() != 100) {
      state.SkipWithError("the detail answer did not arrive");
      break;
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_OpenDetailWith100CommentsToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
