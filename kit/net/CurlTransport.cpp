#include "kit/net/CurlTransport.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/net/CurlExchange.h"

namespace kit {

namespace {

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// How long the network thread sleeps in poll at most while requests run, so that time-outs are
// noticed promptly; with nothing to do it sleeps until woken (a new request, a cancel, shutdown).
constexpr int kBusyPollMilliseconds = 20;
constexpr int kIdlePollMilliseconds = 1000;

}  // namespace

// One request in flight. The network thread owns `exchange`; other threads only touch the
// atomic flags.
class CurlTask final : public HttpTask {
 public:
  explicit CurlTask(std::weak_ptr<CurlTransport::Impl> transport)
      : transport_(std::move(transport)) {}
  void cancel() override;
  bool isFinished() const override { return finished_.load(); }

  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  std::unique_ptr<CurlExchange> exchange;
  HttpTransport::Completion completion;

 private:
  std::weak_ptr<CurlTransport::Impl> transport_;
};

class CurlTransport::Impl : public std::enable_shared_from_this<CurlTransport::Impl> {
 public:
  Impl() {
    initCurlOnce();
    multi_ = curl_multi_init();
  }

  ~Impl() {
    // The thread was stopped by CurlTransport's destructor; requests still open are dropped
    // without completion (the process is going away).
    for (auto& task : active_) curl_multi_remove_handle(multi_, task->exchange->handle());
    active_.clear();
    incoming_.clear();
    curl_multi_cleanup(multi_);
  }

  void startThread() {
    thread_ = std::thread([self = this] { self->run(); });
  }

  void stopThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    if (thread_.joinable()) thread_.join();
  }

  void enqueue(std::shared_ptr<CurlTask> task) {
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(std::move(task));
    }
    curl_multi_wakeup(multi_);
  }

  void wake() { curl_multi_wakeup(multi_); }

 private:
  void run() {
    for (;;) {
      std::vector<std::shared_ptr<CurlTask>> arrived;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        arrived.assign(incoming_.begin(), incoming_.end());
        incoming_.clear();
      }
      for (auto& task : arrived) begin(std::move(task));

      // Cancels and time-outs first, so a cancelled transfer makes no further progress.
      const auto now = CurlExchange::Clock::now();
      for (size_t i = 0; i < active_.size();) {
        auto& task = active_[i];
        if (task->cancelled_.load()) {
          end(i, URLError::Cancelled, "cancelled");
        } else if (task->exchange->idleExpired(now)) {
          end(i, URLError::TimedOut, "The request timed out");
        } else {
          ++i;
        }
      }

      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        for (size_t i = 0; i < active_.size(); ++i) {
          if (active_[i]->exchange->handle() != easy) continue;
          curl_multi_remove_handle(multi_, easy);
          auto& exchange = *active_[i]->exchange;
          if (exchange.finishHop(code) == CurlExchange::Next::NextHop) {
            curl_multi_add_handle(multi_, easy);
          } else {
            complete(i);
          }
          break;
        }
      }
      curl_multi_poll(multi_, nullptr, 0,
                      active_.empty() ? kIdlePollMilliseconds : kBusyPollMilliseconds, nullptr);
    }
  }

  void begin(std::shared_ptr<CurlTask> task) {
    if (task->cancelled_.load()) {
      task->exchange->fail(URLError::Cancelled, "cancelled");
      post(*task);
      return;
    }
    if (!task->exchange->prepare()) {
      post(*task);
      return;
    }
    curl_multi_add_handle(multi_, task->exchange->handle());
    active_.push_back(std::move(task));
  }

  // Ends active request `index` with an error noticed here (cancel, time-out).
  void end(size_t index, int code, const char* message) {
    auto task = active_[index];
    curl_multi_remove_handle(multi_, task->exchange->handle());
    task->exchange->fail(task->cancelled_.load() ? URLError::Cancelled : code, message);
    active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(index));
    post(*task);
  }

  void complete(size_t index) {
    auto task = active_[index];
    active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(index));
    if (task->cancelled_.load() && !task->exchange->result().error) {
      task->exchange->fail(URLError::Cancelled, "cancelled");
    }
    post(*task);
  }

  void post(CurlTask& task) {
    TransportResult result = task.exchange->takeResult();
    task.exchange.reset();  // the easy handle is out of the multi handle here
    auto completion = std::move(task.completion);
    task.finished_.store(true);
    if (!completion) return;
    RunLoop::main().post(
        [completion = std::move(completion), result = std::move(result)] { completion(result); });
  }

  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  bool stopping_ = false;
  std::deque<std::shared_ptr<CurlTask>> incoming_;
  std::vector<std::shared_ptr<CurlTask>> active_;  // network thread only
};

void CurlTask::cancel() {
  if (finished_.load() || cancelled_.exchange(true)) return;
  if (auto transport = transport_.lock()) transport->wake();
}

std::shared_ptr<CurlTransport> CurlTransport::shared() {
  static std::shared_ptr<CurlTransport> transport = std::make_shared<CurlTransport>();
  return transport;
}

CurlTransport::CurlTransport() : impl_(std::make_shared<Impl>()) { impl_->startThread(); }

CurlTransport::~CurlTransport() { impl_->stopThread(); }

std::shared_ptr<HttpTask> CurlTransport::start(HttpRequest request, Progress progress,
                                               Completion completion) {
  auto task = std::make_shared<CurlTask>(impl_);
  task->exchange =
      std::make_unique<CurlExchange>(std::move(request), std::move(progress), &task->cancelled_);
  task->completion = std::move(completion);
  if (!RunLoop::isMainThread()) {
    impl_->enqueue(task);
    return task;
  }
  // Started on the main thread, a request goes out at the loop's next turn, as a resumed task
  // does on the phone: what the current turn still sets up goes with it. The launch starts its
  // first two requests before it restores the saved cookies, and they must carry them.
  // A hand-off the loop drops unrun (a reset) lets the request's completion go, and with it
  // whatever the completion holds that may hold the request.
  struct Handoff {
    std::weak_ptr<Impl> impl;
    std::shared_ptr<CurlTask> task;
    ~Handoff() {
      if (!task) return;
      task->completion = nullptr;
      task->exchange.reset();
    }
  };
  auto handoff = std::make_shared<Handoff>();
  handoff->impl = impl_;
  handoff->task = task;
  RunLoop::main().post([handoff] {
    if (auto impl = handoff->impl.lock()) impl->enqueue(std::move(handoff->task));
  });
  return task;
}

TransportResult CurlTransport::perform(const HttpRequest& request) {
  initCurlOnce();
  CurlExchange exchange(request, {}, nullptr);
  if (!exchange.prepare()) return exchange.takeResult();
  for (;;) {
    const CURLcode code = curl_easy_perform(exchange.handle());
    if (exchange.finishHop(code) == CurlExchange::Next::Done) break;
  }
  return exchange.takeResult();
}

int CurlTransport::urlErrorCode(int curlCode, long osErrno) {
  return CurlExchange::urlErrorCode(static_cast<CURLcode>(curlCode), osErrno);
}

}  // namespace kit
