// MD5 message digests (RFC 1321) of byte strings and files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvex {

using TMD5Digest = std::array<std::uint8_t, 16>;

class MD5 {
public:
    MD5();
    ~MD5();
    void Update(const void* data, std::size_t size);
    // Finishes the digest and wipes the context.
    TMD5Digest Final();

private:
    void Transform(const std::uint8_t* block, std::size_t blocks);
    std::uint32_t state_[4];
    std::uint64_t length_ = 0;
    std::uint8_t buffer_[64];
    std::size_t buffered_ = 0;
};

TMD5Digest MD5Bytes(std::string_view data);

// Digest of a file read in 4096-byte blocks while other writers are kept out where the
// platform allows it; nothing when the file cannot be opened or read.
std::optional<TMD5Digest> MD5File(const std::string& path);

// 32 upper-case hexadecimal digits, first byte first.
std::string MD5Hex(const TMD5Digest& digest);

} // namespace sorvex
