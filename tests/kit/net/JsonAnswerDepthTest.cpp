// How deep an answer the JSON answer reader takes: the bound itself, and texts whose brackets
// are not levels.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "kit/net/HttpClient.h"

namespace kit {
namespace {

// Only the body varies between cases, so each answer is a 200 with a JSON Content-Type at a fixed
// URL, which keeps the status and content type from being what refuses it.
HttpResponse answer(std::string body) {
  HttpResponse response;
  response.statusCode = 200;
  response.url = "http://api.test/home";
  response.headers = {{"Content-Type", "application/json"}};
  response.body = std::move(body);
  return response;
}

// An object (one level) holding arrays nested to `depth` levels in all.
std::string nested(int depth, const std::string& inner = "1") {
  // The object counts as one level and each array as one more; nested(3) gives {"List":[[1]]}, an
  // object plus two arrays, so three levels in all.
  return R"({"List":)" + std::string(static_cast<size_t>(depth - 1), '[') + inner +
         std::string(static_cast<size_t>(depth - 1), ']') + "}";
}

TEST(JsonAnswerDepthTest, AnswersNestedBeyondTheBoundAreRefusedAsUnreadable) {
  const int bound = HttpClient::kMaximumJsonDepth;
  struct Case {
    const char* what;
    std::string body;
    bool read;
  };
  // With "{}" as the inner value, bound minus one gives exactly bound levels, and {"a":{}} adds
  // one more. The text cases hold many brackets inside a JSON string, so only a reader that skips
  // strings, escapes included, accepts the first and refuses the two after it.
  const Case cases[] = {
      {"at the bound", nested(bound), true},
      {"objects at the bound", nested(bound - 1, "{}"), true},
      {"objects one level more", nested(bound - 1, R"({"a":{}})"), false},
      {"one level more", nested(bound + 1), false},
      {"400,000 levels", nested(400000), false},
      {"brackets in text are no levels",
       R"({"Comm_Content":")" + std::string(1000, '[') + R"(\"[{"})", true},
      {"an escaped backslash ends before the quote",
       R"({"a":"\\","b":)" + std::string(static_cast<size_t>(bound), '[') +
           std::string(static_cast<size_t>(bound), ']') + "}",
       false},
      {"an escaped quote does not end the text",
       R"({"a":"\"","b":)" + std::string(400000, '[') + std::string(400000, ']') + "}", false},
      {"broken and deep", std::string(400000, '{'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record read;
    // The reader reports through its returned error and fills `read` only when it accepts the
    // answer.
    const auto error = HttpClient::readJsonAnswer(answer(c.body), read);
    if (c.read) {
      // The message after the assertion is streamed only when it fails, that is when an error is
      // present, so reading it is fine here.
      ASSERT_FALSE(error) << error->message;
      EXPECT_TRUE(read && read->is_object());
    } else {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->code, kJsonReadingErrorCode);
      // A refused answer leaves no partial record behind.
      EXPECT_EQ(read, nullptr);
    }
  }
}

}  // namespace
}  // namespace kit
