// How many reminder windows stand at once: past kMaxHintWindows the rest fold into one
// window, "另有 N 条提醒", that opens the reminder history; twenty keywords' reminders would
// otherwise cover the screen's edge for the whole run.
#pragma once

#include <cstddef>
#include <string>

namespace sorvex {

inline constexpr std::size_t kMaxHintWindows = 3;

class HintFold {
public:
    // A reminder is due while openWindows of its own kind stand: true when it goes into
    // the fold (its count grows) rather than a window of its own.
    bool Fold(std::size_t openWindows) {
        if (openWindows < kMaxHintWindows && folded_ == 0) return false;
        ++folded_;
        return true;
    }
    // The fold window closed: the next reminders open windows again.
    void Closed() { folded_ = 0; }
    std::size_t Folded() const { return folded_; }
    // The fold window's text.
    std::string Text() const;

private:
    std::size_t folded_ = 0;
};

} // namespace sorvex
