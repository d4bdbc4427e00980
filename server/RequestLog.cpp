/*
 * Builds one log entry per request and keeps the newest entries as shared JSON texts behind a
 * mutex. entryFor gathers the method, path, target, form fields, file parts, headers and member,
 * masking secrets and capping each text; record serializes the entry, adds up its footprint and
 * evicts the oldest entries while a count or byte limit is exceeded. texts hands out shared
 * pointers, so a reader's snapshot outlives eviction and clear.
 */
#include "server/RequestLog.h"

#include <cctype>
#include <chrono>
#include <string>

#include <httplib.h>

#include "server/JsonFields.h"

namespace mirthly::server {

namespace {

using Json = nlohmann::json;

constexpr const char* kMasked = "***";

bool isSecretField(const std::string& name) {
  // The names are matched exactly and case-sensitively.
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
  // True only when both strings end together, so "cookies" does not match "cookie".
  return i == a.size() && !b[i];
}

// "a=1; b=2" → "a=***; b=***": which cookies came along, never their values.
std::string maskCookies(const std::string& header) {
  std::string out;
  size_t start = 0;
  // The <= test lets the piece after the last ';' be handled; an empty header runs once and gives
  // "". A cookie without '=' keeps its whole text as its name, so "x" becomes "x=***".
  while (start <= header.size()) {
    size_t end = header.find(';', start);
    if (end == std::string::npos) end = header.size();
    std::string piece = header.substr(start, end - start);
    const size_t first = piece.find_first_not_of(' ');
    piece = first == std::string::npos ? "" : piece.substr(first);
    if (!piece.empty()) {
      if (!out.empty()) out += "; ";
      out += piece.substr(0, piece.find('=')) + "=" + kMasked;
    }
    start = end + 1;
  }
  return out;
}

// The first kMaxFieldBytes of `text`, never ending inside a UTF-8 sequence.
std::string capped(const std::string& text, const std::string& name, Json& cut) {
  if (text.size() <= RequestLog::kMaxFieldBytes) return text;
  size_t end = RequestLog::kMaxFieldBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  // The name is added once for each text that is cut, so it appears twice when both the name and
  // the value exceed the limit.
  cut.push_back(name);
  return text.substr(0, end);
}

// What an entry takes beyond its text: the text's own object, the shared pointer's count and
// the log's slot for it.
constexpr size_t kEntryOverhead = sizeof(std::string) + 32 + sizeof(RequestLog::Text);

// Counts capacity rather than size; the text is shrunk before this and never changes afterwards,
// so eviction subtracts the same figure that was added.
size_t footprint(const std::string& text) { return text.capacity() + kEntryOverhead; }

}  // namespace

Json RequestLog::entryFor(const httplib::Request& request, long long memberId) {
  Json cut = Json::array();
  Json form = Json::object();
  for (const auto& [name, value] : request.params) {
    form[capped(name, name, cut)] = isSecretField(name) ? kMasked : capped(value, name, cut);
  }
  Json files = Json::array();
  for (const auto& [name, part] : request.files) {
    // Parts without a filename are logged as form fields; for files only the size is logged, never
    // the content.
    if (part.filename.empty()) {
      // A plain field of a multipart form.
      form[capped(name, name, cut)] =
          isSecretField(name) ? kMasked : capped(part.content, name, cut);
    } else {
      files.push_back({{"name", capped(name, name, cut)},
                       {"filename", capped(part.filename, name, cut)},
                       {"contentType", capped(part.content_type, name, cut)},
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
    headers[capped(name, name, cut)] = equalsIgnoringCase(name, "cookie")
                                           ? capped(maskCookies(value), name, cut)
                                           : capped(value, name, cut);
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  Json entry{{"method", capped(request.method, "method", cut)},
             {"path", capped(request.path, "path", cut)},
             {"target", capped(request.target, "target", cut)},
             {"form", form},
             {"files", files},
             {"headers", headers},
             {"member", memberId > 0 ? Json(memberId) : Json(nullptr)},
             {"time", std::chrono::duration_cast<std::chrono::milliseconds>(now).count()}};
  if (!cut.empty()) entry["cut"] = std::move(cut);
  return entry;
}

void RequestLog::record(const Json& entry) {
  // Serialized before the lock is taken, so the lock covers only the bookkeeping.
  auto text = std::make_shared<std::string>(fields::dump(entry));
  text->shrink_to_fit();
  const size_t bytes = footprint(*text);
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(text));
  bytes_ += bytes;
  // At least one entry always stays, so a single entry larger than kMaxLogBytes is kept until the
  // next record pushes it out.
  while (entries_.size() > 1 && (entries_.size() > kMaxEntries || bytes_ > kMaxLogBytes)) {
    bytes_ -= footprint(*entries_.front());
    entries_.pop_front();
  }
}

std::vector<RequestLog::Text> RequestLog::texts() const {
  std::lock_guard lock(mutex_);
  return {entries_.begin(), entries_.end()};
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  bytes_ = 0;
}

size_t RequestLog::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

}  // namespace mirthly::server
