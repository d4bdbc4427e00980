/*
 * Answers network requests from a test script. The constructor installs a shared Impl as
 * HttpTransport's shared transport, and the destructor restores the one it replaced. For each
 * request, Impl looks for a queued one-shot answer, then a standing answer, and otherwise gives a
 * 404; it records the request under its mutex. perform answers at once. start instead keeps a
 * Pending entry under an id and delivers it from a main-loop post or timer. deliver and cancel
 * each remove that entry first, so whichever runs first wins and the other finds nothing.
 */
#include "kit/testing/FakeTransport.h"

#include <atomic>

#include <nlohmann/json.hpp>

#include "kit/foundation/RunLoop.h"
#include "kit/net/AsciiCase.h"
#include "kit/net/CookieStorage.h"

namespace kit::testing {

namespace {

// Method keys are upper-cased, so respond("get", ...) and a "GET" request meet under the same key.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// "/path" and "query" of an absolute address (fragment dropped).
std::pair<std::string, std::string> pathAndQuery(std::string_view url) {
  url = url.substr(0, url.find('#'));
  const size_t scheme = url.find("://");
  size_t start = scheme == std::string_view::npos ? 0 : url.find_first_of("/?", scheme + 3);
  if (start == std::string_view::npos) return {"/", ""};
  std::string_view rest = url.substr(start);
  const size_t question = rest.find('?');
  std::string path(rest.substr(0, question));
  if (path.empty()) path = "/";
  std::string query =
      question == std::string_view::npos ? "" : std::string(rest.substr(question + 1));
  return {path, query};
}

// finished is set by deliver or by cancel; once it is set, cancel() does nothing. The weak owner
// means a task that outlives its transport cancels nothing.
class FakeTask final : public HttpTask {
 public:
  FakeTask(std::weak_ptr<FakeTransport::Impl> owner, std::uint64_t id)
      : owner_(std::move(owner)), id_(id) {}
  void cancel() override;
  bool isFinished() const override { return finished.load(); }
  std::atomic<bool> finished{false};

