/*
 * Builds a POST to the API host from the chained settings and starts it. send and sendWrite both
 * go through start, which differs only in whether the client sends once, and each wraps the task
 * and lifeline in its own handle. The setters only fill fields that start reads at send time, so
 * they must be called before sending.
 */
#include "common/MirthlyRequest.h"

#include "common/MirthlyManager.h"

namespace mirthly {

MirthlyRequest& MirthlyRequest::setForm(kit::FormFields fields) {
  form_ = std::move(fields);
  // setForm and setMultipart each switch multipart_, so the last one called decides the body; the
  // other kind keeps its fields but is not sent.
  multipart_ = false;
  return *this;
}

MirthlyRequest& MirthlyRequest::setMultipart(std::vector<kit::MultipartPart> parts) {
  parts_ = std::move(parts);
  multipart_ = true;
  return *this;
}

MirthlyRequest& MirthlyRequest::setTimeout(double seconds) {
  timeout_ = seconds;
  return *this;
}

MirthlyRequest& MirthlyRequest::withoutUserAgent() {
  userAgent_ = false;
  return *this;
}

MirthlyRequest& MirthlyRequest::onEmptyAnswer(std::function<void()> handler) {
  emptyAnswer_ = std::move(handler);
  return *this;
}

std::string MirthlyRequest::fullAddress(const std::string& path) {
  return MirthlyManager::apiHost() + path;
}

kit::ScopedRequest MirthlyRequest::send(Success success, Failure failure) {
  auto [task, life] = start(std::move(success), std::move(failure), /*write=*/false);
  return kit::ScopedRequest(std::move(task), std::move(life));
}

kit::WriteRequest MirthlyRequest::sendWrite(Success success, Failure failure) {
  auto [task, life] = start(std::move(success), std::move(failure), /*write=*/true);
  return kit::WriteRequest(std::move(task), std::move(life));
}

std::pair<std::shared_ptr<kit::HttpTask>, kit::ScopedRequest::Lifeline> MirthlyRequest::start(
    Success success, Failure failure, bool write) {
  kit::HttpClient client;
  client.setSendsOnce(write);
  if (userAgent_) client.setValueForHTTPHeaderField(MirthlyManager::setUserAgent(), "User-Agent");
  client.setTimeoutInterval(timeout_);
  // An answer that tests false goes only to the empty-answer handler, if any, and never becomes an
  // ApiReply, so success sees non-empty answers only.
  auto onAnswer = [success = std::move(success), empty = emptyAnswer_](const kit::Record& answer) {
    if (!answer) {
      if (empty) empty();
      return;
    }
    if (success) success(ApiReply(answer));
  };
  auto onFailure = [failure = std::move(failure)](const kit::HttpError& error) {
    if (failure) failure(error);
  };
  const std::string url = fullAddress(path_);
  // Both handlers pass through the same lifeline's guard; the handle that receives the lifeline
  // decides whether they can still run later.
  kit::ScopedRequest::Lifeline life;
  std::shared_ptr<kit::HttpTask> task =
      multipart_ ? client.POSTMultipart(url, parts_, life.guard(std::move(onAnswer)),
                                        life.guard(std::move(onFailure)))
                 : client.POST(url, form_, life.guard(std::move(onAnswer)),
                               life.guard(std::move(onFailure)));
  return {std::move(task), std::move(life)};
}

}  // namespace mirthly
