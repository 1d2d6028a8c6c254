/*
 * Builds what an alert says (a phone-readable text for chat robots and a JSON object for webhooks)
 * from a TKeywordAlert, sharing AlertLineText so the webhook's "text" equals the robot message.
 * BuildAlertPost wraps either one into a per-channel URL and body, signing DingTalk and Feishu
 * posts with HMAC-SHA256 when the channel has a secret. RobotAccepted then reads the HTTP status
 * and, for chat robots, their JSON answer to decide whether a post was taken.
 */
#include "core/alerts/alert_message.h"

#include "core/support/json_line.h"
#include "core/support/text.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <simdjson.h>

#include <optional>

namespace sorvex {
namespace {

constexpr const char* kHeading = "【Sorvex提醒】";

// Falls back to the id when the goods has no name, so a line always names something, e.g. “12345”
// when GoodName is empty.
std::string Named(const TAlertLine& line) {
    return "“" + (line.GoodName.empty() ? line.GoodId : line.GoodName) + "”";
}

// "yyyy-mm-dd hh:nn": seconds say nothing on a phone.
std::string Minutes(TDateTime time) {
    return DateTimeToText(time).substr(0, 16);
}

std::string Seconds(TDateTime time) {
    // The first 19 characters: the minutes plus the seconds, used for the JSON Time keys.
    return DateTimeToText(time).substr(0, 19);
}

// A rank, or null for none (0).
std::optional<std::int64_t> Rank(std::int32_t rank) {
    // Negative ranks become null too, not only 0.
    if (rank > 0) return rank;
    return std::nullopt;
}

JsonLine LineJson(const TAlertLine& line) {
    JsonLine json;
    json.Add("kind", AlertLineKindName(line.Kind));
    // Each kind adds only the keys it carries. Stale puts its hours, held in Runs, under "Hours",
    // and the last three kinds carry only "kind".
    switch (line.Kind) {
    case AlertLineKind::Fall:
    case AlertLineKind::Dropped:
    case AlertLineKind::Rise:
        json.Add("GoodId", line.GoodId)
            .Add("GoodName", line.GoodName)
            .Add("PrevGoodIdx", Rank(line.PrevGoodIdx))
            .Add("GoodIdx", Rank(line.GoodIdx));
        break;
    case AlertLineKind::FailStreak:
        json.Add("Runs", line.Runs);
        break;
    case AlertLineKind::Stale:
        json.Add("Hours", line.Runs);
        break;
    case AlertLineKind::Reasons:
        json.Add("text", line.Text);
        break;
    case AlertLineKind::Unreachable:
    case AlertLineKind::Recovered:
    case AlertLineKind::Blocked:
        break;
    }
    return json;
}

std::string Base64(const unsigned char* data, std::size_t size) {
    // Base64 needs 4 characters per started 3-byte group, e.g. a 32-byte SHA-256 digest gives
    // 4*((32+2)/3) = 44.
    std::string out(4 * ((size + 2) / 3), '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    // Trimmed to the count EVP_EncodeBlock returns.
    out.resize(static_cast<std::size_t>(n));
    return out;
}

} // namespace

const char* AlertLineKindName(AlertLineKind kind) {
    switch (kind) {
    case AlertLineKind::Fall:
        return "fall";
    case AlertLineKind::Dropped:
        return "dropped";
    case AlertLineKind::Rise:
        return "rise";
    case AlertLineKind::FailStreak:
        return "fail-streak";
    case AlertLineKind::Unreachable:
        return "unreachable";
    case AlertLineKind::Recovered:
        return "recovered";
    case AlertLineKind::Blocked:
        return "blocked";
    case AlertLineKind::Stale:
        return "stale";
    case AlertLineKind::Reasons:
        return "reasons";
    }
    // Reached only for a value outside the enum, which then has an empty name.
    return "";
}

std::string AlertLineText(const TKeywordAlert& alert, const TAlertLine& line) {
    switch (line.Kind) {
    case AlertLineKind::Fall:
        // E.g. PrevGoodIdx 3 and GoodIdx 15 give "“X”从第3名降到第15名".
        return Named(line) + "从第" + std::to_string(line.PrevGoodIdx) + "名降到第" +
               std::to_string(line.GoodIdx) + "名";
    case AlertLineKind::Dropped:
        // Uses the alert's PageLimit, e.g. PageLimit 5 and previous rank 12 give
        // "“X”掉出前5页（原第12名）".
        return Named(line) + "掉出前" + std::to_string(alert.PageLimit) + "页（原第" +
               std::to_string(line.PrevGoodIdx) + "名）";
    case AlertLineKind::Rise:
        return Named(line) + "进入第1页：第" + std::to_string(line.GoodIdx) + "名" +
               (line.PrevGoodIdx > 0 ? "（原第" + std::to_string(line.PrevGoodIdx) + "名）"
                                     : "（上次未出现）");
    case AlertLineKind::FailStreak: {
        // The reason joins this run's failed pages and a failed save with a full-width comma. With
        // neither, only the streak count shows and the parentheses are left out.
        std::string why = FailedPagesText(alert.Outcome.PagesFailed);
        if (alert.Outcome.RecordFailed)
            why += (why.empty() ? "" : "，") + std::string("排名保存失败");
        return "连续" + std::to_string(line.Runs) + "次搜索不完整" +
               (why.empty() ? "" : "（本次" + why + "）");
    }
    case AlertLineKind::Unreachable:
        return "搜索页无法访问：本次一页也没有读到";
    case AlertLineKind::Recovered:
        return "恢复正常：本次搜索完整";
    case AlertLineKind::Blocked:
        return "需要登录或验证：淘宝要求登录或验证，搜索已停止。请在浏览器中打开淘宝，"
               "登录或完成验证后点击“同步浏览器结果”";
    case AlertLineKind::Stale:
        return "已" + std::to_string(line.Runs) + "小时没有完整的搜索";
    case AlertLineKind::Reasons:
        return line.Text;
    }
    return {};
}

std::string AlertText(const TKeywordAlert& alert) {
    // Heading, keyword, IM name and minute, then one bulleted line per alert line in the order of
    // Lines.
    std::string text = std::string(kHeading) + "\n关键词：" + alert.KeyWord + "\n旺旺：" +
                       alert.UserName + "\n时间：" + Minutes(alert.Time);
    for (const auto& line : alert.Lines)
        text += "\n· " + AlertLineText(alert, line);
    return text;
}

std::string AlertJson(const TKeywordAlert& alert) {
    std::vector<JsonLine> lines;
    for (const auto& line : alert.Lines)
        lines.push_back(LineJson(line));
    // Ranks go through Rank, so a 0 becomes null. The finished robot text is embedded so a webhook
    // receiver can show it as it is.
    return JsonLine()
        .Add("alert", "keyword")
        .Add("UserName", alert.UserName)
        .Add("KeyWord", alert.KeyWord)
        .Add("Time", Seconds(alert.Time))
        .Add("PageLimit", alert.PageLimit)
        .Add("OwnCount", alert.OwnCount)
        .Add("AllCount", alert.AllCount)
        .Add("HighTop", Rank(alert.HighTop))
        .Add("PagesRead", alert.Outcome.PagesRead)
        .Add("PagesFailed", alert.Outcome.PagesFailed)
        .Add("Stopped", alert.Outcome.Stopped)
        .Add("Blocked", alert.Outcome.Blocked)
        .Add("lines", lines)
        .Add("text", AlertText(alert))
        .Str();
}

std::string TestAlertText(TDateTime now) {
    return std::string(kHeading) + "\n测试消息：提醒通道设置正确。\n时间：" + Minutes(now);
}

std::string TestAlertJson(TDateTime now) {
    return JsonLine()
        .Add("alert", "test")
        .Add("Time", Seconds(now))
        .Add("text", TestAlertText(now))
        .Str();
}

std::string HmacSha256Base64(std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // With an empty message data() may be null; a static byte gives HMAC a real pointer, while the
    // length 0 keeps it from being read.
    static const unsigned char kNothing = 0;
    const auto* data =
        message.empty() ? &kNothing : reinterpret_cast<const unsigned char*>(message.data());
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data, message.size(), digest,
             &size) == nullptr) {
        // An HMAC failure yields an empty string rather than an exception.
        return {};
    }
    return Base64(digest, size);
}