 private:
  std::weak_ptr<FakeTransport::Impl> owner_;
  std::uint64_t id_;
};

}  // namespace

class FakeTransport::Impl final : public HttpTransport,
                                  public std::enable_shared_from_this<FakeTransport::Impl> {
 public:
  // Timers of undelivered requests are removed so none fires later. Zero-delay posts hold only a
  // weak pointer and find nothing to lock, so no pending completion ever runs.
  ~Impl() override {
    for (auto& [id, pending] : pending_) {
      if (pending.timer) RunLoop::main().removeTimer(pending.timer);
    }
  }

  std::shared_ptr<HttpTask> start(HttpRequest request, Progress progress,
                                  Completion completion) override {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = nextId_++;
    auto task = std::make_shared<FakeTask>(weak_from_this(), id);
    // The answer and the record are taken when the request starts, so changing the script
    // afterwards does not affect a request already started.
    Answer answer = takeAnswer(request);
    record(request);
    double delay = answer.delay;
    // A delay longer than the time-out becomes a TimedOut failure at the time-out. A 20-second
    // delay with timeoutInterval 15 ends after 15 s with no status. A delay equal to the time-out
    // still answers.
    if (delay > request.timeoutInterval) {
      delay = request.timeoutInterval;
      answer = Answer{};
      answer.errorCode = URLError::TimedOut;
    }
    Pending pending{std::move(request),
                    std::move(answer),
                    std::move(progress),
                    std::move(completion),
                    task,
                    0,
                    cleared_ + records_.size() - 1};
    std::weak_ptr<Impl> weak = weak_from_this();
    auto deliver = [weak, id] {
      if (auto self = weak.lock()) self->deliver(id);
    };
    // A zero or negative delay is posted for the next main-loop turn, so completion never runs
    // inside start.
    if (delay > 0) {
      pending.timer = RunLoop::main().addTimer(delay, 0, deliver);
    } else {
      RunLoop::main().post(deliver);
    }
    // The entry is stored after scheduling, but deliver takes the same lock before looking up the
    // id, so it cannot run ahead of this emplace.
    pending_.emplace(id, std::move(pending));
    return task;
  }

  // Unlike start, perform ignores the answer's delay and the time-out; cookies are stored only
  // from an answer without error.
  TransportResult perform(const HttpRequest& request) override {
    Answer answer;
    {
      std::lock_guard lock(mutex_);
      answer = takeAnswer(request);
      record(request);
    }
    TransportResult result = resultFor(request, answer);
    if (!result.error) {
      CookieStorage::shared().setCookiesFromResponseHeaders(result.response.headers, request.url);
    }
    return result;
  }

  void cancel(std::uint64_t id) {
    Pending pending;
    {
      std::lock_guard lock(mutex_);
      auto it = pending_.find(id);
      if (it == pending_.end()) return;
      pending = std::move(it->second);
      pending_.erase(it);
      // A record index below cleared_ means clearRequests already dropped that record, so there is
      // nothing to flag.
      if (pending.record >= cleared_) records_[pending.record - cleared_].cancelled = true;
    }
    if (pending.timer) RunLoop::main().removeTimer(pending.timer);
    if (auto task = pending.task.lock()) task->finished.store(true);
    TransportResult result;
    result.response.url = pending.request.url;
    result.error = HttpError{URLError::Cancelled, pending.request.url, "cancelled", 0};
    // The Cancelled result is posted, not called inline, so a completion never runs inside the
    // cancel() that triggered it.
    RunLoop::main().post([completion = std::move(pending.completion), result] {
      if (completion) completion(result);
    });
  }

  void addAnswer(const std::string& method, const std::string& path, Answer answer, bool once) {
    std::lock_guard lock(mutex_);
    const std::string key = upper(method) + " " + path;
    if (once) {
      onceAnswers_[key].push_back(std::move(answer));
    } else {
      standing_[key] = std::move(answer);
    }
  }

  std::vector<Recorded> requests() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  std::vector<Recorded> requestsTo(std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::vector<Recorded> out;
    for (const Recorded& r : records_) {
      if (r.path == path) out.push_back(r);
    }
    return out;
  }
  // Copies the one record asked for only: a test may ask after every request.
  std::optional<Recorded> lastRequest(std::string_view path) const {
    std::lock_guard lock(mutex_);
    for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
      if (path.empty() || it->path == path) return *it;
    }
    return std::nullopt;
  }
  void clearRequests() {
    std::lock_guard lock(mutex_);
    // cleared_ only grows, which keeps the record indices of pending requests meaningful across
    // clears.
    cleared_ += records_.size();
    records_.clear();
  }
  size_t pendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
  }

 private:
  struct Pending {
    HttpRequest request;
    Answer answer;
    Progress progress;
    Completion completion;
    std::weak_ptr<FakeTask> task;
    RunLoop::TimerId timer = 0;
    size_t record = 0;  // its index in records_, counting those cleared
  };

  Answer takeAnswer(const HttpRequest& request) {
    const auto [path, query] = pathAndQuery(request.url);
    const std::string method = upper(request.method);
    // Keys are tried with the query first, then without it. A GET of "/list?page=2" tries "GET
    // /list?page=2" and then "GET /list", first in the one-shot queues and then among the standing
    // answers. Queues emptied by pop_front stay in the map and are skipped.
    const std::vector<std::string> keys = {method + " " + path + (query.empty() ? "" : "?" + query),
                                           method + " " + path};
    for (const std::string& key : keys) {
      auto queued = onceAnswers_.find(key);
      if (queued != onceAnswers_.end() && !queued->second.empty()) {
        Answer answer = std::move(queued->second.front());
        queued->second.pop_front();
        return answer;
      }
    }
    for (const std::string& key : keys) {
      auto standing = standing_.find(key);
      if (standing != standing_.end()) return standing->second;
    }
    Answer missing;
    missing.status = 404;
    missing.contentType = "text/plain";
    return missing;
  }

  void record(const HttpRequest& request) {
    const auto [path, query] = pathAndQuery(request.url);
    Recorded r;
    r.method = request.method;
    r.url = request.url;
    r.path = path;
    r.query = query;
    r.headers = request.headers;
    r.body = request.body;
    r.form = request.form;
    r.parts = request.parts;
    r.timeoutInterval = request.timeoutInterval;
    r.maximumBodyBytes = request.maximumBodyBytes;
    r.sendOnce = request.sendOnce;
    // The cookie header is read when the request starts, before its own answer has stored any
    // cookies.
    r.cookieHeader = CookieStorage::shared().cookieHeaderForURL(request.url);
    records_.push_back(std::move(r));
  }

  // A scripted error gives no status code at all. An over-long body keeps its status in the error
  // but hands on no body or headers, and a limit of 0 fails every non-empty body. Content-Type and
  // Content-Length come before the scripted headers.
  static TransportResult resultFor(const HttpRequest& request, const Answer& answer) {
    TransportResult result;
    result.response.url = request.url;
    if (answer.errorCode) {
      result.error = HttpError{*answer.errorCode, request.url, "scripted failure", 0};
      return result;
    }
    result.response.statusCode = answer.status;
    if (answer.body.size() > request.maximumBodyBytes) {
      // As the real transport does: the answer is cut off and nothing of it is handed on.
      result.error = HttpError{URLError::DataLengthExceedsMaximum, request.url,
                               "The answer is longer than its limit", answer.status};
      return result;
    }
    result.response.body = answer.body;
    if (!answer.contentType.empty()) {
      result.response.headers.emplace_back("Content-Type", answer.contentType);
    }
    result.response.headers.emplace_back("Content-Length", std::to_string(answer.body.size()));
    for (const auto& header : answer.headers) result.response.headers.push_back(header);
    return result;
  }

  void deliver(std::uint64_t id) {
    Pending pending;
    {
      std::lock_guard lock(mutex_);
      auto it = pending_.find(id);
      if (it == pending_.end()) return;  // cancelled meanwhile
      pending = std::move(it->second);
      pending_.erase(it);
    }
    TransportResult result = resultFor(pending.request, pending.answer);
    if (!result.error) {
      CookieStorage::shared().setCookiesFromResponseHeaders(result.response.headers,
                                                            pending.request.url);
      // Progress is reported once, with the full size as both done and total, and only for an
      // answer without error.
      if (pending.progress) {
        const auto size = static_cast<std::int64_t>(result.response.body.size());
        pending.progress(size, size);
      }
    }
    // finished is set before the completion, so code inside the completion already sees the task
    // as finished.
    if (auto task = pending.task.lock()) task->finished.store(true);
    if (pending.completion) pending.completion(result);
  }

  mutable std::mutex mutex_;
  std::uint64_t nextId_ = 1;
  std::map<std::string, Answer> standing_;
  std::map<std::string, std::deque<Answer>> onceAnswers_;
  std::map<std::uint64_t, Pending> pending_;
  std::vector<Recorded> records_;
  size_t cleared_ = 0;  // records dropped by clearRequests(), so a pending one finds its own
};

