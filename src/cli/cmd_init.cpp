// sorvex-cli init: opens the ranking store (creating or upgrading the file) and says what
// ran.
#include "cli/cli_context.h"
#include "cli/open_store.h"
#include "core/store/rank_store.h"
#include "core/support/json_line.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace sorvex::cli {

void RegisterInitCommand(CLI::App& app, CliContext& context) {
    auto* cmd =
        app.add_subcommand("init", "Open the ranking store: create or upgrade the database file");
    cmd->callback([&context] {
        RankStore store(context.ProgramDirectory());
        OpenStoreOrThrow(store);
        std::cout << JsonLine()
                         .Add("path", store.FilePath())
                         .Add("created", store.Created())
                         .Add("statements", store.ExecutedStatements())
                         .Str()
                  << '\n';
    });
}

} // namespace sorvex::cli
