/*
 * Builds the command stored in the run entry, recognises whether a stored entry starts this
 * program, and derives the start-up tick from it.
 */
#include "core/platform/autostart.h"

#include "core/support/text.h"

namespace sorvex {

std::string RunEntryCommand(std::string_view programPath) {
    std::string command = "\"";
    command += programPath;
    command += "\" -autorun";
    return command;
}

// A containment test, so the quotes and " -autorun" around the path in the stored command do not
// matter.
bool RunEntryNamesProgram(std::string_view entry, std::string_view programPath) {
    return LowerAscii(entry).find(LowerAscii(programPath)) != std::string::npos;
}

bool ReadAutoStartState(const std::string& programPath) {
    const std::optional<std::string> entry = ReadRunEntry();
    return entry.has_value() && RunEntryNamesProgram(*entry, programPath);
}

} // namespace sorvex
