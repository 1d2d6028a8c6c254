// The server's signed file list (plist.txt): what each file of a release is, and proof that
// the list comes from the maker. The format is described in docs/update.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

struct TUpdateEntry {
    std::string Md5;    // 32 upper-case hex digits, compared with the local list
    std::string Sha256; // 64 lower-case hex digits, checked after the download
    std::uint64_t Size = 0;
    bool Executable = false;
    std::string Path; // below the program directory, "/" between folders
};

struct TUpdateList {
    std::string Version;
    std::vector<TUpdateEntry> Files;
};

// The whole list or nothing: a malformed line or an unsafe path refuses all of it, and
// error (when given) says why.
std::optional<TUpdateList> ParseUpdateList(std::string_view text, std::string* error = nullptr);

// A path the list may name: relative, "/" only, no "." or ".." part, no drive, no
// backslash, no control character, and never the database file or the updater's own folder.
bool IsSafeUpdatePath(std::string_view path);

// True when signatureHex (128 hex digits) is a valid Ed25519 signature of text under the
// public key publicKeyHex (64 hex digits, the raw 32-byte key).
bool VerifyUpdateSignature(std::string_view text, std::string_view signatureHex,
                           std::string_view publicKeyHex);

// SHA-256 of bytes as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

// Hex digits to bytes; nothing when the text is not an even run of hex digits.
std::optional<std::string> HexToBytes(std::string_view hex);
std::string BytesToHex(std::string_view bytes);

} // namespace sorvex
