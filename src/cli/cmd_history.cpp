// sorvex-cli history: the history query with the filter boxes set from the options.
#include "cli/cli_context.h"
#include "cli/history_options.h"
#include "cli/open_store.h"
#include "core/history/history_stream.h"
#include "core/store/rank_store.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace sorvex::cli {

// Same filter options as never-shown, with true as the third argument instead of false. The store
// is opened only for reading, and rows are streamed from the query straight into PrintRows in the
// chosen format.
void RegisterHistoryCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("history", "Recorded sightings that match the filter, newest first");
    auto options = std::make_shared<HistoryOptions>();
    AddHistoryFilterOptions(*cmd, *options, true);
    AddFormatOption(*cmd, *options);
    // The filter is built inside the callback, after CLI11 has parsed the options into the shared
    // object.
    cmd->callback([options, &context] {
        const THistoryFilter filter = options->Filter();
        RankStore store(context.ProgramDirectory());
        OpenStoreForReadingOrThrow(store);
        HistoryRowStream rows(store, HistoryRowStream::Query::History, filter);
        PrintRows(options->format, HistoryTitles(), rows);
    });
}

} // namespace sorvex::cli
