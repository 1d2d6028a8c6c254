// sorvex-cli never-shown: the shop's goods that no search showed within the filter.
#include "cli/cli_context.h"
#include "cli/history_options.h"
#include "cli/open_store.h"
#include "core/history/history_stream.h"
#include "core/store/rank_store.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace sorvex::cli {

// Uses the history filter options with false as the third argument and streams the NeverShown
// query through PrintRows. The store is opened only for reading.
void RegisterNeverShownCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("never-shown", "Goods of a shop never shown by the searches");
    auto options = std::make_shared<HistoryOptions>();
    AddHistoryFilterOptions(*cmd, *options, false);
    // --user is made required only here, after the shared filter options have added it, since the
    // query is about one shop's goods.
    cmd->get_option("--user")->required();
    AddFormatOption(*cmd, *options);
    cmd->callback([options, &context] {
        const THistoryFilter filter = options->Filter();
        RankStore store(context.ProgramDirectory());
        OpenStoreForReadingOrThrow(store);
        HistoryRowStream rows(store, HistoryRowStream::Query::NeverShown, filter);
        PrintRows(options->format, NeverShownTitles(), rows);
    });
}

} // namespace sorvex::cli
