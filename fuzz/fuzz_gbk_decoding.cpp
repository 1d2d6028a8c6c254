// Any bytes decoded as GBK/GB18030 by our tables and by iconv: the same UTF-8 from the
// lenient form, and the same text or the same refusal from the strict one.
#include "core/support/gbk.h"
#include "support/gbk_reference.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (sorvex::GbkToUtf8(bytes) != sorvex::test::IconvGbkToUtf8(bytes)) __builtin_trap();
    if (sorvex::GbkToUtf8Strict(bytes) != sorvex::test::IconvGbkToUtf8Strict(bytes)) {
        __builtin_trap();
    }
    return 0;
}
