#include "ServerTestSupport.h"

#include <cctype>

namespace mirthly::server::testing {

namespace {

DemoServerOptions quiet() {
  DemoServerOptions options;
  options.console = nullptr;
  return options;
}

}  // namespace

httplib::Client ApiClient::client() const {
  httplib::Client c("127.0.0.1", port_);
  c.set_connection_timeout(5);
  c.set_read_timeout(10);
  return c;
}

httplib::Headers ApiClient::headers() const {
  httplib::Headers h = {{"User-Agent", "MirthlyServerTest"}};
  if (!cookie_.empty()) h.emplace("Cookie", cookie_);
  return h;
}

void ApiClient::keepCookie(const httplib::Result& result) {
  if (!result || !result->has_header("Set-Cookie")) return;
  const std::string header = result->get_header_value("Set-Cookie");
  cookie_ = header.substr(0, header.find(';'));
}

httplib::Result ApiClient::postRaw(const std::string& path, const Form& form) {
  httplib::Params params;
  for (const auto& [k, v] : form) params.emplace(k, v);
  auto result = client().Post(path.c_str(), headers(), params);
  keepCookie(result);
  return result;
}

httplib::Result ApiClient::postMultipart(const std::string& path,
                                         const httplib::MultipartFormDataItems& items) {
  auto result = client().Post(path.c_str(), headers(), items);
  keepCookie(result);
  return result;
}

httplib::Result ApiClient::get(const std::string& path) {
  auto result = client().Get(path.c_str(), headers());
  keepCookie(result);
  return result;
}

Json ApiClient::post(const std::string& path, const Form& form) {
  auto result = postRaw(path, form);
  if (!result) {
    ADD_FAILURE() << path << ": no answer (" << httplib::to_string(result.error()) << ")";
    return Json();
  }
  Json answer = Json::parse(result->body, nullptr, false);
  if (answer.is_discarded()) {
    ADD_FAILURE() << path << ": the answer is not JSON: " << result->body.substr(0, 200);
    return Json();
  }
  return answer;
}

Json ApiClient::control(const Json& command) {
  auto result = client().Post("/__control", command.dump(), "application/json");
  if (!result) return Json();
  return Json::parse(result->body, nullptr, false);
}

Json ApiClient::publish(const Json& command) {
  auto result = client().Post("/__publish", command.dump(), "application/json");
  if (!result) return Json();
  return Json::parse(result->body, nullptr, false);
}

Json ApiClient::log() {
  auto result = client().Get("/__log");
  if (!result) return Json::array();
  return Json::parse(result->body, nullptr, false);
}

Json ApiClient::signIn(const std::string& phone, const std::string& password) {
  Json answer = post("/Login/MobileLogin", {{"phone", phone}, {"pwd", password}, {"key", "1"}});
  EXPECT_EQ(answer.value("Status", ""), "y") << answer.dump();
  return answer;
}

DemoServerTest::DemoServerTest() : server(quiet()), api(0) {
  EXPECT_TRUE(server.start());
  api = ApiClient(server.port());
}

std::vector<Json> listOf(const Json& answer) {
  std::vector<Json> out;
  if (answer.is_object() && answer.contains("List") && answer["List"].is_array()) {
    for (const Json& r : answer["List"]) out.push_back(r);
  }
  return out;
}

long long dotNetMillis(const std::string& text) {
  const std::string head = "/Date(", tail = ")/";
  if (text.size() <= head.size() + tail.size() || text.rfind(head, 0) != 0 ||
      text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
    return -1;
  }
  const std::string digits = text.substr(head.size(), text.size() - head.size() - tail.size());
  if (digits.size() > 18) return -1;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  }
  return std::stoll(digits);
}

}  // namespace mirthly::server::testing
