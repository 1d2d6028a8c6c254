/*
 * Wraps PCRE2 so patterns compile once and then match UTF-8 text that may hold invalid bytes.
 * Regex owns the compiled code, with JIT when available. Find returns the captures of one match
 * from a start offset, and FindAllFirstGroups repeats Find across the text. CachedRegex keeps one
 * compiled Regex per pattern text for the life of the program, and MatchFirstGroup reads group 1
 * through that cache.
 */
#include "core/support/regex.h"

#include "core/support/errors.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <map>
#include <mutex>

namespace sorvex {

struct Regex::Impl {
    pcre2_code* code = nullptr;
    bool jit = false;
};

Regex::Regex(std::string_view pattern) : impl_(std::make_unique<Impl>()) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    // UTF with invalid-UTF matching: pages may hold stray bytes, and a find-all loop
    // must not re-check the whole subject on every call.
    const uint32_t options = PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    // On failure, PCRE2 reports the error code and the offset in the pattern, and both go into the
    // RegexError text.
    impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                options, &error, &offset, nullptr);
    if (impl_->code == nullptr) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(error, buffer, sizeof buffer);
        throw RegexError(std::string(reinterpret_cast<char*>(buffer)) + " at offset " +
                         std::to_string(offset));
    }
    // A JIT failure is not an error: pcre2_match then uses the interpreter.
    impl_->jit = pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE) == 0;
}

Regex::~Regex() {
    if (impl_ && impl_->code) pcre2_code_free(impl_->code);
}

bool Regex::Find(std::string_view text, std::size_t start, std::vector<std::string>& groups,
                 std::size_t* matchEnd) const {
    groups.clear();
    if (start > text.size()) return false;
    // Match data is created on each call, so threads sharing one cached Regex share no match
    // buffers.
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(impl_->code, nullptr), &pcre2_match_data_free);
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    int rc = pcre2_match(impl_->code, subject, text.size(), start, 0, data.get(), nullptr);
    // A pattern that exhausts the JIT stack is retried once with the interpreter.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        rc = pcre2_match(impl_->code, subject, text.size(), start, PCRE2_NO_JIT, data.get(),
                         nullptr);
    }
    if (rc <= 0) return false;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
    const uint32_t count = pcre2_get_ovector_count(data.get());
    for (uint32_t i = 0; i < count; ++i) {
        // Groups beyond rc, or groups that did not take part in the match, become empty strings.
        // Index 0 holds the whole match.
        if (static_cast<int>(i) >= rc || ov[2 * i] == PCRE2_UNSET) {
            groups.emplace_back();
        } else {
            groups.emplace_back(text.substr(ov[2 * i], ov[2 * i + 1] - ov[2 * i]));
        }
    }
    if (matchEnd) *matchEnd = ov[1];
    return true;
}

std::vector<std::string> Regex::FindAllFirstGroups(std::string_view text) const {
    std::vector<std::string> found;
    std::vector<std::string> groups;
    std::size_t pos = 0;
    std::size_t end = 0;
    while (pos <= text.size() && Find(text, pos, groups, &end)) {
        found.push_back(groups.size() > 1 ? groups[1] : groups[0]);
        // An empty match ends where it began, so the search moves on by one byte. Without that
        // step the loop would never end.
        pos = end > pos ? end : pos + 1;
    }
    return found;
}

// A compile error propagates out of this function and leaves nothing in the cache.
const Regex& CachedRegex(std::string_view pattern) {
    // Node-based map: references stay valid while other patterns are added.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Regex>, std::less<>> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(pattern);
    if (it == cache.end()) {
        auto compiled = std::make_unique<Regex>(pattern);
        it = cache.emplace(std::string(pattern), std::move(compiled)).first;
    }
    return *it->second;
}

// An empty result means either no match, no capture group, or an empty capture; callers cannot
// tell these cases apart.
std::string MatchFirstGroup(std::string_view pattern, std::string_view text) {
    std::vector<std::string> groups;
    if (!CachedRegex(pattern).Find(text, 0, groups) || groups.size() < 2) return {};
    return groups[1];
}

} // namespace sorvex
