// What an alert says and how each robot kind wants it posted: the text, the webhook's
// JSON object, the request body and signature per kind, and how to read the answer.
#pragma once

#include "core/platform/alert_channel.h"
#include "core/run/keyword_outcome.h"
#include "core/support/date_time.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

enum class AlertLineKind {
    Fall,        // an own goods moved down by at least RankDrop places
    Dropped,     // an own goods left the pages searched
    Rise,        // an own goods entered the first page
    FailStreak,  // the keyword was incomplete in FailStreak runs in a row
    Unreachable, // not a single result page could be read
    Recovered,   // a complete search after trouble that was alerted
    Blocked,     // the marketplace answered with a sign-in or verification page
    Stale,       // no complete search for Runs hours
    Reasons,     // why the falls and drop-outs above happened, from the shelf (Text)
};

struct TAlertLine {
    AlertLineKind Kind = AlertLineKind::Fall;
    std::string GoodId;
    std::string GoodName;
    std::int32_t PrevGoodIdx = 0; // 0: not in the previous complete run
    std::int32_t GoodIdx = 0;     // 0: not in this one
    std::int32_t Runs = 0;        // FailStreak: the streak's length; Stale: the hours
    std::string Text;             // Reasons: the line

    bool operator==(const TAlertLine&) const = default;
};

// One keyword search's alert: at most one message per channel.
struct TKeywordAlert {
    std::string UserName;
    std::string KeyWord;
    TDateTime Time = 0; // when the keyword's search ended
    std::int32_t PageLimit = 0;
    KeywordOutcome Outcome;
    std::int32_t OwnCount = 0;
    std::int32_t AllCount = 0;
    std::int32_t HighTop = 0; // best own rank, 0: none
    std::vector<TAlertLine> Lines;
};

// "dingtalk" etc. of a line in the webhook object.
const char* AlertLineKindName(AlertLineKind kind);
// One line's text, e.g. "“连衣裙 3”从第3名降到第15名".
std::string AlertLineText(const TKeywordAlert& alert, const TAlertLine& line);
// The message for the chat robots: short lines, readable on a phone.
std::string AlertText(const TKeywordAlert& alert);
// The webhook's object: the keys of sorvex-cli's summary and outcome, the lines, the text.
std::string AlertJson(const TKeywordAlert& alert);

// The test message of the channels dialog and `sorvex-cli alerts test`.
std::string TestAlertText(TDateTime now);
std::string TestAlertJson(TDateTime now);

// base64(HMAC-SHA256(key, message)).
std::string HmacSha256Base64(std::string_view key, std::string_view message);
// DingTalk: base64(HMAC-SHA256(secret, timestamp + "\n" + secret)), timestamp in ms; the
// address carries it URL-encoded.
std::string DingTalkSign(std::int64_t timestampMs, std::string_view secret);
// Feishu: base64(HMAC-SHA256(key = timestamp + "\n" + secret, empty message)), in seconds.
std::string FeishuSign(std::int64_t timestampS, std::string_view secret);

struct TAlertPost {
    std::string Url;
    std::string Body; // JSON, UTF-8
};

// The request a channel is sent: text goes to the chat robots, json to a webhook.
// unixMs is the time of the signature.
TAlertPost BuildAlertPost(const TAlertChannel& channel, std::string_view text,
                          std::string_view json, std::int64_t unixMs);

// Whether a robot's answer means the message was taken: a 2xx status and, for the chat
// robots, an errcode (DingTalk, WeCom) or code (Feishu) of 0. why gets the reason when
// not: the status or the robot's code and message.
bool RobotAccepted(AlertKind kind, long status, const std::string& body, std::string& why);

} // namespace sorvex
