// GBK/GB18030 decoding by the system's iconv, with the same policy as GbkToUtf8 and
// GbkToUtf8Strict: the reference the table-driven decoder is compared against.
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

} // namespace sorvex::test
