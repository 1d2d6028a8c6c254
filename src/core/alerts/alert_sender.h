// Posting alerts: one request with a short time limit and one retry, on a worker thread
// of its own so that a search never waits for a robot.
#pragma once

#include "core/platform/alert_channel.h"
#include "core/alerts/alert_message.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sorvex {

// The longest one attempt may take; a stalled robot costs at most two of them.
inline constexpr int kAlertTimeLimitMs = 5000;
// The most of a robot's answer that is read; a longer answer fails the send as too large.
inline constexpr std::size_t kRobotAnswerCap = 64 * 1024;

struct TAlertSendResult {
    bool Ok = false;
    std::string Host;   // the channel's host: all an output may show of its address
    std::string Why;    // why it failed
    std::string Answer; // the robot's answer body (cut to 500 bytes)
};

// Posts synchronously: an attempt, and one more when it fails.
TAlertSendResult SendAlert(const TAlertChannel& channel, const TAlertPost& post,
                           int timeLimitMs = kAlertTimeLimitMs);

// The test message of the channels dialog and `sorvex-cli alerts test`, sent now.
TAlertSendResult SendTestAlert(const TAlertChannel& channel, int timeLimitMs = kAlertTimeLimitMs);

// "提醒发送失败（oapi.dingtalk.com）：errcode 310000 …" — never the address or the secret.
std::string AlertFailureText(const TAlertSendResult& result);

// An alert that was given up before it went out (AlertSender::Abandon).
struct TUnsentAlert {
    std::string Host; // the channel's host
    std::string What; // the alert, as its poster named it
    bool operator==(const TUnsentAlert&) const = default;
};

// "提醒未发送（oapi.dingtalk.com）：“手卷钢琴”（琴行）".
std::string UnsentAlertText(const TUnsentAlert& alert);

class AlertSender {
public:
    // onFailure gets AlertFailureText of each failed send; it is called on the worker
    // thread.
    using FailureFn = std::function<void(const std::string& message)>;
    explicit AlertSender(FailureFn onFailure, int timeLimitMs = kAlertTimeLimitMs);
    // Drops what has not started and ends the send under way at once.
    ~AlertSender();
    AlertSender(const AlertSender&) = delete;
    AlertSender& operator=(const AlertSender&) = delete;

    // Queues a send; the worker starts with the first one. what names the alert for
    // Abandon's list.
    void Post(TAlertChannel channel, TAlertPost post, std::string what = {});
    // Returns once every queued send has ended (each bounded by its limits).
    void Wait();
    // The same, unless interrupted() (asked every few milliseconds) says true first: then
    // false, and nothing is given up yet.
    bool WaitUnless(const std::function<bool()>& interrupted);
    // Gives up: what has not started is dropped and the send under way is ended at once.
    // The alerts that did not go out because of it, the one under way first; nothing is
    // posted after this.
    std::vector<TUnsentAlert> Abandon();

private:
    struct Job {
        TAlertChannel channel;
        TAlertPost post;
        std::string what;
    };
    void Work();
    // Ends the worker: queued jobs dropped (and returned), the send under way stopped;
    // waits for it.
    std::vector<TUnsentAlert> Stop();

    FailureFn onFailure_;
    int timeLimitMs_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::vector<TUnsentAlert> cutShort_; // the send under way when the worker was stopped
    std::thread worker_;
};

} // namespace sorvex
