#include "support/gbk_reference.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace sorvex::test {
namespace {

class Decoder {
public:
    Decoder() : cd_(iconv_open("UTF-8", "GB18030")) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error("iconv cannot convert GB18030 to UTF-8");
        }
    }
    ~Decoder() { iconv_close(cd_); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // False when strict and a sequence is bad; otherwise every bad byte gives U+FFFD.
    bool Run(std::string_view input, std::string& out, bool strict) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.clear();
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        char buffer[8192];
        while (inLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t rc = iconv(cd_, &in, &inLeft, &dst, &dstLeft);
            out.append(buffer, dst - buffer);
            if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
            if (strict) return false;
            out += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return true;
    }

private:
    iconv_t cd_;
};

Decoder& ThreadDecoder() {
    thread_local Decoder decoder;
    return decoder;
}

} // namespace

std::string IconvGbkToUtf8(std::string_view gbk) {
    std::string out;
    ThreadDecoder().Run(gbk, out, false);
    return out;
}

std::optional<std::string> IconvGbkToUtf8Strict(std::string_view gbk) {
    std::string out;
    if (!ThreadDecoder().Run(gbk, out, true)) return std::nullopt;
    return out;
}

} // namespace sorvex::test
