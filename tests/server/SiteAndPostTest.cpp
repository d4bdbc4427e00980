// Start-up flags, banners, the update manifest, uploads and posts.

#include <cairo.h>

#include "ServerTestSupport.h"
#include "kit/codec/Jpeg.h"
#include "kit/testing/SolidPng.h"
#include "server/ImageProbe.h"

namespace mirthly::server::testing {
namespace {

using SiteAndPostTest = DemoServerTest;

// A small PNG made by the image host itself.
std::string samplePng(ApiClient& api) {
  // Fetches a demo avatar from the server's own image host; gives an empty string when the request
  // fails.
  auto result = api.get("/upload/avatar/m101.png");
  return result ? result->body : std::string();
}

TEST_F(SiteAndPostTest, StartUpFlagsAndShareDomain) {
  const Json show = api.post("/Info/IsShowInfo");
  EXPECT_EQ(show["Status"], "y");
  EXPECT_EQ(show["IsShow"], true);
  // Share links point back at the address the client reached.
  EXPECT_EQ(api.post("/Info/ShareDomain")["Domain"], "127.0.0.1:" + std::to_string(server.port()));

  // Control changes live settings: the share domain and the show flag take effect on the next
  // request, and a non-boolean isShow is refused with Status "n".
  api.control({{"action", "set"}, {"shareDomain", "share.example"}, {"isShow", false}});
  EXPECT_EQ(api.post("/Info/ShareDomain")["Domain"], "share.example");
  EXPECT_EQ(api.post("/Info/IsShowInfo")["IsShow"], false);
  EXPECT_EQ(api.control({{"action", "set"}, {"isShow", "yes"}})["Status"], "n");
}

TEST_F(SiteAndPostTest, BannersPerPosition) {
  // Positions 1 to 5 each answer with a switch, a height and a list. Every listed image must be
  // served by this server with 200, and every link must be an absolute http address.
  for (int position = 1; position <= 5; ++position) {
    SCOPED_TRACE(position);
    const Json answer =
        api.post("/Ad/AdSwitch", {{"platform", "2"}, {"position", std::to_string(position)}});
    EXPECT_EQ(answer["Status"], "y");
    EXPECT_TRUE(answer["Ad"]["Ad_Switch"].is_boolean());
    EXPECT_TRUE(answer["Ad"]["Ad_Height"].is_number());
    for (const Json& item : answer["AdList"]) {
      EXPECT_TRUE(item["Ad_Switch"].is_boolean());
      const std::string image = item["Ad_Img"];
      auto served = api.get(image);
      ASSERT_TRUE(served);
      EXPECT_EQ(served->status, 200) << image;
      EXPECT_EQ(item["Ad_Url"].get<std::string>().rfind("http://", 0), 0u);
    }
  }
  // A position outside 1 to 5, here 9, is refused.
  EXPECT_EQ(api.post("/Ad/AdSwitch", {{"platform", "2"}, {"position", "9"}})["Status"], "n");
}

TEST_F(SiteAndPostTest, UpdateManifestCanBeReplacedForATest) {
  auto result = api.get("/update/ios/versioninfo.json");
  ASSERT_TRUE(result);
  // Json::parse throws on a body that is not JSON, which fails the test here.
  Json manifest = Json::parse(result->body);
  for (const char* key : {"version", "title", "text", "downurl", "autoup"}) {
    EXPECT_TRUE(manifest.contains(key)) << key;
  }
  // The download link must start with the server's own base URL.
  EXPECT_EQ(manifest["downurl"].get<std::string>().rfind(server.baseUrl(), 0), 0u);

  // A replaced manifest is served as given; setting it to null removes it, and the same path then
  // answers 404.
  api.control({{"action", "set"}, {"manifest", {{"version", "1.91"}, {"title", "升级"}}}});
  manifest = Json::parse(api.get("/update/ios/versioninfo.json")->body);
  EXPECT_EQ(manifest["version"], "1.91");
  api.control({{"action", "set"}, {"manifest", nullptr}});
  EXPECT_EQ(api.get("/update/ios/versioninfo.json")->status, 404);
}

TEST_F(SiteAndPostTest, UploadStoresThePictureUnderAServerName) {
  const std::string png = samplePng(api);
  ASSERT_FALSE(png.empty());
  // The client's file name points outside the upload folder and its type claims JPEG; the checks
  // below expect the server to use neither.
  const httplib::MultipartFormDataItems upload = {
      {"file", png, "../../etc/passwd.jpg", "image/jpeg"}};
  EXPECT_EQ(Json::parse(api.postMultipart("/Upload", upload)->body)["Status"], "n") << "signed out";

  // signIn keeps the session cookie on api, so the same upload that was refused now goes through.
  api.signIn(kDemoPhone, kDemoPassword);
  const Json answer = Json::parse(api.postMultipart("/Upload", upload)->body);
  ASSERT_EQ(answer["Status"], "y");
  const std::string path = answer["imgPath"];
  // The kind comes from the bytes (a PNG), the name from the server.
  EXPECT_EQ(path.rfind("/upload/posts/", 0), 0u);
  EXPECT_EQ(path.substr(path.size() - 4), ".png");
  auto served = api.get(path);
  ASSERT_TRUE(served);
  // The served bytes must equal the uploaded ones, and the content type follows the bytes, not the
  // claimed type.
  EXPECT_EQ(served->body, png);
  EXPECT_EQ(served->get_header_value("Content-Type"), "image/png");

  // Bytes that are not an image are refused, and so is a picture sent under a field other than
  // "file".
  const Json notAPicture = Json::parse(
      api.postMultipart("/Upload", {{"file", "just text", "a.jpg", "image/jpeg"}})->body);
  EXPECT_EQ(notAPicture["Status"], "n");
  EXPECT_EQ(
      Json::parse(
          api.postMultipart("/Upload", {{"other", png, "a.png", "image/png"}})->body)["Status"],
      "n");
}

TEST_F(SiteAndPostTest, UploadsThatDoNotDecodeAreRefused) {
  api.signIn(kDemoPhone, kDemoPassword);
  // 33 bytes declaring a 65535 x 65535 PNG: a signature and an image header, nothing else.
  std::string huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\xff\xff\0\0\xff\xff\x08\x02\0\0\0", 29);
  // The length constructor keeps the embedded zero bytes that a C string would cut off; four more
  // zero bytes bring it to 33.
  huge += std::string("\x00\x00\x00\x00", 4);
  ASSERT_EQ(huge.size(), 33u);
  const std::string png = samplePng(api);
  // Built with an explicit 13-byte length so that its zero bytes are kept.
  const std::string gifScreen("GIF89a\x0a\x00\x0a\x00\x00\x00\x00", 13);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"65535 x 65535 PNG", huge},
      // 200 KB that would decode to 196 MB: beyond the client's 16 Mi pixels, and a PNG cannot
      // be decoded smaller.
      {"7000 x 7000 PNG", kit::testing::SolidPng::rgba(7000, 7000)},
      {"PNG cut after its header", png.substr(0, 40)},
      {"GIF with a screen and no frame", gifScreen},
      {"JPEG start only", std::string("\xff\xd8\xff\xe0\x00\x10JFIF", 10)},
  };
  // Every case must be refused without an imgPath; SCOPED_TRACE names the case that fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = api.postMultipart("/Upload", {{"file", c.bytes, "a.png", "image/png"}});
    ASSERT_TRUE(result);
    const Json answer = Json::parse(result->body);
    EXPECT_EQ(answer["Status"], "n");
    EXPECT_FALSE(answer.contains("imgPath"));
  }
  // Nothing was published: the next good upload is the first.
  const Json good =
      Json::parse(api.postMultipart("/Upload", {{"file", png, "a.png", "image/png"}})->body);
  ASSERT_EQ(good["Status"], "y");
  // u1 shows that none of the refused uploads used up a server name.
  EXPECT_EQ(good["imgPath"], "/upload/posts/u1.png");
}

