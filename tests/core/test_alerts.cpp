// Alert channels without a search: the settings, each robot kind's request and signature
// as the fake server receives it, and how each kind's answer is judged.
#include "core/alerts/alert_message.h"
#include "core/alerts/alert_sender.h"
#include "core/platform/alert_channel.h"
#include "core/platform/settings.h"
#include "core/support/text.h"
#include "support/fake_market.h"
#include "support/market_settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <simdjson.h>

namespace sorvex {
namespace {

// Computed apart from the program: printf '%s' "$ts\n$secret" | openssl dgst -sha256
// -hmac "$secret" -binary | base64 (DingTalk), and the empty message under the key
// "$ts\n$secret" (Feishu).
constexpr const char* kSecret = "SECabc123测试";
// A millisecond timestamp. DingTalk signs it as it is, and Feishu signs it divided by 1000, in
// seconds, as the checks at 313, 366 and 377 show.
constexpr std::int64_t kUnixMs = 1700000000000;
constexpr const char* kDingTalkSign = "PKoCUU/FpZXMuYomLoSQtwDcYSpd5KH+v7KILf9Py54=";
// The same signature as it appears in the query string, with '/', '+' and '=' percent-escaped. The
// check at 367 reads the decoded parameter, while 368 looks for this escaped form in the raw
// target.
constexpr const char* kDingTalkSignInUrl = "PKoCUU%2FFpZXMuYomLoSQtwDcYSpd5KH%2Bv7KILf9Py54%3D";
constexpr const char* kFeishuSign = "UrD98IObe+7f6UpiPTqYtP1p1R/6sWakvoq4T8qiM5M=";

// Both signing functions are checked against values computed outside the program. A change to the
// signed text or to the key then shows up here before any post is made.
TEST(AlertSignature, KnownTimestampAndSecret) {
    EXPECT_EQ(DingTalkSign(kUnixMs, kSecret), kDingTalkSign);
    EXPECT_EQ(FeishuSign(kUnixMs / 1000, kSecret), kFeishuSign);
}

// Returns the element's text, or a marker when the key is missing or holds no string. A wrong body
// then gives a readable EXPECT_EQ mismatch instead of stopping on a simdjson error.
std::string Str(simdjson::dom::element e) {
    std::string_view v;
    return e.get_string().get(v) == simdjson::SUCCESS ? std::string(v) : "<not a string>";
}

// An empty answer makes the route reply 204 with no body (see 342).
struct KindCase {
    AlertKind kind;
    std::string secret;
    std::string answer;
};

// Each kind posted to the fake robot: the address, the body's shape and the signature as
// the robot receives them.
TEST(AlertPost, EachKindAsItsRobotReceivesIt) {
    test::FakeMarket robot;
    const KindCase cases[] = {
        {AlertKind::DingTalk, kSecret, R"({"errcode":0,"errmsg":"ok"})"},
        {AlertKind::WeCom, "", R"({"errcode":0,"errmsg":"ok"})"},
        {AlertKind::Feishu, kSecret, R"({"code":0,"msg":"success","data":{}})"},
        {AlertKind::Webhook, "", ""},
    };
    // The text holds a newline and double quotes, so each kind's JSON escaping is exercised. The
    // checks at 363 and 380 compare after parsing, so they test the round trip.
    const std::string text = "【Sorvex提醒】\n关键词：钢琴 \"引号\"";
    // Only the Webhook kind posts this payload unchanged (383); the chat kinds wrap the text
    // instead.
    const std::string json = R"({"alert":"test","text":"x"})";
    for (const auto& c : cases) {
        SCOPED_TRACE(AlertKindName(c.kind));
        const std::string path = std::string("/robot/") + AlertKindName(c.kind);
        // The Webhook case answers 204 with an empty body and must still be Ok at 347, so a plain
        // webhook is judged by its status alone.
        robot.SetRoute(path, test::RobotAnswer(c.answer, c.answer.empty() ? 204 : 200));
        robot.ClearRequests();
        // The token in the configured URL must reach the robot (354). DingTalk's timestamp and
        // sign are added after it, which is why 368 searches for "&sign=".
        const TAlertChannel channel{1, c.kind, robot.Url(path + "?access_token=tok"), c.secret};
        const TAlertSendResult result =
            SendAlert(channel, BuildAlertPost(channel, text, json, kUnixMs), 2000);
        EXPECT_TRUE(result.Ok) << result.Why;
        EXPECT_EQ(result.Host, "127.0.0.1");
        const auto requests = robot.RequestsTo(path);
        ASSERT_EQ(requests.size(), 1u);
        const auto& r = requests[0];
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.Header("Content-Type"), "application/json; charset=utf-8");
        EXPECT_EQ(r.Param("access_token"), "tok");

        simdjson::dom::parser parser;
        simdjson::dom::element body;
        ASSERT_EQ(parser.parse(r.body).get(body), simdjson::SUCCESS) << r.body;
        switch (c.kind) {
        case AlertKind::DingTalk:
        case AlertKind::WeCom:
            EXPECT_EQ(Str(body["msgtype"]), "text");
            EXPECT_EQ(Str(body["text"]["content"]), text);
            // The body holds exactly two keys. DingTalk's signature travels in the query and never
            // in the body.
            EXPECT_EQ(body.get_object().size(), 2u);
            if (c.kind == AlertKind::DingTalk) {
                EXPECT_EQ(r.Param("timestamp"), "1700000000000");
                EXPECT_EQ(r.Param("sign"), kDingTalkSign);
                EXPECT_NE(r.target.find(std::string("&sign=") + kDingTalkSignInUrl),
                          std::string::npos)
                    << r.target;
            } else {
                // With no secret, WeCom carries a sign neither in a header nor in the query.
                EXPECT_FALSE(r.HasHeader("sign"));
                EXPECT_EQ(r.target.find("sign="), std::string::npos);
            }
            break;
        // Feishu carries both the timestamp, in seconds, and the signature as strings inside the
        // body.
        case AlertKind::Feishu:
            EXPECT_EQ(Str(body["timestamp"]), "1700000000");
            EXPECT_EQ(Str(body["sign"]), kFeishuSign);
            EXPECT_EQ(Str(body["msg_type"]), "text");
            EXPECT_EQ(Str(body["content"]["text"]), text);
            break;
        case AlertKind::Webhook:
            EXPECT_EQ(r.body, json);
            break;
        }
    }
}

struct AnswerCase {
    const char* name;
    AlertKind kind;
    test::FakeFault answer;
    bool ok;
    // Compared as a prefix at 428, so detail may follow it. An empty value checks nothing.
    std::string why; // the reason's start
};

// A robot's error code is a failure, retried once; an accepted one is sent once.
TEST(AlertPost, RobotAnswersJudged) {
    // Each kind is judged by its own field: errcode for DingTalk and WeCom, and code for Feishu,
    // whose StatusCode shape also passes. A Webhook is judged only by its HTTP status, so any 200
    // body is accepted.
    const AnswerCase cases[] = {
        {"dingtalk ok", AlertKind::DingTalk, test::RobotAnswer(R"({"errcode":0,"errmsg":"ok"})"),
         true, ""},
        {"dingtalk sign", AlertKind::DingTalk,
         test::RobotAnswer(R"({"errcode":310000,"errmsg":"sign not match"})"), false,
         "errcode 310000 sign not match"},
        {"wecom bad key", AlertKind::WeCom,
         test::RobotAnswer(R"({"errcode":93000,"errmsg":"invalid webhook url"})"), false,
         "errcode 93000"},
        {"feishu ok", AlertKind::Feishu, test::RobotAnswer(R"({"code":0,"msg":"success"})"), true,
         ""},
        {"feishu sign", AlertKind::Feishu,
         test::RobotAnswer(R"({"code":19021,"msg":"sign match fail"})"), false,
         "code 19021 sign match fail"},
        {"feishu old shape", AlertKind::Feishu, test::RobotAnswer(R"({"StatusCode":0})"), true, ""},
        {"not json", AlertKind::WeCom, test::RobotAnswer("<html>busy</html>"), false,
         "回答不是JSON"},
        {"no code", AlertKind::DingTalk, test::RobotAnswer("{}"), false, "回答里没有errcode"},
        {"server error", AlertKind::Webhook, test::RobotAnswer("{}", 500), false, "HTTP 500"},
        {"webhook ok", AlertKind::Webhook, test::RobotAnswer("anything", 200), true, ""},
    };
    test::FakeMarket robot;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        robot.SetRoute("/hook", c.answer);
        robot.ClearRequests();
        // The secret and the token are distinctive strings, so 431–433 can prove the shown failure
        // text leaks neither of them nor the path.
        const TAlertChannel channel{1, c.kind, robot.Url("/hook?access_token=tok"), "s3cret"};
        const auto result = SendAlert(channel, BuildAlertPost(channel, "t", "{}", kUnixMs), 2000);
        EXPECT_EQ(result.Ok, c.ok);
        EXPECT_EQ(result.Why.substr(0, c.why.size()), c.why);
        // A rejected send is tried a second time, giving two requests. An accepted send gives one.
        EXPECT_EQ(robot.RequestsTo("/hook").size(), c.ok ? 1u : 2u);
        const std::string shown = AlertFailureText(result);
        EXPECT_EQ(shown.find("s3cret"), std::string::npos);
        EXPECT_EQ(shown.find("tok"), std::string::npos);
        EXPECT_EQ(shown.find("/hook"), std::string::npos);
    }
}

