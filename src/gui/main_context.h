// What the main window owns for its whole life and hands to its pages: the program
// directory and settings, the run state of the search, and the status line.
#pragma once

#include "core/platform/settings.h"
#include "core/search/run_state.h"

#include <functional>
#include <string>

namespace sorvex {

struct TMainContext {
    std::string ProgramDir; // with a trailing separator
    Settings Config;
    TRunState Run;
    // Posts a status-line message (shown for three seconds; red when isError).
    std::function<void(const std::string& text, bool isError)> PostStatus;
};

} // namespace sorvex
