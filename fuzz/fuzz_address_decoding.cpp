// Address texts: %-decoding (a bad escape is an error, never a crash), encoding and decoding
// back to the same bytes, and the split of an address into scheme, host and path.
#include "core/net/url_parts.h"
#include "core/support/errors.h"
#include "core/support/text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sorvex;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        (void)UrlDecode(text);
    } catch (const ConvertError&) {
    }
    for (bool blanksAsPlus : {true, false}) {
        if (UrlDecode(UrlEncode(text, blanksAsPlus)) != text) __builtin_trap();
    }
    if (const auto url = SplitUrl(text)) {
        if (url->scheme != "http" && url->scheme != "https") __builtin_trap();
        if (url->path.empty()) __builtin_trap();
    }
    return 0;
}
