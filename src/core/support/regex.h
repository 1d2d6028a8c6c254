// Perl-style regular expressions on PCRE2: dot matches line breaks, "(?i)" inline flag,
// lazy quantifiers; each pattern is compiled once and kept.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

class Regex {
public:
    // Throws RegexError when the pattern does not compile.
    explicit Regex(std::string_view pattern);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // Finds the first match at or after byte offset start. On a match, groups[0] is the
    // whole match and groups[i] group i (empty for a group that took no part).
    // matchEnd receives the byte offset just past the match.
    bool Find(std::string_view text, std::size_t start, std::vector<std::string>& groups,
              std::size_t* matchEnd = nullptr) const;

    // Every match's group 1 (or the whole match when the pattern has no group).
    std::vector<std::string> FindAllFirstGroups(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The compiled form of a pattern, shared from a process-wide cache.
const Regex& CachedRegex(std::string_view pattern);

// Group 1 of the first match of pattern in text, or "" when there is no match or the
// group takes no part. A pattern that does not compile throws RegexError.
std::string MatchFirstGroup(std::string_view pattern, std::string_view text);

} // namespace sorvex
