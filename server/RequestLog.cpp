#include "server/RequestLog.h"

#include <cctype>
#include <chrono>

namespace mirthly::server {

namespace {

using Json = nlohmann::json;

constexpr const char* kMasked = "***";

bool isSecretField(const std::string& name) {
  return name == "pwd" || name == "password" || name == "validcode";
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return i == a.size() && !b[i];
}

// "a=1; b=2" → "a=***; b=***": which cookies came along, never their values.
std::string maskCookies(const std::string& header) {
  std::string out;
  size_t start = 0;
  while (start <= header.size()) {
    size_t end = header.find(';', start);
    if (end == std::string::npos)
      end = header.size();
    std::string piece = header.substr(start, end - start);
    const size_t first = piece.find_first_not_of(' ');
    piece = first == std::string::npos ? "" : piece.substr(first);
    if (!piece.empty()) {
      if (!out.empty())
        out += "; ";
      out += piece.substr(0, piece.find('=')) + "=" + kMasked;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

Json RequestLog::entryFor(const httplib::Request& request, long long memberId) {
  Json form = Json::object();
  for (const auto& [name, value] : request.params) {
    form[name] = isSecretField(name) ? kMasked : value;
  }
  Json files = Json::array();
  for (const auto& [name, part] : request.files) {
    if (part.filename.empty()) {
      // A plain field of a multipart form.
      form[name] = isSecretField(name) ? kMasked : part.content;
    } else {
      files.push_back({{"name", name},
                       {"filename", part.filename},
                       {"contentType", part.content_type},
                       {"size", part.content.size()}});
    }
  }
  Json headers = Json::object();
  for (const auto& [name, value] : request.headers) {
    // The connection details the HTTP library files among the headers are not headers.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
        name == "LOCAL_PORT") {
      continue;
    }
    headers[name] = equalsIgnoringCase(name, "cookie") ? maskCookies(value) : value;
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return Json{{"method", request.method},
              {"path", request.path},
              {"target", request.target},
              {"form", form},
              {"files", files},
              {"headers", headers},
              {"member", memberId > 0 ? Json(memberId) : Json(nullptr)},
              {"time", std::chrono::duration_cast<std::chrono::milliseconds>(now).count()}};
}

void RequestLog::record(Json entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
  if (entries_.size() > kMaxEntries)
    entries_.pop_front();
}

Json RequestLog::entries() const {
  std::lock_guard lock(mutex_);
  Json all = Json::array();
  for (const Json& entry : entries_)
    all.push_back(entry);
  return all;
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace mirthly::server
