// Typed errors of the core: database failures and text conversion failures.
#pragma once

#include <stdexcept>
#include <string>

namespace sorvex {

// A failure of the ranking database; the message is SQLite's own.
class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that cannot be converted (for example a bad percent escape in an address).
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A regular expression that does not compile; the message is the engine's.
class RegexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace sorvex