namespace {
void FakeTask::cancel() {
  if (finished.load()) return;
  if (auto owner = owner_.lock()) owner->cancel(id_);
}
}  // namespace

// Returns the first header whose name matches without case; a missing header and an empty value
// both give "".
std::string FakeTransport::Recorded::header(std::string_view name) const {
  for (const auto& [field, value] : headers) {
    if (ascii::equalsIgnoringCase(field, name)) return value;
  }
  return {};
}

// Url-encoded fields are searched before the non-file multipart parts, and the first match wins.
std::optional<std::string> FakeTransport::Recorded::formValue(std::string_view name) const {
  for (const auto& [key, value] : form) {
    if (key == name) return value;
  }
  for (const auto& part : parts) {
    if (!part.isFile() && part.name == name) return part.data;
  }
  return std::nullopt;
}

FakeTransport::FakeTransport() : impl_(std::make_shared<Impl>()) {
  previous_ = HttpTransport::setShared(impl_);
}

// Each destructor restores what its own constructor replaced, so nested fakes must end in reverse
// order of construction.
FakeTransport::~FakeTransport() { HttpTransport::setShared(previous_); }

void FakeTransport::respond(const std::string& method, const std::string& path, Answer answer) {
  impl_->addAnswer(method, path, std::move(answer), false);
}

void FakeTransport::respondOnce(const std::string& method, const std::string& path, Answer answer) {
  impl_->addAnswer(method, path, std::move(answer), true);
}

// This sets a standing answer that keeps the default application/json content type and status 200.
void FakeTransport::respondJson(const std::string& method, const std::string& path,
                                const Json& body, double delay) {
  Answer answer;
  answer.body = body.dump();
  answer.delay = delay;
  respond(method, path, std::move(answer));
}

// Like respondJson, this replaces the standing answer for the method and path, so every later
// request to them fails.
void FakeTransport::fail(const std::string& method, const std::string& path, int code,
                         double delay) {
  Answer answer;
  answer.errorCode = code;
  answer.delay = delay;
  respond(method, path, std::move(answer));
}

std::vector<FakeTransport::Recorded> FakeTransport::requests() const { return impl_->requests(); }

std::vector<FakeTransport::Recorded> FakeTransport::requestsTo(std::string_view path) const {
  return impl_->requestsTo(path);
}

std::optional<FakeTransport::Recorded> FakeTransport::lastRequest(std::string_view path) const {
  return impl_->lastRequest(path);
}

void FakeTransport::clearRequests() { impl_->clearRequests(); }

size_t FakeTransport::pendingCount() const { return impl_->pendingCount(); }

}  // namespace kit::testing
