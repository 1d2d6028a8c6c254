// sorvex-cli delete: removes the sightings the history filter selects and compacts the
// file; without --yes it only says how many rows would go.
#include "cli/cli_context.h"
#include "cli/history_options.h"
#include "cli/open_store.h"
#include "core/history/history_query.h"
#include "core/run/run_state.h"
#include "core/store/rank_store.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

namespace sorvex::cli {

void RegisterDeleteCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("delete", "Delete the sightings the history filter selects");
    auto options = std::make_shared<HistoryOptions>();
    auto yes = std::make_shared<bool>(false);
    AddHistoryFilterOptions(*cmd, *options, true);
    cmd->add_flag("--yes", *yes, "Really delete (otherwise only count)");
    cmd->callback([options, yes, &context] {
        const THistoryFilterBoxes boxes = options->Boxes();
        RankStore store(context.ProgramDirectory());
        OpenStoreOrThrow(store);
        try {
            if (!*yes) {
                std::cout << "{\"matching\":" << CountHistoryRows(store, boxes) << "}\n";
                std::cerr << "nothing deleted; add --yes to delete these rows\n";
                return;
            }
            // No search runs inside this process; another process's open transaction
            // makes the delete wait for its lock, then fail with a database error.
            const TRunState idle;
            // Printed once the delete has succeeded: a failed one leaves stdout empty.
            const auto deleted = DeleteHistory(store, idle, boxes);
            std::cout << "{\"deleted\":" << deleted << "}\n";
        } catch (const HistoryFilterError& e) {
            throw UsageError(e.what());
        }
    });
}

} // namespace sorvex::cli