TEST(AlertPost, UnreachableRobotFailsWithItsHostOnly) {
    // Nothing listens on the discard port of this machine.
    const TAlertChannel channel{1, AlertKind::WeCom, "http://127.0.0.1:9/send?key=k", ""};
    const auto result = SendAlert(channel, BuildAlertPost(channel, "t", "{}", kUnixMs), 2000);
    EXPECT_FALSE(result.Ok);
    // The failure text names only the host and a short reason, never the port, path or key.
    EXPECT_EQ(AlertFailureText(result), "提醒发送失败（127.0.0.1）：无法连接");
}

TEST(AlertChannel, UrlHostShowsNoTokenOrPath) {
    // The cases drop the query, the path, the user info and the port. They keep an IPv6 address in
    // its brackets and accept a URL with no scheme.
    const std::pair<const char*, const char*> cases[] = {
        {"https://oapi.dingtalk.com/robot/send?access_token=abc", "oapi.dingtalk.com"},
        {"https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=k", "qyapi.weixin.qq.com"},
        {"http://user:pw@127.0.0.1:8080/hook", "127.0.0.1"},
        {"http://[::1]:9000/x", "[::1]"},
        {"example.com/path", "example.com"},
    };
    for (const auto& [url, host] : cases)
        EXPECT_EQ(UrlHost(url), host) << url;
}

