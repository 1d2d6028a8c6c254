// sorvex-cli update [--check]: the update client without a window. Every notification is
// one JSON line; a new program file is put in place at once (there is no one to ask).
#include "cli/cli_context.h"
#include "core/platform/settings.h"
#include "core/support/json_line.h"
#include "core/support/log.h"
#include "core/support/run_host.h"
#include "core/update/updater.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace sorvex::cli {
namespace {

// Formats a notice code as 0x and eight upper-case hex digits, for example 255 as 0x000000FF; the
// 16-byte buffer holds those ten characters and the terminator.
std::string Hex32(std::uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", code);
    return text;
}

// The running program file's name.
std::string OwnFileName() {
    std::error_code ec;
    // Reading the /proc link can fail; the fixed name sorvex-cli is returned then, and otherwise
    // only the file name, without its directory.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("sorvex-cli") : self.filename().string();
}

struct UpdateOptions {
    bool checkOnly = false;
    // Empty means the running program file.
    std::string program;
};

// Each early skip prints one skipped line and leaves the exit code as it was; a failed check, a
// failed swap or a file not put in place sets it to 1.
void RunUpdate(const UpdateOptions& options, CliContext& context) {
    const std::string dir = context.ProgramDirectory();
    const Settings settings = LoadSettings(dir);
    const std::string program = options.program.empty() ? OwnFileName() : options.program;
    if (!UpdatesAllowed(dir)) {
        std::cout << JsonLine().Add("skipped", "updates come from the package manager").Str()
                  << '\n';
        return;
    }
    TUpdateJob job;
    job.ProgramDir = dir;
    job.ProgramName = program;
    job.ListUrl = PrepareUpdate(dir, program, settings);
    job.PublicKeyHex = settings.UpdateKey;
    job.CaFile = settings.CaFilePath();
    job.CheckOnly = options.checkOnly;
    // The address comes from PrepareUpdate; an empty one means there is nowhere to check, which is
    // reported on stdout and not counted as a failure.
    if (job.ListUrl.empty()) {
        std::cout << JsonLine().Add("skipped", "no update address").Str() << '\n';
        return;
    }
    NullRunHost host;
    // Every notice from the check becomes one JSON line, with its code in hex, as it arrives.
    const std::uint32_t result = RunUpdateCheck(job, host, [](const UpdateNotice& notice) {
        std::cout << JsonLine()
                         .Add("code", Hex32(notice.code))
                         .Add("value", notice.value)
                         .Add("text", notice.text)
                         .Str()
                  << '\n';
    });
    // Only kUpdateOk and kUpdateRestart go on; any other result ends the command as a failed
    // check.
    if (result != kUpdateOk && result != kUpdateRestart) {
        context.exitCode = 1;
        return;
    }
    // With --check the differing files are only reported; nothing is finished or swapped.
    if (options.checkOnly) return;
    std::vector<std::string> notApplied;
    // A message from UpdateFinished means a new program file is waiting; it is swapped in without
    // asking, and the restart line says whether that worked.
    if (const auto message = UpdateFinished(result, dir, program, &notApplied)) {
        const bool swapped = SwapInUpdate(dir, program);
        std::cout << JsonLine().Add("restart", *message).Add("swapped", swapped).Str() << '\n';
        if (!swapped) context.exitCode = 1;
    }
    // Downloaded and verified is not updated: a file left out keeps the old one in place.
    for (const auto& file : notApplied)
        LogWarn("update: " + file + " could not be put in place");
    if (!notApplied.empty()) context.exitCode = 1;
}

} // namespace

void RegisterUpdateCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand(
        "update", "Check for a new release (signed list) and apply it; --check only reports");
    auto options = std::make_shared<UpdateOptions>();
    cmd->add_flag("--check", options->checkOnly, "Only report the files that differ");
    cmd->add_option("--program", options->program,
                    "The program file to update as the running one (default: this program)");
    cmd->callback([options, &context] { RunUpdate(*options, context); });
}

} // namespace sorvex::cli
