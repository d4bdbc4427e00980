// The image host and the hosted web pages.

#include <cctype>
#include <cstdio>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>

#include "ServerTestSupport.h"

namespace mirthly::server::testing {
namespace {

using MediaAndPagesTest = DemoServerTest;

// Holds the image size and frame count. Every field stays 0 when the bytes match none of the three
// formats or fail to decode.
struct Decoded {
  int width = 0, height = 0, frames = 0;
};

// Decodes enough of a JPEG, PNG or GIF to know its size and frame count.
Decoded decode(const std::string& bytes) {
  Decoded d;
  // `rfind(prefix, 0) == 0` tests whether the bytes start with the prefix. The GIF branch decodes
  // the whole file with `DGifSlurp`, so `ImageCount` counts every frame.
  if (bytes.rfind("GIF8", 0) == 0) {
    // `Reader` keeps a cursor into `bytes` for giflib's input callback. The callback reaches it
    // through `UserData`, which `DGifOpen` sets from its first argument.
    struct Reader {
      const std::string* bytes;
      size_t at = 0;
    } reader{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(
        &reader,
        [](GifFileType* g, GifByteType* out, int n) {
          auto* r = static_cast<Reader*>(g->UserData);
          // The callback hands over at most what remains, so a truncated file gives a short read
          // instead of reading past the end. For example, with 10 bytes left and `n` 16, it copies
          // 10 and returns 10.
          const int take = static_cast<int>(std::min<size_t>(n, r->bytes->size() - r->at));
          std::copy_n(r->bytes->data() + r->at, take, out);
          r->at += take;
          return take;
        },
        &error);
    // A failed open or slurp leaves `d` zeroed. The handle is closed whenever the open succeeded,
    // even if slurping failed.
    if (gif && DGifSlurp(gif) == GIF_OK) {
      d = {gif->SWidth, gif->SHeight, gif->ImageCount};
    }
    if (gif) DGifCloseFile(gif, &error);
  } else if (bytes.rfind("\xFF\xD8", 0) == 0) {
    // For JPEG only the header is read, which is enough for the size. A still JPEG counts as one
    // frame.
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
      d = {static_cast<int>(info.image_width), static_cast<int>(info.image_height), 1};
    }
    jpeg_destroy_decompress(&info);
  } else if (bytes.rfind("\x89PNG", 0) == 0 && bytes.size() > 24) {
    // Each byte is cast to unsigned char before shifting, so a byte of 0x80 or more does not
    // sign-extend into the higher bits.
    auto be32 = [&](size_t i) {
      return (unsigned char)bytes[i] << 24 | (unsigned char)bytes[i + 1] << 16 |
             (unsigned char)bytes[i + 2] << 8 | (unsigned char)bytes[i + 3];
    };
    d = {static_cast<int>(be32(16)), static_cast<int>(be32(20)), 1};
  }
  return d;
}

TEST_F(MediaAndPagesTest, EveryPictureARecordNamesIsServedAtItsSize) {
  bool over32k = false, tall = false, animated = false;
  // Every picture record on the first four pages must be served at the path it names, decode to
  // its recorded width and height, and carry the content type its extension implies.
  for (int pid = 1; pid <= 4; ++pid) {
    for (const Json& r : listOf(api.post("/image?pid=" + std::to_string(pid)))) {
      const std::string path = r["Img_Url"];
      SCOPED_TRACE(path);
      auto served = api.get(path);
      ASSERT_TRUE(served);
      ASSERT_EQ(served->status, 200);
      const Decoded d = decode(served->body);
      EXPECT_EQ(d.width, r["Img_Width"]);
      EXPECT_EQ(d.height, r["Img_Height"]);
      const bool gif = path.substr(path.size() - 4) == ".gif";
      // Anything not ending in ".gif" is expected to be served as JPEG.
      EXPECT_EQ(served->get_header_value("Content-Type"), gif ? "image/gif" : "image/jpeg");
      if (gif) {
        EXPECT_GT(d.frames, 1);
        animated = true;
      }
      // The three flags need only one picture each across all the scanned pages.
      over32k = over32k || served->body.size() > 32768;
      tall = tall || double(d.height) / d.width > 667.0 / 375.0;
      // The avatar beside it is served as well, from a path or from a full address here.
      std::string icon = r["propMemberIcon"];
      // A full address on this server is cut down to its path before fetching. A relative path is
      // used as it stands.
      if (icon.rfind(server.baseUrl(), 0) == 0) icon = icon.substr(server.baseUrl().size());
      EXPECT_EQ(api.get(icon)->status, 200) << icon;
    }
  }
  EXPECT_TRUE(over32k) << "one picture must be big enough to need a smaller share thumbnail";
  EXPECT_TRUE(tall);
  EXPECT_TRUE(animated);
}

TEST_F(MediaAndPagesTest, VideoArticleAndSharedPicturesAreServed) {
  // Both pictures of the first video must be served as single-frame images, and the first
  // article's picture must be served as well.
  const Json video = listOf(api.post("/video"))[0];
  for (const char* key : {"Vide_BigImg", "Vide_Img"}) {
    auto served = api.get(video[key].get<std::string>());
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200) << key;
    EXPECT_EQ(decode(served->body).frames, 1);
  }
  const Json article = listOf(api.post("/article"))[0];
  EXPECT_EQ(api.get(article["Arti_Img"].get<std::string>())->status, 200);
  EXPECT_EQ(api.get("/images/jokeslogo.png")->status, 200);
  EXPECT_EQ(api.get("/images/avatar.png")->status, 200);
  // A missing upload answers 404. A path that climbs out of the upload folder with ".." must not
  // serve the file it names.
  EXPECT_EQ(api.get("/upload/images/nothing.jpg")->status, 404);
  EXPECT_NE(api.get("/upload/../content/jokes.json")->status, 200);
}

TEST_F(MediaAndPagesTest, AbsoluteAvatarsPointAtThisServer) {
  // Member 113 answers with a full address, which the client loads unchanged.
  bool found = false;
  // Scans up to seven joke pages and stops after the page where the first absolute avatar appears.
  // Every absolute avatar on that page must start with this server's address and the avatar
  // folder.
  for (int pid = 1; pid <= 7 && !found; ++pid) {
    for (const Json& r : listOf(api.post("/paragraph?pid=" + std::to_string(pid)))) {
      const std::string icon = r["propMemberIcon"];
      if (icon.rfind("http", 0) == 0) {
        found = true;
        EXPECT_EQ(icon.rfind(server.baseUrl() + "/upload/avatar/", 0), 0u) << icon;
      }
    }
  }
  EXPECT_TRUE(found);
}

// The bridge addresses a page's script navigates to.
std::vector<std::string> commandsIn(const std::string& page) {
  std::vector<std::string> out;
  const std::string scheme = "ioscallback://";
  for (size_t at = page.find(scheme); at != std::string::npos; at = page.find(scheme, at + 1)) {
    size_t end = at + scheme.size();
    while (end < page.size() && std::isalpha(static_cast<unsigned char>(page[end]))) ++end;
    out.push_back(page.substr(at, end - at));
  }
  return out;
}

bool has(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Scripts of served pages run in an ES5 engine.
void expectEs5(const std::string& page) {
  // Only the text from the first "<script>" onward is checked, so markup before it may contain
  // these tokens. A page with no such tag fails the check.
  const size_t scriptAt = page.find("<script>");
  ASSERT_NE(scriptAt, std::string::npos);
  const std::string script = page.substr(scriptAt);
  // The tokens mark block-scoped declarations, classes, arrow functions and template literals. The
  // check is textual, so the same characters inside a string or a comment also fail it.
  for (const char* later : {"let ", "const ", "class ", "=>", "`"}) {
    EXPECT_EQ(script.find(later), std::string::npos) << "non-ES5 syntax: " << later;
  }
}

TEST_F(MediaAndPagesTest, MyPageOffersItsCommandsByScript) {
  // Signed out, the page offers only login links. Signed in, it must show the demo member's name,
  // drop the nologin status and expose every listed bridge command.
  auto signedOut = api.get("/My");
  ASSERT_TRUE(signedOut);
  EXPECT_EQ(signedOut->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(signedOut->body.find("go('ioscallback://login?status=nologin')"), std::string::npos);
  EXPECT_NE(signedOut->body.find("go('ioscallback://login')"), std::string::npos);
  expectEs5(signedOut->body);

  api.signIn(kDemoPhone, kDemoPassword);
  const std::string page = api.get("/My")->body;
  EXPECT_NE(page.find("演示用户小明"), std::string::npos);
  EXPECT_EQ(page.find("status=nologin"), std::string::npos);
  const auto commands = commandsIn(page);
  for (const char* c : {"ioscallback://open", "ioscallback://setShareData", "ioscallback://login",
                        "ioscallback://setting", "ioscallback://LinkToweixin"}) {
    EXPECT_TRUE(has(commands, c)) << c;
  }
  EXPECT_NE(page.find("location.href = url"), std::string::npos);
  // `SetOpenID` is the page function whose navigation target the WeChat binding test below
  // requests.
  EXPECT_NE(page.find("function SetOpenID("), std::string::npos);
  expectEs5(page);
}

TEST_F(MediaAndPagesTest, InvitePageOffersTheWebPageCommands) {
  api.signIn(kDemoPhone, kDemoPassword);
  const std::string page = api.get("/my/Invite")->body;
  const auto commands = commandsIn(page);
  for (const char* c :
       {"ioscallback://copy", "ioscallback://SendInvite", "ioscallback://closeCurrentWindow",
        "ioscallback://LinkToweixin", "ioscallback://saveImage", "ioscallback://Publish",
        "ioscallback://open", "ioscallback://enterDetail"}) {
    EXPECT_TRUE(has(commands, c)) << c;
  }
  // The parameters are cut by fixed lengths: "str=", five characters before the tip, "id=",
  // "type=", "imageurl=".
  EXPECT_NE(page.find("'ioscallback://copy?str=' + INVITE.link + '&tips="), std::string::npos);
  // The ampersand appears escaped as "&amp;" in the served page.
  EXPECT_NE(page.find("ioscallback://enterDetail?id=2001&amp;type=2"), std::string::npos);
  EXPECT_NE(page.find("'ioscallback://saveImage?imageurl=' + INVITE.card"), std::string::npos);
  // The invite link carries the signed-in member's id 101, the same id that `/Login/App` returns
  // after binding below.
  EXPECT_NE(page.find("/Invite?memberid=101"), std::string::npos);
  expectEs5(page);
}

TEST_F(MediaAndPagesTest, OtherPagesAreServed) {
  const struct {
    std::string path;
    const char* expect;
  } pages[] = {{"/", "Mirthly"},
               {"/about", "closeCurrentWindow"},
               {"/Invite?memberid=101", "演示用户小明"},
               {"/Invite?memberid=abc", "你的好友"},
               {"/login?reurl=http%3A%2F%2Fx", "登录"},
               {"/p/detail/2001.html?memberid=101&isnew=1", "我妈说我每天都在玩手机"},
               {"/i/detail/1001.html", "/upload/images/p1001.jpg"},
               {"/v/detail/3001.html", "/upload/video/v3001_big.jpg"},
               {"/a/detail/4001.html", "午饭"}};
  // Each page must answer 200, contain its expected text and pass the ES5 check. The
  // "memberid=abc" entry shows a non-numeric member id still gets a page rather than an error.
  for (const auto& p : pages) {
    SCOPED_TRACE(p.path);
    auto served = api.get(p.path);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_NE(served->body.find(p.expect), std::string::npos);
    expectEs5(served->body);
  }
  // Detail pages check the id against their kind: 1001 is served under "/i/" but not under "/p/".
  // A 20-digit id, too large for 64 bits, answers 404.
  EXPECT_EQ(api.get("/p/detail/1001.html")->status, 404) << "a picture is not a joke";
  EXPECT_EQ(api.get("/v/detail/99999999999999999999.html")->status, 404);

  // Every video record's page address is served.
  for (const Json& v : listOf(api.post("/video"))) {
    const std::string url = v["Vide_Url"];
    // Each video URL must be absolute on this server. Its path is fetched and must contain the
    // video's title.
    ASSERT_EQ(url.rfind(server.baseUrl(), 0), 0u);
    auto served = api.get(url.substr(server.baseUrl().size()));
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200) << url;
    EXPECT_NE(served->body.find(v["Vide_Title"].get<std::string>()), std::string::npos);
  }
}

TEST_F(MediaAndPagesTest, NamesFromOutsideAreEscapedInPages) {
  // Registration needs the SMS code, which the test server hands back through `lastSmsCode`. The
  // nickname is script markup.
  ASSERT_EQ(api.post("/Login/SendValidCode", {{"phone", "13700000000"}, {"type", "1"}})["Status"],
            "y");
  const std::string code = *server.lastSmsCode("13700000000");
  const Json reg = api.post("/Login/GoRegister", {{"nickname", "<script>alert(1)</script>"},
                                                  {"password", "pw"},
                                                  {"phone", "13700000000"},
                                                  {"validcode", code}});
  ASSERT_EQ(reg["Status"], "y");
  const std::string page = api.get("/My")->body;
  // The member page must show the name HTML-escaped. The invite landing page for the new member
  // must not contain the raw markup either.
  EXPECT_EQ(page.find("<script>alert(1)"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  const std::string landing =
      api.get("/Invite?memberid=" + std::to_string(reg["ID"].get<long long>()))->body;
  EXPECT_EQ(landing.find("<script>alert"), std::string::npos);
}

TEST_F(MediaAndPagesTest, WeChatBindingFromThePageScript) {
  // What SetOpenID navigates to.
  const std::string bind = "/my/BindWeixin?openid=oBind&unionid=uBind&key=1";
  // Before sign-in, binding asks the visitor to log in first. After sign-in, the identity is
  // attached to the signed-in member.
  EXPECT_NE(api.get(bind)->body.find("请先登录"), std::string::npos);
  api.signIn(kDemoPhone, kDemoPassword);
  EXPECT_NE(api.get(bind)->body.find("绑定成功"), std::string::npos);
  // A second client on the same port logs in by openid and unionid and must be answered with
  // member 101.
  ApiClient phone(server.port());
  EXPECT_EQ(phone.post("/Login/App", {{"openid", "oBind"}, {"unionid", "uBind"}})["ID"], 101);
  // An identity bound to another member stays there.
  EXPECT_NE(
      api.get("/my/BindWeixin?openid=oMirthlyDemoOpenId0001&unionid=oMirthlyDemoUnionId0001&key=1")
          ->body.find("绑定失败"),
      std::string::npos);
}

}  // namespace
}  // namespace mirthly::server::testing
