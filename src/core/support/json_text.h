// JSON string literals for the program's JSON output (CLI lines, exports, test pages).
#pragma once

#include <string>
#include <string_view>

namespace sorvex {

// The quoted JSON string literal of a UTF-8 text: quote, backslash and control
// characters escaped, everything else as it is.
std::string JsonString(std::string_view text);
// The same literal appended to out.
void AppendJsonString(std::string& out, std::string_view text);

} // namespace sorvex
