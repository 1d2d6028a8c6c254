#include "core/parse/gate_page.h"

#include "core/parse/page_text.h"
#include "core/support/regex.h"

#include <vector>

namespace sorvex {
namespace {

// A sign-in form: a password field, a form posted to a login address, or a title that
// asks for it.
const char* const kLoginMarks[] = {
    R"((?i)<input\b[^>]*\btype\s*=\s*["']?password)",
    R"((?i)<form\b[^>]*\baction\s*=\s*["']?[^"'\s>]*login)",
    R"((?i)<title>[^<]*(?:登录|登陆|sign\s*in|log\s*in))",
};

// A challenge: the words a check shows the shopper, or the names its scripts go by.
const char* const kVerifyMarks[] = {
    R"((?:验证码|滑动验证|安全验证|拖动滑块|按住滑块|请完成验证|访问验证))",
    R"((?i)(?:captcha|\bpunish\b|x5secdata|security[\s_-]*check|slide[\s_-]*to[\s_-]*verify))",
};

bool HasMark(std::string_view text, const char* pattern) {
    std::vector<std::string> groups;
    return CachedRegex(pattern).Find(text, 0, groups);
}

} // namespace

PageGate GateOfPage(std::string_view pageText) {
    if (pageText.empty() || !CutPageConfig(pageText).empty()) return PageGate::None;
    // A challenge page often has a form as well; the challenge is what the seller must pass.
    for (const char* mark : kVerifyMarks) {
        if (HasMark(pageText, mark)) return PageGate::Verify;
    }
    for (const char* mark : kLoginMarks) {
        if (HasMark(pageText, mark)) return PageGate::Login;
    }
    return PageGate::None;
}

} // namespace sorvex
