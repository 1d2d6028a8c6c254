/*
 * Converts between GB18030 and UTF-8 through iconv, keeping one converter per thread in each
 * direction, as the reference the table-driven codec is checked against. Decoder and Encoder run
 * the same loop: convert as much as fits an 8 KiB buffer and append it; on a conversion error
 * either stop (strict) or write a replacement, step past the bad input and reset the converter's
 * state. The lenient encoder asks a second, UTF-8 to UTF-32LE converter how long the failing
 * sequence is, so that a whole unencodable character becomes a single "?".
 */
#include "support/gbk_reference.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace sorvex::test {
namespace {

class Decoder {
public:
    // iconv_open reports failure as (iconv_t)-1, not null, hence the cast compare; the throw
    // reaches the caller on a thread's first call of ThreadDecoder.
    Decoder() : cd_(iconv_open("UTF-8", "GB18030")) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error("iconv cannot convert GB18030 to UTF-8");
        }
    }
    ~Decoder() { iconv_close(cd_); }
    // Copies are deleted because each object owns the descriptor its destructor closes.
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // False when strict and a sequence is bad; otherwise every bad byte gives U+FFFD.
    bool Run(std::string_view input, std::string& out, bool strict) {
        // The converter is reused across calls on this thread, so any state left by the previous
        // input is cleared first.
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
            // E2BIG only means the buffer filled: the loop appends it and carries on. Other errors
            // (EILSEQ for an invalid sequence, EINVAL for one cut off at the end) fall through.
            if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
            if (strict) return false;
            out += "\xEF\xBF\xBD";
            // Exactly one byte is skipped, so a lead byte cut off at the end of the input gives
            // one U+FFFD and the following bytes are tried afresh.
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
    // Each thread gets its own converter, created on first use, so tests converting in parallel
    // never share iconv state.
    thread_local Decoder decoder;
    return decoder;
}

// How many bytes iconv reads as one UTF-8 sequence at the front of text (asked of its
// UTF-8 to UTF-32 converter, so the reference does not lean on our own UTF-8 check); 0
// when no prefix of up to four bytes is one.
std::size_t IconvSequenceLength(std::string_view text) {
    // Opened once per thread and kept for the thread's lifetime.
    static thread_local const iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    // Tries prefixes of growing length and returns the first that converts fully. For the three
    // bytes of one CJK character, lengths 1 and 2 fail as cut off and 3 succeeds.
    for (std::size_t len = 1; len <= 4 && len <= text.size(); ++len) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = len;
        char buffer[8];
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        if (iconv(cd, &in, &inLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) &&
            inLeft == 0) {
            return len;
        }
    }
    return 0;
}

class Encoder {
public:
    Encoder() : cd_(iconv_open("GB18030", "UTF-8")) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error("iconv cannot convert UTF-8 to GB18030");
        }
    }
    ~Encoder() { iconv_close(cd_); }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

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
            // As in the decoder, only a full buffer continues without a replacement.
            if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
            if (strict) return false;
            out += '?';
            // Measured at the failing position: a valid UTF-8 character iconv cannot encode is
            // skipped whole and yields one "?"; a malformed byte measures 0 and is skipped alone.
            const std::size_t len = IconvSequenceLength(std::string_view(in, inLeft));
            const std::size_t skip = len == 0 ? 1 : len;
            in += skip;
            inLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return true;
    }

private:
    iconv_t cd_;
};

Encoder& ThreadEncoder() {
    thread_local Encoder encoder;
    return encoder;
}

} // namespace

// Run's result is ignored because it is only false in strict mode.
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

std::string IconvUtf8ToGbk(std::string_view utf8) {
    std::string out;
    ThreadEncoder().Run(utf8, out, false);
    return out;
}

std::optional<std::string> IconvUtf8ToGbkStrict(std::string_view utf8) {
    std::string out;
    if (!ThreadEncoder().Run(utf8, out, true)) return std::nullopt;
    return out;
}

} // namespace sorvex::test
