/*
 * Reads and checks the updater's file list: a text whose first meaningful line is the header,
 * followed by "version" and "file" lines. ParseUpdateList splits the lines and hands each "file"
 * line to ParseFileLine, which checks the hashes, size and mode, and the relative path through
 * IsSafeUpdatePath. VerifyUpdateSignature checks an Ed25519 signature over the list text with
 * OpenSSL, and the hex helpers convert keys, signatures and digests.
 */
#include "core/update/update_list.h"

#include "core/store/rank_store.h"
#include "core/support/text.h"

#include <openssl/evp.h>

#include <memory>

namespace sorvex {
namespace {

// Must be the first line that is neither blank nor a comment.
constexpr std::string_view kHeader = "sorvex-update 1";

bool IsHex(std::string_view text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

// Splits off the next blank-separated word.
std::string_view NextWord(std::string_view& rest) {
    // Splits at the first blank only: "a  b" gives "a" and leaves " b", whose next word is empty.
    const auto end = rest.find(' ');
    const auto word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return word;
}

bool Fail(std::string* error, std::string why) {
    if (error != nullptr) *error = std::move(why);
    return false;
}

// The rest of a file line holds the MD5, the SHA-256, the size and the mode, then the path as
// everything left over, so the path may contain blanks.
bool ParseFileLine(std::string_view rest, TUpdateEntry& entry, std::string* error) {
    const auto md5 = NextWord(rest);
    const auto sha = NextWord(rest);
    const auto size = NextWord(rest);
    const auto mode = NextWord(rest);
    if (md5.size() != 32 || !IsHex(md5)) return Fail(error, "bad MD5");
    if (sha.size() != 64 || !IsHex(sha)) return Fail(error, "bad SHA-256");
    // Fifteen digits at most keep the value far below the range of unsigned long long, so
    // std::stoull below cannot overflow.
    if (size.empty() || size.size() > 15 ||
        size.find_first_not_of("0123456789") != std::string_view::npos) {
        return Fail(error, "bad size");
    }
    if (mode != "x" && mode != "-") return Fail(error, "bad mode");
    if (!IsSafeUpdatePath(rest)) return Fail(error, "unsafe path: " + std::string(rest));
    // MD5 is stored in upper case and SHA-256 in lower case, whatever case the list used.
    entry.Md5 = UpperAscii(md5);
    entry.Sha256 = LowerAscii(sha);
    entry.Size = std::stoull(std::string(size));
    entry.Executable = mode == "x";
    entry.Path = std::string(rest);
    return true;
}

} // namespace

bool IsSafeUpdatePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, DEL, backslashes and colons are refused anywhere in the path.
        if (byte < 0x20 || byte == 0x7f || c == '\\' || c == ':') return false;
    }
    std::string_view rest = path;
    while (true) {
        const auto slash = rest.find('/');
        const auto part = rest.substr(0, slash);
        // Empty, "." and ".." parts are refused, which also rules out "a//b" and a trailing "/".
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) break;
        rest = rest.substr(slash + 1);
    }
    // The seller's data and the updater's working folder are never replaced from outside.
    const std::string lower = LowerAscii(path);
    // Names are compared in lower case, so any other casing of a protected name is refused too.
    if (lower == LowerAscii(RankStore::kFileName) || lower == "sorvex.ini") return false;
    if (lower == "temp" || lower.rfind("temp/", 0) == 0) return false;
    return true;
}

std::optional<TUpdateList> ParseUpdateList(std::string_view text, std::string* error) {
    TUpdateList list;
    bool headerSeen = false;
    std::size_t at = 0;
    int lineNo = 0;
    // The <= lets a last line without a newline be read; after a final newline it yields one empty
    // line, which is skipped.
    while (at <= text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blank lines and lines starting with "#" are skipped before the header as well as after
        // it.
        if (line.empty() || line.front() == '#') continue;
        if (!headerSeen) {
            if (line != kHeader) {
                Fail(error, "the list does not start with \"" + std::string(kHeader) + "\"");
                return std::nullopt;
            }
            headerSeen = true;
            continue;
        }
        std::string_view rest = line;
        const auto keyword = NextWord(rest);
        if (keyword == "version") {
            // A repeated version line replaces the earlier value.
            list.Version = std::string(rest);
        } else if (keyword == "file") {
            TUpdateEntry entry;
            std::string why;
            if (!ParseFileLine(rest, entry, &why)) {
                Fail(error, "line " + std::to_string(lineNo) + ": " + why);
                return std::nullopt;
            }
            list.Files.push_back(std::move(entry));
        } else {
            Fail(error, "line " + std::to_string(lineNo) + ": unknown entry");
            return std::nullopt;
        }
    }
    if (!headerSeen) {
        Fail(error, "empty list");
        return std::nullopt;
    }
    return list;
}

bool VerifyUpdateSignature(std::string_view text, std::string_view signatureHex,
                           std::string_view publicKeyHex) {
    const auto key = HexToBytes(Trim(publicKeyHex));
    const auto signature = HexToBytes(Trim(signatureHex));
    // An Ed25519 public key is 32 bytes and a signature 64. Any other length, an odd length or a
    // non-hex digit fails before OpenSSL is called.
    if (!key || key->size() != 32 || !signature || signature->size() != 64) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(key->data()),
                                    key->size()),
        &EVP_PKEY_free);
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 signs the message itself, so no digest is named and verification is done in one
    // EVP_DigestVerify call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                            signature->size(), reinterpret_cast<const unsigned char*>(text.data()),
                            text.size()) == 1;
}

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return BytesToHex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::optional<std::string> HexToBytes(std::string_view hex) {
    if (hex.size() % 2 != 0 || !IsHex(hex)) return std::nullopt;
    // Used only after IsHex has passed: OR with 0x20 lowers A-F, so both cases map to 10..15.
    auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1])));
    }
    return bytes;
}

std::string BytesToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 15]);
    }
    return hex;
}

} // namespace sorvex
