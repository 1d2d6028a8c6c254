// sorvex-cli md5 FILE...: the digests the updater lists, one "HEX  FILE" line per file.
#include "cli/cli_context.h"
#include "core/support/md5.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace sorvex::cli {

// For each file it prints the hex digest, two spaces and the name. An unreadable file is reported
// on stderr, sets exit code 1, and is skipped, so the other files are still digested.
void RegisterMd5Command(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("md5", "Print the MD5 digest of each file (upper-case hex)");
    auto files = std::make_shared<std::vector<std::string>>();
    cmd->add_option("files", *files, "Files to digest")->required();
    cmd->callback([files, &context] {
        // Files are handled in the order given, and each gets its own line or error.
        for (const auto& file : *files) {
            const auto digest = MD5File(file);
            if (!digest) {
                std::cerr << "cannot read " << file << '\n';
                context.exitCode = 1;
                continue;
            }
            std::cout << MD5Hex(*digest) << "  " << file << '\n';
        }
    });
}

} // namespace sorvex::cli
