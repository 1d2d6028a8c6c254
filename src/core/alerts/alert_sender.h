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

namespace sorvex {

// The longest one attempt may take; a stalled robot costs at most two of them.
inline constexpr int kAlertTimeLimitMs = 5000;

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

    // Queues a send; the worker starts with the first one.
    void Post(TAlertChannel channel, TAlertPost post);
    // Returns once every queued send has ended (each bounded by its limits).
    void Wait();

private:
    struct Job {
        TAlertChannel channel;
        TAlertPost post;
    };
    void Work();

    FailureFn onFailure_;
    int timeLimitMs_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace sorvex