std::string DingTalkSign(std::int64_t timestampMs, std::string_view secret) {
    // The secret is both the key and part of the message: timestamp 1234 signs "1234\n" followed
    // by the secret.
    return HmacSha256Base64(secret, std::to_string(timestampMs) + "\n" + std::string(secret));
}

std::string FeishuSign(std::int64_t timestampS, std::string_view secret) {
    // Unlike DingTalk, the timestamp and secret form the key and the signed message is empty.
    return HmacSha256Base64(std::to_string(timestampS) + "\n" + std::string(secret), "");
}

TAlertPost BuildAlertPost(const TAlertChannel& channel, std::string_view text,
                          std::string_view json, std::int64_t unixMs) {
    TAlertPost post;
    post.Url = channel.Url;
    JsonLine textObject;
    textObject.Add("content", text);
    switch (channel.Kind) {
    case AlertKind::DingTalk:
        post.Body = JsonLine().Add("msgtype", "text").Add("text", textObject).Str();
        // With an empty secret the address goes out unsigned. The query is added after '?' or '&'
        // depending on whether the address already has one, and the signature is URL-encoded
        // because base64 can hold '+', '/' and '='.
        if (!channel.Secret.empty()) {
            post.Url += (post.Url.find('?') == std::string::npos ? "?" : "&");
            post.Url += "timestamp=" + std::to_string(unixMs) +
                        "&sign=" + UrlEncode(DingTalkSign(unixMs, channel.Secret), false);
        }
        break;
    case AlertKind::WeCom:
        post.Body = JsonLine().Add("msgtype", "text").Add("text", textObject).Str();
        break;
    case AlertKind::Feishu: {
        JsonLine body;
        if (!channel.Secret.empty()) {
            // Feishu signs seconds, so the milliseconds are cut down: 1234567 ms signs as 1234.
            const std::int64_t seconds = unixMs / 1000;
            body.Add("timestamp", std::to_string(seconds))
                .Add("sign", FeishuSign(seconds, channel.Secret));
        }
        // The timestamp and sign keys, when present, come first in the same object, before
        // msg_type and content.
        post.Body = body.Add("msg_type", "text").Add("content", JsonLine().Add("text", text)).Str();
        break;
    }
    case AlertKind::Webhook:
        // A webhook gets the JSON object unchanged and unsigned.
        post.Body = std::string(json);
        break;
    }
    return post;
}

