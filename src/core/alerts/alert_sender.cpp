/*
 * Posts alert requests over HTTP, either on the caller's thread (SendAlert) or through
 * AlertSender's worker thread, which takes Jobs one at a time from a deque guarded by mutex_. Each
 * send is one attempt plus one retry when it fails and no stop has been asked. Stop sets
 * stopping_, takes the queued jobs and joins the worker. The worker's run host reports stopping_,
 * so a send that fails during a stop goes to cutShort_ for Abandon instead of to onFailure_. Post
 * after a stop is ignored.
 */
#include "core/alerts/alert_sender.h"

#include "core/alerts/keyword_alerts.h"
#include "core/net/http_transfer.h"
#include "core/support/run_host.h"

#include <chrono>

namespace sorvex {
namespace {

constexpr std::size_t kAnswerBytes = 500;

TAlertSendResult Attempt(const TAlertChannel& channel, const TAlertPost& post, int timeLimitMs,
                         RunHost& host) {
    TAlertSendResult result;
    // Only the host is kept for messages, never the full address with its signature query.
    result.Host = UrlHost(channel.Url);
    HttpRequest request;
    request.url = post.Url;
    request.postBody = post.Body;
    // "Expect:" keeps curl from waiting for a 100-continue no robot sends.
    request.headers = {"Content-Type: application/json; charset=utf-8", "Expect:"};
    // Non-2xx answers still come back as responses, so RobotAccepted can read the robot's code and
    // message.
    request.failOnHttpError = false; // the robot's answer says why
    request.followRedirects = false;
    request.connectTimeoutMs = timeLimitMs;
    request.readTimeoutMs = timeLimitMs;
    request.totalTimeoutMs = timeLimitMs;
    // A longer answer sets tooLarge, reported as "回答过长（超过64 KiB）".
    request.maxBodyBytes = kRobotAnswerCap;
    const HttpResponse response = PerformRequest(request, host);
    if (!response.ok) {
        // Transport failures are named in this order: timed out, stopped, too large, and otherwise
        // 无法连接.
        result.Why = response.timedOut  ? "超时"
                     : response.stopped ? "已取消"
                     : response.tooLarge
                         ? "回答过长（超过" + std::to_string(kRobotAnswerCap / 1024) + " KiB）"
                         : "无法连接";
        return result;
    }
    // Only 500 bytes are kept to show, but RobotAccepted reads the whole body.
    result.Answer = response.body.substr(0, kAnswerBytes);
    result.Ok = RobotAccepted(channel.Kind, response.status, response.body, result.Why);
    return result;
}

TAlertSendResult SendWith(const TAlertChannel& channel, const TAlertPost& post, int timeLimitMs,
                          RunHost& host) {
    TAlertSendResult result = Attempt(channel, post, timeLimitMs, host);
    // No retry once a stop has been asked, so a stop does not start a fresh attempt.
    if (!result.Ok && !host.StopRequested()) result = Attempt(channel, post, timeLimitMs, host);
    return result;
}

} // namespace

TAlertSendResult SendAlert(const TAlertChannel& channel, const TAlertPost& post, int timeLimitMs) {
    NullRunHost host;
    return SendWith(channel, post, timeLimitMs, host);
}

TAlertSendResult SendTestAlert(const TAlertChannel& channel, int timeLimitMs) {
    const TDateTime now = NowDateTime();
    return SendAlert(channel,
                     BuildAlertPost(channel, TestAlertText(now), TestAlertJson(now), UnixMsNow()),
                     timeLimitMs);
}

std::string AlertFailureText(const TAlertSendResult& result) {
    return "提醒发送失败（" + result.Host + "）：" + result.Why;
}

AlertSender::AlertSender(FailureFn onFailure, int timeLimitMs)
    : onFailure_(std::move(onFailure)), timeLimitMs_(timeLimitMs) {}

std::string UnsentAlertText(const TUnsentAlert& alert) {
    return "提醒未发送（" + alert.Host + "）：" + alert.What;
}

AlertSender::~AlertSender() {
    Stop();
}

std::vector<TUnsentAlert> AlertSender::Stop() {
    std::vector<TUnsentAlert> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (const auto& job : queue_)
            dropped.push_back({UrlHost(job.channel.Url), job.what});
        queue_.clear();
    }
    changed_.notify_all();
    // Waits for the send under way, whose run host now reports a stop request.
    if (worker_.joinable()) worker_.join();
    return dropped;
}

void AlertSender::Post(TAlertChannel channel, TAlertPost post, std::string what) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        queue_.push_back({std::move(channel), std::move(post), std::move(what)});
        // The worker starts on the first Post. After a stop it is not restarted, because stopping_
        // returns earlier.
        if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
    }
    changed_.notify_all();
}

void AlertSender::Wait() {
    std::unique_lock lock(mutex_);
    // The worker pops a job before sending it, so an empty queue alone is not enough: busy_ must
    // be false too.
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

bool AlertSender::WaitUnless(const std::function<bool()>& interrupted) {
    std::unique_lock lock(mutex_);
    while (!(queue_.empty() && !busy_)) {
        if (interrupted()) return false;
        // Wakes at least every 20 ms, so interrupted() is asked even when no notification comes.
        changed_.wait_for(lock, std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<TUnsentAlert> AlertSender::Abandon() {
    // Stop runs first so that the worker has ended and cutShort_ is final. The cut-short send
    // comes first in the list, then the dropped queue.
    const std::vector<TUnsentAlert> dropped = Stop();
    std::lock_guard lock(mutex_);
    std::vector<TUnsentAlert> unsent = std::move(cutShort_);
    cutShort_.clear();
    unsent.insert(unsent.end(), dropped.begin(), dropped.end());
    return unsent;
}

void AlertSender::Work() {
    FunctionRunHost host({}, [this] {
        std::lock_guard lock(mutex_);
        return stopping_;
    });
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Once stopping_ is set, the loop ends without sending the rest, which Stop has already
        // taken from the queue.
        if (stopping_) break;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // The lock is released during the send, so Post, Wait and Stop do not block on the
        // network.
        lock.unlock();
        const TAlertSendResult result = SendWith(job.channel, job.post, timeLimitMs_, host);
        // A failure while a stop is asked counts as cut short: it goes to Abandon's list and
        // onFailure_ is not called.
        const bool cutShort = !result.Ok && host.StopRequested();
        // onFailure_ runs on the worker thread without the lock held.
        if (!result.Ok && onFailure_ && !cutShort) onFailure_(AlertFailureText(result));
        lock.lock();
        if (cutShort) cutShort_.push_back({result.Host, job.what});
        busy_ = false;
        changed_.notify_all();
    }
    // After a stop, busy_ is cleared and waiters are woken so that Wait can return.
    busy_ = false;
    changed_.notify_all();
}

} // namespace sorvex
