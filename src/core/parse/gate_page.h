// A page that stands where a result page should: the marketplace asks the session to sign
// in or to pass a verification check before it shows results. Such a page carries no
// page-config object; it is told from any other unreadable page by the marks of a login
// form or a challenge, so that the run can stop instead of asking again and again.
#pragma once

#include <string_view>

namespace sorvex {

enum class PageGate {
    None,   // a result page, or an unreadable page of another kind
    Login,  // a sign-in form
    Verify, // a verification challenge (slider, captcha, security check)
};

// What kind of gate the UTF-8 page text is. A page with a page-config object is never a
// gate, whatever its text says: a result page may well name a goods "验证码锁".
PageGate GateOfPage(std::string_view pageText);

} // namespace sorvex
