// Result-page bodies to UTF-8 text: the charset the response declares, else the one the
// page declares in a meta tag, else GBK (older pages declare nothing).
#pragma once

#include <string>
#include <string_view>

namespace sorvex {

// The charset parameter of a Content-Type header value ("text/html; charset=GBK" gives
// "GBK"); "" when there is none.
std::string CharsetFromContentType(std::string_view contentType);

// The charset a page declares in a meta tag near its start (<meta charset="utf-8"> or
// <meta http-equiv="Content-Type" content="text/html; charset=gbk">); "" when none.
std::string DeclaredCharset(std::string_view body);

// The body as UTF-8. responseCharset wins when it is not empty; invalid sequences
// become U+FFFD.
std::string DecodePageBody(std::string_view body, std::string_view responseCharset);

} // namespace sorvex