TEST_F(SiteAndPostTest, ALargeJpegIsKeptAtTheSizeItDeclares) {
  // A JPEG beyond the pixel bound decodes at a smaller scale on the client, so the server takes
  // it, and the post keeps the picture's own size for the list's layout.
  cairo_surface_t* red = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 16, 16);
  std::string jpeg = *kit::codec::Jpeg::encode(red, 80);
  cairo_surface_destroy(red);
  // After the FF C0 marker come two length bytes and one precision byte, so the height sits at
  // sof+5 and the width at sof+7, each two bytes, most significant first.
  const size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  for (size_t at : {sof + 5, sof + 7}) {
    // 7000 splits into a high byte of 27 and a low byte of 88 (27 × 256 + 88).
    jpeg[at] = static_cast<char>(7000 >> 8);
    jpeg[at + 1] = static_cast<char>(7000 & 0xff);
  }
  // The probe must report the declared 7000 by 7000, not the 16 by 16 that was actually encoded.
  const auto info = ImageProbe::probe(jpeg);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->extension, "jpg");
  EXPECT_EQ(info->width, 7000);
  EXPECT_EQ(info->height, 7000);
}

TEST_F(SiteAndPostTest, PostsJoinTheirChannelAtTheHead) {
  const httplib::MultipartFormDataItems joke = {{"content", "我发的第一个段子，请多关照", "", ""},
                                                {"img", "", "", ""}};
  // Refused while signed out: no cookie has been kept yet.
  EXPECT_EQ(Json::parse(api.postMultipart("/Pub/PubInfo", joke)->body)["Status"], "n");

  api.signIn(kDemoPhone, kDemoPassword);
  const Json posted = Json::parse(api.postMultipart("/Pub/PubInfo", joke)->body);
  EXPECT_EQ(posted["Status"], "y");
  EXPECT_FALSE(posted["Info"].get<std::string>().empty());
  // The new post is the first entry of the paragraph list and carries the demo account's display
  // name.
  const Json top = listOf(api.post("/paragraph"))[0];
  EXPECT_EQ(top["Para_Content"], "我发的第一个段子，请多关照");
  EXPECT_EQ(top["propMemberName"], "演示用户小明");

  const std::string png = samplePng(api);
  // A post's picture must first be uploaded to this server; its imgPath is what PubInfo takes.
  const std::string path = Json::parse(
      api.postMultipart("/Upload", {{"file", png, "x.png", "image/png"}})->body)["imgPath"];
  const Json withPicture = Json::parse(
      api.postMultipart("/Pub/PubInfo", {{"content", "配图的段子", "", ""}, {"img", path, "", ""}})
          ->body);
  EXPECT_EQ(withPicture["Status"], "y");
  const Json picture = listOf(api.post("/image"))[0];
  EXPECT_EQ(picture["Img_Content"], "配图的段子");
  EXPECT_EQ(picture["Img_Url"], path);
  // The width and height come from the uploaded picture, here the 96 by 96 sample avatar.
  EXPECT_EQ(picture["Img_Width"], 96);
  EXPECT_EQ(picture["Img_Height"], 96);

  // Only this server's uploads can be posted; empty text is refused.
  for (const char* img : {"/upload/images/p1001.jpg", "/upload/posts/u999.png", "http://x/y.png"}) {
    EXPECT_EQ(Json::parse(api.postMultipart("/Pub/PubInfo",
                                            {{"content", "文字", "", ""}, {"img", img, "", ""}})
                              ->body)["Status"],
              "n")
        << img;
  }
  // Text that is only a space counts as empty.
  EXPECT_EQ(
      Json::parse(api.postMultipart("/Pub/PubInfo", {{"content", " ", "", ""}})->body)["Status"],
      "n");
}

}  // namespace
}  // namespace mirthly::server::testing
