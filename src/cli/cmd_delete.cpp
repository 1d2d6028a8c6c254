// sorvex-cli delete: removes the sightings the history filter selects and compacts the
// file; without --yes it only says how many rows would go.
#include "cli/cli_context.h"
#include "cli/history_options.h"
#include "cli/open_store.h"
#include "core/history/history_filter.h"
#include "core/history/history_query.h"
#include "core/platform/file_lock.h"
#include "core/run/run_state.h"
#include "core/search/search_session.h"
#include "core/store/rank_store.h"
#include "core/support/json_line.h"
#include "core/support/log.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace sorvex::cli {

void RegisterDeleteCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("delete", "Delete the sightings the history filter selects");
    auto options = std::make_shared<HistoryOptions>();
    auto yes = std::make_shared<bool>(false);
    AddHistoryFilterOptions(*cmd, *options, true);
    cmd->add_flag("--yes", *yes, "Really delete (otherwise only count)");
    cmd->callback([options, yes, &context] {
        const THistoryFilterBoxes boxes = options->Boxes();
        const std::string dir = context.ProgramDirectory();
        std::optional<FileLock> searchesLockedOut;
        if (*yes) {
            // Bad boxes are bad input even while a search runs.
            try {
                BuildHistoryFilter(boxes);
            } catch (const HistoryFilterError& e) {
                throw UsageError(e.what());
            }
            // The deletion rewrites the file under a running search's recording
            // connection (the window's or another sorvex-cli's): refused as the window
            // refuses it during its own run, and searches wait until it is done.
            searchesLockedOut = TryLockOutSearches(dir);
            if (!searchesLockedOut) {
                LogWarn(kDeleteDuringRunMessage);
                context.exitCode = 1;
                return;
            }
        }
        RankStore store(dir);
        OpenStoreOrThrow(store);
        try {
            if (!*yes) {
                // Counted first: a refused box must leave stdout empty, not half a line.
                const auto matching = CountHistoryRows(store, boxes);
                std::cout << JsonLine().Add("matching", matching).Str() << '\n';
                std::cerr << "nothing deleted; add --yes to delete these rows\n";
                return;
            }
            // No search runs inside this process, and the lock keeps the other processes'
            // searches out; another open transaction (a parse --record, a keyword saved)
            // makes the delete wait for its lock, then fail with a database error.
            const TRunState idle;
            // Printed once the delete has succeeded: a failed one leaves stdout empty.
            const auto deleted = DeleteHistory(store, idle, boxes);
            std::cout << JsonLine().Add("deleted", deleted).Str() << '\n';
        } catch (const HistoryFilterError& e) {
            throw UsageError(e.what());
        }
    });
}

} // namespace sorvex::cli