TEST(AlertChannel, SettingsReadAndSaveTheSections) {
    test::TempDir dir;
    // The sections come out of order. Kind names match without regard to case, and a trailing ";
    // comment" is cut from the URL. An unknown kind (telegram), a missing URL (feishu) and
    // "Alert05" each yield no channel.
    dir.WriteFile("sorvex.ini",
                  test::MarketSettings(
                      "127.0.0.1:1",
                      "[Alerts]\nRankDrop=4\nRankRise=2\nFailStreak=0\n"
                      "[Alert2]\nKind=WeCom\nUrl=http://127.0.0.1:1/w?key=k\n"
                      "[Alert1]\nKind=dingtalk\nUrl=http://127.0.0.1:1/d ; comment\nSecret=SEC1\n"
                      "[Alert3]\nKind=telegram\nUrl=http://127.0.0.1:1/t\n"
                      "[Alert4]\nKind=feishu\n"
                      "[Alert05]\nKind=webhook\nUrl=http://127.0.0.1:1/z\n"));
    Settings s = LoadSettings(dir.path());
    EXPECT_EQ(s.RankDrop, 4);
    EXPECT_EQ(s.RankRise, 2);
    EXPECT_EQ(s.FailStreak, 0);
    // Channels come back ordered by number, not by their order in the file.
    const std::vector<TAlertChannel> expected = {
        {1, AlertKind::DingTalk, "http://127.0.0.1:1/d", "SEC1"},
        {2, AlertKind::WeCom, "http://127.0.0.1:1/w?key=k", ""},
    };
    EXPECT_EQ(s.AlertChannels, expected);

    std::vector<TAlertChannel> saved = {{7, AlertKind::Feishu, "http://127.0.0.1:1/f", "S"},
                                        {0, AlertKind::Webhook, "http://127.0.0.1:1/h", ""}};
    // Saving renumbers the channels from 1 in list order and writes the numbers back into the
    // vector, so 7 and 0 become 1 and 2.
    ASSERT_TRUE(SaveAlertChannels(dir.path(), saved));
    EXPECT_EQ(saved[0].Number, 1);
    EXPECT_EQ(saved[1].Number, 2);
    s = LoadSettings(dir.path());
    EXPECT_EQ(s.AlertChannels, saved);
    EXPECT_EQ(s.SearchHost, "127.0.0.1:1"); // other sections stay
    EXPECT_EQ(s.RankRise, 2);
    // Alert sections that are not in the saved list, such as Alert3, are removed from the file.
    EXPECT_EQ(dir.ReadFile("sorvex.ini").find("Alert3"), std::string::npos);

    // An empty folder gives the defaults: no channels, RankRise 0 and FailStreak 3.
    const Settings defaults = LoadSettings(test::TempDir().path());
    EXPECT_TRUE(defaults.AlertChannels.empty());
    EXPECT_EQ(defaults.RankRise, 0);
    EXPECT_EQ(defaults.FailStreak, 3);
}

} // namespace
} // namespace sorvex
