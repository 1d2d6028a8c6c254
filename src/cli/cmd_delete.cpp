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
    auto all = std::make_shared<bool>(false);
    AddHistoryFilterOptions(*cmd, *options, true);
    cmd->add_flag("--yes", *yes, "Really delete (otherwise only count)");
    cmd->add_flag("--all", *all, "Select the whole history (no filter option may be given)");
    cmd->callback([options, yes, all, &context] {
        // Bad boxes are bad input even while a search runs.
        const THistoryFilter filter = options->Filter();
        const bool selectsAll = filter.SelectsAll();
        const std::string dir = context.ProgramDirectory();
        std::optional<FileLock> searchesLockedOut;
        // The whole history goes only when asked for by name: an option that was meant to
        // narrow the deletion and selects nothing must never widen it to everything.
        if (*all && !selectsAll) {
            throw UsageError("--all selects the whole history and takes no filter option");
        }
        if (*yes && selectsAll && !*all) {
            throw UsageError("no filter option selects rows: nothing deleted; add --all to "
                             "delete the whole history");
        }
        if (*yes) {
            // The deletion rewrites the file under a running search's recording
            // connection (the window's or another sorvex-cli's): refused as the window
            // refuses it during its own run, and searches wait until it is done.
            FileLockFailure failure;
            searchesLockedOut = TryLockOutSearches(dir, &failure);
            if (!searchesLockedOut) {
                LogWarn(failure.HeldElsewhere ? std::string(kDeleteDuringRunMessage)
                                              : "nothing deleted: " + failure.Reason);
                context.exitCode = 1;
                return;
            }
        }
        RankStore store(dir);
        OpenStoreOrThrow(store);
        if (!*yes) {
            const auto matching = CountHistoryRows(store, filter);
            std::cout << JsonLine().Add("matching", matching).Str() << '\n';
            std::cerr << "nothing deleted; add --yes to delete these rows\n";
            return;
        }
        // No search runs inside this process, and the lock keeps the other processes'
        // searches out; another open transaction (a parse --record, a keyword saved)
        // makes the delete wait for its lock, then fail with a database error.
        const TRunState idle;
        // Printed once the delete has succeeded: a failed one leaves stdout empty.
        // A vacuum that fails after the delete is told on stderr by the log; the
        // rows are gone all the same.
        const auto deleted = DeleteHistory(store, idle, filter);
        std::cout << JsonLine().Add("deleted", deleted).Str() << '\n';
    });
}

} // namespace sorvex::cli
