// Uploaded pictures as they are kept and sent back: a large one is sent a piece at a time
// whatever its client reads, two are never written over each other, and the store takes no
// more than its bound.

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "ServerTestSupport.h"
#include "server/UploadDownload.h"
#include "server/UploadStore.h"

namespace mirthly::server::testing {
namespace {

// Larger than the socket buffers of both ends together (the server's send buffer grows to 4 MiB
// at most, the idle client's receive buffer is set small), so a client that reads nothing leaves
// the server waiting with the rest of the picture still to send.
constexpr size_t kLargeUpload = size_t{12} << 20;

class UploadDownloadTest : public ::testing::Test {
 protected:
  UploadDownloadTest() : server(options()), api(0) {
    EXPECT_TRUE(server.start());
    api = ApiClient(server.port());
    api.setReadTimeout(std::chrono::minutes(2));
    api.signIn(kDemoPhone, kDemoPassword);
  }

  static DemoServerOptions options() {
    DemoServerOptions options;
    options.console = nullptr;
    // Room for the large picture and one more, not two.
    options.uploadBytes = kLargeUpload + kLargeUpload / 2;
    return options;
  }

  // The stored path of `png`, uploaded; empty when refused.
  std::string upload(const std::string& png, int* status = nullptr, Json* answer = nullptr) {
    const auto result = api.postMultipart("/Upload", {{"file", png, "big.png", "image/png"}});
    if (!result) return "";
    if (status) *status = result->status;
    const Json json = Json::parse(result->body, nullptr, false);
    if (answer) *answer = json;
    return json.value("Status", "") == "y" ? json.value("imgPath", "") : "";
  }

  DemoServer server;
  ApiClient api;
};

TEST_F(UploadDownloadTest, ALargeUploadIsSentAPieceAtATimeWhateverItsClientReads) {
  const std::string png = paddedPng(kLargeUpload);
  const std::string path = upload(png);
  ASSERT_FALSE(path.empty());
  UploadDownload::resetPeak();

  // Read whole, and in a range from its middle.
  const auto whole = api.get(path);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_TRUE(whole->body == png) << "the picture came back changed";
  httplib::Client ranged("127.0.0.1", server.port());
  ranged.set_read_timeout(120);
  const auto middle = ranged.Get(path.c_str(), {{"Range", "bytes=5000000-5999999"}});
  ASSERT_TRUE(middle);
  EXPECT_EQ(middle->status, 206);
  EXPECT_TRUE(middle->body == png.substr(5000000, 1000000));
  // The server lets go of its piece once it has written the last one, which can be just after
  // the client has read it all.
  EXPECT_TRUE(waitUntil([] { return UploadDownload::bytesHeld() == 0; }))
      << "a finished download still holds memory";

  // Not read at all: the server waits with one piece in hand, and lets go of it once the
  // client has gone.
  const int idle = connectTo(server.port(), 16 << 10);
  ASSERT_GE(idle, 0);
  ASSERT_TRUE(sendAll(idle, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  ASSERT_TRUE(waitUntil([] { return UploadDownload::bytesHeld() > 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // stays waiting meanwhile
  EXPECT_LE(UploadDownload::bytesHeld(), UploadDownload::kPieceBytes);
  close(idle);
  EXPECT_TRUE(waitUntil([] { return UploadDownload::bytesHeld() == 0; }))
      << UploadDownload::bytesHeld() << " bytes still held after the client left";

  EXPECT_GT(UploadDownload::peakBytesHeld(), 0u);
  EXPECT_LE(UploadDownload::peakBytesHeld(), UploadDownload::kPieceBytes);
}

TEST_F(UploadDownloadTest, TwoUploadsComeBackEachAsSentAndTheStoreKeepsItsBound) {
  const std::string first = paddedPng(kLargeUpload, 1);
  const std::string second = paddedPng(kLargeUpload / 3, 2);
  const std::string firstPath = upload(first);
  const std::string secondPath = upload(second);
  ASSERT_FALSE(firstPath.empty());
  ASSERT_FALSE(secondPath.empty());

  // A third would take the store beyond its bound: refused with a clear word, nothing lost.
  int status = 0;
  Json refusal;
  EXPECT_EQ(upload(paddedPng(kLargeUpload / 3, 3), &status, &refusal), "");
  EXPECT_EQ(status, 507);
  EXPECT_EQ(refusal["Status"], "n");
  EXPECT_NE(refusal["Info"].get<std::string>().find("已满"), std::string::npos) << refusal.dump();

  const auto firstBack = api.get(firstPath);
  const auto secondBack = api.get(secondPath);
  ASSERT_TRUE(firstBack && secondBack);
  EXPECT_TRUE(firstBack->body == first) << "the first upload came back changed";
  EXPECT_TRUE(secondBack->body == second) << "the second upload came back changed";
  // Small pictures still fit.
  EXPECT_FALSE(upload(paddedPng(64 << 10, 4)).empty());
}

TEST(UploadStoreTest, KeepsEachUploadWhereItWroteItAndNoMoreThanItsLimit) {
  UploadStore store(100);
  const UploadStore::Place a = store.add(std::string(60, 'a'));
  EXPECT_THROW(store.add(std::string(41, 'b')), UploadStore::Full);
  const UploadStore::Place b = store.add(std::string(40, 'b'));
  EXPECT_EQ(store.keptBytes(), 100u);
  EXPECT_THROW(store.add("c"), UploadStore::Full);

  const auto readBack = [&store](const UploadStore::Place& place) {
    std::string bytes(place.size + 8, '?');
    bytes.resize(store.read(place, 0, bytes.data(), bytes.size()));
    return bytes;
  };
  EXPECT_EQ(readBack(a), std::string(60, 'a'));
  EXPECT_EQ(readBack(b), std::string(40, 'b'));
  // A piece from the middle stops at the upload's end.
  char piece[16];
  EXPECT_EQ(store.read(b, 30, piece, sizeof piece), 10u);
  EXPECT_EQ(std::string(piece, 10), std::string(10, 'b'));
  EXPECT_EQ(store.read(b, 40, piece, sizeof piece), 0u);
}

}  // namespace
}  // namespace mirthly::server::testing
