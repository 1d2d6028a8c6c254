// Response bodies to UTF-8 text: the charset the response declares, else the one the page
// declares in a meta tag, else GBK (older pages declare nothing). The fetcher and every
// offline reader of saved pages (the CLI, the fuzz target, the benchmark) decode here, so a
// page reads the same whichever way it arrives.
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
// become U+FFFD. Gives exactly what DecodeToUtf8 gives for the chosen charset.
std::string DecodePageBody(std::string_view body, std::string_view responseCharset);
// The same appended to out, so a buffer kept by the caller is reused.
void AppendPageBody(std::string_view body, std::string_view responseCharset, std::string& out);

// A body as the fetcher hands it on: DecodePageBody with the charset named in a
// Content-Type header value; "" for an empty body.
std::string BodyToText(std::string_view body, std::string_view contentType);

// A result page as the search reads it: the bytes up to the first NUL, decoded by
// DecodePageBody, every line ended with CR LF.
std::string ResultPageText(std::string_view body, std::string_view responseCharset);
// The bytes of a body ResultPageText decodes: those before the first NUL.
std::string_view ResultPageBytes(std::string_view body);

} // namespace sorvex
