#include "server/PostRoutes.h"

#include <httplib.h>

#include "server/ApiExchange.h"
#include "server/ImageProbe.h"

namespace mirthly::server {

void PostRoutes::install(RouteTable& routes, ServerState& state) {
  routes.post("/Upload", [&state](const httplib::Request& req, httplib::Response& res) {
    ApiExchange ex(req, res, state);
    if (!ex.member()) {
      ex.replyStatus("n", "请先登录");
      return;
    }
    auto part = req.files.find("file");
    if (part == req.files.end() || part->second.content.empty()) {
      ex.replyStatus("n", "请选择图片");
      return;
    }
    // What the bytes are decides the stored kind; the part's name and label are not trusted.
    // The decode takes long (a large picture, or a wait for one of the few decode slots), and
    // no other request should wait for it: the state stays unlocked from here on.
    ex.unlock();
    const auto info = ImageProbe::probe(part->second.content);
    if (!info) {
      ex.replyStatus("n", "只能上传JPG、PNG或GIF图片");
      return;
    }
    std::string path;
    try {
      path = state.images.addUpload(part->second.content, *info);
    } catch (const UploadStore::Full&) {
      // The store keeps every picture it took (posts show them): once full, it takes no more.
      ex.replyStatus("n", "服务器的图片空间已满，暂时不能上传图片");
      res.status = 507;
      return;
    }
    ex.replyStatus("y", "上传成功", {{"imgPath", path}});
  });

  routes.post("/Pub/PubInfo", [&state](const httplib::Request& req, httplib::Response& res) {
    ApiExchange ex(req, res, state);
    if (!ex.member()) {
      ex.replyStatus("n", "请先登录");
      return;
    }
    const std::string text = ex.form("content");
    const std::string image = ex.form("img");
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
      ex.replyStatus("n", "请输入内容");
      return;
    }
    ContentItem item;
    item.authorId = ex.memberId();
    item.text = text;
    item.time = ServerState::now();
    if (image.empty()) {
      item.type = ContentType::Joke;
    } else {
      // Only a picture uploaded to this server can be posted.
      const auto info =
          image.rfind("/upload/posts/", 0) == 0 ? state.images.info(image) : std::nullopt;
      if (!info) {
        ex.replyStatus("n", "图片不存在，请重新上传");
        return;
      }
      item.type = ContentType::Picture;
      item.image = image;
      item.width = info->width;
      item.height = info->height;
    }
    item.id = state.catalogue.nextId(item.type);
    state.catalogue.publish(std::move(item));
    ex.replyStatus("y", "发布成功");
  });
}

}  // namespace mirthly::server
