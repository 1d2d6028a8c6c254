// The maker's ad list as the server might send it: any text, read into the twenty entries
// without overrunning them; a bad escape stops the reading with the earlier entries kept.
#include "core/support/errors.h"
#include "core/update/ad_list.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sorvex;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TBottomAdList list;
    list.Count = 1;
    list.Items[0].Url = "http://127.0.0.1/";
    try {
        (void)ParseAdList(list, text);
    } catch (const ConvertError&) {
    }
    if (list.Count < 1 || list.Count > 20) __builtin_trap();
    for (int i = 1; i < list.Count; ++i) {
        if (list.Items[static_cast<std::size_t>(i)].Url.empty()) __builtin_trap();
    }
    return 0;
}
