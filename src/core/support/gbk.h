// UTF-8 <-> GBK, the code page of the database file, search keywords and older pages.
//
// Policy:
//  - Encoding uses GB18030, which gives every GBK character its GBK bytes and gives the
//    few characters GBK cannot hold a four-byte code instead of a "?", so no stored text
//    loses a character. Invalid UTF-8 input bytes become "?".
//  - Decoding (for display) turns every byte sequence that is not valid GBK/GB18030 into
//    U+FFFD and goes on with the next byte. The strict forms return nothing instead.
//  - Both directions read our own tables (gbk_table.h), made from iconv's GB18030 and
//    giving exactly its output, on every system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvex {

std::string Utf8ToGbk(std::string_view utf8);
std::string GbkToUtf8(std::string_view gbk);

std::optional<std::string> Utf8ToGbkStrict(std::string_view utf8);
std::optional<std::string> GbkToUtf8Strict(std::string_view gbk);

// Decodes a page body from the named charset ("gbk", "gb2312", "gb18030", "utf-8", ...,
// any letter case) to UTF-8; an empty or unknown name means GBK. Invalid sequences
// become U+FFFD.
std::string DecodeToUtf8(std::string_view bytes, std::string_view charset);
// The same appended to out, so a buffer kept by the caller is reused.
void AppendUtf8(std::string_view bytes, std::string_view charset, std::string& out);

// True when text is valid UTF-8 throughout.
bool IsUtf8(std::string_view text);

// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string SanitizeUtf8(std::string_view text);

} // namespace sorvex
