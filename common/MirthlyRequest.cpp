#include "common/MirthlyRequest.h"

#include "common/MirthlyManager.h"

namespace mirthly {

MirthlyRequest& MirthlyRequest::setForm(kit::FormFields fields) {
  form_ = std::move(fields);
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

std::shared_ptr<kit::HttpTask> MirthlyRequest::send(Success success, Failure failure) {
  kit::HttpClient client;
  if (userAgent_) client.setValueForHTTPHeaderField(MirthlyManager::setUserAgent(), "User-Agent");
  client.setTimeoutInterval(timeout_);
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
  if (multipart_) return client.POSTMultipart(url, parts_, std::move(onAnswer), std::move(onFailure));
  return client.POST(url, form_, std::move(onAnswer), std::move(onFailure));
}

}  // namespace mirthly
