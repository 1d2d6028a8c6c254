// GBK/GB18030 decoding and encoding by the system's iconv, with the same policy as
// GbkToUtf8, Utf8ToGbk and their strict forms: the reference the table-driven codec is
// compared against.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvex::test {

// Each byte that starts no sequence iconv accepts becomes U+FFFD; decoding goes on with
// the next byte.
std::string IconvGbkToUtf8(std::string_view gbk);

// Nothing when any sequence is invalid or cut off.
std::optional<std::string> IconvGbkToUtf8Strict(std::string_view gbk);

// A sequence iconv cannot encode becomes "?": a valid UTF-8 sequence whole (a character
// without a code), else its first byte; encoding goes on after it.
std::string IconvUtf8ToGbk(std::string_view utf8);

// Nothing when any sequence cannot be encoded.
std::optional<std::string> IconvUtf8ToGbkStrict(std::string_view utf8);

} // namespace sorvex::test