bool RobotAccepted(AlertKind kind, long status, const std::string& body, std::string& why) {
    if (status < 200 || status > 299) {
        // A status of 0 is reported as no answer at all.
        why = status == 0 ? "没有回答" : "HTTP " + std::to_string(status);
        return false;
    }
    // For a webhook a 2xx status is enough; its body is not read.
    if (kind == AlertKind::Webhook) return true;
    simdjson::dom::parser parser;
    simdjson::dom::object answer;
    if (parser.parse(body).get_object().get(answer) != simdjson::SUCCESS) {
        why = "回答不是JSON";
        return false;
    }
    // DingTalk and WeCom answer errcode/errmsg, Feishu code/msg (older robots StatusCode).
    const char* codeKey = kind == AlertKind::Feishu ? "code" : "errcode";
    const char* messageKey = kind == AlertKind::Feishu ? "msg" : "errmsg";
    std::int64_t code = 0;
    if (answer[codeKey].get_int64().get(code) != simdjson::SUCCESS) {
        // Only Feishu falls back to StatusCode. When neither key holds an integer, the reason is
        // e.g. "回答里没有code".
        if (kind != AlertKind::Feishu ||
            answer["StatusCode"].get_int64().get(code) != simdjson::SUCCESS) {
            why = std::string("回答里没有") + codeKey;
            return false;
        }
    }
    // A code of 0 is taken as accepted, whether or not a message key is there.
    if (code == 0) return true;
    std::string_view message;
    if (answer[messageKey].get_string().get(message) != simdjson::SUCCESS) message = "";
    // E.g. errcode 310000 with message "keywords not in content" gives "errcode 310000 keywords
    // not in content", with the message cut to its first 120 bytes.
    why = std::string(codeKey) + " " + std::to_string(code) +
          (message.empty() ? "" : " " + std::string(message.substr(0, 120)));
    return false;
}

} // namespace sorvex
