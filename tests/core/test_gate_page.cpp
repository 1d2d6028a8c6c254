// Telling a sign-in or verification page from a result page and from any other page that
// cannot be read: the marks are checked on pages written here, the fake marketplace's own
// gate pages included.
#include "core/parse/gate_page.h"
#include "support/fake_scenario.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

// Checks GateOfPage's order of marks as well as each mark alone: a challenge beside a sign-in form
// yields Verify, and a page holding the page config yields None even with a password field and a
// sign-in title.
TEST(GatePage, MarksOfASignInFormOrAChallenge) {
    // The script that marks a result page; the case that appends it expects None although that
    // page also carries Login marks.
    const std::string config = "<script>g_page_config = {\"mods\":{}};</script>";
    // One case per rule: the rule's words name the case on failure, the page is the input and gate
    // is the expected answer.
    const struct {
        const char* rule;
        std::string page;
        PageGate gate;
    } cases[] = {
        {"a password field is a sign-in form",
         R"(<html><form method="post"><input name="u"><INPUT Type='Password' name="p"></form>)",
         PageGate::Login},
        {"a form posted to a login address",
         R"(<form id="f" action="https://login.example.com/member/login.jhtml?r=1"></form>)",
         PageGate::Login},
        {"a title that asks to sign in", "<html><head><title>淘宝网 - 登录</title></head></html>",
         PageGate::Login},
        {"the slider words of a check", "<div>请按住滑块，拖动到最右边</div>", PageGate::Verify},
        {"a captcha script", R"(<script src="//g.example.com/AWSC/nocaptcha.js"></script>)",
         PageGate::Verify},
        {"the punish page's name", R"(<script>var url = "/punish?x5secdata=ab";</script>)",
         PageGate::Verify},
        {"a challenge wins over its form",
         R"(<form action="/login"><input type="password"></form><p>请完成验证</p>)",
         PageGate::Verify},
        {"a result page is never a gate, whatever a goods is called",
         "<title>验证码锁_登录</title>" + config + "<input type=password>", PageGate::None},
        {"an error page without marks is only unreadable",
         "<html><body>502 Bad Gateway</body></html>", PageGate::None},
        {"the word password in text is no form", "<p>Forgot your password? Ask us.</p>",
         PageGate::None},
        {"a form to somewhere else is no sign-in", R"(<form action="/search"><input></form>)",
         PageGate::None},
        {"an empty answer", "", PageGate::None},
        {"the fake marketplace's sign-in page", test::RenderGatePage("login"), PageGate::Login},
        {"the fake marketplace's check", test::RenderGatePage("verify"), PageGate::Verify},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ rather than ASSERT_EQ, so every case runs and each wrong answer is reported
        // under its own rule.
        EXPECT_EQ(GateOfPage(c.page), c.gate) << c.rule;
    }
}

} // namespace
} // namespace sorvex
